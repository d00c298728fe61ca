#pragma once
// The classic control properties on ordinary QWidgets.
//
// Forms are built from Qt widgets (and our subclasses of them), but the code that builds and
// keeps them thinks in the classic control model: Left/Top/Width/Height at 96 dpi (= Qt logical
// pixels), Align, Anchors, Constraints, Tag, Color with ParentColor, Font with ParentFont,
// Caption, Hint. These functions give every widget those properties; they are stored on the
// widget itself (one dynamic property), so a QLabel made anywhere carries them as well as our own
// containers do. The object name is the control's Name (settings keys are built from it).
//
// Geometry. `SetBounds` is the way to place a control: it records the bounds as the control's
// explicit bounds (what the align layout starts from), remembers the size of the parent at that
// moment as the reference for the anchors, and re-runs the parent's align layout at once (the
// classic controls realign synchronously; so do ours, also while the form is hidden). Changing
// Align, Anchors, Constraints or visibility through these functions re-runs it the same way.
// Geometry set through Qt directly (move/resize) is taken over as explicit bounds by the next
// layout pass.
//
// Colour. `SetColor` puts the colour into the widget's own palette, on the role the widget paints
// its background with (Base for edits, lists, grids, combo boxes; Button for push buttons; Window
// for everything else); `SetFontColor` likewise on the text role. ParentColor = the background
// role is not the widget's own and comes from the parent through Qt's palette propagation. Fusion
// style only, no style sheets.

#include <cstdint>
#include <initializer_list>

#include "base/ui/VclColors.h"

class QFont;
class QObject;
class QString;
class QWidget;
class TAlignLayout;

// --- Align, Anchors, Constraints ---

// Ordinals as stored in the registry (panel alignment values).
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };

// A set of anchor kinds.
class TAnchors {
 public:
  constexpr TAnchors() = default;
  constexpr TAnchors(std::initializer_list<TAnchorKind> Kinds) {
    for (TAnchorKind k : Kinds)
      FBits |= Bit(k);
  }
  constexpr bool Contains(TAnchorKind k) const { return (FBits & Bit(k)) != 0; }
  constexpr TAnchors& Include(TAnchorKind k) {
    FBits |= Bit(k);
    return *this;
  }
  constexpr TAnchors& Exclude(TAnchorKind k) {
    FBits &= uint8_t(~Bit(k));
    return *this;
  }
  constexpr uint8_t Bits() const { return FBits; }
  static constexpr TAnchors FromBits(uint8_t Bits) {
    TAnchors a;
    a.FBits = Bits & 0x0F;
    return a;
  }
  friend constexpr bool operator==(TAnchors a, TAnchors b) { return a.FBits == b.FBits; }
  friend constexpr TAnchors operator|(TAnchors a, TAnchorKind k) { return a.Include(k); }

 private:
  static constexpr uint8_t Bit(TAnchorKind k) { return uint8_t(1u << k); }
  uint8_t FBits = 0;
};

constexpr TAnchors operator|(TAnchorKind a, TAnchorKind b) {
  return TAnchors{a, b};
}

// The anchors every control starts with.
constexpr TAnchors kDefaultAnchors{akLeft, akTop};

// Minimum and maximum size; 0 = no limit.
struct TSizeConstraints {
  int MinWidth = 0;
  int MinHeight = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
  friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

// Border of a panel, scroll box or grid: none or a single line.
// Border of a control (bsNone, bsSingle) and of a window (all six).
enum TBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TFormBorderStyle = TBorderStyle;
// Text alignment of a caption.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// Left, top, width, height in the parent's coordinates (logical pixels).
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TBounds&, const TBounds&) = default;
};

TAlign Align(const QWidget* Control);
void SetAlign(QWidget* Control, TAlign Value);

TAnchors Anchors(const QWidget* Control);
void SetAnchors(QWidget* Control, TAnchors Value);

// Also sets the widget's minimum and maximum size, so Qt keeps them too (a form's minimum size).
TSizeConstraints Constraints(const QWidget* Control);
void SetConstraints(QWidget* Control, const TSizeConstraints& Value);

// --- geometry ---

// Places the control (see above). Negative sizes count as 0; the constraints limit the size.
// For a window, Left/Top are its position and Width/Height the size of its client area.
void SetBounds(QWidget* Control, int Left, int Top, int Width, int Height);
TBounds Bounds(const QWidget* Control);  // the current geometry
int Left(const QWidget* Control);
int Top(const QWidget* Control);
int Width(const QWidget* Control);
int Height(const QWidget* Control);
// Each changes one value of the current geometry through SetBounds.
void SetLeft(QWidget* Control, int Value);
void SetTop(QWidget* Control, int Value);
void SetWidth(QWidget* Control, int Value);
void SetHeight(QWidget* Control, int Value);

