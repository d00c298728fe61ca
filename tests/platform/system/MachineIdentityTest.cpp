// Machine identity: user, host, work group from smb.conf, the developer-mode test.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSysInfo>

#include <string>

#include "base/core/SysInfo.h"
#include "platform/system/LinuxSystemApi.h"
#include "tests/platform/system/TestUtil.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/TestFiles.h"

using systest::TFakeSystemApi;
using systest::TScopedSystemApi;
using systest::TTempDir;
using testkit::WriteFile;

namespace {

// Fixture that empties the cached identity and the captured reports before each test and empties
// the identity again after it, so globals filled by one test never leak into the next.
class MachineIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseMachineIdentity();
    ClearCapturedReports();
  }
  void TearDown() override { ReleaseMachineIdentity(); }
};

// Upper-cases byte by byte; the cast to unsigned char keeps bytes above 127 from reaching toupper
// as negative values, which it does not accept.
std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Each case writes an smb.conf and checks the work group twice: through the query functions, and
// through the globals that InitMachineIdentity fills after a release. The table pins the parsing
// rules: only [global] and lines before the first section count; section names and keys ignore
// case and inner blanks; ';' and '#' lines are comments; a trailing backslash continues a line; a
// later [global] overrides an earlier value; a missing setting gives "WORKGROUP". Developer is
// true only for ZOLM in any case.
TEST_F(MachineIdentity, WorkgroupFromSmbConf) {
  struct TCase {
    const char* Name;
    const char* Conf;
    const char* Workgroup;
    bool Developer;
  };
  const TCase cases[] = {
      {"in [global]", "[global]\n   workgroup = ZOLM\n   server string = Samba\n", "ZOLM", true},
      {"lower case", "[global]\nworkgroup = zolm\n", "zolm", true},
      {"absent: Samba's default", "[global]\n   server string = Samba\n", "WORKGROUP", false},
      {"empty file", "", "WORKGROUP", false},
      {"only in another section", "[global]\nlog level = 1\n[homes]\nworkgroup = ZOLM\n",
       "WORKGROUP", false},
      {"odd spacing and case", "  [ Global ]\r\n\tWork Group=   Büro Süd  \r\n", "Büro Süd", false},
      {"comments and a continued line",
       "; workgroup = ZOLM\n# workgroup = ZOLM\n[global]\n workgroup = \\\n   ZOLMX\n", "ZOLMX",
       false},
      {"before the first section", "workgroup = ZOLM\n[homes]\npath = /tmp\n", "ZOLM", true},
      {"before the first section, then overridden",
       "workgroup = EARLY\n[printers]\npath = /tmp\n[GLOBAL]\nworkgroup = LATE", "LATE", false},
      {"a later section does not override", "[global]\nworkgroup = Zolm\n[data]\nworkgroup = X\n",
       "Zolm", true},
  };
  // One directory serves all cases; each case overwrites the same smb.conf, so nothing from the
  // previous case mixes in.
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = dir / "smb.conf";
    WriteFile(path, c.Conf);
    // A fresh layer per case reads the rewritten file, and the scoped guard installs it only until
    // the loop body ends.
    TLinuxSystemApi api({.SmbConfPath = path});
    TScopedSystemApi scoped(api);
    EXPECT_EQ(GetWorkgroupName(), c.Workgroup);
    EXPECT_EQ(IsDeveloperWorkgroup(), c.Developer);
    // Without this release, Init would keep the previous case's values, because it reads only once
    // until released.
    ReleaseMachineIdentity();
    InitMachineIdentity();
    EXPECT_EQ(sWorkgroupName, c.Workgroup);
    EXPECT_EQ(bDeveloperWorkgroup, c.Developer);
  }
  // No file in the table, not even the empty one, may produce a report.
  EXPECT_TRUE(CapturedTexts().empty());
}

