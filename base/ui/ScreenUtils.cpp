/*
 * Screen helpers: a wildcard substring search, colour arithmetic on TColor values, recolouring of
 * QImage bitmaps and drawing them with a transparent colour, sizing of combo drop-downs, switching
 * a window's frame and caption, dragging a caption-less form, and a remaining-time estimate. Frame
 * changes go through style bits. WindowStyleBits reads the Qt window flags as wsBorder, wsDlgFrame
 * and wsThickFrame; RahmenBits edits these bits; ApplyStyleBits writes them back as flags.
 * Dragging keeps the last global mouse position in gDragPos: FormCaptionVisibleMouseDown sets it,
 * each move uses it up, and FormCaptionVisibleMouseUp resets it. TimeLeftStart must run before
 * TimeLeftPrintOut.
 */
#include "base/ui/ScreenUtils.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclControl.h"

namespace {

// When passed as Fallback, this value makes ChangeBrightness return white and black results
// unchanged instead of substituting the fallback.
constexpr TColor kLetThrough = 0x010101;
constexpr char kTransparentKey[] = "Transparent";

// (-1,-1) means that no drag is in progress.
QPoint gDragPos(-1, -1);

// Only ASCII letters, digits and underscore count as word characters; all other characters,
// including accented letters, count as word boundaries.
bool IsWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

uint8_t Clamp255(int Value) {
  return uint8_t(std::clamp(Value, 0, 255));
}

TColor FromRgb(QRgb Pixel) {
  return RGB(uint8_t(qRed(Pixel)), uint8_t(qGreen(Pixel)), uint8_t(qBlue(Pixel)));
}

// A copy of Bitmap where the pixels of Transparent have no alpha.
QImage WithoutColor(const QImage& Bitmap, TColor Transparent) {
  // The image is converted to ARGB32, so each pixel is one QRgb that can be given zero alpha.
  QImage img = Bitmap.convertToFormat(QImage::Format_ARGB32);
  // The comparison ignores the top byte, because FromRgb yields only red, green and blue.
  const TColor key = RGBOnly(Transparent);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (FromRgb(line[x]) == key) line[x] = qRgba(0, 0, 0, 0);
  }
  return img;
}

