#include <gtest/gtest.h>

#include <cstring>

#include "base/core/SelfRegistry.h"
#include "tests/support/RegistryFixture.h"

namespace {

class SelfRegTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Every test starts with reg_ set up for "juxAdmin" with an empty sub path, so kApp is its
    // application key.
    SelfRegInit("juxAdmin", "", &reg_);
  }
  void TearDown() override {
    // Called without an argument, this ends the global object; the GlobalObject test shows it also
    // returns true when there is none.
    SelfRegDone();  // the global one, when a test made it
    RegistryTest::TearDown();
  }

  // A value as stored, read past the settings object.
  static std::optional<std::pair<uint32_t, std::string>> Raw(const std::string& key,
                                                             const std::string& name) {
    TRegistry reg(KEY_READ);
    // A missing key gives nullopt, which lets tests check that a value is absent.
    if (!reg.OpenKeyReadOnly(key)) return std::nullopt;
    return reg.ReadRaw(name);
  }

  TSelfReg reg_;
};

const char* const kApp = "\\Software\\Zolm\\juxAdmin\\";

}  // namespace

TEST_F(SelfRegTest, ApplicationKeyAndItsTimestamps) {
  EXPECT_EQ(reg_.Get_AppPath(), kApp);
  EXPECT_EQ(reg_.Get_AppName(), "juxAdmin");
  EXPECT_EQ(reg_.Get_Current(), kApp);
  // AppInit is stored as a plain string value.
  auto init = Raw(kApp, "AppInit");
  ASSERT_TRUE(init);
  EXPECT_EQ(init->first, REG_SZ);

  // a later start leaves AppInit as it was; every end rewrites AppChange
  {
    // AppInit is overwritten with a marker so that the next Init shows whether it rewrites the
    // value.
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(kApp, false));
    ASSERT_TRUE(w.WriteString("AppInit", "erster Start"));
  }
  TSelfReg again;
  SelfRegInit("juxAdmin", "", &again);
  EXPECT_EQ(Raw(kApp, "AppInit")->second, "erster Start");
  // AppChange does not exist until SelfRegDone runs.
  EXPECT_FALSE(Raw(kApp, "AppChange"));
  SelfRegDone(&again);
  EXPECT_TRUE(Raw(kApp, "AppChange"));
  EXPECT_FALSE(again.HasOpenKey());
}

TEST_F(SelfRegTest, ApplicationPathsOfNamesAndSubPaths) {
  struct Case {
    const char* app;
    const char* sub;
    const char* path;
  };
  // Backslashes around the name are trimmed, and a sub path goes between Zolm and the name:
  // "juxAdmin\" with "\Test" becomes \Software\Zolm\Test\juxAdmin\.
  const Case cases[] = {{"clientk", "", "\\Software\\Zolm\\clientk\\"},
                        {"\\juxAdminGUI\\", "", "\\Software\\Zolm\\juxAdminGUI\\"},
                        {"juxAdmin\\", "\\Test", "\\Software\\Zolm\\Test\\juxAdmin\\"}};
  for (const Case& c : cases) {
    TSelfReg r;
    SelfRegInit(c.app, c.sub, &r);
    EXPECT_EQ(r.Get_AppPath(), c.path) << c.app;
    EXPECT_TRUE(Raw(c.path, "AppInit")) << c.app;
  }
}

TEST_F(SelfRegTest, GlobalObjectLivesFromInitToDone) {
  // SelfRegInit with only a name creates the global object; before that it is null.
  ASSERT_EQ(SelfRegGlobal, nullptr);
  EXPECT_TRUE(SelfRegInit("clientk"));
  ASSERT_NE(SelfRegGlobal, nullptr);
  EXPECT_EQ(SelfRegGlobal->Get_AppPath(), "\\Software\\Zolm\\clientk\\");
  EXPECT_TRUE(SelfRegDone());
  EXPECT_EQ(SelfRegGlobal, nullptr);
  EXPECT_TRUE(Raw("\\Software\\Zolm\\clientk\\", "AppChange"));
  EXPECT_TRUE(SelfRegDone());  // nothing left to end
}

