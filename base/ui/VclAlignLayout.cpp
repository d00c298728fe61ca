/*
 * Implements the align layout. Each pass reads the Align, Anchors, Constraints and explicit bounds
 * stored per child, places the children and stores the rectangle it gave each one as LayoutRect. A
 * child whose geometry no longer matches that rectangle was moved through Qt, so its current
 * bounds become its explicit ones. Qt's setGeometry, AlignControls and AlignIfNeeded all end in
 * DoAlign. FDirty and FLastRect decide whether a pass is needed, and FAligning blocks re-entry. Up
 * to three passes repeat while children change during a pass.
 */
#include "base/ui/VclAlignLayout.h"

#include <QtMath>

#include <algorithm>
#include <vector>

#include "base/ui/VclComponents.h"
#include "base/ui/VclPropsInternal.h"

using namespace vcl_detail;

TAlignLayout::TAlignLayout(QWidget* Container) : QLayout(Container) {
  setContentsMargins(0, 0, 0, 0);
  setSizeConstraint(QLayout::SetNoConstraint);
}

TAlignLayout::~TAlignLayout() = default;

void TAlignLayout::addItem(QLayoutItem* Item) {
  // addWidget() has made the widget a child of the container already; the pass finds it there.
  delete Item;
  // A widget added through addWidget is placed at once.
  AlignControls();
}