bool IsToolWindow(const QWidget* Form) {
  // Masking with the window-type mask ignores the hint flags, so only a window of type exactly
  // Qt::Tool counts.
  return (Form->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
}

// The style bits after SetFormRahmen with Kind.
uint32_t RahmenBits(uint32_t Bits, int Kind) {
  // Kind 0 removes every frame bit, kind 1 leaves a thin fixed border, and any other value keeps
  // the bits unchanged.
  switch (Kind) {
    case 0:
      return Bits & ~(wsBorder | wsDlgFrame | wsThickFrame);
    case 1:
      return (Bits & ~(wsDlgFrame | wsThickFrame)) | wsBorder;
    default:
      return Bits;
  }
}

// Gives the window the Qt flags of the style bits; its window type stays.
void ApplyStyleBits(QWidget* Form, uint32_t Bits) {
  // Nothing is done when the current flags already read back as these bits, which avoids resetting
  // the window flags.
  if (WindowStyleBits(Form) == Bits) return;
  Qt::WindowFlags flags =
      Form->windowFlags() &
      ~(Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
        Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
        Qt::WindowFullscreenButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // With both wsBorder and wsDlgFrame set, neither the Customize nor the Frameless hint is added,
  // so the window gets its normal title bar.
  const bool caption = (Bits & (wsBorder | wsDlgFrame)) == (wsBorder | wsDlgFrame);
  if (!caption) {
    // A frame without a title bar, or no frame at all.
    flags |= (Bits & (wsBorder | wsDlgFrame | wsThickFrame)) ? Qt::CustomizeWindowHint
                                                             : Qt::FramelessWindowHint;
  }
  // Without a thick frame the window gets the fixed-size hint, which WindowStyleBits reads back as
  // a missing wsThickFrame.
  if (!(Bits & wsThickFrame)) flags |= Qt::MSWindowsFixedSizeDialogHint;
  const bool visible = Form->isVisible();
  // setWindowFlags hides a visible window, so the window is shown again afterwards.
  Form->setWindowFlags(flags);
  if (visible) Form->show();
}

// The client size back after the frame changed (not for a maximized window).
void RestoreClientSize(QWidget* Form, const QSize& Client) {
  // size() excludes the frame, so resizing back to the stored size keeps the content area as it
  // was before the frame changed.
  if (!Form->isMaximized() && Form->size() != Client) Form->resize(Client);
}

}  // namespace

// --- partial-word search ---

bool TeilWortSuche(const QString& Text, const QString& Word, TIntegerArray& Positions,
                   bool CaseSensitive, bool WholeWords, int Start, bool FirstOnly) {
  Positions.clear();
  try {
    const int len = int(Text.size());
    const int wlen = int(Word.size());
    if (len == 0 || wlen == 0) return false;
    // 1-based positions as the search is written; T(i) is the text's character i.
    auto T = [&](int i) { return Text[i - 1]; };
    auto W = [&](int j) { return Word[j - 1]; };
    auto Matches = [&](QChar w, QChar t) {
      // A '?' in Word matches any single character, including a literal '?'.
      if (w == QLatin1Char('?')) return true;
      return CaseSensitive ? w == t : w.toCaseFolded() == t.toCaseFolded();
    };
    // A Start below 1 is treated as 1.
    int a = std::max(Start, 1);
    int i = a;
    int j = 1;
    while (a <= len) {
      // On a mismatch the candidate start moves on by one and the comparison restarts at the
      // word's first character.
      if (!Matches(W(j), T(i))) {
        ++a;
        i = a;
        j = 1;
        continue;
      }
      ++i;
      ++j;
      if (j > wlen) {
        // With WholeWords, a match is dropped when a word character directly precedes or follows
        // it. "cat" is found in "a cat." but not in "concat".
        const bool rejected =
            WholeWords && ((i <= len && IsWordChar(T(i))) || (a > 1 && IsWordChar(T(a - 1))));
        if (!rejected) {
          Positions.push_back(a);
          if (FirstOnly) break;
        }
        // After a match the next candidate starts one character later, so overlapping matches are
        // found: "aa" in "aaa" gives positions 1 and 2.
        ++a;
        i = a;
        j = 1;
      } else if (i > len) {
        ++a;
        i = a;
        j = 1;
      }
    }
  } catch (const std::exception& e) {
    ReportError("TeilWortSuche", e);
  }
  // After an exception, the positions found so far still count for the result.
  return !Positions.empty();
}

bool TeilWortSuche(const std::string& Text, const std::string& Word, TIntegerArray& Positions,
                   bool CaseSensitive, bool WholeWords, int Start, bool FirstOnly) {
  // fromStdString reads the bytes as UTF-8, so the positions count UTF-16 units, not bytes.
  return TeilWortSuche(QString::fromStdString(Text), QString::fromStdString(Word), Positions,
                       CaseSensitive, WholeWords, Start, FirstOnly);
}

// --- colours ---

TColor RGBOnly(TColor Color) {
  // Keeps only the red, green and blue bytes and clears the top byte.
  return TColor(uint32_t(Color) & 0x00FFFFFFu);
}

void AddClampedByte(uint8_t& Byte, int Delta) {
  // The sum is formed in int before clamping, so 250 + 10 gives 255 and 5 - 10 gives 0 instead of
  // wrapping around.
  Byte = Clamp255(int(Byte) + Delta);
}

TColor ChangeBrightness(TColor Color, int Delta, TColor Fallback) {
  uint8_t r = GetRValue(Color);
  uint8_t g = GetGValue(Color);
  uint8_t b = GetBValue(Color);
  // Delta <= 0 subtracts its amount; both are clamped.
  AddClampedByte(r, Delta);
  AddClampedByte(g, Delta);
  AddClampedByte(b, Delta);
  const TColor result = RGB(r, g, b);
  // Fallback replaces a result that reached pure white or pure black, unless Fallback is
  // kLetThrough.
  if ((result == clWhite || result == clBlack) && Fallback != kLetThrough) return Fallback;
  return result;
}

TColor ChangeRGB(TColor Color, int DeltaRed, int DeltaGreen, int DeltaBlue) {
  return RGB(Clamp255(GetRValue(Color) + DeltaRed), Clamp255(GetGValue(Color) + DeltaGreen),
             Clamp255(GetBValue(Color) + DeltaBlue));
}

TColor ChangeRGBAndBrightness(TColor Color, int DeltaRed, int DeltaGreen, int DeltaBlue,
                              int DeltaBrightness) {
  // Brightness is applied after the per-channel changes, and white or black results are returned
  // as they are.
  return ChangeBrightness(ChangeRGB(Color, DeltaRed, DeltaGreen, DeltaBlue), DeltaBrightness,
                          kLetThrough);
}

TColor GetInvertColor(TColor Color) {
  try {
    const TColor rgb = ColorToRGB(Color);
    // If the channel mean is above 128, the colour is darkened by 300, otherwise it is brightened
    // by 200. After clamping, (200,200,200) becomes black and (100,100,100) becomes white.
    const int mean = (GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb)) / 3;
    return mean > 128 ? ChangeBrightness(RGBOnly(Color), -300, kLetThrough)
                      : ChangeBrightness(RGBOnly(Color), 200, kLetThrough);
  } catch (const std::exception& e) {
    ReportError("GetInvertColor", e);
    return Color;
  }
}

