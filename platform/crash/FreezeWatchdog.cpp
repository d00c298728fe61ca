#include "platform/crash/FreezeWatchdog.h"

#include <algorithm>

namespace {
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

TFreezeWatchdog::TFreezeWatchdog(std::chrono::milliseconds Period, TOnFreeze OnFreeze)
    : FPeriod(std::max(Period, std::chrono::milliseconds(1))),
      FOnFreeze(std::move(OnFreeze)),
      FLastBeat(Now()),
      FThread([this] { Run(); }) {}

TFreezeWatchdog::~TFreezeWatchdog() {
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TFreezeWatchdog::Beat() noexcept {
  FLastBeat.store(Now());
}

std::chrono::milliseconds TFreezeWatchdog::BeatInterval() const {
  return std::clamp(FPeriod / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
}

void TFreezeWatchdog::Run() {
  const auto step =
      std::clamp(FPeriod / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(500));
  int64_t reportedBeat = -1;  // the last beat before the freeze already reported
  std::unique_lock lock(FMutex);
  while (!FWake.wait_for(lock, step, [this] { return FStop; })) {
    const int64_t last = FLastBeat.load();
    if (last == reportedBeat) continue;
    if (Now() - last < std::chrono::nanoseconds(FPeriod).count()) continue;
    reportedBeat = last;
    lock.unlock();
    if (FOnFreeze) FOnFreeze();
    lock.lock();
  }
}
