#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <system_error>
#include <thread>

#include "base/core/FormatSettings.h"
#include "platform/system/Files.h"
#include "service/ServiceLog.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ServiceLogTexts.h"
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

// The rules entry by entry, on the file's bytes in memory: while above 1,000,000 bytes the first
// 11 lines go (CR LF, LF or a lone CR end one; a last line without an end counts), then the
// entry follows.
struct TEntryByEntryLog {
  std::string Bytes;

  void Write(const std::string& Stamp, const std::string& Text) {
    if (Bytes.size() > 1000000) {
      size_t keep = 0;
      for (int line = 0; line < 11 && keep < Bytes.size(); ++line) {
        while (keep < Bytes.size() && Bytes[keep] != '\r' && Bytes[keep] != '\n')
          ++keep;
        if (keep == Bytes.size()) break;
        keep += Bytes.compare(keep, 2, "\r\n") == 0 ? 2 : 1;
      }
      Bytes.erase(0, keep);
    }
    Bytes += "\r\n" + Stamp + " - " + Text;
  }
};

// Equal bytes, or where they part (a megabyte printed whole would say nothing).
::testing::AssertionResult SameBytes(const std::string& Actual, const std::string& Expected) {
  if (Actual == Expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < Actual.size() && at < Expected.size() && Actual[at] == Expected[at])
    ++at;
  return ::testing::AssertionFailure()
         << Actual.size() << " bytes instead of " << Expected.size() << ", first difference at "
         << at << ": \"" << Actual.substr(at, 40) << "\" instead of \"" << Expected.substr(at, 40)
         << "\"";
}

// Texts of every kind of line break: CR LF, LF, lone CR, also at the start and at the end.
class TRandomTexts {
 public:
  explicit TRandomTexts(uint32_t Seed) : FRng(Seed) {}

  // Up to MaxLength bytes; about one piece in BreakOdds is a line break or other character.
  std::string Text(size_t MaxLength, size_t BreakOdds = 8) {
    static const char* const kPieces[] = {"\r\n", "\n", "\r", " ", "-", "ä"};
    std::string t;
    const size_t length = Below(MaxLength + 1);
    while (t.size() < length) {
      if (Below(BreakOdds) == 0)
        t += kPieces[Below(std::size(kPieces))];
      else
        t.append(1 + Below(30), static_cast<char>('a' + Below(26)));
    }
    return t;
  }
  size_t Below(size_t N) { return std::uniform_int_distribution<size_t>(0, N - 1)(FRng); }

 private:
  std::mt19937 FRng;
};

// The application object of a test that needs one, gone at the test's end: without one the log
// writes at once, as the other tests here expect.
class TScopedApplication {
 public:
  TScopedApplication() : FApp(FArgc, FArgv) {}

 private:
  int FArgc = 1;
  char FName[9] = "log_test";
  char* FArgv[2] = {FName, nullptr};
  QCoreApplication FApp;
};

// Counts the queued calls the application object's thread runs.
class TQueuedCalls : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::MetaCall) ++Count;
    return QObject::eventFilter(Watched, Event);
  }
  int Count = 0;
};

// No file can be created in Dir while the object lives.
class TReadOnlyFolder {
 public:
  explicit TReadOnlyFolder(fs::path Dir) : FDir(std::move(Dir)) { Set(true); }
  ~TReadOnlyFolder() { Set(false); }
  void Set(bool ReadOnly) { SetFolderReadOnly(FDir.string(), ReadOnly); }

 private:
  fs::path FDir;
};

std::vector<std::string> FilesIn(const fs::path& Dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Dir))
    names.push_back(e.path().filename().string());
  return names;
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

