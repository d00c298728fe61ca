// The real juxAdmin program as a process: started on a free port with its log in the sandbox it
// answers a ping and raises its descriptor limit; SIGTERM or SIGINT end it with exit code 0; a
// port in use is a failed start, and the start moves on to another port; so is a port or listen
// address that is none, while settings that fall back say so; --install and --uninstall write
// and remove its systemd unit, which systemd's own checks find sound and fenced in.

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "tests/support/AdminProcess.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ServiceLogTexts.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

[[maybe_unused]] ::testing::Environment* const gQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

class ServiceProcess : public ::testing::Test {
 protected:
  fs::path LogFile() const { return FService.LogFile(); }

  // juxAdmin with Option (--install, --uninstall) and its unit folder in the sandbox: the exit
  // code, -1 when it did not end.
  int RunWithUnitDir(const QString& Option) {
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("JUX_SYSTEMD_UNIT_DIR"), QString::fromStdString(FUnits.string()));
    FService.Launch({Option}, extra);
    return FProc.waitForFinished(20000) ? FProc.exitCode() : -1;
  }

  fs::path FDir = testkit::TestDir();
  fs::path FUnits = FDir / "units";
  testkit::TAdminProcess FService{JUX_ADMIN_EXE, FDir / "log"};
  QProcess& FProc = FService.Process();
};

// One request on a fresh connection; the reply frame (payload unscrambled), or nothing.
std::optional<TReply> Ask(uint16_t Port, const TRequest& Request, uint8_t& Result) {
  QTcpSocket s;
  s.connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
  if (!s.waitForConnected(10000)) return std::nullopt;
  const TBytes frame = BuildRequestFrame(RequestIDFromToken(42), Request);
  s.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  TFrameAssembler a(TFrameKind::Reply);
  for (;;) {
    if (auto f = a.Next()) {
      EXPECT_EQ(TokenOfRequestID(f->RequestID), 42u);
      Result = f->iError;
      auto r = DecodeReplyPayload(f->iID, f->Payload);
      return r ? r.Value : std::nullopt;
    }
    if (!s.waitForReadyRead(10000)) return std::nullopt;
    const QByteArray b = s.readAll();
    a.Feed(b.constData(), static_cast<std::size_t>(b.size()));
  }
}

struct TAnalysis {
  int Code = -1;  // -1: did not end normally
  std::string Output;
};

// Program with Arguments; what it printed on either channel.
TAnalysis Analyze(const QString& Program, const QStringList& Arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Program, Arguments);
  TAnalysis a;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(5000);
    a.Output = "did not end within 60 s\n";
  } else if (p.exitStatus() == QProcess::NormalExit) {
    a.Code = p.exitCode();
  }
  a.Output += p.readAll().toStdString();
  return a;
}

// Clients that ping the service in a closed loop until told to stop, each under names of its
// own that count up ("L<client>-<n>", whole in the log's 12 columns), so the log shows which of
// their requests it holds. A client whose connection ends connects again.
class TPingLoad {
 public:
  TPingLoad(uint16_t Port, int Clients) : FLast(static_cast<std::size_t>(Clients)) {
    for (int i = 0; i < Clients; ++i)
      FThreads.emplace_back([this, Port, i] { Run(Port, i); });
  }
  ~TPingLoad() { Stop(); }
  TPingLoad(const TPingLoad&) = delete;
  TPingLoad& operator=(const TPingLoad&) = delete;

  void Stop() {
    FStop = true;
    for (std::thread& t : FThreads)
      if (t.joinable()) t.join();
  }
  // Per client, the name of its last ping that was answered (empty: none was).
  std::vector<std::string> LastAnswered() const {
    const std::lock_guard lock(FMutex);
    return FLast;
  }