// --- bitmaps ---

void ReplaceBitmapColor(QImage& Bitmap, TColor Find, TColor NewColor, bool InvertNear) {
  if (Bitmap.isNull()) return;
  // The image is converted to 24-bit RGB, so the loop steps over three bytes per pixel in red,
  // green, blue order.
  Bitmap = Bitmap.convertToFormat(QImage::Format_RGB888);
  const TColor find = RGBOnly(Find);
  const TColor fresh = RGBOnly(ColorToRGB(NewColor));
  const int nr = GetRValue(fresh);
  const int ng = GetGValue(fresh);
  const int nb = GetBValue(fresh);
  for (int y = 0; y < Bitmap.height(); ++y) {
    uchar* p = Bitmap.scanLine(y);
    for (int x = 0; x < Bitmap.width(); ++x, p += 3) {
      // Exact matches get the new colour. InvertNear also inverts pixels that lie within 24 of the
      // new colour in every channel, so (10,10,10) next to a new colour of (0,0,0) becomes
      // (245,245,245).
      if (RGB(p[0], p[1], p[2]) == find) {
        p[0] = uchar(nr);
        p[1] = uchar(ng);
        p[2] = uchar(nb);
      } else if (InvertNear && std::abs(p[0] - nr) < 25 && std::abs(p[1] - ng) < 25 &&
                 std::abs(p[2] - nb) < 25) {
        // Stays visible on the new colour.
        p[0] = uchar(255 - p[0]);
        p[1] = uchar(255 - p[1]);
        p[2] = uchar(255 - p[2]);
      }
    }
  }
}

TColor GetCornerPixel(const QImage& Bitmap, int Offset) {
  // The sampled pixel lies Offset pixels in from the bottom-left corner and one more to the right;
  // Offset 0 reads (1, height-1).
  const int x = Offset + 1;
  const int y = Bitmap.height() - Offset - 1;
  // clNone means the image is too small for this offset, and callers then replace or key out
  // nothing.
  if (!Bitmap.valid(x, y)) return clNone;
  return FromRgb(Bitmap.pixel(x, y));
}

void ReplaceCornerColor(QImage& Bitmap, TColor NewColor, int Offset) {
  const TColor corner = GetCornerPixel(Bitmap, Offset);
  if (corner != clNone) ReplaceBitmapColor(Bitmap, corner, NewColor, false);
}

void DrawOnCanvasTransparent(QPainter* Canvas, int Left, int Top, TColor NewColor,
                             TColor ReplaceColor, int Offset, bool Fill, QImage& Bitmap) {
  try {
    if (!Canvas || Bitmap.isNull()) return;
    // The work is done in place: the caller's Bitmap ends up in 24-bit format with the changes
    // applied.
    Bitmap = Bitmap.convertToFormat(QImage::Format_RGB888);
    TColor transparent = clNone;
    // With Fill, the corner colour is painted over with the button face colour. Otherwise the
    // corner colour becomes transparent when the image is drawn.
    if (Fill) {
      ReplaceCornerColor(Bitmap, ColorToRGB(clBtnFace), Offset);
    } else {
      transparent = GetCornerPixel(Bitmap, 0);
    }
    // A ReplaceColor of -1 skips the replacement; a NewColor of -1 uses the button face colour.
    if (ReplaceColor != -1)
      ReplaceBitmapColor(Bitmap, ReplaceColor, NewColor == -1 ? clBtnFace : NewColor, false);
    // The transparent colour is sampled before ReplaceColor is applied, so pixels recoloured into
    // that colour are keyed out as well.
    if (transparent != clNone) {
      Canvas->drawImage(QPoint(Left, Top), WithoutColor(Bitmap, transparent));
    } else {
      Canvas->drawImage(QPoint(Left, Top), Bitmap);
    }
  } catch (const std::exception& e) {
    ReportError("DrawOnCanvasTransparent", e);
  }
}

