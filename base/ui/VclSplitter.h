#pragma once
// A splitter: a thin aligned control between two others; dragging it resizes the control on its
// edge side. Aligned left (or right, top, bottom) it resizes the visible control aligned the same
// way that lies next to it nearer that edge (the one before it in stacking order), unless a
// control is set with SetResizeControl. The new size stays between MinSize and what leaves the
// client area (the rest of the container) MinSize, or the alClient control's own minimum when
// larger; below MinSize it snaps to 0 with AutoSnap, else stops at MinSize. Starts aligned left,
// 3 wide, MinSize 30, AutoSnap on; a new Align across the old one keeps the thickness (a 3 x 100
// splitter aligned top becomes 100 x 3).

#include <QPointer>
#include <QWidget>

#include "base/ui/VclControl.h"

class TSplitter : public QWidget, public TVclNotify {
  Q_OBJECT

 public:
  explicit TSplitter(QWidget* Parent = nullptr);
  ~TSplitter() override;

  int MinSize() const { return FMinSize; }
  void SetMinSize(int Value);  // at least 1
  bool AutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool Value) { FAutoSnap = Value; }
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool Value);

  // The control to resize instead of the neighbour found by alignment (nullptr: that one).
  QWidget* ResizeControl() const { return FResizeControl; }
  void SetResizeControl(QWidget* Control) { FResizeControl = Control; }
  // The control a drag resizes now; nullptr when there is none.
  QWidget* FindControl() const;

  // What a drag by Delta pixels does (rightwards / downwards positive): resizes the control
  // within the limits and returns its new size; -1 without a control. Emits Moved.
  int MoveBy(int Delta);

  void VclPropertyChanged(TVclProperty Property) override;

 Q_SIGNALS:
  // After a drag (or MoveBy) changed the control's size.
  void Moved();

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  bool Horizontal() const;  // aligned left or right: resizes widths
  // Sets the control's size for a drag of Delta from StartSize; returns the size it got.
  int ApplyDrag(QWidget* Control, int StartSize, int Limit, int Delta);
  // The largest size the control may take, given its size now.
  int MaxSizeFor(QWidget* Control, int Size) const;
  void UpdateCursor();

  QPointer<QWidget> FResizeControl;
  int FMinSize = 30;
  bool FAutoSnap = true;
  bool FBeveled = false;

  QPointer<QWidget> FDragControl;
  bool FDragging = false;
  int FDragStartPos = 0;
  int FDragStartSize = 0;
  int FDragLimit = 0;
};
