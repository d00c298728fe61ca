// The real juxAdmin program as a process: started on a free port with its log in the sandbox it
// answers a ping; SIGTERM or SIGINT end it with exit code 0; a port in use is a failed start;
// --install and --uninstall write and remove its systemd unit.

#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "client/protocol/FrameAssembler.h"
#include "client/protocol/SocketDataObjGlob.h"
#include "tests/support/QtTestApp.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] ::testing::Environment* const gQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The texts of the log's entries, after "<date-time> - ".
std::vector<std::string> LogTexts(const fs::path& File) {
  const std::string log = ReadFile(File);
  std::vector<std::string> texts;
  std::size_t pos = 0;
  while (pos < log.size()) {
    EXPECT_EQ(log.compare(pos, 2, "\r\n"), 0);
    pos += 2;
    std::size_t next = log.find("\r\n", pos);
    if (next == std::string::npos) next = log.size();
    const std::string entry = log.substr(pos, next - pos);
    const std::size_t dash = entry.find(" - ");
    texts.push_back(dash == std::string::npos ? entry : entry.substr(dash + 3));
    pos = next;
  }
  return texts;
}

uint16_t FreePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::Any, 0) ? probe.serverPort() : 0;
}

class ServiceProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* sandbox = std::getenv("JUX_TEST_SANDBOX");
    ASSERT_NE(sandbox, nullptr);
    FDir = fs::path(sandbox) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(FDir);
    fs::create_directories(LogDir());
  }

  void TearDown() override {
    if (FProc.state() != QProcess::NotRunning) {
      FProc.kill();
      FProc.waitForFinished(10000);
    }
  }

  fs::path LogDir() const { return FDir / "log"; }
  fs::path LogFile() const { return LogDir() / "juxAdminReport.txt"; }

  // Runs juxAdmin with Arguments and Extra variables; the service environment is the sandbox's.
  void Launch(const QStringList& Arguments, const QProcessEnvironment& Extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JUX_ADMIN_LOG_DIR"), QString::fromStdString(LogDir().string()));
    env.insert(Extra);
    FProc.setProcessEnvironment(env);
    FProc.start(QStringLiteral(JUX_ADMIN_EXE), Arguments);
    ASSERT_TRUE(FProc.waitForStarted(10000)) << FProc.errorString().toStdString();
  }

  bool LogHas(const std::string& Text) const {
    for (const auto& t : LogTexts(LogFile()))
      if (t == Text) return true;
    return false;
  }

  // Starts the service on a free port (another free one if someone else took it first) and
  // waits until it says it has started.
  void StartService() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      FPort = FreePort();
      ASSERT_NE(FPort, 0);
      fs::remove(LogFile());
      QProcessEnvironment extra;
      extra.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(FPort));
      Launch({}, extra);
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 20000 && FProc.state() != QProcess::NotRunning &&
             !LogHas("Dienst gestartet."))
        FProc.waitForFinished(20);
      if (LogHas("Dienst gestartet.")) return;
      ASSERT_TRUE(FProc.state() == QProcess::NotRunning || FProc.waitForFinished(20000))
          << "juxAdmin neither started nor ended";
    }
    FAIL() << "juxAdmin could not listen on a free port";
  }

  fs::path FDir;
  QProcess FProc;
  uint16_t FPort = 0;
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

}  // namespace

