#pragma once
// Screen, colour and drawing utilities the visual units share: a partial-word search, colour
// arithmetic, recolouring and transparent drawing of bitmaps, text and combo box measuring, the
// work area of a monitor, a form's caption and frame switched on and off with dragging of a
// caption-less form, and the remaining-time estimate of a progress display.
//
// Bitmaps are QImages (made 24-bit RGB where a routine says so), canvases QPainters, monitors
// QScreens. Colours are TColor values whose low 24 bits are looked at (system colours are not
// resolved unless a routine says so). Routines that can fail report "<name>: <message>" through
// the error sink and return their neutral result.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "base/core/JuxDateTime.h"
#include "base/core/cadinterface.h"  // TIntegerArray, ReportError
#include "base/ui/VclColors.h"

class QComboBox;
class QFont;
class QImage;
class QPainter;
class QPoint;
class QRect;
class QScreen;
class QString;
class QWidget;

// --- partial-word search ---

// Finds Word in Text from the 1-based position Start on; positions are 1-based character
// positions, ascending, and may overlap. "?" in Word matches any character; without
// CaseSensitive characters are compared case-folded. WholeWords rejects a match that a word
// character (ASCII letter, digit, "_") follows or precedes. FirstOnly stops at the first match.
// True when a position was found. 8-bit texts are UTF-8.
bool TeilWortSuche(const std::string& Text, const std::string& Word, TIntegerArray& Positions,
                   bool CaseSensitive, bool WholeWords, int Start, bool FirstOnly);
bool TeilWortSuche(const QString& Text, const QString& Word, TIntegerArray& Positions,
                   bool CaseSensitive, bool WholeWords, int Start, bool FirstOnly);

// --- colours ---

TColor RGBOnly(TColor Color);
// Byte + Delta within 0 .. 255.
void AddClampedByte(uint8_t& Byte, int Delta);
// Each channel of the low 24 bits plus Delta (clamped); a result of pure white or black becomes
// Fallback unless Fallback is $010101.
TColor ChangeBrightness(TColor Color, int Delta, TColor Fallback);
TColor ChangeRGB(TColor Color, int DeltaRed, int DeltaGreen, int DeltaBlue);
TColor ChangeRGBAndBrightness(TColor Color, int DeltaRed, int DeltaGreen, int DeltaBlue,
                              int DeltaBrightness);
// Darker for a light colour (mean above 128: -300), lighter for a dark one (+200).
TColor GetInvertColor(TColor Color);

// --- bitmaps ---

// Bitmap becomes 24-bit; pixels of colour Find become NewColor (resolved); with InvertNear every
// other pixel within 25 of NewColor in each channel is inverted.
void ReplaceBitmapColor(QImage& Bitmap, TColor Find, TColor NewColor, bool InvertNear);
// The pixel at column Offset + 1, row height - Offset - 1; clNone outside the bitmap.
TColor GetCornerPixel(const QImage& Bitmap, int Offset);
void ReplaceCornerColor(QImage& Bitmap, TColor NewColor, int Offset);
// Draws Bitmap (made 24-bit) at Left, Top: with Fill its corner colour at Offset becomes the
// button face and it is drawn opaque, else the corner colour at offset 0 is transparent;
// ReplaceColor (-1: none) becomes NewColor (-1: the button face) first.
void DrawOnCanvasTransparent(QPainter* Canvas, int Left, int Top, TColor NewColor,
                             TColor ReplaceColor, int Offset, bool Fill, QImage& Bitmap);
