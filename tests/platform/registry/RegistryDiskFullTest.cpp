// The registry on a full disk: writes fail and say why, once per file, and leave the file as it
// was; a new file that cannot be made is not left behind, neither empty nor half.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RegistryDiskFull.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/RegistryWrites.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Lists the entries directly in Folder, without recursing, in the order the directory iterator
// yields them; the callers only compare against one entry or none, so that order does not matter.
std::vector<std::string> FileNames(const fs::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder))
    names.push_back(entry.path().filename().string());
  return names;
}

class RegistryDiskFull : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    InstallRegistryDiskFull();  // before the registry opens this test's files
  }
};

using testkit::kRegistryWrites;
using testkit::TRegistryOp;

// The first block writes \K\Sub and v = "old" and closes its TRegistry before the file's bytes are
// taken, so every later byte comparison is against a closed, settled file.
TEST_F(RegistryDiskFull, WritesFailNamingTheFullDiskOnceAndChangeNothing) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K\\Sub", true));
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    ASSERT_TRUE(reg.WriteString("v", "old"));
  }
  const std::string before = ReadFile(UserFile());
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  {
    TRegistryDiskFull full;
    // Every write in kRegistryWrites must fail with the disk-full reason, while the two reads
    // after the loop still succeed.
    for (const TRegistryOp& write : kRegistryWrites) {
      EXPECT_FALSE(write.Run(reg)) << write.What;
      EXPECT_EQ(RegistryFailure(), "Datenträger voll") << write.What;
    }
    EXPECT_EQ(reg.ReadString("v"), "old");  // reading needs no room
    EXPECT_THAT(reg.GetKeyNames(), ElementsAre("Sub"));
    // A successful read leaves no failure text behind, even right after failed writes.
    EXPECT_EQ(RegistryFailure(), "");
  }
  // Many failed writes give exactly one report for this file, and it names the full disk.
  EXPECT_THAT(TakeReports(), ElementsAre("TRegistry: Registrierungsdatei " + UserFile() +
                                         " kann nicht geschrieben werden (Datenträger voll); "
                                         "eine Einstellung konnte nicht gespeichert werden."));
  EXPECT_EQ(ReadFile(UserFile()), before);
  EXPECT_THAT(FileNames(Dir()), ElementsAre("user.sqlite3")) << "no journal is left";

  // Once the disk has room again, the same TRegistry writes without reopening, and ends with the
  // sub-keys and value the list of writes produces.
  for (const TRegistryOp& write : kRegistryWrites)
    EXPECT_TRUE(write.Run(reg)) << write.What;
  EXPECT_THAT(reg.GetKeyNames(), ElementsAre("New", "Other"));
  EXPECT_EQ(reg.ReadString("v"), "updated");
}

// The writes that bring a missing file into being.
const TRegistryOp kCreatingWrites[] = {
    {"root value", [](TRegistry& r) { return r.WriteString("v", "x"); }},
    {"open creating", [](TRegistry& r) { return r.OpenKey("Software\\Zolm", true); }},
    {"create key", [](TRegistry& r) { return r.CreateKey("Software"); }},
};

// Each creating write gets a numbered folder of its own, so a leftover from one case cannot hide a
// leftover in the next.
TEST_F(RegistryDiskFull, ANewFileThatCannotBeMadeIsNotLeftBehind) {
  int files = 0;
  for (const TRegistryOp& write : kCreatingWrites) {
    SCOPED_TRACE(write.What);
    const fs::path folder = Dir() / std::to_string(files++);
    const std::string file = (folder / "zolm" / "registry.sqlite3").string();
    SetEnv("JUX_REGISTRY_USER", file);
    {
      TRegistryDiskFull full;
      // Two rounds with a fresh TRegistry each still give just one report: the report is kept once
      // per file path, not once per object.
      for (int round = 0; round < 2; ++round) {
        TRegistry reg;
        EXPECT_FALSE(write.Run(reg));
        EXPECT_EQ(RegistryFailure(), "Datenträger voll");
      }
    }
    EXPECT_THAT(TakeReports(), ElementsAre("TRegistry: Registrierungsdatei " + file +
                                           " kann nicht angelegt werden: Datenträger voll"));
    EXPECT_FALSE(fs::exists(file));
    // The zolm folder must still exist here, or the directory iterator would throw; only the file
    // and any partial journal must be gone.
    EXPECT_THAT(FileNames(folder / "zolm"), IsEmpty()) << "nothing half made";

    TRegistry reg;
    EXPECT_TRUE(write.Run(reg));
    EXPECT_TRUE(fs::exists(file));
  }
}

}  // namespace
