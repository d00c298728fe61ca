// The report file against what happens to it from outside: a file far beyond the limit (written by
// something else or an older build), text without its last line break, a crash at any step of an
// append, a report cut short by one, and appenders in several processes at once.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/crash/CrashReport.h"
#include "platform/system/Files.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr std::size_t kLimit = CrashReportMaxBytes;

struct TMade {
  std::string Text;
  std::string Fingerprint;
};

// A report of exactly Size bytes as this process writes it, told apart by Tag.
TMade Made(const std::string& Tag, std::size_t Size) {
  TCrashReport r;
  r.Message = "In der Anwendung ist ein Fehler aufgetreten.";
  r.What = "std::runtime_error: " + Tag;
  const std::size_t base = r.Text("2024-01-01 00:00:00").size();
  if (Size > base + 3) r.Detail = std::string(Size - base - 3, 'x');
  return {r.Text("2024-01-01 00:00:00"), r.Fingerprint()};
}

// Reports of the given sizes one after the other, tagged Tag0, Tag1, ...
std::string Reports(const std::string& Tag, const std::vector<std::size_t>& Sizes) {
  std::string out;
  for (std::size_t i = 0; i < Sizes.size(); ++i)
    out += Made(Tag + std::to_string(i), Sizes[i]).Text;
  return out;
}

// The append as it was when it read the whole file and rewrote it in place (for reports within
// the limit): the oldest reports, split at header lines, dropped until the new one fits; the new
// one on a line of its own.
std::pair<TAppendResult, std::string> AppendedBefore(const std::string& Content,
                                                     const TMade& Report) {
  if (Content.find("Kennung: " + Report.Fingerprint + "\n") != std::string::npos)
    return {TAppendResult::Duplicate, Content};
  const std::string report =
      (!Content.empty() && !Content.ends_with('\n') ? "\n" : "") + Report.Text;
  if (Content.size() + report.size() <= kLimit) return {TAppendResult::Written, Content + report};
  const std::string boundary = std::string("\n") + CrashReportHeader;
  std::size_t keep = Content.size();
  for (std::size_t at = Content.find(boundary); at != std::string::npos;
       at = Content.find(boundary, at + 1)) {
    if (Content.size() - (at + 1) + report.size() <= kLimit) {
      keep = at + 1;
      break;
    }
  }
  return {TAppendResult::Written,
          keep < Content.size() ? Content.substr(keep) + report : Report.Text};
}

// What the append makes of a file that holds Content, run undisturbed beside the test's file.
std::string AppendedTo(const std::string& Content, const TMade& Report) {
  const std::filesystem::path file = testkit::TestDir("scratch") / CrashReportFileName;
  testkit::WriteFile(file, Content);
  EXPECT_NE(AppendCrashReport(file.string(), Report.Text, Report.Fingerprint),
            TAppendResult::Failed);
  return testkit::ReadFile(file);
}

