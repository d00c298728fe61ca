// Settings of the base form: typed values under the current key or the form's own key (the
// current key is the same afterwards), raw texts with and without scrambling.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "base/ui/FormRegistryAccess.h"
#include "tests/base/ui/form/FormTestSupport.h"

namespace {

using FormRegistryAccess = FormTest;

// GetRegKey with true reads below the current key plus "MainForm\\", and with false it reads the
// current key itself. The same value name is stored at both levels with different texts, so the
// returned text shows which key was read.
TEST_F(FormRegistryAccess, FormKeyOfTMainFormIsTheCurrentKeyPlusMainForm) {
  SetScreenPpi(96);
  TFormPtr<TMainForm> form(CreateForm<TMainForm>(nullptr));
  const std::string app = kAppKey;
  StoreText(app + "MainForm\\", "Wert", "unter dem Formular");
  StoreText(app, "Wert", "unter der Anwendung");
  ASSERT_EQ(SelfRegGlobal->Get_Current(), app);

  // true selects the form's own key, here kAppKey followed by "MainForm\\".
  EXPECT_EQ(form->GetRegKey("Wert", "fehlt", true), "unter dem Formular");
  EXPECT_EQ(SelfRegGlobal->Get_Current(), app);
  // After each read the current key is compared again: choosing the form key must not move the
  // settings object.
  EXPECT_EQ(form->GetRegKey("Wert", "fehlt", false), "unter der Anwendung");
  EXPECT_EQ(SelfRegGlobal->Get_Current(), app);

  // Relative to whatever key is current.
  const std::string sub = app + "Ablage\\";
  // The form key is built on whatever key is current, so after this switch it is sub +
  // "MainForm\\", not the application's form key.
  ASSERT_TRUE(SelfRegGlobal->SetCurrent(sub, true));
  StoreText(sub + "MainForm\\", "Wert", "unter der Ablage");
  EXPECT_EQ(form->GetRegKey("Wert", "fehlt", true), "unter der Ablage");
  EXPECT_EQ(SelfRegGlobal->Get_Current(), sub);

  // A form key that is not there: the default, nothing created, the current key kept.
  const std::string empty = app + "Leer\\";
  // Nothing is stored below "Leer\\". The next checks show that a read there returns its default
  // and leaves no key behind.
  ASSERT_TRUE(SelfRegGlobal->SetCurrent(empty, true));
  EXPECT_EQ(form->GetRegKey("Wert", "fehlt", true), "fehlt");
  EXPECT_FALSE(KeyExists(empty + "MainForm"));
  EXPECT_EQ(SelfRegGlobal->Get_Current(), empty);
  // A write makes it.
  EXPECT_TRUE(form->SetRegKey("Wert", "neu", true));
  // The write under a missing form key creates it; StoredRaw reads past the settings object to
  // prove the value landed there.
  EXPECT_EQ(StoredRaw(empty + "MainForm\\", "Wert")->second, "neu");
  EXPECT_EQ(SelfRegGlobal->Get_Current(), empty);
  // The current key is set back to the application key before TearDown calls SelfRegDone.
  ASSERT_TRUE(SelfRegGlobal->SetCurrent(app, true));
}

// Runs every check twice, first against the application key and then against FormKey, which is
// kAppKey + SelfRegFormKey(form) + "\\".
TEST_F(FormRegistryAccess, TypedValuesGoUnderTheirKeyWithTheirType) {
  TFormPtr<TMainForm> form(CreateForm<TMainForm>(nullptr));
  const std::string app = kAppKey;
  for (const bool formKey : {false, true}) {
    const std::string key = formKey ? FormKey(form.get()) : app;
    SCOPED_TRACE(key);
    EXPECT_TRUE(form->SetRegKey("Text", std::string("Größe"), formKey));
    EXPECT_TRUE(form->SetRegKey("Zahl", int32_t(-42), formKey));
    EXPECT_TRUE(form->SetRegKey("Gleitkomma", 2.5, formKey));
    EXPECT_TRUE(form->SetRegKey("Schalter", true, formKey));
    // 4000000000 is above the int32 maximum of 2147483647, so it needs the unsigned L variants for
    // writing and reading.
    EXPECT_TRUE(form->SetRegKeyL("Ohne", uint32_t(4000000000u), formKey));
    EXPECT_EQ(SelfRegGlobal->Get_Current(), app);

    EXPECT_EQ(form->GetRegKey("Text", "", formKey), "Größe");
    EXPECT_EQ(form->GetRegKey("Zahl", int32_t(0), formKey), -42);
    EXPECT_EQ(form->GetRegKey("Gleitkomma", 0.0, formKey), 2.5);
    EXPECT_EQ(form->GetRegKey("Schalter", false, formKey), true);
    EXPECT_EQ(form->GetRegKeyL("Ohne", 0, formKey), 4000000000u);
    // Reads the raw store directly. This shows the int32 really went under the key the loop
    // expects, with its sign kept.
    EXPECT_EQ(StoredInt(key, "Zahl"), -42);

    // Expected stored types: text as REG_SZ, int32 and bool as REG_DWORD, double and the unsigned
    // value as REG_BINARY, a missing name as REG_NONE. RegValueExists is true exactly for the
    // names whose type is not REG_NONE.
    const struct {
      const char* name;
      uint32_t type;
    } types[] = {{"Text", REG_SZ},        {"Zahl", REG_DWORD},  {"Gleitkomma", REG_BINARY},
                 {"Schalter", REG_DWORD}, {"Ohne", REG_BINARY}, {"Fehlt", REG_NONE}};
    for (const auto& t : types) {
      EXPECT_EQ(form->GetRegKeyTyp(t.name, formKey), t.type) << t.name;
      EXPECT_EQ(form->RegValueExists(t.name, formKey), t.type != REG_NONE) << t.name;
    }
    // Missing values and values of another type give the default.
    EXPECT_EQ(form->GetRegKey("Fehlt", int32_t(7), formKey), 7);
    // "Text" holds a REG_SZ, so an int32 read of it yields the default 7. The DWORD "Zahl" read as
    // text likewise yields "text".
    EXPECT_EQ(form->GetRegKey("Text", int32_t(7), formKey), 7);
    EXPECT_EQ(form->GetRegKey("Zahl", "text", formKey), "text");
    EXPECT_EQ(SelfRegGlobal->Get_Current(), app);
  }
}

// With SelfRegGlobal null, every read gives its default, every write returns false and the type is
// REG_NONE. SyncDialogColors still reports true.
TEST_F(FormRegistryAccess, WithoutSettingsObjectReadsGiveDefaultsAndWritesFail) {
  TFormPtr<TMainForm> form(CreateForm<TMainForm>(nullptr));
  TSelfReg* saved = SelfRegGlobal;
  SelfRegGlobal = nullptr;
  EXPECT_EQ(form->GetRegKey("Text", "vorgabe", true), "vorgabe");
  EXPECT_EQ(form->GetRegKey("Zahl", int32_t(3), false), 3);
  EXPECT_FALSE(form->SetRegKey("Zahl", int32_t(3), false));
  EXPECT_EQ(form->GetRegKeyL("Ohne", 9, false), 9u);
  EXPECT_EQ(form->GetRegKeyTyp("Zahl", false), REG_NONE);
  EXPECT_FALSE(form->RegValueExists("Zahl", false));
  EXPECT_EQ(form->GetRegKeyB("Roh", "vorgabe", false, true), "vorgabe");
  EXPECT_FALSE(form->SetRegKeyB("Roh", "daten", false, true));
  EXPECT_TRUE(form->SyncDialogColors());
  // The pointer is put back so TearDown's SelfRegDone finds the settings object again.
  SelfRegGlobal = saved;
}

TEST_F(FormRegistryAccess, RawTextsRoundTripWithAndWithoutScrambling) {
  TFormPtr<TMainForm> form(CreateForm<TMainForm>(nullptr));
  // The fixed seed makes the 300000 bytes the same on every run.
  std::mt19937 gen(4711);
  std::string large(300000, '\0');
  for (char& c : large)
    c = char(gen() & 0xFF);
  // The explicit length 14 (3 + 1 + 4 + 1 + 5) keeps both embedded NULs. The bare literal would
  // stop at the first one.
  const std::string values[] = {"Kennwort", "x", std::string("mit\0Null\0Bytes", 14),
                                "Ümläute und €", large};
  for (const std::string& value : values) {
    for (const bool encode : {false, true}) {
      for (const bool formKey : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << value.size() << " bytes, encode " << encode << ", form key " << formKey);
        ASSERT_TRUE(form->SetRegKeyB("Roh", value, formKey, encode));
        const auto stored = StoredRaw(formKey ? FormKey(form.get()) : kAppKey, "Roh");
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->first, REG_BINARY);
        // Scrambling keeps the length, so the stored size equals the input size for both settings
        // of encode.
        EXPECT_EQ(stored->second.size(), value.size());
        // Stored bytes equal the input only when encode is false. This holds even for the one-byte
        // "x".
        EXPECT_EQ(stored->second == value, !encode);  // scrambled when encoded
        EXPECT_EQ(form->GetRegKeyB("Roh", "vorgabe", formKey, encode), value);
        EXPECT_EQ(SelfRegGlobal->Get_Current(), kAppKey);
      }
    }
  }
  // Applying the scramble twice gives the input back, even for the 300000 random bytes.
  EXPECT_EQ(RegTextScramble(RegTextScramble(large)), large);
}

