#pragma once
// Screen density and DPI scaling.
//
// Forms are laid out at 96 dpi in Qt's logical pixels; Qt does the device scaling. So the layout
// density is always 96 and `DpiScale` returns its argument. The screen density `ScreenPpi`
// (logical dpi x device pixel ratio, e.g. 120 at a scale factor of 1.25) is fixed once per run
// after the application object exists; it names the form keys of the settings (a suffix per
// density) and decides how images are rendered crisp at device resolution.
//
// The scaling walks. A window is scaled once, while it is made:
//
//   state = ssUnScaled;                 // constructor
//   state = ssScaling; ScaleForm(form); PrepareFormImages(form, true);   // creation handler
//   ScaleComponents(form); state = ssScaled;                             // after construction
//
// What the classic walks did to geometry (ScaleBy of every control, column widths, tool bar button
// sizes, edit heights, labels and buttons pulled back inside their parents, item heights, fonts)
// Qt's device scaling does for us, so all of it is left out: `ScaleForm` changes nothing, and so do
// the geometry rules of `ScaleComponents`. What stays is rendering pictures at the device
// resolution, decided by `ScreenPpi()`:
//   - image lists: `ResizeImageListImages` renders every image into a cell of the device size
//     (device pixel ratio ScreenPpi/96, same logical size): below 150 % centred and unstretched,
//     from 150 % stretched (and below 100 % shrunk); then Tag 999 and Scaled, so no list is
//     rendered twice;
//   - image controls (IImageControl) aligned to their parent: `ScaleImage` on their picture;
//   - glyphs of buttons (from 150 % on, during a window's first scaling only): `_ResizeGlyph`;
//   - buttons without images take their action's image list (and image index).
// At ScreenPpi 96 every operation except `DpiScale` returns at once.
//
// Controls of later units: the virtual string tree, the object tree, the typed grid, the RxLib
// combo edits and the multi-value list only had geometry rules, which are left out; they need
// nothing from this unit. Image controls implement IImageControl; the base form implements
// IScaleStateForm; further rendering rules of a control can be added with AddScaleRule.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ui/VclControl.h"

class QImage;
class QObject;
class QWidget;

// Pixels per inch that forms are laid out in: 96.
inline constexpr int LayoutPpi = 96;

// A 96-dpi pixel value at the layout density (MulDiv with rounding to the closest integer).
int32_t DpiScale(int32_t Value);

// The screen density of this run: read from the primary screen at first use after the
// application object exists (96 before that and without a screen).
int ScreenPpi();
// Fixes the screen density for the rest of the run (tests; 0 reads the screen again).
void SetScreenPpi(int Ppi);

// MulDiv as the classic platform computes it: 64-bit product, rounded to the closest integer,
// halves away from zero.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

// --- state and records of the walks ---

// The scaling state a base form keeps (its ScaleState).
enum TScaleState : uint8_t { ssUnScaled, ssScaling, ssScaled };

// What a walk at another layout density would have to save on a control and put back after it.
enum TPropType : uint8_t {
  plTypeGrid,
  plAnchor,
  plMaxHeight,
  plConstraints,
  plInvisToolBtn,
  plToolbarBtnSize,
  plTreeViewIndent
};

class TPropTypeSet {
 public:
  constexpr bool Contains(TPropType p) const { return (FBits & Bit(p)) != 0; }
  constexpr TPropTypeSet& Include(TPropType p) {
    FBits |= Bit(p);
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }

 private:
  static constexpr uint8_t Bit(TPropType p) { return uint8_t(1u << p); }
  uint8_t FBits = 0;
};

// Kept for the walks' record layout; with the layout density fixed at 96 nothing is saved.
struct TScaleData {
  TPropTypeSet ptsChanges;
  std::vector<int32_t> a_tgWidths;
  TAnchors pts_cAnchors;
  std::vector<std::string> aToolButtons;
  int32_t iButtonWidth = 0;
  int32_t iButtonHeight = 0;
  int32_t iTreeViewIndent = 0;
};