 private:
  void Run(uint16_t Port, int Client) {
    uint32_t n = 0;
    while (!FStop) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      timeval wait{0, 200000};  // so that a client waiting for a reply sees the stop
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(Port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        while (!FStop) {
          const std::string name = "L" + std::to_string(Client) + "-" + std::to_string(++n);
          if (!Ping(fd, name)) break;
          const std::lock_guard lock(FMutex);
          FLast[static_cast<std::size_t>(Client)] = name;
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::close(fd);
    }
  }

  // One ping and its reply; false when the connection failed or ended.
  bool Ping(int Fd, const std::string& Name) {
    const TBytes frame = BuildRequestFrame(RequestIDFromToken(7), TPingRequest{Name, 1});
    if (::send(Fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
      return false;
    TFrameAssembler replies(TFrameKind::Reply);
    char buf[256];
    while (!FStop) {
      if (replies.Next()) return true;
      const ssize_t got = ::recv(Fd, buf, sizeof buf, 0);
      if (got > 0)
        replies.Feed(buf, static_cast<std::size_t>(got));
      else if (got == 0 || (errno != EAGAIN && errno != EINTR))
        return false;
    }
    return false;
  }

  std::atomic<bool> FStop{false};
  mutable std::mutex FMutex;
  std::vector<std::string> FLast;
  std::vector<std::thread> FThreads;
};

}  // namespace

TEST_F(ServiceProcess, AnswersAndStopsCleanlyOnSigtermSigintAndSighup) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP");
    ASSERT_TRUE(FService.StartOnFreePort());
    const uint16_t port = FService.Port();
    const fs::path tasks = "/proc/" + std::to_string(FProc.processId()) + "/task";
    EXPECT_EQ(std::distance(fs::directory_iterator(tasks), fs::directory_iterator()), 2)
        << "the main thread and the service thread";

    uint8_t result = 0;
    const auto reply = Ask(port, TPingRequest{"PROZESS", 1}, result);
    ASSERT_TRUE(reply) << "no answer to a ping";
    EXPECT_EQ(result, seOK);
    EXPECT_EQ(*reply, (TReply{TPingReply{0, 0, PROJECT_VERSION_MAJOR, PROJECT_VERSION_MINOR,
                                         PROJECT_VERSION_PATCH, PROJECT_VERSION_TWEAK}}))
        << "the ping carries juxAdmin's file version";

    EXPECT_EQ(FService.Stop(sig), 0) << "juxAdmin ends cleanly";
    EXPECT_EQ(FService.LogTexts(),
              (std::vector<std::string>{"Port:  " + std::to_string(port), "Dienst gestartet.",
                                        "[OK ]Ping            - WS: PROZESS      Handle: 1",
                                        "Dienst gestoppt."}));
  }
}

// Under a load that goes on, with the log above its limit so that every batch of it is trimmed,
// the stop signal still stops the service: it takes no more requests, writes what it handed to
// the log (the last request it answered on each connection) and ends with exit code 0.
TEST_F(ServiceProcess, StopsUnderALoadThatGoesOnAndItsLogHoldsTheLastAnsweredRequests) {
  ASSERT_TRUE(FService.StartOnFreePort());
  TPingLoad load(FService.Port(), 8);
  // Each trim puts a copy in the log's place: another file. The signal comes once the load has
  // kept the trims busy for a while.
  ino_t file = 0;
  int replaced = 0;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        struct stat st {};
        if (::stat(LogFile().c_str(), &st) == 0 && st.st_ino != file) {
          replaced += file != 0 && st.st_size > 900000;
          file = st.st_ino;
        }
        return replaced >= 60;
      },
      std::chrono::seconds(60)))
      << "the load does not keep the log's trims busy";

  // It takes a fraction of a second (bench/ServiceStopBench); the limit only bounds the wait.
  EXPECT_EQ(FService.Stop(SIGTERM, std::chrono::seconds(10)), 0)
      << "juxAdmin does not end while the load goes on";
  load.Stop();

  // A trimmed log starts at a line of its own; the entries from the first line break on are
  // whole.
  const std::string log = testkit::ReadFile(LogFile());
  const std::size_t first = log.find("\r\n");
  ASSERT_NE(first, std::string::npos);
  bool whole = false;
  const std::vector<std::string> texts =
      testkit::ServiceLogTexts(std::string_view(log).substr(first), &whole);
  EXPECT_TRUE(whole) << "entries out of form";
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Dienst gestoppt.");
  for (const std::string& name : load.LastAnswered()) {
    ASSERT_FALSE(name.empty()) << "a client was never answered";
    const std::string shown = "WS: " + name + std::string(12 - name.size(), ' ') + " Handle: 1";
    EXPECT_TRUE(
        std::any_of(texts.rbegin(), texts.rend(),
                    [&](const std::string& t) { return t.find(shown) != std::string::npos; }))
        << "the log misses the last answered request " << name;
  }
}

