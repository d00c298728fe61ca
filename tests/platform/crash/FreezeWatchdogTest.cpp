// The freeze watchdog: a thread that beats is never reported, one that stops is reported once per
// silence, and again after it beat once more and stopped again (on a clock that moves only when
// told to); without such a clock it looks from a thread of its own on the steady clock, which has
// ended when the watchdog has. How soon it ends is measured in bench/FreezeWatchdogBench.cpp.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/crash/FreezeWatchdog.h"
#include "tests/support/FakeWatchdogClock.h"

namespace {

using namespace std::chrono_literals;

TEST(FreezeWatchdog, OnItsClockASilenceOfThePeriodIsReportedOncePerSilence) {
  struct TStep {
    const char* What;
    bool Beat;  // the watched thread beats first
    std::chrono::milliseconds Advance;
    int Freezes;  // reported so far
  };
  const TStep steps[] = {
      {"just short of the period", false, 59999ms, 0},
      {"the period reached", false, 1ms, 1},
      {"the silence goes on", false, 120000ms, 1},
      {"a beat ends it", true, 59999ms, 1},
      {"a new silence", false, 1ms, 2},
      {"beats keep it answering", true, 30000ms, 2},
      {"and again", true, 59999ms, 2},
  };
  TFakeWatchdogClock clock;
  int freezes = 0;
  {
    TFreezeWatchdog dog(
        60000ms, [&] { ++freezes; }, &clock);
    EXPECT_EQ(clock.Watchers(), 1u);
    for (const TStep& s : steps) {
      if (s.Beat) dog.Beat();
      clock.Advance(s.Advance);
      EXPECT_EQ(freezes, s.Freezes) << s.What;
    }
  }
  EXPECT_EQ(clock.Watchers(), 0u) << "a watchdog that ends leaves its clock";
  clock.Advance(60000ms);
  EXPECT_EQ(freezes, 2);
}

// Notes, when set on a thread, that the thread has ended. It ends slowly, so that a destructor that
// left the thread running would return long before.
struct TThreadEnd {
  bool* Ended = nullptr;
  ~TThreadEnd() {
    if (!Ended) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    *Ended = true;
  }
};
thread_local TThreadEnd tThreadEnd;

// The steady clock's side of the watchdog: a thread of its own looks, reports a silence (the look
// is the one above, so once per silence), and again after a beat; it has ended when the destructor
// returns. The waits are bounded only against a watchdog that never reports.
TEST(FreezeWatchdog, WithoutAClockAThreadOfItsOwnLooksUntilTheWatchdogEnds) {
  std::mutex mutex;
  std::condition_variable reported;
  int freezes = 0;
  std::thread::id looker;
  bool lookerEnded = false;
  auto dog = std::make_unique<TFreezeWatchdog>(1ms, [&] {
    {
      const std::lock_guard lock(mutex);
      ++freezes;
      looker = std::this_thread::get_id();
      tThreadEnd.Ended = &lookerEnded;  // set when the watchdog's thread ends
    }
    reported.notify_all();
  });
  auto waitFor = [&](int Freezes) {
    std::unique_lock lock(mutex);
    return reported.wait_for(lock, 30s, [&] { return freezes >= Freezes; });
  };
  ASSERT_TRUE(waitFor(1)) << "a silence is reported";
  {
    const std::lock_guard lock(mutex);
    EXPECT_NE(looker, std::this_thread::get_id());
  }
  dog->Beat();
  ASSERT_TRUE(waitFor(2)) << "a new silence after a beat is reported again";
  dog.reset();
  EXPECT_TRUE(lookerEnded) << "the destructor returns once the watchdog's thread has ended";
}

TEST(FreezeWatchdog, BeatsOftenEnough) {
  struct TCase {
    std::chrono::milliseconds Period, Interval;
  };
  const TCase cases[] = {{60000ms, 1000ms}, {2000ms, 200ms}, {5ms, 1ms}};
  for (const TCase& c : cases) {
    TFreezeWatchdog dog(c.Period, [] {});
    EXPECT_EQ(dog.BeatInterval(), c.Interval) << c.Period.count();
  }
}

}  // namespace