namespace {

// What the process writes to standard error while it lives.
class TStderrCapture {
 public:
  explicit TStderrCapture(const fs::path& File) : FFile(File) {
    std::fflush(stderr);
    FSaved = ::dup(STDERR_FILENO);
    const int fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~TStderrCapture() { Restore(); }
  TStderrCapture(const TStderrCapture&) = delete;
  TStderrCapture& operator=(const TStderrCapture&) = delete;

  std::string Text() {
    Restore();
    return ReadFile(FFile);
  }

 private:
  void Restore() {
    if (FSaved < 0) return;
    std::fflush(stderr);
    ::dup2(FSaved, STDERR_FILENO);
    ::close(FSaved);
    FSaved = -1;
  }
  fs::path FFile;
  int FSaved = -1;
};

}  // namespace

// The log cannot say that it stopped; standard error (the journal, under systemd) gets one line,
// however many entries are lost after, also once the file could be written again. The line gives
// the system's error in German where a user meets it, else as the system says it.
TEST_F(ServiceLogTest, OneFailedWriteStopsLoggingForGood) {
  const fs::path logs = dir_ / "logs";
  const fs::path here = logs / ServiceLogFileBaseName;
  const fs::path elsewhere = logs / "fehlt" / ServiceLogFileBaseName;
  struct Case {
    const char* name;
    fs::path file;
    std::function<void(bool)> block;  // true: the file cannot be written; false: it could again
    const char* error;
  };
  const Case cases[] = {
      {"a folder where the file should be", here,
       [&](bool On) {
         if (On)
           fs::create_directories(here);
         else
           fs::remove_all(here);
       },
       "Is a directory"},
      {"in a folder that does not exist", elsewhere,
       [&](bool On) {
         if (!On) fs::create_directories(elsewhere.parent_path());
       },
       "Datei oder Ordner nicht gefunden"},
      {"a file without write permission", here,
       [&](bool On) {
         if (On) WriteFile(here, "\r\nalt");
         SetFileReadOnly(here.string(), On);
       },
       "Keine Berechtigung"},
      {"in a folder without write permission", here,
       [&](bool On) { SetFolderReadOnly(logs.string(), On); }, "Keine Berechtigung"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(logs);
    fs::create_directories(logs);
    TStderrCapture err(dir_ / "stderr.txt");
    c.block(true);
    const bool existed = fs::is_regular_file(c.file);
    const std::string before = existed ? ReadFile(c.file) : "";
    TServiceLog log(c.file.string(), clock_);
    log.Write("geht verloren");
    EXPECT_TRUE(log.Stopped());

    c.block(false);
    log.Write("auch verloren");
    log.Write("und das");
    EXPECT_TRUE(log.Stopped());
    EXPECT_EQ(fs::is_regular_file(c.file), existed);
    if (existed) {
      EXPECT_EQ(ReadFile(c.file), before);
    }
    EXPECT_EQ(err.Text(),
              "Fehler: Das Protokoll " + c.file.string() + " kann nicht geschrieben werden (" +
                  c.error + "); bis zum Neustart des Programms wird nichts mehr protokolliert.\n");
  }
}

// A trim writes the log's replacement beside it; a crash in the middle leaves it there. Made
// again, the log removes such leftovers of its own, but neither one a trim of another process is
// writing now (it holds it locked) nor anybody else's files.
TEST_F(ServiceLogTest, ATrimsReplacementLeftByACrashIsRemovedWhenTheLogStarts) {
  const std::string base = ServiceLogFileBaseName;
  const fs::path left1 = dir_ / ("." + base + ".~tmp0123abcd");
  const fs::path left2 = dir_ / ("." + base + ".~tmpffff0000");
  const fs::path busy = dir_ / ("." + base + ".~tmp5555aaaa");
  const std::vector<std::string> others = {"." + base + ".~tmp0123",  // not of our making
                                           "." + base + ".~tmp0123abcdX", ".other.txt.~tmp0123abcd",
                                           ".~tmp0123abcd", base + ".~tmp0123abcd"};
  WriteFile(File(), "\r\nalt");
  for (const fs::path& p : {left1, left2, busy})
    WriteFile(p, std::string(1000, 'x'));
  for (const std::string& o : others)
    WriteFile(dir_ / o, "y");
  const int held = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
  ::close(held);
  EXPECT_FALSE(fs::exists(left1));
  EXPECT_FALSE(fs::exists(left2));
  EXPECT_TRUE(fs::exists(busy)) << "held by its writer";
  for (const std::string& o : others)
    EXPECT_TRUE(fs::exists(dir_ / o)) << o;
  EXPECT_EQ(ReadFile(File()), "\r\nalt");
}

namespace {

// The replacements' probe for as long as the object lives.
class TScopedReplacementProbe {
 public:
  explicit TScopedReplacementProbe(
      std::function<void(TReplacementStep, const std::string&)> Probe) {
    SetReplacementProbe(std::move(Probe));
  }
  ~TScopedReplacementProbe() { SetReplacementProbe({}); }
  TScopedReplacementProbe(const TScopedReplacementProbe&) = delete;
  TScopedReplacementProbe& operator=(const TScopedReplacementProbe&) = delete;
};

// Whether someone holds File locked: a lock of our own on another descriptor is refused.
bool LockedByOthers(const std::string& File) {
  const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

uint64_t InodeOf(const std::string& File) {
  struct stat st {};
  return ::stat(File.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

bool IsReplacementOf(const std::string& Temporary, const fs::path& File) {
  const std::string prefix = "." + File.filename().string() + ".~tmp";
  const std::string name = fs::path(Temporary).filename().string();
  return fs::path(Temporary).parent_path() == File.parent_path() && name.rfind(prefix, 0) == 0 &&
         name.size() == prefix.size() + 8 &&
         name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

}  // namespace

// A replacement, of a file or of the log by a trim, is named after its file and held locked
// whenever bytes go into it, it is synced or renamed, so that a leftover can be told from one
// being written; the file locked is the one that takes the file's place, and nothing stays behind.
TEST_F(ServiceLogTest, AReplacementIsNamedAfterItsFileAndLockedWhileWritten) {
  struct Case {
    const char* name;
    fs::path target;
    std::function<void(const fs::path&)> replace;
  };
  const Case cases[] = {
      {"a file replaced", dir_ / "datei.txt",
       [](const fs::path& f) { ReplaceFileAtomically(f.string(), "neu"); }},
      {"the log trimmed", dir_ / ServiceLogFileBaseName,
       [this](const fs::path& f) {
         WriteFile(f, MakeLogOfSize(20, 1000001, nullptr));
         TServiceLog log(f.string(), clock_, TServiceLogFlush::Explicit);
         log.Write("neu");
         log.Flush();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    struct Seen {
      TReplacementStep step;
      std::string name;
      bool locked;
      uint64_t inode;
    };
    std::vector<Seen> seen;
    {
      TScopedReplacementProbe probe([&](TReplacementStep Step, const std::string& Temporary) {
        if (Step != TReplacementStep::Made)
          seen.push_back({Step, Temporary, LockedByOthers(Temporary), InodeOf(Temporary)});
      });
      c.replace(c.target);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().step, TReplacementStep::Writing);
    EXPECT_EQ(seen.back().step, TReplacementStep::Renaming);
    for (const Seen& s : seen) {
      EXPECT_TRUE(IsReplacementOf(s.name, c.target)) << s.name;
      EXPECT_TRUE(s.locked) << s.name;
      EXPECT_EQ(s.inode, seen.front().inode) << "one replacement throughout";
    }
    EXPECT_EQ(InodeOf(c.target.string()), seen.front().inode) << "the one locked took the place";
    EXPECT_EQ(RemoveAbandonedReplacements(c.target.string()), 0);
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{c.target.filename().string()});
  }
}

// A replacement whose name another process takes the moment it is made, before the writer locks
// it, is not written into: another name is taken; with none to be had the replacement fails as any
// other, and the log's trim rewrites the file in place instead. Another takes it by holding it
// locked (one removing leftovers got there first and is still at it) or by removing it (a
// removal of leftovers, as another log object's start runs, locked and removed it before the
// writer's lock, which then holds a file without a name).
TEST_F(ServiceLogTest, AReplacementTakenByAnotherIsGivenUpForAnotherName) {
  const fs::path file = dir_ / "datei.txt";
  const fs::path log = dir_ / ServiceLogFileBaseName;
  enum class TTaken { Held, Removed };
  struct Case {
    const char* name;
    TTaken taken;
    bool all;  // else the first only
    bool ofTheLog;
    int error;  // of the replacement that fails; 0: none fails
  };
  const Case cases[] = {
      {"the first held: the next name", TTaken::Held, false, false, 0},
      {"all held: the replacement fails", TTaken::Held, true, false, EWOULDBLOCK},
      {"all held: the log's trim goes in place", TTaken::Held, true, true, 0},
      {"the first removed: the next name", TTaken::Removed, false, false, 0},
      {"the first removed: the log's trim takes the next name", TTaken::Removed, false, true, 0},
      {"all removed: the replacement fails", TTaken::Removed, true, false, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string before = c.ofTheLog ? MakeLogOfSize(20, 1000001, nullptr) : "alt";
    const fs::path target = c.ofTheLog ? log : file;
    WriteFile(target, before);
    const uint64_t inodeBefore = InodeOf(target.string());
    std::vector<int> held;
    std::vector<std::string> made, written;
    size_t taken = 0;
    int failed = 0;
    TEntryByEntryLog expected{before};
    {
      TScopedReplacementProbe probe([&](TReplacementStep Step, const std::string& Temporary) {
        if (Step == TReplacementStep::Writing) written.push_back(Temporary);
        if (Step != TReplacementStep::Made) return;
        made.push_back(Temporary);
        if (!c.all && made.size() > 1) return;
        ++taken;
        if (c.taken == TTaken::Removed) {
          EXPECT_EQ(RemoveAbandonedReplacements(target.string()), 1) << "not locked yet";
          return;
        }
        const int fd = ::open(Temporary.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        held.push_back(fd);
      });
      if (c.ofTheLog) {
        TServiceLog writer(target.string(), clock_, TServiceLogFlush::Explicit);
        writer.Write("neu");
        expected.Write(DateTimeToStr(clock_.Now()), "neu");
        writer.Flush();
        EXPECT_FALSE(writer.Stopped());
      } else {
        try {
          ReplaceFileAtomically(target.string(), "neu");
        } catch (const std::system_error& e) {
          failed = e.code().value();
        }
      }
    }
    EXPECT_GE(made.size(), 2u) << "another name was taken";
    EXPECT_EQ(failed, c.error);
    for (const std::string& w : written)
      EXPECT_TRUE(std::find(made.begin(), made.begin() + static_cast<long>(taken), w) ==
                  made.begin() + static_cast<long>(taken))
          << "written into " << w << ", which another took";
    if (c.ofTheLog) {
      EXPECT_TRUE(SameBytes(ReadFile(target), expected.Bytes));
      EXPECT_EQ(InodeOf(target.string()) != inodeBefore, !c.all)
          << "a replacement took the log's place, rather than a rewrite in place";
    } else {
      EXPECT_EQ(ReadFile(target), c.error != 0 ? before : "neu");
    }
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{target.filename().string()})
        << "those taken were given up and removed";
    for (const int fd : held)
      ::close(fd);
  }
}

TEST_F(ServiceLogTest, AFileThatCannotBeWrittenStopsLoggingBeforeAnyTrim) {
  struct Case {
    const char* name;
    std::string before;
  };
  const Case cases[] = {
      {"below the limit", "\r\nalt"},
      {"above the limit, where a replacement would still be possible",
       MakeLogOfSize(20, 1000001, nullptr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(File(), c.before);
    SetFileReadOnly(File().string(), true);
    TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
    log.Write("eins");
    log.Flush();
    SetFileReadOnly(File().string(), false);
    log.Write("zwei");
    log.Flush();
    EXPECT_TRUE(log.Stopped());
    EXPECT_TRUE(SameBytes(ReadFile(File()), c.before));
  }
}

namespace {

// Runs Body in a child process whose files cannot grow past Limit bytes, which is what a full
// disk looks like to a writer (a short write, then a failing one); the test process itself stays
// unlimited. Body may raise the limit again (up to the hard limit). Its result is the exit code.
int WithFileSizeLimit(rlim_t Limit, const std::function<int()>& Body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);  // the stop's own line
    ::dup2(devNull, STDERR_FILENO);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = Limit;
    int code = 90;
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      try {
        code = Body();
      } catch (...) {
        code = 91;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void LiftFileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

// A full disk stops the log on whole entries: the file is cut back behind the last entry that
// went in whole, in batches as entry by entry, and nothing more is written (not even once there
// is room again) until the program starts again; the new run continues behind that entry.
TEST_F(ServiceLogTest, AFullDiskLeavesOnlyWholeEntriesAndTheNextRunContinuesBehindThem) {
  const std::string before = "\r\nalt";
  const std::string stamp = "\r\n12.12.2026 20:05:53 - ";
  const std::vector<std::string> texts = {"[OK ]Ping eins", "[OK ]Ping zwei", "[OK ]Ping drei"};
  const size_t entry = stamp.size() + texts[0].size();
  struct Case {
    const char* name;
    size_t room;   // bytes the file may have
    size_t whole;  // entries that go in
  };
  const Case cases[] = {
      {"no room for any", before.size(), 0},
      {"the second cut inside its CR LF", before.size() + entry + 1, 1},
      {"the second cut inside its time stamp", before.size() + entry + 12, 1},
      {"the second cut inside its text", before.size() + 2 * entry - 3, 1},
      {"room for exactly two", before.size() + 2 * entry, 2},
  };
  for (const Case& c : cases)
    for (const bool oneBatch : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (oneBatch ? ", one batch" : ", a batch per entry"));
      WriteFile(File(), before);
      const int code = WithFileSizeLimit(c.room, [&] {
        TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
        for (const std::string& text : texts) {
          log.Write(text.c_str());
          if (!oneBatch) log.Flush();
        }
        log.Flush();
        const bool stopped = log.Stopped();
        LiftFileSizeLimit();
        log.Write("danach");
        log.Flush();
        return stopped ? 0 : 1;
      });
      EXPECT_EQ(code, 0) << "the log stopped at the full disk";
      std::string expected = before;
      for (size_t i = 0; i < c.whole; ++i)
        expected += stamp + texts[i];
      EXPECT_EQ(ReadFile(File()), expected);

      TServiceLog next(File().string(), clock_, TServiceLogFlush::Explicit);
      next.Write("neu");
      next.Flush();
      EXPECT_EQ(ReadFile(File()), expected + stamp + "neu");
    }
}

// Above the limit without room for a copy the trim rewrites the file in place; the entries that
// follow stop on a whole one as well when the room runs out.
TEST_F(ServiceLogTest, AFullDiskDuringATrimInPlaceLeavesOnlyWholeEntries) {
  const std::string before = MakeLogOfSize(12000, 1000050, nullptr);
  WriteFile(File(), before);
  // Five entries of which the first trims; the room ends inside the third, so neither the
  // replacement beside the log fits nor the log rewritten in place with all five.
  const std::string text(76, 'p');
  std::vector<std::string> afterEach;
  TEntryByEntryLog model{before};
  for (int i = 0; i < 5; ++i) {
    model.Write(DateTimeToStr(clock_.Now()), text);
    afterEach.push_back(model.Bytes);
  }
  ASSERT_LT(afterEach.back().size(), static_cast<size_t>(ServiceLogSizeLimit)) << "one trim only";
  const size_t room = afterEach[2].size() - 10;

  const int code = WithFileSizeLimit(room, [&] {
    TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
    for (int i = 0; i < 5; ++i)
      log.Write(text.c_str());
    log.Flush();
    return log.Stopped() ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(SameBytes(ReadFile(File()), afterEach[1]));
  EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{ServiceLogFileBaseName});
}

// A log found far above the limit (an old one, or one copied here) is cut to its last 1,000,000
// bytes in one step, from the first line that begins within them, and the batch says so once at
// its end; from there on, and for a log just below that, the entries go in as always (eleven
// lines dropped before an entry while above the limit). On a disk where the log cannot grow, the
// cut makes the room the entries need.
TEST_F(ServiceLogTest, ALogFoundFarAboveTheLimitIsCutToItInOneStepAndSaysSo) {
  const std::string now = DateTimeToStr(clock_.Now());
  const auto said = [](size_t Size, size_t Cut) {
    return "Protokoll mit " + std::to_string(Size) +
           " Bytes vorgefunden, weit über der Grenze von 1000000 Bytes: die ältesten Zeilen (" +
           std::to_string(Cut) + " Bytes) entfernt";
  };
  const size_t limit = static_cast<size_t>(ServiceLogSizeLimit);
  // Lines of 100 bytes and a last one of 50: the cut comes in the middle of a line and leaves
  // room for the batch, so that no line is dropped while it goes in.
  std::string farAbove;
  for (int i = 0; i < 50000; ++i)
    farAbove += "\r\n" + std::string(98, static_cast<char>('a' + i % 26));
  farAbove += "\r\n" + std::string(48, 'z');
  const std::string justBelow =
      MakeLogOfSize(15000, static_cast<size_t>(ServiceLogCutAbove), nullptr);
  const std::string longLast = "\r\nalt\r\n" + std::string(2 * limit, 'x');
  struct Case {
    const char* name;
    const std::string& before;
    bool fullDisk;
    size_t cut;  // the bytes cut at once; 0: none
  };
  const Case cases[] = {
      // from just behind the first line break within the last 1,000,000 bytes
      {"far above", farAbove, false, farAbove.find('\n', farAbove.size() - limit) + 1},
      {"far above on a disk where it cannot grow", farAbove, true,
       farAbove.find('\n', farAbove.size() - limit) + 1},
      {"a last line longer than the limit", longLast, false, longLast.size()},
      {"just below the cut", justBelow, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEntryByEntryLog model{c.before.substr(c.cut)};
    model.Write(now, "neu");
    if (c.cut > 0) model.Write(now, said(c.before.size(), c.cut));
    model.Write(now, "noch");

    WriteFile(File(), c.before);
    const int code = WithFileSizeLimit(c.fullDisk ? c.before.size() : RLIM_INFINITY, [&] {
      TServiceLog log(File().string(), clock_);
      log.Write("neu");
      log.Write("noch");  // a batch of its own
      return log.Stopped() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "the log goes on";
    const std::string after = ReadFile(File());
    EXPECT_TRUE(SameBytes(after, model.Bytes));
    if (c.cut > 0) {
      EXPECT_LE(after.size(), limit + 200) << "the limit and the entries";
    }
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{ServiceLogFileBaseName});
    // said once
    TServiceLog next(File().string(), clock_);
    next.Write("zwei");
    model.Write(now, "zwei");
    EXPECT_TRUE(SameBytes(ReadFile(File()), model.Bytes));
  }
}

namespace {
TFormatSettings UsFormatSettings() {
  return FormatSettingsForLocale("en_US");
}
}  // namespace

// What a write torn by a full disk or a crash leaves as the file's last line, and what a whole
// log may end with: at start only an entry whose time stamp and " - " were not written out is cut,
// never a whole entry.
TEST_F(ServiceLogTest, AnEntryTornBeforeItsTextIsCutWhenTheLogStarts) {
  struct Case {
    const char* name;
    std::string before;
    bool cut;  // to "\r\nalt"
    TFormatSettingsProvider formats = &GermanFormatSettings;
  };
  const Case cases[] = {
      {"one digit", "\r\nalt\r\n1", true},
      {"inside the date", "\r\nalt\r\n12.12.20", true},
      {"inside the time", "\r\nalt\r\n12.12.2026 20:0", true},
      {"without its separator", "\r\nalt\r\n12.12.2026 20:05:53", true},
      {"inside its separator", "\r\nalt\r\n12.12.2026 20:05:53 -", true},
      {"a day and hour of one digit", "\r\nalt\r\n1/5/2026 8:05:53 A", true, &UsFormatSettings},
      {"the only entry", "\r\n03.01.20", true},
      {"a whole entry with no text", "\r\nalt\r\n12.12.2026 20:05:53 - ", false},
      {"cut inside its text: looks whole", "\r\nalt\r\n12.12.2026 20:05:53 - [OK ]Pin", false},
      {"a text's last line", "\r\n12.12.2026 20:05:53 - Fehler:\r\nZeile 2", false},
      {"a text ending in a line break", "\r\n12.12.2026 20:05:53 - Fehler:\r\n", false},
      {"a text ending in a CR", "\r\n12.12.2026 20:05:53 - Fehler:\r", false},
      {"digits longer than a stamp's", "\r\nalt\r\n123.12.20", false},
      {"a stamp of other formats", "\r\nalt\r\n12/12/2026 20", false},
      {"a stamp followed by something else", "\r\nalt\r\n12.12.2026 20:05:53x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFormatSettingsProvider(c.formats);
    WriteFile(File(), c.before);
    const std::string kept = c.cut ? c.before.substr(0, c.before.rfind("\r\n")) : c.before;
    TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
    EXPECT_TRUE(SameBytes(ReadFile(File()), kept)) << "at start";
    log.Write("neu");
    log.Flush();
    EXPECT_EQ(ReadFile(File()), kept + "\r\n" + DateTimeToStr(clock_.Now()) + " - neu");
  }
}

namespace {
TFormatSettings DottedTimeSettings() {
  TFormatSettings fs = GermanFormatSettings();
  fs.LongTimeFormat = "HH.mm.ss";
  return fs;
}
}  // namespace

TEST_F(ServiceLogTest, EveryEntryShowsItsOwnSecondInTheFormatsOfTheMoment) {
  const auto at = [](int Day, int H, int M, int S, double Ms) {
    return QDateTimeToDateTime(QDateTime(QDate(2026, 12, Day), QTime(H, M, S))) + Ms / MSecsPerDay;
  };
  struct Case {
    TDateTime now;
    TFormatSettingsProvider formats;
    const char* stamp;
  };
  const Case cases[] = {
      {at(12, 20, 5, 53, 0), &GermanFormatSettings, "12.12.2026 20:05:53"},
      {at(12, 20, 5, 53, 400), &GermanFormatSettings, "12.12.2026 20:05:53"},
      {at(12, 20, 5, 53, 999.6), &GermanFormatSettings, "12.12.2026 20:05:54"},  // rounded
      {at(12, 20, 5, 54, 0.4), &GermanFormatSettings, "12.12.2026 20:05:54"},
      {at(12, 20, 5, 54, 1), &DottedTimeSettings, "12.12.2026 20.05.54"},
      {at(12, 23, 59, 59, 999.6), &DottedTimeSettings, "13.12.2026 00.00.00"},
      {at(13, 0, 0, 0, 100), &GermanFormatSettings, "13.12.2026 00:00:00"},
      {at(13, 0, 0, 1, 0), &GermanFormatSettings, "13.12.2026 00:00:01"},
  };
  TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
  std::string expected;
  for (const Case& c : cases) {
    clock_.SetNow(c.now);
    SetFormatSettingsProvider(c.formats);
    log.Write("x");
    expected += std::string("\r\n") + c.stamp + " - x";
  }
  log.Flush();
  EXPECT_EQ(ReadFile(File()), expected);
}

TEST_F(ServiceLogTest, AFailedHandOverStopsLoggingButWhatCameBeforeIsWritten) {
  TFailingClock clock;
  clock.SetNow(clock_.Now());
  TServiceLog log(File().string(), clock, TServiceLogFlush::Explicit);
  log.Write("eins");
  clock.Fail(TFailingClock::TFail::Now);
  log.Write("zwei");
  EXPECT_TRUE(log.Stopped());
  clock.Fail(TFailingClock::TFail::None);
  log.Write("drei");
  log.Flush();
  EXPECT_EQ(ReadFile(File()), "\r\n12.12.2026 20:05:53 - eins");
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

TEST_F(ServiceLogTest, BatchesLeaveWhatEntryByEntryWritingLeaves) {
  // Thousands of entries around the limit, in batches of random size, with line breaks of every
  // kind inside entries, now and then a change from outside or a folder without room for a copy;
  // after every batch the file must be what writing entry by entry would have left.
  TRandomTexts random(20261212);
  TEntryByEntryLog expected;
  auto nearTheLimit = [&] {
    std::string bytes;
    const size_t size = 990000 + random.Below(20000);
    while (bytes.size() < size)
      bytes += "\r\n" + random.Text(200);
    return bytes;
  };
  auto fewLongLines = [&] {  // fewer than one trim's worth
    std::string bytes;
    const size_t lines = 1 + random.Below(10), size = 1000001 + random.Below(100000);
    while (bytes.size() < size)
      bytes += "\r\n" + std::string(size / lines, 'q');
    return bytes;
  };
  expected.Bytes = nearTheLimit();
  WriteFile(File(), expected.Bytes);
  TReadOnlyFolder readOnly(dir_);
  bool noRoom = false;
  readOnly.Set(noRoom);

  TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
  int entries = 0;
  for (int batch = 0; batch < 400; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    switch (random.Below(40)) {
      case 0:  // removed: started afresh
        fs::remove(File());
        expected.Bytes.clear();
        break;
      case 1: {  // someone else appends (perhaps an LF behind the file's last CR)
        const std::string more = random.Text(3000);
        testkit::WriteFile(File(), ReadFile(File()) + more);
        expected.Bytes += more;
        break;
      }
      case 2:  // someone else writes another file
        expected.Bytes = random.Below(2) == 0 ? nearTheLimit() : fewLongLines();
        WriteFile(File(), expected.Bytes);
        break;
      case 3:
        noRoom = !noRoom;
        break;
    }
    // without a file there is nothing to rewrite in place, and no new one could be made
    readOnly.Set(noRoom && fs::exists(File()));

    const size_t count = random.Below(4) == 0 ? random.Below(40) : 1 + random.Below(3);
    for (size_t i = 0; i < count; ++i, ++entries) {
      clock_.StepWall(DurationToDays(std::chrono::seconds(random.Below(3))));
      // now and then an entry of few but long lines, so that trims reach into their own batch
      const std::string text =
          random.Below(150) == 0 ? random.Text(1200000, 100000) : random.Text(150);
      expected.Write(DateTimeToStr(clock_.Now()), text);
      log.Write(text.c_str());
    }
    clock_.StepWall(1.0 / 24);  // the stamp is the hand-over's, not the write's
    log.Flush();
    ASSERT_TRUE(SameBytes(ReadFile(File()), expected.Bytes));
  }
  EXPECT_FALSE(log.Stopped());
  EXPECT_GT(entries, 2000);
  EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{ServiceLogFileBaseName})
      << "nothing left beside the log";
}

TEST_F(ServiceLogTest, ABatchTrimsItsOwnEntriesAsEntryByEntryWritingWould) {
  const std::string oneLongLine(1000100, 'x');
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"an entry above the limit goes with the next one", "", {oneLongLine, "b", "c"}},
      {"the file's few lines go, then the batch's own",
       MakeLogOfSize(5, 1000001, nullptr),
       {"a", oneLongLine, "b"}},
      {"lines of the file and of the batch go in one trim",
       MakeLogOfSize(14, 1000001, nullptr),
       {"a\r\nb\nc\rd", oneLongLine + "\r", "e", "f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(File(), c.before);
    TEntryByEntryLog expected{c.before};
    TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
    for (const std::string& text : c.texts) {
      expected.Write(DateTimeToStr(clock_.Now()), text);
      log.Write(text.c_str());
    }
    log.Flush();
    EXPECT_TRUE(SameBytes(ReadFile(File()), expected.Bytes));
  }
}

TEST_F(ServiceLogTest, WithoutRoomForACopyTheTrimRewritesTheFileInPlace) {
  TEntryByEntryLog expected{MakeLogOfSize(12000, 1000050, nullptr)};
  WriteFile(File(), expected.Bytes);
  TReadOnlyFolder readOnly(dir_);
  TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
  for (int batch = 0; batch < 40; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    for (int i = 0; i <= batch % 4; ++i) {
      const std::string text = "Eintrag " + std::to_string(batch) + "." + std::to_string(i);
      expected.Write(DateTimeToStr(clock_.Now()), text);
      log.Write(text.c_str());
    }
    log.Flush();
    const std::string bytes = ReadFile(File());
    ASSERT_LE(bytes.size(), 1000100u) << "the log does not grow past the limit";
    ASSERT_TRUE(SameBytes(bytes, expected.Bytes));
  }
  EXPECT_FALSE(log.Stopped());
  EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{ServiceLogFileBaseName});
}

TEST_F(ServiceLogTest, AChangeFromOutsideIsSeenBeforeTheNextBatch) {
  const std::string stamp = "\r\n12.12.2026 20:05:53 - ";
  const std::string big = MakeLogOfSize(20, 1000001, nullptr);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"removed: started afresh", [](const fs::path& f) { fs::remove(f); }, stamp + "zwei"},
      {"appended to", [](const fs::path& f) { WriteFile(f, ReadFile(f) + "\nfremd"); },
       stamp + "eins\nfremd" + stamp + "zwei"},
      {"replaced by a file above the limit: its lines are trimmed",
       [&big](const fs::path& f) { WriteFile(f, big); },
       big.substr(big.find("E11-")) + stamp + "zwei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(File());
    TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
    log.Write("eins");
    log.Flush();
    c.change(File());
    log.Write("zwei");
    log.Flush();
    EXPECT_TRUE(SameBytes(ReadFile(File()), c.expected));
  }
}

TEST_F(ServiceLogTest, TheApplicationThreadWritesWhatIsHandedOverInOneBatch) {
  TScopedApplication app;
  TQueuedCalls flushes;
  QCoreApplication::instance()->installEventFilter(&flushes);
  TServiceLog log(File().string(), clock_);

  std::thread caller([&log] {
    for (const char* text : {"eins", "zwei", "drei"})
      log.Write(text);
  });
  caller.join();
  EXPECT_FALSE(fs::exists(File())) << "the caller's thread does no file work";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(flushes.Count, 1) << "one flush for the three";
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), (std::vector<std::string>{"eins", "zwei", "drei"}));

  log.Write("vier");
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()).size(), 3u);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(flushes.Count, 2) << "the next hand-over asks for the next flush";
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()).back(), "vier");
}

// While the application thread is busy, another thread that writes the batches itself (they
// reached the batch age) must not post a flush for each of them: the application thread would
// then run flush after flush and never get back to its timers and descriptors (a service under
// load would not see its stop signal). One flush waits, and takes whatever came until it runs.
TEST_F(ServiceLogTest, OneFlushWaitsForTheApplicationThreadHoweverManyBatchesComeMeanwhile) {
  TScopedApplication app;  // busy: its events run only when the test says so
  TQueuedCalls flushes;
  QCoreApplication::instance()->installEventFilter(&flushes);
  TServiceLog log(File().string(), clock_);

  std::vector<std::string> texts;
  for (int i = 0; i < 20; ++i) {
    texts.push_back("Eintrag " + std::to_string(i));
    log.Write(texts.back().c_str());
    clock_.Advance(ServiceLogBatchAge);
  }
  log.Write("zuletzt");
  texts.push_back("zuletzt");
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()).size(), texts.size() - 1)
      << "the batches that reached their age are written by the hand-overs";

  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(flushes.Count, 1) << "one flush was waiting";
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), texts) << "and it took the last entry";

  log.Write("danach");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(flushes.Count, 2) << "the next hand-over asks for the next flush";
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()).back(), "danach");
}

TEST_F(ServiceLogTest, EntriesWaitingTheBatchAgeAreWrittenByTheNextHandOver) {
  TScopedApplication app;  // whose events nothing runs: the posted flush never comes
  TServiceLog log(File().string(), clock_);
  log.Write("eins");
  clock_.Advance(std::chrono::milliseconds(99));
  log.Write("zwei");
  EXPECT_FALSE(fs::exists(File()));
  clock_.Advance(std::chrono::milliseconds(1));
  log.Write("drei");
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), (std::vector<std::string>{"eins", "zwei", "drei"}));
}

