#pragma once
// TCalendarComboEdit: an edit with a button that opens the date dialog; it keeps the date both
// as text (DateString) and as a date value (Date), each following the other.
//
// Every write of Text fires OnChange: a write that changes the text gets it from the edit's
// change handling and once more from the re-write that follows it; a write of the text already
// shown gets it once. Typing by the user (direct input is off by default) behaves the same.
//
// The date survives the creation of the edit's window: only an edit that was never given a date
// starts on today. A date that is empty, zero (00.00.0000) or no date opens the dialog on today.

#include <functional>
#include <string>

#include "base/core/JuxDateTime.h"
#include "base/ui/ComboEdit.h"

class TCalendarComboEdit : public TComboEdit {
  Q_OBJECT

 public:
  explicit TCalendarComboEdit(QWidget* Parent = nullptr);
  ~TCalendarComboEdit() override;

  TDateTime Date() const { return CdDate; }
  void SetDate(TDateTime Value);
  const std::string& DateString() const { return CsDate; }
  void SetDateString(const std::string& Value);
  std::string Text() const;
  void SetText(const std::string& Value);
  const std::string& DialogCaption() const { return CsDialogCaption; }
  void SetDialogCaption(const std::string& Value) { CsDialogCaption = Value; }

  // Runs once the edit's window exists (its first showing); see the top of this file.
  virtual void CreateWnd();
  // The edit's change operation: OnChange, then Text is written again with the edit's text.
  void Change() override;
  // OnButtonClick, then the date dialog; a picked date becomes the text, then OnAfterDialog.
  void ButtonClick() override;

  TNotifyEvent OnAfterDialog;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TDateTime CdDate = 0;
  std::string CsDate;
  std::string CsDialogCaption;
  bool FWndCreated = false;
  bool FDateGiven = false;
};
