/*
 * Tests the in-memory INI file from the bytes it reads to the bytes it writes. TMemIniFile is
 * checked on hand-written and odd files, on keeping each line in place, and on where new keys and
 * sections go. TzolmMemIniFile is checked on German-format numbers, truth words, quoted strings,
 * writing only after a change, repairing file names, read-only files and folders, and saves that
 * replace the file. Tests build files in a per-test folder through the included support helpers
 * and read the message boxes and dialogs back through TakeBoxes and TakeDlgs. Answers are queued
 * in ScriptedAnswers before the call that asks, and format settings are set through
 * SetFormatSettingsProvider before an object is built.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/core/PathFuncs.h"
#include "base/core/zolmMeminifiles.h"
#include "tests/base/inifile/IniTestSupport.h"

using MemIni = IniTest;
using ZolmIni = IniTest;

namespace {

// A hand-written file: odd spacing and case, comments, a line that is no key, mixed line ends.
const std::string kHandWritten =
    "; Skin of the admin program\r\n"
    "\r\n"
    "  [ Farben ]  \r\n"
    "Hintergrund = 0,5   \r\n"
    "; Vordergrund=kein Schlüssel\r\n"
    "# auch=kein Schlüssel\r\n"
    "eine Zeile ohne Gleichheitszeichen\n"
    "VORDERGRUND=ja\r"
    "Leer=\r\n"
    "Titel = Grüne Wiese = schön \r\n"
    "\r\n"
    "[Leer]\n";

// Gives every line end as CR LF, the way the written text is expected. A CR directly followed by
// LF is skipped so that the LF alone yields the pair, and any lone CR or LF becomes CR LF; for
// example "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n". Text with no line end at its end gets none
// added.
std::string WithCrLf(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') continue;
    if (Text[i] == '\r' || Text[i] == '\n')
      out += "\r\n";
    else
      out += Text[i];
  }
  return out;
}

}  // namespace

// --- the base class: layout and plain operations ---

TEST_F(MemIni, ReadsAHandWrittenFile) {
  WriteFile(Dir() / "skin.ini", kHandWritten);
  TMemIniFile ini(PathIn("skin.ini"));

  // The blanks inside and around "  [ Farben ]  " are dropped from the section name. The comment
  // and the blank line before the first header belong to no section, so only two names are listed.
  EXPECT_THAT(ini.ReadSections(), ::testing::ElementsAre("Farben", "Leer"));
  // Lines starting with ';' or '#' and the line without '=' are not keys. The lone CR after
  // "VORDERGRUND=ja" still ends that line, so "VORDERGRUND" and "Leer" are separate keys. "farben"
  // finds "Farben" without regard to case.
  EXPECT_THAT(ini.ReadSection("farben"),
              ::testing::ElementsAre("Hintergrund", "VORDERGRUND", "Leer", "Titel"));
  EXPECT_TRUE(ini.SectionExists("LEER"));
  // "[Leer]" is the last line and has no keys under it, so the section exists but lists nothing.
  // "Skin" is named only in a comment and is no section.
  EXPECT_TRUE(ini.ReadSection("Leer").empty());
  EXPECT_FALSE(ini.SectionExists("Skin"));

  struct Case {
    std::string section, key, value;
  };
  // Each case is section, key and the expected result with the default "default". Blanks around
  // names are trimmed before the compare. A value is cut only at its first '=', so later '=' stay
  // in it, and its trailing blanks are trimmed. Comment and non-key lines never match, even when
  // asked for by their full text.
  const Case cases[] = {
      {"farben", "hintergrund", "0,5"},
      {" FARBEN ", " Vordergrund ", "ja"},
      {"Farben", "Leer", ""},
      {"Farben", "Titel", "Grüne Wiese = schön"},
      {"Farben", "; Vordergrund", "default"},
      {"Farben", "# auch", "default"},
      {"Farben", "eine Zeile ohne Gleichheitszeichen", "default"},
      {"Leer", "Hintergrund", "default"},
      {"Farbe", "Hintergrund", "default"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
  // An empty value still counts as present. "Vordergrundx" shows that a name must match whole, not
  // as a prefix.
  EXPECT_TRUE(ini.ValueExists("Farben", "LEER"));
  EXPECT_FALSE(ini.ValueExists("Farben", "Vordergrundx"));

  // every line kept in its place; only the line ends are now CR LF
  EXPECT_EQ(ini.Text(), WithCrLf(kHandWritten));
}

TEST_F(MemIni, ChangesTouchOnlyTheirLines) {
  WriteFile(Dir() / "skin.ini", kHandWritten);
  TMemIniFile ini(PathIn("skin.ini"));
  ini.WriteString("FARBEN", "hintergrund", "0,75");   // spelling and spacing of the line kept
  ini.WriteString("Farben", "Neu", "1");              // after the last key of the section
  ini.WriteString("leer", "Erster", "a b");           // into the empty section
  ini.WriteString("Schrift", "Name", "DejaVu Sans");  // a new section at the end
  // UpdateFile writes the whole content to the path the object was opened with. The expected bytes
  // show the new key placed before the blank line that ends its section, and the new section
  // preceded by one blank line.
  ini.UpdateFile();

  // Only "Hintergrund" gets a new value. It keeps its " = " spacing but loses the trailing blanks
  // of the old value. Every other line, including comments, the line without '=' and the trailing
  // blank after "schön", stays as it was except for its line end.
  const std::string expected =
      "; Skin of the admin program\r\n"
      "\r\n"
      "  [ Farben ]  \r\n"
      "Hintergrund = 0,75\r\n"
      "; Vordergrund=kein Schlüssel\r\n"
      "# auch=kein Schlüssel\r\n"
      "eine Zeile ohne Gleichheitszeichen\r\n"
      "VORDERGRUND=ja\r\n"
      "Leer=\r\n"
      "Titel = Grüne Wiese = schön \r\n"
      "Neu=1\r\n"
      "\r\n"
      "[Leer]\r\n"
      "Erster=a b\r\n"
      "\r\n"
      "[Schrift]\r\n"
      "Name=DejaVu Sans\r\n";
  EXPECT_EQ(ReadFile(Dir() / "skin.ini"), expected);
}

TEST_F(MemIni, WritesANewFileByteExact) {
  TMemIniFile ini(PathIn("new.ini"));
  // The path does not exist yet, so the content starts empty; nothing is created before
  // UpdateFile.
  EXPECT_EQ(ini.Text(), "");
  ini.WriteString("Allgemein", "Name", "Blau");
  // The expected text shows integers in plain decimal and truth values as 1 and 0.
  ini.WriteInteger("Allgemein", "Breite", -12);
  ini.WriteBool("Allgemein", "Aktiv", true);
  ini.WriteBool("Allgemein", "Versteckt", false);
  // The blanks around this value are written as given ("Wert= innen "); a read trims them, as the
  // check on "Wert" below shows.
  ini.WriteString("Zweiter", "Wert", " innen ");
  // Section and key given in other cases reach the existing line. "Name" keeps its first spelling
  // and its place, and only its value changes.
  ini.WriteString("allgemein", "NAME", "Grün");
  ini.UpdateFile();
  // One blank line goes before each new section that follows other content and none before the
  // first, so a new file starts directly with its header.
  EXPECT_EQ(ReadFile(Dir() / "new.ini"),
            "[Allgemein]\r\n"
            "Name=Grün\r\n"
            "Breite=-12\r\n"
            "Aktiv=1\r\n"
            "Versteckt=0\r\n"
            "\r\n"
            "[Zweiter]\r\n"
            "Wert= innen \r\n");
  // what was written reads back as written, except the blanks around a value
  TMemIniFile again(PathIn("new.ini"));
  EXPECT_EQ(again.ReadString("ALLGEMEIN", "name", ""), "Grün");
  EXPECT_EQ(again.ReadInteger("Allgemein", "Breite", 0), -12);
  EXPECT_TRUE(again.ReadBool("Allgemein", "Aktiv", false));
  EXPECT_FALSE(again.ReadBool("Allgemein", "Versteckt", true));
  EXPECT_EQ(again.ReadString("Zweiter", "Wert", ""), "innen");
  // Producing the text again from the file just written gives the same bytes, so the layout
  // survives a round trip.
  EXPECT_EQ(again.Text(), ini.Text());
}

TEST_F(MemIni, OddFilesReadWithoutHarm) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> sections;
    std::string text;
  };
  // Each case gives file bytes, the sections they list and the text written back. A UTF-8
  // byte-order mark is dropped, and a second header with an equal name adds its lines to the first
  // section. A missing final line end is added. Lines before any header are kept but form no
  // section, and "[]" is a section with an empty name. The NUL case passes the length 11 so that
  // the string keeps the bytes after the NUL.
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF[A]\nk=v\n", {"A"}, "[A]\r\nk=v\r\n"},
      {"section named twice joins the first",
       "[A]\r\na=1\r\n[B]\r\nb=1\r\n[a]\r\nc=1\r\n",
       {"A", "B"},
       "[A]\r\na=1\r\nc=1\r\n[B]\r\nb=1\r\n"},
      {"no line end at the end", "[A]\r\nk=v", {"A"}, "[A]\r\nk=v\r\n"},
      {"only comments", "; nur\r\n", {}, "; nur\r\n"},
      {"keys before any section", "k=v\r\n[A]\r\n", {"A"}, "k=v\r\n[A]\r\n"},
      {"empty brackets and a NUL",
       std::string("[]\r\nx\0y=1\r\n", 11),
       {""},
       std::string("[]\r\nx\0y=1\r\n", 11)},
      {"binary garbage",
       std::string("\xFF\xFE\x00[\r\r\n=\n]", 10),
       {},
       std::string("\xFF\xFE\x00[\r\n\r\n=\r\n]\r\n", 14)},
  };
  // The same path is written again for each case and read by a new object, so no state carries
  // over between cases. In the last case "\r\r\n" makes two line ends and a lone "[" or "]" is no
  // header, so no section is listed. Each of the four line ends becomes CR LF, which gives 14
  // bytes.
  for (const Case& c : cases) {
    WriteFile(Dir() / "odd.ini", c.bytes);
    TMemIniFile ini(PathIn("odd.ini"));
    EXPECT_EQ(ini.ReadSections(), c.sections) << c.name;
    EXPECT_EQ(ini.Text(), c.text) << c.name;
  }
  // a key that appears twice: the first one counts, and is listed once
  WriteFile(Dir() / "twice.ini", "[A]\r\nk=1\r\nK=2\r\n");
  TMemIniFile twice(PathIn("twice.ini"));
  EXPECT_EQ(twice.ReadString("A", "k", ""), "1");
  EXPECT_THAT(twice.ReadSection("A"), ::testing::ElementsAre("k"));
  // Deleting by "K" removes every line whose key equals it, both "k" and "K". Afterwards no value
  // is left, rather than the second line surfacing.
  twice.DeleteKey("A", "K");
  EXPECT_FALSE(twice.ValueExists("A", "k"));
}

TEST_F(MemIni, MissingOrUnreadableFiles) {
  // A folder named like an INI file, a missing file and an empty path all read as empty content
  // without an error.
  fs::create_directories(Dir() / "folder.ini");
  EXPECT_EQ(TMemIniFile(PathIn("missing.ini")).Text(), "");
  EXPECT_EQ(TMemIniFile(PathIn("folder.ini")).Text(), "");
  EXPECT_EQ(TMemIniFile("").Text(), "");
  // A named pipe, created with mode 0600, is expected to make the constructor throw
  // std::runtime_error instead of giving empty content.
  ASSERT_EQ(::mkfifo(PathIn("pipe.ini").c_str(), 0600), 0);
  EXPECT_THROW(TMemIniFile(PathIn("pipe.ini")), std::runtime_error);
}

TEST_F(MemIni, SectionAndKeyOperations) {
  TMemIniFile ini(PathIn("ops.ini"));
  ini.SetText("[A]\r\na=1\r\nb=2\r\n\r\n[B]\r\nc=3\r\n");
  // Values come as "key=value" in file order, and the section is found by "a" without regard to
  // case.
  EXPECT_THAT(ini.ReadSectionValues("a"), ::testing::ElementsAre("a=1", "b=2"));

  // Section and key are given in other cases than in the file, yet "a" is removed and "b" stays.
  ini.DeleteKey("a", "A");
  EXPECT_FALSE(ini.ValueExists("A", "a"));
  EXPECT_TRUE(ini.ValueExists("A", "b"));
  // A section that does not exist leaves the content unchanged, and the call must not throw.
  ini.DeleteKey("missing", "a");  // nothing to delete

  // Erasing "B" removes its header and its lines. The blank line before it belongs to section A
  // and stays, which gives the trailing "\r\n\r\n" below.
  ini.EraseSection("b");
  EXPECT_THAT(ini.ReadSections(), ::testing::ElementsAre("A"));
  EXPECT_EQ(ini.Text(), "[A]\r\nb=2\r\n\r\n");

  std::vector<std::string> lines;
  // Lines come without their line ends, and the blank line comes as an empty string.
  ini.GetStrings(lines);
  EXPECT_THAT(lines, ::testing::ElementsAre("[A]", "b=2", ""));
  // An element holding a line break is split into its lines, so "[Z]\r\nz=2" becomes a section and
  // its key.
  ini.SetStrings({"[X]", "y=1", "[Z]\r\nz=2"});
  EXPECT_EQ(ini.ReadString("z", "Z", ""), "2");
  EXPECT_EQ(ini.ReadString("x", "Y", ""), "1");

  // Text of only blanks and line ends gives empty content, not kept blank lines.
  ini.SetText(" \r\n\t ");
  EXPECT_EQ(ini.Text(), "");
  ini.WriteString("A", "k", "v");
  // Clear empties the content, including sections written since the last SetText.
  ini.Clear();
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_EQ(ini.Text(), "");
}

TEST_F(MemIni, NamesThatCannotBeWrittenAreRefused) {
  TMemIniFile ini(PathIn("names.ini"));
  // Each pair would not read back as the same section or key: an empty or blank section, a line
  // break in a name, an empty key, a key holding '=', one starting with ';', '#' or '[', or one
  // ending in a line break. Each write must throw std::invalid_argument.
  const std::pair<std::string, std::string> bad[] = {
      {"", "k"},    {"  ", "k"}, {"A\r\nB", "k"}, {"A", ""},    {"A", "k=v"},
      {"A", "; k"}, {"A", "#k"}, {"A", "[k"},     {"A", "k\n"},
  };
  for (const auto& [section, key] : bad)
    EXPECT_THROW(ini.WriteString(section, key, "v"), std::invalid_argument)
        << section << "/" << key;
  // None of the refused writes left anything behind, not even an empty section header.
  EXPECT_EQ(ini.Text(), "");

  // a line break inside a value would split the line: it becomes a blank
  ini.WriteString("A", "k", "eins\r\nzwei");
  // Each of CR and LF is replaced by one blank, so "\r\n" turns into two blanks.
  EXPECT_EQ(ini.Text(), "[A]\r\nk=eins  zwei\r\n");
}

namespace {

// Names of a file of the old system, in Windows-1252 ("\x65" is an "e"), and their UTF-8
// spellings: read as UTF-8, "Größe" and "Grüße" would be one name, "Ärger" and "Örger" too.
const std::string kGroesse = "Gr\xF6\xDF\x65";
const std::string kGruesse = "Gr\xFC\xDF\x65";
const std::string kAerger = "\xC4rger";
const std::string kOerger = "\xD6rger";
const std::string kGroesseUtf8 = "Gr\xC3\xB6\xC3\x9F\x65";
const std::string kGruesseUtf8 = "Gr\xC3\xBC\xC3\x9F\x65";
const std::string kGreen = "Gr\xFCn \x80";  // a value that is no UTF-8

// Four sections, and two keys apart likewise.
const std::string kWindows1252File =
    "; Ma\xDF\x65 aus dem alten System\r\n"
    "[Gr\xF6\xDF\x65]\r\n"
    "k=1\r\n"
    "Gr\xF6\xDF\x65=klein\r\n"
    "Gr\xFC\xDF\x65 = herzlich\r\n"
    "\r\n"
    "[ Gr\xFC\xDF\x65 ]\r\n"
    "k=2\r\n"
    "Farbe=Gr\xFCn \x80\r\n"
    "\r\n"
    "[\xC4rger]\r\n"
    "k=3\r\n"
    "\r\n"
    "[\xD6rger]\r\n"
    "k=4\r\n";

}  // namespace

TEST_F(MemIni, NamesInWindows1252StayApart) {
  WriteFile(Dir() / "alt.ini", kWindows1252File);
  TMemIniFile ini(PathIn("alt.ini"));
  // The Windows-1252 names, whose bytes are no UTF-8, stay four sections. The listed names keep
  // their bytes as in the file, and the blanks of "[ Gr..e ]" are trimmed.
  EXPECT_THAT(ini.ReadSections(), ::testing::ElementsAre(kGroesse, kGruesse, kAerger, kOerger));

  struct Case {
    std::string section, key, value;
  };
  // The default "-" marks a value that was not found. kGruesse is a key in kGroesse's section, but
  // kGroesse is no key in kGruesse's section. Other cases and the UTF-8 spellings of the same
  // characters reach the same sections, while "Grosse", with a plain o and ss, reaches none.
  const Case cases[] = {
      // each section's keys, by the names as in the file
      {kGroesse, "k", "1"},
      {kGruesse, "k", "2"},
      {kAerger, "k", "3"},
      {kOerger, "k", "4"},
      {kGroesse, kGroesse, "klein"},
      {kGroesse, kGruesse, "herzlich"},
      {kGruesse, kGroesse, "-"},
      // a value as its bytes are in the file
      {kGruesse, "Farbe", kGreen},
      // other cases in Windows-1252
      {"GR\xD6\xDF\x45", "K", "1"},
      {"\xE4RGER", "k", "3"},
      {"\xF6rger", "k", "4"},
      // the UTF-8 spellings
      {"gr\xC3\xB6\xC3\x9F\x65", "k", "1"},
      {"GR\xC3\x9C\xC3\x9F\x45", "k", "2"},
      {"\xC3\xA4rger", "k", "3"},
      {"\xC3\x96RGER", "k", "4"},
      {kGroesseUtf8, kGruesseUtf8, "herzlich"},
      {"Grosse", "k", "-"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "-"), c.value) << c.section << "/" << c.key;
  EXPECT_THAT(ini.ReadSection(kGroesse), ::testing::ElementsAre("k", kGroesse, kGruesse));
  // Values come back as their bytes, so kGreen, which is no UTF-8, is returned unchanged.
  EXPECT_THAT(ini.ReadSectionValues(kGruesse), ::testing::ElementsAre("k=2", "Farbe=" + kGreen));

  // changes elsewhere leave every other line as its bytes were, both headers too
  ini.WriteString("\xC3\x84rger", "K", "30");
  // Both names in UTF-8 still remove the kGruesse key line from kGroesse's section, as the
  // expected text shows.
  ini.DeleteKey(kGroesseUtf8, kGruesseUtf8);
  // The file ends with a key line, so the new section follows one added blank line.
  ini.WriteString("Neu", "Wert", "1");
  ini.UpdateFile();
  const std::string expected =
      "; Ma\xDF\x65 aus dem alten System\r\n"
      "[Gr\xF6\xDF\x65]\r\n"
      "k=1\r\n"
      "Gr\xF6\xDF\x65=klein\r\n"
      "\r\n"
      "[ Gr\xFC\xDF\x65 ]\r\n"
      "k=2\r\n"
      "Farbe=Gr\xFCn \x80\r\n"
      "\r\n"
      "[\xC4rger]\r\n"
      "k=30\r\n"
      "\r\n"
      "[\xD6rger]\r\n"
      "k=4\r\n"
      "\r\n"
      "[Neu]\r\n"
      "Wert=1\r\n";
  EXPECT_EQ(ReadFile(Dir() / "alt.ini"), expected);
  // A new object reading the saved bytes finds the same values and the same text, so the names
  // still stay apart after a save.
  TMemIniFile again(PathIn("alt.ini"));
  EXPECT_EQ(again.ReadString(kGruesse, "k", "-"), "2");
  EXPECT_EQ(again.ReadString(kGroesse, kGroesse, "-"), "klein");
  EXPECT_EQ(again.Text(), expected);
}

// Where a new key goes after deletes: after the last key left, else after the last line that is
// not blank; and a new section after sections were erased.
TEST_F(MemIni, NewKeysAfterDeletesGoWhereTheyAlwaysWent) {
  using TEdit = std::function<void(TMemIniFile&)>;
  // Each helper wraps one edit as a TEdit so that a case can list its edits in order; del works
  // only on section "A", and write always writes "9".
  auto del = [](const char* Key) { return TEdit([=](TMemIniFile& I) { I.DeleteKey("A", Key); }); };
  auto write = [](const char* Section, const char* Key) {
    return TEdit([=](TMemIniFile& I) { I.WriteString(Section, Key, "9"); });
  };
  auto erase = [](const char* Section) {
    return TEdit([=](TMemIniFile& I) { I.EraseSection(Section); });
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<TEdit> edits;
    std::string expected;
  };
  // First case: deleting "b" leaves "a=1" as the last key, so "n" goes right after it and before
  // the comment, not at the section's end. Second case: deleting "a" also removes "A=3", so "n"
  // follows "b=2". Third case: after "c" and "b" are gone, "n" follows "a" and "m" follows "n",
  // ahead of both comments.
  const Case cases[] = {
      {"the last key deleted: after the one before it, ahead of the comment",
       "[A]\r\na=1\r\n; Notiz\r\nb=2\r\n\r\n[B]\r\nc=3\r\n",
       {del("b"), write("A", "n")},
       "[A]\r\na=1\r\nn=9\r\n; Notiz\r\n\r\n[B]\r\nc=3\r\n"},
      {"the last key is the second line of a key named twice",
       "[A]\r\nb=2\r\na=1\r\n; Notiz\r\nA=3\r\n\r\n",
       {del("a"), write("A", "n")},
       "[A]\r\nb=2\r\nn=9\r\n; Notiz\r\n\r\n"},
      {"deleted from the end one after the other",
       "[A]\r\na=1\r\n;1\r\nb=2\r\n;2\r\nc=3\r\n",
       {del("c"), del("b"), write("A", "n"), write("A", "m")},
       "[A]\r\na=1\r\nn=9\r\nm=9\r\n;1\r\n;2\r\n"},
      {"a new key deleted, another written, an older one deleted",
       "[A]\r\na=1\r\n; Notiz\r\n",
       {write("A", "n"), del("n"), write("A", "m"), del("a"), write("A", "o")},
       "[A]\r\nm=9\r\no=9\r\n; Notiz\r\n"},
      {"every key deleted: after the last line that is not blank",
       "[A]\r\na=1\r\n; Notiz\r\nb=2\r\n\r\n[B]\r\n",
       {del("a"), del("b"), write("A", "n")},
       "[A]\r\n; Notiz\r\nn=9\r\n\r\n[B]\r\n"},
      {"every key deleted and no other line: at the top",
       "[A]\r\na=1\r\n\r\n[B]\r\n",
       {del("a"), write("A", "n")},
       "[A]\r\nn=9\r\n\r\n[B]\r\n"},
      {"sections erased from the middle and the end, then new ones",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\nc=1\r\n",
       {erase("b"), erase("C"), write("D", "d"), write("B", "b")},
       "[A]\r\na=1\r\n\r\n[D]\r\nd=9\r\n\r\n[B]\r\nb=9\r\n"},
  };
  for (const Case& c : cases) {
    // Each case starts from a new object with an empty path, filled by SetText, so nothing is read
    // from or written to disk.
    TMemIniFile ini("");
    ini.SetText(c.text);
    for (const TEdit& edit : c.edits)
      edit(ini);
    // Last case: erasing "b" and "C" leaves A with its blank line. "D" then follows that blank
    // line without adding another, and "B" is new at the end rather than back at its old place.
    EXPECT_EQ(ini.Text(), c.expected) << c.name;
  }
}

TEST_F(MemIni, ReadIntegerAcceptsDecimalAndHex) {
  TMemIniFile ini(PathIn("int.ini"));
  struct Case {
    std::string text;
    int32_t value;
  };
  // Decimal takes an optional sign. Hex takes '$' or "0x", and a minus before '$' negates it, so
  // "-$10" gives -16. Hex is read as 32 bits, so "$FFFFFFFF" gives -1. Decimal past the int32
  // range, hex past 32 bits, trailing text, a comma, a bare "0x", an empty value or a blank after
  // the sign all give the default -99.
  const Case cases[] = {
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"$FF", 255},
      {"0x1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", -99},
      {"$100000000", -99},
      {"12abc", -99},
      {"1,5", -99},
      {"0x", -99},
      {"", -99},
      {"- 1", -99},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same key, so only the current text is read.
    ini.WriteString("I", "v", c.text);
    EXPECT_EQ(ini.ReadInteger("I", "v", -99), c.value) << c.text;
  }
  EXPECT_EQ(ini.ReadInteger("I", "missing", 5), 5);
}

// --- numbers in the German format ---

TEST_F(ZolmIni, FloatsTravelBetweenLocales) {
  using TProvider = TFormatSettings (*)();
  struct Locales {
    const char* name;
    TProvider writer;
    TProvider reader;
  };
  const Locales locales[] = {{"English to German", &EnglishSettings, &GermanSettings},
                             {"German to English", &GermanSettings, &EnglishSettings}};
  // Exponent-sized values, 0.1 + 0.2 and the smallest normal double are compared with exact
  // equality, so the written text must carry enough digits to read back the same double.
  const double values[] = {
      0.5,       1234.5,       -0.125, 1e-7,   1e20,
      0.1 + 0.2, 123456789.25, 1e-5,   -3e300, std::numeric_limits<double>::min()};
  for (const Locales& l : locales) {
    // The writer's settings are set before the object is built and writes, and the reader's
    // settings before the second object reads.
    SetFormatSettingsProvider(l.writer);
    {
      TzolmMemIniFile ini(PathIn("float.ini"));
      for (size_t i = 0; i < std::size(values); ++i)
        ini.WriteFloat("F", "v" + std::to_string(i), values[i]);
      // The inner block ends the writer before the bytes are read, and its UpdateFile must report
      // success.
      ASSERT_TRUE(ini.UpdateFile());
    }
    const std::string bytes = ReadFile(Dir() / "float.ini");
    // Whichever locale wrote, 1234.5 is "1234,5" with no thousands separator. No '.' appears
    // anywhere, so the values written with an exponent use the comma too.
    EXPECT_NE(bytes.find("v1=1234,5\r\n"), std::string::npos) << l.name << "\n" << bytes;
    EXPECT_NE(bytes.find("v0=0,5\r\n"), std::string::npos) << l.name;
    EXPECT_EQ(bytes.find('.'), std::string::npos) << l.name << ": no point anywhere\n" << bytes;

    SetFormatSettingsProvider(l.reader);
    TzolmMemIniFile ini(PathIn("float.ini"));
    for (size_t i = 0; i < std::size(values); ++i)
      EXPECT_EQ(ini.ReadFloat("F", "v" + std::to_string(i), -1), values[i]) << l.name << " " << i;
    // Removing the file lets the next locale pair start from a missing file.
    fs::remove(Dir() / "float.ini");
  }
}

TEST_F(ZolmIni, FloatTextsReadStrictlyInTheGermanFormat) {
  // English settings are active, yet the derived class reads and writes only the comma, not the
  // program's separators.
  SetFormatSettingsProvider(&EnglishSettings);
  TzolmMemIniFile ini(PathIn("f.ini"));
  struct Case {
    std::string text;
    double value;
  };
  // Only a comma separates decimals, and an 'E' exponent and a leading '+' are accepted. A point,
  // a thousands separator, trailing text, a value beyond the range of double like "1e999", a lone
  // comma and a doubled sign all give the default -1.
  const Case cases[] = {
      {"0,5", 0.5},   {"-1,25E3", -1250}, {"+2", 2},   {"1E-6", 1e-6},
      {"1.5", -1},    {"1.234,5", -1},    {"abc", -1}, {"", -1},
      {"1,5 kg", -1}, {"1e999", -1},      {",", -1},   {"++1", -1},
  };
  for (const Case& c : cases) {
    ini.WriteString("F", "v", c.text);
    EXPECT_EQ(ini.ReadFloat("F", "v", -1), c.value) << c.text;
  }
  // the base class uses the program's separators as they are: here a decimal point
  TMemIniFile plain(PathIn("plain.ini"));
  plain.WriteFloat("F", "v", 1234.5);
  // The base class writes "1234.5" under these settings, and its ReadFloat gives the default for
  // the German "1234,5".
  EXPECT_EQ(plain.ReadString("F", "v", ""), "1234.5");
  plain.WriteString("F", "w", "1234,5");
  EXPECT_EQ(plain.ReadFloat("F", "w", -1), -1);
}

namespace {
// Its string access fails, as a disk or memory failure would.
class TFailingIni : public TzolmMemIniFile {
 public:
  using TzolmMemIniFile::TzolmMemIniFile;
  // Both overrides throw, so the numeric reads and writes of TzolmMemIniFile, which reach them,
  // fail partway through.
  std::string ReadString(const std::string&, const std::string&, const std::string&) override {
    throw std::runtime_error("read failed");
  }
  void WriteString(const std::string&, const std::string&, const std::string&) override {
    throw std::runtime_error("write failed");
  }
};
}  // namespace

TEST_F(ZolmIni, SeparatorsAreRestoredAfterEveryNumericCall) {
  SetFormatSettingsProvider(&EnglishSettings);
  // The English separators are checked first, so that a separator a call changes and leaves behind
  // would show in the checks below.
  ASSERT_EQ(GetDecimalSeparator(), u'.');
  ASSERT_EQ(GetThousandSeparator(), u',');

  struct Op {
    const char* name;
    std::function<void(TzolmMemIniFile&)> call;
  };
  const Op ops[] = {
      {"ReadInteger", [](TzolmMemIniFile& i) { i.ReadInteger("S", "x", 0); }},
      {"WriteInteger", [](TzolmMemIniFile& i) { i.WriteInteger("S", "x", 5); }},
      {"ReadFloat", [](TzolmMemIniFile& i) { i.ReadFloat("S", "x", 0); }},
      {"WriteFloat", [](TzolmMemIniFile& i) { i.WriteFloat("S", "x", 0.5); }},
  };
  TzolmMemIniFile ini(PathIn("sep.ini"));
  TFailingIni failing(PathIn("sep.ini"));
  for (const Op& op : ops) {
    // Each numeric call runs once normally and once on the failing object. After both, the
    // separators must again be '.' and ',', even when the call ended by an exception.
    op.call(ini);
    EXPECT_EQ(GetDecimalSeparator(), u'.') << op.name;
    EXPECT_EQ(GetThousandSeparator(), u',') << op.name;

    EXPECT_THROW(op.call(failing), std::runtime_error) << op.name;
    EXPECT_EQ(GetDecimalSeparator(), u'.') << op.name << " failing";
    EXPECT_EQ(GetThousandSeparator(), u',') << op.name << " failing";
  }
  // a text that is no number gives the default and restores them too
  ini.WriteString("S", "x", "kein Wert");
  // Both reads fall back to their defaults on the text that is no number.
  EXPECT_EQ(ini.ReadFloat("S", "x", 7.5), 7.5);
  EXPECT_EQ(ini.ReadInteger("S", "x", 7), 7);
  EXPECT_EQ(GetDecimalSeparator(), u'.');
  EXPECT_EQ(GetThousandSeparator(), u',');
}

// --- truth values and quoted strings ---

TEST_F(ZolmIni, ReadBoolTakesSeveralWords) {
  TzolmMemIniFile ini(PathIn("bool.ini"));
  struct Case {
    std::string value;
    bool result;
  };
  // "ja", "J", "X", "Yes", "y", "wahr", "TRUE" and "1" are true in any case. A word must match
  // whole, so "jaa" is false. The default is the opposite of the result, so "2" gives false, not
  // the default.
  const Case words[] = {{"ja", true},   {"JA", true},     {"J", true},     {"X", true},
                        {"x", true},    {"Yes", true},    {"y", true},     {"wahr", true},
                        {"TRUE", true}, {"1", true},      {"nein", false}, {"0", false},
                        {"no", false},  {"false", false}, {"2", false},    {"jaa", false}};
  for (const Case& c : words) {
    ini.WriteString("B", "v", c.value);
    EXPECT_EQ(ini.ReadBool("B", "v", !c.result), c.result) << c.value;
  }
  // an empty value and a missing key give the default
  ini.WriteString("B", "leer", "");
  for (bool def : {true, false}) {
    // An empty value gives the default, unlike an unknown word such as "2", which gives false.
    EXPECT_EQ(ini.ReadBool("B", "leer", def), def);
    EXPECT_EQ(ini.ReadBool("B", "fehlt", def), def);
    EXPECT_EQ(ini.ReadBool("Fehlt", "v", def), def);
  }
  // the base class's own writing reads back
  ini.WriteBool("B", "w", true);
  // WriteBool writes 1 and 0, which this ReadBool takes as true and false.
  EXPECT_TRUE(ini.ReadBool("B", "w", false));
  ini.WriteBool("B", "w", false);
  EXPECT_FALSE(ini.ReadBool("B", "w", true));
}

TEST_F(ZolmIni, QuotedStrings) {
  TzolmMemIniFile ini(PathIn("quoted.ini"));
  struct Case {
    std::string stored;
    char quote;
    std::string read;
  };
  // A value starting with the given quote is read up to its closing quote, and a doubled quote
  // inside stands for one. Text after the closing quote is dropped. A value with no closing quote,
  // or one starting with another character, comes back as stored.
  const Case cases[] = {
      {"\"\"", '"', ""},         {"abc", '"', "abc"},
      {"\"a b\"", '"', "a b"},   {"\"a\"\"b\"", '"', "a\"b"},
      {"\"a\" rest", '"', "a"},  {"\"never closed", '"', "\"never closed"},
      {"'it''s'", '\'', "it's"}, {"''", '\'', ""},
      {"\"x\"", '\'', "\"x\""},
  };
  for (const Case& c : cases) {
    ini.WriteString("Q", "v", c.stored);
    EXPECT_EQ(ini.ReadStringQuoted("Q", "v", "default", c.quote), c.read) << c.stored;
  }
  EXPECT_EQ(ini.ReadStringQuoted("Q", "fehlt", "default", '"'), "default");
  // The default passes through the same unquoting, so "\"d\"" gives d.
  EXPECT_EQ(ini.ReadStringQuoted("Q", "fehlt", "\"d\"", '"'), "d");

  // writing keeps blanks and quotes through a file
  const std::string values[] = {"  innen  ", "sagt \"hallo\"", "", "\"", "a=b;c"};
  for (size_t i = 0; i < std::size(values); ++i)
    ini.WriteStringQuoted("W", "v" + std::to_string(i), values[i], '"');
  // Writing wraps the value in quotes and doubles each quote inside, so the blanks at its ends
  // survive the trimming that a read does.
  EXPECT_EQ(ini.ReadString("W", "v1", ""), "\"sagt \"\"hallo\"\"\"");
  ASSERT_TRUE(ini.UpdateFile());
  TzolmMemIniFile again(PathIn("quoted.ini"));
  // A new object reads the saved file, so the quoting must survive the file too, including an
  // empty value and a lone quote character.
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(again.ReadStringQuoted("W", "v" + std::to_string(i), "?", '"'), values[i]) << i;
}

// --- writing only when changed ---

TEST_F(ZolmIni, UpdateFileWritesOnlyWhenTheContentChanged) {
  const std::string original = "[A]\r\nk=1\r\n";
  WriteFile(Dir() / "a.ini", original);
  TzolmMemIniFile ini(PathIn("a.ini"));

  // unchanged: nothing written (what others wrote meanwhile survives)
  WriteFile(Dir() / "a.ini", "changed behind its back");
  // UpdateFile compares the content with what was loaded, not with the file on disk. It reports
  // success and leaves the outside change in place.
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(Dir() / "a.ini"), "changed behind its back");

  // the same value written again is no change
  ini.WriteString("a", "K", "1");
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(Dir() / "a.ini"), "changed behind its back");

  // A real change is written and replaces the outside text.
  ini.WriteString("A", "k", "2");
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(Dir() / "a.ini"), "[A]\r\nk=2\r\n");

  // still different from what was loaded: every call writes again
  WriteFile(Dir() / "a.ini", "changed behind its back");
  // The compare is still against the loaded content, not the last write, so each call writes as
  // long as the two differ.
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(Dir() / "a.ini"), "[A]\r\nk=2\r\n");

  // back to the loaded content: nothing to write
  ini.WriteString("A", "k", "1");
  WriteFile(Dir() / "a.ini", "changed behind its back");
  // The content equals what was loaded again, so the outside text survives.
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(Dir() / "a.ini"), "changed behind its back");

  // a missing file with nothing in it is not created
  TzolmMemIniFile empty(PathIn("never.ini"));
  // Empty content equals what the missing file loaded, so success is reported and no file is
  // created.
  EXPECT_TRUE(empty.UpdateFile());
  EXPECT_FALSE(fs::exists(Dir() / "never.ini"));
}

// --- names, read-only files and folders ---

TEST_F(ZolmIni, IllegalCharactersInTheNameAreReplaced) {
  const std::string bad = PathIn("a?b.ini");
  const std::string good = PathIn("a_b.ini");
  TzolmMemIniFile ini(bad);
  ini.WriteString("A", "k", "v");
  EXPECT_TRUE(ini.UpdateFile());
  // One box, in German, names the bad path and then the corrected one, with CR LF between the
  // parts; '?' became '_'.
  EXPECT_THAT(TakeBoxes(),
              ::testing::ElementsAre(
                  bad + ":\r\nDer angegebene Dateiname besitzt illegale Zeichen und wurde in\r\n" +
                  good + "\r\nabgeändert!"));
  // FileName now gives the corrected path, and no file with the bad name was created.
  EXPECT_EQ(ini.FileName(), good);
  EXPECT_EQ(ReadFile(good), "[A]\r\nk=v\r\n");
  EXPECT_FALSE(fs::exists(bad));

  // the object now belongs to the corrected name: no second message
  ini.WriteString("A", "k", "w");
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(good), "[A]\r\nk=w\r\n");
}

TEST_F(ZolmIni, MissingSubFoldersAreFoldedIntoTheName) {
  TzolmMemIniFile ini(PathIn("missing/skin.ini"));
  ini.WriteString("A", "k", "v");
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(TakeBoxes().size(), 1u);
  // The missing folder is not created. Its name joins the file name with '_', in the folder that
  // exists, and one box reports the change.
  EXPECT_EQ(ini.FileName(), PathIn("missing_skin.ini"));
  EXPECT_TRUE(fs::exists(Dir() / "missing_skin.ini"));
}

TEST_F(ZolmIni, AFileWithoutNameCannotBeWritten) {
  TzolmMemIniFile ini("");
  ini.WriteString("A", "k", "v");
  // With an empty path UpdateFile returns false after one box, and the content stays in memory.
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_THAT(TakeBoxes(),
              ::testing::ElementsAre("Die Datei hat keinen Namen und kann daher nicht geschrieben "
                                     "werden!"));
  EXPECT_EQ(ini.Text(), "[A]\r\nk=v\r\n") << "the content survives";
}

TEST_F(ZolmIni, LeftoverChkTmpMakesTheFolderReadOnly) {
  const fs::path d = Dir() / "w";
  fs::create_directories(d);
  WriteFile(d / "a.ini", "[A]\r\nk=1\r\n");
  // An empty chk.tmp in the folder is enough for the folder to count as read-only. The save is
  // refused with one box, and a.ini and chk.tmp both stay as they were.
  WriteFile(d / "chk.tmp", "");
  TzolmMemIniFile ini((d / "a.ini").string());
  ini.WriteString("A", "k", "2");
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_THAT(TakeBoxes(),
              ::testing::ElementsAre((d / "a.ini").string() + ":\r\nDas Verzeichnis der Datei ist "
                                                              "schreibgeschützt!"));
  EXPECT_EQ(ReadFile(d / "a.ini"), "[A]\r\nk=1\r\n");
  EXPECT_TRUE(fs::exists(d / "chk.tmp"));

  // once it is gone the folder is writable again
  fs::remove(d / "chk.tmp");
  // After chk.tmp is removed, the same object writes its pending change.
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(d / "a.ini"), "[A]\r\nk=2\r\n");
  EXPECT_THAT(Listing(d), ::testing::ElementsAre("a.ini")) << "the probe leaves nothing behind";
}

TEST_F(ZolmIni, ReadOnlyFolderThroughTheCheck) {
  fs::create_directories(Dir() / "sub");
  // A new object for each answer, so that each one records its own calls to the check.
  for (bool writable : {false, true}) {
    std::vector<std::string> asked;
    TzolmMemIniFile ini(PathIn("sub/a.ini"));
    // The check replaces the folder test and is asked once, with the folder path ending in '/'.
    // Its answer alone decides whether the file is written and whether a box is shown.
    ini.SetDirWritableCheck([&](const std::string& Folder) {
      asked.push_back(Folder);
      return writable;
    });
    ini.WriteString("A", "k", "v");
    EXPECT_EQ(ini.UpdateFile(), writable);
    EXPECT_THAT(asked, ::testing::ElementsAre(PathIn("sub/")));
    EXPECT_EQ(fs::exists(Dir() / "sub" / "a.ini"), writable);
    const std::vector<std::string> boxes = TakeBoxes();
    if (writable) {
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_THAT(boxes,
                  ::testing::ElementsAre(PathIn("sub/a.ini") + ":\r\nDas Verzeichnis der Datei ist "
                                                               "schreibgeschützt!"));
    }
  }
}

namespace {
const char* const kReadOnlyQuestion =
    ":\r\nDie Datei ist schreibgeschützt. Soll der Schreibschutz zum Schreiben entfernt werden?";
}

TEST_F(ZolmIni, ReadOnlyFileAsksBeforeWriting) {
  struct Case {
    TModalResult answer;
    bool result;
    std::string content;
  };
  // "No" keeps the file and makes UpdateFile return false; "Yes" writes the change and returns
  // true.
  const Case cases[] = {{mrNo, false, "[A]\r\nk=1\r\n"}, {mrYes, true, "[A]\r\nk=2\r\n"}};
  for (const Case& c : cases) {
    const fs::path file = Dir() / "ro.ini";
    WriteFile(file, "[A]\r\nk=1\r\n");
    // Owner and group read only, which is mode 0440.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    TzolmMemIniFile ini(file.string());
    ini.WriteString("A", "k", "2");

    // Each queued entry answers the next dialog. Its second member is an action run while the
    // dialog is open; there is none here.
    ScriptedAnswers().push_back({c.answer, nullptr});
    EXPECT_EQ(ini.UpdateFile(), c.result) << c.answer;
    auto dlgs = TakeDlgs();
    ASSERT_EQ(dlgs.size(), 1u);
    EXPECT_EQ(dlgs[0].Text, file.string() + kReadOnlyQuestion);
    EXPECT_EQ(dlgs[0].Type, mtWarning);
    EXPECT_EQ(dlgs[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(dlgs[0].Default, mrNo) << "a box that cannot ask leaves the file alone";

    EXPECT_EQ(ReadFile(file), c.content) << c.answer;
    // Both answers leave the mode at 0440, so "Yes" lifts the protection only for the write.
    EXPECT_EQ(ModeOf(file), 0440u) << "read-only again";
    fs::remove(file);
  }
}

TEST_F(ZolmIni, ReadOnlyFileThatCannotBeUnlocked) {
  const fs::path file = Dir() / "ro.ini";
  WriteFile(file, "[A]\r\nk=1\r\n");
  fs::permissions(file, fs::perms::owner_read);
  TzolmMemIniFile ini(file.string());
  ini.WriteString("A", "k", "2");

  // the file goes away while the question is open
  ScriptedAnswers().push_back({mrYes, [&] { fs::remove(file); }});
  // The file removed while the dialog is open makes the unlock fail. UpdateFile returns false,
  // shows one box and does not create the file again.
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_EQ(TakeDlgs().size(), 1u);
  EXPECT_THAT(TakeBoxes(),
              ::testing::ElementsAre(file.string() +
                                     ":\r\nDer Schreibschutz konnte nicht entfernt werden!"));
  EXPECT_FALSE(fs::exists(file));
}

namespace {
// Every save throws, as a full disk would, so the error path after "Yes" to the read-only question
// is reached.
class TBrokenDiskIni : public TzolmMemIniFile {
 public:
  using TzolmMemIniFile::TzolmMemIniFile;

 protected:
  void SaveToFile(const std::string&, const std::string&) override {
    throw std::runtime_error("disk full");
  }
};
}  // namespace

TEST_F(ZolmIni, ReadOnlyFileStaysReadOnlyWhenTheWriteFails) {
  const fs::path file = Dir() / "ro.ini";
  WriteFile(file, "[A]\r\nk=1\r\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::others_read);
  TBrokenDiskIni ini(file.string());
  ini.WriteString("A", "k", "2");
  ScriptedAnswers().push_back({mrYes, nullptr});
  // The exception leaves UpdateFile. Still, mode 0404 is set again, the file keeps its old bytes
  // and memory keeps the new value.
  EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
  EXPECT_EQ(TakeDlgs().size(), 1u);
  EXPECT_EQ(ModeOf(file), 0404u);
  EXPECT_EQ(ReadFile(file), "[A]\r\nk=1\r\n");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "2") << "the content survives";
}

// --- saving ---

TEST_F(ZolmIni, SavesReplaceTheFileAtomically) {
  const fs::path d = Dir() / "w";
  fs::create_directories(d);
  const fs::path file = d / "atomic.ini";
  WriteFile(file, "[A]\r\nk=1\r\n");
  // Group read gives 0640, a mode that can be told apart from the one a new file gets.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  TzolmMemIniFile ini(file.string());
  ini.WriteString("A", "k", "2");
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(file), "[A]\r\nk=2\r\n");
  EXPECT_EQ(ModeOf(file), 0640u) << "mode kept";
  EXPECT_THAT(Listing(d), ::testing::ElementsAre("atomic.ini")) << "no temporary file left";

  // a new file gets the usual mode of a new file
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The umask was read by setting it to 0 and back. A new file is expected at 0666 minus those
  // bits, for example 0644 under a umask of 022.
  TzolmMemIniFile fresh((d / "fresh.ini").string());
  fresh.WriteString("A", "k", "v");
  EXPECT_TRUE(fresh.UpdateFile());
  EXPECT_EQ(ModeOf(d / "fresh.ini"), 0666u & ~mask);

  // through a link the linked file is replaced, the link stays
  fs::create_symlink("atomic.ini", d / "link.ini");
  // Saving through link.ini writes into atomic.ini. The link stays a link, and atomic.ini keeps
  // 0640.
  TzolmMemIniFile linked((d / "link.ini").string());
  linked.WriteString("A", "k", "3");
  EXPECT_TRUE(linked.UpdateFile());
  EXPECT_TRUE(fs::is_symlink(d / "link.ini"));
  EXPECT_THAT(Listing(d), ::testing::ElementsAre("atomic.ini", "fresh.ini", "link.ini"));
  EXPECT_EQ(ReadFile(file), "[A]\r\nk=3\r\n");
  EXPECT_EQ(ModeOf(file), 0640u);
}

TEST_F(MemIni, AFailedSaveLeavesTheFileAlone) {
  const fs::path d = Dir() / "w";
  fs::create_directories(d / "folder.ini");
  WriteFile(d / "a.ini", "old");
  TMemIniFile ini((d / "a.ini").string());
  ini.SetText("[A]\r\nk=v\r\n");
  // Rename with false only changes the target path without reading, so the content stays
  // "[A]\r\nk=v\r\n". Saving to a folder, below folders that do not exist, or to an empty name
  // must each throw.
  ini.Rename((d / "folder.ini").string(), false);
  EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
  ini.Rename((d / "no/such/folder/a.ini").string(), false);
  EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
  ini.Rename("", false);
  EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
  EXPECT_EQ(ReadFile(d / "a.ini"), "old");
  EXPECT_THAT(Listing(d), ::testing::ElementsAre("a.ini", "folder.ini"));
  // The failed saves added no file to d and nothing to folder.ini.
  EXPECT_TRUE(fs::is_empty(d / "folder.ini"));

  // Rename with true reads the new path, so the content becomes "old" plus the CR LF that every
  // line gets in the text.
  ini.Rename((d / "a.ini").string(), true);
  EXPECT_EQ(ini.Text(), "old\r\n");
}

TEST_F(ZolmIni, SaveAsTemplateWritesEvenWhenUnchanged) {
  WriteFile(Dir() / "a.ini", "[A]\r\nk=1\r\n");
  TzolmMemIniFile ini(PathIn("a.ini"));
  // outside the program folder the template is the file itself
  WriteFile(Dir() / "a.ini", "changed behind its back");
  // SaveAsTemplate writes even though the content equals what was loaded. It overwrites the
  // outside change and keeps the file name.
  EXPECT_TRUE(ini.SaveAsTemplate());
  EXPECT_EQ(ini.FileName(), PathIn("a.ini"));
  EXPECT_EQ(ReadFile(Dir() / "a.ini"), "[A]\r\nk=1\r\n");
  // afterwards an unchanged content is again not written
  WriteFile(Dir() / "a.ini", "changed behind its back");
  // After that save, UpdateFile again skips the unchanged content.
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(Dir() / "a.ini"), "changed behind its back");
}

TEST_F(ZolmIni, SaveAsTemplateMovesIntoTheTemplateFolder) {
  const std::string main = ApplGetMainPath_s();
  const std::string pattern = ApplGetPatternPath_s();
  ASSERT_FALSE(main.empty());
  TTemplateFolderGuard guard(pattern);
  // The process id in the name keeps runs apart that use the same program folders at once.
  const std::string name = "jux_ini_template_" + std::to_string(::getpid()) + ".ini";
  guard.WillCreate(pattern + name);
  ASSERT_FALSE(fs::exists(main + name));

  TzolmMemIniFile ini(main + name);
  ini.WriteString("Skin", "Farbe", "blau");
  EXPECT_TRUE(ini.SaveAsTemplate());
  // A file named in the program's main folder is saved into the template folder instead. FileName
  // changes to the template path, and no file is left in the main folder.
  EXPECT_EQ(ini.FileName(), pattern + name);
  EXPECT_EQ(ReadFile(pattern + name), "[Skin]\r\nFarbe=blau\r\n");
  EXPECT_FALSE(fs::exists(main + name));
}
