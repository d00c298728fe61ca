// A file saved as one step (an INI or skin file, a crash report's copy) takes the place of what it
// replaces, and the replacements that earlier saves left when they were killed mid-way go with the
// next save, whatever the length of the file's name; one that another writer holds stays.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/system/Files.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

TEST(FileReplacement, ASaveRemovesWhatKilledSavesLeftButNotWhatAWriterHolds) {
  const fs::path dir = testkit::TestDir() / "replace";
  fs::create_directories(dir);
  const fs::path file = dir / "einstellungen.ini";
  ReplaceFileAtomically(file.string(), "alt\n");
  const fs::path left1 = dir / ".einstellungen.ini.~tmp0123abcd";
  const fs::path left2 = dir / ".einstellungen.ini.~tmpffff0000";
  const fs::path held = dir / ".einstellungen.ini.~tmp5555aaaa";
  const fs::path other = dir / ".andere.ini.~tmp0123abcd";  // another file's
  for (const fs::path& p : {left1, left2, held, other})
    std::ofstream(p) << "halb";
  const int holder = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  ReplaceFileAtomically(file.string(), "neu\n");
  EXPECT_EQ(testkit::ReadFile(file), "neu\n");
  EXPECT_FALSE(fs::exists(left1));
  EXPECT_FALSE(fs::exists(left2));
  EXPECT_TRUE(fs::exists(held)) << "a writer holds it";
  EXPECT_TRUE(fs::exists(other)) << "another file's";
  ::close(holder);
  std::size_t replacements = 0;
  for (const auto& e : fs::directory_iterator(dir))
    replacements += e.path().filename().string().rfind(".einstellungen.ini.~tmp", 0) == 0;
  EXPECT_EQ(replacements, 1u) << "only the one still held then";
}

// A save killed mid-way leaves its replacement behind; the next save of the file removes it, also
// where the name is too long for the replacement to be named after it. What is not such a
// replacement, and one that a writer still holds, stays.
TEST(FileReplacement, ASaveRemovesWhatAKilledSaveLeftWhateverTheNameLength) {
  constexpr int kKilled = 77;
  const std::vector<std::string> alike = {
      ".~tmp0123abc",
      ".~tmp0123abcd0",
      ".~tmp0123ABCD",
      ".~tmp0123abcg",
      "~tmp0123abcd",
      "x.~tmp0123abcd",
      ".~tmp0123abcd.ini",
      ".andere.ini.~tmp0123abcd",  // another file's
  };
  const fs::path base = testkit::TestDir();
  // the longest name that still has a form of its own is 241 bytes
  for (const std::size_t length :
       {std::size_t{20}, std::size_t{241}, std::size_t{242}, std::size_t{250}, std::size_t{255}}) {
    const fs::path dir = base / std::to_string(length);
    fs::create_directories(dir);
    const fs::path file = dir / (std::string(length - 4, 'n') + ".ini");
    ReplaceFileAtomically(file.string(), "alt\n");
    for (const std::string& name : alike)
      std::ofstream(dir / name) << "fremd";

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      SetReplacementProbe([](TReplacementStep Step, const std::string&) {
        if (Step == TReplacementStep::Syncing) ::_exit(kKilled);
      });
      ReplaceFileAtomically(file.string(), std::string(2 << 20, 'k'));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kKilled) << length;
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(dir))
      before.insert(e.path().filename().string());
    ASSERT_EQ(before.size(), alike.size() + 2) << length << ": the file and the killed save's";

    {
      // a writer of the same file that is still at it
      TFileReplacement live(file.string());
      ReplaceFileAtomically(file.string(), "neu\n");
      EXPECT_EQ(testkit::ReadFile(file), "neu\n") << length;
      std::set<std::string> after;
      for (const auto& e : fs::directory_iterator(dir))
        after.insert(e.path().filename().string());
      std::set<std::string> expected(alike.begin(), alike.end());
      expected.insert(file.filename().string());
      ASSERT_EQ(after.size(), expected.size() + 1) << length << ": the live writer's stays";
      for (const std::string& name : expected)
        EXPECT_TRUE(after.count(name)) << length << ": " << name;
    }
  }
}

// Two writers of one file at once: while one puts its replacement in place, the other's removal of
// leftovers finds it still held, and both saves succeed.
TEST(FileReplacement, AReplacementBeingPutInPlaceIsNotTakenForALeftover) {
  const fs::path dir = testkit::TestDir() / "together";
  fs::create_directories(dir);
  const fs::path file = dir / "skin.ini";
  int removedMeanwhile = -1;
  SetReplacementProbe([&](TReplacementStep Step, const std::string&) {
    if (Step != TReplacementStep::Renaming || removedMeanwhile >= 0) return;
    removedMeanwhile = RemoveAbandonedReplacements(file.string());  // the other writer's look
  });
  EXPECT_NO_THROW(ReplaceFileAtomically(file.string(), "eins\n"));
  SetReplacementProbe({});
  EXPECT_EQ(removedMeanwhile, 0);
  EXPECT_EQ(testkit::ReadFile(file), "eins\n");
}