TEST_F(ServiceLogTest, AnExplicitLogWritesOnlyWhenFlushed) {
  TScopedApplication app;
  TServiceLog log(File().string(), clock_, TServiceLogFlush::Explicit);
  log.Write("eins");
  clock_.Advance(ServiceLogBatchAge * 2);
  log.Write("zwei");
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(fs::exists(File()));
  log.Flush();
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), (std::vector<std::string>{"eins", "zwei"}));
}

TEST_F(ServiceLogTest, AHookedThreadsBatchClosesWhenItWaitsOrAtTheBatchAge) {
  struct Case {
    const char* name;
    std::function<void(TServiceLog&)> close;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"the thread's loop is about to wait",
       [this](TServiceLog&) { ASSERT_TRUE(testkit::WaitFor([&] { return fs::exists(File()); })); },
       {"eins", "zwei"}},
      {"the thread never waits, its next entry comes at the batch age",
       [this](TServiceLog& Log) {
         clock_.Advance(std::chrono::milliseconds(1));
         Log.Write("drei");
         QCoreApplication::sendPostedEvents();
       },
       {"eins", "zwei", "drei"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(File());
    TScopedApplication app;
    TQueuedCalls flushes;
    QCoreApplication::instance()->installEventFilter(&flushes);
    TServiceLog log(File().string(), clock_);
    const TServiceLogIdleHook hook = log.CloseBatchesWhenIdle();

    log.Write("eins");
    clock_.Advance(ServiceLogBatchAge - std::chrono::milliseconds(1));
    log.Write("zwei");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(flushes.Count, 0) << "nothing is posted while the thread is busy";
    EXPECT_FALSE(fs::exists(File()));

    c.close(log);
    EXPECT_EQ(flushes.Count, 1);
    EXPECT_EQ(testkit::ServiceLogTextsOf(File()), c.texts);
  }
}

// A flush posted for entries that an explicit flush has written meanwhile has nothing left to do
// when it runs: it does not take the entries a hooked thread gathers since, which wait for the
// thread to wait.
TEST_F(ServiceLogTest, AFlushPostedForEntriesAlreadyWrittenLeavesAHookedThreadsBatchOpen) {
  TScopedApplication app;
  TServiceLog log(File().string(), clock_);
  log.Write("eins");  // posts a flush
  log.Flush();
  ASSERT_EQ(testkit::ServiceLogTextsOf(File()), std::vector<std::string>{"eins"});
  const TServiceLogIdleHook hook = log.CloseBatchesWhenIdle();
  log.Write("zwei");
  QCoreApplication::sendPostedEvents();  // the flush posted for "eins"
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), std::vector<std::string>{"eins"});
  ASSERT_TRUE(testkit::WaitFor([&] { return testkit::ServiceLogTextsOf(File()).size() == 2; }));
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), (std::vector<std::string>{"eins", "zwei"}));
}

