// Values: the stored bytes and type of every writer, which readers accept them, enumeration,
// the default value.

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Strings = std::vector<std::string>;

// Builds a byte string from integer values, each cut to a char, so 0xFF becomes byte 255 and a
// zero byte stays inside the string instead of ending it as in a literal.
std::string Bytes(std::initializer_list<int> List) {
  std::string out;
  for (int b : List)
    out += static_cast<char>(b);
  return out;
}

// Adds nothing to RegistryTest; it only groups these tests under their own name.
class RegistryValues : public RegistryTest {};

// What each typed reader gives for a stored value; nullopt = absent.
struct TReads {
  // Every field defaults to nullopt, so a case lists only the readers that must succeed, and an
  // empty {} means every typed reader must report the value as absent.
  std::optional<std::string> String = std::nullopt;
  std::optional<int32_t> Integer = std::nullopt;
  std::optional<bool> Bool = std::nullopt;
  std::optional<double> Float = std::nullopt;  // ReadFloat and ReadDateTime alike
  std::optional<std::string> Binary = std::nullopt;
  std::optional<Strings> Multi = std::nullopt;
};

// One row of the type table: What labels the trace, Write stores value "v", Type and Raw are what
// GetDataType, GetDataSize and ReadRaw must report, and Reads is what each typed reader must give.
struct TTypeCase {
  const char* What;
  std::function<bool(TRegistry&)> Write;  // writes value "v"
  uint32_t Type;
  std::string Raw;
  TReads Reads;
};