// Started with a low soft limit of open descriptors, juxAdmin raises it to the hard one: each
// client connection takes one.
TEST_F(ServiceProcess, RaisesItsOpenDescriptorLimitToTheHardOne) {
  rlimit ours{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &ours), 0);
  ASSERT_GT(ours.rlim_max, 256u) << "a hard limit this low leaves nothing to test";
  rlimit low = ours;
  low.rlim_cur = 256;  // what juxAdmin inherits
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const bool started = FService.StartOnFreePort();
  ::setrlimit(RLIMIT_NOFILE, &ours);
  ASSERT_TRUE(started) << FService.Why();

  const std::string limits =
      testkit::ReadFile("/proc/" + std::to_string(FProc.processId()) + "/limits");
  static const std::regex openFiles(R"(Max open files +(\d+) +(\d+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(limits, m, openFiles)) << limits;
  EXPECT_EQ(m[1].str(), std::to_string(ours.rlim_max)) << "soft limit";
  EXPECT_EQ(m[2].str(), std::to_string(ours.rlim_max)) << "hard limit";
  EXPECT_EQ(FService.Stop(), 0);
}

// Another program may take the free port before juxAdmin binds it: juxAdmin's failed start tells
// so, and the start is tried again on another port.
TEST_F(ServiceProcess, ATakenPortIsLeftForAnother) {
  QTcpServer intruder;
  std::vector<uint16_t> tried;
  const testkit::THeldPort held = testkit::StartOnFreePort("juxAdmin", [&](uint16_t Port) {
    tried.push_back(Port);
    if (tried.size() == 1) {
      EXPECT_TRUE(intruder.listen(QHostAddress::Any, Port));
    }
    return FService.Start(Port);
  });
  ASSERT_EQ(tried.size(), 2u) << FService.Why();
  EXPECT_NE(tried[1], tried[0]);
  EXPECT_EQ(held.Port(), tried[1]);
  uint8_t result = 0;
  EXPECT_TRUE(Ask(tried[1], TPingRequest{"PROZESS", 1}, result)) << "it answers there";
  EXPECT_EQ(FService.Stop(), 0);
}

TEST_F(ServiceProcess, APortInUseIsAFailedStartThatSaysWhy) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  EXPECT_EQ(FService.Start(holder.serverPort()), testkit::TStartResult::PortTaken)
      << FService.Why();
  EXPECT_FALSE(FService.Running()) << "juxAdmin kept running without its socket";
  EXPECT_EQ(FProc.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(FProc.exitCode(), 0);

  // once more in the foreground, standard error captured
  QProcessEnvironment env;
  env.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(holder.serverPort()));
  FService.Launch({}, env);
  ASSERT_TRUE(FProc.waitForFinished(20000)) << "juxAdmin kept running without its socket";
  EXPECT_NE(FProc.exitCode(), 0);

  const std::string port = std::to_string(holder.serverPort());
  const std::string reason = "Port " + port + " ist schon belegt: ein anderes Programm hört dort";
  const auto texts = FService.LogTexts();
  ASSERT_EQ(texts.size(), 4u) << testkit::ReadFile(LogFile());
  for (std::size_t run : {0u, 2u}) {
    EXPECT_EQ(texts[run], "Port:  " + port);
    EXPECT_EQ(texts[run + 1], "TSocketServerJUX.Start: " + reason);
  }
  // the journal under systemd takes standard error
  EXPECT_EQ(FProc.readAllStandardError().toStdString(),
            "juxAdmin: Der Dienst startet nicht: " + reason + "\n");
}

