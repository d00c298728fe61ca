// The configured list of hosts: how its text is split, and each root's list read and written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lan/LanHosts.h"
#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Checks SplitLanHosts and the reading and writing of each root's host list in the test registry
// that RegistryTest provides. SplitLanHosts turns one text value into host names.
// ReadConfiguredLanHosts reads one root's value through it, WriteConfiguredLanHosts stores a list
// or deletes the value when the list is empty, and ConfiguredLanHosts puts the machine root's list
// before the user's.
class LanHostsTest : public RegistryTest {};

struct TSplitCase {
  const char* Text;
  std::vector<std::string> Hosts;
};

// Space, semicolon, comma, tab and newline separate; empty pieces vanish, so ";;pc01;;" gives only
// pc01. A leading double backslash is stripped from each piece, so one on its own leaves nothing.
TEST(LanHostsSplitTest, SplitsAtSeparatorsAndDropsTheNetworkPrefix) {
  const TSplitCase cases[] = {
      {"", {}},
      {" ;, \t\n", {}},
      {"pc01", {"pc01"}},
      {"pc01;pc02", {"pc01", "pc02"}},
      {"pc01, pc02\tpc03\npc04", {"pc01", "pc02", "pc03", "pc04"}},
      {";;pc01;;", {"pc01"}},
      {"\\\\pc01;\\\\10.0.0.7", {"pc01", "10.0.0.7"}},
      {"\\\\", {}},
      {"a\\\\b", {"a\\\\b"}},  // only a leading prefix is the network's
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitLanHosts(c.Text), c.Hosts) << '"' << c.Text << '"';
}

// Writes the raw text without WriteConfiguredLanHosts, so the reading side gets text it did not
// format itself.
void WriteText(TRegRoot Root, const std::string& Text) {
  TRegistry reg;
  reg.SetRootKey(Root);
  ASSERT_TRUE(reg.OpenKey(LanHostsKey, true));
  ASSERT_TRUE(reg.WriteString(LanHostsValue, Text));
}

TEST_F(LanHostsTest, MachineListComesBeforeTheUsers) {
  // With neither root holding a value the joined list is empty.
  EXPECT_THAT(ConfiguredLanHosts(), IsEmpty());
  WriteText(TRegRoot::CurrentUser, "user1;user2");
  WriteText(TRegRoot::LocalMachine, "machine1");
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), ElementsAre("user1", "user2"));
  EXPECT_THAT(ConfiguredLanHosts(), ElementsAre("machine1", "user1", "user2"));
}

// No SetRootKey here, so the integer lands in the user root that
// ReadConfiguredLanHosts(CurrentUser) reads; a value that is not text gives no hosts.
TEST_F(LanHostsTest, ValueThatIsNoTextGivesNoHosts) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(LanHostsKey, true));
  ASSERT_TRUE(reg.WriteInteger(LanHostsValue, 7));
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), IsEmpty());
}

// Writing an empty list deletes the value rather than storing empty text, while the key itself
// stays and can still be opened.
TEST_F(LanHostsTest, WrittenListReadsBackAndEmptyListRemovesIt) {
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"pc01", "10.0.0.7"}));
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), ElementsAre("pc01", "10.0.0.7"));
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {}));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(LanHostsKey, false));
  EXPECT_FALSE(reg.ValueExists(LanHostsValue));
}

}  // namespace
