#pragma once
// TAlignLayout arranges every child control of a container by its Align, as the classic
// containers do; our containers (panels, group boxes, tab sheets, tab controls, the client of a
// scroll box) and the forms use it.
//
// One pass over the layout's area (the container's contents rect less the layout's margins):
//   1. alTop controls, stacked from the top down; alBottom from the bottom up; alLeft from the
//      left edge rightwards; alRight from the right edge leftwards; each kind takes its share from
//      what the kinds before it left, in that order. Within one kind the container's child order
//      counts (creation order; raise()/lower() change it, as bringing a control to the front
//      does). A top/bottom control keeps its explicit height and spans the area's width, a
//      left/right control keeps its explicit width and spans the remaining height.
//   2. alClient controls fill what is left (several fill the same rectangle).
//   3. alNone controls keep their explicit bounds and follow their anchors: with the reference
//      being the container's size when the bounds were set, akRight alone keeps the distance to
//      the right edge, akLeft + akRight stretch with the container, neither keeps the centre at
//      the same proportion; likewise vertically. alCustom controls keep their explicit bounds.
// Constraints limit every size (the minimum wins); hidden children take no space; internal
// children of composite widgets are left alone.
//
// The pass runs synchronously whenever a child's Align, Anchors, Constraints, bounds or
// visibility change through VclControl.h, whenever the container is resized, and, through the
// containers it places, in every nested container (hidden forms included), so geometry is always
// current as it is with the classic controls. It is idempotent: running it again changes nothing.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QWidget>

#include "base/ui/VclControl.h"

class TAlignLayout : public QLayout {
  Q_OBJECT

 public:
  // Installs itself as Container's layout (no margins, no size constraint on the container).
  explicit TAlignLayout(QWidget* Container);
  ~TAlignLayout() override;

  // Aligns the children now.
  void AlignControls();
  // Aligns when the area changed or a child changed since the last pass.
  void AlignIfNeeded();

  // The area the alClient controls got at the last pass, in container coordinates.
  QRect ClientArea() const { return FClientArea; }
  // The visible children aligned Value, in stacking order (the first is nearest the edge).
  QList<QWidget*> AlignedControls(TAlign Value) const;

  // QLayout. The layout arranges every child widget of its container, so it keeps no items of its
  // own: addWidget() only makes the widget a child of the container.
  void addItem(QLayoutItem* Item) override;
  int count() const override { return 0; }
  QLayoutItem* itemAt(int) const override { return nullptr; }
  QLayoutItem* takeAt(int) override { return nullptr; }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  Qt::Orientations expandingDirections() const override;
  void setGeometry(const QRect& Rect) override;
  void invalidate() override;

 private:
  void DoAlign(const QRect& Rect);
  QList<QWidget*> Children() const;

  bool FDirty = true;
  bool FAligning = false;
  QRect FLastRect;
  QSize FLastSize;  // the container's size at the last pass
  QRect FClientArea;
};

// A plain widget whose children are aligned (the client of a scroll box, ad-hoc containers).
class TAlignContainer : public QWidget {
  Q_OBJECT

 public:
  explicit TAlignContainer(QWidget* Parent = nullptr);
};