// A port that is none, or a listen address that is not this computer's, does not make juxAdmin
// run elsewhere than asked (on 8585, on every address): it ends at once with exit status 1 and
// one line on standard error naming the variable and its value; its log has the same reason.
TEST_F(ServiceProcess, APortOrListenAddressThatIsNoneIsAFailedStartThatSaysWhy) {
  const struct {
    const char* variable;
    const char* value;
    const char* reason;
  } cases[] = {
      {"JUX_ADMIN_LISTEN_ADDRESS", "203.0.113.77", "ist keine Adresse dieses Rechners"},
      {"JUX_ADMIN_LISTEN_ADDRESS", "not-an-address",
       "ist weder eine IP-Adresse noch ein bekannter Rechnername"},
      {"JUX_ADMIN_LISTEN_ADDRESS", "224.0.0.1",
       "ist eine Multicast-Adresse, keine Adresse dieses Rechners"},
      {"JUX_ADMIN_PORT", "abc", "ist keine Portnummer von 1 bis 65535"},
      {"JUX_ADMIN_PORT", "70000", "ist keine Portnummer von 1 bis 65535"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    // a port it would listen on if the address fell back to every address
    const testkit::THeldPort held;
    ASSERT_NE(held.Port(), 0);
    testkit::TAdminProcess service(JUX_ADMIN_EXE, FDir / ("log" + std::to_string(++run)));
    QProcessEnvironment env;
    env.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(held.Port()));
    env.insert(QString::fromUtf8(c.variable), QString::fromUtf8(c.value));
    service.Launch({}, env);
    QProcess& proc = service.Process();
    testkit::WaitFor(
        [&] { return proc.waitForFinished(10) || service.LogHas("Dienst gestartet."); });
    if (service.Running()) {
      ADD_FAILURE() << "juxAdmin runs, its log:\n" << testkit::ReadFile(service.LogFile());
      service.Stop();
      continue;
    }
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 1);
    const std::string reason = std::string(c.variable) + " \"" + c.value + "\" " + c.reason;
    EXPECT_EQ(proc.readAllStandardError().toStdString(),
              "juxAdmin: Der Dienst lässt sich nicht einrichten: " + reason + "\n");
    EXPECT_EQ(service.LogTexts(), std::vector<std::string>{"TjuxA.ServiceCreate: " + reason})
        << "nothing made, no port opened";
  }
}

// A host name is looked up: "localhost" has juxAdmin listen on the loopback address alone.
TEST_F(ServiceProcess, LocalhostListensOnTheLoopbackAddressAlone) {
  testkit::TAdminProcess service(JUX_ADMIN_EXE, FDir / "locallog",
                                 {"JUX_ADMIN_LISTEN_ADDRESS=localhost"});
  ASSERT_TRUE(service.StartOnFreePort()) << service.Why();
  uint8_t result = 0;
  EXPECT_TRUE(Ask(service.Port(), TPingRequest{"LOKAL", 1}, result)) << "answered on 127.0.0.1";

  std::optional<QHostAddress> other;
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.isLoopback() || address.isLinkLocal()) continue;
    if (!other || (address.protocol() == QAbstractSocket::IPv4Protocol &&
                   other->protocol() != QAbstractSocket::IPv4Protocol))
      other = address;
  }
  if (other) {
    QTcpSocket s;
    s.connectToHost(*other, service.Port());
    EXPECT_FALSE(s.waitForConnected(10000)) << other->toString().toStdString();
    EXPECT_EQ(s.error(), QAbstractSocket::ConnectionRefusedError)
        << other->toString().toStdString();
  }
  EXPECT_EQ(service.Stop(), 0);
  if (!other)
    GTEST_SKIP() << "this computer has no address but loopback: only the loopback one was tried";
}

