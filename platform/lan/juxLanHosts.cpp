// juxLanHosts: shows and edits the configured list of hosts (LanHostsTool.h).

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

#include "platform/lan/LanHosts.h"
#include "platform/lan/LanHostsTool.h"
#include "platform/sink/ErrorSink.h"

// A command-line tool reports on stderr.
void ShowMessagePChar(const char* Text) noexcept {
  std::fprintf(stderr, "%s\n", Text ? Text : "");
}

void ReportException(const std::string& Prefix, std::exception_ptr E) noexcept {
  try {
    ShowMessagePChar((Prefix + ExceptionMessage(E)).c_str());
  } catch (...) {
  }
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the mDNS browse runs on its event loop
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunLanHostsTool(args, LanBrowser(), std::cout, std::cerr);
}