TEST_F(ServiceLogTest, ReleasingTheHookPostsItsOpenBatchAndTheThreadPostsAsBefore) {
  TScopedApplication app;
  TServiceLog log(File().string(), clock_);
  TServiceLogIdleHook hook = log.CloseBatchesWhenIdle();
  log.Write("eins");
  hook.Release();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), std::vector<std::string>{"eins"});

  log.Write("zwei");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), (std::vector<std::string>{"eins", "zwei"}));
}

TEST_F(ServiceLogTest, AServiceThreadsEntriesAreWrittenWhenItWaitsAndWhenItEnds) {
  TScopedApplication app;
  TServiceLog log(File().string(), clock_);
  QThread thread;
  QObject inThread;
  inThread.moveToThread(&thread);
  thread.start();
  std::optional<TServiceLogIdleHook> hook;  // left in place: the thread's end must do its part
  QMetaObject::invokeMethod(
      &inThread,
      [&] {
        hook = log.CloseBatchesWhenIdle();
        log.Write("allein");
      },
      Qt::BlockingQueuedConnection);
  EXPECT_TRUE(testkit::WaitFor([&] {
    return fs::exists(File()) && testkit::ServiceLogTextsOf(File()).size() == 1;
  })) << "a lone entry of an idle service thread";

  // the thread ends right after its last entry, without its loop waiting again
  QMetaObject::invokeMethod(
      &inThread,
      [&] {
        log.Write("zuletzt");
        QThread::currentThread()->quit();
      },
      Qt::QueuedConnection);
  thread.wait();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(testkit::ServiceLogTextsOf(File()), (std::vector<std::string>{"allein", "zuletzt"}));
}