// Settings that do not fit fall back to their default and say so on standard error too, one
// line each (the key without its value); empty ones count as unset and say nothing. The service
// runs either way.
TEST_F(ServiceProcess, SettingsThatFallBackSayItOnStandardErrorAndTheServiceRuns) {
  const struct {
    std::vector<std::string> env;
    std::string err;
  } cases[] = {
      {{"JUX_ADMIN_STALE_MS=abc", "JUX_ADMIN_FRAME_TIMEOUT_MS=lange",
        "JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS=0", "JUX_ADMIN_REPLY_KEY=zu kurz"},
       "juxAdmin: JUX_ADMIN_STALE_MS \"abc\" ungültig, es gilt 60000\n"
       "juxAdmin: JUX_ADMIN_FRAME_TIMEOUT_MS \"lange\" ungültig, es gilt 30000\n"
       "juxAdmin: JUX_ADMIN_REPLY_KEY ungültig (7 Bytes; verlangt sind genau 12 druckbare "
       "ASCII-Zeichen), es gilt der Standardschlüssel\n"
       "juxAdmin: JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS \"0\" ungültig, es gilt 1000\n"},
      {{"JUX_ADMIN_STALE_MS=", "JUX_ADMIN_LISTEN_ADDRESS=", "JUX_ADMIN_FRAME_TIMEOUT_MS=",
        "JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS=", "JUX_ADMIN_REPLY_KEY=", "JUX_ADMIN_HOST="},
       ""},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.front());
    testkit::TAdminProcess service(JUX_ADMIN_EXE, FDir / ("fallback" + std::to_string(++run)),
                                   c.env);
    service.KeepStandardError();
    ASSERT_TRUE(service.StartOnFreePort()) << service.Why();
    uint8_t result = 0;
    EXPECT_TRUE(Ask(service.Port(), TPingRequest{"FALLBACK", 1}, result)) << "it runs";
    EXPECT_EQ(service.Stop(), 0);
    EXPECT_EQ(service.Process().readAllStandardError().toStdString(), c.err);
  }
}

TEST_F(ServiceProcess, InstallWritesTheUnitAndUninstallRemovesIt) {
  const fs::path unit = FUnits / "juxA.service";
  const std::string hidden = testkit::FolderHiddenFromServices(JUX_ADMIN_EXE);
  if (!hidden.empty()) {
    EXPECT_GT(RunWithUnitDir(QStringLiteral("--install")), 0);
    EXPECT_THAT(FProc.readAllStandardError().toStdString(), HasSubstr("liegt unter " + hidden));
    EXPECT_FALSE(fs::exists(unit));
    GTEST_SKIP() << "juxAdmin lies under " << hidden
                 << ", which the service could not see: only the refusal was tested";
  }

  EXPECT_EQ(RunWithUnitDir(QStringLiteral("--install")), 0)
      << FProc.readAllStandardError().toStdString();
  ASSERT_TRUE(fs::exists(unit));
  const std::string text = testkit::ReadFile(unit);
  // A user of its own on a read-only system: the log and its own settings go to the folders
  // systemd makes writable for it.
  for (const std::string& line :
       {std::string("Description=This service performs administration functions for Tamrokin."),
        "ExecStart=" + fs::canonical(JUX_ADMIN_EXE).string(),
        std::string("Environment=JUX_ADMIN_LOG_DIR=/var/log/juxAdmin"),
        std::string("Environment=JUX_REGISTRY_USER=/var/lib/juxAdmin/registry.sqlite3"),
        std::string("LogsDirectory=juxAdmin"), std::string("StateDirectory=juxAdmin"),
        std::string("LimitNOFILE=65536"), std::string("MemoryMax=1G"), std::string("TasksMax=16"),
        std::string("DynamicUser=yes"), std::string("ProtectSystem=strict"),
        std::string("Restart=on-failure"), std::string("WantedBy=multi-user.target")})
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
  EXPECT_FALSE(fs::exists(LogFile())) << "installing does not run the service";

  EXPECT_EQ(RunWithUnitDir(QStringLiteral("--uninstall")), 0)
      << FProc.readAllStandardError().toStdString();
  EXPECT_FALSE(fs::exists(unit));

  EXPECT_GT(RunWithUnitDir(QStringLiteral("--uninstall")), 0) << "nothing to uninstall";
}

