// juxLanHosts: adding and removing configured hosts, and what it shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/lan/LanHosts.h"
#include "platform/lan/LanHostsTool.h"
#include "platform/registry/Registry.h"
#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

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
            "Eingetragen für diesen Computer:\n  m1\nEingetragen für diesen Benutzer:\n  u1\n"
            "Von mDNS gezeigt:\n  pc01.local\n");
  EXPECT_THAT(Err.str(), IsEmpty());
}

TEST_F(LanHostsToolTest, HelpShowsTheUsageAndChangesNothing) {
  for (const char* help : {"--help", "-h"}) {
    EXPECT_EQ(Run({"--add", "pc02", help}), 0) << help;
    EXPECT_THAT(Out.str(), StartsWith("Aufruf: juxLanHosts ")) << help;
    EXPECT_THAT(Out.str(), HasSubstr("--machine ")) << help;
    EXPECT_THAT(Err.str(), IsEmpty()) << help;
  }
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), IsEmpty());
}

TEST_F(LanHostsToolTest, WrongCommandLinesChangeNothing) {
  const struct {
    std::vector<std::string> Args;
    const char* Said;
  } wrong[] = {
      {{"pc01"}, "Unerwartetes Argument: pc01\n"},
      {{"--add", "a", "--force"}, "Unbekannte Option: --force\n"},
      {{"--add"}, "Kein Rechner angegeben.\n"},
      {{"--add", " ; "}, "Kein Rechner angegeben.\n"},
      {{"--add", "a", "--remove", "b"}, "--add und --remove schließen einander aus.\n"},
      {{"--machine"}, "--machine gilt nur mit --add oder --remove.\n"},
  };
  for (const auto& c : wrong) {
    EXPECT_EQ(Run(c.Args), 2) << c.Said;
    EXPECT_THAT(Err.str(), StartsWith(std::string(c.Said) + "Aufruf: juxLanHosts "));
    EXPECT_THAT(Out.str(), IsEmpty()) << c.Said;
  }
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), IsEmpty());
}

TEST_F(LanHostsToolTest, ListThatCannotBeWrittenFails) {
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  EXPECT_EQ(Run({"--machine", "--add", "m1"}), 1);
  EXPECT_EQ(Err.str(), "Fehler: " + RegistryFilePath(TRegRoot::LocalMachine) +
                           " kann nicht geschrieben werden.\n");
}

}  // namespace