TEST_F(RegistryValues, OnlyTheReaderOfTheStoredTypeAndSizeSeesAValue) {
  // The byte tables the float and date-time writers must store; f15 is reused below as the payload
  // of an 8-byte REG_DWORD and of the type-11 value.
  const std::string f15 = Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
  const std::string dt = Bytes({0, 0, 0, 0, 0x08, 0x76, 0xE6, 0x40});
  // Besides one case per writer and the empty payloads, raw writes pair a type with a wrong size:
  // a REG_DWORD of 3 or 8 bytes is absent for every typed reader, and REG_BINARY of 7 or 9 bytes
  // still reads as binary but not as a float or date-time.
  const TTypeCase cases[] = {
      {"string",
       [](TRegistry& r) { return r.WriteString("v", "zölle"); },
       REG_SZ,
       "z\xc3\xb6lle",
       {.String = "zölle"}},
      {"empty string",
       [](TRegistry& r) { return r.WriteString("v", ""); },
       REG_SZ,
       "",
       {.String = ""}},
      {"expand string",
       [](TRegistry& r) { return r.WriteExpandString("v", "%HOME%\\x"); },
       REG_EXPAND_SZ,
       "%HOME%\\x",
       {.String = "%HOME%\\x"}},
      {"integer -2",
       [](TRegistry& r) { return r.WriteInteger("v", -2); },
       REG_DWORD,
       Bytes({0xFE, 0xFF, 0xFF, 0xFF}),
       {.Integer = -2, .Bool = true}},
      {"integer 0x12345678",
       [](TRegistry& r) { return r.WriteInteger("v", 0x12345678); },
       REG_DWORD,
       Bytes({0x78, 0x56, 0x34, 0x12}),
       {.Integer = 0x12345678, .Bool = true}},
      {"bool false",
       [](TRegistry& r) { return r.WriteBool("v", false); },
       REG_DWORD,
       Bytes({0, 0, 0, 0}),
       {.Integer = 0, .Bool = false}},
      {"bool true",
       [](TRegistry& r) { return r.WriteBool("v", true); },
       REG_DWORD,
       Bytes({1, 0, 0, 0}),
       {.Integer = 1, .Bool = true}},
      {"float",
       [](TRegistry& r) { return r.WriteFloat("v", 1.5); },
       REG_BINARY,
       f15,
       {.Float = 1.5, .Binary = f15}},
      {"date-time",
       [](TRegistry& r) { return r.WriteDateTime("v", 46000.25); },
       REG_BINARY,
       dt,
       {.Float = 46000.25, .Binary = dt}},
      {"binary",
       [](TRegistry& r) {
         return r.WriteBinaryData("v", Bytes({1, 0, 0xFF}));
       },
       REG_BINARY,
       Bytes({1, 0, 0xFF}),
       {.Binary = Bytes({1, 0, 0xFF})}},
      {"empty binary",
       [](TRegistry& r) { return r.WriteBinaryData("v", ""); },
       REG_BINARY,
       "",
       {.Binary = ""}},
      {"multi",
       [](TRegistry& r) {
         // Each string is stored with its NUL and the list ends with one more, so "a", "bc" gives
         // the 6 bytes a\0bc\0\0 and the empty list gives a single NUL.
         return r.WriteMultiSz("v", {"a", "bc"});
       },
       REG_MULTI_SZ,
       std::string("a\0bc\0\0", 6),
       {.Multi = Strings{"a", "bc"}}},
      {"empty multi",
       [](TRegistry& r) { return r.WriteMultiSz("v", {}); },
       REG_MULTI_SZ,
       std::string(1, '\0'),
       {.Multi = Strings{}}},
      {"dword of 3 bytes",
       [](TRegistry& r) { return r.WriteRaw("v", REG_DWORD, "abc"); },
       REG_DWORD,
       "abc",
       {}},
      {"dword of 8 bytes",
       [&](TRegistry& r) { return r.WriteRaw("v", REG_DWORD, f15); },
       REG_DWORD,
       f15,
       {}},
      {"binary of 7 bytes",
       [](TRegistry& r) { return r.WriteRaw("v", REG_BINARY, "1234567"); },
       REG_BINARY,
       "1234567",
       {.Binary = "1234567"}},
      {"binary of 9 bytes",
       [](TRegistry& r) { return r.WriteRaw("v", REG_BINARY, "123456789"); },
       REG_BINARY,
       "123456789",
       {.Binary = "123456789"}},
      {"qword", [&](TRegistry& r) { return r.WriteRaw("v", 11, f15); }, 11, f15, {}},
      {"none", [](TRegistry& r) { return r.WriteRaw("v", REG_NONE, ""); }, REG_NONE, "", {}},
  };
  // index++ gives every case its own key under \Matrix, so no case can read a value left by an
  // earlier one.
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Matrix\\" + std::to_string(index++), true));
    ASSERT_TRUE(c.Write(reg));

    // The reads go through a second, read-only object opened on reg's path, so they check what was
    // stored, not what the writing object holds.
    TRegistry read(KEY_READ);
    ASSERT_TRUE(read.OpenKey(reg.CurrentPath(), false));
    EXPECT_TRUE(read.ValueExists("v"));
    EXPECT_EQ(read.GetDataType("v"), c.Type);
    EXPECT_EQ(read.GetDataSize("v"), c.Raw.size());
    // ReadRaw returns type and bytes as one pair, so both are compared at once.
    EXPECT_EQ(read.ReadRaw("v"), std::make_pair(c.Type, c.Raw));
    EXPECT_EQ(read.ReadString("v"), c.Reads.String);
    EXPECT_EQ(read.ReadInteger("v"), c.Reads.Integer);
    EXPECT_EQ(read.ReadBool("v"), c.Reads.Bool);
    EXPECT_EQ(read.ReadFloat("v"), c.Reads.Float);
    // The date-time reader is held to the same expectation as ReadFloat.
    EXPECT_EQ(read.ReadDateTime("v"), c.Reads.Float);
    EXPECT_EQ(read.ReadBinaryData("v"), c.Reads.Binary);
    EXPECT_EQ(read.ReadMultiSz("v"), c.Reads.Multi);
  }
}

// On a freshly created key, every query returns nullopt rather than a default, and deleting the
// missing value reports false.
TEST_F(RegistryValues, MissingValuesAreAbsentForEveryReader) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Empty", true));
  EXPECT_FALSE(reg.ValueExists("v"));
  EXPECT_EQ(reg.GetDataType("v"), std::nullopt);
  EXPECT_EQ(reg.GetDataSize("v"), std::nullopt);
  EXPECT_EQ(reg.ReadRaw("v"), std::nullopt);
  EXPECT_EQ(reg.ReadString("v"), std::nullopt);
  EXPECT_EQ(reg.ReadInteger("v"), std::nullopt);
  EXPECT_EQ(reg.ReadBool("v"), std::nullopt);
  EXPECT_EQ(reg.ReadFloat("v"), std::nullopt);
  EXPECT_EQ(reg.ReadDateTime("v"), std::nullopt);
  EXPECT_EQ(reg.ReadBinaryData("v"), std::nullopt);
  EXPECT_EQ(reg.ReadMultiSz("v"), std::nullopt);
  EXPECT_FALSE(reg.DeleteValue("v"));
}