// systemd's own checks of the unit that --install writes: verify finds nothing wrong with it, and
// the security review rates its exposure (0 fenced in, 10 root with nothing sandboxed) at 2.5 or
// lower.
TEST_F(ServiceProcess, TheInstalledUnitPassesSystemdsChecks) {
  const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (analyze.isEmpty())
    GTEST_SKIP() << "systemd-analyze is missing (package systemd, which scripts/setup.sh installs)";
  if (const std::string hidden = testkit::FolderHiddenFromServices(JUX_ADMIN_EXE); !hidden.empty())
    GTEST_SKIP() << "juxAdmin lies under " << hidden << ", where --install refuses it";
  ASSERT_EQ(RunWithUnitDir(QStringLiteral("--install")), 0)
      << FProc.readAllStandardError().toStdString();
  const QString unit = QString::fromStdString((FUnits / "juxA.service").string());

  // ExecStart is the juxAdmin just built, so verify finds it executable. What verify says of the
  // units ours refers to (network.target, ...) is this machine's business: only a message that
  // names our unit, or a failed exit, counts.
  const TAnalysis verify =
      Analyze(analyze, {QStringLiteral("verify"), QStringLiteral("--recursive-errors=no"),
                        QStringLiteral("--man=no"), unit});
  EXPECT_EQ(verify.Code, 0) << verify.Output;
  EXPECT_THAT(verify.Output, Not(HasSubstr("juxA.service")));

  const TAnalysis security =
      Analyze(analyze, {QStringLiteral("security"), QStringLiteral("--offline=true"), unit});
  ASSERT_EQ(security.Code, 0) << security.Output;
  static const std::regex overall(R"(Overall exposure level for juxA\.service: (\d+)\.(\d)\b)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(security.Output, m, overall)) << security.Output;
  // in tenths: no locale or rounding between the figure and the limit
  const int tenths = std::stoi(m[1]) * 10 + std::stoi(m[2]);
  EXPECT_LE(tenths, 25) << security.Output;
}

TEST_F(ServiceProcess, AnUnknownOptionPrintsTheUsage) {
  FService.Launch({QStringLiteral("--start")});
  ASSERT_TRUE(FProc.waitForFinished(20000));
  EXPECT_EQ(FProc.exitCode(), 2);
  const std::string err = FProc.readAllStandardError().toStdString();
  EXPECT_NE(err.find("--start"), std::string::npos) << err;
  EXPECT_NE(err.find("--install"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(LogFile())) << "an unknown option does not run the service";
}

// The settings are read when the program runs as the service, not for --help, --install or
// --uninstall: settings that do not fit say nothing there and neither refuse nor alter the unit,
// and a listen address that is a host name is not looked up (a resolver that does not answer would
// hold them up for seconds).
TEST_F(ServiceProcess, TheCommandLineModesReadNoSettings) {
  const fs::path unit = FUnits / "juxA.service";
  // Where the service could not see juxAdmin, --install refuses it (and --uninstall finds
  // nothing): still without reading the settings.
  const std::string hidden = testkit::FolderHiddenFromServices(JUX_ADMIN_EXE);
  std::string unitText;  // as written without those settings
  if (hidden.empty()) {
    ASSERT_EQ(RunWithUnitDir(QStringLiteral("--install")), 0)
        << FProc.readAllStandardError().toStdString();
    unitText = testkit::ReadFile(unit);
    ASSERT_EQ(RunWithUnitDir(QStringLiteral("--uninstall")), 0);
  }

  testkit::TAdminProcess mode(JUX_ADMIN_EXE, FDir / "modelog",
                              {"JUX_ADMIN_STALE_MS=abc", "JUX_ADMIN_PORT=abc",
                               "JUX_ADMIN_LISTEN_ADDRESS=kein-solcher-rechner.invalid",
                               "JUX_SYSTEMD_UNIT_DIR=" + FUnits.string()});
  // in this order: --uninstall removes the unit --install wrote
  const struct {
    std::string Option;
    std::string Out;  // on standard output
    bool Unit;        // the unit is there afterwards
  } cases[] = {{"--help", "--install", false},
               {"--install", "installiert: " + unit.string(), true},
               {"--uninstall", "deinstalliert: " + unit.string(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Option);
    fs::remove(mode.LogFile());
    mode.Launch({QString::fromStdString(c.Option)});
    QProcess& p = mode.Process();
    ASSERT_TRUE(p.waitForFinished(20000));
    if (hidden.empty() || c.Option == "--help") {
      EXPECT_EQ(p.exitCode(), 0);
      EXPECT_THAT(p.readAllStandardOutput().toStdString(), HasSubstr(c.Out));
      EXPECT_EQ(p.readAllStandardError().toStdString(), "");
      EXPECT_EQ(fs::exists(unit), c.Unit);
      if (c.Unit) {
        EXPECT_EQ(testkit::ReadFile(unit), unitText) << "the settings alter nothing";
      }
    } else {
      EXPECT_EQ(p.exitCode(), 1);
      EXPECT_FALSE(fs::exists(unit));
    }
    EXPECT_FALSE(fs::exists(mode.LogFile())) << "nothing read, nothing logged";
  }
  if (!hidden.empty())
    GTEST_SKIP() << "juxAdmin lies under " << hidden
                 << ", where --install refuses it: its unit was not tested";
}

// Started with room for 128 descriptors, juxAdmin keeps some for itself and takes connections only
// while there are descriptors for them: the ones beyond wait (the system holds them) without the
// service spinning over them, which it says once; each connection that closes lets one in.
TEST_F(ServiceProcess, WhileEveryDescriptorIsInUseNewConnectionsWait) {
  FProc.setChildProcessModifier([] {
    const rlimit small{128, 128};
    ::setrlimit(RLIMIT_NOFILE, &small);
  });
  ASSERT_TRUE(FService.StartOnFreePort()) << FService.Why();
  const TBytes ping = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"VIELE", 1});
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (int i = 0; i < 100; ++i) {
    clients.push_back(std::make_unique<QTcpSocket>());
    clients.back()->connectToHost(QHostAddress::LocalHost, FService.Port());
    ASSERT_TRUE(clients.back()->waitForConnected(10000)) << "the system takes it";
    clients.back()->write(reinterpret_cast<const char*>(ping.data()),
                          static_cast<qint64>(ping.size()));
  }
  const auto answered = [&] {
    std::size_t n = 0;
    for (auto& c : clients)
      n += c->bytesAvailable() >= static_cast<qint64>(ReplyHeaderSize) ? 1 : 0;
    return n;
  };
  static const std::regex full(
      R"(TSocketServerJUX\.ServerSocket1ClientConnect: Verbindungen offen: (\d+), so viele wie die Deskriptoren erlauben, neue Verbindungen warten)");
  std::smatch m;
  std::string line;
  ASSERT_TRUE(FService.WaitForLogEntry([&](const std::string& Text) {
    line = Text;
    return std::regex_match(line, m, full);
  })) << "the service says it waits";
  const std::size_t taken = std::stoul(m[1]);
  EXPECT_GT(taken, 10u);
  EXPECT_LE(taken, 128u - 64u) << "descriptors are kept for the service itself";
  ASSERT_TRUE(testkit::WaitFor([&] {
    for (auto& c : clients)
      c->waitForReadyRead(0);
    return answered() >= taken;
  }));
  EXPECT_EQ(answered(), taken) << "no more than that";

  for (std::size_t closed = 0, i = 0; closed < 5; ++i)
    if (clients[i]->bytesAvailable() > 0) {
      clients[i]->abort();
      ++closed;
    }
  // the five closed ones hold nothing any more: five others must have been answered
  EXPECT_TRUE(testkit::WaitFor([&] {
    for (auto& c : clients)
      if (c->state() == QAbstractSocket::ConnectedState) c->waitForReadyRead(0);
    return answered() >= taken;
  })) << "five more taken and answered";
  EXPECT_EQ(FService.Stop(), 0);
  std::size_t lines = 0;
  for (const std::string& text : FService.LogTexts())
    lines += std::regex_match(text, full) ? 1 : 0;
  EXPECT_EQ(lines, 1u) << "said once";
}

// A service that was full takes clients again once they close: connections that came while it was
// full and ended before it took them (closed, or reset) are let go when they are taken and leave
// no entry behind that would keep it full.
TEST_F(ServiceProcess, AServiceThatWasFullTakesClientsAgain) {
  FProc.setChildProcessModifier([] {
    const rlimit small{80, 80};  // room for 16 connections
    ::setrlimit(RLIMIT_NOFILE, &small);
  });
  ASSERT_TRUE(FService.StartOnFreePort()) << FService.Why();
  const uint16_t port = FService.Port();
  const auto connectRaw = [port] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return fd;
  };
  // a ping on the connection, and its reply within a few seconds
  const auto answered = [](int Fd) {
    const TBytes ping = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"OFFEN", 1});
    timeval wait{5, 0};
    ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::send(Fd, ping.data(), ping.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ping.size()))
      return false;
    TFrameAssembler replies(TFrameKind::Reply);
    char buf[256];
    while (!replies.Next()) {
      const ssize_t got = ::recv(Fd, buf, sizeof buf, 0);
      if (got <= 0) return false;
      replies.Feed(buf, static_cast<std::size_t>(got));
    }
    return true;
  };
  std::vector<int> open;
  for (int i = 0; i < 16; ++i) {
    open.push_back(connectRaw());
    ASSERT_TRUE(answered(open.back())) << "connection " << i;
  }
  // the sixteen are taken: a ping on a fresh connection now waits
  ASSERT_TRUE(FService.WaitForLogEntry([](const std::string& Text) {
    return Text.find("so viele wie die Deskriptoren erlauben") != std::string::npos;
  })) << "the service is full";
  for (int i = 0; i < 25; ++i) {
    const int fd = connectRaw();
    const TBytes ping = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"WEG", 1});
    ::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL);
    if (i % 2 == 0) {
      const linger now{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    ::close(fd);
  }
  for (int fd : open)
    ::close(fd);
  for (int i = 0; i < 5; ++i) {
    uint8_t result = 0;
    EXPECT_TRUE(Ask(port, TPingRequest{"NEU", 1}, result)) << "fresh client " << i << " answered";
    EXPECT_EQ(result, seOK);
  }
  EXPECT_EQ(FService.Stop(), 0);
}

// A reply key that is none is reported once in the log, as the other settings are, without the
// value; the service goes on with the default key.
TEST_F(ServiceProcess, AReplyKeyThatIsNoneIsReportedOnce) {
  testkit::TAdminProcess service(JUX_ADMIN_EXE, FDir / "keylog", {"JUX_ADMIN_REPLY_KEY=zu kurz"});
  ASSERT_TRUE(service.StartOnFreePort()) << service.Why();
  uint8_t result = 0;
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(Ask(service.Port(), TPingRequest{"KEY", 1}, result))
        << "answered under the default key";
  EXPECT_EQ(service.Stop(), 0);
  std::size_t reports = 0;
  for (const std::string& text : service.LogTexts()) {
    EXPECT_EQ(text.find("zu kurz"), std::string::npos) << "the value is not repeated: " << text;
    reports += text == "ReplyKey: JUX_ADMIN_REPLY_KEY ungültig (7 Bytes; verlangt sind genau 12 "
                       "druckbare ASCII-Zeichen), es gilt der Standardschlüssel"
                   ? 1
                   : 0;
  }
  EXPECT_EQ(reports, 1u);
}
