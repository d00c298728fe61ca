#include "platform/crash/ThreadStack.h"

#include <semaphore.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <boost/stacktrace/safe_dump_to.hpp>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>

namespace {

constexpr std::size_t kMaxThreadFrames = 64;

// The request's course: the asker moves Idle -> Asked and, should nobody answer, back; the handler
// claims Asked -> Writing and ends with Done; the asker reads the frames and goes back to Idle. So
// a late or unasked signal finds nothing to answer, and the buffer has one writer at a time.
enum : int { kIdle, kAsked, kWriting, kDone };
std::atomic<int> gState{kIdle};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free state");

// Made before any signal can come: the handler only writes into them.
void* gFrames[kMaxThreadFrames + 1];  // the walk ends with a null entry
std::size_t gCount = 0;
const void* gPc = nullptr;
sem_t gAnswer;
int gSignal = 0;  // 0 until installed
std::mutex gAskMutex;

void OnStackSignal(int, siginfo_t*, void* Context) {
  int expected = kAsked;
  if (!gState.compare_exchange_strong(expected, kWriting)) return;
  const int savedErrno = errno;
  gPc = InterruptedPc(Context);
  // the unwinder finds its tables without a lock (glibc's _dl_find_object)
  gCount = boost::stacktrace::safe_dump_to(0, gFrames, sizeof gFrames);
  gState.store(kDone);
  sem_post(&gAnswer);
  errno = savedErrno;
}

// Waits for the handler's post until Deadline (steady clock); true once it has come.
bool WaitForAnswer(const timespec& Deadline) {
  for (;;) {
    if (sem_clockwait(&gAnswer, CLOCK_MONOTONIC, &Deadline) == 0) return true;
    if (errno != EINTR) return false;
  }
}

timespec DeadlineIn(std::chrono::milliseconds Wait) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  const auto ns = std::chrono::nanoseconds(Wait).count() + t.tv_nsec;
  t.tv_sec += static_cast<time_t>(ns / 1000000000);
  t.tv_nsec = static_cast<long>(ns % 1000000000);
  return t;
}

}  // namespace

bool InstallThreadStackSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int signal = SIGRTMIN + 3;
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0) return;
    const bool taken =
        (old.sa_flags & SA_SIGINFO) ? old.sa_sigaction != nullptr : old.sa_handler != SIG_DFL;
    if (taken || sem_init(&gAnswer, 0, 0) != 0) return;
    // load the unwinder's code now, not first inside the handler
    void* warm[4];
    boost::stacktrace::safe_dump_to(0, warm, sizeof warm);
    struct sigaction sa {};
    sa.sa_sigaction = &OnStackSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (sigaction(signal, &sa, nullptr) == 0) gSignal = signal;
  });
  return gSignal != 0;
}

pid_t CurrentThreadId() {
  return gettid();
}

TThreadStack ThreadStack(pid_t Tid, std::chrono::milliseconds Wait) {
  TThreadStack out;
  if (gSignal == 0 || Tid <= 0) return out;
  const std::lock_guard lock(gAskMutex);
  // a handler that never came back from an earlier request still owns the buffer
  int idle = kIdle;
  if (!gState.compare_exchange_strong(idle, kAsked)) return out;
  while (sem_trywait(&gAnswer) == 0) {
  }
  if (tgkill(getpid(), Tid, gSignal) != 0) {
    gState.store(kIdle);
    return out;
  }
  const timespec deadline = DeadlineIn(Wait);
  WaitForAnswer(deadline);
  int asked = kAsked;
  if (gState.compare_exchange_strong(asked, kIdle)) return out;  // nobody answered
  // the handler has claimed the request: it ends within microseconds
  if (gState.load() != kDone && !WaitForAnswer(DeadlineIn(Wait))) return out;
  if (gState.load() != kDone) return out;
  out.Answered = true;
  out.Frames = FramesFrom(gFrames, gCount, gPc);
  gState.store(kIdle);
  return out;
}

const void* InterruptedPc(const void* Context) {
  if (!Context) return nullptr;
  const auto* uc = static_cast<const ucontext_t*>(Context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return nullptr;
#endif
}

std::vector<const void*> FramesFrom(const void* const* Frames, std::size_t Count, const void* Pc) {
  // a walk ends at a null entry
  for (std::size_t i = 0; i < Count; ++i)
    if (!Frames[i]) Count = i;
  std::size_t first = 0;
  while (first < Count && Frames[first] != Pc)
    ++first;
  if (first == Count) first = 0;
  return std::vector<const void*>(Frames + first, Frames + Count);
}
