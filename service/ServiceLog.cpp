#include "service/ServiceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/core/FormatSettings.h"
#include "base/core/cadinterface.h"
#include "platform/system/ProgramPath.h"

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadWholeFile(const std::string& name, std::string& out) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

// Offset of the first byte after the first Count lines of Text; lines end at CR LF, LF or a lone
// CR, and a last line without a line break counts as a line.
size_t AfterLines(const std::string& Text, int Count) {
  size_t pos = 0;
  for (int i = 0; i < Count && pos < Text.size(); ++i) {
    size_t eol = Text.find_first_of("\r\n", pos);
    if (eol == std::string::npos) return Text.size();
    pos = eol + ((Text[eol] == '\r' && eol + 1 < Text.size() && Text[eol + 1] == '\n') ? 2 : 1);
  }
  return pos;
}

}  // namespace

TServiceLog::TServiceLog(std::string FileName, const TJuxClock& Clock)
    : FFileName(std::move(FileName)), FClock(Clock) {}

bool TServiceLog::Stopped() const {
  std::lock_guard lock(FMutex);
  return FStopped;
}

void TServiceLog::TrimFront() noexcept {
  // Rewritten through a temporary file and a rename, so a crash mid-trim never loses the log.
  // The kept bytes are copied as they are; the buffer is kept for the next trim.
  try {
    FTrimBuffer.clear();
    if (!ReadWholeFile(FFileName, FTrimBuffer)) return;
    const size_t keepFrom = AfterLines(FTrimBuffer, ServiceLogTrimLines);
    struct stat st {};
    mode_t mode = ::stat(FFileName.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    std::string tmp = FFileName + ".trim";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return;
    bool ok = WriteAll(fd, FTrimBuffer.data() + keepFrom, FTrimBuffer.size() - keepFrom);
    ok = (::fchmod(fd, mode) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), FFileName.c_str()) != 0) ::unlink(tmp.c_str());
  } catch (...) {
    // a failed trim is ignored; the entry is written all the same
  }
}

void TServiceLog::Write(const char* Text) noexcept {
  std::lock_guard lock(FMutex);
  if (FStopped) return;
  try {
    struct stat st {};
    if (::stat(FFileName.c_str(), &st) == 0 && st.st_size > ServiceLogSizeLimit) TrimFront();

    std::string entry = "\r\n" + DateTimeToStr(FClock.Now()) + " - " + (Text ? Text : "");
    int fd = ::open(FFileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
      FStopped = true;
      return;
    }
    bool ok = WriteAll(fd, entry.data(), entry.size());
    ok = (::close(fd) == 0) && ok;
    if (!ok) FStopped = true;
  } catch (...) {
    FStopped = true;
  }
}

std::string ServiceLogFileName() {
  std::string dir;
  if (const char* env = std::getenv("JUX_ADMIN_LOG_DIR"); env && *env) {
    dir = env;
    if (dir.back() != '/') dir += '/';
  } else {
    dir = ProgramDirectory();
  }
  return dir + ServiceLogFileBaseName;
}

namespace {
TServiceLog& ProcessLog() {
  static TServiceLog log(ServiceLogFileName());
  return log;
}
}  // namespace

void ReportToFile(const char* Text) noexcept {
  try {
    ProcessLog().Write(Text);
  } catch (...) {
  }
}

void ReportExceptionToFile(const std::string& Prefix, std::exception_ptr E) noexcept {
  try {
    ReportToFile((Prefix + ExceptionMessage(E)).c_str());
  } catch (...) {
  }
}
