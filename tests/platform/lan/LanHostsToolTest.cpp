// juxLanHosts: adding and removing configured hosts, and what it shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lan/LanHosts.h"
#include "platform/lan/LanHostsTool.h"
#include "platform/registry/Registry.h"
#include "tests/support/RegistryFileEdit.h"
#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

extern char** environ;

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

// Several calls at once, as scripts on several computers' logons do: each one's change takes
// effect, none undoes another's.
TEST_F(LanHostsToolTest, CallsAtTheSameTimeAllTakeEffect) {
  // Rounds of calls started together; each returns 0.
  const auto runTogether = [](const std::vector<std::vector<std::string>>& Calls) {
    std::vector<pid_t> pids;
    for (std::vector<std::string> args : Calls) {
      args.insert(args.begin(), JUX_LAN_HOSTS_TOOL);
      std::vector<char*> argv;
      for (std::string& a : args)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      ASSERT_EQ(posix_spawn(&pid, JUX_LAN_HOSTS_TOOL, nullptr, nullptr, argv.data(), environ), 0);
      pids.push_back(pid);
    }
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
  };
  constexpr int kCalls = 8;
  constexpr int kRounds = 5;
  std::vector<std::string> expected;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::vector<std::string>> calls;
    for (int call = 0; call < kCalls; ++call) {
      const std::string host = "h" + std::to_string(round) + "-" + std::to_string(call);
      calls.push_back({"--add", host, host + "b"});
      expected.push_back(host);
      expected.push_back(host + "b");
    }
    runTogether(calls);
  }
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), UnorderedElementsAreArray(expected));

  // Each removes its own second host while others add.
  std::vector<std::vector<std::string>> calls;
  for (int call = 0; call < kCalls; ++call) {
    const std::string host = "h0-" + std::to_string(call) + "b";
    calls.push_back({"--remove", host});
    std::erase(expected, host);
    calls.push_back({"--add", "n" + std::to_string(call)});
    expected.push_back("n" + std::to_string(call));
  }
  runTogether(calls);
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), UnorderedElementsAreArray(expected));
}

// A list that cannot be read is not replaced by one made from nothing: the call fails and the
// list stays as it is.
TEST_F(LanHostsToolTest, AListThatCannotBeReadIsLeftAsItIs) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(LanHostsKey, true));
    ASSERT_TRUE(reg.WriteInteger(LanHostsValue, 7));
  }
  for (const char* command : {"--add", "--remove"}) {
    EXPECT_EQ(Run({command, "pc02"}), 1) << command;
    EXPECT_EQ(Err.str(), std::string("Fehler: Der Wert ") + LanHostsKey + "\\" + LanHostsValue +
                             " in " + UserFile() +
                             " ist kein Text; die Liste bleibt unverändert.\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(LanHostsKey, false));
    EXPECT_EQ(reg.ReadInteger(LanHostsValue), 7);
  }

  // Another program holds the file while the call reads it.
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"pc01"}));
  SetRegistryBusyTimeout(std::chrono::milliseconds(50));
  {
    TRegistryFileLock other(UserFile(), "BEGIN EXCLUSIVE");
    EXPECT_EQ(Run({"--add", "pc02"}), 1);
  }
  EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("gesperrt")));
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), ElementsAre("pc01"));
  EXPECT_EQ(Run({"--add", "pc02"}), 0);
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), ElementsAre("pc01", "pc02"));
}

}  // namespace
