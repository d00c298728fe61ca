// The files behind the roots: where they are, when they come into being, with what modes, and
// what a damaged one does.

#include <sys/stat.h>

#include <thread>

#include "tests/support/RegistryFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace {

class RegistryFiles : public RegistryTest {};

// Masks with 07777 to keep the permission, setuid, setgid and sticky bits and drop the file-type
// bits; if stat fails, the zero-initialised struct makes the result 0, so the mode check fails as
// well.
mode_t ModeOf(const fs::path& Path) {
  struct stat st {};
  EXPECT_EQ(::stat(Path.c_str(), &st), 0) << Path;
  return st.st_mode & 07777;
}

// Every reading operation on the open key (or root) of Reg; none may find anything.
void ExpectNothingReadable(TRegistry& Reg) {
  EXPECT_FALSE(Reg.KeyExists("Software"));
  EXPECT_THAT(Reg.GetKeyNames(), IsEmpty());
  EXPECT_FALSE(Reg.HasSubKeys());
  EXPECT_THAT(Reg.GetValueNames(), IsEmpty());
  EXPECT_FALSE(Reg.ValueExists("v"));
  EXPECT_EQ(Reg.GetDataType("v"), std::nullopt);
  EXPECT_EQ(Reg.GetDataSize("v"), std::nullopt);
  EXPECT_EQ(Reg.ReadRaw("v"), std::nullopt);
  EXPECT_EQ(Reg.ReadString("v"), std::nullopt);
  EXPECT_EQ(Reg.ReadInteger("v"), std::nullopt);
  EXPECT_EQ(Reg.ReadBool("v"), std::nullopt);
  EXPECT_EQ(Reg.ReadFloat("v"), std::nullopt);
  EXPECT_EQ(Reg.ReadDateTime("v"), std::nullopt);
  EXPECT_EQ(Reg.ReadBinaryData("v"), std::nullopt);
  EXPECT_EQ(Reg.ReadMultiSz("v"), std::nullopt);
}

