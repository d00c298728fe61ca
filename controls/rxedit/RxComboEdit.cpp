/*
 * Puts a tool button inside the right end of a line edit. A right text margin as wide as the
 * button keeps typed text from running under it. A click, F4 or Alt+Down ends in the virtual
 * ButtonClick, which fires OnButtonClick. With DirectInput off, keys that would change the text
 * are swallowed.
 */
#include "controls/rxedit/RxComboEdit.h"

#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

#include "base/sink/ErrorSink.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclComponents.h"

TRxComboEdit::TRxComboEdit(QWidget* Parent) : QLineEdit(Parent) {
  FButtonWidth = DpiScale(21);
  FButton = new QToolButton(this);
  FButton->setObjectName(QStringLiteral("Button"));
  // Shows an arrow instead of the edit's text cursor over the button; the button never takes focus
  // from the edit.
  FButton->setCursor(Qt::ArrowCursor);
  FButton->setFocusPolicy(Qt::NoFocus);
  MarkInternal(FButton);
  connect(FButton, &QToolButton::clicked, this, [this] { ButtonClick(); });
  setTextMargins(0, 0, FButtonWidth, 0);
}

TRxComboEdit::~TRxComboEdit() = default;

void TRxComboEdit::SetButtonWidth(int Value) {
  FButtonWidth = Value < 0 ? 0 : Value;
  setTextMargins(0, 0, FButtonWidth, 0);
  PlaceButton();
}

QFont TRxComboEdit::EditFont() const {
  return font();
}

void TRxComboEdit::SetGlyph(const QImage& Glyph) {
  FButton->setIcon(QIcon(QPixmap::fromImage(Glyph)));
  // Dividing by the device pixel ratio shows a high-resolution glyph at its logical size.
  FButton->setIconSize(Glyph.size() / Glyph.devicePixelRatio());
}

void TRxComboEdit::ButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

void TRxComboEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  PlaceButton();
}

void TRxComboEdit::PlaceButton() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // Example: frame 1, edit 100 by 24, button width 21: the button sits at x 78, y 1 and is 21 by
  // 22.
  FButton->setGeometry(width() - frame - FButtonWidth, frame, FButtonWidth, height() - 2 * frame);
}

void TRxComboEdit::keyPressEvent(QKeyEvent* Event) {
  const bool dropKey = Event->key() == Qt::Key_F4 ||
                       (Event->key() == Qt::Key_Down && Event->modifiers() & Qt::AltModifier);
  if (dropKey) {
    Event->accept();
    // This goes through the clicked signal, so the keys take the same path as a mouse click.
    FButton->click();
    return;
  }
  if (!FDirectInput && !isReadOnly()) {
    // Typing, deleting, cutting and pasting would change the text; moving and copying stay.
    const bool changes = (!Event->text().isEmpty() && Event->text().at(0).isPrint()) ||
                         Event->key() == Qt::Key_Backspace || Event->key() == Qt::Key_Delete ||
                         Event->matches(QKeySequence::Paste) || Event->matches(QKeySequence::Cut) ||
                         Event->matches(QKeySequence::Undo) || Event->matches(QKeySequence::Redo);
    if (changes) {
      Event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(Event);
}
