// The skin file: its place, the shared object and its looked-in-vain flag, the section forms per
// user, the list of skins, the colour table, and what saving writes (byte-exact).

#include <gtest/gtest.h>

#include <QColor>
#include <QtGlobal>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/core/zolmMeminifiles.h"
#include "platform/system/ProgramPath.h"
#include "tests/base/ui/settings/SkinTestSupport.h"
#include "tests/support/BoxCapture.h"

namespace {

// Remarks section that every save in these tests appends after the written sections, byte for byte
// with CR LF ends; an older section of the same name in the file is dropped rather than kept.
const char kRemarks[] =
    "[Beschreibung für MainSetting]\r\n"
    "* Section-Zusatz kann sein=\r\n"
    "  . -Verwaltung=\r\n"
    "  . -Labor=\r\n"
    "  . -Lager=\r\n"
    "  . -Schulung=\r\n"
    "* ChangeColor=0/1\r\n"
    "- Farbe von Controls ändern [nein/ja]=\r\n"
    "* RGB-Werte=\r\n"
    "- SKIN_R=174\r\n"
    "- SKIN_G=134\r\n"
    "- SKIN_B=11\r\n"
    "- SKIN_H=0/1 [ja/nein] Helligkeit von Schrift autom. anpassen (Lesbarkeit)\r\n"
    "- SKIN_NAME=<Neutral  (Windows-Standard)> ... hat Vorrang gegenüber R,G,B\r\n"
    "* ChangeFont=0/1\r\n"
    "- Font von Controls ändern [nein/ja]=\r\n"
    "* NewFont=\r\n"
    "- zu setzenden Font angeben (z.B. 'Microsoft Sans Serif')=\r\n";

TColor Rgb(int R, int G, int B) {
  // Each part is cast to uint8_t before RGB, so a value above 255 keeps only its low eight bits;
  // the values passed here come from the table, from Qt or from literals within 0..255.
  return RGB(static_cast<uint8_t>(R), static_cast<uint8_t>(G), static_cast<uint8_t>(B));
}

TEST(SkinFileName, LiesBesideTheModuleOfTheCode) {
  // An empty folder brings back the default place: the program directory plus "Skins.smc".
  SetSkinFileFolder("");
  EXPECT_EQ(GetIniNameSkin(), ProgramDirectory() + "Skins.smc");
  // code in a library finds the library's file
  const std::string qtCore = ModuleFilePath(reinterpret_cast<const void*>(&qVersion));
  EXPECT_EQ(qtCore.front(), '/');
  EXPECT_NE(qtCore.find("libQt6Core.so"), std::string::npos) << qtCore;
  EXPECT_EQ(ModuleFilePath(nullptr), "");
}

using SkinIni = SkinTest;

// With no file, each reader gives its fallback: the list is emptied even though it held "alt",
// by-name lookup gives colour 0 and font false, GetSkinParams gives grey 128 with font on and an
// empty name, and the font setting falls back to on with "Microsoft Sans Serif". None of these
// reads creates the file.
TEST_F(SkinIni, WithoutAFileNothingIsFoundAndNothingWritten) {
  std::vector<std::string> list{"alt"};
  EXPECT_FALSE(GetListOfSkinsFromIni(list));
  EXPECT_TRUE(list.empty());
  TColor color = 1;
  bool font = true;
  EXPECT_FALSE(GetSkinParamsByName("- aliceblue", color, font));
  EXPECT_EQ(color, 0);
  EXPECT_FALSE(font);
  EXPECT_FALSE(GetCheckBoxAktiv());
  std::string name = "alt";
  EXPECT_FALSE(GetSkinParams(color, font, name));
  EXPECT_EQ(color, Rgb(128, 128, 128));
  EXPECT_TRUE(font);
  EXPECT_EQ(name, "");
  bool changeFont = false;
  std::string fontName;
  ReadFontMainSetting(changeFont, fontName);
  EXPECT_TRUE(changeFont);
  EXPECT_EQ(fontName, "Microsoft Sans Serif");
  EXPECT_FALSE(fs::exists(SkinFile()));
}

// A reading GetIni(true) remembers a failed search, so a file written afterwards stays unseen
// until CloseIni. A writing GetIni(false) searches again and returns an object for the missing
// file, which later reads share; closing it without saving writes nothing.
TEST_F(SkinIni, ReadingLooksForTheFileOnceUntilClosedOrWritten) {
  EXPECT_EQ(GetIni(true), nullptr);
  WriteSkinFile("[Ocean]\r\nSKIN_R=1\r\n");
  EXPECT_EQ(GetIni(true), nullptr);  // looked for in vain already
  CloseIni(false);
  ASSERT_NE(GetIni(true), nullptr);
  CloseIni(false);

  fs::remove(SkinFile());
  EXPECT_EQ(GetIni(true), nullptr);
  TzolmMemIniFile* ini = GetIni(false);  // a writing call looks again, also for a missing file
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(ini->FileName(), SkinFile().string());
  EXPECT_EQ(GetIni(true), ini);
  CloseIni(false);
  EXPECT_FALSE(fs::exists(SkinFile()));
}

// Fixture user is "anna" and the addition is empty, so "added" is base plus "-" and "added user"
// is base, "-", addition, "-", user. A variant match ignores case but rejects another user's form
// and a longer base name.
TEST_F(SkinIni, SectionFormsOfTheUser) {
  EXPECT_EQ(SkinSectionAddition(), "");
  EXPECT_EQ(SkinSectionUser("MainSetting"), "MainSetting-anna");
  EXPECT_EQ(SkinSectionAdded("MainSetting"), "MainSetting-");
  EXPECT_EQ(SkinSectionAddedUser("MainSetting"), "MainSetting--anna");
  EXPECT_TRUE(IsSkinSectionVariant("mainsetting--ANNA", "MainSetting"));
  EXPECT_TRUE(IsSkinSectionVariant("MainSetting-", "MainSetting"));
  EXPECT_FALSE(IsSkinSectionVariant("MainSetting--bert", "MainSetting"));
  EXPECT_FALSE(IsSkinSectionVariant("MainSetting2", "MainSetting"));
}

// The file's order does not decide. The cases rank the forms as MainSetting, then
// MainSetting-anna, then MainSetting-, then MainSetting--anna. For example, {"MainSetting",
// "MainSetting-anna", "MainSetting-"} gives red 3. A file holding only other sections still
// returns true, with 128.
TEST_F(SkinIni, TheLastExistingFormOfMainSettingWins) {
  struct Case {
    const char* user;
    std::vector<std::string> sections;  // in the file; section i has SKIN_R = i + 1
    int red;
  };
  const Case cases[] = {
      {"anna", {"MainSetting"}, 1},
      {"anna", {"MainSetting", "MainSetting--anna"}, 2},
      {"bert", {"MainSetting", "MainSetting--anna"}, 1},
      {"anna", {"MainSetting-anna", "MainSetting"}, 1},
      {"anna", {"MainSetting", "MainSetting-anna", "MainSetting-"}, 3},
      {"anna", {"MainSetting--anna", "MainSetting-", "MainSetting-anna"}, 1},
      {"anna", {"MAINSETTING--ANNA", "MainSetting"}, 1},
      {"anna", {"Ocean"}, 128},
  };
  for (const Case& c : cases) {
    sWinUserName = c.user;
    std::string text;
    for (size_t i = 0; i < c.sections.size(); ++i)
      text += "[" + c.sections[i] + "]\nSKIN_R=" + std::to_string(i + 1) + "\n";
    WriteSkinFile(text);
    // Each case rewrites the file, so the cached object has to be closed first; otherwise the
    // earlier case's text would be read.
    CloseIni(false);
    TColor color = 0;
    bool font = false;
    std::string name;
    EXPECT_TRUE(GetSkinParams(color, font, name)) << text;
    EXPECT_EQ(GetRValue(color), c.red) << c.user << "\n" << text;
    // No case writes SKIN_G, so green is always the 128 fallback.
    EXPECT_EQ(GetGValue(color), 128);
  }
  CloseIni(false);
}

TEST_F(SkinIni, ColourPartsUseTheirLowEightBits) {
  struct Case {
    const char* line;
    int red;
  };
  // Worked values: 300 & 255 = 44, -1 gives 255, hex $1FF = 511 gives 255, and 256 gives 0. Text
  // that is not a number, or a missing key, gives 128. Key names ignore case, and blanks around
  // the key and value are skipped.
  const Case cases[] = {{"SKIN_R=300", 44},  {"SKIN_R=-1", 255},  {"SKIN_R=$1FF", 255},
                        {"SKIN_R=abc", 128}, {"Andere=1", 128},   {"skin_r=7", 7},
                        {"SKIN_R=256", 0},   {"SKIN_R = 12 ", 12}};
  for (const Case& c : cases) {
    WriteSkinFile(std::string("[MainSetting]\r\n") + c.line + "\r\nSKIN_Name=Ocean\r\n");
    CloseIni(false);
    TColor color = 0;
    bool font = false;
    std::string name;
    ASSERT_TRUE(GetSkinParams(color, font, name));
    EXPECT_EQ(GetRValue(color), c.red) << c.line;
    EXPECT_EQ(name, "Ocean");
  }
  CloseIni(false);
}

// The two fixed entries come first, spelled as in the table. Every form of MainSetting, the
// remarks section, user forms of the custom skin and a differently cased neutral section are left
// out.
TEST_F(SkinIni, ListShowsNamedSkinsAfterTheTwoFixedEntries) {
  WriteSkinFile(
      "[MainSetting]\r\nChangeColor=1\r\n"
      "[mainsetting--ANNA]\r\nSKIN_R=1\r\n"
      "[Ocean]\r\nSKIN_R=10\r\n"
      "[<Benutzerdefiniert>--anna]\r\nSKIN_R=2\r\n"
      "[Beschreibung für MainSetting]\r\n* ChangeColor=0/1\r\n"
      "[Wald]\r\nSKIN_G=200\r\n"
      "[<neutral  (windows-standard)>]\r\nSKIN_R=3\r\n"
      "[MainSetting-]\r\nSKIN_R=4\r\n");
  std::vector<std::string> list;
  EXPECT_TRUE(GetListOfSkinsFromIni(list));
  EXPECT_EQ(list, (std::vector<std::string>{"<Benutzerdefiniert>", "<Neutral  (Windows-Standard)>",
                                            "Ocean", "Wald"}));

  // a file without sections lists nothing, but exists
  WriteSkinFile("; nur ein Kommentar\r\n");
  // A file with no sections still counts as found and returns true, but then even the two fixed
  // entries are missing.
  EXPECT_TRUE(GetListOfSkinsFromIni(list));
  EXPECT_TRUE(list.empty());
}

TEST_F(SkinIni, OddFilesGiveNeutralResults) {
  static const char kOdd[] =
      "\0\xff[\r\n[Ocean\r\n=7\r\n[]\r\nx=1\r\n[Wald]\r\nSKIN_R\r\nSKIN_G==5\r\n"
      "[MainSetting]\r\nChangeColor=vielleicht\r\nSKIN_B=1e3\r\n";
  // The explicit length keeps the leading NUL byte, which a plain C-string constructor would treat
  // as the end; only the final terminator is dropped.
  WriteSkinFile(std::string(kOdd, sizeof kOdd - 1));
  std::vector<std::string> list;
  EXPECT_TRUE(GetListOfSkinsFromIni(list));
  EXPECT_EQ(list, (std::vector<std::string>{"<Benutzerdefiniert>", "<Neutral  (Windows-Standard)>",
                                            "Wald"}));
  TColor color = 0;
  bool font = false;
  EXPECT_TRUE(GetSkinParamsByName("Wald", color, font));
  // "Wald" is found, but "SKIN_R" without "=" and "SKIN_G==5" leave every part at 128. An unclosed
  // "[Ocean" and an empty "[]" name no section, and "vielleicht" reads as off.
  EXPECT_EQ(color, Rgb(128, 128, 128));
  EXPECT_FALSE(GetCheckBoxAktiv());
  std::string name;
  EXPECT_TRUE(GetSkinParams(color, font, name));
  EXPECT_EQ(color, Rgb(128, 128, 128));
  CloseIni(false);

  // a folder where the file should be: nothing to read, and saving is refused
  fs::remove(SkinFile());
  fs::create_directory(SkinFile());
  EXPECT_FALSE(GetListOfSkinsFromIni(list));
  {
    const TBoxCapture boxes;
    // The save fails with a message box, captured here, and the directory is left in place.
    EXPECT_FALSE(SetSkinParams(1, 2, 3, "Ocean", false, false));
    EXPECT_FALSE(TBoxCapture::Shown().empty());
  }
  EXPECT_TRUE(fs::is_directory(SkinFile()));
}

TEST(SkinTable, HoldsTheNeutralRowAndTheColourKeywords) {
  // 140 rows: the neutral row (240 grey) followed by 139 colour keywords in strictly rising strcmp
  // order. "lightgrey" is the only "grey" spelling, and every keyword must give Qt's RGB value.
  ASSERT_EQ(SkinTable.size(), 140u);
  EXPECT_STREQ(SkinTable[0].Name, "<Neutral  (Windows-Standard)>");
  EXPECT_EQ(Rgb(SkinTable[0].r, SkinTable[0].g, SkinTable[0].b), Rgb(240, 240, 240));
  EXPECT_STREQ(SkinTable[1].Name, "aliceblue");
  EXPECT_STREQ(SkinTable[139].Name, "yellow");
  for (size_t i = 1; i < SkinTable.size(); ++i) {
    const TSkin& row = SkinTable[i];
    const std::string name = row.Name;
    if (i > 1) {
      EXPECT_LT(std::strcmp(SkinTable[i - 1].Name, row.Name), 0) << name;
    }
    EXPECT_TRUE(name.find("grey") == std::string::npos || name == "lightgrey") << name;
    EXPECT_NE(name, "lightgray");
    EXPECT_NE(name, "yellowgreen");
    // Qt knows the same keywords with the same values
    const QColor qt = QColor::fromString(QString::fromLatin1(row.Name));
    ASSERT_TRUE(qt.isValid()) << name;
    EXPECT_EQ(Rgb(row.r, row.g, row.b), Rgb(qt.red(), qt.green(), qt.blue())) << name;
  }
  for (const TSkin& row : SkinTable)
    EXPECT_EQ(row.h, 0) << row.Name;
}

// Section names match without case, and the user's form beats the plain one: "Wald" gives 2 from
// "Wald--anna", and "Berg" gives 4 from "Berg-anna". Sections report font true and table rows font
// false. The table match is case-sensitive and an optional "- " may lead the name. A miss
// overwrites the 12345 with 0.
TEST_F(SkinIni, SkinByNameFromItsSectionsOrTheColourTable) {
  WriteSkinFile(
      "[Ocean]\r\nSKIN_R=10\r\nSKIN_G=20\r\nSKIN_B=30\r\n"
      "[Wald]\r\nSKIN_R=1\r\n[Wald--anna]\r\nSKIN_R=2\r\n[Wald-]\r\nSKIN_R=3\r\n"
      "[Berg-anna]\r\nSKIN_R=4\r\n[Berg]\r\nSKIN_R=5\r\n");
  struct Case {
    const char* name;
    bool found;
    TColor color;
    bool font;
  };
  const Case cases[] = {
      {"Ocean", true, Rgb(10, 20, 30), true},
      {"ocean", true, Rgb(10, 20, 30), true},
      {"Wald", true, Rgb(2, 128, 128), true},
      {"Berg", true, Rgb(4, 128, 128), true},
      {"- aliceblue", true, Rgb(240, 248, 255), false},
      {"aliceblue", true, Rgb(240, 248, 255), false},
      {"- AliceBlue", false, 0, false},
      {"- yellowgreen", false, 0, false},
      {"- lightgrey", true, Rgb(211, 211, 211), false},
      {"<Neutral  (Windows-Standard)>", true, Rgb(240, 240, 240), false},
      {"Nirgends", false, 0, false},
  };
  for (const Case& c : cases) {
    TColor color = 12345;
    bool font = !c.font;
    EXPECT_EQ(GetSkinParamsByName(c.name, color, font), c.found) << c.name;
    EXPECT_EQ(color, c.color) << c.name;
    EXPECT_EQ(font, c.font) << c.name;
  }
}

// The save appends "MainSetting--anna" after the kept sections, with the colour, the name, and
// font keys filled in with defaults when missing. Blank lines separate sections, and the old
// remarks section is removed before kRemarks is added at the end.
TEST_F(SkinIni, SavingWritesTheUsersSectionAndTheRemarksByteExact) {
  WriteSkinFile(
      "[MainSetting]\r\nChangeColor=1\r\nSKIN_R=1\r\n\r\n"
      "[Beschreibung für MainSetting]\r\nalt=1\r\n\r\n"
      "[Ocean]\r\nSKIN_R=10\r\nSKIN_G=20\r\nSKIN_B=30\r\n");
  ASSERT_TRUE(SetSkinParams(174, 134, 11, "Ocean", false, false));
  const std::string first =
      "[MainSetting]\r\nChangeColor=1\r\nSKIN_R=1\r\n\r\n"
      "[Ocean]\r\nSKIN_R=10\r\nSKIN_G=20\r\nSKIN_B=30\r\n\r\n"
      "[MainSetting--anna]\r\nSKIN_R=174\r\nSKIN_G=134\r\nSKIN_B=11\r\nSKIN_Name=Ocean\r\n"
      "ChangeFont=1\r\nNewFont=Microsoft Sans Serif\r\n\r\n" +
      std::string(kRemarks);
  EXPECT_EQ(SkinFileText(), first);

  // font keys that are there stay as they are
  std::string edited = first;
  // 12 is the length of "ChangeFont=1" and 28 the length of "NewFont=Microsoft Sans Serif".
  edited.replace(edited.find("ChangeFont=1"), 12, "ChangeFont=0");
  edited.replace(edited.find("NewFont=Microsoft Sans Serif"), 28, "NewFont=Arial");
  WriteSkinFile(edited);
  ASSERT_TRUE(SetSkinParams(Rgb(1, 2, 3), "<Benutzerdefiniert>", false, false));
  std::string second = edited;
  // 50 = 12 + 12 + 11 + 15: the three colour lines with CR LF plus "SKIN_Name=Ocean".
  second.replace(second.find("SKIN_R=174\r\nSKIN_G=134\r\nSKIN_B=11\r\nSKIN_Name=Ocean"), 50,
                 "SKIN_R=1\r\nSKIN_G=2\r\nSKIN_B=3\r\nSKIN_Name=<Benutzerdefiniert>");
  EXPECT_EQ(SkinFileText(), second);
}

TEST_F(SkinIni, SharedAndCustomSections) {
  // shared: no skin name; the font keys come from the resolved main setting
  WriteSkinFile("[MainSetting-anna]\r\nNewFont=Liberation Sans\r\n");
  // With the last argument true, plain "MainSetting" is written with no SKIN_Name. NewFont is
  // taken from "MainSetting-anna", the form that wins for anna.
  ASSERT_TRUE(SetSkinParams(5, 6, 7, "Ocean", false, true));
  EXPECT_EQ(SkinFileText(),
            "[MainSetting-anna]\r\nNewFont=Liberation Sans\r\n\r\n"
            "[MainSetting]\r\nSKIN_R=5\r\nSKIN_G=6\r\nSKIN_B=7\r\nChangeFont=1\r\n"
            "NewFont=Liberation Sans\r\n\r\n" +
                std::string(kRemarks));

  // the user's own colour replaces the whole section
  WriteSkinFile("[<Benutzerdefiniert>--anna]\r\nAlt=1\r\nSKIN_R=9\r\n\r\n[Ocean]\r\nSKIN_R=1\r\n");
  // With the fifth argument true and the custom name, the user's custom section is rewritten whole
  // ("Alt=1" is gone) and moved to the end, and no main-setting section is written.
  ASSERT_TRUE(SetSkinParams(Rgb(40, 50, 60), "<Benutzerdefiniert>", true, false));
  EXPECT_EQ(SkinFileText(),
            "[Ocean]\r\nSKIN_R=1\r\n\r\n"
            "[<Benutzerdefiniert>--anna]\r\nSKIN_R=40\r\nSKIN_G=50\r\nSKIN_B=60\r\n"
            "SKIN_Name=<Benutzerdefiniert>\r\nChangeFont=1\r\nNewFont=Microsoft Sans Serif\r\n"
            "\r\n" +
                std::string(kRemarks));
  TColor color = 0;
  bool font = false;
  EXPECT_TRUE(GetSkinParamsByName("<Benutzerdefiniert>", color, font));
  EXPECT_EQ(color, Rgb(40, 50, 60));
}

TEST_F(SkinIni, ChangeColorIsTheUsersSwitch) {
  WriteSkinFile("[MainSetting]\r\nChangeColor=1\r\n");
  EXPECT_TRUE(GetCheckBoxAktiv());
  sWinUserName = "bert";
  // The click writes only bert's own form, so anna still reads the shared ChangeColor=1.
  ASSERT_TRUE(CheckBoxAktivClick_(false));
  EXPECT_FALSE(GetCheckBoxAktiv());
  sWinUserName = "anna";
  EXPECT_TRUE(GetCheckBoxAktiv());
  // back to what the file first held: written all the same
  ASSERT_TRUE(CheckBoxAktivClick_(true));
  // The first write matches what anna already read from the shared section, yet her section is
  // still created; this save appends no remarks.
  ASSERT_TRUE(CheckBoxAktivClick_(false));
  EXPECT_FALSE(GetCheckBoxAktiv());
  EXPECT_EQ(SkinFileText(),
            "[MainSetting]\r\nChangeColor=1\r\n\r\n[MainSetting--bert]\r\nChangeColor=0\r\n\r\n"
            "[MainSetting--anna]\r\nChangeColor=0\r\n");
}

TEST_F(SkinIni, EveryWriteStartsFromTheFileOnDisk) {
  WriteSkinFile("[MainSetting]\r\nChangeColor=1\r\n");
  TColor color = 0;
  bool font = false;
  std::string name;
  // The cached object now holds the file as read here, before the other program's writes.
  ASSERT_TRUE(GetSkinParams(color, font, name));  // the object stays open with what it read

  // another program writes its user's section meanwhile
  {
    TzolmMemIniFile other(SkinFile().string());
    other.WriteInteger("MainSetting--bert", "SKIN_R", 77);
    ASSERT_TRUE(other.UpdateFile());
  }
  // The save starts from the disk, so bert's SKIN_R=77 survives, and the reread after it sees
  // "Ocean".
  ASSERT_TRUE(SetSkinParams(1, 2, 3, "Ocean", false, false));
  ASSERT_TRUE(GetSkinParams(color, font, name));
  EXPECT_EQ(name, "Ocean");
  {
    TzolmMemIniFile other(SkinFile().string());
    other.WriteBool("MainSetting--bert", "ChangeColor", true);
    ASSERT_TRUE(other.UpdateFile());
  }
  ASSERT_TRUE(CheckBoxAktivClick_(true));

  TzolmMemIniFile result(SkinFile().string());
  EXPECT_EQ(result.ReadInteger("MainSetting--bert", "SKIN_R", 0), 77);
  EXPECT_TRUE(result.ReadBool("MainSetting--bert", "ChangeColor", false));
  EXPECT_EQ(result.ReadInteger("MainSetting--anna", "SKIN_G", 0), 2);
  EXPECT_TRUE(result.ReadBool("MainSetting--anna", "ChangeColor", false));
  EXPECT_TRUE(result.ReadBool("MainSetting", "ChangeColor", false));
}

}  // namespace
