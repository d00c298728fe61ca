// Access masks and the read-only machine root.

#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Checks how TRegistry's access mask and the read-only switch for the machine root decide what may
// be written, on the files the RegistryTest fixture sets up. Populate writes the same key, value
// and subkey into both roots while both can still be written, so later checks can read that
// content and try to change it. Only a mask with a write bit writes, and KEY_WOW64_32KEY does not
// change that. JUX_REGISTRY_MACHINE_READONLY=1 makes the machine root refuse writes under any
// mask, while the user root stays writable.
class RegistryAccess : public RegistryTest {
 protected:
  // Some content in both roots, written while both are writable.
  void Populate() {
    for (TRegRoot root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
      TRegistry reg;
      reg.SetRootKey(root);
      ASSERT_TRUE(reg.OpenKey("Software\\Zolm", true));
      ASSERT_TRUE(reg.WriteString("Name", "value"));
      ASSERT_TRUE(reg.CreateKey("Sub"));
    }
  }
};

// Each case reads first, then tries each kind of change, and every one must succeed exactly when
// the mask has a write bit; only the writing masks leave the key named after the case behind.
TEST_F(RegistryAccess, OnlyAMaskWithAWriteBitWrites) {
  Populate();
  struct Case {
    const char* What;
    uint32_t Access;
    bool Writes;
  } cases[] = {
      {"KEY_READ", KEY_READ, false},
      {"KEY_QUERY_VALUE", KEY_QUERY_VALUE, false},
      {"KEY_READ | KEY_WOW64_32KEY", KEY_READ | KEY_WOW64_32KEY, false},
      {"KEY_SET_VALUE", KEY_SET_VALUE, true},
      {"KEY_CREATE_SUB_KEY", KEY_CREATE_SUB_KEY, true},
      {"KEY_WRITE", KEY_WRITE, true},
      {"KEY_ALL_ACCESS", KEY_ALL_ACCESS, true},
      {"KEY_ALL_ACCESS | KEY_WOW64_32KEY", KEY_ALL_ACCESS | KEY_WOW64_32KEY, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string key = std::string("\\Software\\Zolm\\") + c.What;
    TRegistry reg(c.Access);
    EXPECT_EQ(reg.Access(), c.Access);
    // Reading works with any mask.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Zolm", false));
    EXPECT_EQ(reg.ReadString("Name"), "value");

    EXPECT_EQ(reg.WriteString("Name", c.What), c.Writes);
    EXPECT_EQ(reg.OpenKey(key, true), c.Writes);
    // Uses the default mask, so it shows whether the case's key was really made.
    TRegistry check;
    EXPECT_EQ(check.KeyExists(key), c.Writes);
    EXPECT_EQ(reg.CreateKey("\\Software\\Zolm\\Sub\\More"), c.Writes);
    EXPECT_EQ(reg.DeleteKey("\\Software\\Zolm\\Sub\\More"), c.Writes);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Zolm", false));
    EXPECT_EQ(reg.DeleteValue("Name"), c.Writes);

    // Put things back for the next case.
    ASSERT_TRUE(check.OpenKey("Software\\Zolm", false));
    ASSERT_TRUE(check.WriteString("Name", "value"));
  }
}

// Writing through the 32-bit view and reading with a plain mask reach the same value, so there is
// one machine registry and not two.
TEST_F(RegistryAccess, TheThirtyTwoBitViewIsTheSameRegistry) {
  TRegistry wow(KEY_ALL_ACCESS | KEY_WOW64_32KEY);
  wow.SetRootKey(TRegRoot::LocalMachine);
  ASSERT_TRUE(wow.OpenKey("Software\\Zolm", true));
  ASSERT_TRUE(wow.WriteInteger("Port", 8585));
  TRegistry plain(KEY_READ);
  plain.SetRootKey(TRegRoot::LocalMachine);
  ASSERT_TRUE(plain.OpenKey("Software\\Zolm", false));
  EXPECT_EQ(plain.ReadInteger("Port"), 8585);
}

TEST_F(RegistryAccess, OpenKeyReadOnlyLeavesTheObjectReadOnly) {
  Populate();
  TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_32KEY);
  EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Missing"));
  EXPECT_EQ(reg.Access(), KEY_ALL_ACCESS | KEY_WOW64_32KEY);  // unchanged by a failed open

  // On success OpenKeyReadOnly drops the mask to KEY_READ but keeps the WOW64 bit.
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Zolm"));
  EXPECT_EQ(reg.Access(), KEY_READ | KEY_WOW64_32KEY);
  EXPECT_EQ(reg.ReadString("Name"), "value");
  EXPECT_FALSE(reg.WriteString("Name", "changed"));
  EXPECT_FALSE(reg.OpenKey("New", true));
  EXPECT_EQ(reg.ReadString("Name"), "value");

  // SetAccess gives writing back to an object opened read-only, as long as the root allows it.
  reg.SetAccess(KEY_ALL_ACCESS);
  EXPECT_TRUE(reg.WriteString("Name", "changed"));
  EXPECT_EQ(reg.ReadString("Name"), "changed");
}

