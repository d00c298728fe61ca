// Screen, colour and drawing utilities: the partial-word search, colour arithmetic, recolouring
// and transparent drawing, combo drop-down widths, window frames and caption-less dragging, the
// work area, and the remaining-time estimate on a fake clock.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include <chrono>
#include <string>
#include <vector>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/VclPanels.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/base/ui/dpi/DpiTestSupport.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeClock.h"

namespace {

using namespace std::chrono_literals;

// --- TeilWortSuche ---

struct TSearchCase {
  const char* Name;
  const char* Text;
  const char* Word;
  bool CaseSensitive, WholeWords;
  int Start;
  bool FirstOnly;
  // Character positions counted from 1; empty when nothing is found.
  TIntegerArray Positions;
};

class PartialWordSearch : public ::testing::TestWithParam<TSearchCase> {};

TEST_P(PartialWordSearch, Positions) {
  const TSearchCase& c = GetParam();
  // Seeded with 99, so each case also shows the array is emptied before it is filled.
  TIntegerArray positions{99};
  const bool found = TeilWortSuche(std::string(c.Text), std::string(c.Word), positions,
                                   c.CaseSensitive, c.WholeWords, c.Start, c.FirstOnly);
  EXPECT_EQ(positions, c.Positions);
  // The result is true exactly when at least one position was found.
  EXPECT_EQ(found, !c.Positions.empty());
}

// "xab ab" has "ab" at 2 and 5; WholeWords drops 2 since "x" precedes it. "aaa" finds "aa" at 1
// and 2, so matches may overlap. "?" stands for any character. Umlauts count as one character
// each: in "Größe äb" the "ä" is character 7. A start below 1 counts as 1; in "1ab ab_" a digit
// before and "_" after make both word characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartialWordSearch,
    ::testing::Values(
        TSearchCase{"WholeWords", "xab ab", "ab", true, true, 1, false, {5}},
        TSearchCase{"AnyPart", "xab ab", "ab", true, false, 1, false, {2, 5}},
        TSearchCase{"FirstOnly", "xab ab", "ab", true, false, 1, true, {2}},
        TSearchCase{"FollowedAtTheEnd", "abc", "ab", true, true, 1, false, {}},
        TSearchCase{"Overlapping", "aaa", "aa", true, false, 1, false, {1, 2}},
        TSearchCase{"AnyCharacter", "abc a-c axc", "a?c", true, false, 1, false, {1, 5, 9}},
        TSearchCase{"FromStart", "xab ab", "ab", true, false, 3, false, {5}},
        TSearchCase{"StartBelowOne", "ab", "ab", true, false, -4, false, {1}},
        TSearchCase{"StartBeyondEnd", "ab", "ab", true, false, 3, false, {}},
        TSearchCase{"CaseSensitive", "Ab aB ab", "ab", true, false, 1, false, {7}},
        TSearchCase{"CaseInsensitive", "Ab aB ab", "ab", false, false, 1, false, {1, 4, 7}},
        TSearchCase{"Umlauts", "Größe äb", "ÄB", false, false, 1, false, {7}},
        TSearchCase{"UmlautCase", "äb", "ÄB", true, false, 1, false, {}},
        // Only ASCII letters are word characters: an umlaut does not join the word.
        TSearchCase{"UmlautIsNoWordChar", "äab", "ab", true, true, 1, false, {2}},
        TSearchCase{"DigitIsWordChar", "1ab ab_", "ab", true, true, 1, false, {}},
        TSearchCase{"WordLongerThanText", "ab", "abc", true, false, 1, false, {}},
        TSearchCase{"EmptyText", "", "ab", true, false, 1, false, {}},
        TSearchCase{"EmptyWord", "ab", "", true, false, 1, false, {}}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- colours ---

struct TBrightnessCase {
  const char* Name;
  TColor Color;
  int Delta;
  TColor Fallback;
  TColor Result;
};

class Brightness : public ::testing::TestWithParam<TBrightnessCase> {};

// Adds Delta to each channel clamped to 0..255; a white or black result is replaced by Fallback,
// except that Fallback 0x010101 lets black through.
TEST_P(Brightness, ClampedPerChannel) {
  const TBrightnessCase& c = GetParam();
  EXPECT_EQ(ChangeBrightness(c.Color, c.Delta, c.Fallback), c.Result);
}

// TColor keeps red in the low byte: 0x008000 is green 128, so +160 gives RGB(160, 255, 160); in
// 0xFF102030 the high byte is dropped and 0x30 red becomes 0x31.
INSTANTIATE_TEST_SUITE_P(
    Cases, Brightness,
    ::testing::Values(TBrightnessCase{"GreenLighter", 0x008000, 160, 0x010101, RGB(160, 255, 160)},
                      TBrightnessCase{"WhiteDarker", 0xFFFFFF, -25, 0x010101, RGB(230, 230, 230)},
                      TBrightnessCase{"WhiteFallsBack", 0xFFFFFF, 10, 0x0000FF, 0x0000FF},
                      TBrightnessCase{"BlackFallsBack", RGB(20, 30, 40), -50, clRed, clRed},
                      TBrightnessCase{"BlackLetThrough", RGB(20, 30, 40), -50, 0x010101, clBlack},
                      TBrightnessCase{"HighByteIgnored", TColor(0xFF102030), 1, 0x010101,
                                      RGB(0x31, 0x21, 0x11)},
                      TBrightnessCase{"Zero", RGB(1, 2, 3), 0, 0x010101, RGB(1, 2, 3)}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Colours, ChannelArithmetic) {
  // Only the low three bytes stay.
  EXPECT_EQ(RGBOnly(TColor(0xFF123456)), 0x123456);
  uint8_t b = 250;
  // 250 + 10 clamps to 255; -300 clamps to 0.
  AddClampedByte(b, 10);
  EXPECT_EQ(b, 255);
  AddClampedByte(b, -300);
  EXPECT_EQ(b, 0);
  AddClampedByte(b, 7);
  EXPECT_EQ(b, 7);
  // Per channel: 10 - 20 clamps to 0, 200 + 100 to 255, 100 + 5 is 105.
  EXPECT_EQ(ChangeRGB(RGB(10, 200, 100), -20, 100, 5), RGB(0, 255, 105));
  // The brightness is added to every channel after the RGB shift: 70, 260 clamped to 255, 160.
  EXPECT_EQ(ChangeRGBAndBrightness(RGB(10, 200, 100), 0, 0, 0, 60), RGB(70, 255, 160));
  // The brightness step lets black through.
  EXPECT_EQ(ChangeRGBAndBrightness(RGB(10, 20, 30), -10, 0, 0, -40), clBlack);
}

TEST(Colours, InvertColor) {
  EXPECT_EQ(GetInvertColor(clWhite), clBlack);
  // Black is lifted to a light grey rather than to white.
  EXPECT_EQ(GetInvertColor(clBlack), RGB(200, 200, 200));
  EXPECT_EQ(GetInvertColor(RGB(200, 100, 150)), clBlack);  // mean 150: darker by 300
  // A dark colour gets 200 added per channel: 100 + 200 clamps to 255, 40 and 20 become 240 and
  // 220.
  EXPECT_EQ(GetInvertColor(RGB(100, 40, 20)), RGB(255, 240, 220));
}

// --- bitmaps ---

QImage Row(std::initializer_list<QColor> Colors) {
  // A one-row ARGB32 image with the given colours from left to right.
  QImage img(int(Colors.size()), 1, QImage::Format_ARGB32);
  int x = 0;
  for (const QColor& c : Colors)
    img.setPixelColor(x++, 0, c);
  return img;
}

// With and without invert: exact red becomes blue and the image ends up RGB888. Only with invert
// is the near-blue pixel inverted per channel (255 - 10 = 245, 255 - 240 = 15); green stays in
// both runs.
TEST(Bitmaps, ReplaceColorAndInvertNear) {
  const QColor near(10, 10, 240);
  for (bool invert : {false, true}) {
    QImage img = Row({Qt::red, near, Qt::green, Qt::red});
    ReplaceBitmapColor(img, clRed, clBlue, invert);
    EXPECT_EQ(img.format(), QImage::Format_RGB888);
    EXPECT_EQ(PixelAt(img, 0, 0), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(img, 3, 0), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(img, 1, 0), invert ? QColor(245, 245, 15) : near);
    EXPECT_EQ(PixelAt(img, 2, 0), QColor(Qt::green));
  }
}

TEST(Bitmaps, NewColourIsResolved) {
  QImage img = Row({Qt::red});
  // A system colour as the new colour is written as its RGB value.
  ReplaceBitmapColor(img, clRed, clBtnFace, false);
  EXPECT_EQ(QColorToColor(PixelAt(img, 0, 0)), ColorToRGB(clBtnFace));
}

// Offset n reads the pixel at column 1 + n of row height - 1 - n, stepping diagonally up from the
// bottom left; an offset past the image or a null image gives clNone.
TEST(Bitmaps, CornerPixel) {
  QImage img = SolidImage(4, 4, Qt::white);
  img.setPixelColor(1, 3, Qt::red);   // offset 0: column 1 of the bottom row
  img.setPixelColor(2, 2, Qt::blue);  // offset 1
  EXPECT_EQ(GetCornerPixel(img, 0), clRed);
  EXPECT_EQ(GetCornerPixel(img, 1), clBlue);
  EXPECT_EQ(GetCornerPixel(img, 5), clNone);
  EXPECT_EQ(GetCornerPixel(QImage(), 0), clNone);
  // Only the pixel at the given offset changes; the blue one at offset 1 stays.
  ReplaceCornerColor(img, clLime, 0);
  EXPECT_EQ(PixelAt(img, 1, 3), QColor(Qt::green));
  EXPECT_EQ(PixelAt(img, 2, 2), QColor(Qt::blue));
}

// A lime bitmap with a black square inside.
QImage Glyph() {
  // The corner pixel at offset 0 is lime, so lime is the colour the drawing routines leave out.
  QImage img = SolidImage(6, 6, QColor(0, 255, 0));
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x)
      img.setPixelColor(x, y, Qt::black);
  return img;
}

QImage Canvas() {
  // RGB32 without alpha, so any pixel drawn onto it is fully opaque and easy to compare.
  return SolidImage(10, 10, Qt::blue, QImage::Format_RGB32);
}

// With no colours given and offset 0 the corner colour lime is left out; the glyph's black square
// at (2, 2) lands at (4, 4) of the canvas.
TEST(Bitmaps, DrawTransparentWithoutTheCornerColour) {
  QImage canvas = Canvas();
  QImage glyph = Glyph();
  {
    QPainter p(&canvas);
    DrawOnCanvasTransparent(&p, 2, 2, -1, -1, 0, false, glyph);
  }
  EXPECT_EQ(glyph.format(), QImage::Format_RGB888);
  EXPECT_EQ(PixelAt(canvas, 2, 2), QColor(Qt::blue));  // lime left out
  EXPECT_EQ(PixelAt(canvas, 4, 4), QColor(Qt::black));
}

// With fill set the left-out area becomes the button face and black is replaced by red; the glyph
// covers 2..7, so (9, 9) keeps the canvas blue.
TEST(Bitmaps, DrawFilledWithTheButtonFaceAndReplaced) {
  QImage canvas = Canvas();
  QImage glyph = Glyph();
  {
    QPainter p(&canvas);
    DrawOnCanvasTransparent(&p, 2, 2, clRed, clBlack, 0, true, glyph);
  }
  EXPECT_EQ(QColorToColor(PixelAt(canvas, 2, 2)), ColorToRGB(clBtnFace));
  EXPECT_EQ(PixelAt(canvas, 4, 4), QColor(Qt::red));
  EXPECT_EQ(PixelAt(canvas, 9, 9), QColor(Qt::blue));  // beyond the bitmap
  // The colour to replace becomes the button face when no new colour is given.
  QImage again = Glyph();
  QImage target = Canvas();
  {
    QPainter p(&target);
    // No new colour, black to replace, no fill: black becomes the button face while lime is still
    // left out.
    DrawOnCanvasTransparent(&p, 0, 0, -1, clBlack, 0, false, again);
  }
  EXPECT_EQ(QColorToColor(PixelAt(target, 2, 2)), ColorToRGB(clBtnFace));
  EXPECT_EQ(PixelAt(target, 0, 0), QColor(Qt::blue));
}

// sbt turns the glyph into an RGB888 image marked transparent, after which DrawBitmap leaves its
// corner colour out; an unmarked glyph is drawn opaque, lime included.
TEST(Bitmaps, SbtMakesAutomaticTransparency) {
  QImage glyph = Glyph();
  EXPECT_FALSE(BitmapTransparent(glyph));
  sbt(glyph);
  EXPECT_EQ(glyph.format(), QImage::Format_RGB888);
  EXPECT_TRUE(BitmapTransparent(glyph));
  QImage canvas = Canvas();
  {
    QPainter p(&canvas);
    DrawBitmap(&p, 1, 1, glyph);
  }
  EXPECT_EQ(PixelAt(canvas, 1, 1), QColor(Qt::blue));
  EXPECT_EQ(PixelAt(canvas, 3, 3), QColor(Qt::black));
  // Opaque without sbt.
  QImage plain = Canvas();
  {
    QPainter p(&plain);
    DrawBitmap(&p, 1, 1, Glyph());
  }
  EXPECT_EQ(PixelAt(plain, 1, 1), QColor(0, 255, 0));
}

// Pixels whose channel mean is below 150 become (200, 200, 200): 149 and blue with mean 85 do;
// exactly 150 and 151 stay, alpha included. The format stays ARGB32 and a null image stays null.
TEST(Bitmaps, DisabledLooksGrey) {
  QImage img = Row(
      {QColor(149, 149, 149), QColor(150, 150, 150), QColor(0, 0, 255), QColor(255, 200, 0, 128)});
  MakeBMPdisabled(img);
  EXPECT_EQ(img.format(), QImage::Format_ARGB32);
  EXPECT_EQ(PixelAt(img, 0, 0), QColor(200, 200, 200));
  EXPECT_EQ(PixelAt(img, 1, 0), QColor(150, 150, 150));
  EXPECT_EQ(PixelAt(img, 2, 0), QColor(200, 200, 200));
  EXPECT_EQ(PixelAt(img, 3, 0), QColor(255, 200, 0, 128));  // mean 151
  QImage none;
  MakeBMPdisabled(none);
  EXPECT_TRUE(none.isNull());
}

// --- measuring ---

TEST(Measuring, TextWidthInFont) {
  const QFont font(QStringLiteral("DejaVu Sans"), 10);
  const std::string text = "Prüfung läuft";
  // Matches Qt's own width of the UTF-8 text in that font; an empty text has width 0.
  EXPECT_EQ(TextWidthInFont(font, text),
            QFontMetrics(font).horizontalAdvance(QString::fromStdString(text)));
  EXPECT_EQ(TextWidthInFont(font, ""), 0);
}

// Width of the longest item text in the combo's font, the basis of the expected drop-down width.
int Widest(const QComboBox& Combo) {
  int w = 0;
  for (int i = 0; i < Combo.count(); ++i)
    w = std::max(w, QFontMetrics(Combo.font()).horizontalAdvance(Combo.itemText(i)));
  return w;
}

// Items narrower than the 300 pixel box leave the view's minimum width alone and return the box
// width; an empty box returns its width, nullptr returns 0.
TEST(Measuring, ComboNarrowerThanTheBoxStays) {
  QComboBox combo;
  combo.resize(300, 22);
  combo.addItems({QStringLiteral("eins"), QStringLiteral("zwei")});
  const int before = combo.view()->minimumWidth();
  EXPECT_EQ(CorrectComboDropDownWidth(&combo, 4), 300);
  EXPECT_EQ(combo.view()->minimumWidth(), before);
  QComboBox empty;
  empty.resize(80, 22);
  EXPECT_EQ(CorrectComboDropDownWidth(&empty, 0), 80);
  EXPECT_EQ(CorrectComboDropDownWidth(nullptr, 0), 0);
}

// Widest item plus 5 plus the given extra of 7; with 16 items over 10 visible another 21 plus the
// style's scroll bar width is added. The result also becomes the view's minimum width.
TEST(Measuring, ComboDropDownWidensToItsWidestItem) {
  for (int count : {3, 15}) {
    QComboBox combo;
    combo.resize(40, 22);
    combo.setMaxVisibleItems(10);
    for (int i = 0; i < count; ++i)
      combo.addItem(QStringLiteral("Eintrag %1").arg(i));
    combo.addItem(QStringLiteral("Ein deutlich längerer Eintrag"));
    int expected = Widest(combo) + 5 + 7;
    if (combo.count() > combo.maxVisibleItems())
      expected += 21 + combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo);
    EXPECT_EQ(CorrectComboDropDownWidth(&combo, 7), expected) << count;
    EXPECT_EQ(combo.view()->minimumWidth(), expected) << count;
  }
}

TEST(Measuring, LowerCaseAsciiOnly) {
  // Only ASCII letters are lowered; "Ä" stays.
  EXPECT_EQ(LowerCaseAnsi("ÄBC Xyz_09"), "Äbc xyz_09");
  EXPECT_EQ(LowerCaseAnsi(""), "");
}

TEST(Measuring, FanFreesAndClears) {
  QObject* object = new QObject;
  QPointer<QObject> watch(object);
  // Deletes the object and sets the pointer to nullptr; the QPointer proves the deletion.
  fan(object);
  EXPECT_EQ(object, nullptr);
  EXPECT_TRUE(watch.isNull());
  fan(object);  // nothing for nullptr
  EXPECT_EQ(object, nullptr);
}

// --- monitors and forms ---

TEST(Forms, WorkAreaOfTheMonitor) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  QRect area(1, 2, 3, 4);
  // The rect is overwritten with the screen's available geometry; nullptr gives a zero rect.
  GetWorkAreaOfAktMonitor(screen, area);
  EXPECT_EQ(area, screen->availableGeometry());
  EXPECT_FALSE(area.isEmpty());
  GetWorkAreaOfAktMonitor(nullptr, area);
  EXPECT_EQ(area, QRect(0, 0, 0, 0));
}

