// Keys: paths, separators, case, relative and absolute opens, creation and recursive deletion.

#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class RegistryKeys : public RegistryTest {};

TEST_F(RegistryKeys, SeparatorsAreIgnoredWhereTheyAddNothing) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Zolm\\Form", true));
    ASSERT_TRUE(reg.WriteString("v", "x"));
  }
  struct Case {
    const char* Key;
    const char* Path;  // CurrentPath afterwards
  } cases[] = {
      {"\\Software\\Zolm\\Form", "Software\\Zolm\\Form"},
      {"Software\\\\Zolm\\Form\\", "Software\\Zolm\\Form"},
      {"\\\\Software\\Zolm\\\\\\Form\\\\", "Software\\Zolm\\Form"},
      {"software\\ZOLM\\form", "software\\ZOLM\\form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    for (bool canCreate : {false, true}) {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(c.Key, canCreate));
      EXPECT_EQ(reg.CurrentPath(), c.Path);
      EXPECT_EQ(reg.ReadString("v"), "x");
    }
  }
  // None of the spellings made a second key.
  TRegistry root;
  EXPECT_THAT(root.GetKeyNames(), ElementsAre("Software"));
  ASSERT_TRUE(root.OpenKey("Software", false));
  EXPECT_THAT(root.GetKeyNames(), ElementsAre("Zolm"));
  ASSERT_TRUE(root.OpenKey("Zolm", false));
  EXPECT_THAT(root.GetKeyNames(), ElementsAre("Form"));
}

TEST_F(RegistryKeys, RelativeKeysStartAtTheOpenKeyAbsoluteOnesAtTheRoot) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A", true));
  EXPECT_EQ(reg.CurrentPath(), "A");
  ASSERT_TRUE(reg.OpenKey("B\\C", true));
  EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
  ASSERT_TRUE(reg.OpenKey("\\D", true));
  EXPECT_EQ(reg.CurrentPath(), "D");
  reg.CloseKey();
  EXPECT_FALSE(reg.HasOpenKey());
  ASSERT_TRUE(reg.OpenKey("E", true));  // relative to the root when none is open
  EXPECT_EQ(reg.CurrentPath(), "E");

  TRegistry check;
  EXPECT_TRUE(check.KeyExists("A\\B\\C"));
  EXPECT_FALSE(check.KeyExists("B"));
  EXPECT_FALSE(check.KeyExists("A\\B\\C\\D"));
  EXPECT_THAT(check.GetKeyNames(), ElementsAre("A", "D", "E"));

  // KeyExists resolves the same way.
  ASSERT_TRUE(check.OpenKey("A", false));
  EXPECT_TRUE(check.KeyExists("B"));
  EXPECT_FALSE(check.KeyExists("\\B"));
  EXPECT_TRUE(check.KeyExists("\\D"));
  EXPECT_TRUE(check.KeyExists(""));  // the open key itself

  // A failed open leaves the open key as it was; "" opens the same key again.
  EXPECT_FALSE(check.OpenKey("Missing", false));
  EXPECT_EQ(check.CurrentPath(), "A");
  ASSERT_TRUE(check.OpenKey("", false));
  EXPECT_EQ(check.CurrentPath(), "A");
  ASSERT_TRUE(check.OpenKey("\\", false));
  EXPECT_TRUE(check.HasOpenKey());
  EXPECT_EQ(check.CurrentPath(), "");
  EXPECT_THAT(check.GetKeyNames(), ElementsAre("A", "D", "E"));
}

TEST_F(RegistryKeys, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
  struct Case {
    const char* Created;
    const char* Lookup;
  } cases[] = {
      {"Alpha", "aLPHA"},
      {"Ärger", "äRGER"},
      {"Σίσυφος", "ΣΊΣΥΦΟΣ"},  // final sigma folds like the capital
      {"ǅemal", "Ǆemal"},      // title case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Created);
    const std::string parent = std::string("\\Case\\") + c.Created;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(parent, true));
    ASSERT_TRUE(reg.OpenKey(c.Created, true));
    ASSERT_TRUE(reg.WriteString(c.Created, "first"));

    TRegistry other;
    ASSERT_TRUE(other.OpenKey(parent, false));
    EXPECT_TRUE(other.KeyExists(c.Lookup));
    ASSERT_TRUE(other.OpenKey(c.Lookup, true));  // must find it, not make a second one
    EXPECT_EQ(other.ReadString(c.Lookup), "first");
    ASSERT_TRUE(other.WriteString(c.Lookup, "second"));
    EXPECT_THAT(other.GetValueNames(), ElementsAre(c.Created));
    EXPECT_EQ(reg.ReadString(c.Created), "second");

    ASSERT_TRUE(other.OpenKey(parent, false));
    EXPECT_THAT(other.GetKeyNames(), ElementsAre(c.Created));
    EXPECT_FALSE(other.KeyExists(std::string(c.Lookup) + "x"));
  }
}

TEST_F(RegistryKeys, SubKeysAreListedInCaseInsensitiveOrder) {
  TRegistry reg;
  for (const char* name : {"beta", "Charlie", "alpha2", "Alpha"})
    ASSERT_TRUE(reg.CreateKey(name));
  EXPECT_THAT(reg.GetKeyNames(), ElementsAre("Alpha", "alpha2", "beta", "Charlie"));
  EXPECT_TRUE(reg.HasSubKeys());
  ASSERT_TRUE(reg.OpenKey("beta", false));
  EXPECT_FALSE(reg.HasSubKeys());
  EXPECT_THAT(reg.GetKeyNames(), IsEmpty());
  ASSERT_TRUE(reg.CreateKey("Inner"));
  EXPECT_TRUE(reg.HasSubKeys());
  EXPECT_EQ(reg.CurrentPath(), "beta");  // CreateKey does not open
}

