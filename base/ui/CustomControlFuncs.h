#pragma once
// Small routines on controls that the base form, DPI scaling and several controls share: property
// access, a loading test, a borderless panel, action images onto buttons, disabled tool bar
// images, the Windows version test, the classic grid style, a default font, edit heights, text
// widths, and collectors of components.
//
// Buttons with images are the glyph buttons of VclActions.h; the routines find Glyph, Caption,
// Images, ImageIndex and Action by their Qt property names, so any class that declares those
// properties takes part. Controls of later units take part through the small interfaces below.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/ui/VclColors.h"
#include "base/ui/VclControl.h"  // SetExplicitBounds lives there

class QFont;
class QImage;
class QObject;
class QPushButton;
class QString;
class QWidget;
class TAction;
class TActionList;
class TImageList;
class TPanel;
class TSpeedButton;

// The one text of the unit: the name of the glyph property.
extern const char* const kGlyphPropertyName;  // "Glyph"

// True when Component's class declares a Qt property of that name.
bool PublishesProperty(const QObject* Component, const char* Name);
// The action of a control that publishes "Action"; nullptr otherwise.
TAction* ControlAction(const QObject* Component);

// --- what controls of later units implement ---

// An RxLib-style combo edit: a line edit with a button.
class IComboEdit {
 public:
  virtual int ButtonWidth() const = 0;
  virtual QFont EditFont() const = 0;

 protected:
  ~IComboEdit() = default;
};

// A virtual image list: images rendered from an image collection at the list's size.
class IVirtualImageList {
 public:
  virtual int ImageWidth() const = 0;
  virtual int ImageHeight() const = 0;
  virtual int ImageCount() const = 0;
  // The 32-bit image at Index, at the list's size (the collection item's bitmap, or the list's
  // own bitmap where it has no collection).
  virtual QImage ImageBitmap(int Index) const = 0;
  // 0 .. 255.
  virtual int DisabledOpacity() const = 0;

 protected:
  ~IVirtualImageList() = default;
};

// A tool bar with an image list and a list for its disabled images.
class IToolBarImages {
 public:
  virtual QObject* ToolBarImages() const = 0;  // any kind of image list, or nullptr
  virtual TImageList* ToolBarDisabledImages() const = 0;
  virtual void SetToolBarDisabledImages(TImageList* List) = 0;

 protected:
  ~IToolBarImages() = default;
};

// --- mechanical access ---

void SetControlColor(QWidget* Control, TColor Value);
void SetControlFontColor(QWidget* Control, TColor Value);
// Button width and font of a combo edit (IComboEdit); 0 and the control's font for others.
int GetComboEditButtonWidth(const QWidget* Control);
QFont GetComboEditFont(const QWidget* Control);
void SetImageListScaled(TImageList* List, bool Value);
QFont GetControlFontHandle(const QWidget* Control);
void SetControlHeight(QWidget* Control, int Value);

// --- components ---

// True when Component or one up its parent chain is marked loading (a form being built marks
// itself while its constructor makes its controls).
bool IsLoadingComponent(const QObject* Component);
void SetComponentLoading(QObject* Component, bool Value);

// A panel on Control (on a scroll box's client), without bevels and border; nullptr for none.
TPanel* CreateBorderlessPanel(QWidget* Control);

// Publishes "Glyph" and the glyph is not empty.
bool HasGlyphImage(const QObject* Component);

// The operation that gives every control with an action, that publishes "Images" and has no
// glyph, the image list of the action list its action lies in and the action's image index.
using TActionImagesOperation = std::function<void(const std::vector<QObject*>& Components)>;
TActionImagesOperation SetActionImageToButton(const std::vector<TActionList*>& ActionLists);
// That operation for the form's action lists on all its buttons, then on all its speed buttons.
void SetActionImagesOfForm(QWidget* Form);
// For every tool bar of the form over a virtual image list without disabled images: a new list
// (owned by the tool bar, transparent, 32 bit, tag 999 with Marker) of the images with their
// alpha multiplied by the disabled opacity.
void CreateDisabledToolbarImages(QWidget* Form, bool Marker);
// SetActionImagesOfForm, then CreateDisabledToolbarImages.
void PrepareFormImages(QWidget* Form, bool Marker);

// --- platform ---

// Whether the running Windows is of that kind (0 Windows 7, 1 8, 2 8.1, 3 10, 4 11). Never: this
// system runs on Linux. The table itself is WindowsVersionMatches.
bool IsWindowsVersion(int Kind);
bool WindowsVersionMatches(int Kind, int Major, int Minor, int Build);

// String grids (not typed grids "TrhTypeGrid") and data-aware grids ("TDBGrid") keep the classic
// drawing style. Qt draws them alike; the grid keeps the flag.
void SetClassicGridStyle(QObject* Component);
bool ClassicGridStyle(const QObject* Component);

// --- fonts and sizes ---

// "Microsoft Sans Serif", 8 pt (a value: the caller owns it).
QFont CreateDefaultFont();
// Height of a one-line edit in Font: its height + 8 x the border height (1).
int CalcEditHeight(const QFont& Font);
// Sets Control's height to CalcEditHeight of Font, or of its own font when Font is nullptr.
void AdjustEditHeight(QWidget* Control, const QFont* Font = nullptr);
// Width of Text in Font in logical pixels; 0 for an empty text or no font. Ppi > 0 keeps the
// font's pixel height at that density (the result stays the width in that pixel height).
int GetFontTextWidth(const QString& Text, const QFont* Font, int Ppi = 0);

// --- collectors ---

class TGenClassFuncs {
 public:
  // The action lists Form owns, in ownership order.
  static std::vector<TActionList*> GetActionLists(QWidget* Form);
  // Every push button (TBitBtn among them) among Control's child controls at every depth, a
  // control before its children.
  static std::vector<QPushButton*> GetButtons(QWidget* Control);
  // The same for speed buttons.
  static std::vector<TSpeedButton*> GetSpeedButtons(QWidget* Control);
};
