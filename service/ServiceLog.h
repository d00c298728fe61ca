#pragma once
// The service's log file: the service has no user to read a message box, so everything the
// framework and the service report is appended here as a time-stamped line.
//
// Format: every entry is CR LF, the date-time text of the write, " - " and the text; the file
// therefore starts with an empty line and its last line has no line break. Above 1,000,000 bytes
// the first 11 lines are dropped before the next entry. One failed write stops all logging for
// the life of the process.

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

#include "base/core/JuxDateTime.h"

inline constexpr const char* ServiceLogFileBaseName = "juxAdminReport.txt";
inline constexpr int64_t ServiceLogSizeLimit = 1000000;
inline constexpr int ServiceLogTrimLines = 11;

class TServiceLog {
 public:
  explicit TServiceLog(std::string FileName, const TJuxClock& Clock = SystemClock());

  // Appends one entry; never throws, never reports its own failure.
  void Write(const char* Text) noexcept;

  bool Stopped() const;
  const std::string& FileName() const { return FFileName; }

 private:
  void TrimFront() noexcept;

  std::string FFileName;
  const TJuxClock& FClock;
  mutable std::mutex FMutex;
  bool FStopped = false;
  std::string FTrimBuffer;
};

// Folder of the log: $JUX_ADMIN_LOG_DIR when set, else the program's folder.
std::string ServiceLogFileName();

// The service's sink: the process-wide log (file name fixed at first use).
void ReportToFile(const char* Text) noexcept;
// Prefix followed by the exception's message; Prefix alone for anything else.
void ReportExceptionToFile(const std::string& Prefix, std::exception_ptr E) noexcept;