void sbt(QImage& Bitmap) {
  try {
    if (Bitmap.isNull()) return;
    Bitmap = Bitmap.convertToFormat(QImage::Format_RGB888);
    // Marks the image through a text entry, which BitmapTransparent reads back for DrawBitmap; the
    // 24-bit format has no alpha of its own.
    Bitmap.setText(QString::fromLatin1(kTransparentKey), QStringLiteral("auto"));
  } catch (const std::exception& e) {
    ReportError("sbt", e);
  }
}

bool BitmapTransparent(const QImage& Bitmap) {
  return Bitmap.text(QString::fromLatin1(kTransparentKey)) == QLatin1String("auto");
}

void DrawBitmap(QPainter* Canvas, int X, int Y, const QImage& Bitmap) {
  if (!Canvas || Bitmap.isNull()) return;
  if (!BitmapTransparent(Bitmap)) {
    Canvas->drawImage(QPoint(X, Y), Bitmap);
    return;
  }
  // A marked image keys out the colour of its bottom-left pixel. The device pixel ratio is copied
  // over, so the image draws at the same logical size.
  QImage img = WithoutColor(Bitmap, FromRgb(Bitmap.pixel(0, Bitmap.height() - 1)));
  img.setDevicePixelRatio(Bitmap.devicePixelRatio());
  Canvas->drawImage(QPoint(X, Y), img);
}

QImage PaintedImage16(int Size, double Dpr, const std::function<void(QPainter&)>& Paint) {
  // The image is Size*Dpr device pixels across, but at least 1. For example, Size 24 and Dpr 1.5
  // give 36 by 36. The painter works in logical pixels, and the scale of 24/16 lets Paint draw on
  // a 16-by-16 grid.
  const int px = std::max(1, static_cast<int>(std::lround(Size * Dpr)));
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  img.setDevicePixelRatio(Dpr);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(Size / 16.0, Size / 16.0);
  Paint(p);
  return img;
}

void MakeBMPdisabled(QImage& Bitmap) {
  try {
    if (Bitmap.isNull()) return;
    const bool alpha = Bitmap.hasAlphaChannel();
    // The image is converted to a 32-bit format, keeping alpha when there is any, so each pixel is
    // one QRgb; the result is converted back to the original format.
    QImage img = Bitmap.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = line[x];
        // Dark pixels (channel mean below 150) become light grey with their alpha kept; lighter
        // pixels stay as they are.
        if ((qRed(c) + qGreen(c) + qBlue(c)) / 3 < 150) line[x] = qRgba(200, 200, 200, qAlpha(c));
      }
    }
    Bitmap = img.convertToFormat(Bitmap.format());
  } catch (const std::exception& e) {
    ReportError("MakeBMPdisabled", e);
  }
}

// --- measuring ---

int TextWidthInFont(const QFont& Font, const std::string& Text) {
  return QFontMetrics(Font).horizontalAdvance(QString::fromStdString(Text));
}

int CorrectComboDropDownWidth(QComboBox* Combo, int Extra) {
  try {
    if (!Combo) return 0;
    const QFontMetrics metrics(Combo->font());
    int width = 0;
    for (int i = 0; i < Combo->count(); ++i)
      width = std::max(width, metrics.horizontalAdvance(Combo->itemText(i)) + DpiScale(5) + Extra);
    // When every item fits the combo's own width, the view is left alone and that width is
    // returned.
    if (width <= Combo->width()) return Combo->width();
    // A list with more items than are visible gets a scroll bar, so the scroll bar's width and a
    // scaled margin of 21 are added.
    if (Combo->count() > Combo->maxVisibleItems())
      width +=
          DpiScale(21) + Combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Combo);
    Combo->view()->setMinimumWidth(width);
    return width;
  } catch (const std::exception& e) {
    ReportError("CorrectComboDropDownWidth", e);
    return 0;
  }
}

std::string LowerCaseAnsi(const std::string& Text) {
  std::string result = Text;
  // Only A to Z are lowered; bytes of any other character, including multi-byte UTF-8 sequences,
  // stay unchanged.
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return result;
}

// --- monitors and forms ---

