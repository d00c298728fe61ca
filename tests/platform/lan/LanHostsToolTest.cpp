// juxLanHosts: adding and removing configured hosts, and what it shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lan/LanHosts.h"
#include "platform/lan/LanHostsTool.h"
#include "platform/registry/Registry.h"
#include "tests/support/RegistryDiskFull.h"
#include "tests/support/RegistryFileEdit.h"
#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

// Drives RunLanHostsTool, the logic of juxLanHosts, in process with a browser that always reports
// pc01.local and with its output in string streams, and also starts the built tool as separate
// processes; environ is passed to those so they see the same registry settings. Exit status 0
// means done, 1 a failed read or write, 2 a wrong command line. Helpers fake a full disk, lock a
// file from another program and watch each file access.
extern char** environ;

namespace {

// Never touches the network, so the shown output is fixed.
class TListedBrowser : public TLanBrowser {
 public:
  std::vector<std::string> Hosts() override { return {"pc01.local"}; }
};

class LanHostsToolTest : public RegistryTest {
 protected:
  // Both streams are emptied first, so each check sees only this call's output.
  int Run(std::vector<std::string> Args) {
    Out.str({});
    Err.str({});
    return RunLanHostsTool(Args, Browser, Out, Err);
  }
  TListedBrowser Browser;
  std::ostringstream Out, Err;
};

// Arguments are split like the configured text, so "\\pc03;pc04" adds two hosts without the
// prefix. Matching ignores case, so PC02 adds nothing and PC03 removes pc03; an unknown host to
// remove is no error.
TEST_F(LanHostsToolTest, AddsAndRemovesInTheChosenList) {
  EXPECT_EQ(Run({"--add", "pc02", "\\\\pc03;pc04"}), 0);
  EXPECT_EQ(Run({"--add", "PC02"}), 0);  // there already
  // --machine moves both commands to the LocalMachine root; the user list is not touched.
  EXPECT_EQ(Run({"--machine", "--add", "m1"}), 0);
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), ElementsAre("pc02", "pc03", "pc04"));
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::LocalMachine), ElementsAre("m1"));

  EXPECT_EQ(Run({"--remove", "PC03", "unknown"}), 0);
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), ElementsAre("pc02", "pc04"));
  EXPECT_EQ(Run({"--machine", "--remove", "m1"}), 0);
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::LocalMachine), IsEmpty());
  EXPECT_THAT(Err.str(), IsEmpty());
}

// Case folding goes beyond ASCII: Ä matches ä, Cyrillic capitals match small letters, and final
// sigma matches plain sigma. The stored spelling is kept, and letters that differ in more than
// case, Ä and A, stay apart.
TEST_F(LanHostsToolTest, HostsAreTheSameWhateverTheirCaseBeyondAsciiToo) {
  const struct {
    const char* What;
    std::vector<std::string> Before;
    std::vector<std::string> Args;
    std::vector<std::string> After;
  } cases[] = {
      {"remove, umlaut", {"pc01", "Ärger"}, {"--remove", "ärger"}, {"pc01"}},
      {"add, umlaut there", {"Ärger"}, {"--add", "äRGER"}, {"Ärger"}},
      {"add, Cyrillic there", {"ОФИС-1"}, {"--add", "офис-1"}, {"ОФИС-1"}},
      {"remove, Greek final sigma", {"ΟΔΟΣ", "pc01"}, {"--remove", "οδος"}, {"pc01"}},
      {"add, ASCII there", {"pc01"}, {"--add", "PC01"}, {"pc01"}},
      {"add, another letter", {"Ärger"}, {"--add", "Arger"}, {"Ärger", "Arger"}},
  };
  for (const auto& c : cases) {
    // Each case writes its own starting list, so no case builds on the one before.
    ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, c.Before)) << c.What;
    EXPECT_EQ(Run(c.Args), 0) << c.What;
    EXPECT_EQ(ReadConfiguredLanHosts(TRegRoot::CurrentUser), c.After) << c.What;
    EXPECT_THAT(Err.str(), IsEmpty()) << c.What;
  }
}