// Makes Bitmap 24-bit and transparent with the automatic transparent colour (its bottom-left
// pixel), which DrawBitmap honours.
void sbt(QImage& Bitmap);
bool BitmapTransparent(const QImage& Bitmap);
// Draws Bitmap at X, Y; a transparent one (sbt) without its transparent colour.
void DrawBitmap(QPainter* Canvas, int X, int Y, const QImage& Bitmap);
// Every pixel whose mean of red, green and blue is below 150 becomes grey (200, 200, 200).
void MakeBMPdisabled(QImage& Bitmap);
// A picture drawn in code: Size logical pixels square at device pixel ratio Dpr, transparent,
// Paint drawing on a 16 x 16 grid with antialiasing.
QImage PaintedImage16(int Size, double Dpr, const std::function<void(QPainter&)>& Paint);

// --- measuring ---

int TextWidthInFont(const QFont& Font, const std::string& Text);
// Widens the drop-down of Combo to its widest item + 5 + Extra (+ 21 and a scroll bar when it
// scrolls) when that is wider than the box, and returns that width; else the box's width.
int CorrectComboDropDownWidth(QComboBox* Combo, int Extra);
std::string LowerCaseAnsi(const std::string& Text);

// Sets Object to nullptr, then deletes what it held.
template <class T>
void fan(T*& Object) {
  T* held = Object;
  Object = nullptr;
  try {
    delete held;
  } catch (const std::exception& e) {
    ReportError("fan", e);
  }
}

// --- monitors and forms ---

// Rect becomes all zeros, then Monitor's work area (available geometry).
void GetWorkAreaOfAktMonitor(QScreen* Monitor, QRect& Rect);

// The classic window style bits of a window, as its Qt window flags give them: a caption (border
// and dialog frame), a thin border only, a sizing frame only, or none.
constexpr uint32_t wsBorder = 0x00800000;
constexpr uint32_t wsDlgFrame = 0x00400000;
constexpr uint32_t wsThickFrame = 0x00040000;
uint32_t WindowStyleBits(const QWidget* Form);

// Kind 0: no frame at all; 1: a thin border without caption and sizing frame; 2: no change. A
// sizeable form always takes 2. The border style (FormBorderStyle) stays what it was.
void SetFormRahmen(QWidget* Form, int Kind);
// Shows or hides the caption keeping the client size (unless maximized); hiding applies
// SetFormRahmen with Kind (1 for a tool window asked for 2).
void SetFormSyle(QWidget* Form, bool ShowCaption, int Kind);

// Dragging a caption-less form by its caption panel. One drag for the whole program; the
// position is (-1, -1) while none runs. Without a position the cursor's is taken.
void FormCaptionVisibleMouseDown();
void FormCaptionVisibleMouseDown(const QPoint& GlobalPos);
// With AutoCaption the caption shows while the mouse is within 4 pixels of Panel's top; during a
// drag the form follows the mouse.
void FormCaptionVisibleMouseMove(QWidget* Form, QWidget* Panel, bool AutoCaption);
void FormCaptionVisibleMouseMove(QWidget* Form, QWidget* Panel, bool AutoCaption,
                                 const QPoint& GlobalPos);
void FormCaptionVisibleMouseUp();
QPoint FormCaptionDragPos();

// The window's frame and client rectangles in screen coordinates.
void GetFormRects(QWidget* Form, QRect& WindowRect, QRect& ClientRect);

// --- remaining time ---

struct TZeitAbschRec {
  double FdTimeLeftOld = 0;       // the last estimate, days
  TDateTime FdTimeLeftStart = 0;  // start of the measured work
  TDateTime FdTimeOld = 0;        // when the text was last renewed
  int32_t FiCopyInc = 0;          // calls since the start
};

void TimeLeftStart(TZeitAbschRec& Rec, const TJuxClock& Clock = SystemClock());
// Called at every progress step: renews Text (e.g. "2h 5m", "1m 30s", "45s") at most every
// 1.728 seconds from the work done so far (counts, and sizes where given); true when the caller
// should repaint.
bool TimeLeftPrintOut(TZeitAbschRec& Rec, int32_t Done, int32_t Total, std::string& Text,
                      double SizeTotal, double SizeDone, const TJuxClock& Clock = SystemClock());
