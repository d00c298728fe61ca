// Error sink of the service: everything reported goes to the log file.

#include "base/core/cadinterface.h"
#include "service/ServiceLog.h"

void ShowMessagePChar(const char* Text) noexcept {
  ReportToFile(Text);
}

void ReportException(const std::string& Prefix, std::exception_ptr E) noexcept {
  ReportExceptionToFile(Prefix, E);
}
