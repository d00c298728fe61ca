// The routines of the binding that need no library, and the routines under the exports' names
// reaching the binding in use.

#include <gtest/gtest.h>

#include <functional>

#include "admin/binding/JUXClientIFC.h"
#include "admin/binding/JUXClientLibrary.h"
#include "tests/admin/binding/FakeJUXClient.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeServiceControl.h"
#include "tests/support/FakeSystemApi.h"

namespace {

// Split_Modul_Version cuts at the first "(": the name is what precedes it minus one character, and
// the version is what lies between it and the last character. A multi-byte UTF-8 character is
// removed whole, so "Maß(2024)" gives "Ma". With no "(", the whole text is the name.
TEST(BindingRoutines, SplitModulVersion) {
  struct TCase {
    std::string Text, Name, Version;
  };
  const std::vector<TCase> cases = {
      {"Alpha (2024)", "Alpha", "2024"},
      {"Alpha", "Alpha", ""},
      {"", "", ""},
      {"Statik Pro (2025)", "Statik Pro", "2025"},
      {"(7)", "", "7"},
      {"A (", "A", ""},
      {"A (x", "A", ""},  // the last character is taken for ")"
      {"Maß (2024)", "Maß", "2024"},
      {"Maß(2024)", "Ma", "2024"},  // the character before "(" goes whole, never half of it
      {"A (20ä", "A", "20"},        // so does the last
      {"A (1) (2)", "A", "1) (2"},  // the first "(" splits
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Preset to "old", so every case shows that both outputs are written.
    std::string name = "old", version = "old";
    Split_Modul_Version(c.Text, name, version);
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(version, c.Version);
  }
}

// Installs the fake client, system API and service control for each test and keeps the ones they
// replace; TearDown restores those in reverse order, so later tests see the previous ones.
class BindingWithFakes : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCapturedReports();
    FPrevClient = SetJUXClient(&Client);
    FPrevApi = SetSystemApi(&Api);
    FPrevControl = SetServiceControl(&Control);
  }
  void TearDown() override {
    SetServiceControl(FPrevControl);
    SetSystemApi(FPrevApi);
    SetJUXClient(FPrevClient);
  }

  TFakeJUXClient Client;
  systest::TFakeSystemApi Api;
  systest::TFakeServiceControl Control;

 private:
  IJUXClient* FPrevClient = nullptr;
  TSystemApi* FPrevApi = nullptr;
  TServiceControl* FPrevControl = nullptr;
};

TEST_F(BindingWithFakes, IsHostLocal) {
  struct TCase {
    std::string Computer, Host;
    bool Local;
  };
  // IsHostLocal removes one leading double backslash from the standard host and compares the rest
  // with the computer's name, ignoring case; a dotted name, a single backslash or a doubled prefix
  // does not match, and an empty computer name counts as local.
  const std::vector<TCase> cases = {
      {"PC1", "pc1", true},    {"PC1", "\\\\PC1", true},  {"pc1", "\\\\Pc1", true},
      {"PC1", "PC2", false},   {"PC1", "\\\\PC2", false}, {"PC1", "", false},
      {"PC1", "\\PC1", false}, {"PC1", "PC1.lan", false}, {"PC1", "\\\\\\\\PC1", false},
      {"", "PC2", true},  // the computer's name could not be read
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Computer + " / " + c.Host);
    Api.Host = c.Computer;
    Client.StandardHost = c.Host;
    Client.Calls.clear();
    EXPECT_EQ(IsHostLocal(), c.Local);
    // Each call asks the client exactly once for the standard host.
    EXPECT_EQ(Client.Calls, std::vector<std::string>{"GetStandardHost"});
  }
  EXPECT_TRUE(CapturedTexts().empty());
}

// When reading the computer's name fails, the host counts as local and the failure is reported
// under the routine's name.
TEST_F(BindingWithFakes, IsHostLocalStaysTrueWhenAskingFails) {
  Client.StandardHost = "PC2";
  Api.FailWith = "kein Name";
  EXPECT_TRUE(IsHostLocal());
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{"IsHostLocal: kein Name"});
}

TEST_F(BindingWithFakes, ServiceStateAndWhetherItRuns) {
  struct TCase {
    int32_t State;
    bool Running, Installed;
  };
  // Only Running counts as running, and every state but Unknown counts as installed; each of the
  // two routines asks the service control once.
  const std::vector<TCase> cases = {
      {ServiceState::Unknown, false, false},     {ServiceState::Stopped, false, true},
      {ServiceState::StartPending, false, true}, {ServiceState::StopPending, false, true},
      {ServiceState::Running, true, true},       {ServiceState::Paused, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.State);
    Control.StateAnswer = c.State;
    Control.Calls.clear();
    EXPECT_EQ(GetServiceStatus("localhost", "juxA"), c.State);
    // Preset to the opposite of the expected value, so the check proves it was written.
    bool installed = !c.Installed;
    EXPECT_EQ(IsServiceRunning("localhost", "juxA", installed), c.Running);
    EXPECT_EQ(installed, c.Installed);
    EXPECT_EQ(Control.Calls, std::vector<std::string>(2, "State(localhost,juxA)"));
  }
}

