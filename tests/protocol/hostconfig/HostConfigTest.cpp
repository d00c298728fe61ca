/*
 * Tests how the admin host and port are found and stored: port and host from environment
 * variables, the host from per-user and per-machine registry roots, and the fake system layer's
 * computer name as the last fallback. The fixture saves and unsets JUX_ADMIN_HOST and
 * JUX_ADMIN_PORT, installs a fake with a fixed host name, and drops the machine identity so that
 * lookups read the fake. TearDown undoes these steps in reverse. Put and Get read and write the
 * host value under DienstStatusDlgKey in a chosen root, which lets tests check exactly where
 * WriteDefaultHostToReg stored a value.
 */
#include <gtest/gtest.h>

#include "base/core/SysInfo.h"
#include "protocol/hostconfig/HostConfig.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/RegistryFixture.h"

namespace {

class HostConfigTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The old values are kept for TearDown; unsetting them stops the caller's environment from
    // changing any expected host or port.
    for (const char* name : {"JUX_ADMIN_HOST", "JUX_ADMIN_PORT"}) {
      const char* v = std::getenv(name);
      FSavedEnv.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      UnsetEnv(name);
    }
    FFake.Host = "werkstatt-pc";
    FPrevious = SetSystemApi(&FFake);
    ReleaseMachineIdentity();  // the standard host reads the fake's computer name
  }
  void TearDown() override {
    // The identity is released before the previous layer comes back, so nothing built from the
    // fake outlives the test.
    ReleaseMachineIdentity();
    SetSystemApi(FPrevious);
    for (const auto& [name, value] : FSavedEnv) {
      if (value)
        SetEnv(name.c_str(), *value);
      else
        UnsetEnv(name.c_str());
    }
    RegistryTest::TearDown();
  }

  // An ASSERT inside this helper returns only from the helper; the calling test goes on after a
  // failed write.
  static void Put(TRegRoot root, const std::string& host) {
    TRegistry reg;
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(DienstStatusDlgKey, true));
    ASSERT_TRUE(reg.WriteString(DefaultHostValue, host));
  }
  // A key that cannot be opened read-only gives nullopt; the tests also compare a removed value
  // with nullopt.
  static std::optional<std::string> Get(TRegRoot root) {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(root);
    if (!reg.OpenKeyReadOnly(DienstStatusDlgKey)) return std::nullopt;
    return reg.ReadString(DefaultHostValue);
  }

  systest::TFakeSystemApi FFake;
  TSystemApi* FPrevious = nullptr;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSavedEnv;
};

}  // namespace

// Unset, empty, non-numeric or trailing-garbage values fall back to 8585 without a report, and a
// leading space is accepted. "$2328" and "0x2328" are read as hex: 2*4096 + 3*256 + 2*16 + 8 =
// 9000. Only 0, 65536 and -1 are reported, while "99999999999" falls back silently.
TEST_F(HostConfigTest, PortFromEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    int32_t port;
    bool reported;
  };
  const Case cases[] = {
      {nullptr, 8585, false},  {"", 8585, false},
      {"9000", 9000, false},   {"abc", 8585, false},
      {"9000x", 8585, false},  {" 9000", 9000, false},
      {"$2328", 9000, false},  {"0x2328", 9000, false},
      {"65535", 65535, false}, {"1", 1, false},
      {"0", 8585, true},       {"65536", 8585, true},
      {"-1", 8585, true},      {"99999999999", 8585, false},
  };
  for (const Case& c : cases) {
    if (c.value)
      SetEnv("JUX_ADMIN_PORT", c.value);
    else
      UnsetEnv("JUX_ADMIN_PORT");
    EXPECT_EQ(GetSocketPort(), c.port) << (c.value ? c.value : "(unset)");
    // TakeReports drains the reports, so each case sees only its own.
    auto reports = TakeReports();
    if (c.reported) {
      ASSERT_EQ(reports.size(), 1u) << c.value;
      EXPECT_EQ(reports[0], "GetSocketPort: Port " + std::string(c.value) +
                                " außerhalb von 1..65535, es gilt 8585");
    } else {
      EXPECT_TRUE(reports.empty()) << (c.value ? c.value : "(unset)");
    }
  }
}

TEST_F(HostConfigTest, HostFromEnvironmentInUncForm) {
  struct Case {
    const char* value;
    const char* host;
  };
  // A leading double backslash is added when it is missing and kept when present; an empty value
  // stays empty.
  const Case cases[] = {{"pc7", "\\\\pc7"},
                        {"\\\\pc7", "\\\\pc7"},
                        {"10.0.0.5", "\\\\10.0.0.5"},
                        {"a\\\\b\\\\c", "\\\\ab\\\\c"},  // only the first "\\" goes
                        {"", ""}};
  for (const Case& c : cases) {
    SetEnv("JUX_ADMIN_HOST", c.value);
    EXPECT_EQ(GetDefaultHostByEnviromentVariable(), c.host) << c.value;
  }
  UnsetEnv("JUX_ADMIN_HOST");
  EXPECT_EQ(GetDefaultHostByEnviromentVariable(), "");
}

