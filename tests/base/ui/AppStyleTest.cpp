// The application set-up: Fusion, the pass-through scale rounding, the classic fonts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>

#include "base/ui/AppStyle.h"
#include "base/ui/VclColors.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// Compares the style name in lower case so that any capitalisation of "Fusion" passes. The Button
// colour of the application palette must equal the one in the style's own standard palette. The
// PassThrough policy keeps fractional screen scale factors instead of rounding them to whole
// numbers.
TEST(AppStyle, FusionWithItsOwnPalette) {
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Button),
            QApplication::style()->standardPalette().color(QPalette::Button));
  EXPECT_EQ(QGuiApplication::highDpiScaleFactorRoundingPolicy(),
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

// The parameter is a font family name as a form would request it. The instantiation below passes
// each spelling.
class ClassicFonts : public ::testing::TestWithParam<const char*> {};

TEST_P(ClassicFonts, ResolveToTheInstalledSansFont) {
  // QFont keeps the family that was asked for, while QFontInfo reports the family actually
  // matched. The substitution shows only in the second.
  QFont f{QString::fromLatin1(GetParam())};
  f.setPointSize(8);
  EXPECT_EQ(f.family(), QLatin1String(GetParam()));  // the name stays what the form says
  EXPECT_EQ(QFontInfo(f).family(), SansSerifSubstitute());
  // Pins the substitute to DejaVu Sans, so this test and the pixel checks below need that font
  // installed.
  EXPECT_EQ(SansSerifSubstitute(), QStringLiteral("DejaVu Sans"));
  // 8 pt at 96 dpi.
  EXPECT_EQ(QFontInfo(f).pixelSize(), 11);
  // 8 pt is 8 × 96 / 72 ≈ 10.7, which rounds to 11 pixels. The line height of 13 also covers
  // ascent and descent, so it is taller than that size.
  EXPECT_EQ(QFontMetrics(f).height(), 13);
}

// The lower-case spelling shows that the substitution lookup does not depend on case.
INSTANTIATE_TEST_SUITE_P(Names, ClassicFonts,
                         ::testing::Values("MS Sans Serif", "Microsoft Sans Serif",
                                           "ms sans serif"));

TEST(AppStyle, DefaultFontIsMsSansSerif8) {
  const QFont f = QApplication::font();
  EXPECT_EQ(f.family(), QLatin1String(kDefaultFontFamily));
  EXPECT_EQ(f.pointSize(), kDefaultFontPointSize);
  EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("DejaVu Sans"));
  // A text measures as the substitute measures it (no width written down here).
  QFont dejavu(QStringLiteral("DejaVu Sans"));
  dejavu.setPointSize(8);
  const QString text = QStringLiteral("Rechner und Module");
  // The width is compared with DejaVu Sans at the same size, not with a fixed number, so the check
  // holds whatever the font version measures.
  EXPECT_EQ(QFontMetrics(f).horizontalAdvance(text), QFontMetrics(dejavu).horizontalAdvance(text));
  // Rules out both widths being zero, which would make the comparison above pass trivially.
  EXPECT_GT(QFontMetrics(f).horizontalAdvance(text), 0);
}

// Calling the set-up a second time must not change the palette or append a second substitute. The
// size check of exactly 1 catches a duplicate entry.
TEST(AppStyle, RunningItAgainChangesNothing) {
  const QPalette before = QApplication::palette();
  InitApplicationStyle();
  EXPECT_EQ(QApplication::palette(), before);
  // Qt keeps substitutes in lower case.
  const QStringList substitutes = QFont::substitutes(QStringLiteral("MS Sans Serif"));
  ASSERT_EQ(substitutes.size(), 1);
  EXPECT_EQ(substitutes[0].compare(SansSerifSubstitute(), Qt::CaseInsensitive), 0);
}

}  // namespace
