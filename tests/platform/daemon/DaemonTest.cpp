// The daemon framework: which thread runs which event, how SIGTERM, SIGINT and SIGHUP stop the
// service (also one that came before it ran), what a failed create or start gives, and the
// systemd unit that --install writes.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>

#include "platform/daemon/Daemon.h"
#include "platform/system/Files.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

[[maybe_unused]] ::testing::Environment* const gQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

using testkit::ReadFile;
using testkit::TestDir;

// How the service should stop itself once started: a signal from its thread's event loop, a
// signal during its start, a signal while the main thread is busy (it waits there until the stop
// has come or 10 s have passed), or the main event loop ends without a signal.
enum class TStopBy {
  None,
  SignalFromItsEventLoop,
  SignalDuringStart,
  SignalWhileTheMainThreadIsBusy,
  MainLoopEnds
};

// Records which event ran in which thread.
class TFakeService : public TDaemonService {
 public:
  bool CreateOk = true;
  bool StartOk = true;
  // Given once destroyed, as a service keeps its reason past its destruction.
  std::string Reason;
  TStopBy StopBy = TStopBy::None;
  int Signal = SIGTERM;
  std::vector<std::string> Said;  // its notices

  std::vector<std::string> Calls;
  std::vector<QThread*> Threads;
  QThread* TimerThread = nullptr;
  bool StoppedWhileBusy = false;

  std::string ServiceName() const override { return "fakeD"; }
  std::string DisplayName() const override { return "Fake Daemon"; }
  void ServiceInstall(TDaemonUnit& Unit) const override {
    Unit.Description = "Ein Dienst zum Testen.";
    Unit.Environment.push_back("FAKE_LOG=/var/log/fake");
    Unit.LogsDirectory = "fake";
    Unit.StateDirectory = "fake";
    Unit.LimitNOFILE = "4096";
  }
  void ReadSettings() override {
    Record("settings", true);
    if (SignalWhileReadingSettings != 0) ::raise(SignalWhileReadingSettings);
  }
  int SignalWhileReadingSettings = 0;
  bool ServiceCreate() override { return Record("create", CreateOk); }
  bool ServiceStart() override {
    if (StartOk && StopBy == TStopBy::SignalFromItsEventLoop) {
      // fires only if this thread runs an event loop of its own
      QTimer::singleShot(0, [this] {
        TimerThread = QThread::currentThread();
        ::raise(Signal);
      });
    }
    if (StartOk && StopBy == TStopBy::SignalDuringStart) ::raise(Signal);
    if (StartOk && StopBy == TStopBy::SignalWhileTheMainThreadIsBusy) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [this] {
        ::raise(Signal);
        std::unique_lock lock(FMutex);
        StoppedWhileBusy = FStopped.wait_for(lock, std::chrono::seconds(10), [this] {
          return std::find(Calls.begin(), Calls.end(), "stop") != Calls.end();
        });
      });
    }
    if (StartOk && StopBy == TStopBy::MainLoopEnds)
      QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                Qt::QueuedConnection);
    return Record("start", StartOk);
  }
  bool ServiceStop() override {
    Record("stop", true);
    FStopped.notify_all();
    return true;
  }
  void ServiceDestroy() override { Record("destroy", true); }
  std::string FailureReason() const override {
    return Calls.empty() || Calls.back() != "destroy" ? "zu früh gefragt" : Reason;
  }
  std::vector<std::string> Notices() const override {
    // asked after the settings, before the create
    return Calls == std::vector<std::string>{"settings"}
               ? Said
               : std::vector<std::string>{"zu spät gefragt"};
  }

 private:
  bool Record(const char* What, bool Result) {
    std::lock_guard lock(FMutex);
    Calls.push_back(What);
    Threads.push_back(QThread::currentThread());
    return Result;
  }
  std::mutex FMutex;
  std::condition_variable FStopped;
};

void* HandlerOf(int Signal) {
  struct sigaction sa {};
  ::sigaction(Signal, nullptr, &sa);
  return reinterpret_cast<void*>(sa.sa_handler);
}

}  // namespace

