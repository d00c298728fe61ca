#pragma once
// The combo edit: a line edit with a button inside its frame at the right end (RxLib's
// `TComboEdit`). The file-name edit, the colour edit and the edits of the data-entry controls are
// built on it.
//
// The button shows a glyph of its kind: the class's default picture, three dots (ellipsis), a
// drop-down arrow, or a picture of the caller's (Glyph). A click on it, or Alt+Down in the edit,
// runs the virtual `ButtonClick`, which calls `OnButtonClick`. The text stops before the button.
//
// ReadOnly: nothing can be typed and the button does nothing (it is shown disabled). DirectInput
// false: nothing can be typed, the button works (the text comes from the button's dialog). Qt's
// own read-only flag of the line edit is the sum of both; ReadOnly is the property the base form
// sets for a read-only control.
//
// Every change of the displayed text runs the virtual `Change`, which calls `OnChange`.

#include <QImage>
#include <QLineEdit>

#include <cstdint>
#include <functional>

#include "base/ui/CustomControlFuncs.h"

class QToolButton;

enum TGlyphKind : uint8_t { gkCustom, gkDefault, gkDropDown, gkEllipsis };

class TComboEdit : public QLineEdit, public IComboEdit {
  Q_OBJECT
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

 public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;

  explicit TComboEdit(QWidget* Parent = nullptr);
  ~TComboEdit() override;

  // Logical pixels; 21 at the start.
  int ButtonWidth() const override { return FButtonWidth; }
  void SetButtonWidth(int Value);
  QFont EditFont() const override;

  TGlyphKind GlyphKind() const { return FGlyphKind; }
  void SetGlyphKind(TGlyphKind Value);
  // The caller's picture; setting one makes the kind gkCustom.
  const QImage& Glyph() const { return FGlyph; }
  void SetGlyph(const QImage& Value);

  // The button's hint (shown by the forms' hint window).
  QString ButtonHint() const;
  void SetButtonHint(const QString& Value);

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool DirectInput() const { return FDirectInput; }
  void SetDirectInput(bool Value);

  QToolButton* Button() const { return FButton; }

  // What a click of the button does, unless the edit is read-only.
  void DoButtonClick();
  virtual void ButtonClick();
  // The displayed text changed.
  virtual void Change();

  TNotifyEvent OnButtonClick;
  TNotifyEvent OnChange;

 protected:
  // The picture of gkDefault: none here; the file-name edit shows its folder.
  virtual QImage DefaultGlyph() const;

  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void UpdateButton();
  void PlaceButton();

  QToolButton* FButton = nullptr;
  int FButtonWidth = 0;
  TGlyphKind FGlyphKind = gkCustom;
  QImage FGlyph;
  bool FReadOnly = false;
  bool FDirectInput = true;
};
