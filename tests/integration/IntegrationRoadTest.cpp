// The whole road of an application module, with the real service and the real library: the host
// has no Qt application object of its own (the library makes one), logs its workstation and a
// module on, reads the register, logs both off. The service's log shows every step byte-exact.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>

#include <cstring>
#include <vector>

#include "protocol/wire/RegisterLists.h"
#include "tests/integration/IntegrationSupport.h"
#include "tests/support/AdminProcess.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestFiles.h"

using namespace std::chrono_literals;

namespace {

std::string Column(const std::string& Text, size_t Width) {
  std::string s = Text.substr(0, Width);
  s.resize(Width, ' ');
  return s;
}

std::string HostName() {
  char buf[256] = {};
  ::gethostname(buf, sizeof buf - 1);
  return buf;
}

}  // namespace

TEST(IntegrationRoad, LogOnReadLogOff) {
  // The library takes its port when it starts and makes the application object that starting
  // juxAdmin needs, so juxAdmin comes after it: the port is held from here until juxAdmin listens
  // on it, and no other program gets it meanwhile.
  const testkit::THeldPort held;
  const uint16_t port = held.Port();
  ASSERT_NE(port, 0);
  ::setenv("JUX_ADMIN_PORT", std::to_string(port).c_str(), 1);
  ::setenv("JUX_ADMIN_HOST", "127.0.0.1", 1);
  ASSERT_EQ(QCoreApplication::instance(), nullptr);

  integ::TClientLibrary lib;
  ASSERT_TRUE(lib.Loaded()) << lib.Lib.errorString().toStdString();
  char host[JUX_CLIENT_HOST_BUFFER_SIZE] = {};
  EXPECT_EQ(lib.GetStandardHost(host), host);
  EXPECT_EQ(std::string(host + 1, static_cast<uint8_t>(host[0])), "\\\\127.0.0.1");
  ASSERT_NE(QCoreApplication::instance(), nullptr) << "the library made an application object";

  testkit::TAdminProcess service(JUX_ADMIN_BINARY, testkit::TestDir() / "log");
  ASSERT_EQ(service.Start(port), testkit::TStartResult::Started) << service.Why();
  integ::TCallbacks cb;
  cb.Register(lib);

  const char* ws = "WS-ROAD";
  const uint32_t h = 0x1234;
  const uint8_t m = 1, v = 14;  // GRUNDRISS 2024
  ASSERT_EQ(lib.MeldeRechnerAn(ws, h), 1);
  EXPECT_EQ(lib.GetPingBase(), 1);
  uint32_t v1 = 9, v2 = 9, v3 = 9, v4 = 9;
  EXPECT_EQ(lib.GetAdminVers(&v1, &v2, &v3, &v4), 1);
  EXPECT_EQ(std::to_string(v1) + "." + std::to_string(v2) + "." + std::to_string(v3) + "." +
                std::to_string(v4),
            JUX_PROJECT_VERSION);
  EXPECT_TRUE(
      cb.HasReport("I:Verbunden mit:  \\\\127.0.0.1") ||
      testkit::WaitFor([&] { return cb.HasReport("I:Verbunden mit:  \\\\127.0.0.1"); }, 5s));
  ASSERT_EQ(lib.MeldeModulAn(ws, h, m, v, 1), 1);
  EXPECT_EQ(lib.GetModulOK(ws, h, m, v), 1);

  std::vector<char> list(JUX_CLIENT_BUFFER_SIZE, 0);
  EXPECT_EQ(lib.GetListeAngemeldeteteRechner(list.data()), 1);
  EXPECT_STREQ(list.data(), "WS-ROAD@@4660");

  std::vector<char> records(JUX_CLIENT_BUFFER_SIZE, 0);
  double logOn = 0, timeOut = 0;
  int32_t len = -1;
  EXPECT_EQ(lib.GetDataFromRechner(ws, h, &logOn, &timeOut, records.data(), &len), 1);
  ASSERT_EQ(len, 18);
  auto decoded = DecodeRunningModulRecords(std::string_view(records.data(), 18));
  ASSERT_TRUE(decoded) << decoded.Error;
  ASSERT_EQ(decoded.Value->size(), 1u);
  EXPECT_EQ((*decoded.Value)[0].FModul, m);
  EXPECT_EQ((*decoded.Value)[0].FVersion, v);
  EXPECT_GT((*decoded.Value)[0].dtTimeOut, 0.0);
  EXPECT_LE((*decoded.Value)[0].dtTimeOut, 1.0 / 1440);
  EXPECT_GT(logOn, 40000.0);
  EXPECT_GT(timeOut, 0.0);

  std::vector<char> users(JUX_CLIENT_BUFFER_SIZE, 0), times(JUX_CLIENT_BUFFER_SIZE, 0);
  int32_t count = -1;
  EXPECT_EQ(lib.GetDataFromModul("GRUNDRISS", v, &count, users.data(), times.data()), 1);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(users.data(), "WS-ROAD@@4660");
  double modulLogOn = 0;
  std::memcpy(&modulLogOn, times.data(), 8);
  EXPECT_DOUBLE_EQ(modulLogOn, (*decoded.Value)[0].dtAnmeldeZeit);

  EXPECT_EQ(lib.MeldeModulAb(ws, h, m, v), 1);
  EXPECT_EQ(lib.MeldeModulAb(ws, h, m, v), 0) << "its entry is gone";
  EXPECT_EQ(lib.MeldeRechnerAb(ws, h), 1);
  std::fill(list.begin(), list.end(), 0);
  lib.StopTimerPing();
  EXPECT_EQ(service.Stop(), 0);

  // the log, with the keeper's pings and keep-alives (their number depends on timing) apart
  const std::string me = " WS: " + Column(HostName(), 12) + " Handle: 4660";
  const std::string entry = " WS: WS-ROAD      Handle: 4660";
  const std::string modul = " Modul: GRUNDRISS          Version: 2024";
  std::vector<std::string> steps;
  int pings = 0, keepAlives = 0;
  for (const std::string& line : service.LogTexts()) {
    if (line == "[OK ]Ping            -" + me) {
      ++pings;
    } else if (line == "[OK ]Modul ok        -" + entry + modul) {
      ++keepAlives;
    } else if (line == "[ERR]Modul ok        -" + entry + modul) {
      // a tick's keep-alive after the module's log-off
    } else {
      steps.push_back(line);
    }
  }
  EXPECT_GE(pings, 1);
  EXPECT_GE(keepAlives, 1);
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "Port:  " + std::to_string(port),
                       "Dienst gestartet.",
                       "[OK ]Workst register -" + entry,
                       "[OK ]Modul register  -" + entry + modul,
                       "[OK ]Modul data      - Modul: GRUNDRISS          Version: 2024 Used: 1",
                       "[OK ]Modul unregist  -" + entry + modul,
                       "[ERR]Modul unregist  -" + entry + modul,
                       "[OK ]Workst unregist -" + entry,
                       "Dienst gestoppt.",
                   }));
}
