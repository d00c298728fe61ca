/*
 * Implements three align containers. TPanel paints an optional single border, an outer bevel, a
 * BorderWidth gap, an inner bevel and a caption, and sets the same total width as its align
 * layout's margins so children sit inside them. TGroupBox relies on QGroupBox's contents rectangle
 * and realigns its children when that rectangle changes. TScrollBox hosts an align container as
 * its scrolled widget and keeps it at least as large as the viewport, grown to cover unaligned
 * children. It resyncs on resize, on property notifications and, queued, on child events.
 */
#include "base/ui/VclPanels.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclPropsInternal.h"

using namespace vcl_detail;

namespace {

// A bevel of Width lines along the inside of Rect; Rect shrinks by it.
void DrawBevel(QPainter& p, QRect& Rect, TBevelCut Cut, int Width) {
  if (Cut == bvNone) return;
  const QColor light = ColorToQColor(clBtnHighlight);
  const QColor dark = ColorToQColor(clBtnShadow);
  // Each pass draws one ring and shrinks Rect by a pixel per side, stopping early once Rect is
  // empty; bvSpace draws nothing but still shrinks Rect.
  for (int i = 0; i < Width && Rect.width() > 0 && Rect.height() > 0; ++i) {
    if (Cut != bvSpace) {
      // Raised is light on the top and left and dark on the bottom and right; lowered swaps the
      // two colours.
      const QColor& topLeft = Cut == bvRaised ? light : dark;
      const QColor& bottomRight = Cut == bvRaised ? dark : light;
      p.setPen(topLeft);
      p.drawLine(Rect.left(), Rect.top(), Rect.right(), Rect.top());
      p.drawLine(Rect.left(), Rect.top(), Rect.left(), Rect.bottom());
      p.setPen(bottomRight);
      p.drawLine(Rect.left(), Rect.bottom(), Rect.right(), Rect.bottom());
      p.drawLine(Rect.right(), Rect.top(), Rect.right(), Rect.bottom());
    }
    Rect.adjust(1, 1, -1, -1);
  }
}

}  // namespace

// --- TPanel ---

TPanel::TPanel(QWidget* Parent) : QFrame(Parent) {
  setFrameStyle(QFrame::NoFrame);
  new TAlignLayout(this);
  SetColor(this, clBtnFace);
  // Margins are set before the first SetBounds, so children aligned from the start already sit
  // inside the default one-pixel raised bevel.
  UpdateMargins();
  SetBounds(this, 0, 0, 185, 41);
}

TPanel::~TPanel() = default;

void TPanel::SetCaption(const QString& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  update();
}

void TPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  update();
}

void TPanel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  UpdateMargins();
}

void TPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  UpdateMargins();
}

void TPanel::SetBevelWidth(int Value) {
  FBevelWidth = std::max(Value, 1);
  UpdateMargins();
}

void TPanel::SetBorderWidth(int Value) {
  FBorderWidth = std::max(Value, 0);
  UpdateMargins();
}

void TPanel::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  UpdateMargins();
}