enum TOp { opHideCaption, opShowCaption, opRahmen };

struct TFrameCase {
  const char* Name;
  TFormBorderStyle Style;
  bool StartWithoutCaption;
  TOp Op;
  int Kind;
  uint32_t Bits;
};

class FormFrames : public ::testing::TestWithParam<TFrameCase> {};

// Shows a form, optionally hides its caption first, applies one operation and checks the style
// bits and Qt flags: frameless exactly when no bits are set, a title only with both wsBorder and
// wsDlgFrame, a fixed size unless wsThickFrame. Window type, border style, visibility and size
// must not change.
TEST_P(FormFrames, StyleBitsAndWindowFlags) {
  const TFrameCase& c = GetParam();
  QWidget form;
  SetFormBorderStyle(&form, c.Style);
  SetBounds(&form, 40, 30, 220, 140);
  form.show();
  QApplication::processEvents();
  if (c.StartWithoutCaption) SetFormSyle(&form, false, 0);
  const Qt::WindowType type = form.windowType();
  const QSize client = form.size();

  switch (c.Op) {
    case opHideCaption:
      SetFormSyle(&form, false, c.Kind);
      break;
    case opShowCaption:
      SetFormSyle(&form, true, c.Kind);
      break;
    case opRahmen:
      SetFormRahmen(&form, c.Kind);
      break;
  }
  EXPECT_EQ(WindowStyleBits(&form), c.Bits);
  const Qt::WindowFlags f = form.windowFlags();
  EXPECT_EQ(f.testFlag(Qt::FramelessWindowHint), c.Bits == 0);
  const bool caption = (c.Bits & (wsBorder | wsDlgFrame)) == (wsBorder | wsDlgFrame);
  if (c.Bits != 0) {
    EXPECT_EQ(f.testFlag(Qt::WindowTitleHint), caption);
  }
  EXPECT_EQ(f.testFlag(Qt::MSWindowsFixedSizeDialogHint), !(c.Bits & wsThickFrame));
  // The window stays what it was, shown, with its client size.
  EXPECT_EQ(form.windowType(), type);
  EXPECT_EQ(FormBorderStyle(&form), c.Style);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.size(), client);
}

