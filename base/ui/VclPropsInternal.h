#pragma once
// Storage of the control properties of VclControl.h on a QObject, for the files of base/ui only.
// Everything lives in one dynamic property of the object, so it needs no bookkeeping of its own
// and goes away with the object.

#include <QString>

#include <cstdint>

#include "base/ui/VclControl.h"

class QWidget;
class TAlignLayout;

namespace vcl_detail {

enum TInternalKind : uint8_t {
  ikNone,
  ikSubtree,  // the object and everything below it belong to a composite widget
  ikSelf      // only the object itself; what lies below is judged on its own
};

struct TVclProps {
  TAlign Align = alNone;
  TAnchors Anchors = kDefaultAnchors;
  TSizeConstraints Constraints;
  int Tag = 0;

  bool HasColor = false;
  TColor Color = clDefault;
  int8_t ParentColor = -1;  // -1: the default of the widget's kind
  bool HasFontColor = false;
  TColor FontColor = clWindowText;

  bool HasExplicit = false;  // Explicit and the anchors' reference are set
  TBounds Explicit;
  int RefWidth = 0;  // the parent's size when Explicit was set
  int RefHeight = 0;
  bool HasLayoutRect = false;  // the geometry an align layout gave the control last
  TBounds LayoutRect;

  QString Hint;
  int8_t ShowHint = -1;  // -1: the parent's

  TInternalKind Internal = ikNone;
  TFormBorderStyle FormBorder = bsSizeable;
};

TVclProps Props(const QObject* Object);
void StoreProps(QObject* Object, const TVclProps& Props);

// The align layout of Widget, or nullptr.
TAlignLayout* AlignLayoutOf(const QWidget* Widget);

// After geometry of Widget was changed by us: composites place their inner parts, and an align
// container realigns its children when its area changed.
void SyncGeometry(QWidget* Widget);

// Sends Property to Widget when it is one of our classes that listen.
void Notify(QWidget* Widget, TVclProperty Property);

TBounds ToBounds(int x, int y, int w, int h);

// Coordinates and sizes are kept within what Qt can place, so their sums stay far from overflow.
constexpr int kMaxCoord = 1 << 24;
int ClampCoord(int Value);  // -kMaxCoord .. kMaxCoord
int ClampSize(int Value);   // 0 .. QWIDGETSIZE_MAX

// Width and height limited by the constraints (minimum wins), never negative.
int ConstrainWidth(int Width, const TSizeConstraints& c);
int ConstrainHeight(int Height, const TSizeConstraints& c);

}  // namespace vcl_detail
