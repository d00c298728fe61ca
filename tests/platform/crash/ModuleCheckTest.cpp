// The module check: the build id of ELF files (also of damaged and foreign ones), and a loaded
// module against its own file, another build and files that are none.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/crash/ModuleCheck.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::string Self() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string State(TModuleState S) {
  switch (S) {
    case TModuleState::Intact:
      return "Intact";
    case TModuleState::Corrupt:
      return "Corrupt";
    case TModuleState::Unknown:
      return "Unknown";
  }
  return "?";
}

TEST(ModuleCheck, BuildIdOfThisProgramAsTheLoaderSeesIt) {
  const TModuleCheck m = CheckModuleOf(reinterpret_cast<const void*>(&Self));
  ASSERT_EQ(m.LoadedId.size(), 40u) << "the linker's SHA-1 build id";
  EXPECT_EQ(State(m.State), "Intact");
  EXPECT_EQ(m.File, Self());
  EXPECT_EQ(FileBuildId(Self()), m.LoadedId);
  // a library of the system: found by its path
  const TModuleCheck libc = CheckModuleOf(reinterpret_cast<const void*>(&std::getenv));
  EXPECT_NE(libc.File.find("libc"), std::string::npos) << libc.File;
  EXPECT_NE(State(libc.State), "Corrupt");
  // no module at all
  EXPECT_EQ(State(CheckModuleOf(nullptr).State), "Unknown");
}

TEST(ModuleCheck, FilesThatAreNotTheLoadedBuild) {
  const fs::path dir = testkit::TestDir();
  const std::string self = Self();
  const std::string bytes = testkit::ReadFile(self);
  ASSERT_GT(bytes.size(), 4096u);
  const std::string loaded = FileBuildId(self);
  ASSERT_FALSE(loaded.empty());

  // the same program with one byte of its build id changed: another build
  std::string flipped = bytes;
  bool changed = false;
  for (size_t pos = bytes.find(std::string("GNU\0", 4)); pos != std::string::npos && !changed;
       pos = bytes.find(std::string("GNU\0", 4), pos + 1)) {
    // the build id note: name "GNU\0" right after namesz 4, descsz 20, type 3
    if (pos >= 12 &&
        bytes.compare(pos - 12, 12, std::string("\4\0\0\0\24\0\0\0\3\0\0\0", 12)) == 0) {
      flipped[pos + 4] = static_cast<char>(flipped[pos + 4] ^ 0x5a);
      changed = true;
    }
  }
  ASSERT_TRUE(changed);

  struct TCase {
    const char* What;
    std::string Content;  // "-": no file
    const char* State;
  };
  const TCase cases[] = {
      {"the same file", bytes, "Intact"},
      {"another build", flipped, "Corrupt"},
      {"gone", "-", "Corrupt"},
      {"empty", "", "Corrupt"},
      {"text", "kein ELF\n", "Corrupt"},
      {"cut after the header", bytes.substr(0, 64), "Corrupt"},
      // only the build id is compared, not the whole content
      {"cut behind its notes", bytes.substr(0, bytes.size() / 2), "Intact"},
      {"program headers far outside",
       [&] {
         std::string s = bytes.substr(0, 4096);
         for (int i = 32; i < 40; ++i)
           s[static_cast<size_t>(i)] = '\x7f';  // e_phoff
         return s;
       }(),
       "Corrupt"},
      {"huge note sizes",
       [&] {
         std::string s = bytes;
         for (size_t pos = s.find(std::string("GNU\0", 4)); pos != std::string::npos;
              pos = s.find(std::string("GNU\0", 4), pos + 1))
           if (pos >= 8) s.replace(pos - 8, 4, "\xff\xff\xff\x7f", 4);  // descsz
         return s;
       }(),
       "Corrupt"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const fs::path file = dir / ("modul" + std::to_string(n++));
    if (c.Content != "-") testkit::WriteFile(file, c.Content);
    EXPECT_EQ(State(CheckModuleFile(loaded, file.string()).State), c.State) << c.What;
  }
  // nothing loaded to compare with: no judgement
  EXPECT_EQ(State(CheckModuleFile("", self).State), "Unknown");
}

}  // namespace