// Only the exact value "1" turns the switch on; "0", empty and "yes" all leave the machine root
// writable.
TEST_F(RegistryAccess, TheSwitchDecidesWhetherTheMachineRootIsWritable) {
  struct Case {
    const char* Value;
    bool Writable;
  } cases[] = {{"1", false}, {"0", true}, {"", true}, {"yes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    SetEnv("JUX_REGISTRY_MACHINE_READONLY", c.Value);
    EXPECT_EQ(RegistryRootWritable(TRegRoot::LocalMachine), c.Writable);
    EXPECT_TRUE(RegistryRootWritable(TRegRoot::CurrentUser));
    TRegistry reg;
    reg.SetRootKey(TRegRoot::LocalMachine);
    EXPECT_EQ(reg.OpenKey("Software", true), c.Writable);
  }
}

TEST_F(RegistryAccess, ReadOnlyMachineRootReadsButNeverWrites) {
  Populate();
  const std::string before = ReadFile(MachineFile());
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  EXPECT_FALSE(RegistryRootWritable(TRegRoot::LocalMachine));

  TRegistry all;  // KEY_ALL_ACCESS
  all.SetRootKey(TRegRoot::LocalMachine);
  EXPECT_FALSE(all.OpenKey("Software\\Zolm", false));  // write access is refused outright
  EXPECT_FALSE(all.OpenKey("Software\\Zolm", true));
  EXPECT_FALSE(all.HasOpenKey());
  // KeyExists still answers although opening failed.
  EXPECT_TRUE(all.KeyExists("Software\\Zolm"));
  EXPECT_FALSE(all.WriteString("Root", "x"));
  EXPECT_FALSE(all.CreateKey("New"));
  EXPECT_FALSE(all.DeleteKey("Software"));
  EXPECT_FALSE(all.DeleteKey("Software\\Zolm\\Sub"));

  TRegistry read(KEY_READ);
  read.SetRootKey(TRegRoot::LocalMachine);
  ASSERT_TRUE(read.OpenKey("Software\\Zolm", false));
  EXPECT_EQ(read.ReadString("Name"), "value");
  EXPECT_THAT(read.GetKeyNames(), ElementsAre("Sub"));
  EXPECT_THAT(read.GetValueNames(), ElementsAre("Name"));

  // Only OpenKeyReadOnly or a KEY_READ object gets in.
  ASSERT_TRUE(all.OpenKeyReadOnly("Software\\Zolm"));
  EXPECT_EQ(all.ReadString("Name"), "value");
  all.SetAccess(KEY_ALL_ACCESS);  // asking for write access again does not help
  EXPECT_FALSE(all.WriteString("Name", "changed"));
  EXPECT_FALSE(all.WriteInteger("Other", 1));
  EXPECT_FALSE(all.DeleteValue("Name"));
  EXPECT_FALSE(all.DeleteKey("Sub"));
  EXPECT_FALSE(all.CreateKey("Sub2"));

  // The file's bytes are compared, so any change to the file by the refused calls would show here.
  EXPECT_EQ(ReadFile(MachineFile()), before);

  // The user root is not affected.
  TRegistry user;
  ASSERT_TRUE(user.OpenKey("Software\\Zolm", false));
  ASSERT_TRUE(user.WriteString("Name", "changed"));
  ASSERT_TRUE(user.CreateKey("New"));
  EXPECT_EQ(user.ReadString("Name"), "changed");

  // Clearing the switch allows writing again with the default mask, and the content is still what
  // Populate left.
  UnsetEnv("JUX_REGISTRY_MACHINE_READONLY");
  TRegistry again;
  again.SetRootKey(TRegRoot::LocalMachine);
  ASSERT_TRUE(again.OpenKey("Software\\Zolm", false));
  EXPECT_EQ(again.ReadString("Name"), "value");
  EXPECT_THAT(again.GetKeyNames(), ElementsAre("Sub"));
  EXPECT_TRUE(again.WriteString("Name", "now"));
}

TEST_F(RegistryAccess, ReadOnlyMachineRootCreatesNoFile) {
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  TRegistry reg;
  reg.SetRootKey(TRegRoot::LocalMachine);
  EXPECT_FALSE(reg.OpenKey("Software", true));
  EXPECT_FALSE(reg.CreateKey("Software"));
  EXPECT_FALSE(reg.WriteString("v", "x"));
  EXPECT_THAT(reg.GetKeyNames(), IsEmpty());
  // Refused writes create no machine file where none existed.
  EXPECT_FALSE(fs::exists(MachineFile()));
}

}  // namespace
