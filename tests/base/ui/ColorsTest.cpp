// Colour values: the classic integers, system colours resolved through the application palette,
// conversions to and from QColor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPalette>

#include "base/ui/VclColors.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// --- the integers: red in the low byte, system colours 0xFF000000 | index ---

struct TConstantCase {
  // Used as the test-name suffix and in the failure message.
  const char* Name;
  TColor Value;
  // The raw 32-bit value the constant must have.
  uint32_t Expected;
};

class ColorConstants : public ::testing::TestWithParam<TConstantCase> {};

// The cast to uint32_t compares the raw bits, whatever type TColor is.
TEST_P(ColorConstants, HaveTheClassicValue) {
  EXPECT_EQ(uint32_t(GetParam().Value), GetParam().Expected) << GetParam().Name;
}

// The system entries carry 0xFF in the high byte and their index in the low byte; for example,
// clBtnFace is 0xFF00000F. The plain colours hold blue, green and red from high to low byte, so
// clRed is 0x0000FF and clBlue is 0xFF0000. clNone (0x1FFFFFFF) and clDefault (0x20000000) fall
// outside both ranges.
INSTANTIATE_TEST_SUITE_P(Values, ColorConstants,
                         ::testing::Values(TConstantCase{"clBtnFace", clBtnFace, 0xFF00000Fu},
                                           TConstantCase{"clWindow", clWindow, 0xFF000005u},
                                           TConstantCase{"clWindowText", clWindowText, 0xFF000008u},
                                           TConstantCase{"clScrollBar", clScrollBar, 0xFF000000u},
                                           TConstantCase{"clHighlight", clHighlight, 0xFF00000Du},
                                           TConstantCase{"clGrayText", clGrayText, 0xFF000011u},
                                           TConstantCase{"clInfoBk", clInfoBk, 0xFF000018u},
                                           TConstantCase{"clMenuBar", clMenuBar, 0xFF00001Eu},
                                           TConstantCase{"clMaroon", clMaroon, 0x000080u},
                                           TConstantCase{"clNavy", clNavy, 0x800000u},
                                           TConstantCase{"clOlive", clOlive, 0x008080u},
                                           TConstantCase{"clTeal", clTeal, 0x808000u},
                                           TConstantCase{"clRed", clRed, 0x0000FFu},
                                           TConstantCase{"clBlue", clBlue, 0xFF0000u},
                                           TConstantCase{"clMoneyGreen", clMoneyGreen, 0xC0DCC0u},
                                           TConstantCase{"clSkyBlue", clSkyBlue, 0xF0CAA6u},
                                           TConstantCase{"clCream", clCream, 0xF0FBFFu},
                                           TConstantCase{"clMedGray", clMedGray, 0xA4A0A0u},
                                           TConstantCase{"clNone", clNone, 0x1FFFFFFFu},
                                           TConstantCase{"clDefault", clDefault, 0x20000000u}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(ColorBytes, RGBPutsRedLowAndTheGettersTakeItApart) {
  // Red 0x12 goes to the low byte and blue 0x56 to the third byte, which gives 0x563412.
  const TColor c = RGB(0x12, 0x34, 0x56);
  EXPECT_EQ(uint32_t(c), 0x563412u);
  EXPECT_EQ(GetRValue(c), 0x12);
  EXPECT_EQ(GetGValue(c), 0x34);
  EXPECT_EQ(GetBValue(c), 0x56);
  // A plain RGB value has a zero high byte, so it is not a system colour, while clBtnFace with its
  // 0xFF high byte is.
  EXPECT_FALSE(IsSystemColor(c));
  EXPECT_TRUE(IsSystemColor(clBtnFace));
}

// --- system colours through the palette ---

struct TSystemCase {
  const char* Name;
  TColor Color;
  // Together with Role, this names the palette entry that the system colour must resolve to.
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

class SystemColors : public ::testing::TestWithParam<TSystemCase> {};

TEST_P(SystemColors, ResolveToTheirPaletteRole) {
  const TSystemCase& c = GetParam();
  const QColor expected = QApplication::palette().color(c.Group, c.Role);
  // ColorToRGB has to turn the system value into a plain colour. The result is then checked
  // channel by channel against the palette entry.
  const TColor rgb = ColorToRGB(c.Color);
  EXPECT_FALSE(IsSystemColor(rgb));
  EXPECT_EQ(GetRValue(rgb), expected.red());
  EXPECT_EQ(GetGValue(rgb), expected.green());
  EXPECT_EQ(GetBValue(rgb), expected.blue());
}

// clGrayText is the only case taken from the Disabled group; all the others read the Active group.
INSTANTIATE_TEST_SUITE_P(
    Roles, SystemColors,
    ::testing::Values(
        TSystemCase{"clBtnFace", clBtnFace, QPalette::Active, QPalette::Button},
        TSystemCase{"clWindow", clWindow, QPalette::Active, QPalette::Base},
        TSystemCase{"clWindowText", clWindowText, QPalette::Active, QPalette::WindowText},
        TSystemCase{"clHighlight", clHighlight, QPalette::Active, QPalette::Highlight},
        TSystemCase{"clHighlightText", clHighlightText, QPalette::Active,
                    QPalette::HighlightedText},
        TSystemCase{"clBtnShadow", clBtnShadow, QPalette::Active, QPalette::Dark},
        TSystemCase{"clBtnHighlight", clBtnHighlight, QPalette::Active, QPalette::Light},
        TSystemCase{"clGrayText", clGrayText, QPalette::Disabled, QPalette::Text},
        TSystemCase{"clInfoBk", clInfoBk, QPalette::Active, QPalette::ToolTipBase},
        TSystemCase{"clInfoText", clInfoText, QPalette::Active, QPalette::ToolTipText},
        TSystemCase{"clMenuBar", clMenuBar, QPalette::Active, QPalette::Window}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(SystemColorsFollowThePalette, AChangedApplicationPaletteChangesTheResult) {
  const QPalette saved = QApplication::palette();
  QPalette changed = saved;
  changed.setColor(QPalette::Button, QColor(10, 20, 30));
  // The palette is changed only around the single ColorToRGB call and restored before the check,
  // so the tests that follow see the original palette.
  QApplication::setPalette(changed);
  const TColor rgb = ColorToRGB(clBtnFace);
  QApplication::setPalette(saved);
  // RGB(10, 20, 30) is 0x1E140A, the Button colour set above.
  EXPECT_EQ(rgb, RGB(10, 20, 30));
}

class UnknownSystemIndex : public ::testing::TestWithParam<uint8_t> {};

TEST_P(UnknownSystemIndex, ResolvesToBlack) {
  // An index with no palette role yields black through both conversion paths.
  EXPECT_EQ(ColorToRGB(SystemColor(GetParam())), clBlack);
  EXPECT_EQ(ColorToQColor(SystemColor(GetParam())), QColor(0, 0, 0));
}

// 25 is the gap in the table, 31 the first index past it.
INSTANTIATE_TEST_SUITE_P(Indices, UnknownSystemIndex, ::testing::Values(25, 31, 100, 255));

// The markers clNone and clDefault, and 0x02123456 with its high byte 0x02 rather than 0xFF, all
// pass through unchanged.
TEST(ColorToRGB, LeavesEverythingButSystemColoursAlone) {
  for (TColor c : {clBlack, clWhite, clMoneyGreen, clNone, clDefault, TColor(0x02123456)})
    EXPECT_EQ(ColorToRGB(c), c);
}

// --- QColor ---

class RgbRoundTrip : public ::testing::TestWithParam<TColor> {};

TEST_P(RgbRoundTrip, SurvivesQColor) {
  const TColor c = GetParam();
  const QColor q = ColorToQColor(c);
  EXPECT_EQ(q.red(), GetRValue(c));
  EXPECT_EQ(q.green(), GetGValue(c));
  EXPECT_EQ(q.blue(), GetBValue(c));
  // Every converted plain colour is fully opaque.
  EXPECT_EQ(q.alpha(), 255);
  EXPECT_EQ(QColorToColor(q), c);
}

// RGB(1, 2, 3) has three distinct small channels, so a swap of red and blue would show.
INSTANTIATE_TEST_SUITE_P(Colors, RgbRoundTrip,
                         ::testing::Values(clBlack, clWhite, clRed, clLime, clBlue, clMaroon,
                                           clMoneyGreen, clSkyBlue, clCream, RGB(1, 2, 3)));

TEST(QColorConversion, SystemColoursComeBackResolved) {
  // A QColor carries only the resolved channels, so the round trip returns the resolved value and
  // not the system index.
  for (TColor c : {clBtnFace, clWindow, clHighlight, clInfoBk})
    EXPECT_EQ(QColorToColor(ColorToQColor(c)), ColorToRGB(c));
}

TEST(QColorConversion, MarkersAndOddQColors) {
  // clNone becomes a fully transparent QColor, and clDefault becomes an invalid one. Going the
  // other way, both an invalid and a transparent QColor map back to clNone.
  EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
  EXPECT_FALSE(ColorToQColor(clDefault).isValid());
  EXPECT_EQ(QColorToColor(QColor()), clNone);
  EXPECT_EQ(QColorToColor(QColor(Qt::transparent)), clNone);
  // Alpha does not count; other colour models convert.
  EXPECT_EQ(QColorToColor(QColor(255, 0, 0, 128)), clRed);
  // Hue 240 at full saturation and value is pure blue, so an HSV colour converts to clBlue.
  EXPECT_EQ(QColorToColor(QColor::fromHsv(240, 255, 255)), clBlue);
  // The high byte of a palette-relative value is not part of the colour.
  EXPECT_EQ(ColorToQColor(TColor(0x02123456)), QColor(0x56, 0x34, 0x12));
}

}  // namespace
