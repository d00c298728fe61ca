#pragma once
// TAttributTypeControl: one input field for the value of one host attribute, whatever its type.
// It holds an editor of every kind (TActiveComp) and shows the one that fits the attribute, with
// a choose button beside it that takes a value from the values the host's objects already have
// (value suggestions), or for objects and materials from the host's own choosers; the symbol
// edit's button runs the host's symbol chooser.
//
// Text is the attribute's value as text, the no-value text included (A_InKeinWert: writing an
// empty text shows it; A_OutKeinWert false: it reads as empty). A decimal reads back as a number
// text (no thousands grouping) that ParseFloatRobust takes.
//
// The choose button marks the containing form with dsOutside while a chooser runs and leaves the
// mark as it found it. Enabling or disabling keeps the value, also a value-list one.
//
// Failures are reported as "TAttributTypeControl.<operation>: " + message; the control stays as
// far as it got. 8-bit texts are UTF-8.

#include <cstdint>
#include <string>

#include "base/ui/ComboEdit.h"
#include "base/ui/VclPanels.h"
#include "controls/attrprops/AttrTypeControl_GLOB.h"
#include "controls/attrprops/TBProps.h"
#include "controls/rxedit/RxCalcEdit.h"
#include "controls/wertelist/WerteListBox.h"

class QComboBox;
class QLineEdit;
class TCalendarComboEdit;
class TColorComboEdit;
class TRxSpinEdit;
class TSpeedButton;
class TSelectMultiWerteListBox;
class TStatusBar;
class TZolmFilenameEdit;

enum TAttContState : uint8_t { acsLoading };

// The calculator edit with its drop-down callable from outside.
class TRxCalcEditAttrType : public TRxCalcEdit {
  Q_OBJECT

 public:
  explicit TRxCalcEditAttrType(QWidget* Parent = nullptr);
  ~TRxCalcEditAttrType() override;
  // Opens the calculator, as the button does.
  void DropDown();
};

class TAttributTypeControl : public TPanel {
  Q_OBJECT

 public:
  using TNotifyEvent = TComboEdit::TNotifyEvent;
  using TComboBoxStyle = TWerteListBox::TComboBoxStyle;

  explicit TAttributTypeControl(QWidget* AOwner = nullptr);
  ~TAttributTypeControl() override;

  // --- properties ---