// A failing service control gives state 0 and not installed even though Running is preset as the
// answer; both calls report under GetServiceStatus's name.
TEST_F(BindingWithFakes, ServiceStateFailureGivesZeroAndNotInstalled) {
  Control.FailWith = "kein Dienstmanager";
  Control.StateAnswer = ServiceState::Running;
  EXPECT_EQ(GetServiceStatus("localhost", "juxA"), 0);
  bool installed = true;
  EXPECT_FALSE(IsServiceRunning("localhost", "juxA", installed));
  EXPECT_FALSE(installed);
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>(2, "GetServiceStatus: kein Dienstmanager"));
}

// Each routine named after an export forwards to the installed client exactly once with its
// arguments; results come from the fake's preset fields, e.g. Vers[0] of 3 gives "13", success
// followed by the first version part.
TEST_F(BindingWithFakes, TheRoutinesCallTheInstalledBinding) {
  struct TCase {
    std::function<std::string()> Call;
    std::string Result, Recorded;
  };
  Client.StandardHost = "\\\\STD";
  Client.AktHost = "\\\\AKT";
  Client.ListeRechner = "WS1@@1";
  // Three bytes with a zero in the middle; a size of 3 shows the records were passed whole.
  Client.Records = std::string("\x01\0\x02", 3);
  Client.Reachable = {"\\\\B"};
  Client.Vers[0] = 3;
  auto b = [](bool v) { return std::string(v ? "1" : "0"); };
  const std::vector<TCase> cases = {
      {[&] {
         uint32_t v[4] = {};
         const bool ok = GetAdminVers(v[0], v[1], v[2], v[3]);
         return b(ok) + std::to_string(v[0]);
       },
       "13", "GetAdminVers"},
      {[] { return GetStandardHost(); }, "\\\\STD", "GetStandardHost"},
      {[] { return GetAktHost(); }, "\\\\AKT", "GetAktHost"},
      {[&] { return b(ConnectToHost("\\\\X")); }, "1", "ConnectToHost(\\\\X)"},
      {[] {
         DisConnectFromHost();
         return std::string();
       },
       "", "DisConnectFromHost"},
      {[] {
         StopTimerPing();
         return std::string();
       },
       "", "StopTimerPing"},
      {[&] { return b(GetPingBase()); }, "1", "GetPingBase"},
      {[&] {
         int32_t n = 0;
         std::string list, times;
         const bool ok = GetDataFromModul("STATIK", 9, n, list, times);
         return b(ok) + list;
       },
       "1WS1@@1", "GetDataFromModul(STATIK,9)"},
      {[&] {
         double d1 = 0, d2 = 0;
         std::string records;
         const bool ok = GetDataFromRechner("WS1", 5, d1, d2, records);
         return b(ok) + std::to_string(records.size());
       },
       "13", "GetDataFromRechner(WS1,5)"},
      {[&] {
         std::string list;
         const bool ok = GetListeAngemeldeteteRechner(list);
         return b(ok) + list;
       },
       "1WS1@@1", "GetListeAngemeldeteteRechner"},
      {[&] { return b(MeldeModulAn("WS1", 5, 2, 14, true)); }, "1", "MeldeModulAn(WS1,5,2,14,1)"},
      {[&] { return b(MeldeModulAb("WS1", 5, 2, 14)); }, "1", "MeldeModulAb(WS1,5,2,14)"},
      {[&] { return b(MeldeRechner("WS1", 5, false)); }, "1", "MeldeRechner(WS1,5,0)"},
      {[] {
         MeldeFuncsAn({}, {}, {});
         return std::string();
       },
       "", "MeldeFuncsAn"},
      {[] {
         std::vector<std::string> hosts{"\\\\A", "\\\\B"};
         SelectByDienst(hosts, {}, {}, {});
         // The fake keeps only its reachable hosts, so the list shrinks to one entry.
         return hosts.at(0) + std::to_string(hosts.size());
       },
       "\\\\B1", "SelectByDienst(\\\\A,\\\\B,)"},
      {[] {
         FreeLibraryClientK();
         return std::string();
       },
       "", "FreeLibraryClientK"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Recorded);
    Client.Calls.clear();
    EXPECT_EQ(c.Call(), c.Result);
    EXPECT_EQ(Client.Calls, std::vector<std::string>{c.Recorded});
  }
}

// With no client installed the routines use the library binding; SetJUXClient returns the client
// it replaces, and installing nullptr brings the library binding back.
TEST(BindingRoutines, TheRealBindingIsInUseUnlessAnotherIsInstalled) {
  EXPECT_NE(dynamic_cast<TJUXClientLibrary*>(&JUXClient()), nullptr);
  TFakeJUXClient fake;
  EXPECT_EQ(SetJUXClient(&fake), nullptr);
  EXPECT_EQ(&JUXClient(), &fake);
  EXPECT_EQ(SetJUXClient(nullptr), &fake);
  EXPECT_NE(dynamic_cast<TJUXClientLibrary*>(&JUXClient()), nullptr);
}

}  // namespace