// Worked cases: a non-empty JUX_REGISTRY_USER is used as it is; when it is unset or empty, an
// absolute XDG_CONFIG_HOME gives "/x/cfg/zolm/registry.sqlite3"; an empty or relative one falls
// back to HOME, giving "/h/.config/zolm/registry.sqlite3". An unset or empty JUX_REGISTRY_MACHINE
// gives "/var/lib/zolm/registry.sqlite3".
TEST_F(RegistryFiles, PathsComeFromTheEnvironment) {
  struct Case {
    const char* User;  // nullptr = unset
    const char* Xdg;
    const char* Home;
    const char* Machine;
    std::string UserPath;
    std::string MachinePath;
  } cases[] = {
      {"/u/reg.db", "/x", "/h", "/m/reg.db", "/u/reg.db", "/m/reg.db"},
      {nullptr, "/x/cfg", "/h", nullptr, "/x/cfg/zolm/registry.sqlite3",
       "/var/lib/zolm/registry.sqlite3"},
      {"", nullptr, "/h", "", "/h/.config/zolm/registry.sqlite3", "/var/lib/zolm/registry.sqlite3"},
      {nullptr, "", "/h", nullptr, "/h/.config/zolm/registry.sqlite3",
       "/var/lib/zolm/registry.sqlite3"},
      {nullptr, "relative", "/h", nullptr, "/h/.config/zolm/registry.sqlite3",
       "/var/lib/zolm/registry.sqlite3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.UserPath);
    // Applies nullptr as "unset", so each case controls all four variables and leaves none from
    // the previous case.
    auto set = [](const char* name, const char* value) {
      value ? SetEnv(name, value) : UnsetEnv(name);
    };
    set("JUX_REGISTRY_USER", c.User);
    set("XDG_CONFIG_HOME", c.Xdg);
    set("HOME", c.Home);
    set("JUX_REGISTRY_MACHINE", c.Machine);
    EXPECT_EQ(RegistryFilePath(TRegRoot::CurrentUser), c.UserPath);
    EXPECT_EQ(RegistryFilePath(TRegRoot::LocalMachine), c.MachinePath);
  }
}

// One TRegistry object follows the variable between operations; b does not exist at the first
// read, so that read finds nothing instead of reading a.
TEST_F(RegistryFiles, ThePathIsTakenAnewForEveryOperation) {
  const std::string a = (Dir() / "a.sqlite3").string();
  const std::string b = (Dir() / "b.sqlite3").string();
  TRegistry reg;
  SetEnv("JUX_REGISTRY_USER", a);
  ASSERT_TRUE(reg.WriteString("v", "in a"));
  SetEnv("JUX_REGISTRY_USER", b);
  EXPECT_EQ(reg.ReadString("v"), std::nullopt);
  ASSERT_TRUE(reg.WriteString("v", "in b"));
  SetEnv("JUX_REGISTRY_USER", a);
  EXPECT_EQ(reg.ReadString("v"), "in a");
  SetEnv("JUX_REGISTRY_USER", b);
  EXPECT_EQ(reg.ReadString("v"), "in b");
}

// other.sqlite3 is written first, so that its copy can later replace the user file.
TEST_F(RegistryFiles, AFileReplacedOrRemovedIsNoticed) {
  const std::string other = (Dir() / "other.sqlite3").string();
  TRegistry reg;
  SetEnv("JUX_REGISTRY_USER", other);
  ASSERT_TRUE(reg.WriteString("v", "other"));
  SetEnv("JUX_REGISTRY_USER", UserFile());
  ASSERT_TRUE(reg.WriteString("v", "first"));

  // After removal, a read finds nothing and must not bring the file back; the next write creates
  // it anew.
  fs::remove(UserFile());
  EXPECT_EQ(reg.ReadString("v"), std::nullopt);
  EXPECT_FALSE(fs::exists(UserFile()));
  ASSERT_TRUE(reg.WriteString("v", "second"));
  EXPECT_EQ(reg.ReadString("v"), "second");

  // Copying to ".new" and renaming puts a different file under the same path; the read must see
  // the new contents, and the final check shows the write went to the replacement rather than to
  // other.sqlite3.
  fs::copy_file(other, UserFile() + ".new");
  fs::rename(UserFile() + ".new", UserFile());
  EXPECT_EQ(reg.ReadString("v"), "other");
  ASSERT_TRUE(reg.WriteString("w", "after"));
  SetEnv("JUX_REGISTRY_USER", other);
  EXPECT_EQ(reg.ReadString("w"), std::nullopt);  // the copy was written, not the original
}

// Both roots point into a folder that does not exist; every open, read and delete must fail or
// find nothing without creating the folder.
TEST_F(RegistryFiles, ReadingCreatesNeitherFileNorFolderNorKey) {
  const fs::path folder = Dir() / "not" / "there";
  SetEnv("JUX_REGISTRY_USER", (folder / "user.sqlite3").string());
  SetEnv("JUX_REGISTRY_MACHINE", (folder / "machine.sqlite3").string());
  for (TRegRoot root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
    TRegistry reg;  // KEY_ALL_ACCESS: even an open with write access only reads
    reg.SetRootKey(root);
    EXPECT_FALSE(reg.OpenKey("Software", false));
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software"));
    ExpectNothingReadable(reg);
    ASSERT_TRUE(reg.OpenKey("\\", false));  // the root always exists
    ExpectNothingReadable(reg);
    EXPECT_FALSE(reg.DeleteKey("Software"));
    EXPECT_FALSE(reg.DeleteValue("v"));
  }
  EXPECT_FALSE(fs::exists(Dir() / "not"));

  // An existing file gains no keys from reading either.
  {
    TRegistry reg;
    ASSERT_TRUE(reg.WriteString("v", "x"));
  }
  // The second part uses the default user file, which holds only the root value; reads and failed
  // opens of missing keys must leave its bytes unchanged.
  const std::string before = ReadFile(UserFile());
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("New\\Sub", false));
  EXPECT_FALSE(reg.OpenKeyReadOnly("New"));
  EXPECT_FALSE(reg.KeyExists("New"));
  EXPECT_FALSE(reg.DeleteKey("New"));
  EXPECT_THAT(reg.GetKeyNames(), IsEmpty());
  EXPECT_EQ(ReadFile(UserFile()), before);
}

