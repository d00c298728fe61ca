/*
 * Converts between TDateTime (days since 1899-12-30, local time) and QDateTime, turns monotonic
 * durations into days, and supplies the real clocks. TSystemClock::Now reads UTC milliseconds from
 * system_clock and hands them to TLocalTimeFromUtc. That object keeps one cached zone offset under
 * a mutex and calls SystemUtcOffset again only when the UTC second changes. Monotonic comes from
 * steady_clock, so it does not jump when the wall clock or the zone changes.
 */
#include "base/core/JuxDateTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <ctime>

namespace {
const QDate kEpoch(1899, 12, 30);
}

TDateTime QDateTimeToDateTime(const QDateTime& Dt) {
  // Converting to local time first makes a UTC or offset QDateTime count the local day; 06:00
  // gives a fraction of 21600000 / 86400000 = 0.25.
  QDateTime local = Dt.toLocalTime();
  double days = static_cast<double>(kEpoch.daysTo(local.date()));
  return days + local.time().msecsSinceStartOfDay() / MSecsPerDay;
}

QDateTime DateTimeToQDateTime(TDateTime Dt) {
  if (!std::isfinite(Dt)) return {};
  // Using floor rather than truncation keeps the fraction positive before the epoch: -0.25 gives
  // whole -1 and fraction 0.75, which is 1899-12-29 18:00.
  double whole = std::floor(Dt);
  auto ms = static_cast<qint64>(std::llround((Dt - whole) * MSecsPerDay));
  auto days = static_cast<qint64>(whole);
  // A fraction that rounds to a full day, such as 0.9999999999, gives 86400000 ms, which QTime
  // cannot hold, so it becomes midnight of the next day.
  if (ms >= static_cast<qint64>(MSecsPerDay)) {
    ++days;
    ms = 0;
  }
  return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime DurationToDays(std::chrono::nanoseconds D) {
  // The divisor is the number of nanoseconds in a day, so one hour (3.6e12 ns) gives 1/24.
  return static_cast<double>(D.count()) / (MSecsPerDay * 1e6);
}

namespace {
// floor(A / B) for B > 0
int64_t FloorDiv(int64_t A, int64_t B) {
  // Integer division truncates toward zero, so one is subtracted when the remainder is negative:
  // -1500 / 1000 gives -1 with remainder -500, which becomes -2.
  return A / B - (A % B < 0 ? 1 : 0);
}
}  // namespace

TDateTime TLocalTimeFromUtc::At(int64_t UtcMSecs) {
  const int64_t second = FloorDiv(UtcMSecs, 1000);
  int64_t offset = 0;
  {
    std::lock_guard lock(FMutex);
    // FSecond starts at the lowest int64_t value, so the first call always asks the zone.
    if (second != FSecond) {
      FOffset = FOffsetOf(second);
      FSecond = second;
    }
    offset = FOffset;
  }
  // as QDateTimeToDateTime counts: whole days, then the milliseconds of the day
  constexpr int64_t msPerDay = 86400000;
  constexpr int64_t daysFrom1899To1970 = 25569;
  const int64_t local = UtcMSecs + offset * 1000;
  const int64_t days = FloorDiv(local, msPerDay);
  // For example, UtcMSecs 0 with an offset of 3600 gives local 3600000, days 0, and so 25569 +
  // 1/24.
  return static_cast<double>(days + daysFrom1899To1970) +
         static_cast<double>(local - days * msPerDay) / MSecsPerDay;
}

int64_t SystemUtcOffset(int64_t UtcSecond) {
  ::tzset();  // localtime_r alone keeps the zone it read first
  const auto t = static_cast<std::time_t>(UtcSecond);
  std::tm local{};
  // If the conversion fails, the offset is 0, so the time is taken as UTC.
  if (!::localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

namespace {
class TSystemClock final : public TJuxClock {
 public:
  TDateTime Now() const override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return FLocal.At(ms.count());
  }
  std::chrono::nanoseconds Monotonic() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }

 private:
  // It is mutable because Now is const while At updates the cached second and offset.
  mutable TLocalTimeFromUtc FLocal{SystemUtcOffset};
};
}  // namespace

TJuxClock& SystemClock() {
  static TSystemClock clock;
  return clock;
}