// Hiding with kind 2 leaves a dialog no bits but a tool window wsBorder; sizeable styles keep
// wsThickFrame for any kind. Showing sets wsBorder | wsDlgFrame. SetFormRahmen maps kinds 0, 1, 2
// to none, wsBorder and both; a sizeable form counts as kind 2 and adds wsThickFrame.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormFrames,
    ::testing::Values(
        TFrameCase{"DialogHideKind2", bsDialog, false, opHideCaption, 2, 0},
        TFrameCase{"DialogHideKind1", bsDialog, false, opHideCaption, 1, wsBorder},
        TFrameCase{"ToolWindowHideKind2IsThin", bsToolWindow, false, opHideCaption, 2, wsBorder},
        TFrameCase{"ToolWindowHideKind0", bsToolWindow, false, opHideCaption, 0, 0},
        TFrameCase{"SizeableKeepsItsSizingFrame", bsSizeable, false, opHideCaption, 0,
                   wsThickFrame},
        TFrameCase{"SizeToolWindowKeepsItsSizingFrame", bsSizeToolWin, false, opHideCaption, 1,
                   wsThickFrame},
        TFrameCase{"ShowAgain", bsSingle, true, opShowCaption, 2, wsBorder | wsDlgFrame},
        TFrameCase{"ShowAgainSizeable", bsSizeable, true, opShowCaption, 2,
                   wsBorder | wsDlgFrame | wsThickFrame},
        TFrameCase{"ShowWhenShown", bsDialog, false, opShowCaption, 0, wsBorder | wsDlgFrame},
        TFrameCase{"RahmenKind0", bsSingle, false, opRahmen, 0, 0},
        TFrameCase{"RahmenKind1", bsDialog, false, opRahmen, 1, wsBorder},
        TFrameCase{"RahmenKind2", bsDialog, false, opRahmen, 2, wsBorder | wsDlgFrame},
        TFrameCase{"RahmenSizeableIsKind2", bsSizeable, false, opRahmen, 0,
                   wsBorder | wsDlgFrame | wsThickFrame}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Forms, CaptionLessFormIsDragged) {
  QWidget form;
  SetFormBorderStyle(&form, bsDialog);
  SetBounds(&form, 100, 100, 200, 120);
  auto* caption = new TPanel(&form);
  SetBounds(caption, 0, 0, 200, 20);
  form.show();
  QApplication::processEvents();
  const QPoint start = form.pos();

  // (-1, -1) means no drag is in progress.
  EXPECT_EQ(FormCaptionDragPos(), QPoint(-1, -1));
  // Records the global start point; each move shifts the form by the step since the last point and
  // stores the new one: (150, 110) to (160, 115) is +10, +5, then (157, 125) adds -3, +10.
  FormCaptionVisibleMouseDown(QPoint(150, 110));
  FormCaptionVisibleMouseMove(&form, caption, false, QPoint(160, 115));
  EXPECT_EQ(form.pos(), start + QPoint(10, 5));
  EXPECT_EQ(FormCaptionDragPos(), QPoint(160, 115));
  FormCaptionVisibleMouseMove(&form, caption, false, QPoint(157, 125));
  EXPECT_EQ(form.pos(), start + QPoint(7, 15));
  // Ends the drag; later moves leave the form where it is.
  FormCaptionVisibleMouseUp();
  EXPECT_EQ(FormCaptionDragPos(), QPoint(-1, -1));
  FormCaptionVisibleMouseMove(&form, caption, false, QPoint(300, 300));
  EXPECT_EQ(form.pos(), start + QPoint(7, 15));
}

