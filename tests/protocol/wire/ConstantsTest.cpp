// Message ids, result texts, the reply key, request ids and XorBufferWithKey.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "protocol/wire/SocketDataObjGlob.h"
#include "tests/protocol/wire/ProtocolTestUtil.h"

namespace {

// Every byte 0..255 is checked: ids 0 and anything above 14 are neither kept nor reserved.
TEST(MessageIDs, KeptAndReservedIdsPartitionZeroToFourteen) {
  const std::set<int> kept = {1, 2, 5, 6, 7, 8, 9, 11};
  const std::set<int> reserved = {3, 4, 10, 12, 13, 14};
  for (int id = 0; id <= 255; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(IsKeptMessageID(static_cast<uint8_t>(id)), kept.count(id) == 1);
    EXPECT_EQ(IsReservedMessageID(static_cast<uint8_t>(id)), reserved.count(id) == 1);
  }
  EXPECT_EQ(smHighestID, 14);
}

// Ids without an enumerator name are written as "Id " followed by the decimal value.
TEST(MessageIDs, NamesForLogs) {
  EXPECT_EQ(MessageIDName(smGetDataFromModul), "smGetDataFromModul");
  EXPECT_EQ(MessageIDName(smNONE), "smNONE");
  EXPECT_EQ(MessageIDName(12), "Id 12");
}

// Only the nine listed enumerators have names; every other byte value must come out as "Id <n>".
TEST(MessageIDs, EveryIdByteHasTheNameOfItsEnumerator) {
  const std::map<int, std::string> named = {
      {smNONE, "smNONE"},
      {smPing, "smPing"},
      {smPingModulIsOk, "smPingModulIsOk"},
      {smMeldeRechner, "smMeldeRechner"},
      {smGetDataFromRechner, "smGetDataFromRechner"},
      {smGetDataFromModul, "smGetDataFromModul"},
      {smMeldeModulAn, "smMeldeModulAn"},
      {smMeldeModulAb, "smMeldeModulAb"},
      {smGetListeRechner, "smGetListeRechner"},
  };
  for (int id = 0; id <= 255; ++id) {
    const auto it = named.find(id);
    EXPECT_EQ(MessageIDName(static_cast<uint8_t>(id)),
              it != named.end() ? it->second : "Id " + std::to_string(id));
  }
}

TEST(ResultTexts, IndexedByTheResultByte) {
  const std::vector<std::pair<uint8_t, std::string_view>> cases = {
      {seNone, "NON"},      {seOK, "OK "}, {seNotOK, "ERR"},
      {seException, "EXC"}, {4, "???"},    {255, "???"}};
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(static_cast<int>(code));
    EXPECT_EQ(SocketErrorCodeText(code), text);
  }
}

TEST(ReplyXorKey, IsTwelveAsciiDigits) {
  ASSERT_EQ(ReplyXorKey.size(), 12u);
  EXPECT_TRUE(std::all_of(ReplyXorKey.begin(), ReplyXorKey.end(), [](char c) {
    return c >= '0' && c <= '9';
  })) << ReplyXorKey;
}

// Exactly twelve bytes, each printable ASCII from space to '~', are taken as the key; anything
// else gives the default. "abcdefghij\xC3\xA4" is twelve bytes but is refused for its non-ASCII
// bytes, and a tab is refused as unprintable.
TEST(ReplyXorKey, SettingTakesTwelvePrintableCharactersElseTheDefault) {
  const struct {
    const char* Value;
    std::string_view Key;
  } cases[] = {
      {nullptr, ReplyXorKey},           {"", ReplyXorKey},
      {"abcdefghijkl", "abcdefghijkl"}, {" ~!0Zz#%&/()", " ~!0Zz#%&/()"},
      {"abcdefghijk", ReplyXorKey},     {"abcdefghijklm", ReplyXorKey},
      {"abcdef\tghijk", ReplyXorKey},   {"abcdefghij\xC3\xA4", ReplyXorKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value ? c.Value : "(unset)");
    EXPECT_EQ(ReplyKeyFromSetting(c.Value), c.Key);
  }
}

// A value that is no key is reported as the other settings are ("... ungültig, es gilt ..."),
// with its length but not the value itself; a key, no value and an empty one are not reported.
TEST(ReplyXorKey, AValueThatIsNoKeyIsReportedWithoutRepeatingIt) {
  // The count in the report is in bytes: the UTF-8 case reports 12, though it shows as eleven
  // characters.
  const std::string tail =
      " Bytes; verlangt sind genau 12 druckbare ASCII-Zeichen), es gilt der "
      "Standardschlüssel";
  const struct {
    const char* Value;
    std::string Report;
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"abcdefghijkl", ""},
      {" ~!0Zz#%&/()", ""},
      {"abcdefghijk", "ReplyKey: JUX_ADMIN_REPLY_KEY ungültig (11" + tail},
      {"abcdefghijklm", "ReplyKey: JUX_ADMIN_REPLY_KEY ungültig (13" + tail},
      {"abcdef\tghijk", "ReplyKey: JUX_ADMIN_REPLY_KEY ungültig (12" + tail},
      {"abcdefghij\xC3\xA4", "ReplyKey: JUX_ADMIN_REPLY_KEY ungültig (12" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value ? c.Value : "(unset)");
    EXPECT_EQ(ReplyKeySettingProblem(c.Value), c.Report);
    // what the service also tells its operator on standard error: the report less its routine
    const std::string routine = "ReplyKey: ";
    EXPECT_EQ(ReplyKeySettingFault(c.Value),
              c.Report.empty() ? std::string() : c.Report.substr(routine.size()));
  }
}

