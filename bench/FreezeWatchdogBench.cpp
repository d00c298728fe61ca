// How soon a freeze watchdog on the steady clock stops: its destructor wakes the thread that looks
// instead of letting it wait out its step (a tenth of the period, at most 500 ms) or the period.
// Measured per period: the destructor's time, mean and slowest of N starts and stops, each stop
// after the thread has settled into its wait.
//
//   freeze_watchdog_bench [stops]     (default 200 per period)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/crash/FreezeWatchdog.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  const int stops = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::chrono::milliseconds periods[] = {5ms, 2000ms, 60000ms};
  std::printf("%10s %12s %12s %12s\n", "period ms", "step ms", "stop mean us", "stop max us");
  for (const auto period : periods) {
    double total = 0, slowest = 0;
    for (int i = 0; i < stops; ++i) {
      std::optional<TFreezeWatchdog> dog;
      dog.emplace(period, [] {});
      std::this_thread::sleep_for(1ms);  // the thread waits for its next look
      const auto start = std::chrono::steady_clock::now();
      dog.reset();
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count();
      total += us;
      slowest = std::max(slowest, us);
    }
    const auto step = std::clamp(period / 10, 1ms, 500ms);
    std::printf("%10lld %12lld %12.1f %12.1f\n", static_cast<long long>(period.count()),
                static_cast<long long>(step.count()), total / stops, slowest);
  }
  return 0;
}
