#include "platform/crash/ProgramFreezeWatch.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int64_t> gWatchedThread{0};

using TWatchedThreadFn = int64_t (*)();

// The program's export, looked up once: it is there from the program's start on or never. Its
// answer is asked anew each time, as the program's reporter may start or stop at any moment.
TWatchedThreadFn ProgramsExport() {
  static const auto found =
      reinterpret_cast<TWatchedThreadFn>(dlsym(RTLD_DEFAULT, "JuxCrashReporterWatchedThread"));
  return found;
}

}  // namespace

void SetFreezeWatchedThread(pid_t Thread) noexcept {
  gWatchedThread.store(Thread);
}

bool ProgramWatchesFreezesOf(pid_t Thread) noexcept {
  const TWatchedThreadFn program = ProgramsExport();
  if (!program || program == &JuxCrashReporterWatchedThread || Thread <= 0) return false;
  return program() == Thread;
}

int64_t JuxCrashReporterWatchedThread(void) {
  return gWatchedThread.load();
}