// The bounds the align layout starts from (the last SetBounds; the current geometry for a control
// never placed).
TBounds ExplicitBounds(const QWidget* Control);
// Takes the control's current geometry as its explicit bounds (and the parent's current size as
// the anchors' reference), without moving anything.
void SetExplicitBounds(QWidget* Control);

// Re-runs the align layout of Container now (nothing when it has none).
void Realign(QWidget* Container);
// Gives Widget an align layout (see VclAlignLayout.h) unless it has one; nullptr when it already
// has a layout of another kind.
TAlignLayout* MakeAlignContainer(QWidget* Widget);

// Visible = not hidden explicitly (Qt's isVisible() is false for every child of a hidden form).
// Changing it realigns the parent at once.
bool Visible(const QWidget* Control);
void SetVisible(QWidget* Control, bool Value);

// --- windows ---

// The border style of a window (the frame its title bar and sizing come from); bsSizeable for a
// window that never had one. Setting it chooses the window's flags: bsNone frameless, bsToolWindow
// and bsSizeToolWin a tool window, bsSingle/bsDialog/bsToolWindow a fixed size.
TFormBorderStyle FormBorderStyle(const QWidget* Form);
void SetFormBorderStyle(QWidget* Form, TFormBorderStyle Value);
// bsSizeable and bsSizeToolWin: the user may size the window.
bool IsSizeableBorder(TFormBorderStyle Value);

// --- Tag and Name (any component, not only controls) ---

int Tag(const QObject* Component);
void SetTag(QObject* Component, int Value);
QString Name(const QObject* Component);
void SetName(QObject* Component, const QString& Value);

// --- colour and font ---

// The control's colour: its own, or with ParentColor the parent's. A control that never had one
// has the default of its kind: clWindow for edits, lists, grids and combo boxes, clBtnFace else.
TColor Color(const QWidget* Control);
// Sets the colour and clears ParentColor. clDefault: the default of the control's kind.
void SetColor(QWidget* Control, TColor Value);
// Default: false for edits, lists, grids, combo boxes (and our panels and scroll boxes, which set
// their own colour), true for every other control.
bool ParentColor(const QWidget* Control);
// true: the background comes from the parent again; false: the present colour becomes the
// control's own.
void SetParentColor(QWidget* Control, bool Value);

// The widget's font (Qt resolves inheritance); setting it makes it the widget's own (ParentFont
// false), unset attributes taken from the present font.
QFont Font(const QWidget* Control);
void SetFont(QWidget* Control, const QFont& Value);
// The font's colour: the control's own, else the parent's, else clWindowText.
TColor FontColor(const QWidget* Control);
void SetFontColor(QWidget* Control, TColor Value);
// true when neither the font nor its colour is the control's own.
bool ParentFont(const QWidget* Control);
// true: font and font colour come from the parent again; false: the present ones become the
// control's own.
void SetParentFont(QWidget* Control, bool Value);

// --- texts ---

// The caption: panel and tab sheet captions, group box titles, button and label texts, a window's
// title, an edit's text. Empty / ignored for widgets without one.
QString Caption(const QWidget* Control);
void SetCaption(QWidget* Control, const QString& Value);
// The text: an edit's, memo's or combo box's text; the caption for everything else.
QString Text(const QWidget* Control);
void SetText(QWidget* Control, const QString& Value);

// Hints are shown by the forms' own hint window, so they are kept here and not as Qt tool tips.
QString Hint(const QWidget* Control);
void SetHint(QWidget* Control, const QString& Value);
// ShowHint: the control's own value, or with ParentShowHint (the default) the parent's; false at
// the top.
bool ShowHint(const QWidget* Control);
void SetShowHint(QWidget* Control, bool Value);  // clears ParentShowHint
bool ParentShowHint(const QWidget* Control);
void SetParentShowHint(QWidget* Control, bool Value);

// --- change notification for our own widget classes ---

enum TVclProperty : uint8_t {
  vpAlign,
  vpAnchors,
  vpConstraints,
  vpBounds,    // SetBounds and friends
  vpGeometry,  // an align layout changed the geometry
  vpColor,
  vpFont,
  vpVisible
};

// Implemented by widget classes of ours that react to a property set through the functions above
// (a splitter changes its cursor with its Align; a page control places its pages when its
// geometry changes while hidden).
class TVclNotify {
 public:
  virtual void VclPropertyChanged(TVclProperty Property) = 0;

 protected:
  ~TVclNotify() = default;
};