namespace {

// Polls Done without running the thread's events, up to 10 s: for a wait inside the application
// thread's own trim, where the service runs no events either.
bool PollWithoutEvents(const std::function<bool()>& Done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

// A trim's copy is synced while the application thread waits for the disk (up to seconds on a
// busy one); the entries that come meanwhile do not wait for it: they go into the file at once,
// so that a kill then loses none, and are copied over before the copy takes the file's place.
// A file that someone else changed meanwhile is not overwritten by the copy.
TEST_F(ServiceLogTest, WhileATrimIsSyncedEntriesGoInAtOnceAndAreCopiedOver) {
  // far enough above the limit that every entry trims
  const std::string before = MakeLogOfSize(13000, 1100000, nullptr);
  struct Case {
    const char* name;
    // runs on the application thread, in the sync of the first trim's copy; Write: an entry
    // handed over by this thread, kept for the expected file
    std::function<void(TServiceLog&, const std::function<void(const char*)>& Write)> during;
  };
  const Case cases[] = {
      {"handed over, the second at the batch age",
       [this](TServiceLog&, const std::function<void(const char*)>& Write) {
         Write("zwei");
         clock_.Advance(ServiceLogBatchAge);
         Write("drei");
       }},
      {"handed over by a service thread, which then waits",
       [](TServiceLog& Log, const std::function<void(const char*)>& Write) {
         QThread thread;
         QObject inThread;
         inThread.moveToThread(&thread);
         thread.start();
         std::optional<TServiceLogIdleHook> hook;
         QMetaObject::invokeMethod(
             &inThread,
             [&] {
               hook = Log.CloseBatchesWhenIdle();
               Write("zwei");
             },
             Qt::BlockingQueuedConnection);
         QMetaObject::invokeMethod(
             &inThread, [&] { hook.reset(); }, Qt::BlockingQueuedConnection);
         thread.quit();
         thread.wait();
       }},
      {"the file replaced by someone else", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(File(), before);
    TEntryByEntryLog expected{before};
    std::string untrimmed = before;  // what the file holds while the copy is synced
    TScopedApplication app;
    TServiceLog log(File().string(), clock_);
    std::mutex texts;  // the service thread's entries come from another thread
    const auto write = [&](const char* Text) {
      std::lock_guard lock(texts);
      const std::string stamp = DateTimeToStr(clock_.Now());
      expected.Write(stamp, Text);
      untrimmed += "\r\n" + stamp + " - " + Text;
      log.Write(Text);
    };
    int syncs = 0;
    bool inFile = false;
    {
      TScopedReplacementProbe probe([&](TReplacementStep Step, const std::string&) {
        if (Step != TReplacementStep::Syncing || syncs++ > 0) return;
        if (c.during) {
          c.during(log, write);
          inFile = PollWithoutEvents([&] { return ReadFile(File()) == untrimmed; });
        } else {
          WriteFile(File(), "\r\nfremd");
          expected.Bytes = untrimmed = "\r\nfremd";
          inFile = true;
        }
      });
      write("eins");
      QCoreApplication::sendPostedEvents();  // appends "eins", then trims
      QCoreApplication::sendPostedEvents();  // what was posted meanwhile: the next trim
    }
    ASSERT_EQ(syncs, c.during ? 2 : 1) << "the entries that came meanwhile are trimmed next";
    EXPECT_TRUE(inFile) << "the entries were in the file while the copy was synced";
    if (!c.during) {
      EXPECT_EQ(ReadFile(File()), "\r\nfremd") << "not overwritten by the copy";
      write("zwei");
      QCoreApplication::sendPostedEvents();
    }
    EXPECT_TRUE(SameBytes(ReadFile(File()), expected.Bytes));
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{ServiceLogFileBaseName});
  }
}

// A thread that hands over the entries of a batch the application thread has not got round to
// appends them, but leaves the trim, with its sync, to the application thread.
TEST_F(ServiceLogTest, AHandOverAppendsButLeavesTheTrimToTheApplicationThread) {
  const std::string before = MakeLogOfSize(20, 1000001, nullptr);
  WriteFile(File(), before);
  TEntryByEntryLog expected{before};
  std::string untrimmed = before;
  TScopedApplication app;  // whose events run only when the test says so
  TServiceLog log(File().string(), clock_);
  int syncs = 0;
  TScopedReplacementProbe probe([&](TReplacementStep Step, const std::string&) {
    if (Step == TReplacementStep::Syncing) ++syncs;
  });
  for (const char* text : {"eins", "zwei"}) {
    const std::string stamp = DateTimeToStr(clock_.Now());
    expected.Write(stamp, text);
    untrimmed += "\r\n" + stamp + " - " + text;
    log.Write(text);
    clock_.Advance(ServiceLogBatchAge);
  }
  EXPECT_EQ(ReadFile(File()), untrimmed) << "written by the hand-over";
  EXPECT_EQ(syncs, 0) << "but not trimmed by it";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(syncs, 1);
  EXPECT_TRUE(SameBytes(ReadFile(File()), expected.Bytes));
}

namespace {

// Reports Text in a program with an application object whose events never run again (as after
// the end of its event loop) and ends the program.
[[noreturn]] void ReportAndExit(const char* Text) {
  static int argc = 1;
  static char name[] = "log_test";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
  ReportToFile(Text);
  std::exit(0);
}

}  // namespace

TEST(ServiceLogDeathTest, WhatIsPendingAtExitIsWritten) {
  fs::create_directories(ServiceLogFileName().substr(0, ServiceLogFileName().rfind('/')));
  testkit::TServiceLogReader file(ServiceLogFileName());
  file.Mark();
  EXPECT_EXIT(ReportAndExit("zuletzt"), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(file.Take(), std::vector<std::string>{"zuletzt"});
}

TEST(ServiceLogProcess, FileNameFollowsEnvironmentAndExceptionsAreReported) {
  const char* dir = std::getenv("JUX_ADMIN_LOG_DIR");
  ASSERT_NE(dir, nullptr);
  fs::create_directories(dir);
  EXPECT_EQ(ServiceLogFileName(), std::string(dir) + "/juxAdminReport.txt");

  const size_t before = ReadFile(ServiceLogFileName()).size();  // what other tests left
  ReportExceptionToFile("TjuxA.ServiceStart: ",
                        std::make_exception_ptr(std::runtime_error("Port belegt")));
  ReportExceptionToFile("TjuxA.ServiceStop: ", std::make_exception_ptr(42));
  ReportExceptionToFile("TjuxA.ServiceCreate: ", nullptr);

  std::string content = ReadFile(ServiceLogFileName()).substr(before);
  std::regex expected(R"(\r\n[^\r\n]+ - TjuxA\.ServiceStart: Port belegt)"
                      R"(\r\n[^\r\n]+ - TjuxA\.ServiceStop: )"
                      R"(\r\n[^\r\n]+ - TjuxA\.ServiceCreate: )");
  EXPECT_TRUE(std::regex_match(content, expected)) << content;
}
