// The LAN search over three hosts of which the second refuses (nothing listens on that address):
// the buffer keeps the first and the third, each followed by CR LF, and the progress callbacks
// report the search. Where no host answers, the buffer holds the empty text.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstring>
#include <vector>

#include "tests/integration/IntegrationSupport.h"
#include "tests/support/QtTestApp.h"

namespace {
struct TProgress {
  std::vector<std::string> Calls;
};
}  // namespace

TEST(IntegrationProbe, HostsWithoutTheServiceAreLeftOut) {
  TestCoreApplication();

  const auto service = integ::StartedService({"JUX_ADMIN_LISTEN_ADDRESS=127.0.0.1"});
  ASSERT_TRUE(service);
  integ::TClientLibrary lib;
  ASSERT_TRUE(lib.Loaded()) << lib.Lib.errorString().toStdString();
  ASSERT_EQ(lib.ConnectToHost("\\\\127.0.0.1"), 1);

  const std::string hosts = "\\\\127.0.0.1\r\n\\\\127.0.0.2\r\n127.0.0.1\r\n";
  std::vector<char> buffer(hosts.begin(), hosts.end());
  buffer.push_back('\0');
  TProgress progress;
  lib.SelectByDienst(
      buffer.data(),
      [](void* self, int32_t n, const char* mess, int32_t panel, uint8_t, double) {
        static_cast<TProgress*>(self)->Calls.push_back("init " + std::to_string(n) + " " + mess +
                                                       " " + std::to_string(panel));
      },
      &progress,
      [](void* self, int32_t i, const char* mess, int32_t panel) {
        static_cast<TProgress*>(self)->Calls.push_back("step " + std::to_string(i) + " " + mess +
                                                       " " + std::to_string(panel));
      },
      &progress, [](void* self) { static_cast<TProgress*>(self)->Calls.push_back("done"); },
      &progress);

  EXPECT_STREQ(buffer.data(), "\\\\127.0.0.1\r\n127.0.0.1\r\n");
  EXPECT_EQ(progress.Calls, (std::vector<std::string>{
                                "init 3  Suche Dienste... 1",
                                "step 1 \\\\127.0.0.1 1",
                                "step 2 \\\\127.0.0.2 1",
                                "step 2 127.0.0.1 1",  // the refused line was taken out
                                "done",
                            }));

  // none answered: the empty text, not the list passed in
  const std::string refused = "\\\\127.0.0.2\r\n";
  std::vector<char> none(refused.begin(), refused.end());
  none.push_back('\0');
  lib.SelectByDienst(none.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(none.data(), "");

  lib.StopTimerPing();
  lib.DisConnectFromHost();
  EXPECT_EQ(service->Stop(), 0);
}
