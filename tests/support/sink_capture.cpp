/*
 * Both report functions of the error sink are defined here to append a TCapturedReport to gReports
 * instead of showing anything. The tests read copies of them and clear them, every access under
 * gMutex.
 */
#include <mutex>

#include "platform/sink/ErrorSink.h"
#include "tests/support/CaptureSink.h"

namespace {
std::mutex gMutex;
std::vector<TCapturedReport> gReports;
}  // namespace

void ShowMessagePChar(const char* Text) noexcept {
  std::lock_guard lock(gMutex);
  gReports.push_back({Text ? Text : "", false, false});
}

void ReportException(const std::string& Prefix, std::exception_ptr E) noexcept {
  TCapturedReport r{Prefix, true, false};
  if (E) {
    try {
      std::rethrow_exception(E);
    } catch (const std::exception&) {
      r.Text += ExceptionMessage(E);  // as every sink's
      r.WithException = true;
    } catch (...) {
    }
  }
  std::lock_guard lock(gMutex);
  gReports.push_back(std::move(r));
}

std::vector<TCapturedReport> CapturedReports() {
  std::lock_guard lock(gMutex);
  return gReports;
}

std::vector<std::string> CapturedTexts() {
  std::lock_guard lock(gMutex);
  std::vector<std::string> out;
  for (const auto& r : gReports)
    out.push_back(r.Text);
  return out;
}

void ClearCapturedReports() {
  std::lock_guard lock(gMutex);
  gReports.clear();
}
