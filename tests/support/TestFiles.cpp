/*
 * Whole files are read and written through binary streams, so bytes pass unchanged. TestDir
 * derives a folder below $JUX_TEST_SANDBOX and recreates it empty on each call.
 * FolderHiddenFromServices compares a resolved path with a fixed list of folders. TFileSizeLimit
 * lowers the soft file size limit and ignores SIGXFSZ while it lives, restoring both when
 * destroyed.
 */
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace testkit {

std::string ReadFile(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& File, std::string_view Bytes) {
  std::error_code ec;
  if (File.has_parent_path()) fs::create_directories(File.parent_path(), ec);
  std::ofstream out(File, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // Closed before the check, so a failure to flush the last bytes, such as EFBIG under
  // TFileSizeLimit, also fails the test.
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << File;
}

fs::path TestDir(const std::string& Name) {
  std::string name = Name;
  if (name.empty()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
    // For example Suite.Case/1 becomes Suite.Case_1.
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  }
  const char* sandbox = std::getenv("JUX_TEST_SANDBOX");
  EXPECT_TRUE(sandbox && *sandbox) << "the tests run in a sandbox (JUX_TEST_SANDBOX)";
  const fs::path dir = fs::path(sandbox && *sandbox ? sandbox : "/tmp/jux-test") / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
}

std::string FolderHiddenFromServices(const fs::path& Program) {
  std::error_code ec;
  fs::path path = fs::canonical(Program, ec);
  if (ec) path = Program;
  for (const char* folder : {"/home", "/root", "/run/user", "/tmp", "/var/tmp"}) {
    const fs::path rel = path.lexically_relative(folder);
    // The relative path starts with .. outside the folder: /home/a/p against /home gives a/p, but
    // /homework/p gives ../homework/p, so a shared prefix of letters is no match.
    if (!rel.empty() && *rel.begin() != "..") return folder;
  }
  return {};
}

TFileSizeLimit::TFileSizeLimit(rlim_t Bytes) {
  getrlimit(RLIMIT_FSIZE, &FOld);
  // the signal would end the process; the write fails with EFBIG instead
  FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = FOld;
  // Only the soft limit changes; FOld keeps the hard limit as it was, and the destructor restores
  // both.
  limit.rlim_cur = Bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &FOld);
  std::signal(SIGXFSZ, FOldHandler);
}

}  // namespace testkit
