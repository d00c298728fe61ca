#pragma once
// The service's log file: the service has no user to read a message box, so everything the
// framework and the service report is appended here as a time-stamped line.
//
// Format: every entry is CR LF, the date-time text of the report, " - " and the text; the file
// therefore starts with an empty line and its last line has no line break. Above 1,000,000 bytes
// the first 11 lines are dropped before the next entry. A log found more than a quarter above
// that (an old one, or one copied here) is cut to its last 1,000,000 bytes in one step, from the
// first line that begins within them, and the next batch ends with a line that says so. One failed
// write stops all logging for the life of the process, and one line on standard error says so; a
// write that stopped short (a full disk) is cut back first, so the file ends on a whole entry. A
// trim writes a replacement beside the log; one that a crash left there is removed when a log
// object for the file is made, and so is a last entry torn before its text (what a full disk leaves
// when the cut back never came; one torn inside its text cannot be told from a whole one).
//
// Reporting only hands the entry over; the file work is done in batches, away from the caller's
// locks: on the application object's thread, or at once where there is no application object.
// A batch is appended as it is; where writing entry by entry would have trimmed the file first,
// a trim follows: a copy of the file from its new first line takes the file's place. The copy's
// sync takes as long as the disk makes it (seconds on a busy one), and the batches that come
// meanwhile do not wait for it: they are appended, and copied over before the copy takes the
// file's place. So every batch is in the file as soon as it is written, and once the trims are
// done the file holds exactly what writing entry by entry would have left; until then its front
// still holds the lines the trims will drop. A thread with an event loop can have its entries
// gathered until the loop is about to wait (see TServiceLogIdleHook), so that a busy thread sends
// one batch per round of events.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "base/core/JuxDateTime.h"

inline constexpr const char* ServiceLogFileBaseName = "juxAdminReport.txt";
inline constexpr int64_t ServiceLogSizeLimit = 1000000;
inline constexpr int ServiceLogTrimLines = 11;
// Found larger than this, the log is cut to the limit at once: eleven lines an entry would copy
// the whole file with every batch for a long time.
inline constexpr int64_t ServiceLogCutAbove = ServiceLogSizeLimit + ServiceLogSizeLimit / 4;
// The oldest entry of a batch waits at most this long: a busy thread whose entries are gathered
// until it waits closes the batch with its next entry after this, and a batch the application
// thread has not got round to by then is written by the next hand-over.
inline constexpr std::chrono::milliseconds ServiceLogBatchAge{100};

enum class TServiceLogFlush {
  // A hand-over posts one flush to the application object's thread when none is pending (in a
  // hooked thread: its idle hook does); one waits there at a time and takes what came until it
  // runs, so a busy application thread still gets to its other events. Without an application
  // object the entry is written at once. Trims are the application object's thread's: a batch
  // another thread writes itself (its age, or a trim holding up the application thread) is only
  // appended.
  Posted,
  // Only Flush (and the destructor) write: for callers that form the batches themselves.
  Explicit,
};

class TServiceLogIdleHook;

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
  // Writes everything handed over so far as one batch, its trim included.
  void Flush() noexcept;

  // The entries the calling thread hands over from now on wait until its event loop is about to
  // wait, or until the oldest is ServiceLogBatchAge old, instead of each batch being posted at
  // its first entry; for as long as the hook lives. Gone, or the thread ended, the batch open then
  // is posted. Without an event loop in the calling thread, or in Explicit mode, nothing changes.
  [[nodiscard]] TServiceLogIdleHook CloseBatchesWhenIdle();

  bool Stopped() const;
  const std::string& FileName() const;

 private:
  friend class TServiceLogIdleHook;
  class TWriter;
  // Shared with the posted flushes, which may come after this object is gone.
  std::shared_ptr<TWriter> F;
};

// Hook of one thread's event loop into a log; see TServiceLog::CloseBatchesWhenIdle.
class TServiceLogIdleHook {
 public:
  TServiceLogIdleHook() noexcept;
  ~TServiceLogIdleHook();
  TServiceLogIdleHook(TServiceLogIdleHook&& Other) noexcept;
  TServiceLogIdleHook& operator=(TServiceLogIdleHook&& Other) noexcept;

  // Unhooks (from any thread) and posts the open batch.
  void Release() noexcept;

 private:
  friend class TServiceLog;
  struct THook;
  explicit TServiceLogIdleHook(std::unique_ptr<THook> Hook);
  std::unique_ptr<THook> F;
};

// Folder of the log: $JUX_ADMIN_LOG_DIR when set, else the program's folder.
std::string ServiceLogFileName();

// The service's sink: the process-wide log (file name fixed at first use).
void ReportToFile(const char* Text) noexcept;
// Prefix followed by the exception's message; Prefix alone for anything else.
void ReportExceptionToFile(const std::string& Prefix, std::exception_ptr E) noexcept;
// The process-wide log's batches of the calling thread close when its event loop is idle.
[[nodiscard]] TServiceLogIdleHook CloseServiceLogBatchesWhenIdle();
// Writes what the process-wide log still holds; also done at program exit.
void FlushServiceLog() noexcept;