// The token fills the first four bytes little-endian and the upper four are zero.
TEST(RequestID, TokenIsZeroExtendedAndReadFromTheLowHalf) {
  const TRequestID id = RequestIDFromToken(0xDEADBEEFu);
  EXPECT_EQ(Hex(id), "EF BE AD DE 00 00 00 00");
  EXPECT_EQ(TokenOfRequestID(id), 0xDEADBEEFu);
  // The service echoes 8 opaque bytes; the client looks only at the low four.
  EXPECT_EQ(TokenOfRequestID({0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}), 0x04030201u);
}

// The handle is zero-extended, so 0xFFFFFFFF becomes 4294967295, not -1.
TEST(WindowHandle, WidenedWithAZeroHighHalf) {
  EXPECT_EQ(HandleFromWindowHandle(0xFFFFFFFFu), 4294967295LL);
  EXPECT_EQ(HandleFromWindowHandle(0x80000000u), 2147483648LL);
}

// A fixed seed makes the rounds repeatable. start lies in 0..size and count in 0..size-start, so
// every range fits the buffer; the return value is the index of the last byte in the range.
TEST(XorBufferWithKey, UndoesItselfAndTouchesOnlyItsRange) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    TBytes original(rng() % 64);
    for (auto& b : original)
      b = static_cast<uint8_t>(byte(rng));
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(original.size());
    const std::ptrdiff_t start = size ? static_cast<std::ptrdiff_t>(rng() % (size + 1)) : 0;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(rng() % (size - start + 1));
    SCOPED_TRACE(testing::Message() << "size " << size << " start " << start << " count " << count);

    TBytes buf = original;
    EXPECT_EQ(XorBufferWithKey(buf, start, count, ReplyXorKey), start + count - 1);
    for (std::ptrdiff_t i = 0; i < size; ++i) {
      const bool inside = i >= start && i < start + count;
      // The key index is counted from start, not from the buffer's beginning, so the key restarts
      // at each range.
      const auto expected = inside ? original[i] ^ ReplyXorKey[(i - start) % 12] : original[i];
      ASSERT_EQ(buf[i], expected) << "index " << i;
    }
    EXPECT_EQ(XorBufferWithKey(buf, start, count, ReplyXorKey), start + count - 1);
    EXPECT_EQ(buf, original);
  }
}

// XOR on zeros exposes the key itself, repeated: seven bytes give "abcabca", and the last index is
// 6.
TEST(XorBufferWithKey, KeyRestartsAfterItsLastCharacter) {
  TBytes buf(7, 0);
  EXPECT_EQ(XorBufferWithKey(buf, 0, 7, "abc"), 6);
  EXPECT_EQ(TextOf(buf), "abcabca");
}

// An empty range returns start - 1 and accepts even an empty key, since no key byte is read.
TEST(XorBufferWithKey, EmptyRangeChangesNothing) {
  TBytes buf = {1, 2, 3};
  EXPECT_EQ(XorBufferWithKey(buf, 2, 0, ReplyXorKey), 1);
  EXPECT_EQ(XorBufferWithKey(buf, 3, 0, ""), 2);
  EXPECT_EQ(buf, (TBytes{1, 2, 3}));
}

TEST(XorBufferWithKey, RangeOutsideTheBufferIsRefused) {
  struct Case {
    std::ptrdiff_t Start, Count;
  };
  // The cases are a negative start, a negative count, ends past the buffer (0+5, 5+0 and 3+2
  // against size 4), and a count of PTRDIFF_MAX whose end would overflow. Each must throw before
  // any byte changes.
  const std::vector<Case> cases = {{-1, 1}, {0, -1}, {0, 5}, {5, 0}, {3, 2}, {1, PTRDIFF_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Start << "+" << c.Count);
    TBytes buf = {1, 2, 3, 4};
    EXPECT_THROW(XorBufferWithKey(buf, c.Start, c.Count, ReplyXorKey), std::out_of_range);
    EXPECT_EQ(buf, (TBytes{1, 2, 3, 4}));
  }
  TBytes buf = {1};
  // An empty key with a non-empty range is refused with invalid_argument rather than out_of_range.
  EXPECT_THROW(XorBufferWithKey(buf, 0, 1, ""), std::invalid_argument);
}

}  // namespace