// A missing file, a directory and an endless device all give an empty name, not the "WORKGROUP"
// default that a readable but empty file gives.
TEST_F(MachineIdentity, NoWorkgroupWithoutReadableSmbConf) {
  TTempDir dir;
  for (const std::string& path : {dir / "missing.conf", dir.Path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    TLinuxSystemApi api({.SmbConfPath = path});
    TScopedSystemApi scoped(api);
    EXPECT_EQ(GetWorkgroupName(), "");
    EXPECT_FALSE(IsDeveloperWorkgroup());
  }
}

// Init copies user, host and work group into the globals once. A later Init keeps them even when
// the layer answers differently, and only Release empties them so that the next Init reads afresh.
TEST_F(MachineIdentity, InitReadsOnceUntilReleased) {
  TFakeSystemApi fake;
  fake.User = "anna";
  fake.Host = "ws-17";
  fake.Workgroup = "ZOLM";
  TScopedSystemApi scoped(fake);

  InitMachineIdentity();
  EXPECT_EQ(sWinUserName, "anna");
  EXPECT_EQ(sWinComputerName, "ws-17");
  EXPECT_EQ(sWorkgroupName, "ZOLM");
  EXPECT_TRUE(bDeveloperWorkgroup);

  fake.User = "bert";
  fake.Host = "ws-18";
  fake.Workgroup = "WORKGROUP";
  InitMachineIdentity();  // a second start-up path asks again
  EXPECT_EQ(sWinUserName, "anna");
  EXPECT_EQ(sWinComputerName, "ws-17");
  EXPECT_EQ(sWorkgroupName, "ZOLM");
  EXPECT_TRUE(bDeveloperWorkgroup);

  // Release resets the strings to empty and the flag to false.
  ReleaseMachineIdentity();
  EXPECT_EQ(sWinUserName, "");
  EXPECT_EQ(sWinComputerName, "");
  EXPECT_EQ(sWorkgroupName, "");
  EXPECT_FALSE(bDeveloperWorkgroup);

  InitMachineIdentity();
  EXPECT_EQ(sWinUserName, "bert");
  EXPECT_EQ(sWinComputerName, "ws-18");
  EXPECT_EQ(sWorkgroupName, "WORKGROUP");
  EXPECT_FALSE(bDeveloperWorkgroup);
}

// Runs against the real Linux layer and compares with Qt: the owner of a file just created here is
// the running user, and the host name comes from QSysInfo.
TEST_F(MachineIdentity, RealUserAndHost) {
  TTempDir dir;
  WriteFile(dir / "mine", "x");
  TLinuxSystemApi api;
  TScopedSystemApi scoped(api);
  std::string owner = QFileInfo(QString::fromStdString(dir / "mine")).owner().toStdString();
  // An empty owner would make the comparison below say nothing.
  ASSERT_FALSE(owner.empty());
  EXPECT_EQ(GetWinUserName(), owner);
  EXPECT_EQ(GetWinComputerName(), QSysInfo::machineHostName().toStdString());
}

// The table shows that IsDeveloperMode is true only when the second argument is set, the work
// group is ZOLM in any case, and the user equals a listed developer name as a whole, ignoring
// case.
TEST_F(MachineIdentity, DeveloperModeNeedsCheckWorkgroupAndName) {
  // Cases are built from the first listed name, so the list must not be empty.
  ASSERT_FALSE(DeveloperNames().empty());
  const std::string dev = DeveloperNames().front();
  struct TCase {
    const char* Workgroup;
    std::string User;
    bool Flag, Check, Expected;
  };
  const TCase cases[] = {
      {"ZOLM", Upper(dev), true, true, true},
      {"zolm", dev, false, true, true},  // bFlag has no effect
      {"Zolm", dev, true, false, false},
      {"WORKGROUP", dev, true, true, false},  // outside the developer work group
      {"", dev, true, true, false},
      {"ZOLM2", dev, true, true, false},
      {"ZOLM", "anna", true, true, false},
      {"ZOLM", dev + "x", true, true, false},
      {"ZOLM", "", true, true, false},
  };
  TFakeSystemApi fake;
  TScopedSystemApi scoped(fake);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Workgroup) + " / " + c.User);
    fake.Workgroup = c.Workgroup;
    fake.User = c.User;
    // Release and Init make the cached identity take the fake's new answers; without them, the
    // first case's values would stay.
    ReleaseMachineIdentity();
    InitMachineIdentity();
    EXPECT_EQ(IsDeveloperMode(c.Flag, c.Check), c.Expected);
  }
  // Every name of the list counts.
  fake.Workgroup = "zolm";
  // Upper-cased names against a lower-case work group test case folding on both sides.
  for (const auto& name : DeveloperNames()) {
    SCOPED_TRACE(name);
    fake.User = Upper(name);
    ReleaseMachineIdentity();
    InitMachineIdentity();
    EXPECT_TRUE(IsDeveloperMode(false, true));
  }
}

// While the fake fails every query, each query function returns empty and leaves exactly one
// report, labelled with its own name.
TEST_F(MachineIdentity, FailingQueriesReportAndGiveEmpty) {
  TFakeSystemApi fake;
  // Non-empty fake values show that the empty results come from the failure, not from the data.
  fake.User = fake.Host = fake.Workgroup = "zolm";
  fake.FailWith = "kaputt";
  TScopedSystemApi scoped(fake);
  struct TCase {
    const char* Where;
    std::string (*Query)();
  };
  const TCase cases[] = {{"GetWinUserName", &GetWinUserName},
                         {"GetWinComputerName", &GetWinComputerName},
                         {"GetWorkgroupName", &GetWorkgroupName}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    ClearCapturedReports();
    EXPECT_EQ(c.Query(), "");
    EXPECT_EQ(CapturedTexts(), std::vector<std::string>{std::string(c.Where) + ": kaputt"});
  }
  // The work-group check reports under GetWorkgroupName's label, so its failure surfaces through
  // that query.
  ClearCapturedReports();
  EXPECT_FALSE(IsDeveloperWorkgroup());
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{"GetWorkgroupName: kaputt"});
}
