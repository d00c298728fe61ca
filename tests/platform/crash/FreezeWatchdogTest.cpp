// The freeze watchdog: a thread that beats is never reported, one that stops is reported once per
// silence, and again after it beat once more and stopped again (on a clock that moves only when
// told to); without such a clock it looks from a thread of its own on the steady clock, which has
// ended when the watchdog has. How soon it ends is measured in bench/FreezeWatchdogBench.cpp.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/crash/FreezeWatchdog.h"
#include "platform/crash/ThreadStack.h"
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

// The steady clock's side of the watchdog: a thread of its own looks, reports a silence (the look
// is the one above, so once per silence), and again after a beat. The waits are bounded only
// against a watchdog that never reports.
TEST(FreezeWatchdog, WithoutAClockAThreadOfItsOwnLooks) {
  std::mutex mutex;
  std::condition_variable reported;
  int freezes = 0;
  std::thread::id looker;
  auto dog = std::make_unique<TFreezeWatchdog>(1ms, [&] {
    {
      const std::lock_guard lock(mutex);
      ++freezes;
      looker = std::this_thread::get_id();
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
}

// The probe at the end of the watchdogs' own threads for as long as the object lives.
class TScopedThreadEndProbe {
 public:
  explicit TScopedThreadEndProbe(std::function<void()> Probe) {
    SetFreezeWatchdogThreadEndProbe(std::move(Probe));
  }
  ~TScopedThreadEndProbe() { SetFreezeWatchdogThreadEndProbe({}); }
  TScopedThreadEndProbe(const TScopedThreadEndProbe&) = delete;
  TScopedThreadEndProbe& operator=(const TScopedThreadEndProbe&) = delete;
};

// The state of thread Tid of this process as the kernel shows it ('R' running, 'S' asleep, ...);
// 0 when it cannot be read. Without allocating: the reader takes no lock the thread it watches
// could wait for.
char ThreadState(pid_t Tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(Tid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = 0;
  // "<tid> (<name>) <state> ...": the name may hold anything, so from the last ')'
  const char* nameEnd = std::strrchr(text, ')');
  return nameEnd && nameEnd[1] == ' ' ? nameEnd[2] : 0;
}

// The watchdog's own thread has ended when its destructor returns. The thread is held at its end,
// after its last use of the watchdog, and let go only once the thread destroying the watchdog has
// returned or sleeps: a destructor that waits for the thread sleeps until then, one that does not
// cannot sleep on its way out (nothing it takes is held by another), so it is seen returning while
// the thread is still held, however the threads are scheduled.
TEST(FreezeWatchdog, WithoutAClockTheDestructorReturnsOnlyOnceItsThreadHasEnded) {
  // shared with the probe, which a thread that outlives its watchdog may still run after the test
  struct THold {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool AtEnd = false, LetGo = false;
  };
  const auto hold = std::make_shared<THold>();
  TScopedThreadEndProbe probe([hold] {
    std::unique_lock lock(hold->Mutex);
    hold->AtEnd = true;
    hold->Changed.notify_all();
    hold->Changed.wait(lock, [&] { return hold->LetGo; });
  });
  std::atomic<pid_t> destroyer{0};
  std::atomic<bool> returned{false};
  // Here rather than on the destroying thread's stack, which goes with that thread: a thread left
  // running by its destructor still finds the remains of its watchdog.
  std::optional<TFreezeWatchdog> dog;
  std::thread destroying([&] {
    destroyer = CurrentThreadId();
    dog.emplace(1h, [] {});
    dog.reset();
    returned = true;
  });
  {
    std::unique_lock lock(hold->Mutex);
    EXPECT_TRUE(hold->Changed.wait_for(lock, 30s, [&] { return hold->AtEnd; }))
        << "the watchdog's thread ends with the watchdog";
  }
  bool sleeps = false;
  for (int i = 0; i < 30000 && !returned && !sleeps; ++i) {
    sleeps = ThreadState(destroyer) == 'S';
    if (!sleeps) std::this_thread::sleep_for(1ms);
  }
  const bool returnedWhileHeld = returned;
  EXPECT_TRUE(sleeps || returnedWhileHeld) << "the destroying thread neither waits nor returns";
  {
    const std::lock_guard lock(hold->Mutex);
    hold->LetGo = true;
  }
  hold->Changed.notify_all();
  destroying.join();
  EXPECT_FALSE(returnedWhileHeld) << "the destructor returned while its thread was still running";
}

// A watched thread that beats at the watchdog's interval is never reported, even with every beat
// late by half the period and the watchdog looking just before each one; once it stops, the
// silence is reported when it has lasted the period, not before.
TEST(FreezeWatchdog, OnItsClockAThreadBeatingAtTheIntervalIsReportedOnlyOnceItStops) {
  const std::chrono::milliseconds periods[] = {2ms, 5ms, 2000ms, 60000ms, 1h};
  for (const std::chrono::milliseconds period : periods) {
    for (const bool late : {false, true}) {
      SCOPED_TRACE(std::to_string(period.count()) + " ms" + (late ? ", beats late" : ""));
      TFakeWatchdogClock clock;
      int freezes = 0;
      TFreezeWatchdog dog(
          period, [&] { ++freezes; }, &clock);
      ASSERT_GT(dog.BeatInterval(), 0ms) << "a timer of no interval would keep its thread busy";
      const std::chrono::nanoseconds gap = dog.BeatInterval() + (late ? period / 2 : 0ms);
      // each look comes just before the next beat is due
      for (int beat = 0; beat < 20; ++beat) {
        clock.Advance(gap - 1ns);
        dog.Beat();
      }
      EXPECT_EQ(freezes, 0) << "answering at the beat";
      clock.Advance(period - 1ns);
      EXPECT_EQ(freezes, 0) << "silent just short of the period";
      clock.Advance(1ns);
      EXPECT_EQ(freezes, 1) << "silent for the period";
    }
  }
}

}  // namespace