TEST_F(SelfRegTest, TypedValuesRoundTripAndFallBackToDefaults) {
  EXPECT_TRUE(reg_.SetKey("Text", std::string("Größe")));
  EXPECT_TRUE(reg_.SetKey("Zahl", int32_t{-42}));
  EXPECT_TRUE(reg_.SetKey("Schalter", true));
  EXPECT_TRUE(reg_.SetKey("Faktor", 1.25));
  EXPECT_TRUE(reg_.SetDateTime("Wann", 46000.75));

  EXPECT_EQ(reg_.GetKey("Text", "x"), "Größe");
  EXPECT_EQ(reg_.GetKey("Zahl", int32_t{7}), -42);
  EXPECT_TRUE(reg_.GetKey("Schalter", false));
  EXPECT_DOUBLE_EQ(reg_.GetKey("Faktor", 0.0), 1.25);
  EXPECT_DOUBLE_EQ(reg_.GetDateTime("Wann", 0.0), 46000.75);
  // Doubles are stored as binary and int32 values as DWORD.
  EXPECT_EQ(Raw(kApp, "Faktor")->first, REG_BINARY);
  EXPECT_EQ(Raw(kApp, "Zahl")->first, REG_DWORD);

  // missing values and values of another type give the default
  EXPECT_EQ(reg_.GetKey("Fehlt", "vorgabe"), "vorgabe");
  // A value of another type is not converted; the default comes back instead.
  EXPECT_EQ(reg_.GetKey("Text", int32_t{7}), 7);
  EXPECT_EQ(reg_.GetKey("Zahl", "vorgabe"), "vorgabe");
  EXPECT_DOUBLE_EQ(reg_.GetKey("Zahl", 2.5), 2.5);
  EXPECT_FALSE(reg_.GetKey("Text", false));
  // Each get or set opens the key and closes it again, so none stays open.
  EXPECT_FALSE(reg_.HasOpenKey());

  // an empty name writes nothing and succeeds
  std::vector<std::string> before;
  // The current value count is taken so that it can be compared after the writes with an empty
  // name.
  reg_.GetCurrentValues(before);
  EXPECT_TRUE(reg_.SetKey("", "x"));
  EXPECT_TRUE(reg_.SetKey("", int32_t{1}));
  std::vector<std::string> after;
  EXPECT_EQ(reg_.GetCurrentValues(after), static_cast<int32_t>(before.size()));

  EXPECT_EQ(reg_.GetKeyTyp("Text"), REG_SZ);
  EXPECT_EQ(reg_.GetKeyTyp("Fehlt"), REG_NONE);
  EXPECT_TRUE(reg_.ValExist("Zahl"));
  EXPECT_FALSE(reg_.ValExist("Fehlt"));
}

TEST_F(SelfRegTest, UnsignedInEightBytes) {
  // The value is stored in 8 bytes, lowest byte first, as the first four bytes checked below show.
  EXPECT_TRUE(reg_.SetKeyL("Farbe", 0xF0E0D0C0u));
  auto raw = Raw(kApp, "Farbe");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->first, REG_BINARY);
  ASSERT_EQ(raw->second.size(), 8u);
  EXPECT_EQ(raw->second.substr(0, 4), std::string("\xC0\xD0\xE0\xF0", 4));
  EXPECT_EQ(reg_.GetKeyL("Farbe", 5), 0xF0E0D0C0u);

  // missing or not exactly 8 bytes: 0 whatever the second argument
  EXPECT_EQ(reg_.GetKeyL("Fehlt", 5), 0u);
  reg_.SetKeyB("Kurz", "\x01\x02\x03\x04", 4);
  EXPECT_EQ(reg_.GetKeyL("Kurz", 5), 0u);
}

