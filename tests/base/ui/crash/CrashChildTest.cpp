// Real crashes: a child program on the framework faults, its handler leaves a report naming the
// faulting function in bugreport.txt and the program ends with the signal; the same crash again
// leaves no second report, and the file stays within its limit. A child that hangs leaves a
// freeze report naming the function it hangs in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/crash/CrashReport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Texts.h"

using ::testing::HasSubstr;

namespace {

using testkit::CountOf;

namespace fs = std::filesystem;

// The outcome of one child run: Crashed is true when QProcess saw a crash exit, and Signal takes
// the child's exit code, which the tests then expect to equal the fatal signal's number.
struct TRun {
  bool Crashed = false;
  int Signal = 0;
};

// Runs the child program in Mode and waits for it to end. XDG_STATE_HOME points at StateHome, so
// the child writes its report under StateHome/base_ui_crash_child, where the tests read it.
TRun RunChild(const char* Mode, const fs::path& StateHome) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(StateHome.string()));
  // in the sanitizer build the child's own handler must get the signal, not the sanitizer's
  const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  // Appends to any ASAN_OPTIONS already set, with ":" only when there are some. For example,
  // "detect_leaks=0" becomes "detect_leaks=0:handle_segv=0:handle_abort=0", and an empty value
  // gives just the two flags.
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("handle_segv=0:handle_abort=0"));
  child.setProcessEnvironment(env);
  // The child's stderr goes straight to the test's stderr, so its messages show in the test log.
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QStringLiteral(JUX_CRASH_CHILD), {QLatin1String(Mode)});
  // Waits at most 20 s. On a timeout only this check fails; the status QProcess holds at that
  // moment is still returned.
  EXPECT_TRUE(child.waitForFinished(20000)) << Mode;
  return {child.exitStatus() == QProcess::CrashExit, child.exitCode()};
}

TEST(CrashChild, FatalSignalLeavesOneReportAndEndsWithTheSignal) {
  struct TCase {
    const char* Mode;
    int Signal;
    const char* What;
    const char* Function;  // a frame the stack must name
  };
  // What is the expected text of the report's "Fehler:" line. For segv the frame is
  // CrashNowInChild's demangled signature. For abort the frame is any frame carrying the child's
  // file name and line, because the signal itself is raised inside the C library.
  const TCase cases[] = {
      {"segv", SIGSEGV, "Signal 11 (SIGSEGV)", "CrashNowInChild(int const*)"},
      {"abort", SIGABRT, "Signal 6 (SIGABRT)", "(CrashChild.cpp:"},
  };
  for (const TCase& c : cases) {
    // Each mode gets its own state folder, so the second run below sees only the report of the
    // first.
    const fs::path state = testkit::TestDir(std::string("state_") + c.Mode);
    const fs::path folder = state / "base_ui_crash_child";
    const TRun first = RunChild(c.Mode, state);
    EXPECT_TRUE(first.Crashed) << c.Mode;
    EXPECT_EQ(first.Signal, c.Signal) << c.Mode;
    const std::string report = testkit::ReadFile(folder / CrashReportFileName);
    EXPECT_EQ(CountOf(report, CrashReportHeader), 1) << c.Mode;
    EXPECT_THAT(report, HasSubstr("Meldung: In der Anwendung ist ein Fehler aufgetreten.\n"));
    EXPECT_THAT(report, HasSubstr(std::string("Fehler: ") + c.What + "\n"));
    EXPECT_THAT(report, HasSubstr(c.Function)) << report;
    EXPECT_FALSE(fs::exists(folder / "bugreport.dump")) << "the raw dump goes once reported";

    // Same mode, same folder: the child must still end by the signal, yet the file must stay byte
    // for byte as the first run left it.
    const TRun second = RunChild(c.Mode, state);
    EXPECT_TRUE(second.Crashed) << c.Mode;
    EXPECT_EQ(second.Signal, c.Signal) << c.Mode;
    EXPECT_EQ(testkit::ReadFile(folder / CrashReportFileName), report)
        << c.Mode << ": the same crash again is no second report";
  }
}

