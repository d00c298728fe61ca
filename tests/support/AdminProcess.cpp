/*
 * Runs the juxAdmin binary as a child process for tests and reads its log file to tell when it has
 * started. Start removes the old log, launches the binary with the port in JUX_ADMIN_PORT and
 * polls until the log shows the started text or the process ends. A log entry with the socket
 * server's start prefix together with a non-zero exit code means the port is taken, which lets
 * StartOnFreePort try other ports. Stop sends a signal and collects the exit code, and the
 * destructor kills a process that is still running.
 */
#include "tests/support/AdminProcess.h"

#include <gtest/gtest.h>

#include <QString>

#include "tests/support/EventWait.h"
#include "tests/support/ServiceLogTexts.h"
#include "tests/support/TestFiles.h"

namespace testkit {

namespace {
constexpr const char* kStarted = "Dienst gestartet.";
constexpr const char* kCannotListen = "TSocketServerJUX.Start: ";
}  // namespace

TAdminProcess::TAdminProcess(std::string Binary, std::filesystem::path LogDir,
                             std::vector<std::string> Extra)
    : FBinary(std::move(Binary)), FLogDir(std::move(LogDir)), FExtra(std::move(Extra)) {
  std::filesystem::create_directories(FLogDir);
}

TAdminProcess::~TAdminProcess() {
  if (Running()) {
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }
}

void TAdminProcess::Run(const QStringList& Arguments, const QProcessEnvironment& Extra) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("JUX_ADMIN_LOG_DIR"), QString::fromStdString(FLogDir.string()));
  // Each Extra entry is split at its first '='. The later insert of the call's Extra overrides
  // these entries and JUX_ADMIN_LOG_DIR.
  for (const std::string& kv : FExtra) {
    const auto eq = kv.find('=');
    env.insert(QString::fromStdString(kv.substr(0, eq)), QString::fromStdString(kv.substr(eq + 1)));
  }
  env.insert(Extra);
  FProcess.setProcessEnvironment(env);
  FProcess.start(QString::fromStdString(FBinary), Arguments);
}

void TAdminProcess::Launch(const QStringList& Arguments, const QProcessEnvironment& Extra) {
  // Unlike Start, which forwards the output, Launch keeps stdout and stderr readable as separate
  // channels.
  FProcess.setProcessChannelMode(QProcess::SeparateChannels);
  Run(Arguments, Extra);
}

TStartResult TAdminProcess::Start(uint16_t Port) {
  FPort = Port;
  FWhy.clear();
  std::error_code ec;
  // Removing the old log means only this run's entries are seen; a missing file is ignored through
  // the error code.
  std::filesystem::remove(LogFile(), ec);
  QProcessEnvironment port;
  port.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(Port));
  // With FKeepStandardError, stderr stays readable by the test while stdout is forwarded;
  // otherwise both channels are forwarded.
  FProcess.setProcessChannelMode(FKeepStandardError ? QProcess::ForwardedOutputChannel
                                                    : QProcess::ForwardedChannels);
  Run({}, port);
  if (!FProcess.waitForStarted(10000)) {
    FWhy = "juxAdmin did not run: " + FProcess.errorString().toStdString();
    return TStartResult::Failed;
  }
  // The log is read while juxAdmin writes it: a half-written entry is simply not there yet.
  const bool settled = WaitFor(
      [this] {
        // Each poll also waits up to 10 ms for the process to end, so the 20-second wait does not
        // spin.
        return FProcess.state() == QProcess::NotRunning || LogHas(kStarted) ||
               FProcess.waitForFinished(10);
      },
      std::chrono::seconds(20));
  // A start needs both the entry and a live process, so a process that logged the start and then
  // exited does not count.
  if (LogHas(kStarted) && Running()) return TStartResult::Started;
  // Neither started nor ended within the limit, so the process is killed and the attempt fails.
  if (!settled) {
    FProcess.kill();
    FProcess.waitForFinished(10000);
    FWhy = "juxAdmin neither started nor ended on port " + std::to_string(Port);
    return TStartResult::Failed;
  }
  for (const std::string& text : ServiceLogTexts(ReadFile(LogFile())))
    if (text.rfind(kCannotListen, 0) == 0 && FProcess.exitCode() != 0)
      return TStartResult::PortTaken;
  FWhy = "juxAdmin ended with exit code " + std::to_string(FProcess.exitCode()) + ", its log:\n" +
         ReadFile(LogFile());
  return TStartResult::Failed;
}

bool TAdminProcess::StartOnFreePort(int Tries) {
  FHeld = testkit::StartOnFreePort(
      "juxAdmin",
      [this](uint16_t Port) {
        const TStartResult result = Start(Port);
        if (result == TStartResult::Failed) ADD_FAILURE() << FWhy;
        return result;
      },
      Tries);
  // FHeld keeps the port that started; zero means no try started.
  return FHeld.Port() != 0;
}

// Returns the exit code only for a normal exit. A crash, or a process still alive after Limit that
// then gets killed, gives -1.
int TAdminProcess::Stop(int Signal, std::chrono::milliseconds Limit) {
  if (FProcess.state() == QProcess::NotRunning)
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
  ::kill(static_cast<pid_t>(FProcess.processId()), Signal);
  if (!FProcess.waitForFinished(static_cast<int>(Limit.count()))) {
    FProcess.kill();
    FProcess.waitForFinished(5000);
    return -1;
  }
  return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
}

bool TAdminProcess::Running() const {
  return FProcess.state() != QProcess::NotRunning;
}

std::vector<std::string> TAdminProcess::LogTexts() const {
  return ServiceLogTextsOf(LogFile());
}

bool TAdminProcess::LogHas(const std::string& Text) const {
  return LogHasEntry([&Text](const std::string& t) { return t == Text; });
}

bool TAdminProcess::WaitForLogEntry(const std::function<bool(const std::string&)>& Match,
                                    std::chrono::milliseconds Limit) const {
  return WaitFor([&] { return LogHasEntry(Match); }, Limit);
}

// The whole file is read again on each call, so polling sees entries written since the last call.
bool TAdminProcess::LogHasEntry(const std::function<bool(const std::string&)>& Match) const {
  for (const std::string& t : ServiceLogTexts(ReadFile(LogFile())))
    if (Match(t)) return true;
  return false;
}

}  // namespace testkit
