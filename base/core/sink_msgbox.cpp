// Error sink of the admin program and the client library: a message box.

#include <QString>

#include "base/core/MessageBox.h"
#include "base/core/cadinterface.h"

void ShowMessagePChar(const char* Text) noexcept {
  try {
    ShowMessageBox(QString::fromUtf8(Text ? Text : ""));
  } catch (...) {
  }
}

void ReportException(const std::string& Prefix, std::exception_ptr E) noexcept {
  try {
    std::string text = Prefix;
    if (E) {
      try {
        std::rethrow_exception(E);
      } catch (const std::exception& ex) {
        if (TCrashReportHook hook = GetCrashReportHook()) hook(ex);
        text += ex.what();
      } catch (...) {
        // not an exception object: the prefix alone, no crash report
      }
    }
    ShowMessagePChar(text.c_str());
  } catch (...) {
  }
}