// Expected modes are 0700 for the user's new folders and 0600 for the user's file, 0755 and 0644
// for the machine's, whatever the umask.
TEST_F(RegistryFiles, CreatedFilesAndFoldersGetTheirModes) {
  const fs::path userFile = Dir() / "u1" / "u2" / "user.sqlite3";
  const fs::path machineFile = Dir() / "m1" / "machine.sqlite3";
  SetEnv("JUX_REGISTRY_USER", userFile.string());
  SetEnv("JUX_REGISTRY_MACHINE", machineFile.string());
  // Dir() is set to 0755 beforehand so the last check can show that an existing folder keeps its
  // mode.
  fs::permissions(Dir(), fs::perms(0755));
  // The modes must not depend on the umask: a lax one must not widen the user's files, a strict
  // one must not hide the machine's.
  mode_t old = ::umask(0);
  TRegistry user;
  bool userWritten = user.WriteString("v", "x");
  ::umask(077);
  TRegistry machine;
  machine.SetRootKey(TRegRoot::LocalMachine);
  bool machineWritten = machine.WriteString("v", "x");
  ::umask(old);
  ASSERT_TRUE(userWritten);
  ASSERT_TRUE(machineWritten);

  EXPECT_EQ(ModeOf(Dir() / "u1"), 0700u);
  EXPECT_EQ(ModeOf(Dir() / "u1" / "u2"), 0700u);
  EXPECT_EQ(ModeOf(userFile), 0600u);
  EXPECT_EQ(ModeOf(Dir() / "m1"), 0755u);
  EXPECT_EQ(ModeOf(machineFile), 0644u);
  EXPECT_EQ(ModeOf(Dir()), 0755u);  // existing folders are left as they are
}

// An empty file reads as an empty registry; the first successful write lays out its tables.
TEST_F(RegistryFiles, AnEmptyFileIsAnEmptyRegistry) {
  WriteFile(UserFile(), "");
  TRegistry reg;
  ExpectNothingReadable(reg);
  // Writes that fail (and so roll back the tables they laid out) leave it that way.
  EXPECT_FALSE(reg.DeleteValue("v"));
  EXPECT_FALSE(reg.DeleteKey("Software"));
  ExpectNothingReadable(reg);
  ASSERT_TRUE(reg.OpenKey("Software", true));
  ASSERT_TRUE(reg.WriteString("v", "x"));
  EXPECT_EQ(reg.ReadString("v"), "x");
}

// What names the case and its target file; Make builds the damaged target, from the good file
// where it needs one.
struct TDamage {
  const char* What;
  std::function<void(const fs::path& Good, const fs::path& Target)> Make;
};

TEST_F(RegistryFiles, ADamagedFileGivesDefaultsAndOneReport) {
  // A real registry file to damage.
  const fs::path good = Dir() / "good.sqlite3";
  SetEnv("JUX_REGISTRY_USER", good.string());
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Zolm", true));
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(reg.WriteString("v" + std::to_string(i), "x"));
  }
  // Copies Good's bytes, overwrites With.size() bytes at Offset, and writes the result to Target;
  // the ASSERT only leaves the lambda, so a short file still lets the case run and fail its
  // checks.
  auto patch = [](const fs::path& Good, const fs::path& Target, size_t Offset,
                  const std::string& With) {
    std::string bytes = ReadFile(Good);
    ASSERT_GE(bytes.size(), Offset + With.size());
    bytes.replace(Offset, With.size(), With);
    WriteFile(Target, bytes);
  };
  // Fixed bytes computed from the index, so every run damages the file in the same way.
  std::string garbage;
  for (int i = 0; i < 3000; ++i)
    garbage += static_cast<char>((i * 7919) >> 3);

  const TDamage damages[] = {
      {"garbage", [&](const fs::path&, const fs::path& t) { WriteFile(t, garbage); }},
      {"text", [&](const fs::path&, const fs::path& t) { WriteFile(t, "[Software]\nv=x\n"); }},
      {"schema page overwritten",
       [&](const fs::path& g, const fs::path& t) { patch(g, t, 100, garbage); }},
      {"unknown format version",
       [&](const fs::path& g, const fs::path& t) {
         patch(g, t, 60, std::string("\0\0\0\x07", 4));  // PRAGMA user_version
       }},
      {"a folder", [&](const fs::path&, const fs::path& t) { fs::create_directories(t / "x"); }},
  };
  // Each damage is built separately for each root, with a "u-" or "m-" prefix, so the two roots
  // never share a target or its report state.
  for (const TRegRoot root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
    for (const auto& d : damages) {
      SCOPED_TRACE(d.What);
      const fs::path target =
          Dir() / (std::string(root == TRegRoot::CurrentUser ? "u-" : "m-") + d.What);
      d.Make(good, target);
      SetEnv(root == TRegRoot::CurrentUser ? "JUX_REGISTRY_USER" : "JUX_REGISTRY_MACHINE",
             target.string());
      const bool isFolder = fs::is_directory(target);
      // A folder has no bytes to compare; only its staying a folder is checked later.
      const std::string before = isFolder ? "" : ReadFile(target);

      // Two rounds with fresh objects: every read, open, write, create and delete must fail, and
      // the whole case must give a single report.
      for (int round = 0; round < 2; ++round) {
        TRegistry reg;
        reg.SetRootKey(root);
        ExpectNothingReadable(reg);
        EXPECT_FALSE(reg.OpenKey("Software\\Zolm", false));
        EXPECT_FALSE(reg.OpenKey("Software\\Zolm", true));
        EXPECT_FALSE(reg.OpenKeyReadOnly("Software"));
        EXPECT_FALSE(reg.WriteString("v", "x"));
        EXPECT_FALSE(reg.WriteInteger("i", 1));
        EXPECT_FALSE(reg.CreateKey("New"));
        EXPECT_FALSE(reg.DeleteKey("Software"));
        EXPECT_FALSE(reg.DeleteValue("v"));
      }
      auto reports = TakeReports();
      ASSERT_THAT(reports, SizeIs(1));
      EXPECT_THAT(reports[0], StartsWith("TRegistry: "));
      EXPECT_THAT(reports[0], HasSubstr(target.string()));
      if (isFolder)
        EXPECT_TRUE(fs::is_directory(target));
      else
        EXPECT_EQ(ReadFile(target), before);  // left for the user to rescue
    }
  }
}

