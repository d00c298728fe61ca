#pragma once
// The error sink: where every routine of the system reports a failure, and the reporting
// convention built on it. The bottom of the layers: it needs nothing but the C++ library, so
// the platform layer and everything above may report through it.
//
// ShowMessagePChar and ReportException are defined once per deliverable by the sink object it
// links: the message-box sink (admin program, client library), the log-file sink (service) or
// the capturing sink (tests). Nothing else in the system knows which one it calls.

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

// Reports a text. Never throws.
void ShowMessagePChar(const char* Text) noexcept;

// Reports Prefix followed by the message of E when E holds a std::exception (after handing it to
// the crash reporter, where the deliverable has one); for anything else, or no exception, Prefix
// alone. Never throws.
void ReportException(const std::string& Prefix, std::exception_ptr E) noexcept;

// The message of E when it holds a std::exception, after handing that to OnException (when
// given); "" for anything else or no exception. What every sink's ReportException appends.
std::string ExceptionMessage(std::exception_ptr E,
                             void (*OnException)(const std::exception&) = nullptr) noexcept;

// The reporting convention of every routine: "<Where>: <message>" through the sink.
void ReportError(const char* Where, const std::exception& E) noexcept;

// Crash reporter hook used by the message-box sink's ReportException; none by default.
using TCrashReportHook = void (*)(const std::exception& E);
void SetCrashReportHook(TCrashReportHook Hook) noexcept;
TCrashReportHook GetCrashReportHook() noexcept;

// Names a routine that reports under its own name but leaves the catching to the guard of its
// caller (RunReported): when an exception leaves the routine, the guard reports it under the
// name of the innermost scope it passed, so one guard at the outside keeps each routine's own
// name in the message. A routine that catches an exception itself must not open a scope inside
// its try block (the name would stay behind for the next failure). Scopes are per thread.
class TReportScope {
 public:
  explicit TReportScope(const char* Where) noexcept;
  ~TReportScope();
  TReportScope(const TReportScope&) = delete;
  TReportScope& operator=(const TReportScope&) = delete;

 private:
  const char* FWhere;
  int FUncaught;
};

namespace juxsink_detail {
// Forgets any scope name left from before (start of a guard).
void ResetFailedScope() noexcept;
// The innermost scope the exception in flight left, else Where; forgets it.
const char* TakeFailedScope(const char* Where) noexcept;
// How many guards run on this thread.
inline thread_local int tGuards = 0;
struct TGuardCount {
  TGuardCount() noexcept { ++tGuards; }
  ~TGuardCount() { --tGuards; }
  TGuardCount(const TGuardCount&) = delete;
  TGuardCount& operator=(const TGuardCount&) = delete;
};
}  // namespace juxsink_detail

// Runs Body under the reporting convention: a std::exception is reported as "<Where>: <message>"
// (Where being the innermost TReportScope the exception left, if any) and the neutral result
// (false, 0, empty) is returned. Other raised objects pass on, unless AnyObject, where they are
// reported as "<Where>: " alone (for the outermost handlers of a program, which must not let
// anything out).
template <typename F>
auto RunReported(const char* Where, F&& Body, bool AnyObject = false) -> decltype(Body()) {
  const juxsink_detail::TGuardCount guard;
  juxsink_detail::ResetFailedScope();
  try {
    return std::forward<F>(Body)();
  } catch (const std::exception& e) {
    ReportError(juxsink_detail::TakeFailedScope(Where), e);
  } catch (...) {
    const char* where = juxsink_detail::TakeFailedScope(Where);
    if (!AnyObject) throw;
    ReportException(std::string(where) + ": ", std::current_exception());
  }
  if constexpr (!std::is_void_v<decltype(Body())>) return {};
}

// A routine that reports under its own name. Below a guard it only names itself (TReportScope)
// and its failure fails the guarded work as a whole; called with none (a test, a tool) it is its
// own guard, so that its failure is still reported once, under its name, with the neutral result.
template <typename F>
auto RunNamed(const char* Where, F&& Body) -> decltype(Body()) {
  if (juxsink_detail::tGuards == 0) return RunReported(Where, std::forward<F>(Body));
  TReportScope scope(Where);
  return std::forward<F>(Body)();
}