// The name of the scaling step that ran last, "<Name>"; read for the error text of
// ScaleComponents.
extern std::string LastScaleStep;

// --- what later controls implement ---

// The base form: its scaling state (ResizeBtnImages enlarges glyphs only before ssScaled).
class IScaleStateForm {
 public:
  virtual TScaleState ScaleState() const = 0;

 protected:
  ~IScaleStateForm() = default;
};

// The closest window or widget up Component's parent chain (Component excluded) that keeps a
// scaling state; nullptr when there is none.
IScaleStateForm* ScaleStateFormOf(const QObject* Component);

// An image control: a picture shown in a control with Align, Stretch and AutoSize.
class IImageControl {
 public:
  virtual bool Stretch() const = 0;
  virtual bool AutoSize() const = 0;
  // The picture's bitmap; ScaleImage renders it anew.
  virtual QImage& PictureBitmap() = 0;
  // After the bitmap changed.
  virtual void PictureChanged() = 0;

 protected:
  ~IImageControl() = default;
};

// A further rule of ScaleComponents, run for every component after the rules of this unit and
// before the walk descends into it. It may raise; ScaleComponents reports that as its own failure.
using TScaleRule = void (*)(QWidget* Control, QObject* Component);
void AddScaleRule(TScaleRule Rule);
void RemoveScaleRule(TScaleRule Rule);

// --- the walks ---

// Geometry is Qt's: returns at once (see above).
void ScaleForm(QWidget* Control);

// Renders the pictures of Control's components at the screen's density, descending into every
// control; at 96 ppi returns at once. On a failure every nesting level reports
// "ScaleComponents: [<control>/<component>] <step> <message>" through the error sink and raises
// std::runtime_error with the message and " (Stack)" once.
void ScaleComponents(QWidget* Control);

// Renders Bitmap anew at the device resolution: MulDiv(size, ScreenPpi, 96) device pixels, the
// old picture stretched over it on its transparent colour, the same logical size. A bitmap with
// a device pixel ratio other than 1 is already rendered and stays.
void ScaleImage(QImage& Bitmap);

// Geometry is Qt's: nothing to do for a tree.
void ScaleVirtualTree(QWidget* Tree);

// For a TImageList (exactly that class) that is neither Scaled nor tagged 999: renders its images
// at the device resolution (see above), Tag 999, Scaled. The new images are made before the old
// ones are replaced; when they cannot be made (a density the list cannot hold) it raises and the
// list keeps its images.
void ResizeImageListImages(QObject* Component);

// Enlarges the glyphs of Control's components from 150 % on, unless their window is ssScaled.
void ResizeBtnImages(QWidget* Control);
// Renders the glyph of a button at the device resolution (NumGlyphs cells side by side).
void _ResizeGlyph(QObject* Component);

// --- geometry routines of the classic walks ---
// The walks do not call them (see above); they work as described in logical pixels for code that
// wants their behaviour.

// Unless Parent or one of its ancestors has "_VertScroll" in its name: SetWidth; then
// SetHeightPos.
void FixControlSize(QWidget* Control, QWidget* Parent);
// A control without alignment that reaches Parent's right edge: check boxes and buttons move
// left (never below 0, then AdjustOverlappingControls), other controls narrow.
void SetWidth(QWidget* Control, QWidget* Parent);
// A control that reaches Parent's bottom moves up (never above 0); not inside scroll boxes and
// tool bars.
void SetHeightPos(QWidget* Control, QWidget* Parent);
// Moves Parent's other controls that overlap Control out of its way (or Control down).
void AdjustOverlappingControls(QWidget* Control, QWidget* Parent);
// A narrow button with glyph and caption whose caption does not fit loses its caption.
void FixSquareButton(QWidget* Control);
