/*
 * Starts the real service process and points the library at it through the environment. It loads
 * the client library and resolves its exports by name, and it collects what the library reports
 * through its callbacks. It also runs the loop-less host as a child process and gathers that
 * host's output line by line. StartedService sets JUX_ADMIN_PORT, so a TClientLibrary built after
 * it reaches that port. A TNoLoopHost is used in the order constructor, Started, WaitForLine as
 * often as needed, then Finish.
 */
#include "tests/integration/IntegrationSupport.h"

#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "tests/support/TestFiles.h"

namespace integ {

std::unique_ptr<testkit::TAdminProcess> StartedService(std::vector<std::string> Extra,
                                                       const std::string& LogDir) {
  // With no LogDir the log goes to the running test's "log" folder; otherwise it goes to that
  // named folder.
  auto service = std::make_unique<testkit::TAdminProcess>(
      JUX_ADMIN_BINARY, LogDir.empty() ? testkit::TestDir() / "log" : testkit::TestDir(LogDir),
      std::move(Extra));
  // If the service fails to start, the result is null and the environment is left as it was.
  if (!service->StartOnFreePort()) return nullptr;
  ::setenv("JUX_ADMIN_PORT", std::to_string(service->Port()).c_str(), 1);
  return service;
}

namespace {
template <typename T>
void Resolve(QLibrary& lib, T& fn, const char* name) {
  // resolve gives null for a name the library does not export, so that member stays null.
  fn = reinterpret_cast<T>(lib.resolve(name));
}
}  // namespace

TClientLibrary::TClientLibrary() : Lib(QStringLiteral(JUX_CLIENT_LIBRARY)) {
  // If loading fails, every function pointer stays null, and Loaded() reports the failure.
  if (!Lib.load()) return;
  Resolve(Lib, MeldeFuncsAn, "MeldeFuncsAn");
  Resolve(Lib, MeldeRechnerAn, "MeldeRechnerAn");
  Resolve(Lib, MeldeRechnerAb, "MeldeRechnerAb");
  Resolve(Lib, MeldeModulAn, "MeldeModulAn");
  Resolve(Lib, MeldeModulAb, "MeldeModulAb");
  Resolve(Lib, GetModulOK, "GetModulOK");
  Resolve(Lib, ConnectToHost, "ConnectToHost");
  Resolve(Lib, DisConnectFromHost, "DisConnectFromHost");
  Resolve(Lib, StopTimerPing, "StopTimerPing");
  Resolve(Lib, GetPingBase, "GetPingBase");
  Resolve(Lib, GetAdminVers, "GetAdminVers");
  Resolve(Lib, GetStandardHost, "GetStandardHost");
  Resolve(Lib, GetAktHost, "GetAktHost");
  Resolve(Lib, SelectByDienst, "SelectByDienst");
  Resolve(Lib, GetListeAngemeldeteteRechner, "GetListeAngemeldeteteRechner");
  Resolve(Lib, GetDataFromRechner, "GetDataFromRechner");
  Resolve(Lib, GetDataFromModul, "GetDataFromModul");
}

void TCallbacks::Register(TClientLibrary& Lib) {
  // Each lambda casts the self pointer back to this object. Error lines are stored with "E:" and
  // other lines with "I:", and a null text is stored as an empty string. Starts and Stops only
  // count calls.
  Lib.MeldeFuncsAn(
      [](void* self, const char* text, uint8_t error) {
        static_cast<TCallbacks*>(self)->Reports.push_back((error ? "E:" : "I:") +
                                                          std::string(text ? text : ""));
      },
      this, [](void* self, void*) { ++static_cast<TCallbacks*>(self)->Starts; }, this,
      [](void* self, void*) { ++static_cast<TCallbacks*>(self)->Stops; }, this);
}

bool TCallbacks::HasReport(const std::string& Text) const {
  for (const auto& r : Reports)
    if (r == Text) return true;
  return false;
}

TNoLoopHost::TNoLoopHost(uint16_t Port, const QStringList& Extra) {
  // The child gets the test's environment, with host and port overridden. Its arguments are the
  // library, the name, handle 0x77, module 12 and version 3, followed by Extra.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("JUX_ADMIN_HOST"), QStringLiteral("127.0.0.1"));
  env.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(Port));
  FProcess.setProcessEnvironment(env);
  FProcess.start(QStringLiteral(JUX_NOLOOP_HOST_BINARY),
                 QStringList{QStringLiteral(JUX_CLIENT_LIBRARY), QStringLiteral("NOLOOP-HOST"),
                             QStringLiteral("0x77"), QStringLiteral("12"), QStringLiteral("3")} +
                     Extra);
}

TNoLoopHost::~TNoLoopHost() {
  // The host is killed only if it is still running, and then waited for for up to 10 seconds.
  if (FProcess.state() != QProcess::NotRunning) {
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }
}

bool TNoLoopHost::WaitForLine(const std::function<bool(const std::string&)>& Match,
                              std::chrono::milliseconds Limit) {
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  // Every line read goes into Lines, matching or not, so a later call starts after the last line
  // read. Lines already buffered are checked before an ended process makes the call return false.
  // Each wait lasts at most 200 ms, so the deadline and the process state are checked often.
  for (;;) {
    while (FProcess.canReadLine()) {
      std::string line = FProcess.readLine().trimmed().toStdString();
      Lines.push_back(line);
      if (Match(line)) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0) || FProcess.state() == QProcess::NotRunning)
      return false;
    FProcess.waitForReadyRead(static_cast<int>(std::min<long long>(left.count(), 200)));
  }
}

int TNoLoopHost::Finish() {
  // Writing "stop" and closing standard input both end the host's loop, since its poll sees either
  // one.
  FProcess.write("stop\n");
  FProcess.closeWriteChannel();
  if (!FProcess.waitForFinished(30000)) return -1;
  // Lines still buffered after the exit are collected as well. A crash or a timeout gives -1
  // rather than an exit code.
  while (FProcess.canReadLine())
    Lines.push_back(FProcess.readLine().trimmed().toStdString());
  return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
}

std::string TNoLoopHost::Errors() {
  // This takes only what standard error holds right now, and the bytes read are consumed.
  return FProcess.readAllStandardError().toStdString();
}

bool TNoLoopHost::Started() {
  return FProcess.waitForStarted(10000);
}

}  // namespace integ
