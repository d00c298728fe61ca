// The computer list: the hosts mDNS shows, then the configured ones, each once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/ui/LanMail.h"
#include "platform/lan/LanHosts.h"
#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Stands in for the network browser: Hosts returns Found, counts each call in Asked, and throws
// when Fail is set.
class TFakeBrowser : public TLanBrowser {
 public:
  std::vector<std::string> Found;
  bool Fail = false;
  int Asked = 0;
  std::vector<std::string> Hosts() override {
    ++Asked;
    if (Fail) throw std::runtime_error("bus gone");
    return Found;
  }
};

class LanComputersTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // SetLanBrowser returns the browser it replaces, which TearDown puts back so other tests see
    // the original.
    FPrevious = SetLanBrowser(&Browser);
  }
  void TearDown() override {
    SetLanBrowser(FPrevious);
    RegistryTest::TearDown();
  }

  std::vector<std::string> Enum() {
    // The list starts with a stale entry that no expectation contains, so EnumLanComputers must
    // clear it first.
    std::vector<std::string> list{"left over"};
    EnumLanComputers(list);
    return list;
  }

  TFakeBrowser Browser;

 private:
  TLanBrowser* FPrevious = nullptr;
};

TEST_F(LanComputersTest, NetworkHostsThenConfiguredOnesEachOnce) {
  struct TCase {
    const char* What;
    std::vector<std::string> Found;
    std::vector<std::string> Machine, User;
    std::vector<std::string> List;
  };
  // Each expected name gets a two-backslash prefix. Network hosts come first, then machine-wide,
  // then per-user entries, and a name repeated in other case keeps its first spelling only.
  const TCase cases[] = {
      {"nobody answers", {}, {}, {}, {}},
      {"mDNS only", {"pc01.local", "srv.local"}, {}, {}, {"\\\\pc01.local", "\\\\srv.local"}},
      {"configured only", {}, {"m1"}, {"u1"}, {"\\\\m1", "\\\\u1"}},
      {"configured after mDNS",
       {"pc01.local"},
       {"m1"},
       {"u1"},
       {"\\\\pc01.local", "\\\\m1", "\\\\u1"}},
      {"same host in other case",
       {"PC01.local"},
       {"pc01.LOCAL"},
       {"u1", "U1"},
       {"\\\\PC01.local", "\\\\u1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Browser.Found = c.Found;
    ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::LocalMachine, c.Machine));
    ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, c.User));
    EXPECT_THAT(Enum(), ElementsAreArray(c.List));
  }
}

// A throwing browser gives an empty list, not an exception; configured hosts still appear, and
// Asked == 2 shows the browser is asked on every call.
TEST_F(LanComputersTest, FailingNetworkLeavesTheConfiguredHostsSilently) {
  Browser.Fail = true;
  EXPECT_THAT(Enum(), IsEmpty());
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"u1"}));
  EXPECT_THAT(Enum(), ElementsAre("\\\\u1"));
  EXPECT_EQ(Browser.Asked, 2);
}

}  // namespace