void TPanel::UpdateMargins() {
  // The sum matches what paintEvent consumes. A single border, a raised outer bevel of width 2,
  // BorderWidth 3 and a lowered inner bevel of width 2 give m = 1 + 2 + 3 + 2 = 8.
  const int m = (FBorderStyle == bsSingle ? 1 : 0) + (FBevelOuter != bvNone ? FBevelWidth : 0) +
                FBorderWidth + (FBevelInner != bvNone ? FBevelWidth : 0);
  if (TAlignLayout* lay = AlignLayoutOf(this)) {
    lay->setContentsMargins(m, m, m, m);
    lay->AlignControls();
  }
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  if (FBorderStyle == bsSingle && r.width() > 0 && r.height() > 0) {
    p.setPen(ColorToQColor(clWindowFrame));
    // With a one-pixel pen, drawRect covers one pixel more to the right and down, hence the -1
    // adjustment.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  DrawBevel(p, r, FBevelOuter, FBevelWidth);
  // The border gap is skipped whether or not any bevel is drawn, matching how UpdateMargins counts
  // it.
  r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
  DrawBevel(p, r, FBevelInner, FBevelWidth);
  // The caption is laid out in the area inside all bevels and is skipped when that area is empty.
  if (FCaption.isEmpty() || r.width() <= 0 || r.height() <= 0) return;
  int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  flags |= FAlignment == taLeftJustify    ? Qt::AlignLeft
           : FAlignment == taRightJustify ? Qt::AlignRight
                                          : Qt::AlignHCenter;
  // A disabled panel draws its caption in the palette's disabled text colour.
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.setFont(font());
  p.drawText(r, flags, FCaption);
}

// --- TGroupBox ---

TGroupBox::TGroupBox(QWidget* Parent) : QGroupBox(Parent) {
  new TAlignLayout(this);
  SetBounds(this, 0, 0, 185, 105);
}

TGroupBox::~TGroupBox() = default;

bool TGroupBox::event(QEvent* Event) {
  // The base class handles the event first, so the new contents rectangle is in place before the
  // children are realigned.
  const bool result = QGroupBox::event(Event);
  if (Event->type() == QEvent::ContentsRectChange) {
    if (TAlignLayout* lay = AlignLayoutOf(this)) lay->AlignIfNeeded();
  }
  return result;
}

// --- TScrollBox ---

TScrollBox::TScrollBox(QWidget* Parent) : QScrollArea(Parent) {
  // The scroll area does not resize the client itself; SyncClient sizes it so that it can grow
  // beyond the viewport.
  setWidgetResizable(false);
  FClient = new TAlignContainer;
  setWidget(FClient);
  FClient->setAutoFillBackground(true);
  // The viewport and the client are wrappers: the controls on the client are the scroll box's.
  MarkInternal(viewport(), false);
  MarkInternal(FClient, false);
  // The filter lets SyncClient follow children being added, removed or asking for relayout.
  FClient->installEventFilter(this);
  SetColor(this, clBtnFace);
  SetBounds(this, 0, 0, 185, 41);
}

TScrollBox::~TScrollBox() = default;

QWidget* TScrollBox::Client() const {
  return FClient;
}

TBorderStyle TScrollBox::BorderStyle() const {
  return frameShape() == QFrame::NoFrame ? bsNone : bsSingle;
}

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
  // A border change alters the viewport size, so the client is resized to match.
  setFrameStyle(Value == bsNone ? QFrame::NoFrame : (QFrame::StyledPanel | QFrame::Sunken));
  SyncClient();
}

void TScrollBox::SyncClient() {
  if (!FClient) return;
  // maximumViewportSize() works from the scroll box's own size, also before it is first shown.
  QSize size = maximumViewportSize();
  for (QWidget* w : ChildControls(FClient)) {
    // Aligned children follow the client's size and hidden children take no room, so only visible
    // unaligned children can enlarge it.
    if (w->isHidden() || Align(w) != alNone) continue;
    const TBounds b = ExplicitBounds(w);
    // Each dimension grows on its own: a child at Left 150 with Width 100 in a 180-wide viewport
    // widens the client to 250 and leaves its height unchanged.
    size = size.expandedTo(QSize(b.Left + b.Width, b.Top + b.Height));
  }
  // The client is resized only when its size changes, while SyncGeometry always runs so its
  // aligned children can realign.
  if (FClient->size() != size) FClient->resize(size);
  SyncGeometry(FClient);
}

void TScrollBox::VclPropertyChanged(TVclProperty Property) {
  if (Property == vpBounds || Property == vpGeometry || Property == vpConstraints) SyncClient();
}

void TScrollBox::resizeEvent(QResizeEvent* Event) {
  QScrollArea::resizeEvent(Event);
  SyncClient();
}

bool TScrollBox::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FClient) {
    switch (Event->type()) {
      case QEvent::ChildAdded:
      case QEvent::ChildRemoved:
      case QEvent::LayoutRequest:
        // Not at once: a child being added is not fully made yet.
        QMetaObject::invokeMethod(this, &TScrollBox::SyncClient, Qt::QueuedConnection);
        break;
      default:
        break;
    }
  }
  // The event is always passed on; the filter never consumes it.
  return QScrollArea::eventFilter(Watched, Event);
}