TEST_F(RegistryValues, ValuesSurviveBitForBit) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("RoundTrip", true));
  for (int32_t v :
       {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, -1}) {
    ASSERT_TRUE(reg.WriteInteger("i", v));
    EXPECT_EQ(reg.ReadInteger("i"), v);
  }
  for (double v :
       {-0.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(v);
    ASSERT_TRUE(reg.WriteFloat("f", v));
    auto back = reg.ReadFloat("f");
    ASSERT_TRUE(back.has_value());
    // Compared by bit pattern because == would fail for NaN and could not tell -0.0 from 0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(*back), std::bit_cast<uint64_t>(v));
  }
  // Holds every byte value 0 to 255 once, zero included.
  std::string all;
  for (int i = 0; i < 256; ++i)
    all += static_cast<char>(i);
  ASSERT_TRUE(reg.WriteBinaryData("b", all));
  EXPECT_EQ(reg.ReadBinaryData("b"), all);

  // The embedded NUL must survive, so all 3 bytes come back, not just "a".
  const std::string withNul("a\0b", 3);
  ASSERT_TRUE(reg.WriteString("s", withNul));
  EXPECT_EQ(reg.ReadString("s"), withNul);

  // 8 << 20 is 8388608 bytes, 8 MiB.
  std::string big(8 << 20, '\0');
  uint32_t x = 2463534242u;
  for (auto& ch : big) {
    // Shift-and-xor steps give bytes that keep changing, so a lost, repeated or moved block cannot
    // match by chance.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    ch = static_cast<char>(x);
  }
  ASSERT_TRUE(reg.WriteBinaryData("big", big));
  // A separate object reads the big value back, so the size and bytes come from what was stored.
  TRegistry other;
  ASSERT_TRUE(other.OpenKey("RoundTrip", false));
  EXPECT_EQ(other.GetDataSize("big"), big.size());
  // EXPECT_TRUE on == keeps a failure from printing both 8 MiB strings, which EXPECT_EQ would do.
  EXPECT_TRUE(other.ReadBinaryData("big") == big);
}

// An empty payload or only terminators gives the empty list, and a list lacking just its final NUL
// is still accepted; data without any terminator, or with an empty string at the start or between
// entries, reads as absent.
TEST_F(RegistryValues, MultiSzDataIsParsedStrictly) {
  struct Case {
    std::string Raw;
    std::optional<Strings> Read;
  } cases[] = {
      {"", Strings{}},
      {std::string("\0", 1), Strings{}},
      {std::string("\0\0", 2), Strings{}},
      {std::string("a\0", 2), Strings{"a"}},  // final NUL missing
      {std::string("a\0\0", 3), Strings{"a"}},
      {std::string("ä\0bc\0\0", 7), Strings{"ä", "bc"}},
      {"a", std::nullopt},  // unterminated
      {std::string("a\0\0b\0\0", 6), std::nullopt},
      {std::string("\0a\0\0", 4), std::nullopt},
  };
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Multi", true));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Raw));
    // WriteRaw stores the bytes unchecked, which lets malformed lists reach the reader.
    ASSERT_TRUE(reg.WriteRaw("m", REG_MULTI_SZ, c.Raw));
    EXPECT_EQ(reg.ReadMultiSz("m"), c.Read);
  }

  // Lists the format cannot hold are refused and leave the old value alone.
  ASSERT_TRUE(reg.WriteMultiSz("m", {"keep"}));
  // None of these lists can be encoded: an empty entry would read as the end of the list, and an
  // embedded NUL would split its string in two.
  for (const Strings& bad : {Strings{"a", ""}, Strings{""}, Strings{std::string("a\0b", 3)}}) {
    EXPECT_FALSE(reg.WriteMultiSz("m", bad));
    // A refused write must leave the earlier value "keep" untouched.
    EXPECT_EQ(reg.ReadMultiSz("m"), Strings{"keep"});
  }
}

