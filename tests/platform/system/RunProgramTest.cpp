// RunProgram of the Linux layer against real processes: the exit status, a death by a signal, a
// program that cannot start, one that outlives the wait (left running, reaped afterwards), and the
// thread's events flowing meanwhile.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <string>
#include <vector>

#include "platform/system/LinuxSystemApi.h"
#include "tests/platform/system/TestUtil.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestFiles.h"

using namespace std::chrono_literals;
using systest::TTempDir;

namespace {

using TArgs = std::vector<std::string>;

// Turns a state into a name so that a failed comparison prints a readable state rather than a
// number.
std::string Name(TProgramRun::TState State) {
  switch (State) {
    case TProgramRun::NotStarted:
      return "NotStarted";
    case TProgramRun::Exited:
      return "Exited";
    case TProgramRun::Killed:
      return "Killed";
    case TProgramRun::StillRunning:
      return "StillRunning";
  }
  return "?";
}

// The process is gone and left no zombie: reaped by somebody.
bool Reaped(int32_t Pid) {
  // A zombie keeps its /proc entry, so a missing entry means the child was waited for.
  return !QFile::exists(QStringLiteral("/proc/%1").arg(Pid));
}

// Each case waits up to 10 s. A started program must leave no zombie, NotStarted must give pid 0
// and exit code 0, and a death by signal 9 reports Killed with 9 as the exit code.
TEST(RunProgram, ExitStatusSignalAndFailedStarts) {
  TTempDir dir;
  const std::string plain = dir / "kein-programm.txt";
  testkit::WriteFile(plain, "text\n");
  struct TCase {
    const char* What;
    std::string Program;
    TArgs Args;
    TProgramRun::TState State;
    int32_t ExitCode;
  };
  // The case passing 'a b;$(x)' as $0 shows that arguments reach the program unchanged, with no
  // shell splitting or expanding them.
  const TCase cases[] = {
      {"exit 0, found in PATH", "sh", {"-c", "exit 0"}, TProgramRun::Exited, 0},
      {"exit 3, by path", "/bin/sh", {"-c", "exit 3"}, TProgramRun::Exited, 3},
      {"arguments as they are",
       "sh",
       {"-c", "test \"$0\" = 'a b;$(x)'", "a b;$(x)"},
       TProgramRun::Exited,
       0},
      {"killed", "sh", {"-c", "kill -9 $$"}, TProgramRun::Killed, 9},
      {"not in PATH", "jux-no-such-program", {}, TProgramRun::NotStarted, 0},
      {"no such path", dir / "fehlt", {}, TProgramRun::NotStarted, 0},
      {"not executable", plain, {}, TProgramRun::NotStarted, 0},
      {"a folder", dir.Path(), {}, TProgramRun::NotStarted, 0},
      {"empty name", "", {}, TProgramRun::NotStarted, 0},
  };
  TLinuxSystemApi api;
  for (const TCase& c : cases) {
    const TProgramRun run = api.RunProgram(c.Program, c.Args, 10s);
    EXPECT_EQ(Name(run.State), Name(c.State)) << c.What;
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.What;
    EXPECT_EQ(run.Pid != 0, c.State != TProgramRun::NotStarted) << c.What;
    if (run.Pid) {
      EXPECT_TRUE(Reaped(run.Pid)) << c.What;
    }
  }
}

// The script loops until the file named by $0 exists, so it outlives the 100 ms wait. Creating the
// file lets it end, and the layer must then reap it without another call to RunProgram.
TEST(RunProgram, ProgramThatOutlivesTheWaitIsLeftRunningAndReapedLater) {
  TTempDir dir;
  const std::string go = dir / "go";
  TLinuxSystemApi api;
  // ends as soon as the test lets it
  const TProgramRun run =
      api.RunProgram("sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", go}, 100ms);
  EXPECT_EQ(Name(run.State), "StillRunning");
  ASSERT_NE(run.Pid, 0);
  EXPECT_FALSE(Reaped(run.Pid)) << "not killed when the wait ends";
  testkit::WriteFile(go, "");
  EXPECT_TRUE(testkit::WaitFor([&] { return Reaped(run.Pid); }, 10s)) << "no zombie left";
}

// A QCoreApplication with a 5 ms timer checks that RunProgram keeps processing Qt events while it
// waits for the 0.3 s child.
TEST(RunProgram, EventsFlowWhileItWaits) {
  // argc and argv must outlive the application object, which keeps references to them.
  int argc = 1;
  char name[] = "platform_system_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  TLinuxSystemApi api;
  const TProgramRun run = api.RunProgram("sh", {"-c", "sleep 0.3; exit 5"}, 10s);
  EXPECT_EQ(Name(run.State), "Exited");
  EXPECT_EQ(run.ExitCode, 5);
  EXPECT_GT(ticks, 0) << "the timer ran during the wait";
}

}  // namespace
