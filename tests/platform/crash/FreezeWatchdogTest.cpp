// The freeze watchdog: a thread that beats is never reported, one that stops is reported once per
// silence, and again after it beat once more and stopped again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/crash/FreezeWatchdog.h"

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