void GetWorkAreaOfAktMonitor(QScreen* Monitor, QRect& Rect) {
  // The rectangle is set before the try, so a null monitor yields an empty rectangle.
  Rect = QRect(0, 0, 0, 0);
  try {
    if (Monitor) Rect = Monitor->availableGeometry();
  } catch (const std::exception& e) {
    Rect = QRect(0, 0, 0, 0);
    ReportError("GetWorkAreaOfAktMonitor", e);
  }
}

uint32_t WindowStyleBits(const QWidget* Form) {
  if (!Form || !Form->isWindow()) return 0;
  const Qt::WindowFlags f = Form->windowFlags();
  const bool fixed = f.testFlag(Qt::MSWindowsFixedSizeDialogHint);
  // Frameless takes precedence over every other flag, including the fixed-size hint.
  if (f.testFlag(Qt::FramelessWindowHint)) return 0;
  // A frame without a title bar gives a thin border when the window has the fixed-size hint, and a
  // sizeable frame otherwise.
  if (f.testFlag(Qt::CustomizeWindowHint) && !f.testFlag(Qt::WindowTitleHint))
    return fixed ? wsBorder : wsThickFrame;
  // Any other window has a title bar, and it is sizeable unless it has the fixed-size hint.
  return wsBorder | wsDlgFrame | (fixed ? 0 : wsThickFrame);
}

void SetFormRahmen(QWidget* Form, int Kind) {
  try {
    if (!Form || !Form->isWindow()) return;
    // A sizeable border style keeps its frame: kinds 0 and 1 become kind 2, which leaves the bits
    // unchanged.
    if (IsSizeableBorder(FormBorderStyle(Form)) && (Kind == 0 || Kind == 1)) Kind = 2;
    ApplyStyleBits(Form, RahmenBits(WindowStyleBits(Form), Kind));
  } catch (const std::exception& e) {
    ReportError("SetFormRahmen", e);
  }
}

void SetFormSyle(QWidget* Form, bool ShowCaption, int Kind) {
  try {
    if (!Form || !Form->isWindow()) return;
    // This size excludes the frame; it is kept so the content area can be restored after the frame
    // changes.
    const QSize client = Form->size();
    const uint32_t bits = WindowStyleBits(Form);
    // Both bits together mean that the title bar is present.
    const bool shown = (bits & (wsBorder | wsDlgFrame)) == (wsBorder | wsDlgFrame);
    if (ShowCaption && !shown) {
      ApplyStyleBits(Form, bits | wsBorder | wsDlgFrame);
      RestoreClientSize(Form, client);
    } else if (!ShowCaption && shown) {
      // A tool window that asks for kind 2 gets a thin border instead.
      if (IsToolWindow(Form) && Kind == 2) Kind = 1;
      if (IsSizeableBorder(FormBorderStyle(Form)) && (Kind == 0 || Kind == 1)) Kind = 2;
      // Removing wsBorder and wsDlgFrame drops the title bar, and RahmenBits then decides which
      // frame remains.
      ApplyStyleBits(Form, RahmenBits(bits & ~(wsBorder | wsDlgFrame), Kind));
      RestoreClientSize(Form, client);
    }
    Form->update();
  } catch (const std::exception& e) {
    ReportError("SetFormSyle", e);
  }
}

void FormCaptionVisibleMouseDown() {
  FormCaptionVisibleMouseDown(QCursor::pos());
}

void FormCaptionVisibleMouseDown(const QPoint& GlobalPos) {
  gDragPos = GlobalPos;
}

void FormCaptionVisibleMouseMove(QWidget* Form, QWidget* Panel, bool AutoCaption) {
  FormCaptionVisibleMouseMove(Form, Panel, AutoCaption, QCursor::pos());
}

void FormCaptionVisibleMouseMove(QWidget* Form, QWidget* Panel, bool AutoCaption,
                                 const QPoint& GlobalPos) {
  try {
    if (!Form) return;
    if (AutoCaption && Panel) {
      // The title bar shows only while the cursor is above the panel or less than 5 pixels below
      // its top. When the bar hides, tool windows get frame kind 1 and other windows kind 2.
      const bool below = Panel->mapFromGlobal(GlobalPos).y() > 4;
      SetFormSyle(Form, !below, IsToolWindow(Form) ? 1 : 2);
    }
    // The form moves by the distance the cursor travelled since the last event, and the new
    // position becomes the reference, so each move adds only the new distance.
    if (gDragPos != QPoint(-1, -1)) {
      Form->move(Form->pos() + (GlobalPos - gDragPos));
      gDragPos = GlobalPos;
    }
  } catch (const std::exception& e) {
    ReportError("FormCaptionVisibleMouseMove", e);
  }
}

