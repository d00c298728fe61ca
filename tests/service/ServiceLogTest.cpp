#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "base/core/FormatSettings.h"
#include "service/ServiceLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using testkit::ReadFile;
using testkit::WriteFile;

class ServiceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFormatSettingsProvider(&GermanFormatSettings);
    dir_ = testkit::TestDir();
    clock_.SetNow(QDateTimeToDateTime(QDateTime(QDate(2026, 12, 12), QTime(20, 5, 53))));
  }
  void TearDown() override { SetFormatSettingsProvider(nullptr); }

  fs::path File() const { return dir_ / ServiceLogFileBaseName; }

  fs::path dir_;
  TFakeClock clock_;
};

// Builds "\r\nL1\r\nL2..." (the first line empty, as in a real log) with lineCount lines in all
// and exactly totalSize bytes; returns the lines after the first empty one.
std::string MakeLogOfSize(int lineCount, size_t totalSize, std::vector<std::string>* lines) {
  const int entries = lineCount - 1;
  size_t separators = 2 * static_cast<size_t>(entries);
  size_t payload = totalSize - separators;
  std::string out;
  for (int i = 0; i < entries; ++i) {
    size_t len = payload / entries + (static_cast<size_t>(i) < payload % entries ? 1 : 0);
    std::string line = "E" + std::to_string(i + 1) + "-";
    line.resize(len, static_cast<char>('a' + i % 26));
    out += "\r\n" + line;
    if (lines) lines->push_back(line);
  }
  return out;
}

}  // namespace

TEST_F(ServiceLogTest, NewFileStartsWithLineBreakAndEndsWithout) {
  TServiceLog log(File().string(), clock_);
  log.Write("Dienst gestartet.");
  EXPECT_EQ(ReadFile(File()), "\r\n12.12.2026 20:05:53 - Dienst gestartet.");

  clock_.Advance(std::chrono::seconds(2));
  log.Write("Port:  8585");
  EXPECT_EQ(ReadFile(File()),
            "\r\n12.12.2026 20:05:53 - Dienst gestartet.\r\n12.12.2026 20:05:55 - Port:  8585");
}

TEST_F(ServiceLogTest, SizeLimitTrimsElevenLinesFromTheFront) {
  const std::string entry = "\r\n12.12.2026 20:05:53 - neu";
  struct Case {
    const char* name;
    int lineCount;
    size_t size;
    size_t keptFrom;  // index into the entry lines kept after the trim; npos: untouched
  };
  const Case cases[] = {
      {"exactly at the limit: untouched", 5, 1000000, std::string::npos},
      {"one byte above, five lines: all go", 5, 1000001, 4},
      {"one byte above, twenty lines: eleven go", 20, 1000001, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    std::string before = MakeLogOfSize(c.lineCount, c.size, &lines);
    ASSERT_EQ(before.size(), c.size);
    WriteFile(File(), before);

    TServiceLog log(File().string(), clock_);
    log.Write("neu");

    std::string expected;
    if (c.keptFrom == std::string::npos) {
      expected = before;
    } else {
      for (size_t i = c.keptFrom; i < lines.size(); ++i)
        expected += (i > c.keptFrom ? "\r\n" : "") + lines[i];
    }
    expected += entry;
    EXPECT_EQ(ReadFile(File()), expected);
    EXPECT_FALSE(fs::exists(File().string() + ".trim"));
  }
}

TEST_F(ServiceLogTest, StillAboveLimitAfterTrimIsTrimmedAgainNextTime) {
  // twelve lines of which the last one is huge: one trim is not enough
  std::string before = "\r\n" + std::string(10, 'x');
  for (int i = 0; i < 9; ++i)
    before += "\r\nshort" + std::to_string(i);
  before += "\r\nkeep" + std::string(1000100, 'y');
  WriteFile(File(), before);

  TServiceLog log(File().string(), clock_);
  log.Write("eins");
  std::string after1 = ReadFile(File());
  EXPECT_EQ(after1.rfind("keep", 0), 0u);
  EXPECT_GT(after1.size(), static_cast<size_t>(ServiceLogSizeLimit));

  log.Write("zwei");
  EXPECT_EQ(ReadFile(File()), "\r\n12.12.2026 20:05:53 - zwei");
}

TEST_F(ServiceLogTest, OneFailedWriteStopsLoggingForGood) {
  // a folder where the file should be: opening for writing fails
  fs::create_directories(File());
  TServiceLog log(File().string(), clock_);
  log.Write("geht verloren");
  EXPECT_TRUE(log.Stopped());

  fs::remove_all(File());
  log.Write("auch verloren");
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_TRUE(log.Stopped());
}

TEST_F(ServiceLogTest, TwoThreadsNeverInterleave) {
  TServiceLog log(File().string(), clock_);
  constexpr int kPerThread = 400;
  auto writer = [&log](int id) {
    for (int i = 0; i < kPerThread; ++i) {
      std::string text = "T" + std::to_string(id) + "-" + std::to_string(i) + std::string(50, 'z');
      log.Write(text.c_str());
    }
  };
  std::thread a(writer, 1), b(writer, 2);
  a.join();
  b.join();

  std::string content = ReadFile(File());
  ASSERT_EQ(content.rfind("\r\n", 0), 0u);
  std::regex line(R"(12\.12\.2026 20:05:53 - T([12])-(\d+)z{50})");
  std::set<std::string> seen;
  size_t pos = 2;
  while (pos <= content.size()) {
    size_t next = content.find("\r\n", pos);
    std::string l = content.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    EXPECT_TRUE(seen.insert(m[1].str() + "-" + m[2].str()).second) << l;
    if (next == std::string::npos) break;
    pos = next + 2;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(2 * kPerThread));
}

TEST(ServiceLogProcess, FileNameFollowsEnvironmentAndExceptionsAreReported) {
  const char* dir = std::getenv("JUX_ADMIN_LOG_DIR");
  ASSERT_NE(dir, nullptr);
  fs::create_directories(dir);
  EXPECT_EQ(ServiceLogFileName(), std::string(dir) + "/juxAdminReport.txt");

  ReportExceptionToFile("TjuxA.ServiceStart: ",
                        std::make_exception_ptr(std::runtime_error("Port belegt")));
  ReportExceptionToFile("TjuxA.ServiceStop: ", std::make_exception_ptr(42));
  ReportExceptionToFile("TjuxA.ServiceCreate: ", nullptr);

  std::string content = ReadFile(ServiceLogFileName());
  std::regex expected(R"(\r\n[^\r\n]+ - TjuxA\.ServiceStart: Port belegt)"
                      R"(\r\n[^\r\n]+ - TjuxA\.ServiceStop: )"
                      R"(\r\n[^\r\n]+ - TjuxA\.ServiceCreate: )");
  EXPECT_TRUE(std::regex_match(content, expected)) << content;
}
