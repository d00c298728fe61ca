/*
 * Turns the five fatal signals into a report, then the signal's default end.
 * InstallFatalSignalHandlers prepares every string, the folder and an alternate stack before
 * registering OnFatalSignal. The handler writes a raw dump, resets all five signals to their
 * default, and appends the resolved report. It deletes the dump unless the append failed, then
 * re-raises through EndWithDefault.
 */
#include "platform/crash/FatalSignals.h"

#include <signal.h>
#include <unistd.h>

#include <boost/stacktrace.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/crash/CrashReport.h"
#include "platform/crash/ThreadStack.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Names, lines and formatting need far more than a default signal stack.
constexpr std::size_t kAltStackBytes = 512 * 1024;

// Everything the handler needs, made before any signal can come.
std::string* gFolder = nullptr;
std::string* gReportFile = nullptr;
std::string* gDumpFile = nullptr;
std::string* gMessage = nullptr;
volatile sig_atomic_t gInHandler = 0;

void EndWithDefault(int Signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(Signal, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, Signal);
  // The handler runs with its own signal blocked; without this unblock the raise below would stay
  // pending.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(Signal);
  _exit(128 + Signal);  // a signal that the default action does not end with
}

// The stack from the faulting instruction on.
std::vector<const void*> FaultingStack(const void* FaultPc) {
  // Skips no frames and keeps up to 80; the walk starts inside the handler, and FramesFrom drops
  // every frame before FaultPc.
  const boost::stacktrace::stacktrace trace(0, 80);
  std::vector<const void*> all;
  for (const boost::stacktrace::frame& f : trace)
    all.push_back(f.address());
  return FramesFrom(all.data(), all.size(), FaultPc);
}

void OnFatalSignal(int Signal, siginfo_t* Info, void* Context) {
  // A signal that reaches the handler while it already runs, before the reset below takes effect,
  // ends the program at once.
  if (gInHandler) EndWithDefault(Signal);
  gInHandler = 1;
  // a second fault while reporting ends the program at once
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s : kSignals)
    sigaction(s, &dfl, nullptr);

  // Async-signal-safe and done first, so a raw stack of up to 64 frames survives if the steps
  // below fault.
  boost::stacktrace::safe_dump_to(0, 64, gDumpFile->c_str());

  const void* pc = InterruptedPc(Context);
  TCrashReport report;
  report.Message = *gMessage;
  report.What =
      std::string("Signal ") + std::to_string(Signal) + " (" + FatalSignalName(Signal) + ")";
  // For SIGABRT si_addr is no faulting address, so no detail is written.
  if (Info && Signal != SIGABRT) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "Adresse: %p", Info->si_addr);
    report.Detail = buf;
  }
  report.Stack = ResolveStack(FaultingStack(pc));
  // On failure the dump stays behind as the only record of the crash.
  if (AppendCrashReport(*gReportFile, report.Text(CrashReportTime()), report.Fingerprint()) !=
      TAppendResult::Failed)
    unlink(gDumpFile->c_str());
  EndWithDefault(Signal);
}

}  // namespace

const char* FatalSignalName(int Signal) {
  switch (Signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "";
  }
}

void InstallFatalSignalHandlers(const std::string& Folder, const std::string& Message) {
  // gFolder doubles as the installed flag, so later calls return before any allocation.
  if (gFolder) return;
  gFolder = new std::string(Folder);
  gReportFile = new std::string(Folder + "/" + CrashReportFileName);
  gDumpFile = new std::string(Folder + "/bugreport.dump");
  gMessage = new std::string(Message);
  std::error_code ec;
  std::filesystem::create_directories(Folder, ec);
  // load the debug information reader's code now, not first inside the handler
  (void)CurrentStack();

  stack_t alt{};
  alt.ss_sp = std::malloc(kAltStackBytes);
  alt.ss_size = kAltStackBytes;
  // The alternate stack belongs to the calling thread only; if malloc fails, the handler runs on
  // the interrupted stack.
  if (alt.ss_sp) sigaltstack(&alt, nullptr);

  struct sigaction sa {};
  sa.sa_sigaction = &OnFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals)
    sigaction(s, &sa, nullptr);
}
