#pragma once
// The application's hint window and hint machinery, and the standard hint painting of the forms.
//
// The hint window is a frameless tool-tip window of ours that never takes the focus. Over a form
// that paints its own hints (IZolmHintForm, HintForm.h) the form does all the painting: the
// window is first shown at 1 x 1 at the activation point, then the form sizes it and draws on the
// window's retained canvas (a pixmap at device resolution) that paintEvent shows. Corners are
// softened by the window's mask, never by copying the screen. Over any other window the hint is
// shown the platform's way (QToolTip).
//
//   InstallGraphicHintWindow();      // once, after the QApplication exists (the forms do it)
//
// installs one application-wide event filter that turns a tool-tip request over a control whose
// ShowHint is on into an activation of the one hint window below the cursor, and hides the hint
// when the mouse leaves that control, a mouse button or key is pressed, or the hide pause ends.
// It also installs the re-show hook of SysInfoUi.h (RefreshControlHint).

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class IZolmHintForm;
class QFont;
class QPaintEvent;
class QPoint;
class QRect;
class QString;

class TZolmGraphicHintWindow : public QWidget {
  Q_OBJECT

 public:
  // AOwner: the window's owner (a widget owner also deletes it); without one the window never
  // asks a form to paint (GetParentForm gives nullptr).
  explicit TZolmGraphicHintWindow(QObject* AOwner = nullptr);
  ~TZolmGraphicHintWindow() override;

  // Shows AHint for the point Rect.topLeft() (screen coordinates): over a form that paints its
  // hints, the window appears there at 1 x 1 and a Paint is scheduled, in which the form grows
  // and draws it; otherwise the platform's tool tip shows AHint. An empty or single-blank text
  // (after FilterHintText) shows nothing.
  virtual void ActivateHint(const QRect& Rect, const QString& AHint);
  // The size a plain tool tip needs for AHint, wrapped at MaxWidth: QRect(0, 0, w, h).
  virtual QRect CalcHintRect(int MaxWidth, const QString& AHint);
  // The text to show over Form (nullptr: no form); this class returns Text unchanged.
  virtual std::string FilterHintText(IZolmHintForm* Form, const std::string& Text);
  // Draws the canvas anew: the form under the cursor paints it; without a form, or when the form
  // declines, a text is painted as a plain tool tip and a blank one empties and hides the window.
  // Calls while a Paint runs are ignored.
  virtual void Paint();

  // The form under the mouse cursor (only for a window with an owner); nullptr when none.
  IZolmHintForm* GetParentForm();

  // --- the canvas the forms paint on ---

  // The retained picture (device resolution, devicePixelRatio set) that paintEvent shows.
  QPixmap& Canvas() { return FCanvas; }
  // Moves and sizes the window (screen coordinates, logical pixels) and gives it a fresh canvas of
  // that size at the device resolution of the screen it lies on, filled with the info colour.
  void SetHintBounds(const QRect& Bounds);
  // Schedules one Paint (several requests before it runs give one).
  void Invalidate();

  // --- state ---

  const std::string& HintText() const { return FsHint; }
  bool Activating() const { return FActivating; }
  bool IsInPaint() const { return FbIsInPaint; }
  // The hint font as it was when the window was made.
  QFont HintOldFont() const;
  QObject* Owner() const { return FOwner.data(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void PaintPlatform();
  void MakeEmpty();
  void RunPendingPaint();

  bool FActivating = false;             // true while ActivateHint shows the window
  std::unique_ptr<QFont> FHintOldFont;  // the hint font at creation
  std::string FsHint;                   // the current hint text (UTF-8)
  bool FbIsInPaint = false;             // re-entry guard of Paint

  QPointer<QObject> FOwner;
  QPixmap FCanvas;
  bool FPaintPending = false;
};

// --- plain routines ---

// Control itself when it is a form that paints its hints, else the same for its parent widget;
// the walk ends at the first window (a plain dialog owned by a form is not that form). nullptr
// for nullptr. Errors: "GetFormFromControl: " + message, result nullptr.
IZolmHintForm* GetFormFromControl(QWidget* Control);
// The form of Window (the widget under the cursor), or with nullptr of the control under the mouse
// cursor. Errors: "GetParentForm: " + message, result nullptr.
IZolmHintForm* GetParentForm(QWidget* Window);
// The control under the screen point GlobalPos; hint windows and tool tips lying over it are
// looked through. nullptr over no window of this program.
QWidget* ControlAtPos(const QPoint& GlobalPos);

// The standard hint painting of a form, what the base form's PaintHint does (and returns):
// called with nullptr (activation) it only answers true; with the hint window freshly activated
// at 1 x 1 and a text that is not a single blank it sizes the window (lines in the window's font,
// not bold, black; a margin of 6; Form.DrawHintExtra's content below the text), keeps it inside
// the work area of the screen under the cursor, and paints background (the window's Tag colour
// when not 0, which is then reset to 0, else clInfoBk), extra content, lines, a one-pixel frame
// and softened corners (mask + grey inner neighbour). The result is true in every case. Errors:
// "TZolm_Allgemein.PaintHint: " + message (corners "TZolm_Allgemein.PrepareEdge: ").
bool PaintHintStandard(IZolmHintForm& Form, TZolmGraphicHintWindow* HintWindow, std::string& sHint);

// The frame colour of the standard hint: ChangeBrightness($808080, 50, $010101).
int32_t HintFrameColor();
// The internal leading of Font in pixels (its height minus its character height); the standard
// painting lifts its lines by it.
int HintInternalLeading(const QFont& Font);

// --- the application's hint machinery ---

// Installs the machinery once (see the top of this file); later calls do nothing, and so does a
// call without a QApplication. It is removed with the application object.
void InstallGraphicHintWindow();
// The machinery's hint window (made on first use); nullptr while none is installed.
TZolmGraphicHintWindow* ApplicationHintWindow();
// What a tool-tip request over Control at the screen point GlobalPos does: true when Control (or
// the parent it takes its ShowHint from) shows hints; the hint is then shown, or for an empty or
// single-blank text hidden. false (nothing done) for a control without ShowHint, or when the
// machinery is not installed.
bool ShowControlHint(QWidget* Control, const QPoint& GlobalPos);
// Hides the hint (the machinery's window and the platform's tool tip).
void CancelHint();
// How long a hint stays at most, in milliseconds (0: until the mouse leaves); default 2500.
void SetHintHidePause(int Milliseconds);
int HintHidePause();
