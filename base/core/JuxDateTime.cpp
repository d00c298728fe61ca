#include "base/core/JuxDateTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
}

TDateTime QDateTimeToDateTime(const QDateTime& Dt) {
  QDateTime local = Dt.toLocalTime();
  double days = static_cast<double>(kEpoch.daysTo(local.date()));
  return days + local.time().msecsSinceStartOfDay() / MSecsPerDay;
}

QDateTime DateTimeToQDateTime(TDateTime Dt) {
  if (!std::isfinite(Dt)) return {};
  double whole = std::floor(Dt);
  auto ms = static_cast<qint64>(std::llround((Dt - whole) * MSecsPerDay));
  auto days = static_cast<qint64>(whole);
  if (ms >= static_cast<qint64>(MSecsPerDay)) {
    ++days;
    ms = 0;
  }
  return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime DurationToDays(std::chrono::nanoseconds D) {
  return static_cast<double>(D.count()) / (MSecsPerDay * 1e6);
}

namespace {
class TSystemClock final : public TJuxClock {
 public:
  TDateTime Now() const override { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
  std::chrono::nanoseconds Monotonic() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
};
}  // namespace

TJuxClock& SystemClock() {
  static TSystemClock clock;
  return clock;
}
