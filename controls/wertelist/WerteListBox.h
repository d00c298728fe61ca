#pragma once
// TWerteListBox: a combo box for the values of a value list (short texts, or the long texts of a
// long-text attribute). It keeps the value-list settings it is given; its items are only ever what
// its user puts in (AddItem sorts like the classic sorted combo, insertItem keeps the index).
// Typing and dropping down only mark the list as filled; nothing is loaded from the host. The
// items survive the creation of the window (showing again, reparenting).
//
// Texts are 8-bit (UTF-8). OnChange fires for the user's changes and when a written text is no
// item; a written text that is an item only selects it.

#include <QComboBox>

#include <cstdint>
#include <functional>
#include <string>

#include "controls/attrprops/TBProps.h"

class TWerteListBox : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

 public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;
  enum TComboBoxStyle : uint8_t { csDropDown, csDropDownList };

  explicit TWerteListBox(QWidget* AOwner = nullptr);
  ~TWerteListBox() override;

  // --- settings ---

  // bLongtext follows the attribute's name; with bSetValue or a drop-down list the items count
  // as filled.
  void SetProperty(uint32_t hModel, const TProps& Props, bool bSetValue,
                   const std::string& sValNotAllowed, const std::string& sFilter);
  void SetPropertyValue(uint32_t hModel, const std::string& sWLL, bool bLongtext, bool bSetValue,
                        const std::string& sValNotAllowed, const std::string& sFilter);

  uint32_t hModel() const { return FhModel; }
  const TProps& Property() const { return FProperty; }
  const std::string& Filter() const { return FFilter; }
  const std::string& ValNotAllowed() const { return FsValNotAllowed; }
  bool Longtext() const { return FbLongtext; }
  bool bSetValue() const { return FbSetValue; }
  bool ItemsSet() const { return FbSetItems; }
  QWidget* ParentForm() const { return FParentForm; }

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  int32_t Digits() const { return FiDigits; }
  void SetDigits(int32_t Value) { FiDigits = Value; }
  // The opposite of enabled.
  bool ReadOnly() const { return !isEnabled(); }
  void SetReadOnly(bool Value) { setEnabled(!Value); }

  // --- items ---

  // Adds Text at its sorted place (Sorted) or at the end; returns its index.
  int AddItem(const std::string& Text);
  // The index of the item equal to Text (letter case ignored, as the classic look-up); -1 when
  // absent. bLongtext has no effect.
  int32_t GetIndexOf(const std::string& Text, bool bLongtext = false) const;
  // sAllowed: one value per line. When both it and the items are non-empty, the items become the
  // allowed values that are items. bLongtext has no effect.
  void SetOnlyAllowedValues(const std::string& sAllowed, bool bLongtext);

  // --- the value ---

  // The selected item's text, or the text shown when none is selected; the flag has no effect.
  std::string GetKurzText(bool bAddToWL = false) const;
  std::string GetLangText(bool bAddToWL = false) const;
  // 0 when the short text is no whole number.
  int32_t GetAsInteger(bool bAddToWL = false) const;
  double GetAsFloat(bool bAddToWL = false) const;
  void SetKurzText(const std::string& Value);
  void SetLangText(const std::string& Value);
  void SetAsInteger(int32_t Value);
  // Digits decimals, the program's decimal separator.
  void SetAsFloat(double Value);
  // The text shown.
  std::string Text() const;

  // Runs each time the window is created (first showing, and again after a reparent).
  virtual void CreateWnd();
  void showPopup() override;

  TNotifyEvent OnChange;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  // The item list counts as filled.
  void FillItems() { FbSetItems = true; }
  void FireChange();

  std::string FsValNotAllowed;
  uint32_t FhModel = 0;
  TProps FProperty;
  std::string FFilter;
  bool FbLongtext = false;
  QWidget* FParentForm = nullptr;
  bool FbSetValue = false;
  bool FbSetItems = false;
  int32_t FiDigits = 2;
  TComboBoxStyle FStyle = csDropDown;
  bool FSorted = true;
  bool FWndCreated = false;
};
