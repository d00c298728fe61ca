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
    // real exceptions go to the crash reporter first; other raised objects show the prefix alone
    std::string text = Prefix + ExceptionMessage(E, GetCrashReportHook());
    ShowMessagePChar(text.c_str());
  } catch (...) {
  }
}
