// juxLanHosts: adding and removing configured hosts, and what it shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/lan/LanHosts.h"
#include "platform/lan/LanHostsTool.h"
#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class TListedBrowser : public TLanBrowser {
 public:
  std::vector<std::string> Hosts() override { return {"pc01.local"}; }
};

class LanHostsToolTest : public RegistryTest {
 protected:
  int Run(std::vector<std::string> Args) {
    Out.str({});
    Err.str({});
    return RunLanHostsTool(Args, Browser, Out, Err);
  }
  TListedBrowser Browser;
  std::ostringstream Out, Err;
};

TEST_F(LanHostsToolTest, AddsAndRemovesInTheChosenList) {
  EXPECT_EQ(Run({"--add", "pc02", "\\\\pc03;pc04"}), 0);
  EXPECT_EQ(Run({"--add", "PC02"}), 0);  // there already
  EXPECT_EQ(Run({"--machine", "--add", "m1"}), 0);
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), ElementsAre("pc02", "pc03", "pc04"));
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::LocalMachine), ElementsAre("m1"));

  EXPECT_EQ(Run({"--remove", "PC03", "unknown"}), 0);
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), ElementsAre("pc02", "pc04"));
  EXPECT_EQ(Run({"--machine", "--remove", "m1"}), 0);
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::LocalMachine), IsEmpty());
  EXPECT_THAT(Err.str(), IsEmpty());
}

TEST_F(LanHostsToolTest, WithoutCommandShowsBothListsAndTheNetwork) {
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::LocalMachine, {"m1"}));
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"u1"}));
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(Out.str(),
            "configured for this computer:\n  m1\nconfigured for this user:\n  u1\n"
            "shown by mDNS:\n  pc01.local\n");
}

TEST_F(LanHostsToolTest, WrongCommandLinesChangeNothing) {
  const std::vector<std::string> wrong[] = {
      {"pc01"}, {"--add"}, {"--add", " ; "}, {"--add", "a", "--remove", "b"}, {"--machine"},
  };
  for (const auto& args : wrong) {
    EXPECT_EQ(Run(args), 2) << args[0];
    EXPECT_THAT(Err.str(), HasSubstr("usage:"));
  }
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), IsEmpty());
}

TEST_F(LanHostsToolTest, ListThatCannotBeWrittenFails) {
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  EXPECT_EQ(Run({"--machine", "--add", "m1"}), 1);
  EXPECT_THAT(Err.str(), HasSubstr("cannot write"));
}

}  // namespace
