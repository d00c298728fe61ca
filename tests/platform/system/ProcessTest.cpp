// Finding processes by program file name: through a fake list, a fake /proc tree, and the real
// /proc with this test program itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/core/SysInfo.h"
#include "platform/system/LinuxSystemApi.h"
#include "platform/system/ProgramPath.h"
#include "tests/platform/system/TestUtil.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/TestFiles.h"

using systest::TFakeSystemApi;
using systest::TScopedSystemApi;
using systest::TTempDir;
using testkit::WriteFile;

namespace {

std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MixedCase(std::string s) {
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>(i % 2 ? std::toupper(static_cast<unsigned char>(s[i]))
                                   : std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}

}  // namespace

// Beside the type, where the standard algorithms and GoogleTest look for them.
bool operator==(const TProcessEntry& a, const TProcessEntry& b) {
  return a.Pid == b.Pid && a.Name == b.Name;
}
std::ostream& operator<<(std::ostream& os, const TProcessEntry& e) {
  return os << e.Pid << ":" << e.Name;
}

TEST(ProcessLookup, ByNameFromAFakeList) {
  TFakeSystemApi fake;
  fake.ProcessList = {{100, "bash"},         {200, "juxAdmin.exe"}, {300, "webadmin.exe"},
                      {400, "LONGPR~1.EXE"}, {500, "Übersi~1.exe"}, {600, "kworker/0:1"}};
  TScopedSystemApi scoped(fake);
  struct TCase {
    const char* ExeName;
    int32_t Pid;
  };
  const TCase cases[] = {
      {"ADMIN.EXE", 200},            // part of the name, any case; the first match wins
      {"juxadmin", 200},             //
      {"WebAdmin", 300},             //
      {"BASH", 100},                 //
      {"LongProgramName.exe", 400},  // only under its 8.3 form
      {"Übersicht.exe", 500},        // six characters, not six bytes
      {"kworker/0:1", 600},          //
      {"nothing.exe", 0},            // neither form runs
      {"juxAdmin.exe2", 0},          // longer than every name
  };
  ClearCapturedReports();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ExeName);
    EXPECT_EQ(GetProcessID(c.ExeName), c.Pid);
  }
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST(ProcessLookup, EmptyNameMatchesNothing) {
  TFakeSystemApi fake;
  fake.ProcessList = {{100, "bash"}, {200, "juxAdmin.exe"}};
  TScopedSystemApi scoped(fake);
  EXPECT_EQ(GetProcessID(""), 0);
  EXPECT_FALSE(IsProcessRunning(""));
}

TEST(ProcessLookup, RunningMeansFoundAndOpenable) {
  TFakeSystemApi fake;
  fake.ProcessList = {{200, "juxAdmin.exe"}, {300, "juxAdminGUI"}};
  fake.Openable = {200};
  TScopedSystemApi scoped(fake);
  struct TCase {
    const char* ExeName;
    bool Running;
    std::vector<int32_t> Asked;
  };
  const TCase cases[] = {
      {"juxAdmin.exe", true, {200}},
      {"juxAdminGUI", false, {300}},  // there, but may not be opened
      {"juxAdminService", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ExeName);
    fake.OpenAsked.clear();
    EXPECT_EQ(IsProcessRunning(c.ExeName), c.Running);
    EXPECT_EQ(fake.OpenAsked, c.Asked);
  }
}

TEST(ProcessLookup, FailedSnapshotIsReported) {
  TFakeSystemApi fake;
  fake.ProcessList = {{200, "juxAdmin.exe"}};
  fake.FailWith = "no snapshot";
  TScopedSystemApi scoped(fake);
  ClearCapturedReports();
  EXPECT_EQ(GetProcessID("juxAdmin"), 0);
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{"GetProcessID: no snapshot"});
  ClearCapturedReports();
  EXPECT_FALSE(IsProcessRunning("juxAdmin"));
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{"GetProcessID: no snapshot"});
}

TEST(ProcessLookup, NamesFromAProcTree) {
  TTempDir dir;
  const std::string proc = dir / "proc";
  namespace fs = std::filesystem;
  fs::create_directories(proc + "/123");
  fs::create_symlink("/opt/jux/juxAdmin.exe (deleted)", proc + "/123/exe");
  WriteFile(proc + "/123/comm", "juxAdmin.exe\n");
  WriteFile(proc + "/456/comm", "kworker/0:1\n");  // a kernel thread: no exe
  fs::create_directories(proc + "/789");           // nothing readable: left out
  fs::create_directories(proc + "/42");
  fs::create_symlink("/usr/bin/", proc + "/42/exe");  // no file name in the link
  WriteFile(proc + "/42/comm", "bash\n");
  fs::create_directories(proc + "/abc");
  fs::create_directories(proc + "/99999999999");  // not a process id
  WriteFile(proc + "/99999999999/comm", "huge\n");
  fs::create_symlink("123", proc + "/self");

  TLinuxSystemApi api({.ProcRoot = proc});
  auto list = api.Processes();
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.Pid < b.Pid; });
  EXPECT_EQ(list, (std::vector<TProcessEntry>{
                      {42, "bash"}, {123, "juxAdmin.exe"}, {456, "kworker/0:1"}}));

  TScopedSystemApi scoped(api);
  EXPECT_EQ(GetProcessID("ADMIN.EXE"), 123);

  TLinuxSystemApi missing({.ProcRoot = dir / "none"});
  TScopedSystemApi scoped2(missing);
  ClearCapturedReports();
  EXPECT_EQ(GetProcessID("bash"), 0);
  auto texts = CapturedTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("GetProcessID: ", 0), 0u) << texts[0];
}

TEST(ProcessLookup, FindsThisTestProgramInTheRealProcessList) {
  const std::string self = BaseName(ProgramFilePath());
  ASSERT_FALSE(self.empty());
  TLinuxSystemApi api;
  auto list = api.Processes();
  EXPECT_NE(
      std::find(list.begin(), list.end(), TProcessEntry{static_cast<int32_t>(::getpid()), self}),
      list.end());

  // Through the routines and the default layer. Another copy of this program may run (a
  // sanitizer build), so the check is on the name of the process found.
  int32_t pid = GetProcessID(MixedCase(self));
  ASSERT_GT(pid, 0);
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  EXPECT_EQ(BaseName(exe.string()), self);
  EXPECT_TRUE(IsProcessRunning(self));
}

TEST(ProcessLookup, RealOpenCheck) {
  TLinuxSystemApi api;
  EXPECT_TRUE(api.CanOpenProcess(static_cast<int32_t>(::getpid())));
  // 0 and negative ids would address process groups
  EXPECT_FALSE(api.CanOpenProcess(0));
  EXPECT_FALSE(api.CanOpenProcess(-1));
  // Process ids stay below pid_max.
  std::ifstream in("/proc/sys/kernel/pid_max");
  long long pidMax = 0;
  ASSERT_TRUE(in >> pidMax);
  if (pidMax <= INT32_MAX) {
    EXPECT_FALSE(api.CanOpenProcess(static_cast<int32_t>(pidMax)));
  }
}