TEST_F(RegistryValues, NamesAreEnumeratedInOrderOfCreationWithTheirSpelling) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Enum", true));
  ASSERT_TRUE(reg.WriteString("b", "1"));
  ASSERT_TRUE(reg.WriteInteger("a", 2));
  ASSERT_TRUE(reg.WriteString("Cä", "3"));
  ASSERT_TRUE(reg.WriteString("", "default"));
  EXPECT_THAT(reg.GetValueNames(), ElementsAre("b", "a", "Cä", ""));

  // An overwrite keeps place and spelling, and may change the type.
  ASSERT_TRUE(reg.WriteString("A", "now a string"));
  // "CÄ" finds "Cä", so names match without regard to case, non-ASCII letters included; the
  // enumeration below shows the first spelling kept.
  ASSERT_TRUE(reg.WriteInteger("CÄ", 7));
  EXPECT_THAT(reg.GetValueNames(), ElementsAre("b", "a", "Cä", ""));
  // Rewriting "a" as a string replaced its integer, so the integer reader now sees nothing.
  EXPECT_EQ(reg.ReadInteger("a"), std::nullopt);
  EXPECT_EQ(reg.ReadString("a"), "now a string");
  EXPECT_EQ(reg.ReadInteger("cä"), 7);

  EXPECT_TRUE(reg.DeleteValue("B"));
  // "B" already removed "b" through case-insensitive matching, so this second delete finds
  // nothing.
  EXPECT_FALSE(reg.DeleteValue("b"));
  EXPECT_FALSE(reg.ValueExists("b"));
  EXPECT_THAT(reg.GetValueNames(), ElementsAre("a", "Cä", ""));

  // The default value is an ordinary value named "".
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_TRUE(reg.DeleteValue(""));
  EXPECT_EQ(reg.ReadString(""), std::nullopt);
  EXPECT_THAT(reg.GetValueNames(), ElementsAre("a", "Cä"));

  // Sub-keys have values of their own.
  ASSERT_TRUE(reg.OpenKey("Sub", true));
  // OpenKey here opened "Sub" below "Enum", whose values stay with "Enum".
  EXPECT_THAT(reg.GetValueNames(), IsEmpty());
}

// With no key opened, values go to the root itself; CreateKey makes a sub-key without changing
// where the next value goes.
TEST_F(RegistryValues, WithoutAnOpenKeyValuesBelongToTheRoot) {
  TRegistry reg;
  ASSERT_TRUE(reg.WriteString("top", "level"));
  ASSERT_TRUE(reg.CreateKey("K"));
  TRegistry other;
  // "\\" opens the root, where "top" was stored; the created key K is not listed among value
  // names.
  ASSERT_TRUE(other.OpenKey("\\", false));
  EXPECT_EQ(other.ReadString("top"), "level");
  EXPECT_THAT(other.GetValueNames(), ElementsAre("top"));
  // A relative path opens K below the root, which has no "top" of its own.
  ASSERT_TRUE(other.OpenKey("K", false));
  EXPECT_EQ(other.ReadString("top"), std::nullopt);
}

TEST_F(RegistryValues, ValueNamesOutsideTheLimitsAreRefused) {
  struct Case {
    std::string Name;
    bool Valid;
  } cases[] = {
      {std::string(16383, 'n'), true},
      {std::string(16384, 'n'), false},
      {"back\\slash", true},  // value names may hold the separator
      {"bad\xfe", false},
      {std::string("nul\0x", 5), false},
  };
  // Names of 16383 characters pass and 16384 are refused; a backslash is allowed in a value name,
  // while the byte 0xFE or a NUL makes it refused.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Names", true));
  for (const auto& c : cases) {
    // The trace shows the length, not the name, since the longest names run to 16K characters.
    SCOPED_TRACE(c.Name.size());
    EXPECT_EQ(reg.WriteString(c.Name, "x"), c.Valid);
    EXPECT_EQ(reg.ReadString(c.Name), c.Valid ? std::optional<std::string>("x") : std::nullopt);
    // Each valid name is deleted at the end of its round, so the key holds only the name under
    // test.
    EXPECT_EQ(reg.GetValueNames(), c.Valid ? Strings{c.Name} : Strings{});
    EXPECT_EQ(reg.DeleteValue(c.Name), c.Valid);
  }
}

}  // namespace
