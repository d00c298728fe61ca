#pragma once
// TDateTime: days since 1899-12-30 in local time, the fraction being the time of day. What is
// shown and sent is a TDateTime; ages and time-outs are measured on the monotonic clock.

#include <chrono>
#include <string>

class QDateTime;

using TDateTime = double;

inline constexpr TDateTime OneMinute = 1.0 / 1440.0;
inline constexpr double MSecsPerDay = 86400000.0;

TDateTime QDateTimeToDateTime(const QDateTime& Dt);
QDateTime DateTimeToQDateTime(TDateTime Dt);

// A monotonic duration as a date-time difference in days.
TDateTime DurationToDays(std::chrono::nanoseconds D);

// Wall clock and monotonic clock, injectable so that tests do not wait minutes.
class TJuxClock {
 public:
  virtual ~TJuxClock() = default;
  virtual TDateTime Now() const = 0;
  virtual std::chrono::nanoseconds Monotonic() const = 0;
};

// The real clocks.
TJuxClock& SystemClock();