// Raw values written straight to the store are read back with the default "vorgabe". An empty
// binary, a missing name and a REG_SZ all yield "" rather than the default. A 1 MiB binary comes
// back whole, and an encoded read of "Q" yields RegTextScramble("Q").
TEST_F(FormRegistryAccess, UnusualStoredRawValues) {
  TFormPtr<TMainForm> form(CreateForm<TMainForm>(nullptr));
  const std::string app = kAppKey;
  // 1 << 20 is 1048576 bytes.
  const std::string big(1 << 20, 'z');  // far beyond any fixed buffer
  StoreRaw(app, "Leer", REG_BINARY, "");
  StoreRaw(app, "Text", REG_SZ, "kein Binärwert");
  StoreRaw(app, "Gross", REG_BINARY, big);
  StoreRaw(app, "Eins", REG_BINARY, "Q");
  struct {
    const char* name;
    bool encode;
    std::string expected;
  } const cases[] = {{"Leer", false, ""},
                     {"Leer", true, ""},
                     {"Fehlt", false, ""},
                     {"Text", false, ""},
                     {"Gross", false, big},
                     {"Eins", false, "Q"},
                     {"Eins", true, RegTextScramble("Q")}};
  for (const auto& c : cases)
    EXPECT_EQ(form->GetRegKeyB(c.name, "vorgabe", false, c.encode), c.expected) << c.name;
  // An empty text writes nothing.
  EXPECT_FALSE(form->SetRegKeyB("Nichts", "", false, false));
  // The failed write of an empty text left no value named "Nichts".
  EXPECT_FALSE(form->RegValueExists("Nichts", false));
}

}  // namespace