void FormCaptionVisibleMouseUp() {
  gDragPos = QPoint(-1, -1);
}

QPoint FormCaptionDragPos() {
  return gDragPos;
}

void GetFormRects(QWidget* Form, QRect& WindowRect, QRect& ClientRect) {
  WindowRect = QRect(0, 0, 0, 0);
  ClientRect = QRect(0, 0, 0, 0);
  try {
    if (!Form) return;
    // ClientRect is in global coordinates; for a widget that is not a window, WindowRect is the
    // same rectangle.
    ClientRect = QRect(Form->mapToGlobal(QPoint(0, 0)), Form->size());
    WindowRect = Form->isWindow() ? Form->frameGeometry() : ClientRect;
  } catch (const std::exception& e) {
    ReportError("GetFormRects", e);
  }
}

// --- remaining time ---

void TimeLeftStart(TZeitAbschRec& Rec, const TJuxClock& Clock) {
  try {
    Rec.FdTimeLeftStart = Clock.Now();
    // Resetting FdTimeOld to 0 lets the next TimeLeftPrintOut refresh its text at once.
    Rec.FdTimeOld = 0;
    Rec.FiCopyInc = 0;
  } catch (const std::exception& e) {
    ReportError("TimeLeftStart", e);
  }
}

namespace {

// The time of day of an estimate in days: "2h 5m", "1m 30s", "45s", "" for none.
std::string TimeLeftText(double Days) {
  const double day = Days - std::floor(Days);
  // Only the fraction of a day is used, so whole days are dropped: 1.5 days reads as "12h".
  const long long ms = std::llround(day * MSecsPerDay) % 86400000LL;
  const long long total = ms / 1000;
  const long long h = total / 3600;
  const long long m = total / 60 % 60;
  const long long s = total % 60;
  std::string text;
  // When there are hours, seconds are left out: 2h 5m 30s reads as "2h 5m".
  if (h != 0) {
    text = std::to_string(h) + "h";
    if (m != 0) text += " " + std::to_string(m) + "m";
    return text;
  }
  if (m != 0) text = std::to_string(m) + "m";
  if (s != 0) text += (text.empty() ? "" : " ") + std::to_string(s) + "s";
  return text;
}

}  // namespace

bool TimeLeftPrintOut(TZeitAbschRec& Rec, int32_t Done, int32_t Total, std::string& Text,
                      double SizeTotal, double SizeDone, const TJuxClock& Clock) {
  bool result = false;
  try {
    ++Rec.FiCopyInc;
    const TDateTime now = Clock.Now();
    const double elapsed = now - Rec.FdTimeLeftStart;
    // These are the ratios done for items and for sizes; a total of 0 gives a ratio of 0.
    const double doneRatio = Total != 0 ? double(Done) / Total : 0.0;
    const double sizeRatio = SizeTotal != 0 ? SizeDone / SizeTotal : 0.0;
    double estimate = 0;
    // Until more than 1% of the items or of the size is done, no estimate is made; the result is
    // true and Text stays as it was.
    if ((Done == 0 || doneRatio <= 0.01) && (SizeTotal == 0 || sizeRatio <= 0.01)) {
      result = true;  // too early for an estimate
    } else {
      // Size progress alone gives no estimate: with Done at 0 the call returns false at once.
      if (Done == 0) return false;
      // Remaining time is elapsed * factor - elapsed, where the item factor is averaged with the
      // size factor when sizes are known. For example, 10 of 40 items done after 2 minutes gives 6
      // minutes left.
      double factor = double(Total) / Done;
      if (SizeTotal != 0 && SizeDone != 0) factor = (factor + SizeTotal / SizeDone) / 2;
      estimate = elapsed * factor - elapsed;
    }
    Rec.FdTimeLeftOld = estimate;
    // Text is refreshed at most once every 0.00002 days, about 1.7 seconds, counted from the last
    // refresh.
    if (std::fabs(Rec.FdTimeOld - now) >= 0.00002) {
      Rec.FdTimeOld = now;
      // Text is set only for a positive, finite estimate with more than 1% of the items done;
      // otherwise it keeps its old value.
      if (std::isfinite(estimate) && estimate > 0 && !FloatIsZero(estimate) && doneRatio > 0.01)
        Text = TimeLeftText(estimate);
      result = true;
    }
  } catch (const std::exception& e) {
    ReportError("TimeLeftPrintOut", e);
  }
  return result;
}
