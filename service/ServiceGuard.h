#pragma once
// How the service reports a failure: one guard where work comes in (the dispatcher around each
// handler, the timer, the service's events, the handlers' wrappers for other callers), and below
// it routines that only name themselves. A failure is reported once, as "<routine>: <message>"
// under the innermost routine it left, and the guard gives the neutral result.

#include <utility>

#include "base/sink/ErrorSink.h"

namespace juxservice_detail {
// How many of the service's guards run on this thread.
inline thread_local int tGuards = 0;
}  // namespace juxservice_detail

// RunReported, with the routines inside told that a guard is there.
template <typename F>
auto RunGuarded(const char* Where, F&& Body, bool AnyObject = false) -> decltype(Body()) {
  struct TCount {
    TCount() noexcept { ++juxservice_detail::tGuards; }
    ~TCount() { --juxservice_detail::tGuards; }
  } count;
  return RunReported(Where, std::forward<F>(Body), AnyObject);
}

// A routine that reports under its own name. Below a guard it only names itself and leaves the
// catching to that guard; called with none (a test, a tool) it is its own guard, so that its
// failure is still reported once, under its name, and gives the neutral result.
template <typename F>
auto RunNamed(const char* Where, F&& Body) -> decltype(Body()) {
  if (juxservice_detail::tGuards == 0) return RunGuarded(Where, std::forward<F>(Body));
  TReportScope scope(Where);
  return std::forward<F>(Body)();
}
