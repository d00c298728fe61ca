#pragma once
// TFilterPanel: a sorted list of texts (each with an optional object) under a filter edit. 800 ms
// after the user stops typing, the list shows only the entries that begin with the filter text;
// "*" and "?" are wildcards; case is ignored unless the check box says otherwise; the count label
// shows "shown/all".
//
// Numeric filters (ftInteger, ftDouble) take digits and the wildcards; ftDouble also one decimal
// separator and a minus as the first character. Signs are not mangled into the text: whatever
// reaches a numeric filter (typed, pasted or written by the program) is reduced to those
// characters, and no filter ever keeps a NUL character.

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ui/VclPanels.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class TBitBtn;

enum TFilterTyp : uint8_t { ftString, ftInteger, ftDouble };

class TFilterPanel : public TPanel {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;

  explicit TFilterPanel(QWidget* AOwner = nullptr);
  ~TFilterPanel() override;

  // --- properties ---

  std::string EditText() const;
  // A different text becomes the filter text, followed by a filter pass that keeps nothing.
  void SetEditText(const std::string& Value);
  TFilterTyp FilterTyp() const { return FTyp; }
  void SetFilterTyp(TFilterTyp Value);
  // During an update the number of all entries, else of the shown ones; -1 after a failure.
  int32_t ListBoxCount() const;
  std::string SelectedString() const;
  // ftString: the entry with exactly that text; numeric kinds: the first entry equal as a number.
  void SetSelectedString(const std::string& Value);
  // The object of the selected entry; nullptr for none.
  void* SelectedObjects() const;

  TNotifyEvent OnEditChange;
  TNotifyEvent OnListBoxClick;
  TNotifyEvent OnListBoxDblClick;

  // --- operations ---

  void ListBoxAdd(const std::string& Text);
  void ListBoxAddObject(const std::string& Text, void* Object);
  void ListBoxClear();
  void ListBoxBeginUpdate();
  void ListBoxEndUpdate();
  // The shown entry at Index; empty outside the list.
  std::string ListBoxItem(int32_t Index) const;
  void FilterDelete();
  void SetFocus();
  void SetFontMonoSpaced(bool Value);
  // The filter pass (see the top of this file).
  void DlgUpdate(bool bKeepSelection);

  // Runs once the panel's window exists (its first showing): the list's clicks are wired and the
  // timer starts, so one pass with OnEditChange follows 800 ms later.
  virtual void CreateWnd();

  // --- handlers ---

  void FTimerTimer();
  void FEditExit();
  // A change made by the user: the running pass ends and the timer starts again.
  void FEditChange();
  // Key: the typed character, 0 when it is dropped.
  void FEditKeyPress(char16_t& Key);
  void FBitBtnClick();

  // The parts.
  QTimer* FTimer = nullptr;
  QLabel* FLabel = nullptr;
  QLineEdit* FEdit = nullptr;
  TBitBtn* FBitBtn = nullptr;
  QCheckBox* FCheckBox = nullptr;
  QLabel* FLabelAnz = nullptr;
  QListWidget* FListBox = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  struct TEntry {
    std::string Text;
    void* Object = nullptr;
  };
  // Whether Entry is shown for the filter text (trimmed) Filter.
  bool Matches(const std::string& Filter, const std::string& Entry) const;
  // The filter text as the kind allows it: no NUL; numeric kinds keep only their characters.
  QString CleanText(const QString& Text) const;
  void CleanEdit();
  int SelectedRow() const;
  void SelectRow(int Row);
  void FireListClick();

  TFilterTyp FTyp = ftString;
  std::vector<TEntry> slOriginal;
  bool bWeiter = false;
  bool _bIsUpdating = false;
  bool FWndCreated = false;
  bool FForwarding = false;
  uint32_t FPass = 0;
};