TEST(CrashChild, FaultingFrameComesFirstWithFileAndLine) {
  const fs::path state = testkit::TestDir();
  RunChild("segv", state);
  const std::string report = testkit::ReadFile(state / "base_ui_crash_child" / CrashReportFileName);
  // The faulting frame is numbered #0 and begins with the module's name and a hex offset.
  EXPECT_THAT(report, HasSubstr("  #0 base_ui_crash_child+0x"));
  const auto first = report.find("  #0 ");
  ASSERT_NE(first, std::string::npos);
  // Cuts the #0 frame's line out, from "  #0 " up to the next newline, so the checks below cannot
  // match a later frame.
  const std::string line = report.substr(first, report.find('\n', first) - first);
  EXPECT_THAT(line, HasSubstr("CrashNowInChild"));
  EXPECT_THAT(line, HasSubstr("(CrashChild.cpp:"));
}

TEST(CrashChild, FreezeReportNamesWhereTheProgramHangs) {
  const fs::path state = testkit::TestDir();
  const TRun run = RunChild("freeze", state);
  // A freeze is reported and the child then returns from Freeze normally, so the run is no crash
  // exit.
  EXPECT_FALSE(run.Crashed);
  const std::string report = testkit::ReadFile(state / "base_ui_crash_child" / CrashReportFileName);
  EXPECT_EQ(CountOf(report, CrashReportHeader), 1);
  EXPECT_THAT(report, HasSubstr("Meldung: Die Anwedung reagiert nicht mehr.\n"));
  const auto stack = report.find("Stack:\n");
  ASSERT_NE(stack, std::string::npos) << report;
  // Only the part from "Stack:" on is searched, so the function name must appear in the stack and
  // not elsewhere.
  EXPECT_THAT(report.substr(stack), HasSubstr("FreezeInChild(")) << report;
}

TEST(CrashChild, FullFileKeepsItsLimitAndTheNewReportWhole) {
  const fs::path state = testkit::TestDir();
  const fs::path file = state / "base_ui_crash_child" / CrashReportFileName;
  std::string before;
  // Builds old reports until there are at least 99000 bytes. Each one carries a 900-character
  // Detail, and the counter in What makes every report different.
  for (int i = 0; before.size() < 99000; ++i) {
    TCrashReport r;
    r.Message = "alt";
    r.What = "std::runtime_error: alt " + std::to_string(i);
    r.Detail = std::string(900, 'x');
    before += r.Text("2024-01-01 00:00:00");
  }
  testkit::WriteFile(file, before);
  const TRun run = RunChild("segv", state);
  EXPECT_TRUE(run.Crashed);
  const std::string content = testkit::ReadFile(file);
  // After the child appends its report, trimming must bring the file back to CrashReportMaxBytes
  // or less.
  EXPECT_LE(content.size(), static_cast<std::size_t>(CrashReportMaxBytes));
  const auto reports = SplitCrashReports(content);
  ASSERT_GE(reports.size(), 2u);
  for (const std::string& r : reports)
    EXPECT_EQ(r.rfind(CrashReportHeader, 0), 0u) << "only whole reports are kept";
  const std::string& newest = reports.back();
  EXPECT_THAT(newest, HasSubstr("CrashNowInChild"));
  EXPECT_THAT(newest, HasSubstr("Kennung: "));
  // A report ends with a blank line, so the newest was written in full.
  EXPECT_EQ(newest.substr(newest.size() - 2), "\n\n");
  // Trimming takes from the front: the last of the old reports must survive next to the new one.
  EXPECT_THAT(content, HasSubstr(SplitCrashReports(before).back()))
      << "the newest of the old reports stays";
}

}  // namespace