TEST(DaemonRun, EventsRunInTheirThreadsAndASignalStopsTheService) {
  const struct {
    const char* what;
    int signal;
    TStopBy by;
  } cases[] = {
      {"SIGTERM from the service thread's event loop", SIGTERM, TStopBy::SignalFromItsEventLoop},
      {"SIGINT from the service thread's event loop", SIGINT, TStopBy::SignalFromItsEventLoop},
      {"SIGHUP from the service thread's event loop", SIGHUP, TStopBy::SignalFromItsEventLoop},
      {"SIGTERM before the main event loop runs", SIGTERM, TStopBy::SignalDuringStart},
      {"SIGTERM while the main thread is busy", SIGTERM, TStopBy::SignalWhileTheMainThreadIsBusy},
      {"the main event loop ends without a signal", 0, TStopBy::MainLoopEnds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeService service;
    service.Signal = c.signal;
    service.StopBy = c.by;
    EXPECT_EQ(RunDaemonService(service), DaemonExitOK);

    ASSERT_THAT(service.Calls, ElementsAre("settings", "create", "start", "stop", "destroy"));
    QThread* main = QThread::currentThread();
    EXPECT_EQ(service.Threads[0], main) << "settings";
    EXPECT_EQ(service.Threads[1], main) << "create";
    EXPECT_EQ(service.Threads[4], main) << "destroy";
    EXPECT_NE(service.Threads[2], main) << "start";
    EXPECT_EQ(service.Threads[3], service.Threads[2]) << "stop in the thread of the start";
    if (c.by == TStopBy::SignalFromItsEventLoop) {
      EXPECT_EQ(service.TimerThread, service.Threads[2]);
    }
    if (c.by == TStopBy::SignalWhileTheMainThreadIsBusy) {
      EXPECT_TRUE(service.StoppedWhileBusy) << "the stop waited for the main thread";
    }
    // the framework's handlers are gone again
    EXPECT_EQ(HandlerOf(SIGTERM), reinterpret_cast<void*>(SIG_DFL));
    EXPECT_EQ(HandlerOf(SIGINT), reinterpret_cast<void*>(SIG_DFL));
    EXPECT_EQ(HandlerOf(SIGHUP), reinterpret_cast<void*>(SIG_DFL));
  }
}

// The signals are caught from the moment the program has them caught, before it knows what it
// is to do: a stop while the service reads its settings (a name lookup may take seconds), or
// before, is not lost and does not kill it; the service runs and stops at once, cleanly.
TEST(DaemonRun, AStopThatCameBeforeTheServiceRanStopsItOnceItRuns) {
  for (const bool whileReading : {false, true}) {
    SCOPED_TRACE(whileReading ? "while it read its settings" : "before anything");
    TDaemonSignals signals;
    ASSERT_TRUE(signals.Caught());
    TFakeService service;
    if (whileReading)
      service.SignalWhileReadingSettings = SIGTERM;
    else
      ::raise(SIGHUP);  // the program goes on
    std::ostringstream err;
    EXPECT_EQ(RunDaemonService(service, signals, err), DaemonExitOK);
    EXPECT_THAT(service.Calls, ElementsAre("settings", "create", "start", "stop", "destroy"));
    EXPECT_EQ(err.str(), "");
  }
  EXPECT_EQ(HandlerOf(SIGTERM), reinterpret_cast<void*>(SIG_DFL));
}

// A program that does not run the service (--help, --install) gives the signals back: a stop that
// came while it started ends it as the signal says, and it reads no settings.
TEST(DaemonRun, OtherThanTheServiceTheProgramEndsAsTheSignalSays) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TDaemonSignals signals;
    ::raise(SIGTERM);
    TFakeService service;
    std::ostringstream out, err;
    RunDaemon(service, QStringList{"prog", "--help"}, signals, out, err);
    ::_exit(service.Calls.empty() ? 0 : 3);  // only when the stop was lost
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  TDaemonSignals signals;
  TFakeService service;
  std::ostringstream out, err;
  EXPECT_EQ(RunDaemon(service, QStringList{"prog", "--help"}, signals, out, err), DaemonExitOK);
  EXPECT_THAT(service.Calls, IsEmpty()) << "no settings read";
  EXPECT_EQ(HandlerOf(SIGTERM), reinterpret_cast<void*>(SIG_DFL)) << "given back";
}