TEST_F(SelfRegTest, RawBytesNeverOverrunTheCallersBuffer) {
  const char data[] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(reg_.SetKeyB("Roh", data, 6));
  // A null buffer only asks for the size, and a negative length counts the same way.
  EXPECT_EQ(reg_.GetKeyB("Roh", nullptr, 0), 6);  // size only
  EXPECT_EQ(reg_.GetKeyB("Roh", nullptr, -1), 6);

  char small[4] = {9, 9, 9, 9};
  char guard = 9;
  // Only as many bytes as the buffer length are copied, and that count is returned: 3 here, not
  // the full 6, so small[3] keeps its 9.
  EXPECT_EQ(reg_.GetKeyB("Roh", small, 3), 3);
  EXPECT_EQ(std::string(small, 4), std::string("\x01\x02\x03\x09", 4));
  EXPECT_EQ(guard, 9);

  char big[10] = {};
  // With room to spare, the return value is the stored length, 6.
  EXPECT_EQ(reg_.GetKeyB("Roh", big, 10), 6);
  EXPECT_EQ(std::memcmp(big, data, 6), 0);

  EXPECT_EQ(reg_.GetKeyB("Fehlt", big, 10), 0);
  reg_.SetKey("Text", "abc");
  // A string value is not handed out as raw bytes.
  EXPECT_EQ(reg_.GetKeyB("Text", big, 10), 0);
  EXPECT_TRUE(reg_.SetKeyB("Leer", data, 0));
  EXPECT_EQ(reg_.GetKeyB("Leer", nullptr, 0), 0);  // an empty value counts as absent
}

TEST_F(SelfRegTest, ListsKeepTheirNonEmptyLines) {
  // Each line, empty ones included, is stored with a terminating NUL, followed by one more NUL:
  // 4+1+1+4+1+1 = 12 bytes.
  EXPECT_TRUE(reg_.SetKey("Liste", std::vector<std::string>{"eins", "", "drei"}));
  EXPECT_EQ(Raw(kApp, "Liste")->second, std::string("eins\0\0drei\0\0", 12));
  std::vector<std::string> lines{"schon da"};
  // Reading a list drops empty lines and appends to the vector instead of replacing its contents.
  reg_.GetKey("Liste", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"schon da", "eins", "drei"}));
  reg_.GetKey("Fehlt", lines);
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(SelfRegTest, CurrentKeyMovesAndListsItsContents) {
  const std::string form = std::string(kApp) + "MainForm\\";
  // Read-only mode does not create a missing key, and the current key stays where it was.
  EXPECT_FALSE(reg_.SetCurrent(form, false));  // read-only never creates
  EXPECT_EQ(reg_.Get_Current(), kApp);
  EXPECT_TRUE(reg_.SetCurrent(form, true));
  EXPECT_EQ(reg_.Get_Current(), form);
  EXPECT_FALSE(reg_.HasOpenKey());
  reg_.SetKey("Top", int32_t{10});
  reg_.SetKey("Left", int32_t{20});
  EXPECT_FALSE(reg_.GetExpModus());
  EXPECT_TRUE(reg_.SetExpModus(true));
  EXPECT_TRUE(reg_.GetExpModus());

  std::vector<std::string> values{"alt"};
  // Unlike reading a list, this replaces the vector ("alt" is gone) and returns the count; it
  // includes the Exp_Modus value written by SetExpModus.
  EXPECT_EQ(reg_.GetCurrentValues(values), 3);
  EXPECT_EQ(values, (std::vector<std::string>{"Top", "Left", "Exp_Modus"}));

  reg_.SetCurrent(kApp, false);
  std::vector<std::string> keys;
  // Subkeys are listed by bare name, without backslashes.
  EXPECT_EQ(reg_.GetCurrentKeys(keys), 1);
  EXPECT_EQ(keys, std::vector<std::string>{"MainForm"});
}

TEST_F(SelfRegTest, WritesThatCannotBeStoredReturnFalse) {
  TSelfReg machine;
  machine.SetAktKeyType(srkctLocalMachine);
  ASSERT_TRUE(machine.SetCurrent("\\Software\\Zolm\\Maschine", true));
  // The fixture's environment switch makes the machine hive read-only after the key was created,
  // so every kind of write below must fail.
  SetEnv("JUX_REGISTRY_MACHINE_READONLY", "1");
  EXPECT_FALSE(machine.SetKey("Wert", "x"));
  EXPECT_FALSE(machine.SetKey("Zahl", int32_t{1}));
  EXPECT_FALSE(machine.SetKeyL("L", 1));
  EXPECT_FALSE(machine.SetKeyB("B", "x", 1));
  EXPECT_EQ(machine.GetKey("Wert", "vorgabe"), "vorgabe");
}