QSize TAlignLayout::sizeHint() const {
  const QWidget* c = parentWidget();
  if (!c) return {};
  const TVclProps p = Props(c);
  // A stored explicit size is preferred over the container's current size.
  const QSize s = p.HasExplicit ? QSize(p.Explicit.Width, p.Explicit.Height) : c->size();
  // The container adds its own margins to the hint.
  const QMargins m = c->contentsMargins();
  // For example, 200×100 with 4-pixel margins on every side gives 192×92; a negative result
  // becomes 0.
  return (s - QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(QSize(0, 0));
}

QSize TAlignLayout::minimumSize() const {
  // A zero minimum keeps Qt from enforcing any minimum size on the container.
  return QSize(0, 0);
}

Qt::Orientations TAlignLayout::expandingDirections() const {
  return Qt::Horizontal | Qt::Vertical;
}

void TAlignLayout::invalidate() {
  // Marks the layout dirty so that the next setGeometry runs a pass even if the rectangle is
  // unchanged.
  FDirty = true;
  QLayout::invalidate();
}

void TAlignLayout::setGeometry(const QRect& Rect) {
  QLayout::setGeometry(Rect);
  // When the rectangle is the same and nothing changed, the pass is skipped, which keeps repeated
  // resizes cheap.
  if (FDirty || Rect != FLastRect) DoAlign(Rect);
}

void TAlignLayout::AlignControls() {
  QWidget* c = parentWidget();
  if (!c) return;
  // Forces a pass even when the area is unchanged.
  FDirty = true;
  const QRect r = c->contentsRect();
  QLayout::setGeometry(r);
  DoAlign(r);
}

void TAlignLayout::AlignIfNeeded() {
  QWidget* c = parentWidget();
  if (!c) return;
  const QRect r = c->contentsRect();
  if (!FDirty && r == FLastRect) return;
  QLayout::setGeometry(r);
  DoAlign(r);
}

QList<QWidget*> TAlignLayout::Children() const {
  QList<QWidget*> result;
  const QWidget* c = parentWidget();
  if (!c) return result;
  for (QObject* o : c->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Top-level windows parented to the container, and internal children of composite widgets, are
    // never arranged.
    if (!w || w->isWindow() || IsInternal(w)) continue;
    result.append(w);
  }
  return result;
}

QList<QWidget*> TAlignLayout::AlignedControls(TAlign Value) const {
  QList<QWidget*> result;
  for (QWidget* w : Children())
    if (!w->isHidden() && Props(w).Align == Value) result.append(w);
  return result;
}

namespace {

struct TItem {
  QWidget* W;
  TVclProps P;
  bool Adopted;  // P differs from what the widget has stored
};

// One axis of an alNone control: position and size from its explicit values, the anchors of the
// axis and the container's extent now and when the bounds were set.
void AnchorAxis(int Pos, int Size, int Ref, int Now, bool Near, bool Far, int& OutPos,
                int& OutSize) {
  const int delta = Now - Ref;
  OutPos = Pos;
  OutSize = Size;
  if (Near && Far) {
    OutSize = Size + delta;
  } else if (Far) {
    OutPos = Pos + delta;
  } else if (!Near && Ref > 0) {
    // Neither edge: the centre keeps its proportion.
    const double pos = (Pos + Size / 2.0) * Now / Ref - Size / 2.0;
    OutPos = qRound(std::clamp(pos, double(-kMaxCoord), double(kMaxCoord)));
  }
  OutPos = ClampCoord(OutPos);
  OutSize = ClampSize(OutSize);
}

}  // namespace

void TAlignLayout::DoAlign(const QRect& Rect) {
  QWidget* c = parentWidget();
  if (!c) return;
  if (FAligning) {
    // A child changed during the pass: one more pass follows.
    FDirty = true;
    return;
  }
  FAligning = true;
  for (int pass = 0; pass < 3; ++pass) {
    // Cleared at the start of each pass, so only changes made during this pass ask for another
    // one. After a third dirty pass it stays set, and the next setGeometry aligns again.
    FDirty = false;
    FLastRect = Rect;
    const QSize size = c->size();
    // A control moved through Qt was moved in the container as it was at the last pass.
    const QSize adoptRef = FLastSize.isValid() ? FLastSize : size;
    // The layout's own margins come off the area; max keeps a negative extent at 0.
    const QRect area = Rect.marginsRemoved(contentsMargins());
    int left = area.x();
    int top = area.y();
    int right = left + std::max(area.width(), 0);
    int bottom = top + std::max(area.height(), 0);

    std::vector<TItem> items;
    for (QWidget* w : Children()) {
      TVclProps p = Props(w);
      const TBounds now = ToBounds(w->x(), w->y(), w->width(), w->height());
      // A child is adopted when it has no explicit bounds, or when its geometry differs from the
      // rectangle the last pass gave it.
      const bool adopt = !p.HasExplicit || (p.HasLayoutRect && now != p.LayoutRect);
      if (adopt) {
        // Never placed, or moved through Qt since the last pass: where it is counts as set.
        p.HasExplicit = true;
        p.Explicit = now;
        // Its anchor reference is the container size at the time it was moved, so anchoring
        // measures from that size.
        p.RefWidth = adoptRef.width();
        p.RefHeight = adoptRef.height();
      }
      items.push_back({w, p, adopt});
    }

    // The widget's own size limits may alter the geometry, so the bounds actually taken are read
    // back. Props are written only when they differ or the child was adopted.
    auto place = [](TItem& it, int x, int y, int w, int h) {
      it.W->setGeometry(x, y, w, h);
      const TBounds placed = ToBounds(it.W->x(), it.W->y(), it.W->width(), it.W->height());
      if (it.Adopted || !it.P.HasLayoutRect || it.P.LayoutRect != placed) {
        it.P.HasLayoutRect = true;
        it.P.LayoutRect = placed;
        StoreProps(it.W, it.P);
      }
      SyncGeometry(it.W);
    };

    // The order of the kinds decides the shares: tops and bottoms span the full width, while lefts
    // and rights get only the height between them.
    for (TAlign kind : {alTop, alBottom, alLeft, alRight}) {
      for (TItem& it : items) {
        if (it.P.Align != kind || it.W->isHidden()) continue;
        const TSizeConstraints& k = it.P.Constraints;
        switch (kind) {
          case alTop: {
            const int h = ConstrainHeight(it.P.Explicit.Height, k);
            place(it, left, top, ConstrainWidth(right - left, k), h);
            // For example, in an area 300 wide, a top control of height 30 goes to (0,0,300,30)
            // and the next one starts at y 30.
            top += h;
            break;
          }
          case alBottom: {
            const int h = ConstrainHeight(it.P.Explicit.Height, k);
            place(it, left, bottom - h, ConstrainWidth(right - left, k), h);
            bottom -= h;
            break;
          }
          case alLeft: {
            const int w = ConstrainWidth(it.P.Explicit.Width, k);
            place(it, left, top, w, ConstrainHeight(bottom - top, k));
            left += w;
            break;
          }
          case alRight: {
            const int w = ConstrainWidth(it.P.Explicit.Width, k);
            place(it, right - w, top, w, ConstrainHeight(bottom - top, k));
            right -= w;
            break;
          }
          default:
            break;
        }
      }
    }

    // When the edge controls overrun the area, right−left can go negative; the client area is then
    // 0 wide.
    FClientArea = QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
    for (TItem& it : items) {
      if (it.P.Align != alClient || it.W->isHidden()) continue;
      const TSizeConstraints& k = it.P.Constraints;
      place(it, left, top, ConstrainWidth(right - left, k), ConstrainHeight(bottom - top, k));
    }

    for (TItem& it : items) {
      // Anchors are measured against the whole container size, not against the area left by
      // aligned controls.
      if (it.P.Align != alNone && it.P.Align != alCustom) continue;
      const TBounds& e = it.P.Explicit;
      const TSizeConstraints& k = it.P.Constraints;
      int x = e.Left, y = e.Top, w = e.Width, h = e.Height;
      if (it.P.Align == alNone) {
        const TAnchors a = it.P.Anchors;
        AnchorAxis(e.Left, e.Width, it.P.RefWidth, size.width(), a.Contains(akLeft),
                   a.Contains(akRight), x, w);
        AnchorAxis(e.Top, e.Height, it.P.RefHeight, size.height(), a.Contains(akTop),
                   a.Contains(akBottom), y, h);
        const int cw = ConstrainWidth(w, k);
        const int ch = ConstrainHeight(h, k);
        // Anchored only to the far edge, a limited size keeps that edge.
        if (a.Contains(akRight) && !a.Contains(akLeft)) x += w - cw;
        if (a.Contains(akBottom) && !a.Contains(akTop)) y += h - ch;
        w = cw;
        h = ch;
      } else {
        // alCustom controls get only their constraints; they follow no anchors.
        w = ConstrainWidth(w, k);
        h = ConstrainHeight(h, k);
      }
      place(it, x, y, w, h);
    }
    // Recorded so that the next pass can give adopted children the size they were moved in.
    FLastSize = size;
    if (!FDirty) break;
  }
  FAligning = false;
}

TAlignContainer::TAlignContainer(QWidget* Parent) : QWidget(Parent) {
  // The layout is created with the container as its parent and becomes the container's layout.
  new TAlignLayout(this);
}
