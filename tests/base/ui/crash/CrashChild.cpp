// A program on the framework that faults, with the crash reporter set up as the admin program
// sets it up. "segv" reads through a null pointer in CrashNowInChild, "abort" aborts, "exception"
// hands an exception to the reporter, whose dialog then shows (to try it by hand on a display);
// "freeze" hangs in FreezeInChild while the freeze watchdog's clock runs a period on and it looks.

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "base/ui/AppStyle.h"
#include "base/ui/CrashReporter.h"
#include "base/ui/WidgetMessageBox.h"
#include "tests/support/FakeWatchdogClock.h"

// Kept a function of its own, so that the report's stack has a name to show. The sanitizer build
// must let the read fault rather than stop it as undefined behaviour.
__attribute__((noinline, noipa, no_sanitize("undefined"))) int CrashNowInChild(const int* Pointer) {
  return *Pointer;
}

// Hangs without handling events while the watchdog looks; its report is saved when this returns.
__attribute__((noinline, noipa)) void FreezeInChild(TFakeWatchdogClock& Clock,
                                                    std::chrono::milliseconds Period) {
  Clock.Advance(Period);
}

// Apart from main, which keeps its plain shape for the abort's frame.
__attribute__((noinline)) int Freeze() {
  TFakeWatchdogClock clock;
  TCrashReporterOptions options = ProgramCrashReporterOptions();
  options.FreezeClock = &clock;
  InstallCrashReporter(options);
  FreezeInChild(clock, options.FreezePeriod);
  UninstallCrashReporter();  // before its clock goes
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
