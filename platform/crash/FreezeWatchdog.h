#pragma once
// Notices a thread that stops answering: the watched thread calls Beat regularly (a timer of its
// event loop); when no beat has come for Period, a thread of the watchdog calls OnFreeze once.
// The next beat ends that freeze, and a later one is reported again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// What a watchdog goes by: the time, and who looks whether the watched thread is silent. Without
// one a watchdog reads the steady clock and looks from a thread of its own, a tenth of its period
// apart. One passed in decides both itself, e.g. a clock that moves only when told to, so that a
// silence of a minute can be had without waiting for it.
class TWatchdogClock {
 public:
  // What the clock calls to look.
  class TWatcher {
   public:
    virtual void Look() = 0;

   protected:
    ~TWatcher() = default;
  };

  virtual ~TWatchdogClock() = default;
  virtual int64_t Now() = 0;  // nanoseconds
  // From Watch on the clock calls Watcher.Look whenever it likes, never twice at once, until
  // Unwatch, which returns once no Look of Watcher runs any more.
  virtual void Watch(TWatcher& Watcher) = 0;
  virtual void Unwatch(TWatcher& Watcher) = 0;
};

class TFreezeWatchdog final : private TWatchdogClock::TWatcher {
 public:
  using TOnFreeze = std::function<void()>;
  // Starts watching at once, as if a beat had just come. OnFreeze runs on the thread that looks.
  TFreezeWatchdog(std::chrono::milliseconds Period, TOnFreeze OnFreeze,
                  TWatchdogClock* Clock = nullptr);
  // Stops looking (waits for an OnFreeze that runs).
  ~TFreezeWatchdog();
  TFreezeWatchdog(const TFreezeWatchdog&) = delete;
  TFreezeWatchdog& operator=(const TFreezeWatchdog&) = delete;

  void Beat() noexcept;
  std::chrono::milliseconds Period() const { return FPeriod; }
  // How often the watched thread should beat: often enough that a beat late by up to half the
  // period is not a freeze (from a period of 2 ms on).
  std::chrono::milliseconds BeatInterval() const;

 private:
  // Calls OnFreeze when the last beat is Period old or older and its silence not reported yet.
  void Look() override;
  int64_t Now() const;
  void Run();

  const std::chrono::milliseconds FPeriod;
  const TOnFreeze FOnFreeze;
  TWatchdogClock* const FClock;
  std::atomic<int64_t> FLastBeat;  // nanoseconds of the clock
  int64_t FReportedBeat = -1;      // the last beat before the silence already reported
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;  // only without a clock of someone else's
};

// Test seam: Probe runs on a watchdog's own thread as the last thing the thread does, after its
// last use of the watchdog; none: nothing.
void SetFreezeWatchdogThreadEndProbe(std::function<void()> Probe);
