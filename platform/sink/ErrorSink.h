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
// given); "" for anything else or no exception. What every sink's ReportException appends. Here
// and in ReportError the system's text of a std::system_error is the one of SystemErrorText.
std::string ExceptionMessage(std::exception_ptr E,
                             void (*OnException)(const std::exception&) = nullptr) noexcept;

// The reporting convention of every routine: "<Where>: <message>" through the sink.
void ReportError(const char* Where, const std::exception& E) noexcept;

// Crash reporter hook used by the message-box sink's ReportException; none by default.
using TCrashReportHook = void (*)(const std::exception& E);
void SetCrashReportHook(TCrashReportHook Hook) noexcept;
TCrashReportHook GetCrashReportHook() noexcept;

// The reporting convention of every routine: a routine catches what fails inside it, reports it
// as "<its name>: <message>" and returns its neutral result (false, 0, empty, or what it had
// built so far), so that its caller goes on. That holds wherever the routine is called from, with
// or without a guard around it: a failure never takes the rest of the caller's work with it.
// RunReported (and RunNamed, the same for a routine's own body) is that handler.

// Names a routine that leaves the catching to the guard of its caller (RunReported), for a
// routine whose failure is meant to fail the caller's work as a whole: when an exception leaves
// it, the guard reports it under the name of the innermost scope it passed, so one guard at the
// outside keeps each routine's own name in the message. A routine that catches an exception
// itself must not open a scope inside its try block (the name would stay behind for the next
// failure). Scopes are per thread.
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

// The guard of RunReported and RunCrashReported; ViaReportException sends a std::exception
// through ReportException instead of the plain sink.
template <bool ViaReportException, typename F>
auto Guard(const char* Where, F&& Body, bool AnyObject) -> decltype(Body()) {
  ResetFailedScope();
  try {
    return std::forward<F>(Body)();
  } catch (const std::exception& e) {
    const char* where = TakeFailedScope(Where);
    if constexpr (ViaReportException)
      ReportException(std::string(where) + ": ", std::current_exception());
    else
      ReportError(where, e);
  } catch (...) {
    const char* where = TakeFailedScope(Where);
    if (!AnyObject) throw;
    ReportException(std::string(where) + ": ", std::current_exception());
  }
  if constexpr (!std::is_void_v<decltype(Body())>) return {};
}
}  // namespace juxsink_detail

// Runs Body under the reporting convention: a std::exception is reported as "<Where>: <message>"
// (Where being the innermost TReportScope the exception left, if any) and the neutral result
// (false, 0, empty) is returned. Other raised objects pass on, unless AnyObject, where they are
// reported as "<Where>: " alone (for the outermost handlers of a program, which must not let
// anything out).
template <typename F>
auto RunReported(const char* Where, F&& Body, bool AnyObject = false) -> decltype(Body()) {
  return juxsink_detail::Guard<false>(Where, std::forward<F>(Body), AnyObject);
}

// RunReported for the few routines whose failures the crash reporter must see as well: the
// std::exception goes through ReportException with "<Where>: ", which hands it to the crash
// reporter before the text reaches the sink. Other raised objects pass on.
template <typename F>
auto RunCrashReported(const char* Where, F&& Body) -> decltype(Body()) {
  return juxsink_detail::Guard<true>(Where, std::forward<F>(Body), false);
}

// The body of a routine that reports under its own name: its own handler, whoever calls it. A
// failure is reported once, as "<Where>: <message>", and the routine returns its neutral result;
// a guard around the call sees no failure.
template <typename F>
auto RunNamed(const char* Where, F&& Body) -> decltype(Body()) {
  return RunReported(Where, std::forward<F>(Body));
}
