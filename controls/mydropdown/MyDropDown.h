#pragma once
// Number editors that hide themselves on Enter or Escape, after their own key handling ran: the
// in-cell editors of the typed grid. They keep both keys from the form's key preview, so the form
// neither closes on Escape nor moves on to the next field on Enter.

#include "controls/rxedit/RxCalcEdit.h"
#include "controls/rxedit/RxSpinEdit.h"

class TRxCalcEditForHiding : public TRxCalcEdit {
  Q_OBJECT

 public:
  explicit TRxCalcEditForHiding(QWidget* Parent = nullptr) : TRxCalcEdit(Parent) {}

  // Opens the calculator (the button's click).
  void DropDown() { ButtonClick(); }

 protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
};

class TRxSpinEditForHiding : public TRxSpinEdit {
  Q_OBJECT

 public:
  explicit TRxSpinEditForHiding(QWidget* Parent = nullptr) : TRxSpinEdit(Parent) {}

 protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
};
