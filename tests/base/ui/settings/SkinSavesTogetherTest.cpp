// Skin saves of several programs at once: each one reads, changes and replaces the file under the
// file's lock, so no save replaces the file with a version made before another's; and what a
// save that cannot be made leaves.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/SysInfo.h"
#include "base/core/zolmMeminifiles.h"
#include "base/ui/SkinSettings.h"
#include "platform/system/Files.h"
#include "tests/base/ui/settings/SkinTestSupport.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TestFiles.h"

namespace {

class SkinSaves : public SkinTest {
 protected:
  // A save that could not have the lock said so, once, and left the file with Theirs.
  void ExpectSaidItCouldNotLock(const char* What, const std::string& Theirs) {
    const std::vector<std::string> texts = CapturedTexts();
    ASSERT_EQ(texts.size(), 1u) << What;
    EXPECT_NE(texts[0].find("kann nicht gesperrt werden"), std::string::npos) << texts[0];
    ClearCapturedReports();
    EXPECT_EQ(SkinFileText(), Theirs) << What;
  }
};

// The skin name in the user's own form of the main setting ("MainSetting--<user>") in File; ""
// without it.
std::string SavedName(const fs::path& File, const std::string& User) {
  TzolmMemIniFile ini(File.string());
  return ini.ReadString(std::string(kSkinMainSetting) + "--" + User, "SKIN_Name", "");
}

// A forked program of user User that runs Saves and ends with 0 when every save said true.
pid_t ForkSaving(const std::string& User, const std::function<bool()>& Saves) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    sWinUserName = User;
    ::_exit(Saves() ? 0 : 1);
  }
  return pid;
}