std::vector<std::string> FilesIn(const std::filesystem::path& Dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(Dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// What this process has read so far, in bytes (from the page cache too).
int64_t BytesRead() {
  std::ifstream in("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (in >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

TEST(CrashReportFile, SameFileAsBeforeForTheUsualFiles) {
  const std::string few = Reports("alt", {1200, 3000, 800});
  const TMade over = Made("riesig", 150000);
  struct TCase {
    const char* What;
    std::string Before;
    TMade Repeat;  // a report the file holds, if any
  };
  const TCase cases[] = {
      {"empty", "", {}},
      {"a few reports", few, Made("alt2", 800)},
      {"exactly at the limit", Reports("voll", {40000, 30000, 30000}), Made("voll0", 40000)},
      {"one report over the limit", over.Text, over},
      {"a report an older build cut to the limit", over.Text.substr(0, kLimit), {}},
      {"garbage without headers", "Kein Bericht\nnur Text", {}},
      {"much garbage without headers", std::string(300000, 'z') + "\n", {}},
      {"foreign text, then reports", "Notiz\n" + few, Made("alt0", 1200)},
      {"a huge file", Reports("viel", std::vector<std::size_t>(1500, 2000)),
       Made("viel1499", 2000)},
  };
  const std::filesystem::path file = testkit::TestDir() / CrashReportFileName;
  for (const TCase& c : cases) {
    for (const TMade& added : {Made("neu", 600), Made("gross", 30000), c.Repeat}) {
      if (added.Text.empty()) continue;
      testkit::WriteFile(file, c.Before);
      const auto [result, content] = AppendedBefore(c.Before, added);
      EXPECT_EQ(AppendCrashReport(file.string(), added.Text, added.Fingerprint), result)
          << c.What << " + " << added.Text.size();
      EXPECT_EQ(testkit::ReadFile(file), content) << c.What << " + " << added.Text.size();
    }
  }
}

TEST(CrashReportFile, AFileFarBeyondTheLimitIsReadOnlyAtItsEnd) {
  const std::string reports = Reports("alt", std::vector<std::size_t>(60, 2000));
  const TMade added = Made("neu", 600);
  struct TCase {
    const char* What;
    off_t Size;  // zeros before the reports
    bool Torn;   // a report cut short after them
    int Reads;   // the end's size read at most that often
  };
  const TCase cases[] = {
      {"1 MB", off_t{1} << 20, false, 1},
      {"256 MB", off_t{256} << 20, false, 1},
      {"256 MB ending in a torn report", off_t{256} << 20, true, 2},
  };
  const std::filesystem::path file = testkit::TestDir() / CrashReportFileName;
  for (const TCase& c : cases) {
    std::filesystem::remove(file);
    {
      std::ofstream out(file, std::ios::binary);
      out.seekp(c.Size);
      out << "\n" << reports << (c.Torn ? Made("abgebrochen", 5000).Text.substr(0, 2500) : "");
    }
    const int64_t before = BytesRead();
    ASSERT_GE(before, 0) << "the count of bytes read (/proc/self/io)";
    EXPECT_EQ(AppendCrashReport(file.string(), added.Text, added.Fingerprint),
              TAppendResult::Written)
        << c.What;
    const int64_t read = BytesRead() - before;
    // the end of the file and a byte before it, and the reading of the count itself
    EXPECT_LE(read, c.Reads * static_cast<int64_t>(kLimit + 1) + 4096) << c.What;
    EXPECT_EQ(testkit::ReadFile(file), AppendedBefore(reports, added).second) << c.What;
  }
}

TEST(CrashReportFile, AReportCutShortByACrashIsNotThereForReadersAndTheNextAppend) {
  const TMade added = Made("neu", 1500);
  const TMade cut = Made("abgebrochen", 3000);
  struct TTail {
    const char* What;
    std::string Bytes;
    bool Torn;
  };
  const TTail tails[] = {
      {"none", "", false},
      {"the start of the header", cut.Text.substr(0, 8), true},
      {"the header line", cut.Text.substr(0, cut.Text.find('\n') + 1), true},
      {"half of it", cut.Text.substr(0, 1500), true},
      {"all but its last byte", cut.Text.substr(0, cut.Text.size() - 1), true},
      {"the new report, all but its last byte (no repeat)",
       added.Text.substr(0, added.Text.size() - 1), true},
      {"foreign text after the last report", "Notiz von Hand\n", false},
  };
  // below the limit, and so near it that the new report does not fit
  for (const std::vector<std::size_t>& sizes :
       {std::vector<std::size_t>{2000, 3000}, std::vector<std::size_t>{45000, 25000, 25000}}) {
    std::vector<std::string> whole;
    for (std::size_t i = 0; i < sizes.size(); ++i)
      whole.push_back(Made("alt" + std::to_string(i), sizes[i]).Text);
    std::string wholeText;
    for (const std::string& r : whole)
      wholeText += r;
    for (const TTail& t : tails) {
      const std::filesystem::path file = testkit::TestDir() / CrashReportFileName;
      testkit::WriteFile(file, wholeText + t.Bytes);
      std::vector<std::string> seen = whole;
      if (!t.Torn) seen.back() += t.Bytes;
      EXPECT_EQ(SplitCrashReports(testkit::ReadFile(file)), seen) << t.What << ", " << sizes[0];
      EXPECT_EQ(AppendCrashReport(file.string(), added.Text, added.Fingerprint),
                TAppendResult::Written)
          << t.What << ", " << sizes[0];
      EXPECT_EQ(testkit::ReadFile(file),
                AppendedBefore(wholeText + (t.Torn ? "" : t.Bytes), added).second)
          << t.What << ", " << sizes[0];
    }
  }
}

// Text that something else left at the file's end, its last line without a line break: the new
// report starts on a line of its own, whether it is appended or the oldest reports go for it.
TEST(CrashReportFile, AReportAfterALastLineWithoutItsLineBreakStartsOnALineOfItsOwn) {
  const TMade added = Made("neu", 3000);
  const std::string note = "Notiz ohne Zeilenende";
  struct TCase {
    const char* What;
    std::string Before;
  };
  const TCase cases[] = {
      {"only the note", note},
      {"reports, then the note", Reports("alt", {2000, 3000}) + note},
      {"reports near the limit, then the note", Reports("alt", {45000, 25000, 25000}) + note},
  };
  const std::filesystem::path file = testkit::TestDir() / CrashReportFileName;
  for (const TCase& c : cases) {
    testkit::WriteFile(file, c.Before);
    EXPECT_EQ(AppendCrashReport(file.string(), added.Text, added.Fingerprint),
              TAppendResult::Written)
        << c.What;
    const std::string content = testkit::ReadFile(file);
    const std::vector<std::string> reports = SplitCrashReports(content);
    ASSERT_FALSE(reports.empty()) << c.What;
    EXPECT_EQ(reports.back(), added.Text) << c.What;
    // what is kept of the old file is still there, the note with its line ended
    std::size_t kept = 0;
    for (const std::string& r : SplitCrashReports(c.Before))
      kept += content.find(r) != std::string::npos;
    EXPECT_EQ(reports.size(), kept + 1) << c.What;
    EXPECT_NE(content.find(note + "\n"), std::string::npos) << c.What;
    EXPECT_LE(content.size(), kLimit) << c.What;
  }
}

// Appenders of other programs keep replacing the file while an append waits for its lock: it
// takes the new file again and again for the lock's patience, however many times that is, and
// fails only once the patience is over. Each replacement moves the lock's clock on.
TEST(CrashReportFile, AnAppendGoesOnForItsPatienceWhileOthersKeepReplacingTheFile) {
  const std::string before = Reports("alt", {2000, 3000});
  const TMade added = Made("neu", 1000);
  const auto patience = std::chrono::milliseconds(kFileLockPatience);
  struct TCase {
    const char* What;
    int Replacements;  // -1: without end
    std::chrono::milliseconds Step;
    TAppendResult Result;
  };
  const TCase cases[] = {
      {"more than a thousand replacements", 1500, patience / 2000, TAppendResult::Written},
      {"replacements without end", -1, patience / 20, TAppendResult::Failed},
  };
  const std::filesystem::path dir = testkit::TestDir();
  const std::filesystem::path file = dir / CrashReportFileName;
  std::chrono::steady_clock::time_point now{};
  int replaced = 0;
  int replacements = 0;
  std::chrono::milliseconds step{};
  SetFileLockClock([&] { return now; });
  SetFileLockProbe([&](const std::string& Path) {
    if (replacements >= 0 && replaced >= replacements) return;
    now += step;
    ++replaced;
    testkit::WriteFile(dir / "anderes", before);
    std::filesystem::rename(dir / "anderes", Path);
  });
  for (const TCase& c : cases) {
    testkit::WriteFile(file, before);
    replaced = 0;
    replacements = c.Replacements;
    step = c.Step;
    const auto start = now;
    EXPECT_EQ(AppendCrashReport(file.string(), added.Text, added.Fingerprint), c.Result) << c.What;
    if (c.Result == TAppendResult::Written) {
      EXPECT_EQ(replaced, c.Replacements) << c.What;
      EXPECT_EQ(testkit::ReadFile(file), AppendedBefore(before, added).second) << c.What;
    } else {
      EXPECT_GE(now - start, kFileLockPatience) << c.What << ": given up before its time";
      EXPECT_EQ(testkit::ReadFile(file), before) << c.What;
    }
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{CrashReportFileName}) << c.What;
  }
  SetFileLockProbe({});
  SetFileLockClock({});
}

// A forked child ends itself at the At-th time it comes to Step, as a crash there would.
TCrashFileStep gKillStep = TCrashFileStep::Locked;
int gKillAt = 0;
int gKillSeen = 0;
constexpr int kKilled = 77;

void KillAtStep(TCrashFileStep Step) {
  if (Step == gKillStep && ++gKillSeen == gKillAt) ::_exit(kKilled);
}

// Whether the child got there; else its append ran to its end.
bool AppendEndedAt(const std::string& File, const TMade& Report, TCrashFileStep Step, int At,
                   std::size_t MaxWrite) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    gKillStep = Step;
    gKillAt = At;
    gKillSeen = 0;
    SetCrashFileProbe(&KillAtStep, MaxWrite);
    const TAppendResult r = AppendCrashReport(File, Report.Text, Report.Fingerprint);
    ::_exit(r == TAppendResult::Written ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kKilled) << WEXITSTATUS(status);
  return WEXITSTATUS(status) == kKilled;
}

TEST(CrashReportFile, ACrashAtAnyStepLeavesOneWholeVersion) {
  const TMade added = Made("neu", 5000);
  const TMade next = Made("danach", 4000);
  struct TCase {
    const char* What;
    std::string Before;
    std::size_t MaxWrite;  // writes in pieces, so that a crash can come between them
  };
  const TCase cases[] = {
      {"an append that fits", Reports("alt", {2000, 3000}), 2048},
      {"an append that drops the oldest", Reports("alt", {40000, 30000, 29000}), 32768},
      {"an append behind a torn report",
       Reports("alt", {2000, 3000}) + Made("abgebrochen", 3000).Text.substr(0, 1000), 2048},
  };
  const TCrashFileStep steps[] = {
      TCrashFileStep::Locked,    TCrashFileStep::Made,     TCrashFileStep::Writing,
      TCrashFileStep::Syncing,   TCrashFileStep::Renaming, TCrashFileStep::Renamed,
      TCrashFileStep::Appending, TCrashFileStep::Appended,
  };
  for (const TCase& c : cases) {
    const std::string after = AppendedTo(c.Before, added);
    ASSERT_EQ(SplitCrashReports(after).back(), added.Text) << c.What;
    int crashes = 0;
    for (const TCrashFileStep step : steps) {
      for (int at = 1;; ++at) {
        const std::string where = std::string(c.What) + ", step " +
                                  std::to_string(static_cast<int>(step)) + " #" +
                                  std::to_string(at);
        const std::filesystem::path dir = testkit::TestDir();
        const std::filesystem::path file = dir / CrashReportFileName;
        testkit::WriteFile(file, c.Before);
        const bool crashed = AppendEndedAt(file.string(), added, step, at, c.MaxWrite);
        const std::string content = testkit::ReadFile(file);
        if (!crashed) {
          EXPECT_EQ(content, after) << where;
          break;
        }
        ++crashes;
        // the old file, the new one, or one whose last report was cut short while appended
        const bool old = content == c.Before;
        const bool torn = !old && step == TCrashFileStep::Appending &&
                          content.starts_with(c.Before) &&
                          added.Text.starts_with(content.substr(c.Before.size())) &&
                          content.size() < c.Before.size() + added.Text.size();
        EXPECT_TRUE(old || torn || content == after) << where;
        const std::string version = old || torn ? c.Before : after;
        EXPECT_EQ(SplitCrashReports(content), SplitCrashReports(version)) << where;
        for (const std::string& r : SplitCrashReports(content))
          EXPECT_TRUE(r.starts_with(CrashReportHeader) && r.ends_with("\n\n")) << where;
        // the next append goes on from that version and leaves nothing beside the file
        const std::string expected = AppendedTo(version, next);
        EXPECT_EQ(AppendCrashReport(file.string(), next.Text, next.Fingerprint),
                  TAppendResult::Written)
            << where;
        EXPECT_EQ(testkit::ReadFile(file), expected) << where;
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{CrashReportFileName}) << where;
      }
    }
    EXPECT_GE(crashes, 4) << c.What;
  }
}

// Each append's place in the order the lock gives, shared by forked appenders.
struct TSharedOrder {
  std::atomic<int> Count;
  int Ids[512];
};
TSharedOrder* gOrder = nullptr;
int gAppending = 0;

void NoteLocked(TCrashFileStep Step) {
  if (Step != TCrashFileStep::Locked) return;
  const int at = gOrder->Count.fetch_add(1);
  if (at < static_cast<int>(std::size(gOrder->Ids))) gOrder->Ids[at] = gAppending;
}

std::string Tag(int Id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "p%d-%03d", Id / 1000, Id % 1000);
  return buf;
}

