// The version comparison and what the version panels show for it, and the format of the
// library's report lines in the protocol.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "admin/mainwindow/DlgMainFuncs.h"
#include "base/core/FormatSettings.h"
#include "tests/admin/mainwindow/MainFormTestSupport.h"

namespace {

struct TNewerCase {
  const char* First;
  const char* Second;
  bool Newer;
};

TEST(MainFormVersions, IsFirstVersNewerDecidesAtTheFirstPartThatDiffers) {
  const TNewerCase cases[] = {
      {"3.2.0.15", "3.2.0.15", false},  // equal
      {"3.2.0.15", "3.1.9.20", true},   // minor decides, later parts do not count
      {"3.2.0.15", "4.0.0.0", false},   // major decides although minor and build are greater
      {"3.2.0.15", "3.3.0.0", false},   // minor decides although the build is greater
      {"1.5.0.0", "2.0.0.0", false},   {"2.0.0.0", "1.5.0.0", true},
      {"3.2.0.15", "3.2.0.9", true},  // the build as a number, not as text
      {"10.0.0.0", "9.0.0.0", true},   {"3.2", "3.2.0.0", false},  // missing parts count as 0
      {"3.2.1", "3.2", true},          {"3.2.0.0", "3.2.0.1", false},
  };
  for (const TNewerCase& c : cases)
    EXPECT_EQ(IsFirstVersNewer(c.First, c.Second), c.Newer) << c.First << " vs " << c.Second;
}

struct TDisplayCase {
  TVersionParts Service;
  const char* GuiRgb;
  const char* ServiceRgb;
  const char* Line;  // "" for none
  TArtOfText Kind;
};

TEST(MainFormVersions, PanelsAndLineFollowTheComparison) {
  const TVersionParts gui{3, 2, 0, 15};
  const char* green = "160,255,160";
  const char* yellow = "255,255,0";
  const char* amber = "255,205,0";
  const TDisplayCase cases[] = {
      {{3, 2, 0, 15}, green, green, "Admin-Dienst ist auf dem neusten Stand.", rpText},
      {{3, 1, 9, 20}, yellow, amber, "Admin-Dienst sollte aktualisiert werden!", rpWarning},
      {{2, 9, 0, 0}, yellow, amber, "Admin-Dienst sollte aktualisiert werden!", rpWarning},
      // a newer service is never flagged for an update
      {{4, 0, 0, 0}, amber, yellow, "", rpText},
      {{3, 3, 0, 0}, amber, yellow, "", rpText},
      // same major and minor: no update, the build decides the colours
      {{3, 2, 0, 9}, yellow, amber, "", rpText},
      {{3, 2, 1, 0}, amber, yellow, "", rpText},
  };
  for (const TDisplayCase& c : cases) {
    const std::string service = VersionText(c.Service);
    SCOPED_TRACE(service);
    const TVersionDisplay d = VersionDisplay(gui, c.Service);
    EXPECT_TRUE(d.Known);
    EXPECT_EQ(Rgb(d.GuiColor), c.GuiRgb);
    EXPECT_EQ(Rgb(d.ServiceColor), c.ServiceRgb);
    EXPECT_EQ(d.Line, c.Line);
    EXPECT_EQ(d.Kind, c.Kind);
    EXPECT_EQ(d.GuiCaption, "GUI-Version 3.2.0.15");
    EXPECT_EQ(d.ServiceCaption, "Admin-Version " + service);
  }
}

TEST(MainFormVersions, AnUnknownServiceVersionShowsNothing) {
  const TVersionDisplay d = VersionDisplay({3, 2, 0, 15}, {0, 0, 0, 0});
  EXPECT_FALSE(d.Known);
  EXPECT_EQ(d.Line, "");
  EXPECT_EQ(d.GuiCaption, "");
}

TEST(MainFormVersions, ConnectionColours) {
  EXPECT_EQ(Rgb(ConnectedColor()), "30,158,30");
  EXPECT_EQ(Rgb(DisconnectedColor()), "188,60,60");
}

// One host, listed or typed with or without its leading "\\", in any case.
TEST(MainFormHosts, SameHostIgnoresTheLeadingBackslashesAndTheCase) {
  struct TCase {
    const char* Item;
    const char* Host;
    bool Same;
  };
  const TCase cases[] = {
      {"\\\\SRV", "\\\\srv", true},
      {"\\\\10.1.2.3", "10.1.2.3", true},
      {"10.1.2.3", "\\\\10.1.2.3", true},
      {"pc7", "PC7", true},
      {"\\\\Büro-PC", "büro-pc", true},
      {"", "", true},
      {"\\\\", "", true},
      {"\\\\10.1.2.3", "10.1.2.30", false},
      {"\\\\\\\\pc7", "pc7", false},
      {"\\pc7", "pc7", false},
      {"pc7\\\\", "pc7", false},
      {"pc7", "", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SameHostText(c.Item, c.Host), c.Same) << c.Item << " / " << c.Host;
}

class MainFormReportLine : public ::testing::Test {
 protected:
  void SetUp() override { SetFormatSettingsProvider(&GermanFormatSettings); }
  void TearDown() override { SetFormatSettingsProvider(nullptr); }
};

struct TLineCase {
  const char* Text;
  TDateTime When;
  const char* Line;
};

TEST_F(MainFormReportLine, TextThreeBlanksAndTimeThenDateInParentheses) {
  // 45356 is 2024-03-05; .5878125 of a day is 14:06:27.
  const TLineCase cases[] = {
      {"Verbunden mit:  \\\\PC1", 45356.5878125,
       "Verbunden mit:  \\\\PC1   (14:06:27 - 05.03.2024)"},
      {"", 45356.0, "   (00:00:00 - 05.03.2024)"},
      {"Fehler", std::numeric_limits<double>::quiet_NaN(), "Fehler   ()"},
  };
  for (const TLineCase& c : cases)
    EXPECT_EQ(ReportLineText(c.Text, c.When), c.Line);
}

TEST_F(MainFormReportLine, TimeAndDateFollowTheUserFormats) {
  SetFormatSettingsProvider([] {
    TFormatSettings fs = GermanFormatSettings();
    fs.LongTimeFormat = "hh.mm";
    fs.ShortDateFormat = "yyyy-MM-dd";
    return fs;
  });
  EXPECT_EQ(datetimetostr(45356.5878125), "14.06 - 2024-03-05");
  EXPECT_EQ(datetimetostr(std::numeric_limits<double>::infinity()), "");
}

}  // namespace