// Precedence, step by step: with nothing stored, the fake's computer name is used; then the
// machine value, then the user value, then the environment, each hiding the ones before it.
TEST_F(HostConfigTest, PrecedenceOfEnvironmentUserAndMachine) {
  EXPECT_EQ(ReadDefaultHostFromReg(true), "");
  EXPECT_EQ(_GetStandardHost(), "\\\\werkstatt-pc");

  Put(TRegRoot::LocalMachine, "\\\\maschine");
  EXPECT_EQ(_GetStandardHost(), "\\\\maschine");

  // a per-user key without the value falls through to the machine
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(DienstStatusDlgKey, true));
  }
  EXPECT_EQ(_GetStandardHost(), "\\\\maschine");

  Put(TRegRoot::CurrentUser, "\\\\benutzer");
  EXPECT_EQ(_GetStandardHost(), "\\\\benutzer");
  EXPECT_EQ(ReadDefaultHostFromReg(false), "\\\\benutzer");

  SetEnv("JUX_ADMIN_HOST", "umgebung");
  EXPECT_EQ(_GetStandardHost(), "\\\\umgebung");
}

TEST_F(HostConfigTest, ReadOnlyMachineRootNeedsReadAccess) {
  Put(TRegRoot::LocalMachine, "\\\\maschine");
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  EXPECT_EQ(ReadDefaultHostFromReg(true), "\\\\maschine");
  // full access is refused on a root the user may not write
  EXPECT_EQ(ReadDefaultHostFromReg(false), "");
}

// The result including its two-backslash prefix is cut to 255 characters (2 + 253), whether the
// name comes from the environment or from the computer name.
TEST_F(HostConfigTest, StandardHostIsCutTo255Characters) {
  SetEnv("JUX_ADMIN_HOST", std::string(300, 'h'));
  EXPECT_EQ(_GetStandardHost(), "\\\\" + std::string(253, 'h'));
  UnsetEnv("JUX_ADMIN_HOST");
  FFake.Host = std::string(300, 'c');
  ReleaseMachineIdentity();
  EXPECT_EQ(_GetStandardHost(), "\\\\" + std::string(253, 'c'));
}

// An integer stored under DefaultHostValue yields an empty host and exactly one report.
TEST_F(HostConfigTest, WrongTypedValueIsReportedAndIgnored) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(DienstStatusDlgKey, true));
  ASSERT_TRUE(reg.WriteInteger(DefaultHostValue, 7));
  EXPECT_EQ(ReadDefaultHostFromReg(true), "");
  EXPECT_EQ(TakeReports(), std::vector<std::string>{
                               "ReadDefaultHostFromReg: Ungültiger Datentyp für 'DefaultHost'"});
}

// Writing a host equal to the fallback computer name creates neither the user file nor the machine
// file.
TEST_F(HostConfigTest, WritingTheStandardHostChangesNothing) {
  EXPECT_TRUE(WriteDefaultHostToReg("\\\\werkstatt-pc"));
  EXPECT_FALSE(fs::exists(UserFile()));
  EXPECT_FALSE(fs::exists(MachineFile()));
}

TEST_F(HostConfigTest, WritingGoesPerMachineWhereAllowedElsePerUser) {
  Put(TRegRoot::CurrentUser, "\\\\alt");

  // writable machine root: stored there, the per-user value that would hide it is removed
  EXPECT_TRUE(WriteDefaultHostToReg("\\\\server1"));
  EXPECT_EQ(Get(TRegRoot::LocalMachine), "\\\\server1");
  EXPECT_EQ(Get(TRegRoot::CurrentUser), std::nullopt);
  EXPECT_EQ(_GetStandardHost(), "\\\\server1");

  // read-only machine root: stored per user, the machine value stays
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  EXPECT_TRUE(WriteDefaultHostToReg("\\\\server2"));
  EXPECT_EQ(Get(TRegRoot::CurrentUser), "\\\\server2");
  EXPECT_EQ(Get(TRegRoot::LocalMachine), "\\\\server1");
  EXPECT_EQ(_GetStandardHost(), "\\\\server2");

  // an empty host removes the per-user value again
  EXPECT_TRUE(WriteDefaultHostToReg(""));
  EXPECT_EQ(Get(TRegRoot::CurrentUser), std::nullopt);
  EXPECT_EQ(_GetStandardHost(), "\\\\server1");
}

// The 4096-byte machine file makes the per-machine write fail. The call still returns true, the
// per-user value takes the new host, and exactly one registry report is left.
TEST_F(HostConfigTest, UserValueSurvivesWhenTheMachineCannotStore) {
  Put(TRegRoot::CurrentUser, "\\\\benutzer");
  // a damaged machine file cannot take the host: the per-user value must stay and take it
  WriteFile(MachineFile(), std::string(4096, 'x'));
  EXPECT_TRUE(WriteDefaultHostToReg("\\\\neu"));
  EXPECT_EQ(Get(TRegRoot::CurrentUser), "\\\\neu");
  auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("TRegistry: ", 0), 0u) << reports[0];
}