// Two damaged paths, visited in turn over three rounds, give two reports, one per path, in the
// order they were first met.
TEST_F(RegistryFiles, ADamagedFileIsReportedOncePerPathAndRecoveredFrom) {
  const fs::path first = Dir() / "first.sqlite3";
  const fs::path second = Dir() / "second.sqlite3";
  WriteFile(first, std::string(5000, 'x'));
  WriteFile(second, std::string(5000, 'y'));
  for (int round = 0; round < 3; ++round) {
    for (const auto& path : {first, second}) {
      SetEnv("JUX_REGISTRY_USER", path.string());
      TRegistry reg;
      EXPECT_EQ(reg.ReadString("v"), std::nullopt);
      EXPECT_FALSE(reg.WriteString("v", "x"));
    }
  }
  auto reports = TakeReports();
  ASSERT_THAT(reports, SizeIs(2));
  EXPECT_THAT(reports[0], HasSubstr(first.string()));
  EXPECT_THAT(reports[1], HasSubstr(second.string()));

  // Once the file is gone, the registry works again (and says nothing more about that path).
  fs::remove(second);
  TRegistry reg;
  ASSERT_TRUE(reg.WriteString("v", "fresh"));
  EXPECT_EQ(reg.ReadString("v"), "fresh");
  // Damage written again at the same path makes reads fail again.
  WriteFile(second, std::string(5000, 'z'));
  EXPECT_EQ(reg.ReadString("v"), std::nullopt);
}

// Four workers, two per root, each with its own TRegistry and value prefix, write and read back
// 150 integers under Shared; after the joins, each root holds 2 × 150 = 300 values.
TEST_F(RegistryFiles, TwoThreadsShareTheRootsSafely) {
  constexpr int kValues = 150;
  auto work = [](const std::string& prefix, TRegRoot root, bool* ok) {
    TRegistry reg;
    reg.SetRootKey(root);
    *ok = reg.OpenKey("Shared", true);
    // Stops at the first failed write, read-back or listing, leaving that worker's flag false.
    for (int i = 0; i < kValues && *ok; ++i) {
      *ok = reg.WriteInteger(prefix + std::to_string(i), i) &&
            reg.ReadInteger(prefix + std::to_string(i)) == i && !reg.GetValueNames().empty();
    }
  };
  // Each worker writes only its own element, and all are read after the joins; the main thread
  // runs the fourth worker itself.
  bool ok[4] = {};
  std::thread t1(work, "a", TRegRoot::CurrentUser, &ok[0]);
  std::thread t2(work, "b", TRegRoot::CurrentUser, &ok[1]);
  std::thread t3(work, "c", TRegRoot::LocalMachine, &ok[2]);
  work("d", TRegRoot::LocalMachine, &ok[3]);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_THAT(ok, ::testing::Each(true));
  for (TRegRoot root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
    TRegistry reg;
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey("Shared", false));
    EXPECT_THAT(reg.GetValueNames(), SizeIs(2 * kValues));
  }
}

}  // namespace
