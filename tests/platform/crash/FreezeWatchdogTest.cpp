// The freeze watchdog: a thread that beats is never reported, one that stops is reported once per
// silence, and again after it beat once more and stopped again; on the steady clock and on a clock
// that moves only when told to.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/crash/FreezeWatchdog.h"
#include "tests/support/FakeWatchdogClock.h"

namespace {

using namespace std::chrono_literals;

void BeatFor(TFreezeWatchdog& Dog, std::chrono::milliseconds Time) {
  const auto end = std::chrono::steady_clock::now() + Time;
  while (std::chrono::steady_clock::now() < end) {
    Dog.Beat();
    std::this_thread::sleep_for(Dog.BeatInterval());
  }
}

TEST(FreezeWatchdog, ReportsEachSilenceOnce) {
  std::atomic<int> freezes{0};
  TFreezeWatchdog dog(300ms, [&] { ++freezes; });
  BeatFor(dog, 1000ms);
  EXPECT_EQ(freezes, 0) << "a beating thread is not frozen";
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(freezes, 1) << "one report for one silence, however long";
  BeatFor(dog, 50ms);
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(freezes, 2) << "a new silence after a beat is reported again";
}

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

TEST(FreezeWatchdog, BeatsOftenEnoughAndStopsAtOnce) {
  struct TCase {
    std::chrono::milliseconds Period, Interval;
  };
  const TCase cases[] = {{60000ms, 1000ms}, {2000ms, 200ms}, {5ms, 1ms}};
  for (const TCase& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    {
      TFreezeWatchdog dog(c.Period, [] {});
      EXPECT_EQ(dog.BeatInterval(), c.Interval) << c.Period.count();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the destructor waits no period";
  }
}

}  // namespace
