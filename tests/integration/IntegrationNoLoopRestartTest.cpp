// The service stops and comes back while a module runs in a host without any event loop (a plain
// C program, its library loaded with dlopen): the module's calls fail while the service is away
// and succeed again once it is back, with nothing but the module's own calls to drive the library.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/integration/IntegrationSupport.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

namespace {

struct TPass {
  long Number = 0;
  int An = -1;
  int Ab = -1;
};

// "pass=N an=A ab=B", else nothing.
bool ParsePass(const std::string& Line, TPass& Pass) {
  return std::sscanf(Line.c_str(), "pass=%ld an=%d ab=%d", &Pass.Number, &Pass.An, &Pass.Ab) == 3;
}

// The host program as a child process, its standard output read line by line as it comes.
class THost {
 public:
  explicit THost(uint16_t Port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JUX_ADMIN_HOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(Port));
    FProcess.setProcessEnvironment(env);
    FProcess.start(QStringLiteral(JUX_NOLOOP_HOST_BINARY),
                   {QStringLiteral(JUX_CLIENT_LIBRARY), QStringLiteral("NOLOOP-HOST"),
                    QStringLiteral("0x77"), QStringLiteral("12"), QStringLiteral("3")});
  }
  ~THost() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished(10000);
    }
  }

  // Reads the host's lines until one satisfies Match (true), or Limit has passed or the host has
  // ended (false).
  bool WaitForLine(const std::function<bool(const std::string&)>& Match,
                   std::chrono::milliseconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
      while (FProcess.canReadLine()) {
        std::string line = FProcess.readLine().trimmed().toStdString();
        Lines.push_back(line);
        if (Match(line)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms || FProcess.state() == QProcess::NotRunning) return false;
      FProcess.waitForReadyRead(static_cast<int>(std::min<long long>(left.count(), 200)));
    }
  }
  bool WaitForPass(const std::function<bool(const TPass&)>& Match,
                   std::chrono::milliseconds Limit) {
    return WaitForLine(
        [&](const std::string& Line) {
          TPass pass;
          return ParsePass(Line, pass) && Match(pass);
        },
        Limit);
  }
  // Tells the host to end and waits for it: its exit code, -1 when it did not end normally.
  int Finish() {
    FProcess.write("stop\n");
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(30000)) return -1;
    while (FProcess.canReadLine())
      Lines.push_back(FProcess.readLine().trimmed().toStdString());
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
  }
  std::string Errors() { return FProcess.readAllStandardError().toStdString(); }
  bool Started() { return FProcess.waitForStarted(10000); }

  std::vector<std::string> Lines;

 private:
  QProcess FProcess;
};

TEST(IntegrationNoLoopRestart, AModuleWithoutEventLoopGetsTheServiceBack) {
  TestCoreApplication();  // for the service process only; the host has none of its own

  // the port stays held, so the restart below finds it free
  const auto started = integ::StartedService();
  ASSERT_TRUE(started);
  testkit::TAdminProcess& service = *started;
  THost host(service.Port());
  ASSERT_TRUE(host.Started());

  ASSERT_TRUE(host.WaitForLine([](const std::string& L) { return L == "rechner=1"; }, 20s))
      << host.Errors();
  ASSERT_TRUE(host.WaitForPass([](const TPass& P) { return P.An == 1 && P.Ab == 1; }, 20s))
      << host.Errors();

  ASSERT_EQ(service.Stop(), 0);
  // the host's next call finds the connection closed
  ASSERT_TRUE(host.WaitForPass([](const TPass& P) { return P.An == 0; }, 20s)) << host.Errors();

  ASSERT_EQ(service.Start(service.Port()), testkit::TStartResult::Started) << service.Why();
  // the keeper's next tick is owed at most a ping interval (14 s) after its last ping; each of
  // its connects waits up to 3 s, and the retries come 2 s apart
  EXPECT_TRUE(host.WaitForPass([](const TPass& P) { return P.An == 1 && P.Ab == 1; }, 60s))
      << "no module log-on succeeded after the service came back\n"
      << (host.Lines.empty() ? std::string() : host.Lines.back()) << "\n"
      << host.Errors();

  EXPECT_EQ(host.Finish(), 0) << host.Errors();
  EXPECT_FALSE(host.Lines.empty());
  EXPECT_EQ(host.Lines.back(), "done");
  EXPECT_EQ(service.Stop(), 0);
}

}  // namespace