// With the automatic caption set, a pointer 5 pixels below the panel's top hides the caption and
// one 4 pixels below shows it again; a tool window hides only down to a thin border.
TEST(Forms, AutoCaptionNearThePanelsTop) {
  QWidget form;
  SetFormBorderStyle(&form, bsDialog);
  SetBounds(&form, 100, 100, 200, 120);
  auto* caption = new TPanel(&form);
  SetBounds(caption, 0, 0, 200, 20);
  form.show();
  QApplication::processEvents();
  const QPoint top = caption->mapToGlobal(QPoint(10, 0));

  FormCaptionVisibleMouseMove(&form, caption, true, top + QPoint(0, 5));
  EXPECT_EQ(WindowStyleBits(&form), 0u);
  FormCaptionVisibleMouseMove(&form, caption, true, caption->mapToGlobal(QPoint(10, 4)));
  EXPECT_EQ(WindowStyleBits(&form), wsBorder | wsDlgFrame);

  SetFormBorderStyle(&form, bsToolWindow);
  FormCaptionVisibleMouseMove(&form, caption, true, caption->mapToGlobal(QPoint(10, 12)));
  EXPECT_EQ(WindowStyleBits(&form), wsBorder);  // a tool window keeps a thin border
}

TEST(Forms, Rects) {
  QWidget form;
  SetBounds(&form, 50, 60, 200, 100);
  form.show();
  QApplication::processEvents();
  QRect window, client;
  // The client rect is in global coordinates with the widget's size; the window rect contains it;
  // nullptr zeroes both.
  GetFormRects(&form, window, client);
  EXPECT_EQ(client.size(), QSize(200, 100));
  EXPECT_EQ(client.topLeft(), form.mapToGlobal(QPoint(0, 0)));
  EXPECT_TRUE(window.contains(client));
  GetFormRects(nullptr, window, client);
  EXPECT_EQ(window, QRect(0, 0, 0, 0));
  EXPECT_EQ(client, QRect(0, 0, 0, 0));
}

