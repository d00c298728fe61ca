#include "tests/integration/IntegrationSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace integ {

uint16_t FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
  QDeadlineTimer deadline(Limit.count());
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  return true;
}

TServiceProcess::TServiceProcess(uint16_t Port, std::string LogDir, std::vector<std::string> Extra)
    : FPort(Port), FLogDir(std::move(LogDir)), FExtra(std::move(Extra)) {
  std::filesystem::create_directories(FLogDir);
}

TServiceProcess::~TServiceProcess() {
  if (Running()) Stop();
}

bool TServiceProcess::Start() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(FPort));
  env.insert(QStringLiteral("JUX_ADMIN_LOG_DIR"), QString::fromStdString(FLogDir));
  for (const std::string& kv : FExtra) {
    auto eq = kv.find('=');
    env.insert(QString::fromStdString(kv.substr(0, eq)), QString::fromStdString(kv.substr(eq + 1)));
  }
  FProcess.setProcessEnvironment(env);
  FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
  FProcess.start(QStringLiteral(JUX_ADMIN_BINARY), {});
  if (!FProcess.waitForStarted(10000)) return false;
  return WaitFor(
             [this] {
               if (FProcess.state() != QProcess::Running) return true;
               QTcpSocket probe;
               probe.connectToHost(QHostAddress::LocalHost, FPort);
               return probe.waitForConnected(200);
             },
             std::chrono::seconds(10)) &&
         FProcess.state() == QProcess::Running;
}

int TServiceProcess::Stop() {
  if (FProcess.state() == QProcess::NotRunning) return FProcess.exitCode();
  FProcess.terminate();
  if (!FProcess.waitForFinished(15000)) {
    FProcess.kill();
    FProcess.waitForFinished(5000);
    return -1;
  }
  return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
}

bool TServiceProcess::Running() const {
  return FProcess.state() != QProcess::NotRunning;
}

std::string TServiceProcess::LogFile() const {
  return FLogDir + "/juxAdminReport.txt";
}

std::vector<std::string> TServiceProcess::LogTexts() const {
  std::ifstream in(LogFile(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string content = s.str();
  std::vector<std::string> texts;
  size_t pos = 0;
  while ((pos = content.find("\r\n", pos)) != std::string::npos) {
    pos += 2;
    size_t end = content.find("\r\n", pos);
    std::string entry =
        content.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    auto sep = entry.find(" - ");
    texts.push_back(sep == std::string::npos ? entry : entry.substr(sep + 3));
  }
  return texts;
}

namespace {
template <typename T>
void Resolve(QLibrary& lib, T& fn, const char* name) {
  fn = reinterpret_cast<T>(lib.resolve(name));
}
}  // namespace

TClientLibrary::TClientLibrary() : Lib(QStringLiteral(JUX_CLIENT_LIBRARY)) {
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

std::string SandboxDir(const std::string& Name) {
  const char* sandbox = std::getenv("JUX_TEST_SANDBOX");
  std::string dir = std::string(sandbox ? sandbox : "/tmp") + "/" + Name;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace integ
