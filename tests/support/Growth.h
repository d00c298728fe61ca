#pragma once
// How the time of a piece of work grows with its size, measured in one run: a ratio of two sizes,
// not an absolute time, so that the machine's speed and load cancel out.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

// The time per item of Run(Large) against Run(Small), each the best of five runs taken in turns:
// about 1 for work that grows linearly, about Large / Small for work that grows with the square.
inline double PerItemTimeRatio(std::size_t Small, std::size_t Large,
                               const std::function<void(std::size_t)>& Run) {
  auto seconds = [&](std::size_t N) {
    const auto start = std::chrono::steady_clock::now();
    Run(N);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double small = 1e300;
  double large = 1e300;
  for (int i = 0; i < 5; ++i) {
    small = std::min(small, seconds(Small));
    large = std::min(large, seconds(Large));
  }
  return (large / static_cast<double>(Large)) / (small / static_cast<double>(Small));
}