TEST(DaemonRun, AFailedCreateOrStartEndsWithFailureAfterDestroyAndSaysWhy) {
  const struct {
    bool createOk, startOk;
    std::string reason;
    std::vector<std::string> calls;
    std::string line;
  } cases[] = {
      {false,
       true,
       "",
       {"settings", "create", "destroy"},
       "Fake Daemon: Der Dienst lässt sich nicht einrichten.\n"},
      {false,
       true,
       "kein Speicher",
       {"settings", "create", "destroy"},
       "Fake Daemon: Der Dienst lässt sich nicht einrichten: kein Speicher\n"},
      {true,
       false,
       "",
       {"settings", "create", "start", "destroy"},
       "Fake Daemon: Der Dienst startet nicht.\n"},
      {true,
       false,
       "Port 8585 ist schon belegt",
       {"settings", "create", "start", "destroy"},
       "Fake Daemon: Der Dienst startet nicht: Port 8585 ist schon belegt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TFakeService service;
    service.CreateOk = c.createOk;
    service.StartOk = c.startOk;
    service.Reason = c.reason;
    std::ostringstream err;
    EXPECT_EQ(RunDaemonService(service, err), DaemonExitFailure);
    EXPECT_EQ(service.Calls, c.calls);
    EXPECT_EQ(service.Threads.back(), QThread::currentThread()) << "destroy in the main thread";
    EXPECT_EQ(err.str(), c.line) << "one line, the reason as the service gives it after destroy";
  }
}

// Settings that fell back to their default: the operator reads them where he reads failures.
TEST(DaemonRun, TheServicesNoticesGoToStandardErrorBeforeItIsCreated) {
  const struct {
    std::vector<std::string> notices;
    bool createOk;
    int code;
    std::string err;
  } cases[] = {
      {{"X_STALE \"abc\" ungültig, es gilt 60000", "X_KEY ungültig"},
       true,
       DaemonExitOK,
       "Fake Daemon: X_STALE \"abc\" ungültig, es gilt 60000\nFake Daemon: X_KEY ungültig\n"},
      {{"X_STALE \"abc\" ungültig, es gilt 60000"},
       false,
       DaemonExitFailure,
       "Fake Daemon: X_STALE \"abc\" ungültig, es gilt 60000\n"
       "Fake Daemon: Der Dienst lässt sich nicht einrichten: kein Speicher\n"},
      {{}, true, DaemonExitOK, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    TFakeService service;
    service.Said = c.notices;
    service.CreateOk = c.createOk;
    service.Reason = "kein Speicher";
    service.StopBy = TStopBy::SignalDuringStart;
    std::ostringstream err;
    EXPECT_EQ(RunDaemonService(service, err), c.code);
    EXPECT_EQ(err.str(), c.err);
  }
}

TEST(DaemonRun, ARunWithoutFailureWritesNothingToStandardError) {
  TFakeService service;
  service.StopBy = TStopBy::SignalDuringStart;
  service.Reason = "darf nicht erscheinen";
  std::ostringstream err;
  EXPECT_EQ(RunDaemonService(service, err), DaemonExitOK);
  EXPECT_EQ(err.str(), "");
}

TEST(DaemonOptions, UsageAndUnknownOptions) {
  const struct {
    QStringList args;
    int code;
    bool usageOnOut;
  } cases[] = {
      {{"prog", "--help"}, DaemonExitOK, true},
      {{"prog", "--start"}, DaemonExitUsage, false},
      {{"prog", "--install", "jetzt"}, DaemonExitUsage, false},
      {{"prog", "install"}, DaemonExitUsage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    TFakeService service;
    std::ostringstream out, err;
    EXPECT_EQ(RunDaemon(service, c.args, out, err), c.code);
    EXPECT_THAT(c.usageOnOut ? out.str() : err.str(), HasSubstr("Aufruf: prog [--install"));
    EXPECT_THAT(service.Calls, IsEmpty()) << "the service is not run";
  }
}

TEST(DaemonInstall, InstallWritesTheUnitAndUninstallRemovesIt) {
  const fs::path dir = TestDir() / "units";
  ::setenv("JUX_SYSTEMD_UNIT_DIR", dir.c_str(), 1);
  TFakeService service;
  std::ostringstream out, err;
  const QStringList prog{QCoreApplication::applicationFilePath()};
  const std::string hidden = testkit::FolderHiddenFromServices(prog.front().toStdString());
  if (!hidden.empty()) {
    EXPECT_EQ(RunDaemon(service, prog + QStringList{"--install"}, out, err), DaemonExitFailure);
    EXPECT_THAT(err.str(), HasSubstr("liegt unter " + hidden));
    EXPECT_FALSE(fs::exists(dir / "fakeD.service"));
    ::unsetenv("JUX_SYSTEMD_UNIT_DIR");
    GTEST_SKIP() << "the test program lies under " << hidden
                 << ", which the service could not see: only the refusal was tested";
  }

  EXPECT_EQ(RunDaemon(service, prog + QStringList{"--install"}, out, err), DaemonExitOK)
      << err.str();
  std::string sandbox;
  for (const std::string& line : DaemonSandbox())
    sandbox += line + "\n";
  EXPECT_THAT(DaemonSandbox(), Contains("DynamicUser=yes")) << "a user of its own, not root";
  EXPECT_EQ(ReadFile(dir / "fakeD.service"),
            "# Fake Daemon: written by --install, removed by --uninstall.\n"
            "[Unit]\n"
            "Description=Ein Dienst zum Testen.\n"
            "X-DisplayName=Fake Daemon\n"
            "Wants=network-online.target\n"
            "After=network-online.target\n"
            "StartLimitIntervalSec=120\n"
            "StartLimitBurst=20\n"
            "\n[Service]\n"
            "Type=simple\n"
            "ExecStart=" +
                QCoreApplication::applicationFilePath().toStdString() +
                "\n"
                "Environment=FAKE_LOG=/var/log/fake\n"
                "LogsDirectory=fake\n"
                "StateDirectory=fake\n"
                "LimitNOFILE=4096\n"
                "Restart=on-failure\n"
                "RestartSec=5\n" +
                sandbox +
                "\n[Install]\n"
                "WantedBy=multi-user.target\n");
  EXPECT_EQ(fs::status(dir / "fakeD.service").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  EXPECT_EQ(RunDaemon(service, prog + QStringList{"--uninstall"}, out, err), DaemonExitOK);
  EXPECT_FALSE(fs::exists(dir / "fakeD.service"));
  EXPECT_EQ(RunDaemon(service, prog + QStringList{"--uninstall"}, out, err), DaemonExitFailure);
  EXPECT_THAT(err.str(), HasSubstr("nicht installiert"));
  EXPECT_THAT(service.Calls, IsEmpty());
  ::unsetenv("JUX_SYSTEMD_UNIT_DIR");
}

// A start refused because the network is not up yet (the address to listen on is not there) is
// tried again at a pace that outlasts a slow network: every few seconds, and systemd gives up only
// after a minute or more, within its window.
TEST(DaemonInstall, AFailedStartIsTriedAgainForAMinuteOrTwo) {
  const TDaemonUnit unit;
  const int every = std::stoi(unit.RestartSec);
  const int burst = std::stoi(unit.StartLimitBurst);
  const int window = std::stoi(unit.StartLimitIntervalSec);
  EXPECT_LE(every, 10) << "tried again every few seconds";
  EXPECT_GE(burst * every, 60) << "for a minute at least";
  EXPECT_LT(burst * every, window) << "so many starts fall into systemd's window: it gives up";
  const std::string text = UnitFileText(unit);
  for (const char* line :
       {"Wants=network-online.target\n", "After=network-online.target\n", "Restart=on-failure\n"})
    EXPECT_THAT(text, HasSubstr(line));
}

TEST(DaemonInstall, TheSystemFolderWithoutSystemdIsRefused) {
  const fs::path dir = TestDir();
  TUnitPlace place{dir.string(), true, (dir / "no-systemd").string()};
  TDaemonUnit unit;
  unit.Name = "fakeD";
  unit.DisplayName = "Fake";
  unit.ExecStart = "/usr/bin/fake";
  std::ostringstream out, err;
  EXPECT_EQ(InstallUnit(unit, place, out, err), 1);
  EXPECT_THAT(err.str(), HasSubstr("systemd läuft nicht"));
  EXPECT_FALSE(fs::exists(dir / "fakeD.service"));

  testkit::WriteFile(dir / "fakeD.service", "x");
  err.str("");
  EXPECT_EQ(UninstallUnit("fakeD", place, out, err), 1);
  EXPECT_THAT(err.str(), HasSubstr("systemd läuft nicht"));
  EXPECT_TRUE(fs::exists(dir / "fakeD.service")) << "left alone";
}

TEST(DaemonInstall, ValuesAreQuotedAsSystemdReadsThem) {
  const struct {
    const char* what;
    std::string execStart;
    std::string environment;
    std::string expectExec;
    std::string expectEnv;
  } cases[] = {
      {"plain", "/opt/jux/bin/juxAdmin", "A=b", "ExecStart=/opt/jux/bin/juxAdmin\n",
       "Environment=A=b\n"},
      {"blanks", "/opt/mein programm/juxAdmin", "A=b c",
       "ExecStart=\"/opt/mein programm/juxAdmin\"\n", "Environment=\"A=b c\"\n"},
      {"specifier and variable signs", "/opt/100%/$HOME/x", "P=50%",
       "ExecStart=/opt/100%%/$$HOME/x\n", "Environment=P=50%%\n"},
      {"quote and backslash", "/opt/a\"b\\c", "Q=\"", "ExecStart=\"/opt/a\\\"b\\\\c\"\n",
       "Environment=\"Q=\\\"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDaemonUnit unit;
    unit.Name = "x";
    unit.DisplayName = "X";
    unit.ExecStart = c.execStart;
    unit.Environment = {c.environment};
    const std::string text = UnitFileText(unit);
    EXPECT_THAT(text, HasSubstr("\n" + c.expectExec));
    EXPECT_THAT(text, HasSubstr("\n" + c.expectEnv));
    EXPECT_THAT(text, HasSubstr("\nDescription=X\n")) << "the display name stands in";
  }
}

// A unit file that cannot be written or removed is named with the system's reason, in German
// where a user meets it; nothing is written to the standard output then.
TEST(DaemonInstall, AUnitFileThatCannotBeWrittenOrRemovedSaysWhy) {
  const fs::path dir = TestDir();
  testkit::WriteFile(dir / "datei", "x");
  struct TCase {
    const char* What;
    fs::path UnitDir;
    bool Install;                     // else uninstall
    std::function<void(bool)> Block;  // true: before, false: after
    const char* Line;                 // after the file's name
  };
  const TCase cases[] = {
      {"a folder without write permission", dir / "units", true,
       [&](bool On) { SetFolderReadOnly((dir / "units").string(), On); },
       " kann nicht geschrieben werden: Keine Berechtigung\n"},
      {"a file where the unit folder should be", dir / "datei" / "units", true, [](bool) {},
       " kann nicht geschrieben werden: Not a directory\n"},
      {"a folder with something in it where the unit file should be", dir / "units", false,
       [&](bool On) {
         if (On) testkit::WriteFile(dir / "units" / "fakeD.service" / "inhalt", "x");
       },
       " kann nicht entfernt werden: Directory not empty\n"},
  };
  TDaemonUnit unit;
  unit.Name = "fakeD";
  unit.DisplayName = "Fake";
  unit.ExecStart = "/usr/bin/fake";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(dir / "units");
    fs::create_directories(dir / "units");
    const TUnitPlace place{c.UnitDir.string(), false, (dir / "no-systemd").string()};
    std::ostringstream out, err;
    c.Block(true);
    const int code =
        c.Install ? InstallUnit(unit, place, out, err) : UninstallUnit("fakeD", place, out, err);
    c.Block(false);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err.str(), "Fehler: " + place.UnitFile("fakeD") + c.Line);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(fs::exists(place.UnitFile("fakeD")), !c.Install) << "none made, none removed";
  }
}

// The unit file is readable by all and written by its owner only, whatever it was before.
TEST(DaemonInstall, AUnitFileReplacedGetsTheUnitsMode) {
  const fs::path dir = TestDir();
  const TUnitPlace place{dir.string(), false, (dir / "no-systemd").string()};
  TDaemonUnit unit;
  unit.Name = "fakeD";
  unit.DisplayName = "Fake";
  unit.ExecStart = "/usr/bin/fake";
  for (const fs::perms before : {fs::perms::owner_read | fs::perms::owner_write, fs::perms::all}) {
    testkit::WriteFile(dir / "fakeD.service", "alt");
    fs::permissions(dir / "fakeD.service", before);
    std::ostringstream out, err;
    EXPECT_EQ(InstallUnit(unit, place, out, err), 0) << err.str();
    EXPECT_EQ(ReadFile(dir / "fakeD.service"), UnitFileText(unit));
    EXPECT_EQ(fs::status(dir / "fakeD.service").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
  }
}

// The sandbox hides the homes (ProtectHome=) and /tmp (PrivateTmp=) from the service: a program
// that lies there could not be started, so it is not installed, and the message says why and
// what to do. Elsewhere, or with a sandbox that hides nothing, it is.
TEST(DaemonInstall, AProgramTheSandboxHidesIsNotInstalled) {
  const fs::path dir = TestDir();
  const TUnitPlace place{dir.string(), false, (dir / "no-systemd").string()};
  const struct {
    const char* program;
    const char* hiddenBy;  // nullptr: installed
  } cases[] = {
      {"/home/anna/bin/juxAdmin", "ProtectHome=yes"},
      {"/root/juxAdmin", "ProtectHome=yes"},
      {"/run/user/1000/juxAdmin", "ProtectHome=yes"},
      {"/tmp/build/bin/juxAdmin", "PrivateTmp=yes"},
      {"/var/tmp/juxAdmin", "PrivateTmp=yes"},
      {"/usr/local/bin/juxAdmin", nullptr},
      {"/opt/jux/juxAdmin", nullptr},
      {"/homes/anna/juxAdmin", nullptr},
      {"/tmpfs/juxAdmin", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    TDaemonUnit unit;
    unit.Name = "fakeD";
    unit.DisplayName = "Fake";
    unit.ExecStart = c.program;
    std::ostringstream out, err;
    fs::remove(dir / "fakeD.service");
    EXPECT_EQ(InstallUnit(unit, place, out, err), c.hiddenBy ? 1 : 0) << err.str();
    EXPECT_EQ(fs::exists(dir / "fakeD.service"), !c.hiddenBy);
    if (!c.hiddenBy) continue;
    EXPECT_THAT(err.str(), HasSubstr(std::string("Fehler: Das Programm ") + c.program));
    EXPECT_THAT(err.str(), HasSubstr(c.hiddenBy));
    EXPECT_THAT(err.str(), HasSubstr("/usr/local/bin"));
  }
  TDaemonUnit open;
  open.Name = "fakeD";
  open.DisplayName = "Fake";
  open.ExecStart = "/home/anna/bin/juxAdmin";
  open.Sandbox = {"DynamicUser=yes"};
  std::ostringstream out, err;
  fs::remove(dir / "fakeD.service");
  EXPECT_EQ(InstallUnit(open, place, out, err), 0) << "nothing hides the homes: " << err.str();
}

// The service starts what a link points to: a link to a program under /tmp is hidden like the
// program, a link to one in a system folder is not.
TEST(DaemonInstall, ALinkCountsByWhatItPointsTo) {
  TDaemonUnit unit;
  char hidden[] = "/tmp/juxAdminXXXXXX";
  const int fd = ::mkstemp(hidden);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const fs::path dir = TestDir();
  fs::create_symlink(hidden, dir / "juxAdmin");
  const auto found = HiddenBySandbox(unit, (dir / "juxAdmin").string());
  fs::remove(hidden);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Folder, "/tmp");
  EXPECT_EQ(found->Setting, "PrivateTmp=yes");
  if (fs::exists("/usr/bin/env")) {
    fs::create_symlink("/usr/bin/env", dir / "env");
    EXPECT_FALSE(HiddenBySandbox(unit, (dir / "env").string()).has_value());
  }
}

TEST(DaemonInstall, MemoryAndTaskLimitsGoIntoTheUnit) {
  TDaemonUnit unit;
  unit.Name = "fakeD";
  unit.DisplayName = "Fake";
  unit.ExecStart = "/usr/bin/fake";
  const std::string without = UnitFileText(unit);
  EXPECT_THAT(without, Not(HasSubstr("MemoryMax=")));
  EXPECT_THAT(without, Not(HasSubstr("TasksMax=")));
  unit.MemoryMax = "1G";
  unit.TasksMax = "16";
  EXPECT_THAT(UnitFileText(unit), HasSubstr("\nMemoryMax=1G\nTasksMax=16\n"));
}
