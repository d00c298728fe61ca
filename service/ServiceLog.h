#pragma once
// The service's log file: the service has no user to read a message box, so everything the
// framework and the service report is appended here as a time-stamped line.
//
// Format: every entry is CR LF, the date-time text of the report, " - " and the text; the file
// therefore starts with an empty line and its last line has no line break. Above 1,000,000 bytes
// the first 11 lines are dropped before the next entry. One failed write stops all logging for
// the life of the process.
//
// Reporting only hands the entry over; the file work is done in batches, away from the caller's
// locks: on the application object's thread, or at once where there is no application object.
// After every batch the file holds exactly what writing entry by entry would have left.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "base/core/JuxDateTime.h"

inline constexpr const char* ServiceLogFileBaseName = "juxAdminReport.txt";
inline constexpr int64_t ServiceLogSizeLimit = 1000000;
inline constexpr int ServiceLogTrimLines = 11;
// Entries handed over this long ago are written by the next hand-over when the application
// thread has not got round to them.
inline constexpr std::chrono::milliseconds ServiceLogBatchAge{100};

enum class TServiceLogFlush {
  // A hand-over posts one flush to the application object's thread when none is pending; without
  // an application object the entry is written at once.
  Posted,
  // Only Flush (and the destructor) write: for callers that form the batches themselves.
  Explicit,
};

class TServiceLog {
 public:
  explicit TServiceLog(std::string FileName, const TJuxClock& Clock = SystemClock(),
                       TServiceLogFlush Mode = TServiceLogFlush::Posted);
  // Writes what is still pending.
  ~TServiceLog();
  TServiceLog(const TServiceLog&) = delete;
  TServiceLog& operator=(const TServiceLog&) = delete;

  // Hands one entry over, stamped now; never throws, never reports its own failure.
  void Write(const char* Text) noexcept;
  // Writes everything handed over so far as one batch.
  void Flush() noexcept;

  bool Stopped() const;
  const std::string& FileName() const;

 private:
  class TWriter;
  // Shared with the posted flushes, which may come after this object is gone.
  std::shared_ptr<TWriter> F;
};

// Folder of the log: $JUX_ADMIN_LOG_DIR when set, else the program's folder.
std::string ServiceLogFileName();

// The service's sink: the process-wide log (file name fixed at first use).
void ReportToFile(const char* Text) noexcept;
// Prefix followed by the exception's message; Prefix alone for anything else.
void ReportExceptionToFile(const std::string& Prefix, std::exception_ptr E) noexcept;
// Writes what the process-wide log still holds; also done at program exit.
void FlushServiceLog() noexcept;
