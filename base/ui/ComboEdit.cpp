/*
 * Builds the combo edit: a QLineEdit whose right text margin keeps FButtonWidth pixels free for a
 * child tool button, which is placed inside the frame on every resize. The glyph, kind, read-only
 * and direct-input setters all end in UpdateButton, which works out Qt's read-only flag, whether
 * the button is enabled, its icon and which glyph it draws. Clicks and Alt+Down both go through
 * DoButtonClick to the virtual ButtonClick. Every textChanged signal reaches the virtual Change.
 */
#include "base/ui/ComboEdit.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"

namespace {

// The edit's button. The dots and the arrow are drawn in code, so they stay sharp at every scale.
class TComboEditButton : public QToolButton {
 public:
  explicit TComboEditButton(QWidget* Parent) : QToolButton(Parent) {}

  // Copied from FGlyphKind by UpdateButton; paintEvent draws over the base button only for
  // gkEllipsis and gkDropDown.
  TGlyphKind Kind = gkCustom;

 protected:
  void paintEvent(QPaintEvent* Event) override {
    // The base paint draws the frame and any icon first, so the glyph lands on top.
    QToolButton::paintEvent(Event);
    if (Kind != gkEllipsis && Kind != gkDropDown) return;
    QPainter painter(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor ink = palette().color(group, QPalette::ButtonText);
    // While the button is pressed, the glyph moves one pixel right and down along with the sunken
    // look.
    const int shift = isDown() ? 1 : 0;
    if (Kind == gkEllipsis) {
      const int dot = std::max(1, DpiScale(2));
      const int step = 2 * dot;
      // Example at scale 1: dot 2 and step 4, so the three dots span 3*2 + 2*2 = 10 pixels; in a
      // 21-pixel button left = (21 - 10) / 2 = 5.
      const int left = (width() - 3 * dot - 2 * dot) / 2 + shift;
      const int top = (height() - dot) / 2 + shift;
      for (int i = 0; i < 3; ++i)
        painter.fillRect(left + i * step, top, dot, dot, ink);
      return;
    }
    // A filled triangle pointing down, its width odd so that its tip is one pixel.
    const int side = std::max(3, std::min(DpiScale(7), width() - 4)) | 1;
    const qreal left = (width() - side) / 2 + shift;
    // The triangle is (side+1)/2 high, 4 for side 7, and is centred with integer division.
    const qreal top = (height() - (side + 1) / 2) / 2 + shift;
    const QPointF corners[3] = {
        {left, top}, {left + side, top}, {left + side / 2.0, top + (side + 1) / 2.0}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPolygon(corners, 3);
  }
};

}  // namespace

TComboEdit::TComboEdit(QWidget* Parent) : QLineEdit(Parent), FButtonWidth(DpiScale(21)) {
  auto* button = new TComboEditButton(this);
  FButton = button;
  FButton->setObjectName(QStringLiteral("Button"));
  FButton->setCursor(Qt::ArrowCursor);
  FButton->setFocusPolicy(Qt::NoFocus);
  FButton->setAutoRaise(false);
  MarkInternal(FButton);
  connect(FButton, &QToolButton::clicked, this, &TComboEdit::DoButtonClick);
  // Text set from code fires textChanged as well as typed text, so subclasses see every change in
  // Change.
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
  // The right margin equals the button width, so the text never runs under the button.
  setTextMargins(0, 0, FButtonWidth, 0);
  // Applies the defaults (editable, button enabled); the button gets its place on the first
  // resizeEvent.
  UpdateButton();
}

TComboEdit::~TComboEdit() = default;

void TComboEdit::SetButtonWidth(int Value) {
  // A negative width is held at 0.
  FButtonWidth = std::max(0, Value);
  setTextMargins(0, 0, FButtonWidth, 0);
  PlaceButton();
}

QFont TComboEdit::EditFont() const {
  return font();
}

void TComboEdit::SetGlyphKind(TGlyphKind Value) {
  FGlyphKind = Value;
  UpdateButton();
}

void TComboEdit::SetGlyph(const QImage& Value) {
  FGlyph = Value;
  FGlyphKind = gkCustom;
  UpdateButton();
}

QString TComboEdit::ButtonHint() const {
  return Hint(FButton);
}

void TComboEdit::SetButtonHint(const QString& Value) {
  SetHint(FButton, Value);
  SetShowHint(FButton, !Value.isEmpty());
}

void TComboEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  UpdateButton();
}

void TComboEdit::SetDirectInput(bool Value) {
  FDirectInput = Value;
  UpdateButton();
}

QImage TComboEdit::DefaultGlyph() const {
  return QImage();
}

void TComboEdit::UpdateButton() {
  // Typing is blocked by either ReadOnly or a false DirectInput, but only ReadOnly disables the
  // button.
  setReadOnly(FReadOnly || !FDirectInput);
  FButton->setEnabled(!FReadOnly);
  // The constructor always creates a TComboEditButton, so this cast holds.
  static_cast<TComboEditButton*>(FButton)->Kind = FGlyphKind;
  // gkDropDown and gkEllipsis get no icon; paintEvent draws their glyph.
  const QImage picture =
      FGlyphKind == gkCustom ? FGlyph : (FGlyphKind == gkDefault ? DefaultGlyph() : QImage());
  FButton->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
  FButton->update();
}

void TComboEdit::PlaceButton() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // Example: width 100, frame 1, button 21 gives x = 78, y = 1 and a height of height() - 2.
  FButton->setGeometry(width() - frame - FButtonWidth, frame, FButtonWidth, height() - 2 * frame);
}

void TComboEdit::DoButtonClick() {
  // A disabled button sends no clicks, but Alt+Down still arrives here, so ReadOnly is checked
  // again.
  if (!FReadOnly) ButtonClick();
}

void TComboEdit::ButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

void TComboEdit::Change() {
  if (OnChange) OnChange(this);
}

void TComboEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  PlaceButton();
}

void TComboEdit::keyPressEvent(QKeyEvent* Event) {
  // The classic combo edits open their button with Alt+Down.
  if (Event->key() == Qt::Key_Down && Event->modifiers() == Qt::AltModifier) {
    DoButtonClick();
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}
