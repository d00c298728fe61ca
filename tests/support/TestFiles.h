#pragma once
// Files of the tests: whole files read and written as bytes, a folder of the running test below
// the test program's sandbox, and a file size limit that makes writes fail.

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testkit {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& File);

// Writes Bytes as the whole file, making its folder first; a failed write fails the test.
void WriteFile(const std::filesystem::path& File, std::string_view Bytes);

// $JUX_TEST_SANDBOX/Name, emptied and made. Without a name: the running test's "Suite.Name",
// with anything but letters, digits and points made '_' (parameterised names hold '/').
std::filesystem::path TestDir(const std::string& Name = {});

// The folder of the home and temporary folders (/home, /root, /run/user, /tmp, /var/tmp) that
// holds Program (links resolved), empty when none does. A sandboxed service cannot see those, so
// --install refuses a program there: a checkout under a home folder tests that refusal instead of
// the installation.
std::string FolderHiddenFromServices(const std::filesystem::path& Program);

// While it lives, no file grows beyond Bytes: writes beyond fail (EFBIG) for any user, root too
// (file modes do not stop root), as on a full disk.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes);
  ~TFileSizeLimit();
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

}  // namespace testkit