  bool A_InKeinWert() const { return AbInKeinWert; }
  void SetA_InKeinWert(bool Value) { AbInKeinWert = Value; }
  bool A_OutKeinWert() const { return AbOutKeinWert; }
  void SetA_OutKeinWert(bool Value) { AbOutKeinWert = Value; }
  TReadWriteCompo A_WorkType() const { return AReadWriteComp; }
  void SetA_WorkType(TReadWriteCompo Value) { AReadWriteComp = Value; }
  bool Sorted() const { return AbSorted; }
  void SetSorted(bool Value);
  TComboBoxStyle Style() const { return AStyle; }
  void SetStyle(TComboBoxStyle Value);
  std::string Text();
  void SetText(const std::string& Value);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool Value);
  // Any write keeps the value-list text through the next editor switch, until the window is made.
  void SetLoading(bool Value);
  bool Loading() const { return FLoading; }
  TActiveComp ActiveComp() const { return AActiveComp; }
  // The editor shown for the active kind (nullptr for acNone).
  QWidget* ActiveEditor() const;
  QWidget* ParentForm() const { return AParentForm; }
  const TProps& Props() const { return _props; }
  const TArrObjProc& ArrObjProc() const { return _arrObjProc; }

  TNotifyEvent OnTextChange;

  // --- initialisation ---

  void Set_InitValues(TModelHandle hModel, QWidget* AMainForm, TStatusBar* StatusBar,
                      const TProps& props, TGetAnzProc pAnz, TFirstObjProc pFirst,
                      TNextObjProc pNext, TIterateObjsProc pIterate, TGetPropProc pGetProp,
                      TsSelect dAuswahl, const std::string& sClassName, double dFaktor,
                      TGetMatDBProperties pGetMatProp, TGetSybNameFromDialog pGetSybName,
                      TAuswahlObjFromDialog pAuswahlObj);
  void Set_InitValues(TModelHandle hModel, QWidget* AMainForm, TStatusBar* StatusBar,
                      TsSelect dAuswahl, const TAttrControl_InitVal1& InitVal);
  void Set_InitValues(TModelHandle hModel, QWidget* AMainForm, TStatusBar* StatusBar,
                      const TProps& props, const TArrObjProc& arrObjProc, TsSelect dAuswahl,
                      TGetSybNameFromDialog pGetSybName, TAuswahlObjFromDialog pAuswahlObj);
  void Set_InitValues(TModelHandle hModel, QWidget* AMainForm, TStatusBar* StatusBar,
                      TsSelect dAuswahl, const TAttrControl_InitVal2& InitVal);

  // --- operations ---

  void TextDropDown();
  void BtnVorschlagClick();
  std::string Get_NoValueProp();
  void Set_NoValueProp();
  void Set_StdValueProp();
  bool IS_NoValueProp();
  void SetFocus();

  // --- handlers ---

  void BtnWaehlenClick();
  void AComboEditButtonClick();
  void ACalendarEditButtonClick();
  void ACalendarAfterDialog();
  void AllValuesTextChange();
  // Runs each time the window is created (first showing, and again after a reparent).
  virtual void CreateWnd();

  // --- the parts ---

  QLineEdit* AEdit = nullptr;
  TWerteListBox* AWListBox = nullptr;
  TSelectMultiWerteListBox* ASelMultiWLBox = nullptr;
  TRxSpinEdit* ASpinEdit = nullptr;
  TRxCalcEditAttrType* ACalcEdit = nullptr;
  QComboBox* AComboBox = nullptr;
  TZolmFilenameEdit* AFilenameEdit = nullptr;
  TCalendarComboEdit* ACalendarEdit = nullptr;
  TComboEdit* AComboEdit = nullptr;
  TColorComboEdit* AColorComboEdit = nullptr;
  TSpeedButton* ABtnWaehlen = nullptr;

 protected:
  bool event(QEvent* Event) override;

 private:
  void InitValues(TModelHandle hModel, QWidget* AMainForm, TStatusBar* StatusBar,
                  const TProps& props, TsSelect dAuswahl, TGetSybNameFromDialog pGetSybName,
                  TAuswahlObjFromDialog pAuswahlObj);
  void Reset_Components(bool bKeepValue);
  void Set_ActiveComp(TActiveComp Kind, bool bKeepValue = false);
  // The value as the active editor holds it.
  std::string RawText();
  bool Get_SelectVal(std::string& s);
  bool IsLongText() const;
  // The week, month, quarter or year kind of the attribute's name; 0 for a full date.
  int32_t DatePeriod() const;
  void FillBoolList();
  void FireTextChange();

  bool AbInKeinWert = true;
  bool AbOutKeinWert = true;
  TReadWriteCompo AReadWriteComp = rwcRead;
  bool AbSorted = false;
  TComboBoxStyle AStyle = TWerteListBox::csDropDown;
  TActiveComp AActiveComp = acNone;
  bool AbWaehlenClick = false;
  bool AbInternWork = false;
  QWidget* AParentForm = nullptr;
  TModelHandle _hModel = 0;
  QWidget* _AMainForm = nullptr;
  TStatusBar* _StatusBar = nullptr;
  TProps _props;
  TsSelect _dAuswahl = tsAll;
  TArrObjProc _arrObjProc;
  TGetSybNameFromDialog _pGetSybName = nullptr;
  TAuswahlObjFromDialog _pAuswahlObj = nullptr;
  bool FLoading = true;  // acsLoading in compState
  bool FWndCreated = false;
};
