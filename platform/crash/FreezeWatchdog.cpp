/*
 * Reports one freeze per silence of the watched thread. Beat stamps FLastBeat, and Look calls
 * OnFreeze once that stamp is Period old, remembering it in FReportedBeat. Look runs from the
 * given clock, or from an own thread in Run until the destructor sets FStop.
 */
#include "platform/crash/FreezeWatchdog.h"

#include <algorithm>

namespace {

std::atomic<bool> gThreadEndProbeSet{false};
std::mutex gThreadEndProbeMutex;
std::function<void()> gThreadEndProbe;

void CallThreadEndProbe() {
  if (!gThreadEndProbeSet.load(std::memory_order_acquire)) return;
  std::function<void()> probe;
  {
    const std::lock_guard lock(gThreadEndProbeMutex);
    // Copied under the lock but called outside it, so a probe may itself call
    // SetFreezeWatchdogThreadEndProbe.
    probe = gThreadEndProbe;
  }
  if (probe) probe();
}

}  // namespace

void SetFreezeWatchdogThreadEndProbe(std::function<void()> Probe) {
  const std::lock_guard lock(gThreadEndProbeMutex);
  gThreadEndProbeSet.store(static_cast<bool>(Probe), std::memory_order_release);
  gThreadEndProbe = std::move(Probe);
}

// Period is at least 1 ms; FClock is declared before FLastBeat, so Now in its initializer already
// sees the clock.
TFreezeWatchdog::TFreezeWatchdog(std::chrono::milliseconds Period, TOnFreeze OnFreeze,
                                 TWatchdogClock* Clock)
    : FPeriod(std::max(Period, std::chrono::milliseconds(1))),
      FOnFreeze(std::move(OnFreeze)),
      FClock(Clock),
      FLastBeat(Now()) {
  if (FClock)
    FClock->Watch(*this);
  else
    FThread = std::thread([this] {
      Run();
      CallThreadEndProbe();
    });
}

TFreezeWatchdog::~TFreezeWatchdog() {
  if (FClock) {
    FClock->Unwatch(*this);
    return;
  }
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

int64_t TFreezeWatchdog::Now() const {
  if (FClock) return FClock->Now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TFreezeWatchdog::Beat() noexcept {
  FLastBeat.store(Now());
}

std::chrono::milliseconds TFreezeWatchdog::BeatInterval() const {
  // For example, 3 s gives 300 ms, 20 s is capped at 1000 ms, and 5 ms rises to 1 ms.
  return std::clamp(FPeriod / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
}

void TFreezeWatchdog::Look() {
  const int64_t last = FLastBeat.load();
  if (last == FReportedBeat) return;
  if (Now() - last < std::chrono::nanoseconds(FPeriod).count()) return;
  FReportedBeat = last;
  if (FOnFreeze) FOnFreeze();
}

void TFreezeWatchdog::Run() {
  const auto step =
      std::clamp(FPeriod / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(500));
  std::unique_lock lock(FMutex);
  // wait_for returns true only once FStop is set; on each timeout Look runs with the mutex
  // released, so the destructor is not held up.
  while (!FWake.wait_for(lock, step, [this] { return FStop; })) {
    lock.unlock();
    Look();
    lock.lock();
  }
}
