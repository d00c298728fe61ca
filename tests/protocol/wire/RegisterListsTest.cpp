// Running-module records, the workstation list and the log-on time list.

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "protocol/wire/RegisterLists.h"
#include "tests/protocol/wire/ProtocolTestUtil.h"

namespace {

// Views the string's bytes as unsigned without copying, so the span is only valid while S lives;
// every call here passes a named string that outlives the Hex call.
std::span<const uint8_t> Bytes(const std::string& S) {
  return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

// --- running-module records ---

TEST(RunningModulRecord, IsEighteenPackedLittleEndianBytes) {
  std::string out;
  // The expected hex pins the exact packed byte layout of one record, field order and byte order
  // included.
  AppendRunningModulRecord(out, {3, 45000.25, 0.25, 2});
  EXPECT_EQ(Hex(Bytes(out)), "03 00 00 00 00 08 F9 E5 40 00 00 00 00 00 00 D0 3F 02");
}

// The records include the extremes 255, a negative time and 1e300 so that each field must survive
// encoding bit for bit; the size check ties the encoded length to exactly three records.
TEST(RunningModulRecord, ConcatenationDecodesInOrder) {
  const std::vector<TRunningModulRecord> records = {
      {1, 45000.5, 1.0 / 1440, 15}, {52, 0, 0, 1}, {255, -1.5, 1e300, 255}};
  const std::string bytes = EncodeRunningModulRecords(records);
  ASSERT_EQ(bytes.size(), 3 * RunningModulRecordSize);
  const auto decoded = DecodeRunningModulRecords(bytes);
  ASSERT_TRUE(decoded) << decoded.Error;
  EXPECT_EQ(*decoded.Value, records);

  // An empty buffer is a valid list of zero records, not an error.
  const auto none = DecodeRunningModulRecords("");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none.Value->empty());
}

TEST(RunningModulRecord, LengthNotAMultipleOf18IsMalformed) {
  // Lengths just short of and just past one and two records (17, 19, 35, 37), plus a single byte;
  // each must fail and report its byte count in the message.
  for (std::size_t n : {1u, 17u, 19u, 35u, 37u}) {
    SCOPED_TRACE(n);
    const auto decoded = DecodeRunningModulRecords(std::string(n, '\0'));
    EXPECT_FALSE(decoded);
    EXPECT_EQ(decoded.Error, "Sätze laufender Module: " + std::to_string(n) +
                                 " Bytes sind kein Vielfaches von 18");
  }
}

// --- workstation list ---

TEST(RechnerList, LinesJoinedByCrLfWithoutATrailingOne) {
  // No separator after the last line, and handles print as signed decimal: INT64_MIN keeps its
  // sign, while the window handle 0xFFFFFFFF comes out as 4294967295, not -1.
  EXPECT_EQ(BuildRechnerList({}), "");
  EXPECT_EQ(BuildRechnerList(
                {{"PC1", HandleFromWindowHandle(0xFFFFFFFFu)}, {"PC2", INT64_MIN}, {"", -42}}),
            "PC1@@4294967295\r\nPC2@@-9223372036854775808\r\n@@-42");
  std::string list;
  // The line break goes before a line only when the list already has text, so a first append adds
  // none.
  AppendRechnerListLine(list, "a", 1);
  EXPECT_EQ(list, "a@@1");
  AppendRechnerListLine(list, "b", 0);
  EXPECT_EQ(list, "a@@1\r\nb@@0");
  // Non-ASCII name bytes (UTF-8 here) pass through unchanged.
  EXPECT_EQ(RechnerListLine("B\xC3\xBCro", 7), "B\xC3\xBCro@@7");
}

// One table row: the raw list text, the entries it must give and how many lines the parser must
// skip.
struct ListCase {
  const char* Name;
  std::string List;
  std::vector<TRechnerEntry> Entries;
  std::size_t Skipped;
};

// The rows fix the parsing rules: a line splits at its last "@@" ("z@@@6" gives name "z@"), empty
// lines are neither entries nor skipped, a handle must be plain decimal with an optional minus and
// within int64 range (all seven bad handles are skipped), and only CR LF breaks lines.
const std::vector<ListCase>& ListCases() {
  static const std::vector<ListCase> cases = {
      {"Empty", "", {}, 0},
      {"OneLine", "PC1@@17", {{"PC1", 17}}, 0},
      {"NegativeAndExtremeHandles",
       "a@@-9223372036854775808\r\nb@@9223372036854775807\r\nc@@4294967295",
       {{"a", INT64_MIN}, {"b", INT64_MAX}, {"c", 4294967295LL}},
       0},
      {"NameContainingSeparatorSplitsAtLast", "x@@y@@5\r\nz@@@6", {{"x@@y", 5}, {"z@", 6}}, 0},
      {"EmptyName", "@@3", {{"", 3}}, 0},
      {"TrailingAndDoubledLineBreaksIgnored", "a@@1\r\n\r\nb@@2\r\n", {{"a", 1}, {"b", 2}}, 0},
      {"LineWithoutSeparatorSkipped", "a@@1\r\nnohandle\r\nb@@2", {{"a", 1}, {"b", 2}}, 1},
      {"BadHandlesSkipped",
       "a@@\r\nb@@x\r\nc@@+5\r\nd@@5x\r\ne@@ 5\r\nf@@-\r\ng@@9223372036854775808\r\nh@@8",
       {{"h", 8}},
       7},
      {"LoneLineFeedIsNotALineBreak", "a@@1\nb@@2", {{"a@@1\nb", 2}}, 0},
  };
  return cases;
}

class RechnerListParse : public ::testing::TestWithParam<ListCase> {};

TEST_P(RechnerListParse, GivesEntriesAndSkippedCount) {
  const auto& c = GetParam();
  const TRechnerList parsed = ParseRechnerList(c.List);
  EXPECT_EQ(parsed.Entries, c.Entries);
  EXPECT_EQ(parsed.SkippedLines, c.Skipped);
}

// Each instance is named by its row's Name, so names must stay unique.
INSTANTIATE_TEST_SUITE_P(Table, RechnerListParse, ::testing::ValuesIn(ListCases()),
                         [](const auto& p) { return std::string(p.param.Name); });

// Names holding "@@" survive the round trip because parsing splits at the last separator and a
// handle never contains one.
TEST(RechnerList, BuildThenParseRoundTrips) {
  const std::vector<TRechnerEntry> entries = {
      {"ws-01", 1}, {"a@@b", -1}, {"B\xC3\xBCro", INT64_MIN}, {"", 0}, {"@@", 42}};
  const TRechnerList parsed = ParseRechnerList(BuildRechnerList(entries));
  EXPECT_EQ(parsed.Entries, entries);
  EXPECT_EQ(parsed.SkippedLines, 0u);
}

// The fixed seed makes each failing input reproducible; '@' appears twice in the alphabet so
// separators turn up often.
TEST(RechnerList, RandomBytesNeverBreakTheParser) {
  std::mt19937 rng(77);
  const char alphabet[] = {'a', '@', '@', '\r', '\n', '-', '1', '9', '\0', '\xFF'};
  for (int round = 0; round < 2000; ++round) {
    std::string list(rng() % 40, ' ');
    for (char& ch : list)
      ch = alphabet[rng() % sizeof alphabet];
    const TRechnerList parsed = ParseRechnerList(list);
    for (const auto& e : parsed.Entries)
      ASSERT_EQ(e.sRechnerName.find("\r\n"), std::string::npos) << list;
    // A counted line takes at least one byte plus its CR LF, and the last line needs no break, so
    // a list of length L can hold at most L/3 + 1 counted lines.
    ASSERT_LE(parsed.Entries.size() + parsed.SkippedLines, list.size() / 3 + 1) << list;
  }
}

// --- log-on time list ---

TEST(DateTimeList, EightBytesPerLineConcatenated) {
  // Each time is 8 bytes, laid end to end without separators; appending one by one must give the
  // same bytes as encoding the list.
  const std::string bytes = EncodeDateTimeList({1.0, 45000.5});
  EXPECT_EQ(Hex(Bytes(bytes)), "00 00 00 00 00 00 F0 3F 00 00 00 00 10 F9 E5 40");
  const auto decoded = DecodeDateTimeList(bytes);
  ASSERT_TRUE(decoded) << decoded.Error;
  EXPECT_EQ(*decoded.Value, (std::vector<TDateTime>{1.0, 45000.5}));

  std::string appended;
  AppendDateTime(appended, 1.0);
  AppendDateTime(appended, 45000.5);
  EXPECT_EQ(appended, bytes);
}

TEST(DateTimeList, LengthNotAMultipleOf8IsMalformed) {
  // Lengths off by one from one record, just past one record, and just short of three.
  for (std::size_t n : {1u, 7u, 9u, 23u}) {
    SCOPED_TRACE(n);
    const auto decoded = DecodeDateTimeList(std::string(n, '\0'));
    EXPECT_FALSE(decoded);
    EXPECT_EQ(decoded.Error,
              "Anmeldezeitenliste: " + std::to_string(n) + " Bytes sind kein Vielfaches von 8");
  }
  const auto empty = DecodeDateTimeList("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty.Value->empty());
}

}  // namespace
