// The run-time binding with the real library of the build against the real service on a free
// port: the library found in the folder given first, the register read through the wrappers with
// the records and log-on times whole, the callbacks served. The library stays loaded: it keeps
// its state to the end of the process (unloading is tested with the stand-in library).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "admin/binding/JUXClientLibrary.h"
#include "protocol/wire/RegisterLists.h"
#include "tests/admin/binding/BindingTestSupport.h"
#include "tests/integration/IntegrationSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

namespace {

// Collects what the report callback receives, each line prefixed "E:" or "I:" by its error flag,
// and counts start callbacks.
struct TReports {
  std::vector<std::string> Lines;
  int Starts = 0;
  bool Has(const std::string& Line) const {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }
};

TEST(BindingRealLibrary, ReadsTheRegisterThroughTheWrappers) {
  TestCoreApplication();
  TDlgCapture dlgs;
  // The service listens on the loopback address only; JUX_ADMIN_HOST names the same address, which
  // the library then gives as its standard host behind a double backslash.
  const auto service = integ::StartedService({"JUX_ADMIN_LISTEN_ADDRESS=127.0.0.1"});
  ASSERT_TRUE(service);
  ::setenv("JUX_ADMIN_HOST", "127.0.0.1", 1);

  // Given the folder of the built library, so the library is taken from there first.
  TJUXClientLibrary lib(JUXClientLibraryFile,
                        std::filesystem::path(JUX_CLIENT_LIBRARY).parent_path().string());
  EXPECT_EQ(lib.GetStandardHost(), "\\\\127.0.0.1");
  ASSERT_TRUE(lib.Loaded());
  TReports reports;
  lib.MeldeFuncsAn(
      {[](void* self, const char* text, uint8_t error) {
         static_cast<TReports*>(self)->Lines.push_back((error ? "E:" : "I:") + std::string(text));
       },
       &reports},
      {[](void* self, void*) { ++static_cast<TReports*>(self)->Starts; }, &reports}, {});
  ASSERT_TRUE(lib.ConnectToHost("\\\\127.0.0.1"));
  const std::string connected = "I:Verbunden mit:  \\\\127.0.0.1";
  // The connect report may arrive after ConnectToHost returns, so the test waits up to five
  // seconds for it.
  EXPECT_TRUE(reports.Has(connected) ||
              testkit::WaitFor([&] { return reports.Has(connected); }, 5s));
  EXPECT_EQ(lib.GetAktHost(), "\\\\127.0.0.1");

  // Preset to "x", so the check shows that the wrapper overwrote it with the empty list.
  std::string list = "x";
  EXPECT_TRUE(lib.GetListeAngemeldeteteRechner(list));
  EXPECT_EQ(list, "") << "no workstation yet";

  const std::string ws = "WS-BIND";
  const uint32_t h = 0x1234;
  ASSERT_TRUE(lib.MeldeRechner(ws, h, true));
  EXPECT_TRUE(lib.GetPingBase());
  uint32_t v1 = 0, v2 = 0, v3 = 0, v4 = 0;
  EXPECT_TRUE(lib.GetAdminVers(v1, v2, v3, v4));
  EXPECT_EQ(std::to_string(v1) + "." + std::to_string(v2) + "." + std::to_string(v3) + "." +
                std::to_string(v4),
            JUX_PROJECT_VERSION);
  // Three modules logged on for the workstation; the 54 bytes read back are three 18-byte records
  // in the same order.
  for (const uint8_t m : std::vector<uint8_t>{1, 2, 7})
    ASSERT_TRUE(lib.MeldeModulAn(ws, h, m, 14, true)) << int(m);

  double logOn = 0, timeOut = 0;
  std::string records;
  ASSERT_TRUE(lib.GetDataFromRechner(ws, h, logOn, timeOut, records));
  ASSERT_EQ(records.size(), 54u);
  const auto decoded = DecodeRunningModulRecords(records);
  ASSERT_TRUE(decoded) << decoded.Error;
  std::vector<int> modules;
  for (const auto& r : *decoded.Value)
    modules.push_back(r.FModul);
  EXPECT_EQ(modules, (std::vector<int>{1, 2, 7}));
  EXPECT_GT(logOn, 40000.0);

  int32_t count = 0;
  std::string users, times;
  ASSERT_TRUE(lib.GetDataFromModul("TRAGWERK", 14, count, users, times));
  EXPECT_EQ(count, 1);
  // A list entry joins the workstation name and its handle with "@@"; 0x1234 is 4660.
  EXPECT_EQ(users, "WS-BIND@@4660");
  ASSERT_GE(times.size(), 8u);
  double modulLogOn = 0;
  std::memcpy(&modulLogOn, times.data(), 8);
  // The module's log-on time in the times buffer is the same double as in the third running
  // record, the one for module 7.
  EXPECT_EQ(modulLogOn, (*decoded.Value)[2].dtAnmeldeZeit);

  // Only the host the service listens on stays in the list, and the progress callback runs once
  // per host, twice.
  std::vector<std::string> hosts{"\\\\127.0.0.2", "\\\\127.0.0.1"};
  int steps = 0;
  lib.SelectByDienst(
      hosts, {},
      {[](void* self, int32_t, const char*, int32_t) { ++*static_cast<int*>(self); }, &steps}, {});
  EXPECT_EQ(hosts, std::vector<std::string>{"\\\\127.0.0.1"});
  EXPECT_EQ(steps, 2);

  // Logs the workstation off and stops the ping timer before disconnecting; afterwards no box may
  // have been shown, and the service must stop with code 0.
  EXPECT_TRUE(lib.MeldeRechner(ws, h, false));
  lib.StopTimerPing();
  lib.DisConnectFromHost();
  EXPECT_TRUE(TDlgCapture::Take().empty());
  EXPECT_EQ(service->Stop(), 0);
}

}  // namespace
