#pragma once
// A clock that only moves when the test says so.

#include <chrono>
#include <stdexcept>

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

// A fake clock that can be told to fail, so that whatever reads it fails at that point.
class TFailingClock : public TFakeClock {
 public:
  enum class TFail { None, Now, Monotonic };
  static constexpr const char* Message = "Uhr steht";

  using TFakeClock::TFakeClock;
  void Fail(TFail What) { FFail = What; }
  TDateTime Now() const override {
    if (FFail == TFail::Now) throw std::runtime_error(Message);
    return TFakeClock::Now();
  }
  std::chrono::nanoseconds Monotonic() const override {
    if (FFail == TFail::Monotonic) throw std::runtime_error(Message);
    return TFakeClock::Monotonic();
  }

 private:
  TFail FFail = TFail::None;
};
