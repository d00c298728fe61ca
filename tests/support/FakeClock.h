#pragma once
// A clock that only moves when the test says so.

#include <chrono>

#include "base/core/JuxDateTime.h"

class TFakeClock : public TJuxClock {
 public:
  explicit TFakeClock(TDateTime start = 46000.5) : FNow(start) {}
  TDateTime Now() const override { return FNow; }
  std::chrono::nanoseconds Monotonic() const override { return FMono; }

  // Moves both clocks forward.
  void Advance(std::chrono::nanoseconds d) {
    FMono += d;
    FNow += DurationToDays(d);
  }
  // Steps the wall clock only (a clock change); the monotonic clock does not see it.
  void StepWall(TDateTime days) { FNow += days; }
  void SetNow(TDateTime now) { FNow = now; }

 private:
  TDateTime FNow;
  std::chrono::nanoseconds FMono{std::chrono::hours(1)};
};
