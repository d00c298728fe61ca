// Crash reports: their text and sameness, the stack they carry, where they are kept, and the
// report file that is appended to, never holds a report twice and never grows beyond its limit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crash/CrashReport.h"
#include "tests/support/TestFiles.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A report whose size is about Size bytes, told apart by Tag.
TCrashReport Sized(const std::string& Tag, std::size_t Size) {
  TCrashReport r;
  r.Message = "In der Anwendung ist ein Fehler aufgetreten.";
  r.What = "std::runtime_error: " + Tag;
  // The detail is sized from the length of the text without it, less 3 more bytes, so the whole
  // text comes out near Size. Example: a 180-byte base and Size 500 give 317 'x'. When Size is not
  // above the base, the report keeps no detail.
  const std::size_t base = r.Text("2024-01-01 00:00:00").size();
  if (Size > base) r.Detail = std::string(Size - base - 3, 'x');
  return r;
}

// Appends the report's text with a fixed timestamp, so two calls for the same report write
// identical bytes. It checks the expected result and returns the text so the caller can rebuild
// the file's expected content.
std::string Append(const std::string& File, const TCrashReport& R, TAppendResult Expected) {
  const std::string text = R.Text("2024-01-01 00:00:00");
  EXPECT_EQ(AppendCrashReport(File, text, R.Fingerprint()), Expected) << R.What;
  return text;
}

// The cases show that the fingerprint follows the message, the exception text, and each frame's
// module and offset. It ignores the detail and source line numbers.
TEST(CrashReportText, SamenessIsMessageWhatAndStack) {
  TCrashReport a;
  a.Message = "M";
  a.What = "std::runtime_error: boom";
  a.Stack = {{"juxAdminGUI", 0x1234, "Foo()", "Foo.cpp", 12}, {"libc.so.6", 0x29d90, "", "", 0}};
  struct TCase {
    const char* What;
    void (*Change)(TCrashReport&);
    bool Same;
  };
  const TCase cases[] = {
      {"unchanged", [](TCrashReport&) {}, true},
      {"other detail", [](TCrashReport& r) { r.Detail = "Adresse: 0x10"; }, true},
      {"other line number", [](TCrashReport& r) { r.Stack[0].Line = 13; }, true},
      {"other text", [](TCrashReport& r) { r.What = "std::runtime_error: bang"; }, false},
      {"other message", [](TCrashReport& r) { r.Message = "N"; }, false},
      {"other offset", [](TCrashReport& r) { r.Stack[1].Offset = 0x29d91; }, false},
      {"other module", [](TCrashReport& r) { r.Stack[0].Module = "juxAdmin"; }, false},
      {"frame less", [](TCrashReport& r) { r.Stack.pop_back(); }, false},
  };
  for (const TCase& c : cases) {
    // Each case changes a fresh copy of a, so one case's change never carries into the next.
    TCrashReport b = a;
    c.Change(b);
    EXPECT_EQ(a.Fingerprint() == b.Fingerprint(), c.Same) << c.What;
    EXPECT_EQ(b.Fingerprint().size(), 16u) << c.What;
  }
}