// Whether the forked program ended with 0.
bool EndedWell(pid_t Pid) {
  int status = 0;
  return ::waitpid(Pid, &status, 0) == Pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One program has read the file and is about to put its version in place when another saves: the
// other waits for it and starts from its version.
TEST_F(SkinSaves, ASaveWhileAnotherIsUnderWayStartsFromThatOnesVersion) {
  WriteSkinFile("[MainSetting]\r\nChangeColor=1\r\n");
  int atRename[2];
  int goOn[2];
  ASSERT_EQ(::pipe(atRename), 0);
  ASSERT_EQ(::pipe(goOn), 0);
  const pid_t first = ForkSaving("anna", [&] {
    SetReplacementProbe([&](TReplacementStep Step, const std::string&) {
      if (Step != TReplacementStep::Renaming) return;
      char c = 'r';
      [[maybe_unused]] const ssize_t said = ::write(atRename[1], &c, 1);
      [[maybe_unused]] const ssize_t heard = ::read(goOn[0], &c, 1);
    });
    return SetSkinParams(1, 2, 3, "Erster", false, false);
  });
  char c = 0;
  ASSERT_EQ(::read(atRename[0], &c, 1), 1);
  // The second one says when it finds the lock taken: its lock's clock is asked again then.
  int waiting[2];
  ASSERT_EQ(::pipe(waiting), 0);
  const pid_t second = ForkSaving("bert", [&] {
    ::close(waiting[0]);
    int asked = 0;
    SetFileLockClock([&] {
      if (++asked == 2) {
        char w = 'w';
        [[maybe_unused]] const ssize_t said = ::write(waiting[1], &w, 1);
      }
      return std::chrono::steady_clock::now();
    });
    return SetSkinParams(4, 5, 6, "Zweiter", false, false);
  });
  ::close(waiting[1]);
  // until it waits for the first one's lock, or has ended without (the pipe's end); one that
  // waits without asking its clock would wait past its patience
  pollfd said{waiting[0], POLLIN, 0};
  const bool heard = ::poll(&said, 1, 10000) == 1;
  const bool ended = heard && ::read(waiting[0], &c, 1) != 1;
  ::close(waiting[0]);
  EXPECT_TRUE(heard) << "the second save waits for the lock within its patience";
  EXPECT_FALSE(ended) << "the second save waits for the first one";
  ASSERT_EQ(::write(goOn[1], &c, 1), 1);
  EXPECT_TRUE(EndedWell(first));
  EXPECT_TRUE(EndedWell(second));
  for (const int fd : {atRename[0], atRename[1], goOn[0], goOn[1]})
    ::close(fd);
  EXPECT_EQ(SavedName(SkinFile(), "anna"), "Erster");
  EXPECT_EQ(SavedName(SkinFile(), "bert"), "Zweiter");
  TzolmMemIniFile ini(SkinFile().string());
  EXPECT_TRUE(ini.ReadBool("MainSetting", "ChangeColor", false));
}

// Programs of four users, each saving its own section again and again, all at once.
TEST_F(SkinSaves, ProgramsSavingAtOnceKeepEveryUsersLastSave) {
  constexpr int kPrograms = 4;
  constexpr int kSaves = 30;
  WriteSkinFile("[MainSetting]\r\nChangeColor=1\r\n");
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> programs;
  for (int p = 0; p < kPrograms; ++p) {
    programs.push_back(ForkSaving("nutzer" + std::to_string(p), [&] {
      ::close(start[1]);
      char c;
      [[maybe_unused]] const ssize_t go = ::read(start[0], &c, 1);  // all start at once
      bool all = true;
      for (int i = 0; i < kSaves; ++i)
        all = SetSkinParams(static_cast<uint8_t>(i), 0, 0, "Skin" + std::to_string(i), false,
                            false) &&
              all;
      return all;
    }));
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t pid : programs)
    EXPECT_TRUE(EndedWell(pid)) << "every save said true";
  for (int p = 0; p < kPrograms; ++p)
    EXPECT_EQ(SavedName(SkinFile(), "nutzer" + std::to_string(p)),
              "Skin" + std::to_string(kSaves - 1))
        << "nutzer" << p;
}

// The two saving operations, to be run where there is no skin file yet.
struct TSaveCase {
  const char* What;
  std::function<bool()> Save;
};
const TSaveCase kSaves[] = {
    {"SetSkinParams", [] { return SetSkinParams(1, 2, 3, "Ocean", false, false); }},
    {"CheckBoxAktivClick_", [] { return CheckBoxAktivClick_(true); }},
};

// The file is made empty to be locked; a save that could not write leaves none behind, which
// would count as a skin file for readers.
TEST_F(SkinSaves, ASaveThatFailsLeavesNoFileWhereThereWasNone) {
  for (const TSaveCase& c : kSaves) {
    ASSERT_FALSE(fs::exists(SkinFile()));
    {
      const testkit::TFileSizeLimit full(16);
      EXPECT_FALSE(c.Save()) << c.What;
    }
    EXPECT_FALSE(CapturedTexts().empty()) << c.What << ": the failure is reported";
    ClearCapturedReports();
    EXPECT_FALSE(fs::exists(SkinFile())) << c.What;
    std::vector<std::string> list;
    EXPECT_FALSE(GetListOfSkinsFromIni(list)) << c.What;
    // and with room, it saves
    EXPECT_TRUE(c.Save()) << c.What;
    EXPECT_TRUE(fs::exists(SkinFile())) << c.What;
    fs::remove(SkinFile());
  }
}

// Others that keep replacing the file keep a save from it only for the lock's patience: then it
// says so and returns false, rather than saving over what they wrote.
TEST_F(SkinSaves, ASaveThatOthersKeepFromTheFileFailsAndSaysSo) {
  const std::string theirs = "[MainSetting--bert]\r\nSKIN_Name=Wald\r\n";
  std::chrono::steady_clock::time_point now{};
  int replaced = 0;
  SetFileLockClock([&] { return now; });
  SetFileLockProbe([&](const std::string& Path) {
    now += std::chrono::milliseconds(kFileLockPatience) / 10;
    ++replaced;
    const fs::path next = fs::path(Path).parent_path() / "anderes-programm";
    testkit::WriteFile(next, theirs);
    fs::rename(next, Path);
  });
  for (const TSaveCase& c : kSaves) {
    WriteSkinFile(theirs);
    replaced = 0;
    EXPECT_FALSE(c.Save()) << c.What;
    EXPECT_GE(replaced, 10) << c.What << ": for the whole patience";
    ExpectSaidItCouldNotLock(c.What, theirs);
  }
  SetFileLockProbe({});
  SetFileLockClock({});
}

// Another program holds the lock and does not let go (its user has a question open): a save
// waits for it only for the lock's patience, then says so and returns false, instead of freezing
// this program until the other lets go.
TEST_F(SkinSaves, ASaveThatAnotherHoldsTheFileFromFailsAfterThePatience) {
  const std::string theirs = "[MainSetting--bert]\r\nSKIN_Name=Wald\r\n";
  std::chrono::steady_clock::time_point now{};
  SetFileLockClock([&] { return now += std::chrono::milliseconds(kFileLockPatience) / 20; });
  for (const TSaveCase& c : kSaves) {
    WriteSkinFile(theirs);
    // the other program's lock: one of its own on the file
    const int held = ::open(SkinFile().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A save that waited as long as the lock is held would only end once this lets go, after
    // 3 s, and then save.
    std::atomic<bool> returned{false};
    std::thread letGo([&returned, held] {
      for (int i = 0; i < 300 && !returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::close(held);
    });
    const bool saved = c.Save();
    returned = true;
    letGo.join();
    EXPECT_FALSE(saved) << c.What;
    ExpectSaidItCouldNotLock(c.What, theirs);
  }
  SetFileLockClock({});
}

}  // namespace
