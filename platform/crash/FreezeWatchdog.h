#pragma once
// Notices a thread that stops answering: the watched thread calls Beat regularly (a timer of its
// event loop); when no beat has come for Period, a thread of the watchdog calls OnFreeze once.
// The next beat ends that freeze, and a later one is reported again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TFreezeWatchdog {
 public:
  using TOnFreeze = std::function<void()>;
  // Starts watching at once, as if a beat had just come. OnFreeze runs on the watchdog's thread.
  TFreezeWatchdog(std::chrono::milliseconds Period, TOnFreeze OnFreeze);
  // Stops the watchdog's thread (waits for an OnFreeze that runs).
  ~TFreezeWatchdog();
  TFreezeWatchdog(const TFreezeWatchdog&) = delete;
  TFreezeWatchdog& operator=(const TFreezeWatchdog&) = delete;

  void Beat() noexcept;
  std::chrono::milliseconds Period() const { return FPeriod; }
  // How often the watched thread should beat: often enough that a late beat is not a freeze.
  std::chrono::milliseconds BeatInterval() const;

 private:
  void Run();

  const std::chrono::milliseconds FPeriod;
  const TOnFreeze FOnFreeze;
  std::atomic<int64_t> FLastBeat;  // steady clock, nanoseconds
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;
};