// --- remaining time ---

struct TTimeCase {
  const char* Name;
  int Done, Total;
  std::chrono::milliseconds Elapsed;
  double SizeTotal, SizeDone;
  bool Result;
  // The test starts the text as "old", so a case expecting "old" proves nothing was written.
  const char* Text;  // "old": left as it was
};

class TimeLeft : public ::testing::TestWithParam<TTimeCase> {};

// Starts the record at the fake clock's now, advances it and checks result, text and the call
// counter, which is 1 after the single print.
TEST_P(TimeLeft, EstimateText) {
  const TTimeCase& c = GetParam();
  TFakeClock clock;
  TZeitAbschRec rec;
  TimeLeftStart(rec, clock);
  EXPECT_EQ(rec.FdTimeLeftStart, clock.Now());
  clock.Advance(c.Elapsed);
  std::string text = "old";
  EXPECT_EQ(TimeLeftPrintOut(rec, c.Done, c.Total, text, c.SizeTotal, c.SizeDone, clock), c.Result);
  EXPECT_EQ(text, c.Text);
  EXPECT_EQ(rec.FiCopyInc, 1);
}

// Remaining time is elapsed * (total - done) / done: 50 of 100 after 60 s leaves 60 s, "1m"; 40
// after 100 s leaves 150 s, "2m 30s"; 10 after 1000 s leaves 9000 s, "2h 30m" without seconds.
// With sizes the two ratios are averaged. 1 of 100, done, or no total keep the text; done 0
// returns false.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLeft,
    ::testing::Values(TTimeCase{"HalfAfterAMinute", 50, 100, 60s, 0, 0, true, "1m"},
                      TTimeCase{"TenthAfterFiveSeconds", 10, 100, 5s, 0, 0, true, "45s"},
                      TTimeCase{"OnePercentNotShown", 1, 100, 60s, 0, 0, true, "old"},
                      TTimeCase{"MinutesAndSeconds", 40, 100, 100s, 0, 0, true, "2m 30s"},
                      TTimeCase{"HoursAndMinutes", 10, 100, 1000s, 0, 0, true, "2h 30m"},
                      TTimeCase{"WholeHours", 25, 100, 3600s, 0, 0, true, "3h"},
                      // mean of 100/50 and 1000/250: 3
                      TTimeCase{"WithSizes", 50, 100, 60s, 1000, 250, true, "2m"},
                      TTimeCase{"SizesOnlyWithoutCount", 0, 100, 60s, 1000, 500, false, "old"},
                      TTimeCase{"Done", 100, 100, 60s, 0, 0, true, "old"},
                      TTimeCase{"NoTotal", 5, 0, 60s, 0, 0, true, "old"}),
    [](const auto& p) { return std::string(p.param.Name); });