TEST_F(LanHostsToolTest, WithoutCommandShowsBothListsAndTheNetwork) {
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::LocalMachine, {"m1"}));
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"u1"}));
  EXPECT_EQ(Run({}), 0);
  // Machine list, then user list, then what the browser reports, each entry indented by two
  // spaces.
  EXPECT_EQ(Out.str(),
            "Eingetragen für diesen Computer:\n  m1\nEingetragen für diesen Benutzer:\n  u1\n"
            "Von mDNS gezeigt:\n  pc01.local\n");
  EXPECT_THAT(Err.str(), IsEmpty());
}

TEST_F(LanHostsToolTest, HelpShowsTheUsageAndChangesNothing) {
  for (const char* help : {"--help", "-h"}) {
    // A help flag counts anywhere on the line: with --add before it the usage still goes to Out,
    // the status is 0 and nothing is added.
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
    // Each message is followed by the usage on Err, with status 2 and nothing on Out; an argument
    // made only of separators counts as no host.
    EXPECT_EQ(Run(c.Args), 2) << c.Said;
    EXPECT_THAT(Err.str(), StartsWith(std::string(c.Said) + "Aufruf: juxLanHosts "));
    EXPECT_THAT(Out.str(), IsEmpty()) << c.Said;
  }
  EXPECT_THAT(ReadConfiguredLanHosts(TRegRoot::CurrentUser), IsEmpty());
}

TEST_F(LanHostsToolTest, ListThatCannotBeWrittenFails) {
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  // With the machine root read-only the write fails with status 1, and the message names the
  // machine registry file.
  EXPECT_EQ(Run({"--machine", "--add", "m1"}), 1);
  EXPECT_EQ(Err.str(), "Fehler: " + RegistryFilePath(TRegRoot::LocalMachine) +
                           " kann nicht geschrieben werden.\n");
}

// A full disk: the call fails and says so, and a list file that could not be made is not left.
TEST_F(LanHostsToolTest, AFullDiskFailsTheCallNamingIt) {
  InstallRegistryDiskFull();  // before the registry opens this test's files
  const struct {
    const char* What;
    std::vector<std::string> Before;  // empty: no file yet
  } cases[] = {{"the file there", {"pc01"}}, {"no file yet", {}}};
  int files = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case gets its own user file, so the no-file case starts with nothing at that path.
    const std::string file = (Dir() / ("full-" + std::to_string(files++))).string();
    SetEnv("JUX_REGISTRY_USER", file);
    if (!c.Before.empty()) {
      ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, c.Before));
    }
    {
      // The scope ends the full-disk state before the checks, so reading the list back is not
      // affected by it.
      TRegistryDiskFull full;
      EXPECT_EQ(Run({"--add", "pc02"}), 1);
    }
    EXPECT_EQ(Err.str(),
              "Fehler: " + file + " kann nicht geschrieben werden (Datenträger voll).\n");
    // The registry files exactly one report, and it names the full disk.
    EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("Datenträger voll")));
    EXPECT_EQ(ReadConfiguredLanHosts(TRegRoot::CurrentUser), c.Before);
    // A file that was there keeps its old list; one that was not there is not left behind.
    EXPECT_EQ(fs::exists(file), !c.Before.empty());
  }
}

