// A file saved as one step (an INI or skin file, a crash report's copy) takes the place of what it
// replaces, and the replacements that earlier saves left when they were killed mid-way go with the
// next save; one that another writer holds stays.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