// The first print writes "1m"; 1 s later the 61 s estimate is kept in FdTimeLeftOld, in days, and
// not written; one more second writes "1m 2s". FiCopyInc counts the three calls.
TEST(TimeLeftRenewal, AtMostEvery1728Milliseconds) {
  TFakeClock clock;
  TZeitAbschRec rec;
  TimeLeftStart(rec, clock);
  std::string text;
  clock.Advance(60s);
  EXPECT_TRUE(TimeLeftPrintOut(rec, 50, 100, text, 0, 0, clock));
  EXPECT_EQ(text, "1m");
  // 1 s later: estimate 61 s, not written yet.
  clock.Advance(1s);
  EXPECT_FALSE(TimeLeftPrintOut(rec, 50, 100, text, 0, 0, clock));
  EXPECT_EQ(text, "1m");
  EXPECT_GT(rec.FdTimeLeftOld, 60.5 / 86400);
  clock.Advance(1s);
  EXPECT_TRUE(TimeLeftPrintOut(rec, 50, 100, text, 0, 0, clock));
  EXPECT_EQ(text, "1m 2s");
  EXPECT_EQ(rec.FiCopyInc, 3);
  // Too early is always worth a repaint.
  EXPECT_TRUE(TimeLeftPrintOut(rec, 0, 100, text, 0, 0, clock));
  EXPECT_EQ(rec.FdTimeLeftOld, 0.0);
}

// Negative counts and sizes and a factor of 1e300 / 1e-300 neither write the text nor report
// anything.
TEST(TimeLeftRenewal, NoReportsOnOddInput) {
  ClearCapturedReports();
  TFakeClock clock;
  TZeitAbschRec rec;
  TimeLeftStart(rec, clock);
  std::string text = "old";
  clock.Advance(10s);
  TimeLeftPrintOut(rec, -5, 100, text, 0, 0, clock);
  TimeLeftPrintOut(rec, 5, -100, text, -1, 3, clock);
  clock.Advance(10s);
  // A factor beyond any number: no text is written.
  EXPECT_TRUE(TimeLeftPrintOut(rec, 5, 100, text, 1e300, 1e-300, clock));
  EXPECT_EQ(text, "old");
  EXPECT_TRUE(CapturedTexts().empty());
}

}  // namespace
