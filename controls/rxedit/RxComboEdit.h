#pragma once
// TRxComboEdit: a one-line edit with a button at its right end, the base of the calculator edit
// and the calendar edit. The button runs the virtual ButtonClick (Alt+Down and F4 do the same).
// With DirectInput off the text can be changed only by the program and through the button.
//
// Kept small on purpose: once the framework's shared combo edit exists, this class should give
// way to it.

#include <QLineEdit>

#include <functional>

#include "base/ui/CustomControlFuncs.h"

class QImage;
class QToolButton;

class TRxComboEdit : public QLineEdit, public IComboEdit {
  Q_OBJECT

 public:
  explicit TRxComboEdit(QWidget* Parent = nullptr);
  ~TRxComboEdit() override;

  int ButtonWidth() const override { return FButtonWidth; }
  void SetButtonWidth(int Value);
  QFont EditFont() const override;
  void SetGlyph(const QImage& Glyph);
  QToolButton* Button() const { return FButton; }

  bool DirectInput() const { return FDirectInput; }
  void SetDirectInput(bool Value) { FDirectInput = Value; }

  // The button's click: fires OnButtonClick. Derived edits open their drop-down after it.
  virtual void ButtonClick();

  std::function<void(QObject* Sender)> OnButtonClick;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void PlaceButton();

  QToolButton* FButton = nullptr;
  int FButtonWidth = 0;
  bool FDirectInput = true;
};
