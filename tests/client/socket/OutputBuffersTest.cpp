/*
 * Checks the helpers that copy server replies into the client's fixed-size output buffers. They
 * cut a CR LF list at whole lines within a byte limit and a line cap, write fixed-size module
 * records only whole, write just the date-times that belong to the lines written, and write a host
 * name behind a length byte. Each test runs a table of cases and compares the counts returned with
 * the bytes actually found in the buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/lib/OutputBuffers.h"

namespace {

TEST(OutputBuffersTest, ListIsCutAtWholeLines) {
  struct Case {
    const char* List;
    std::size_t Limit;
    std::size_t MaxLines;
    std::size_t Bytes;
    std::size_t Lines;
  };
  // all is SIZE_MAX; used as MaxLines it leaves the byte limit as the only cut.
  const std::size_t all = static_cast<std::size_t>(-1);
  // Bytes counts a CR LF only between two kept lines. With limit 12 both lines fit as 5 + 2 + 5 =
  // 12; with 11 or 7 the second line does not fit whole, so only the first line's 5 bytes remain.
  const std::vector<Case> cases = {
      {"", 10, all, 0, 0},
      {"ab@@1", 10, all, 5, 1},
      {"ab@@1", 5, all, 5, 1},
      {"ab@@1", 4, all, 0, 0},  // a first line longer than the room: nothing
      {"ab@@1\r\ncd@@2", 12, all, 12, 2},
      {"ab@@1\r\ncd@@2", 11, all, 5, 1},
      {"ab@@1\r\ncd@@2", 7, all, 5, 1},
      {"ab@@1\r\ncd@@2\r\nef@@3", 100, 2, 12, 2},
      {"ab@@1\r\ncd@@2", 100, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.List) + " / " + std::to_string(c.Limit));
    const TListCut cut = CutRechnerList(c.List, c.Limit, c.MaxLines);
    EXPECT_EQ(cut.Bytes, c.Bytes);
    EXPECT_EQ(cut.Lines, c.Lines);
  }
}

TEST(OutputBuffersTest, RecordsAreWrittenWhole) {
  struct Case {
    std::size_t Have;
    std::size_t Written;
  };
  // The cases imply 18-byte records written only whole: 35 bytes give one record, 54 give three,
  // and 100000 or 200000 both stop at 99990, that is 5555 records.
  const std::vector<Case> cases = {
      {0, 0}, {18, 18}, {35, 18}, {54, 54}, {100000, 99990}, {200000, 99990},
  };
  for (const auto& c : cases) {
    std::string records(c.Have, '\x01');
    std::vector<char> out(JUX_CLIENT_BUFFER_SIZE, '\0');
    EXPECT_EQ(WriteModulRecords(out.data(), records), c.Written) << c.Have;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x01'), static_cast<long>(c.Written));
  }
  // A null output buffer takes nothing and the count is 0.
  EXPECT_EQ(WriteModulRecords(nullptr, std::string(36, 'x')), 0u);
}

TEST(OutputBuffersTest, TimesFollowTheLinesWritten) {
  std::vector<char> list(64, '\0'), times(64, '\0');
  // three lines, but only two times in the reply
  auto w = WriteModulLists(list.data(), times.data(), "a@@1\r\nb@@2\r\nc@@3",
                           std::string(16, 'T').append("xyz"));
  EXPECT_EQ(w.Lines, 3u);
  // The list text is 4 + 2 + 4 + 2 + 4 = 16 bytes and all three lines fit, but 19 bytes of times
  // hold only two whole 8-byte date-times, so the trailing 3 bytes are left out.
  EXPECT_EQ(w.RechnerBytes, 16u);
  EXPECT_EQ(w.ZeitenBytes, 16u);  // whole date-times only
  EXPECT_STREQ(list.data(), "a@@1\r\nb@@2\r\nc@@3");
  EXPECT_EQ(std::string(times.data()), std::string(16, 'T'));

  // more times than lines: only those of the lines
  std::fill(times.begin(), times.end(), '\0');
  w = WriteModulLists(list.data(), times.data(), "a@@1", std::string(24, 'T'));
  // 24 bytes hold three date-times, but the single line written takes only its own 8.
  EXPECT_EQ(w.ZeitenBytes, 8u);
  EXPECT_EQ(std::string(times.data()), std::string(8, 'T'));
}

TEST(OutputBuffersTest, HostBufferHoldsALengthByteAndAtMost255Bytes) {
  struct Case {
    std::string Host;
    std::string Expected;
  };
  const std::string ae = "\xC3\xA4";  // one character, two bytes
  const std::vector<Case> cases = {
      {"", ""},
      {"\\\\pc1", "\\\\pc1"},
      {std::string(255, 'x'), std::string(255, 'x')},
      {std::string(300, 'x'), std::string(255, 'x')},
      // a two-byte character across byte 255 is left out whole
      {std::string(254, 'x') + ae, std::string(254, 'x')},
      {std::string(253, 'x') + ae, std::string(253, 'x') + ae},
  };
  for (const auto& c : cases) {
    char buffer[JUX_CLIENT_HOST_BUFFER_SIZE];
    // Filling with 0x7F first keeps a stale length byte from matching by chance if nothing were
    // written.
    std::memset(buffer, 0x7F, sizeof buffer);
    WriteHostBuffer(buffer, c.Host);
    EXPECT_EQ(static_cast<unsigned char>(buffer[0]), c.Expected.size()) << c.Host.size();
    EXPECT_EQ(std::string(buffer + 1, c.Expected.size()), c.Expected);
  }
}

}  // namespace