TEST_F(ServiceProcess, AnswersAndStopsCleanlyOnSigtermAndSigint) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    ASSERT_NO_FATAL_FAILURE(StartService());
    const fs::path tasks = "/proc/" + std::to_string(FProc.processId()) + "/task";
    EXPECT_EQ(std::distance(fs::directory_iterator(tasks), fs::directory_iterator()), 2)
        << "the main thread and the service thread";

    uint8_t result = 0;
    const auto reply = Ask(FPort, TPingRequest{"PROZESS", 1}, result);
    ASSERT_TRUE(reply) << "no answer to a ping";
    EXPECT_EQ(result, seOK);
    EXPECT_EQ(*reply, (TReply{TPingReply{0, 0, PROJECT_VERSION_MAJOR, PROJECT_VERSION_MINOR,
                                         PROJECT_VERSION_PATCH, PROJECT_VERSION_TWEAK}}))
        << "the ping carries juxAdmin's file version";

    ASSERT_EQ(::kill(static_cast<pid_t>(FProc.processId()), sig), 0);
    ASSERT_TRUE(FProc.waitForFinished(20000)) << "juxAdmin did not end";
    EXPECT_EQ(FProc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProc.exitCode(), 0);
    EXPECT_EQ(LogTexts(LogFile()),
              (std::vector<std::string>{"Port:  " + std::to_string(FPort), "Dienst gestartet.",
                                        "[OK ]Ping            - WS: PROZESS      Handle: 1",
                                        "Dienst gestoppt."}));
  }
}

TEST_F(ServiceProcess, APortInUseIsAFailedStart) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(holder.serverPort()));
  Launch({}, extra);
  ASSERT_TRUE(FProc.waitForFinished(20000)) << "juxAdmin kept running without its socket";
  EXPECT_EQ(FProc.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(FProc.exitCode(), 0);

  const auto texts = LogTexts(LogFile());
  ASSERT_EQ(texts.size(), 2u) << ReadFile(LogFile());
  EXPECT_EQ(texts[0], "Port:  " + std::to_string(holder.serverPort()));
  const std::string prefix = "TSocketServerJUX.Start: ";
  EXPECT_EQ(texts[1].rfind(prefix, 0), 0u) << texts[1];
  EXPECT_GT(texts[1].size(), prefix.size()) << "the socket's error text follows";
}

TEST_F(ServiceProcess, InstallWritesTheUnitAndUninstallRemovesIt) {
  const fs::path units = FDir / "units";
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("JUX_SYSTEMD_UNIT_DIR"), QString::fromStdString(units.string()));
  const fs::path unit = units / "juxA.service";

  Launch({QStringLiteral("--install")}, extra);
  ASSERT_TRUE(FProc.waitForFinished(20000));
  EXPECT_EQ(FProc.exitCode(), 0) << FProc.readAllStandardError().toStdString();
  ASSERT_TRUE(fs::exists(unit));
  const std::string text = ReadFile(unit);
  for (const std::string& line :
       {std::string("Description=This service performs administration functions for Tamrokin."),
        "ExecStart=" + fs::canonical(JUX_ADMIN_EXE).string(),
        std::string("Environment=JUX_ADMIN_LOG_DIR=/var/log/juxAdmin"),
        std::string("LogsDirectory=juxAdmin"), std::string("Restart=on-failure"),
        std::string("WantedBy=multi-user.target")})
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
  EXPECT_FALSE(fs::exists(LogFile())) << "installing does not run the service";

  Launch({QStringLiteral("--uninstall")}, extra);
  ASSERT_TRUE(FProc.waitForFinished(20000));
  EXPECT_EQ(FProc.exitCode(), 0) << FProc.readAllStandardError().toStdString();
  EXPECT_FALSE(fs::exists(unit));

  Launch({QStringLiteral("--uninstall")}, extra);
  ASSERT_TRUE(FProc.waitForFinished(20000));
  EXPECT_NE(FProc.exitCode(), 0) << "nothing to uninstall";
}

TEST_F(ServiceProcess, AnUnknownOptionPrintsTheUsage) {
  Launch({QStringLiteral("--start")});
  ASSERT_TRUE(FProc.waitForFinished(20000));
  EXPECT_EQ(FProc.exitCode(), 2);
  const std::string err = FProc.readAllStandardError().toStdString();
  EXPECT_NE(err.find("--start"), std::string::npos) << err;
  EXPECT_NE(err.find("--install"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(LogFile())) << "an unknown option does not run the service";
}