std::string TagOf(const std::string& Report) {
  const std::string what = "std::runtime_error: ";
  const std::size_t at = Report.find(what);
  return at == std::string::npos ? "" : Report.substr(at + what.size(), 6);
}

TEST(CrashReportFile, ProcessesAppendingAtOnceLoseNothingButWhatTheLimitDrops) {
  // 50 reports of 2000 bytes fill the file exactly
  constexpr int kProcesses = 3;
  constexpr int kEach = 40;
  constexpr std::size_t kSize = 2000;
  void* shared = ::mmap(nullptr, sizeof(TSharedOrder), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  gOrder = new (shared) TSharedOrder{};
  const std::filesystem::path file = testkit::TestDir() / CrashReportFileName;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      char c;
      [[maybe_unused]] const ssize_t go = ::read(start[0], &c, 1);  // all start at once
      SetCrashFileProbe(&NoteLocked);
      for (int i = 0; i < kEach; ++i) {
        gAppending = p * 1000 + i;
        const TMade r = Made(Tag(gAppending), kSize);
        if (AppendCrashReport(file.string(), r.Text, r.Fingerprint) != TAppendResult::Written)
          ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t pid : children) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const int count = gOrder->Count.load();
  ASSERT_EQ(count, kProcesses * kEach);
  std::vector<std::string> expected;
  for (int i = count - static_cast<int>(kLimit / kSize); i < count; ++i)
    expected.push_back(Tag(gOrder->Ids[i]));
  std::vector<std::string> kept;
  for (const std::string& r : SplitCrashReports(testkit::ReadFile(file))) {
    EXPECT_EQ(r.size(), kSize);
    kept.push_back(TagOf(r));
  }
  EXPECT_EQ(kept, expected) << "the newest, in the order they were appended";
  ::munmap(shared, sizeof(TSharedOrder));
  gOrder = nullptr;
}

int gAtRename[2];
int gGoOn[2];

void PauseBeforeRenaming(TCrashFileStep Step) {
  if (Step != TCrashFileStep::Renaming) return;
  char c = 'r';
  [[maybe_unused]] const ssize_t said = ::write(gAtRename[1], &c, 1);
  [[maybe_unused]] const ssize_t heard = ::read(gGoOn[0], &c, 1);
}

// Whether process Pid waits for a file lock.
bool WaitsForALock(pid_t Pid) {
  std::ifstream in("/proc/locks");
  const std::string pid = " " + std::to_string(Pid) + " ";
  for (std::string line; std::getline(in, line);)
    if (line.find("->") != std::string::npos && line.find(pid) != std::string::npos) return true;
  return false;
}

pid_t ForkAppend(const std::string& File, const TMade& Report, void (*Probe)(TCrashFileStep)) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    SetCrashFileProbe(Probe);
    ::_exit(AppendCrashReport(File, Report.Text, Report.Fingerprint) == TAppendResult::Written ? 0
                                                                                               : 1);
  }
  return pid;
}

