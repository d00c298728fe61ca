/*
 * Resizes an aligned neighbour when the splitter is dragged with the left button or moved by
 * MoveBy. A press records the target from FindControl, the pointer coordinate along the drag axis,
 * the target's size and its limit from MaxSizeFor. Each move passes the total offset since the
 * press to ApplyDrag, which recomputes from that starting size, so clamping never accumulates.
 * Release ends the drag and emits Moved, and Horizontal() rereads the alignment on every call.
 */
#include "base/ui/VclSplitter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclPropsInternal.h"

using namespace vcl_detail;

TSplitter::TSplitter(QWidget* Parent) : QWidget(Parent) {
  SetBounds(this, 0, 0, 3, 100);
  SetAlign(this, alLeft);
  UpdateCursor();
}

TSplitter::~TSplitter() = default;

void TSplitter::SetMinSize(int Value) {
  FMinSize = std::max(Value, 1);
}

void TSplitter::SetBeveled(bool Value) {
  FBeveled = Value;
  update();
}

bool TSplitter::Horizontal() const {
  const TAlign a = Align(this);
  // Any alignment other than top or bottom counts as horizontal.
  return a != alTop && a != alBottom;
}

void TSplitter::UpdateCursor() {
  setCursor(Horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void TSplitter::VclPropertyChanged(TVclProperty Property) {
  if (Property != vpAlign) return;
  UpdateCursor();
  // A splitter turned from vertical to horizontal (or back) keeps its thickness.
  const TBounds e = ExplicitBounds(this);
  // Swaps width and height only when the longer side lies along the drag axis, so realigning left
  // to right leaves the bounds alone.
  if (Horizontal() ? e.Width > e.Height : e.Height > e.Width)
    SetBounds(this, e.Left, e.Top, e.Height, e.Width);
}

QWidget* TSplitter::FindControl() const {
  if (FResizeControl) return FResizeControl;
  const TAlign a = Align(this);
  if (a != alLeft && a != alRight && a != alTop && a != alBottom) return nullptr;
  TAlignLayout* lay = AlignLayoutOf(parentWidget());
  if (!lay) return nullptr;
  const QList<QWidget*> stacked = lay->AlignedControls(a);
  const auto i = stacked.indexOf(const_cast<TSplitter*>(this));
  // The control stacked just before the splitter with the same alignment; there is none when the
  // splitter is first.
  return i > 0 ? stacked[i - 1] : nullptr;
}

int TSplitter::MaxSizeFor(QWidget* Control, int Size) const {
  TAlignLayout* lay = AlignLayoutOf(parentWidget());
  if (!lay || !Control) return Size;
  const QRect client = lay->ClientArea();
  const bool horizontal = Horizontal();
  int keep = FMinSize;
  for (QWidget* w : lay->AlignedControls(alClient)) {
    const TSizeConstraints c = Constraints(w);
    keep = std::max(keep, horizontal ? c.MinWidth : c.MinHeight);
  }
  const int free = horizontal ? client.width() : client.height();
  // E.g. a 100-wide control, 200 pixels of client area left and keep 30 allow up to 270; the
  // result is never below 0.
  return std::max(Size + free - keep, 0);
}

int TSplitter::ApplyDrag(QWidget* Control, int StartSize, int Limit, int Delta) {
  const TAlign a = Align(this);
  // The sum runs in long long so a large Delta cannot overflow before the clamp.
  const long long sign = (a == alLeft || a == alTop) ? 1 : -1;
  int size = int(std::clamp(StartSize + sign * Delta, 0LL, (long long)Limit));
  // E.g. aligned left, MinSize 30, start 100, Delta -80: size 20 becomes 0 with AutoSnap, else 30.
  if (size < FMinSize) size = FAutoSnap ? 0 : FMinSize;
  if (Horizontal()) {
    if (size != Control->width()) SetWidth(Control, size);
    return Control->width();
  }
  if (size != Control->height()) SetHeight(Control, size);
  return Control->height();
}

int TSplitter::MoveBy(int Delta) {
  QWidget* control = FindControl();
  if (!control) return -1;
  const int start = Horizontal() ? control->width() : control->height();
  const int result = ApplyDrag(control, start, MaxSizeFor(control, start), Delta);
  Q_EMIT Moved();
  return result;
}

void TSplitter::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
  FDragControl = FindControl();
  if (!FDragControl) return;
  const QPoint global = Event->globalPosition().toPoint();
  FDragging = true;
  FDragStartPos = Horizontal() ? global.x() : global.y();
  FDragStartSize = Horizontal() ? FDragControl->width() : FDragControl->height();
  FDragLimit = MaxSizeFor(FDragControl, FDragStartSize);
}

void TSplitter::mouseMoveEvent(QMouseEvent* Event) {
  if (!FDragging || !FDragControl) return QWidget::mouseMoveEvent(Event);
  const QPoint global = Event->globalPosition().toPoint();
  const int pos = Horizontal() ? global.x() : global.y();
  ApplyDrag(FDragControl, FDragStartSize, FDragLimit, pos - FDragStartPos);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* Event) {
  if (!FDragging) return QWidget::mouseReleaseEvent(Event);
  FDragging = false;
  // Once per drag, on release, even if the size did not change; skipped when the target was
  // destroyed, since the QPointer is then null.
  if (FDragControl) Q_EMIT Moved();
  FDragControl = nullptr;
}

void TSplitter::paintEvent(QPaintEvent*) {
  if (!FBeveled || width() < 2 || height() < 2) return;
  QPainter p(this);
  const QRect r = rect();
  p.setPen(ColorToQColor(clBtnHighlight));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(ColorToQColor(clBtnShadow));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}
