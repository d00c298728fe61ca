#include "platform/sink/ErrorSink.h"

#include <system_error>

#include "platform/sink/SystemErrorText.h"

namespace {
TCrashReportHook gCrashHook = nullptr;
// Name of the innermost scope that the exception now in flight has left on this thread.
thread_local const char* tFailedScope = nullptr;

// std::system_error (std::filesystem's errors among them) puts the system's English text of its
// error into what(); a user reads it as SystemErrorText says it.
std::string MessageOf(const std::exception& E) {
  std::string text = E.what();
  const auto* failure = dynamic_cast<const std::system_error*>(&E);
  if (!failure) return text;
  const std::error_code& code = failure->code();
  if (code.category() != std::generic_category() && code.category() != std::system_category())
    return text;
  const std::string system = code.message();
  const size_t at = text.rfind(system);
  if (!system.empty() && at != std::string::npos)
    text.replace(at, system.size(), SystemErrorText(code.value()));
  return text;
}
}  // namespace

void ReportError(const char* Where, const std::exception& E) noexcept {
  try {
    std::string text = Where ? Where : "";
    text += ": ";
    text += MessageOf(E);
    ShowMessagePChar(text.c_str());
  } catch (...) {
    // the sink is the last resort; there is nowhere else to report to
  }
}

std::string ExceptionMessage(std::exception_ptr E,
                             void (*OnException)(const std::exception&)) noexcept {
  if (!E) return {};
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& ex) {
    try {
      if (OnException) OnException(ex);
      return MessageOf(ex);
    } catch (...) {
    }
  } catch (...) {
    // not an exception object: no message
  }
  return {};
}

void SetCrashReportHook(TCrashReportHook Hook) noexcept {
  gCrashHook = Hook;
}

TCrashReportHook GetCrashReportHook() noexcept {
  return gCrashHook;
}

TReportScope::TReportScope(const char* Where) noexcept
    : FWhere(Where), FUncaught(std::uncaught_exceptions()) {}

TReportScope::~TReportScope() {
  // Left by an exception: the first scope to see it unwind is the innermost one.
  if (std::uncaught_exceptions() > FUncaught && !tFailedScope) tFailedScope = FWhere;
}

namespace juxsink_detail {

void ResetFailedScope() noexcept {
  tFailedScope = nullptr;
}

const char* TakeFailedScope(const char* Where) noexcept {
  const char* where = tFailedScope ? tFailedScope : Where;
  tFailedScope = nullptr;
  return where;
}

}  // namespace juxsink_detail