TEST(CrashReportText, HeaderKennungAndStackLines) {
  TCrashReport r;
  r.Message = "In der Anwendung ist ein Fehler aufgetreten.";
  // The exception text holds a line break followed by something shaped like a report header. This
  // checks that such input cannot fake a second report in the file.
  r.What = "std::logic_error: erste Zeile\n==== Bugreport gefälscht";
  r.Stack = {{"juxAdminGUI", 0x1a3f, "TMainForm::Tick()", "DlgMain.cpp", 210}};
  const std::string text = r.Text("2024-05-01 12:00:00");
  // rfind with position 0 only matches at the start, so this asserts that the text begins with the
  // header.
  EXPECT_EQ(text.rfind("==== Bugreport 2024-05-01 12:00:00 ====\n", 0), 0u);
  EXPECT_THAT(text, HasSubstr("Meldung: In der Anwendung ist ein Fehler aufgetreten.\n"));
  EXPECT_THAT(text, HasSubstr("Kennung: " + r.Fingerprint() + "\n"));
  EXPECT_THAT(text, HasSubstr("  #0 juxAdminGUI+0x1a3f TMainForm::Tick() (DlgMain.cpp:210)\n"));
  // a text that looks like a header does not start a line, so the file splits at true reports
  EXPECT_EQ(SplitCrashReports(text + text).size(), 2u);
  // Every report ends in a blank line, which keeps reports apart when they are appended one after
  // another.
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

TEST(CrashReportFile, AppendsKeepsAndSkipsRepeats) {
  const std::string file = (testkit::TestDir() / "sub" / "bugreport.txt").string();
  const std::string a = Append(file, Sized("a", 500), TAppendResult::Written);
  const std::string b = Append(file, Sized("b", 500), TAppendResult::Written);
  // The repeat of report a is refused as a duplicate, and the file stays exactly a followed by b.
  Append(file, Sized("a", 500), TAppendResult::Duplicate);
  EXPECT_EQ(testkit::ReadFile(file), a + b);
}

TEST(CrashReportFile, NeverBeyondTheLimitOldestWholeReportsFirst) {
  struct TCase {
    const char* What;
    std::vector<std::size_t> Before;  // sizes of the reports already in the file
    std::size_t New;
    std::size_t Dropped;  // how many of the oldest go
  };
  // The cases assume a limit of 100000 bytes. With 60000 + 39000 + 1000 the file is exactly full.
  // One byte more drops the oldest report. In the large case 99990 + 50000 must shed three
  // 20000-byte reports, since shedding two would still leave 109990.
  const TCase cases[] = {
      {"fits exactly", {60000, 39000}, 1000, 0},
      {"one byte too many", {60000, 39000}, 1001, 1},
      {"trimmed to exactly the limit", {1000, 60000, 39000}, 1000, 1},
      {"near the limit, small report", {20000, 20000, 20000, 20000, 19990}, 600, 1},
      {"large report drops several", {20000, 20000, 20000, 20000, 19990}, 50000, 3},
      {"report as large as the limit", {30000, 30000}, 100000, 2},
  };
  for (const TCase& c : cases) {
    const std::string file = (testkit::TestDir() / "bugreport.txt").string();
    std::vector<std::string> before;
    for (std::size_t i = 0; i < c.Before.size(); ++i)
      before.push_back(
          Append(file, Sized("old" + std::to_string(i), c.Before[i]), TAppendResult::Written));
    const std::string added = Append(file, Sized("new", c.New), TAppendResult::Written);
    const std::string content = testkit::ReadFile(file);
    EXPECT_LE(content.size(), static_cast<std::size_t>(CrashReportMaxBytes)) << c.What;
    std::string expected;
    // The reports that survive keep their order after the dropped oldest ones, and the new report
    // comes last.
    for (std::size_t i = c.Dropped; i < before.size(); ++i)
      expected += before[i];
    EXPECT_EQ(content, expected + added) << c.What;
  }
}

TEST(CrashReportFile, ReportLargerThanTheLimitIsCutWhole) {
  // two tags of different length put the cut on either byte of a two-byte character
  for (const char* tag : {"huge", "huge1"}) {
    const std::string file = (testkit::TestDir() / "bugreport.txt").string();
    Append(file, Sized("old", 2000), TAppendResult::Written);
    TCrashReport huge = Sized(tag, 1000);
    // Each "ü" is two bytes in UTF-8, so the detail alone is 150000 bytes, larger than the whole
    // limit. The older report goes, and the new one is cut.
    for (int i = 0; i < 75000; ++i)
      huge.Detail += "ü";
    Append(file, huge, TAppendResult::Written);
    const std::string content = testkit::ReadFile(file);
    EXPECT_LE(content.size(), static_cast<std::size_t>(CrashReportMaxBytes)) << tag;
    // A cut that would fall inside a two-byte character stops one byte earlier, so the file may be
    // one byte short of the limit.
    EXPECT_GE(content.size(), static_cast<std::size_t>(CrashReportMaxBytes) - 1) << tag;
    EXPECT_EQ(content.rfind("==== Bugreport ", 0), 0u) << tag;
    EXPECT_THAT(content, HasSubstr(std::string("std::runtime_error: ") + tag + "\n"));
    EXPECT_THAT(content, Not(HasSubstr("std::runtime_error: old")));
    // cut on a whole character and still ending as a whole report does
    EXPECT_EQ(content.substr(content.size() - 4), "ü\n\n") << tag;
    EXPECT_EQ(SplitCrashReports(content).size(), 1u) << tag;
  }
}

TEST(CrashReportFile, ForeignTextBeforeTheFirstReportGoesFirst) {
  const std::string file = (testkit::TestDir() / "bugreport.txt").string();
  // The 99001 bytes contain no report header, so they count as one block before the first report.
  // That block is dropped whole to make room.
  testkit::WriteFile(file, std::string(99000, 'z') + "\n");
  const std::string added = Append(file, Sized("new", 2000), TAppendResult::Written);
  EXPECT_EQ(testkit::ReadFile(file), added);
}

TEST(CrashReportFile, UnwritableFolderFails) {
  const std::string dir = (testkit::TestDir() / "plain").string();
  // A plain file stands where the folder should be, so the report's path cannot be created.
  testkit::WriteFile(dir, "a file, not a folder");
  const TCrashReport r = Sized("x", 300);
  EXPECT_EQ(AppendCrashReport(dir + "/bugreport.txt", r.Text("t"), r.Fingerprint()),
            TAppendResult::Failed);
}

// Keeping this function out of line and out of interprocedural optimisation gives it a frame of
// its own. The test expects that frame to be the innermost one returned.
__attribute__((noinline, noipa)) std::vector<TStackFrame> StackProbeFunction() {
  return CurrentStack();
}

TEST(CrashReportStack, NamesTheCallerWithModuleOffsetAndLine) {
  const std::vector<TStackFrame> stack = StackProbeFunction();
  ASSERT_FALSE(stack.empty());
  EXPECT_THAT(stack.front().Function, HasSubstr("StackProbeFunction"));
  EXPECT_EQ(stack.front().Module, "platform_crash_test");
  EXPECT_EQ(stack.front().File, "CrashReportTest.cpp");
  EXPECT_GT(stack.front().Line, 0);
  // relative to the program's load address, so the same in every run
  EXPECT_LT(stack.front().Offset, std::filesystem::file_size("/proc/self/exe"));
  // The calling test function has to appear somewhere further out in the stack.
  bool test = false;
  for (const TStackFrame& f : stack)
    test = test || f.Function.find("NamesTheCallerWithModuleOffsetAndLine") != std::string::npos;
  EXPECT_TRUE(test);
}

TEST(CrashReportStack, SkipLeavesOutTheInnermostFrames) {
  const std::vector<TStackFrame> all = CurrentStack();
  const std::vector<TStackFrame> skipped = CurrentStack(1);
  ASSERT_FALSE(skipped.empty());
  // With one frame skipped, the first frame is the second frame of the full stack.
  EXPECT_EQ(skipped.front().Module, all.at(1).Module);
  EXPECT_EQ(skipped.front().Function, all.at(1).Function);
}

class CrashReportFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset variable is saved as an empty string. It is later restored as set but empty, not as
    // unset.
    for (const char* name : {"XDG_STATE_HOME", "HOME"})
      FSaved.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
  }
  void TearDown() override {
    for (const auto& [name, value] : FSaved)
      setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> FSaved;
};

TEST_F(CrashReportFolderTest, StateHomeElseLocalStateOneFolderPerProgram) {
  struct TCase {
    const char* State;
    const char* Home;
    const char* Program;
    const char* Folder;
  };
  // A relative XDG_STATE_HOME falls back to HOME/.local/state. An empty program name uses the
  // running binary's name.
  const TCase cases[] = {
      {"/s/state", "/h", "juxAdminGUI", "/s/state/juxAdminGUI"},
      {"", "/h", "juxAdminGUI", "/h/.local/state/juxAdminGUI"},
      {"relative/state", "/h", "x", "/h/.local/state/x"},  // only absolute paths count
      {"/s", "/h", "", "/s/platform_crash_test"},
  };
  for (const TCase& c : cases) {
    setenv("XDG_STATE_HOME", c.State, 1);
    setenv("HOME", c.Home, 1);
    EXPECT_EQ(CrashReportFolder(c.Program), c.Folder) << c.State << " " << c.Program;
  }
}

}  // namespace
