// A program on the framework that faults, with the crash reporter set up as the admin program
// sets it up. "segv" reads through a null pointer in CrashNowInChild, "abort" aborts, "exception"
// hands an exception to the reporter, whose dialog then shows (to try it by hand on a display);
// "freeze" hangs in FreezeInChild, watched with a short period, until the freeze is reported.

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/ui/AppStyle.h"
#include "base/ui/CrashReporter.h"
#include "base/ui/WidgetMessageBox.h"
#include "platform/crash/CrashReport.h"

// Kept a function of its own, so that the report's stack has a name to show. The sanitizer build
// must let the read fault rather than stop it as undefined behaviour.
__attribute__((noinline, noipa, no_sanitize("undefined"))) int CrashNowInChild(const int* Pointer) {
  return *Pointer;
}

// Hangs without handling events until the report file holds the freeze (20 s at most).
__attribute__((noinline, noipa)) void FreezeInChild(const std::string& File) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    std::stringstream text;
    text << std::ifstream(File).rdbuf();
    if (text.str().find(CrashTexts::Frozen) != std::string::npos) return;
    if (std::chrono::steady_clock::now() > end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Apart from main, which keeps its plain shape for the abort's frame.
__attribute__((noinline)) int Freeze() {
  TCrashReporterOptions options = ProgramCrashReporterOptions();
  options.FreezePeriod = std::chrono::milliseconds(200);
  InstallCrashReporter(options);
  FreezeInChild(CrashReporterFolder() + "/" + CrashReportFileName);
  return 0;
}

int main(int argc, char** argv) {
  PrepareApplication();
  QApplication app(argc, argv);
  InitApplicationStyle();
  InstallWidgetMessageBox();
  InstallProgramCrashReporter();
  const std::string mode = argc > 1 ? argv[1] : "segv";
  if (mode == "abort") std::abort();
  if (mode == "freeze") return Freeze();
  if (mode == "exception") {
    CrashReportException(std::runtime_error("Probe"));
    return 0;
  }
  const int* volatile pointer = nullptr;
  return CrashNowInChild(pointer);
}
