#pragma once
// TDateTime: days since 1899-12-30 in local time, the fraction being the time of day. What is
// shown and sent is a TDateTime; ages and time-outs are measured on the monotonic clock.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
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

// Local time as UTC plus the zone's offset, asked of the zone at most once per UTC second: asking
// means re-reading the system's time zone, which costs a file status per call. Zones change their
// offset on whole seconds only, so each second's offset is exact, also across a change of daylight
// saving time; a new system time zone shows from the next second on. Safe in any thread.
class TLocalTimeFromUtc {
 public:
  // Seconds east of UTC at the given second since 1970-01-01 UTC.
  using TOffsetOf = std::function<int64_t(int64_t UtcSecond)>;
  explicit TLocalTimeFromUtc(TOffsetOf OffsetOf) : FOffsetOf(std::move(OffsetOf)) {}

  // The local time of the instant UtcMSecs (milliseconds since 1970-01-01 UTC).
  TDateTime At(int64_t UtcMSecs);

 private:
  const TOffsetOf FOffsetOf;
  std::mutex FMutex;
  int64_t FSecond = std::numeric_limits<int64_t>::min();
  int64_t FOffset = 0;
};

// The system time zone's offset, read afresh (TZ, else /etc/localtime).
int64_t SystemUtcOffset(int64_t UtcSecond);