// Another program holds the file while a call runs: what it stopped is said, by the registry's
// report and by the call's own message, and the exit status follows whether the list was changed
// or read. The lock goes either at the end or when the call's change begins, as one held for a
// few seconds does that outlasts the lookup's wait but not the change's.
TEST_F(LanHostsToolTest, ALockSaysWhatItStoppedAndTheStatusFollowsIt) {
  // A short busy wait, so an attempt against a lock held all along gives up after about 50 ms.
  SetRegistryBusyTimeout(std::chrono::milliseconds(50));
  // An EXCLUSIVE hold stops reads too, so the failed read is reported before the failed save. An
  // IMMEDIATE hold lets the read pass and stops only the save. A read failure alone still leaves
  // status 0 when the change goes through.
  const struct {
    const char* What;
    const char* Begin;
    bool GoneForTheChange;
    std::vector<std::string> Args;
    int Status;
    const char* Said;                  // "Fehler: <file> kann nicht <Said> werden (…)"; none
    std::vector<const char*> Reports;  // "… konnte nicht <Report> werden."
    std::vector<std::string> After;
  } cases[] = {
      {"a commit all along",
       "BEGIN EXCLUSIVE",
       false,
       {"--add", "pc02"},
       1,
       "geschrieben",
       {"gelesen", "gespeichert"},
       {"pc01"}},
      {"a write all along",
       "BEGIN IMMEDIATE",
       false,
       {"--add", "pc02"},
       1,
       "geschrieben",
       {"gespeichert"},
       {"pc01"}},
      {"a commit until the change",
       "BEGIN EXCLUSIVE",
       true,
       {"--add", "pc02"},
       0,
       nullptr,
       {"gelesen"},
       {"pc01", "pc02"}},
      {"a commit while shown", "BEGIN EXCLUSIVE", false, {}, 1, "gelesen", {"gelesen"}, {"pc01"}},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // A file of its own for each, so that each one's reports are seen.
    const std::string file = (Dir() / ("locked-" + std::to_string(round++))).string();
    SetEnv("JUX_REGISTRY_USER", file);
    ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"pc01"}));
    {
      TRegistryFileLock other(file, c.Begin);
      if (c.GoneForTheChange) {
        // At the first write access to this file the other program's lock is released, so the read
        // before it was blocked but the write goes through.
        SetRegistryFileProbe([&](const std::string& Path, bool Write) {
          if (Write && Path == file) other.Release();
        });
      }
      EXPECT_EQ(Run(c.Args), c.Status);
      // Cleared while other still exists, because the probe holds a reference to it.
      SetRegistryFileProbe({});
    }
    EXPECT_EQ(Err.str(), c.Said ? "Fehler: " + file + " kann nicht " + c.Said +
                                      " werden (von einem anderen Programm gesperrt).\n"
                                : "");
    // One expected report per failed access, in order, each naming the file.
    std::vector<std::string> reports;
    for (const char* failed : c.Reports)
      reports.push_back("TRegistry: Registrierungsdatei " + file +
                        " ist von einem anderen Programm gesperrt; eine Einstellung konnte nicht " +
                        failed + " werden.");
    EXPECT_EQ(TakeReports(), reports);
    EXPECT_EQ(ReadConfiguredLanHosts(TRegRoot::CurrentUser), c.After);
  }
}

// Several calls at once, as scripts on several computers' logons do: each one's change takes
// effect, none undoes another's.
TEST_F(LanHostsToolTest, CallsAtTheSameTimeAllTakeEffect) {
  // Rounds of calls started together; each returns 0.
  const auto runTogether = [](const std::vector<std::vector<std::string>>& Calls) {
    // Starts every call of a round at once, then waits for each; any exit other than status 0
    // fails the test. An ASSERT failure returns from the lambda only, so the later rounds still
    // run.
    std::vector<pid_t> pids;
    for (std::vector<std::string> args : Calls) {
      // The tool's path is both the program to run and argv[0].
      args.insert(args.begin(), JUX_LAN_HOSTS_TOOL);
      std::vector<char*> argv;
      // argv points into args, which lives until this iteration ends, after posix_spawn has
      // returned.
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
  // 8 calls a round over 5 rounds, each adding two hosts: all 80 must be there at the end, so no
  // concurrent save lost another's.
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
  // 8 removals run alongside 8 additions: 80 − 8 + 8 leaves 80 entries expected.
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
    // An integer in place of the text makes the list unreadable to the tool.
    ASSERT_TRUE(reg.WriteInteger(LanHostsValue, 7));
  }
  for (const char* command : {"--add", "--remove"}) {
    // Both commands fail with status 1, and the message names the key, the value and the user
    // file.
    EXPECT_EQ(Run({command, "pc02"}), 1) << command;
    EXPECT_EQ(Err.str(), std::string("Fehler: Der Wert ") + LanHostsKey + "\\" + LanHostsValue +
                             " in " + UserFile() +
                             " ist kein Text; die Liste bleibt unverändert.\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(LanHostsKey, false));
    // The value is left as it was, still an integer 7.
    EXPECT_EQ(reg.ReadInteger(LanHostsValue), 7);
  }
}

}  // namespace
