/*
 * Tests the path helpers, which make safe file names and paths, split paths at existing folders,
 * resolve the program and template folders, create folders and probe whether a folder can be
 * written. Fixture tests work in the IniTest temporary folder (Dir, DirSlash, PathIn). Error
 * dialogs are checked through TakeDlgs and CapturedTexts.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "base/core/PathFuncs.h"
#include "platform/system/ProgramPath.h"
#include "tests/base/inifile/IniTestSupport.h"

using PathFuncs = IniTest;

TEST(MakeValidFileName, WindowsSet) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Reserved device names (AUX, NUL, COMn, LPTn) get a leading underscore in any case, with or
  // without an extension, but "COM10" and "auxiliary" do not. Surrounding whitespace is trimmed
  // before trailing dots go, so "name. ." keeps its inner blank. Non-ASCII letters and ;+=[]'
  // stay, and "..." becomes empty.
  const Case cases[] = {
      {"a?b*c.txt", "a_b_c.txt"},
      {"aux.txt", "_aux.txt"},
      {"Com1", "_Com1"},
      {"lpt9.log", "_lpt9.log"},
      {"NUL", "_NUL"},
      {"COM10.txt", "COM10.txt"},
      {"auxiliary.txt", "auxiliary.txt"},
      {"name...", "name"},
      {"a\\b.txt", "a_b.txt"},
      {"a/b.txt", "a_b.txt"},
      {"x:y<z>|\"q.txt", "x_y_z___q.txt"},
      {" \t name.txt \r\n", "name.txt"},
      {"name. .", "name. "},
      {"my file;1+2=3[x]'s.txt", "my file;1+2=3[x]'s.txt"},
      {"Grün über.ini", "Grün über.ini"},
      {"...", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeValidFileName(c.in, true), c.out) << c.in;
}

TEST(MakeValidFileName, StrictSet) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The strict set also replaces blanks, semicolons, plus, equals, brackets and quotes with
  // underscores.
  const Case cases[] = {
      {"my file;1.txt", "my_file_1.txt"},
      {"a+b=c[1].txt", "a_b_c_1_.txt"},
      {"it's \"q\"", "it_s__q_"},
      {" name ", "_name_"},  // blanks are replaced before the ends are trimmed
      {"a?b*c|d<e>f.txt", "a_b_c_d_e_f.txt"},
      {"a\\b/c", "a_b_c"},
      // the colon is not replaced: it is a drive delimiter, and the part before it is dropped
      {"C:data.txt", "data.txt"},
      {"aux", "_aux"},
      {"name..", "name"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeValidFileName(c.in, false), c.out) << c.in;
}

TEST(ExtractFileNameWithoutExt, TakesTheNameAfterTheLastDelimiter) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The extension starts at the last dot of the final component, so "b.c.txt" gives "b.c" and
  // "dir.x" is ignored. ".hidden" and a trailing slash both give "".
  const Case cases[] = {
      {"/a/b.c.txt", "b.c"}, {"C:name.txt", "name"}, {"noext", "noext"}, {"/dir.x/file", "file"},
      {".hidden", ""},       {"/a/b/", ""},          {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtractFileNameWithoutExt(c.in), c.out) << c.in;
}

TEST_F(PathFuncs, SplitExistingDirFindsTheDeepestExistingFolder) {
  fs::create_directories(Dir() / "sub");
  WriteFile(Dir() / "sub" / "file.txt", "x");
  const std::string d = DirSlash();
  struct Case {
    std::string path;
    std::string dir;
    std::string rest;
    bool result;
  };
  // dir is the deepest existing folder with a trailing slash and rest is the remainder; the result
  // is true only when rest is non-empty. A doubled slash is collapsed, and a relative path with no
  // existing folder gives an empty dir.
  const Case cases[] = {
      {d + "sub/file.txt", d + "sub/", "file.txt", true},
      {d + "sub/new.txt", d + "sub/", "new.txt", true},
      {d + "missing/f.txt", d, "missing/f.txt", true},
      {d + "missing/deeper/f.txt", d, "missing/deeper/f.txt", true},
      {Dir().string(), d, "", false},
      {d + "sub/", d + "sub/", "", false},
      {d + "sub//file.txt", d + "sub/", "file.txt", true},
      {"no_such_relative_folder_4711/f.txt", "", "no_such_relative_folder_4711/f.txt", true},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    // Both outputs start as "junk" to prove every call overwrites them, even when it returns
    // false.
    std::string dir = "junk", rest = "junk";
    EXPECT_EQ(SplitExistingDir(c.path, dir, rest), c.result) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
  // the root is a folder like any other
  std::string dir, rest;
  EXPECT_TRUE(SplitExistingDir("/no_such_folder_4711/x", dir, rest));
  EXPECT_EQ(dir, "/");
  EXPECT_EQ(rest, "no_such_folder_4711/x");
}

TEST_F(PathFuncs, MakeValidPathFoldsMissingFoldersIntoTheName) {
  fs::create_directories(Dir() / "sub");
  const std::string d = DirSlash();
  struct Case {
    std::string in;
    std::string out;
  };
  // Missing folders are joined into the name with underscores, so d+"a/b/file.txt" gives
  // d+"a_b_file.txt". The name is then cleaned ("aux" gets its underscore), and a path without a
  // file name gives "".
  const Case cases[] = {
      {d + "file.txt", d + "file.txt"},
      {d + "sub/file.txt", d + "sub/file.txt"},
      {d + "missing/file.txt", d + "missing_file.txt"},
      {d + "a/b/file.txt", d + "a_b_file.txt"},
      {d + "sub/a?b.txt", d + "sub/a_b.txt"},
      {d + "sub/aux.ini", d + "sub/_aux.ini"},
      {Dir().string(), ""},
      {d + "sub/", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeValidPath(c.in), c.out) << c.in;
}

TEST(IncludeTrailingBackslashAnsi, AddsOneSeparator) {
  // The separator added is a forward slash, and empty input becomes "/" alone.
  EXPECT_EQ(IncludeTrailingBackslashAnsi("a"), "a/");
  EXPECT_EQ(IncludeTrailingBackslashAnsi("a/"), "a/");
  EXPECT_EQ(IncludeTrailingBackslashAnsi("/"), "/");
  EXPECT_EQ(IncludeTrailingBackslashAnsi(""), "/");
}

TEST(ProgramFolders, ComeThroughTheCBufferRoutines) {
  // The config path is the program folder with isUser cleared, and the template folder is program
  // folder + "Template/" whatever the argument; no text is captured along the way.
  const std::string main = ProgramDirectory();
  ASSERT_FALSE(main.empty());
  EXPECT_EQ(ApplGetMainPath_s(), main);
  bool isUser = true;
  EXPECT_EQ(GetConfigPath_s(isUser), main);
  EXPECT_FALSE(isUser);
  EXPECT_EQ(ApplGetPatternPath_s(false), main + "Template/");
  EXPECT_EQ(ApplGetPatternPath_s(true), main + "Template/");
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST(ProgramFolders, IsInPatternPathIgnoresCase) {
  const std::string pattern = ApplGetPatternPath_s();
  ASSERT_FALSE(pattern.empty());
  std::string upper = pattern;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string path;
    bool in;
  };
  // Case-insensitive prefix test on the template folder including its trailing slash, so the
  // folder name without the slash is not inside.
  const Case cases[] = {
      {pattern + "Skins.smc", true},
      {pattern, true},
      {upper + "Skins.smc", true},
      {pattern.substr(0, pattern.size() - 1), false},
      {ApplGetMainPath_s() + "Skins.smc", false},
      {"/tmp/Template/Skins.smc", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInPatternPath(c.path), c.in) << c.path;
}

TEST(ProgramFolders, SetPatternPathMapsTheProgramFolderOnly) {
  const std::string main = ApplGetMainPath_s();
  const std::string pattern = ApplGetPatternPath_s();
  std::string upperMain = main;
  for (char& c : upperMain)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string in;
    std::string out;
  };
  // A program-folder prefix in any case is swapped for the template folder. Paths already under
  // the template folder, which itself lies inside the program folder, are returned unchanged
  // instead of gaining a second "Template/". Other, relative and empty paths pass through.
  const Case cases[] = {
      {main + "jux_ini_probe_4711/Skins.smc", pattern + "jux_ini_probe_4711/Skins.smc"},
      {main + "Skins.smc", pattern + "Skins.smc"},
      {upperMain + "Skins.smc", pattern + "Skins.smc"},
      {pattern + "Skins.smc", pattern + "Skins.smc"},
      {"/elsewhere/Skins.smc", "/elsewhere/Skins.smc"},
      {"Skins.smc", "Skins.smc"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Set_PatternPath(c.in, false), c.out) << c.in;
  // without creation nothing is made
  EXPECT_FALSE(fs::exists(pattern + "jux_ini_probe_4711"));
}

TEST_F(PathFuncs, SetPatternPathCreatesTheTemplateFolder) {
  const std::string main = ApplGetMainPath_s();
  const std::string pattern = ApplGetPatternPath_s();
  // The guard is given the template folder and, through WillCreate, the subfolder this test makes;
  // the process id keeps that subfolder name apart from other runs.
  TTemplateFolderGuard guard(pattern);
  const std::string sub = pattern + "jux_ini_sub_" + std::to_string(::getpid()) + "/";
  guard.WillCreate(sub);

  // With creation on, only the folders of the mapped path are made, never the file.
  EXPECT_EQ(Set_PatternPath(main + "Skins.smc", true), pattern + "Skins.smc");
  EXPECT_TRUE(fs::is_directory(pattern));
  EXPECT_FALSE(fs::exists(pattern + "Skins.smc")) << "only the folder is made";

  const std::string deeper = sub.substr(pattern.size()) + "Skins.smc";
  EXPECT_EQ(Set_PatternPath(main + deeper, true), pattern + deeper);
  EXPECT_TRUE(fs::is_directory(sub));
}

TEST(LongPathPrefix, IsNeverNeeded) {
  // Every form tried, UNC-like, dotted, relative or empty, gets no prefix.
  for (const std::string p : {"/a/b", "//server/share/x", "/a/../b", "relative", ""})
    EXPECT_EQ(LongPathPrefix(p), "") << p;
}

TEST_F(PathFuncs, ForceDirectoriesLongCreatesAllParents) {
  // Creates every missing parent, and returns true again for an existing folder.
  const std::string deep = PathIn("a/b/c");
  EXPECT_TRUE(ForceDirectoriesLong(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(ForceDirectoriesLong(deep)) << "an existing folder is fine";
  EXPECT_TRUE(ForceDirectoriesLong(deep + "/")) << "a trailing separator too";
}

TEST_F(PathFuncs, ForceDirectoriesLongShowsTheSystemError) {
  WriteFile(Dir() / "plain", "x");
  struct Case {
    std::string path;
    int code;
    const char* text;  // German for the errors a user meets, else the system's
  };
  // Each failure shows exactly one OK error dialog whose text holds the path, the errno value and
  // a message. An empty path yields ENOENT with the German text.
  const Case cases[] = {
      {PathIn("plain/sub"), ENOTDIR, "Not a directory"},
      // a file where the folder should be: std::filesystem reports "not a directory"
      {PathIn("plain"), ENOTDIR, "Not a directory"},
      {"", ENOENT, "Datei oder Ordner nicht gefunden"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ForceDirectoriesLong(c.path)) << c.path;
    auto dlgs = TakeDlgs();
    ASSERT_EQ(dlgs.size(), 1u) << c.path;
    EXPECT_EQ(dlgs[0].Text, "Fehler beim Anlegen des Verzeichnisses <" + c.path +
                                "> !\r\nFehlercode: " + std::to_string(c.code) + "\r\n" + c.text);
    EXPECT_EQ(dlgs[0].Type, mtError);
    EXPECT_EQ(dlgs[0].Buttons, mbOK);
  }
}

TEST_F(PathFuncs, WritableProbeLeavesNothingBehind) {
  WriteFile(Dir() / "keep.ini", "x");
  // Comparing the listing before and after proves the probe removes its test file; a missing
  // folder or empty path fails.
  const auto before = Listing(Dir());
  EXPECT_TRUE(DirectoryWritableProbe(Dir().string()));
  EXPECT_TRUE(DirectoryWritableProbe(DirSlash()));
  EXPECT_EQ(Listing(Dir()), before);
  EXPECT_FALSE(DirectoryWritableProbe(PathIn("missing")));
  EXPECT_FALSE(DirectoryWritableProbe(""));
}

TEST_F(PathFuncs, LeftoverChkTmpMakesTheProbeFail) {
  // An existing chk.tmp makes the probe fail, and its content is left as it was.
  WriteFile(Dir() / "chk.tmp", "left over");
  EXPECT_FALSE(DirectoryWritableProbe(DirSlash()));
  EXPECT_EQ(ReadFile(Dir() / "chk.tmp"), "left over");
}
