#pragma once
// TSelectMultiWerteListBox: several values of a value list (lines short=long) checked at once.
// Two check-list combos side by side, the short texts left and the long texts right with a
// splitter between them; the operation kind shows one of them or both. A check in one box selects
// the corresponding text in the other; the selection is kept as two lists (short and long texts)
// and the boxes' check marks always follow those lists, also after a box is filled again.
//
// The share of the short box in the width (Ratio, percent) can be kept under the containing
// form's settings key, named by the control's name followed by "Ratio".
//
// Texts compare exactly (bytes); a line without "=" (an empty line too) names no value. The boxes'
// changes reach the selection once the control's window exists (its first showing). Failures are
// reported as "TSelectMultiWerteListBox.<name>: " through the error sink. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "base/ui/VclPanels.h"
#include "controls/checkcombo/CheckCombo.h"
#include "controls/multiwl/WerteListenConst.h"

class TSplitter;

// A box of the control: records whether it has been filled.
class TSelectComboBoxIntern : public TCheckedComboBox {
  Q_OBJECT

 public:
  explicit TSelectComboBoxIntern(QWidget* AOwner);
  ~TSelectComboBoxIntern() override;

  void SetItems(const std::vector<std::string>& Value) override;

  // Written by the owning control: the list has been filled / is being filled.
  bool FbSetItems = false;
  bool FbSettingItems = false;
};

class TSelectMultiWerteListBox : public TPanel {
  Q_OBJECT

 public:
  explicit TSelectMultiWerteListBox(QWidget* AOwner);
  ~TSelectMultiWerteListBox() override;

  // --- the selection ---

  const std::vector<std::string>& SelecKurzTexts() const { return FSelecKurzTexts; }
  // Takes the short texts and their long texts from the value list, then sets the check marks.
  void SetSelecKurzTexts(const std::vector<std::string>& Value);
  const std::vector<std::string>& SelecLangTexts() const { return FSelecLangTexts; }
  // Takes the long texts and the short text of the first line with each, then sets the marks.
  void SetSelecLangTexts(const std::vector<std::string>& Value);

  // --- properties ---

  TOperationKind OperationKind() const { return FOperationKind; }
  void SetOperationKind(TOperationKind Value);
  bool Sorted() const;
  void SetSorted(bool Value);
  // The short box's share of the width in percent; written values are limited to 10 .. 90.
  int32_t Ratio() const;
  void SetRatio(int32_t Value);
  int32_t Digits() const { return FiDigits; }
  void SetDigits(int32_t Value) { FiDigits = Value; }
  // The panel and both boxes.
  void SetEnabled(bool Value);
  TSelectComboBoxIntern* CBoxKurz() const { return FCBoxKurz; }
  TSelectComboBoxIntern* CBoxLang() const { return FCBoxLang; }
  TPanel* PanelKurz() const { return FPanelKurz; }
  TPanel* PanelLang() const { return FPanelLang; }
  TSplitter* Splitter() const { return FSplitter; }
  uint32_t Model() const { return FhModel; }
  const std::vector<std::string>& WerteListe() const { return FWerteListe; }

  // --- operations ---

  // sWLL: lines short=long (CR LF or LF). sValNotAllowed: a short or long text not offered.
  // sFilter: lines short=long; when given, only the values it names are offered.
  void SetProperty(uint32_t hModel, const std::string& sWLL, const std::string& sValNotAllowed,
                   const std::string& sFilter, TOperationKind okOpKind);
  void SetPropWLL(const std::string& sWLL);
  void SetPropWLL(const std::vector<std::string>& WLL);
  // Fills ABox (the short or the long one) again; bDropDown has no effect.
  void SetItemsWL(TSelectComboBoxIntern* ABox, bool bDropDown);
  // sAllowed: short texts, one per line; the boxes keep only these and their long texts.
  // bLongtext has no effect.
  void SetOnlyAllowedValues(const std::string& sAllowed, bool bLongtext);
  // The index among the short box's entries, else among the long box's, else -1; bLongtext has
  // no effect.
  int32_t GetIndexOf(const std::string& sText, bool bLongtext) const;
  // Every selected text followed by sTrenner (the last one too).
  std::string GetSelecKurzTextsAsString(const std::string& sTrenner) const;
  std::string GetSelecLangTextsAsString(const std::string& sTrenner) const;
  // Splits at every sTrenner; empty parts are left out.
  void SetSelecKurzTextsAsString(const std::string& sTexts, const std::string& sTrenner);
  void SetSelecLangTextsAsString(const std::string& sTexts, const std::string& sTrenner);
  void BeginUpdate();
  void EndUpdate();
  // okLong drops the long box, okShort the short box, okBoth the long box and then the short.
  void DropDown(bool bDropped);
  // Ratio from / to the containing form's settings key.
  void GetRegSplitterRatio();
  void SetRegSplitterRatio();

  // Runs once the control's window exists (its first showing): names, layout, events.
  virtual void CreateWnd();

  // A change of the selection by the user in the box the operation kind offers.
  std::function<void(QObject* Sender)> OnChange;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void refreshCBoxSize();
  // bLang: the long texts' side, else the short texts'.
  void Fill(bool bLang);
  void SetSelection(const std::vector<std::string>& Value, bool bLang);
  void SetCheckMarks();
  void BoxChange(bool bLang);
  void SplitterMoved();
  void SetBoxTabStop(TSelectComboBoxIntern* ABox, bool Value);
  QWidget* SettingsForm() const;

  TPanel* FPanelKurz = nullptr;
  TPanel* FPanelLang = nullptr;
  std::vector<std::string> FSelecKurzTexts;
  std::vector<std::string> FSelecLangTexts;
  TSplitter* FSplitter = nullptr;
  TSelectComboBoxIntern* FCBoxKurz = nullptr;
  TSelectComboBoxIntern* FCBoxLang = nullptr;
  TOperationKind FOperationKind = okLong;
  double FrRatio = 0.3;
  std::string FsValNotAllowed;
  uint32_t FhModel = 0;
  std::vector<std::string> FWerteListe;
  std::string FFilter;
  QPointer<QWidget> FParentForm;
  int32_t FiDigits = 2;
  bool FbIsChange = false;
  bool FWndCreated = false;
  int FUpdateCount = 0;
};
