/*
 * Implements actions, action lists and the two glyph buttons. A TActionList owns no list of its
 * own: its actions are simply its direct TAction children, found anew on each query. Both button
 * classes keep their state in a TGlyphButtonData and share the helpers in the anonymous namespace.
 * UpdateIcon turns ShownButtonImage into the button's icon at its logical size. SetImagesOf
 * rewires the image list's change and destruction signals, and SetActionOf ties the button's click
 * to the action's trigger.
 */
#include "base/ui/VclActions.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <cmath>

// --- TAction, TActionList ---

TAction::TAction(TActionList* List) : QAction(List) {}

TAction::~TAction() = default;

TActionList* TAction::ActionList() const {
  return qobject_cast<TActionList*>(parent());
}

TActionList::TActionList(QObject* Owner) : QObject(Owner) {}

TActionList::~TActionList() = default;

int TActionList::ActionCount() const {
  // Only direct children count, in child order; a TAction parented deeper down is not part of the
  // list.
  return int(findChildren<TAction*>(Qt::FindDirectChildrenOnly).size());
}

TAction* TActionList::Actions(int Index) const {
  // Each call scans the children again, so a loop over every index rescans once per index.
  const QList<TAction*> actions = findChildren<TAction*>(Qt::FindDirectChildrenOnly);
  return Index >= 0 && Index < actions.size() ? actions[Index] : nullptr;
}

// --- glyph buttons ---

QImage ShownButtonImage(const QImage& Glyph, int NumGlyphs, const TImageList* Images,
                        int ImageIndex) {
  if (!Glyph.isNull()) {
    // Clamped again here because callers may pass any count. For a 64-pixel-wide glyph with
    // NumGlyphs 4, cell is 16 and the leftmost 16-pixel column strip is shown.
    const int n = std::clamp(NumGlyphs, 1, 4);
    const int cell = Glyph.width() / n;
    // A glyph narrower than its cell count, such as 3 pixels wide with 4 cells, gives cell 0 and
    // is shown whole.
    if (n == 1 || cell <= 0) return Glyph;
    QImage first = Glyph.copy(0, 0, cell, Glyph.height());
    // The cell carries the glyph's device pixel ratio so that UpdateIcon derives the same logical
    // size from it.
    first.setDevicePixelRatio(Glyph.devicePixelRatio());
    return first;
  }
  // The image list is consulted only when there is no glyph.
  return Images ? Images->Image(ImageIndex) : QImage();
}

namespace {

void UpdateIcon(QAbstractButton* Button, const TGlyphButtonData& d) {
  const QImage img = ShownButtonImage(d.Glyph, d.NumGlyphs, d.Images, d.ImageIndex);
  if (img.isNull()) {
    Button->setIcon(QIcon());
    return;
  }
  Button->setIcon(QIcon(QPixmap::fromImage(img)));
  // A ratio of 0 is treated as 1. A 32×32 image with ratio 2 gets an icon size of 16×16, so it is
  // drawn crisp at its logical size.
  const qreal dpr = img.devicePixelRatio() > 0 ? img.devicePixelRatio() : 1.0;
  Button->setIconSize(
      QSize(int(std::lround(img.width() / dpr)), int(std::lround(img.height() / dpr))));
}

void SetImagesOf(QAbstractButton* Button, TGlyphButtonData& d, TImageList* Value) {
  // Setting the same list again neither reconnects nor repaints.
  if (d.Images == Value) return;
  // The old list's connections go first; otherwise its Change signal would still repaint this
  // button.
  QObject::disconnect(d.ImagesChange);
  QObject::disconnect(d.ImagesGone);
  d.Images = Value;
  if (Value) {
    // The lambdas hold d by reference; d lives inside the button, and the button is the context
    // object, so the connections end when the button is destroyed.
    d.ImagesChange = QObject::connect(Value, &TImageList::Change, Button,
                                      [Button, &d] { UpdateIcon(Button, d); });
    // The pointer is cleared by then; the image goes with the list.
    d.ImagesGone = QObject::connect(Value, &QObject::destroyed, Button,
                                    [Button, &d] { UpdateIcon(Button, d); });
  }
  UpdateIcon(Button, d);
}

void SetActionOf(QAbstractButton* Button, TGlyphButtonData& d, TAction* Value) {
  if (d.Action == Value) return;
  // The click connection's context is the action, so it lapses if the action is destroyed. The
  // action's image and text are not taken over.
  QObject::disconnect(d.ActionClick);
  d.Action = Value;
  if (Value)
    d.ActionClick =
        QObject::connect(Button, &QAbstractButton::clicked, Value, [Value] { Value->trigger(); });
}

}  // namespace

TSpeedButton::TSpeedButton(QWidget* Parent) : QToolButton(Parent) {
  // Flat look, with the caption beside the icon.
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(const QImage& Value) {
  FData.Glyph = Value;
  UpdateIcon(this, FData);
}

void TSpeedButton::SetNumGlyphs(int Value) {
  FData.NumGlyphs = std::clamp(Value, 1, 4);
  UpdateIcon(this, FData);
}

void TSpeedButton::SetImages(TImageList* Value) {
  SetImagesOf(this, FData, Value);
}

void TSpeedButton::SetImageIndex(int Value) {
  // Any value below -1 is stored as -1, meaning no image.
  FData.ImageIndex = Value < -1 ? -1 : Value;
  UpdateIcon(this, FData);
}

void TSpeedButton::SetAction(TAction* Value) {
  SetActionOf(this, FData, Value);
}

TBitBtn::TBitBtn(QWidget* Parent) : QPushButton(Parent) {}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(const QImage& Value) {
  FData.Glyph = Value;
  UpdateIcon(this, FData);
}

void TBitBtn::SetNumGlyphs(int Value) {
  FData.NumGlyphs = std::clamp(Value, 1, 4);
  UpdateIcon(this, FData);
}

void TBitBtn::SetImages(TImageList* Value) {
  SetImagesOf(this, FData, Value);
}

void TBitBtn::SetImageIndex(int Value) {
  FData.ImageIndex = Value < -1 ? -1 : Value;
  UpdateIcon(this, FData);
}

void TBitBtn::SetAction(TAction* Value) {
  SetActionOf(this, FData, Value);
}