TEST_F(RegistryKeys, OpenOrCreateMakesAllAncestors) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("One\\Two\\Three\\Four", true));
  TRegistry check;
  for (const char* key : {"One", "One\\Two", "One\\Two\\Three", "One\\Two\\Three\\Four"})
    EXPECT_TRUE(check.KeyExists(key)) << key;
  ASSERT_TRUE(check.CreateKey("\\One\\Two\\Other\\Deep"));
  ASSERT_TRUE(check.OpenKey("One\\Two", false));
  EXPECT_THAT(check.GetKeyNames(), ElementsAre("Other", "Three"));
}

TEST_F(RegistryKeys, DeleteKeyTakesSubKeysAndValuesAlong) {
  {
    TRegistry reg;
    for (const char* key : {"\\A\\B\\C", "\\A\\B", "\\A", "\\A\\D", "\\A2", "\\X"}) {
      ASSERT_TRUE(reg.OpenKey(key, true));
      ASSERT_TRUE(reg.WriteString("v", key));
    }
  }
  TRegistry reg;
  EXPECT_TRUE(reg.DeleteKey("a"));  // any case
  EXPECT_FALSE(reg.KeyExists("A"));
  EXPECT_FALSE(reg.KeyExists("A\\B\\C"));
  EXPECT_FALSE(reg.DeleteKey("A"));  // gone already
  EXPECT_THAT(reg.GetKeyNames(), ElementsAre("A2", "X"));

  // The values went with their keys: a key made anew under the old name starts empty.
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
  EXPECT_THAT(reg.GetValueNames(), IsEmpty());
  ASSERT_TRUE(reg.OpenKey("\\A2", false));
  EXPECT_EQ(reg.ReadString("v"), "\\A2");

  // Relative to the open key.
  ASSERT_TRUE(reg.CreateKey("X\\Y"));
  EXPECT_TRUE(reg.DeleteKey("X"));
  EXPECT_FALSE(reg.KeyExists("X"));
  EXPECT_TRUE(reg.KeyExists("\\X"));

  // The root itself cannot be deleted, whatever is open.
  for (const char* key : {"\\", "\\\\"})
    EXPECT_FALSE(reg.DeleteKey(key)) << key;
  reg.CloseKey();
  EXPECT_FALSE(reg.DeleteKey(""));
  EXPECT_THAT(reg.GetKeyNames(), ElementsAre("A", "A2", "X"));
}

TEST_F(RegistryKeys, TheRootsAreSeparateFiles) {
  TRegistry user;
  TRegistry machine;
  machine.SetRootKey(TRegRoot::LocalMachine);
  EXPECT_EQ(machine.RootKey(), TRegRoot::LocalMachine);
  ASSERT_TRUE(user.OpenKey("OnlyUser", true));
  ASSERT_TRUE(machine.OpenKey("OnlyMachine", true));
  machine.SetRootKey(TRegRoot::LocalMachine);
  EXPECT_FALSE(machine.HasOpenKey());  // changing the root closes the key

  EXPECT_FALSE(machine.KeyExists("OnlyUser"));
  EXPECT_TRUE(machine.KeyExists("OnlyMachine"));
  EXPECT_FALSE(user.KeyExists("\\OnlyMachine"));
  EXPECT_TRUE(fs::exists(UserFile()));
  EXPECT_TRUE(fs::exists(MachineFile()));
}

// Names follow the limits of the Windows registry; anything else is refused, not stored.
TEST_F(RegistryKeys, KeyNamesOutsideTheLimitsAreRefused) {
  std::string umlauts;
  for (int i = 0; i < 255; ++i)
    umlauts += "ä";
  struct Case {
    std::string Name;
    bool Valid;
  } cases[] = {
      {std::string(255, 'k'), true},
      {std::string(256, 'k'), false},
      {umlauts, true},  // the limit counts characters, not bytes
      {umlauts + "ä", false},
      {"a/b", true},  // "/" is an ordinary character
      {"..", true},
      {"bad\xff", false},
      {"\xc0\x80", false},  // overlong encoding of NUL
      {std::string("nul\0x", 5), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.size());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Limits", true));
    EXPECT_EQ(reg.CreateKey(c.Name), c.Valid);
    EXPECT_EQ(reg.KeyExists(c.Name), c.Valid);
    EXPECT_EQ(reg.OpenKey(c.Name, true), c.Valid);
    if (c.Valid) {
      reg.CloseKey();
      ASSERT_TRUE(reg.OpenKey("\\Limits", false));
      EXPECT_THAT(reg.GetKeyNames(), ElementsAre(c.Name));
      EXPECT_TRUE(reg.DeleteKey(c.Name));
    }
    EXPECT_THAT(reg.GetKeyNames(), IsEmpty());
  }
}

TEST_F(RegistryKeys, DeepTreesUpToTheDepthLimitWorkAndDelete) {
  std::string path;
  for (int i = 0; i < 512; ++i)
    path += "\\k";
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(path, true));
  ASSERT_TRUE(reg.WriteInteger("depth", 512));
  EXPECT_FALSE(reg.OpenKey("k", true));  // one level too deep
  EXPECT_FALSE(reg.CreateKey(path + "\\k"));
  EXPECT_FALSE(reg.HasSubKeys());

  TRegistry other;
  EXPECT_TRUE(other.KeyExists(path));
  EXPECT_TRUE(other.DeleteKey("k"));
  EXPECT_FALSE(other.KeyExists("k"));
  EXPECT_FALSE(reg.ValueExists("depth"));
  EXPECT_FALSE(reg.WriteInteger("depth", 1));  // the open key is gone; writes do not recreate it
  EXPECT_FALSE(other.KeyExists("k"));
}

}  // namespace