// One appender waits for the lock while another replaces the file: its report goes into the new
// file, not into the old one that the rename took away.
TEST(CrashReportFile, AnAppendWaitingWhileTheFileIsReplacedGoesIntoTheNewFile) {
  const std::string before = Reports("alt", {40000, 30000, 29000});
  const TMade replacing = Made("ersetzt", 5000);
  const TMade waiting = Made("wartet", 1000);
  const std::string expected = AppendedTo(AppendedTo(before, replacing), waiting);
  const std::filesystem::path file = testkit::TestDir() / CrashReportFileName;
  testkit::WriteFile(file, before);
  ASSERT_EQ(::pipe(gAtRename), 0);
  ASSERT_EQ(::pipe(gGoOn), 0);
  const pid_t first = ForkAppend(file.string(), replacing, &PauseBeforeRenaming);
  char c = 0;
  ASSERT_EQ(::read(gAtRename[0], &c, 1), 1);
  const pid_t second = ForkAppend(file.string(), waiting, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!WaitsForALock(second) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(WaitsForALock(second)) << "the second appender waits for the first one's lock";
  ASSERT_EQ(::write(gGoOn[1], &c, 1), 1);
  for (const pid_t pid : {first, second}) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const int fd : {gAtRename[0], gAtRename[1], gGoOn[0], gGoOn[1]})
    ::close(fd);
  EXPECT_EQ(testkit::ReadFile(file), expected);
}

}  // namespace
