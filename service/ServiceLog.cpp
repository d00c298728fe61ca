#include "service/ServiceLog.h"

#include <cstdio>
#include <cstdlib>

#include "base/core/FormatSettings.h"
#include "base/core/cadinterface.h"
#include "platform/system/Files.h"
#include "platform/system/ProgramPath.h"

namespace {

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
    if (!TryReadFileBytes(FFileName, FTrimBuffer)) return;
    const size_t keepFrom = AfterLines(FTrimBuffer, ServiceLogTrimLines);
    ReplaceFileAtomically(FFileName, std::string_view(FTrimBuffer).substr(keepFrom));
  } catch (...) {
    // a failed trim is ignored; the entry is written all the same
  }
}

void TServiceLog::Write(const char* Text) noexcept {
  std::lock_guard lock(FMutex);
  if (FStopped) return;
  try {
    if (FileSize(FFileName).value_or(0) > ServiceLogSizeLimit) TrimFront();

    std::string entry = "\r\n" + DateTimeToStr(FClock.Now()) + " - " + (Text ? Text : "");
    if (!AppendToFile(FFileName, entry)) FStopped = true;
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
