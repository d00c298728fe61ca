#pragma once
// A clock for freeze watchdogs that moves only when the test says so. Each move lets every
// watchdog on it look once, from a thread of the clock's own (as a watchdog's own thread would
// look, while the watched thread is busy moving the clock), and returns when all of them have
// looked: whatever a look reports is done by then. It counts the reads that are not the looks',
// so that a test sees its watched thread beat.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/crash/FreezeWatchdog.h"

class TFakeWatchdogClock final : public TWatchdogClock {
 public:
  int64_t Now() override {
    const std::lock_guard lock(FMutex);
    if (!tLooking) ++FReads;
    return FNow;
  }
  void Watch(TWatcher& Watcher) override {
    const std::lock_guard looks(FLooks);
    const std::lock_guard lock(FMutex);
    FWatchers.push_back(&Watcher);
  }
  void Unwatch(TWatcher& Watcher) override {
    const std::lock_guard looks(FLooks);  // after a look that runs
    const std::lock_guard lock(FMutex);
    std::erase(FWatchers, &Watcher);
  }

  void Advance(std::chrono::nanoseconds By) {
    const std::lock_guard looks(FLooks);
    std::vector<TWatcher*> watchers;
    {
      const std::lock_guard lock(FMutex);
      FNow += By.count();
      watchers = FWatchers;
    }
    std::thread([&watchers] {
      tLooking = true;
      for (TWatcher* w : watchers)
        w->Look();
    }).join();
  }

  // How often the clock was read other than by a look: a watchdog reads it when it starts and
  // when its watched thread beats.
  std::size_t Reads() {
    const std::lock_guard lock(FMutex);
    return FReads;
  }

  // How many watchdogs go by this clock.
  std::size_t Watchers() {
    const std::lock_guard lock(FMutex);
    return FWatchers.size();
  }

 private:
  std::mutex FLooks;  // held while the watchdogs look
  std::mutex FMutex;
  int64_t FNow = int64_t{3600} * 1000000000;
  std::size_t FReads = 0;
  std::vector<TWatcher*> FWatchers;
  static inline thread_local bool tLooking = false;  // on the thread the looks run on
};
