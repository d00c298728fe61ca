// The service stops while a module's library is connected: the library calls its stop callback,
// keeps trying to reconnect (every 2 seconds, each try reported), and when the service is back
// the first good ping calls the start callback again.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

#include "tests/integration/IntegrationSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

TEST(IntegrationRestart, KeeperReconnectsAfterTheServiceComesBack) {
  TestCoreApplication();  // a host with its own application object

  // the port stays held, so the restart below finds it free
  const auto started = integ::StartedService();
  ASSERT_TRUE(started);
  testkit::TAdminProcess& service = *started;
  integ::TClientLibrary lib;
  ASSERT_TRUE(lib.Loaded()) << lib.Lib.errorString().toStdString();

  integ::TCallbacks cb;
  cb.Register(lib);
  ASSERT_EQ(lib.ConnectToHost("\\\\127.0.0.1"), 1);
  ASSERT_TRUE(testkit::WaitFor([&] { return cb.Starts >= 1; }, 5s));
  EXPECT_EQ(lib.GetPingBase(), 1);
  char akt[JUX_CLIENT_HOST_BUFFER_SIZE] = {};
  lib.GetAktHost(akt);
  EXPECT_EQ(std::string(akt + 1, static_cast<uint8_t>(akt[0])), "\\\\127.0.0.1");

  ASSERT_EQ(service.Stop(), 0);
  ASSERT_TRUE(testkit::WaitFor([&] { return cb.Stops >= 1; }, 5s))
      << "the closed connection calls the stop callback";

  // while the service is down: the keeper tries again and again, each try reported
  const size_t before = cb.Reports.size();
  auto tries = [&] {
    return std::count(cb.Reports.begin() + static_cast<std::ptrdiff_t>(before), cb.Reports.end(),
                      std::string("I:Versuche zu verbinden mit:  \\\\127.0.0.1"));
  };
  ASSERT_TRUE(testkit::WaitFor([&] { return tries() >= 2; }, 30s));
  EXPECT_EQ(lib.GetPingBase(), 0);
  EXPECT_TRUE(std::any_of(cb.Reports.begin(), cb.Reports.end(), [](const std::string& r) {
    return r == "E:Client Error:  10061  Server nicht gefunden, oder Verbindung nicht akzeptiert!";
  }));

  const int startsBefore = cb.Starts;
  ASSERT_EQ(service.Start(service.Port()), testkit::TStartResult::Started) << service.Why();
  ASSERT_TRUE(testkit::WaitFor([&] { return cb.Starts > startsBefore; }, 15s))
      << "the first good ping after the restart calls the start callback";
  EXPECT_EQ(lib.GetPingBase(), 1);
  lib.StopTimerPing();
  lib.DisConnectFromHost();
  EXPECT_EQ(service.Stop(), 0);
}
