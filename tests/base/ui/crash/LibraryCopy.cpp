// A second copy of the crash reporter in the test's process, made as the client library makes its
// own: the framework linked in statically and hidden, nothing exported but these entry points
// (CMakeLists.txt). It is set up as the library sets its reporter up; its dialogs are counted,
// not shown.

#include <QDialog>

#include <string>

#include "base/ui/CrashDialog.h"
#include "base/ui/CrashReporter.h"
#include "base/ui/DialogProvider.h"

namespace {
int gDialogs = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void LibraryCopyInstall(const char* Folder,
                                                               TWatchdogClock* Clock) {
  TCrashReporterOptions options;
  options.Folder = Folder;
  options.FreezeClock = Clock;
  InstallCrashReporter(options);
  SetShowModalHook([](QDialog* Dialog) {
    if (qobject_cast<TCrashDialog*>(Dialog)) ++gDialogs;
    return int(crContinue);
  });
}

__attribute__((visibility("default"))) void LibraryCopyUninstall() {
  UninstallCrashReporter();
  SetShowModalHook({});
}

__attribute__((visibility("default"))) int LibraryCopyDialogs() {
  return gDialogs;
}

}  // extern "C"
