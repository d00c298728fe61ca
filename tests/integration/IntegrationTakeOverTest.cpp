// Module take-over across two hosts: host A logs a module on and falls silent; once its entry is
// stale, host B (another process) logs the same module and version on and takes the entry over.
// Host A's next keep-alive, and so GetModulOK, then answers false.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "tests/integration/IntegrationSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

TEST(IntegrationTakeOver, FirstHostSeesItsModulTakenOver) {
  TestCoreApplication();

  // entries go stale after one second instead of a minute
  const auto service = integ::StartedService({"JUX_ADMIN_STALE_MS=1000"});
  ASSERT_TRUE(service);
  ::setenv("JUX_ADMIN_HOST", "127.0.0.1", 1);

  integ::TClientLibrary lib;
  ASSERT_TRUE(lib.Loaded()) << lib.Lib.errorString().toStdString();
  const uint8_t m = 7, v = 15;  // TRAGWERK 2025
  ASSERT_EQ(lib.MeldeRechnerAn("HOST-A", 0xA1), 1);
  ASSERT_EQ(lib.MeldeModulAn("HOST-A", 0xA1, m, v, 1), 1);
  EXPECT_EQ(lib.GetModulOK("HOST-A", 0xA1, m, v), 1);

  // host A falls silent: no more ticks, so no keep-alives
  lib.StopTimerPing();
  testkit::RunEventsFor(1500ms);

  QProcess hostB;
  hostB.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  hostB.start(
      QStringLiteral(JUX_TEST_HOST_BINARY),
      {QStringLiteral("HOST-B"), QStringLiteral("0xB2"), QString::number(m), QString::number(v)});
  ASSERT_TRUE(hostB.waitForFinished(30000));
  EXPECT_EQ(hostB.readAllStandardOutput().trimmed().toStdString(), "an=1 modul=1");

  std::vector<char> users(JUX_CLIENT_BUFFER_SIZE, 0), times(JUX_CLIENT_BUFFER_SIZE, 0);
  int32_t count = -1;
  ASSERT_EQ(lib.GetDataFromModul("TRAGWERK", v, &count, users.data(), times.data()), 1);
  EXPECT_EQ(count, 1) << "one entry, now host B's";
  EXPECT_STREQ(users.data(), "HOST-B@@178");

  // a new tick sends host A's keep-alive, which the service now refuses
  ASSERT_EQ(lib.ConnectToHost("\\\\127.0.0.1"), 1);
  EXPECT_EQ(lib.GetModulOK("HOST-A", 0xA1, m, v), 0);

  EXPECT_TRUE(service->WaitForLogEntry([](const std::string& line) {
    return line.rfind("[ERR]Modul ok        - WS: HOST-A", 0) == 0;
  }));
  lib.StopTimerPing();
  lib.DisConnectFromHost();
  EXPECT_EQ(service->Stop(), 0);
}
