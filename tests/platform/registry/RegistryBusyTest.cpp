// A file that another program keeps locked longer than the busy time-out: the operations fail
// without changing anything, the first failed write and the first failed read are each reported
// once per file, saying which it was, and all works again once the lock is gone.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RegistryFileEdit.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/RegistryWrites.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class RegistryBusy : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    SetRegistryBusyTimeout(std::chrono::milliseconds(50));
  }

  // \K with "v" = "old" and the sub-key \K\Sub, in a file of its own.
  std::string MakeFile(const std::string& Name) {
    const std::string file = (Dir() / Name).string();
    SetEnv("JUX_REGISTRY_USER", file);
    TRegistry reg;
    EXPECT_TRUE(reg.OpenKey("\\K\\Sub", true));
    EXPECT_TRUE(reg.OpenKey("\\K", false));
    EXPECT_TRUE(reg.WriteString("v", "old"));
    return file;
  }
};

using testkit::kRegistryWrites;
using testkit::TRegistryOp;

const TRegistryOp kReads[] = {
    {"read", [](TRegistry& r) { return r.ReadString("v") == "old"; }},
    {"list", [](TRegistry& r) { return r.GetKeyNames() == std::vector<std::string>{"Sub"}; }},
    {"key exists", [](TRegistry& r) { return r.KeyExists("\\K\\Sub"); }},
};

// The report of a lock that stopped a read or a write of File.
std::string LockedReport(const std::string& File, const char* Failed) {
  return "TRegistry: Registrierungsdatei " + File +
         " ist von einem anderen Programm gesperrt; eine Einstellung konnte nicht " + Failed +
         " werden.";
}

TEST_F(RegistryBusy, ALockedFileFailsTheOperationsAndIsReportedOncePerFile) {
  const struct {
    const char* Begin;
    bool ReadsWait;
  } cases[] = {{"BEGIN IMMEDIATE", false}, {"BEGIN EXCLUSIVE", true}};
  int files = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Begin);
    const std::string file = MakeFile("locked-" + std::to_string(files++) + ".sqlite3");
    const std::string before = ReadFile(file);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    TRegistryFileLock lock(file, c.Begin);
    for (const TRegistryOp& op : kRegistryWrites) {
      EXPECT_FALSE(op.Run(reg)) << op.What;
      EXPECT_EQ(RegistryFailure(), "von einem anderen Programm gesperrt") << op.What;
    }
    for (const TRegistryOp& op : kReads) {
      EXPECT_EQ(op.Run(reg), !c.ReadsWait) << op.What;
      EXPECT_EQ(RegistryFailure(), c.ReadsWait ? "von einem anderen Programm gesperrt" : "")
          << op.What;
    }
    std::vector<std::string> expected{LockedReport(file, "gespeichert")};
    if (c.ReadsWait) expected.push_back(LockedReport(file, "gelesen"));
    EXPECT_EQ(TakeReports(), expected);

    lock.Release();
    EXPECT_EQ(ReadFile(file), before);
    for (const TRegistryOp& op : kReads)
      EXPECT_TRUE(op.Run(reg)) << op.What;
    for (const TRegistryOp& op : kRegistryWrites)
      EXPECT_TRUE(op.Run(reg)) << op.What;
    EXPECT_THAT(reg.GetKeyNames(), ElementsAre("New", "Other"));
    EXPECT_EQ(reg.ReadString("v"), "updated");
  }
}

// A write meets two locks: another writer's when it begins, a reader's when it commits. Both waits
// together end at the operation's one deadline; a wait counted anew for the second lock would
// keep the caller up to twice the time-out.
TEST_F(RegistryBusy, AWriteThatMeetsTwoLocksGivesUpAtItsOneDeadline) {
  const std::string file = MakeFile("two-locks.sqlite3");
  const std::string before = ReadFile(file);
  constexpr auto kTimeout = std::chrono::milliseconds(2000);
  SetRegistryBusyTimeout(kTimeout);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  // The reader stays until the write is over: the write can never commit.
  TRegistryFileLock reader(file, "BEGIN; SELECT count(*) FROM keys");
  TRegistryFileLock writer(file, "BEGIN IMMEDIATE");

  bool gotIn = false;
  const auto start = std::chrono::steady_clock::now();
  std::thread other([&] {
    std::this_thread::sleep_until(start + kTimeout / 2);
    writer.Release();
  });
  const bool written = reg.UpdateRaw("v", [&](std::optional<std::pair<uint32_t, std::string>>& V) {
    gotIn = true;
    V.emplace(REG_SZ, "new");
    return true;
  });
  const auto took = std::chrono::steady_clock::now() - start;
  other.join();

  EXPECT_TRUE(gotIn) << "the write got the lock the other writer let go";
  EXPECT_FALSE(written);
  EXPECT_LT(took, kTimeout + kTimeout / 4) << "a second wait would take up to half a time-out more";
  EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("gesperrt")));
  reader.Release();
  EXPECT_EQ(ReadFile(file), before);
}

TEST_F(RegistryBusy, ALockDoesNotHideALaterDamage) {
  const std::string file = MakeFile("locked-then-damaged.sqlite3");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  {
    TRegistryFileLock lock(file, "BEGIN IMMEDIATE");
    EXPECT_FALSE(reg.WriteString("v", "new"));
  }
  EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("gesperrt")));
  WriteFile(file, std::string(5000, 'x'));
  EXPECT_EQ(reg.ReadString("v"), std::nullopt);
  EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("beschädigt")));
}

// Another program that writes all the time and leaves the file free for a few milliseconds
// between its writes: each write gets in within one of those gaps, long before its time-out. A
// waiter that sleeps up to 100 ms between tries, as SQLite's own does, misses gap after gap and
// fails.
TEST_F(RegistryBusy, AWriterGetsInBetweenTheWritesOfABusyProgram) {
  const std::string file = MakeFile("busy.sqlite3");
  SetRegistryBusyTimeout(std::chrono::milliseconds(1000));
  std::atomic<bool> stop{false};
  std::atomic<int> held{0};
  std::thread other([&] {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file;
      sqlite3_close(db);
      held = 1;
      return;
    }
    while (!stop) {
      // It takes the lock back the moment the writer is done, and leaves gaps of its own.
      if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        continue;
      }
      ++held;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    sqlite3_close(db);
  });
  while (held == 0)
    std::this_thread::yield();
  int written = 0;
  for (int i = 0; i < 10; ++i) {
    TRegistry reg;
    written += reg.OpenKey("\\K", false) && reg.WriteString("v", std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the other takes it meanwhile
  }
  stop = true;
  other.join();
  EXPECT_EQ(written, 10);
  EXPECT_GE(held.load(), 5) << "the other program kept the file busy";
  EXPECT_THAT(TakeReports(), IsEmpty());
}

}  // namespace
