/*
 * Tests the TDateTime conversions, which count days since 30 Dec 1899 with the time of day as a
 * fraction, together with format settings per locale and the injectable settings provider. It also
 * tests TLocalTimeFromUtc, which turns UTC milliseconds into a local TDateTime. TLocalTimeFromUtc
 * gets its offset from a zone callback and asks that callback only once per whole UTC second.
 * TFakeZone is a scripted zone with a call counter; TScopedTZ sets the process TZ for the checks
 * against the real system offset.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "base/core/FormatSettings.h"
#include "base/core/JuxDateTime.h"

TEST(DateTime, DaysSince1899) {
  struct Case {
    QDateTime dt;
    double days;
  };
  // For example, 1 Jan 1900 is 2 days after 30 Dec 1899, and noon adds 0.5, giving 2.5.
  const Case cases[] = {
      {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
      {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
      {QDateTime(QDate(2026, 12, 12), QTime(6, 0)), 46368.25},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(c.dt), c.days) << c.dt.toString().toStdString();
    EXPECT_EQ(DateTimeToQDateTime(c.days), c.dt);
  }
  // a fraction that rounds up to midnight lands on the next day
  EXPECT_EQ(DateTimeToQDateTime(1.0 - 1e-12), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
  EXPECT_FALSE(DateTimeToQDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
  EXPECT_DOUBLE_EQ(DurationToDays(std::chrono::seconds(60)), OneMinute);
}

TEST(FormatSettings, GermanUnderCAndLocaleOtherwise) {
  struct Case {
    const char* locale;
    char decimal;
    const char* text;  // 2026-12-12 20:05:53
  };
  // "C" and "POSIX" give the German settings, not a neutral format.
  const Case cases[] = {
      {"C", ',', "12.12.2026 20:05:53"},
      {"POSIX", ',', "12.12.2026 20:05:53"},
      {"de_DE", ',', "12.12.2026 20:05:53"},
      {"en_US", '.', "12/12/2026 8:05:53 PM"},
  };
  const TDateTime dt = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 12), QTime(20, 5, 53)));
  for (const Case& c : cases) {
    TFormatSettings fs = FormatSettingsForLocale(c.locale);
    EXPECT_EQ(fs.DecimalSeparator, c.decimal) << c.locale;
    EXPECT_EQ(DateTimeToStr(dt, fs), c.text) << c.locale;
  }
}

TEST(FormatSettings, ProviderIsInjectable) {
  // The provider replaces what FormatSettings() returns; passing nullptr at the end is the same
  // reset that the ConvertTest fixture uses.
  SetFormatSettingsProvider([] {
    TFormatSettings fs;
    fs.ShortDateFormat = "yyyy-MM-dd";
    return fs;
  });
  EXPECT_EQ(FormatSettings().ShortDateFormat, "yyyy-MM-dd");
  SetFormatSettingsProvider(&GermanFormatSettings);
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd.MM.yyyy");
  SetFormatSettingsProvider(nullptr);
}

namespace {

// The TDateTime of a local date and time, counted directly (a QDateTime in local time would be
// moved by the test machine's own zone).
TDateTime LocalDays(QDate Date, QTime Time) {
  // Whole days come from QDate::daysTo and the time is added as milliseconds divided by a day's
  // length, with no time zone involved.
  return static_cast<double>(QDate(1899, 12, 30).daysTo(Date)) +
         Time.msecsSinceStartOfDay() / MSecsPerDay;
}

int64_t UtcMSecs(QDate Date, QTime Time) {
  return QDateTime(Date, Time, QTimeZone::utc()).toMSecsSinceEpoch();
}

// A zone like Central Europe in 2026: +1 h, +2 h from 29 March 01:00 UTC, +1 h again from
// 25 October 01:00 UTC. Counts how often it is asked; Shift moves every offset (a new system zone).
struct TFakeZone {
  int64_t Shift = 0;
  int Asked = 0;
  int64_t operator()(int64_t UtcSecond) {
    ++Asked;
    // The offset is decided per UTC second, so milliseconds are cut off here.
    const int64_t spring = UtcMSecs(QDate(2026, 3, 29), QTime(1, 0)) / 1000;
    const int64_t autumn = UtcMSecs(QDate(2026, 10, 25), QTime(1, 0)) / 1000;
    // The interval is half-open: the spring second is already +2 h, while the autumn second is
    // back to +1 h. Shift is added in both cases.
    return Shift + (UtcSecond >= spring && UtcSecond < autumn ? 7200 : 3600);
  }
};

}  // namespace

TEST(LocalTimeFromUtc, EveryInstantGetsTheOffsetOfItsOwnSecond) {
  TFakeZone zone;
  TLocalTimeFromUtc local([&zone](int64_t S) { return zone(S); });
  struct Case {
    const char* name;
    QDate utcDate;
    QTime utcTime;
    QDate localDate;
    QTime localTime;
  };
  // in time order, as a clock reads them
  const Case cases[] = {
      {"winter", {2026, 3, 29}, {0, 59, 58, 500}, {2026, 3, 29}, {1, 59, 58, 500}},
      {"last millisecond before spring",
       {2026, 3, 29},
       {0, 59, 59, 999},
       {2026, 3, 29},
       {1, 59, 59, 999}},
      {"spring: two to three", {2026, 3, 29}, {1, 0, 0, 0}, {2026, 3, 29}, {3, 0, 0, 0}},
      {"summer", {2026, 3, 29}, {1, 0, 0, 1}, {2026, 3, 29}, {3, 0, 0, 1}},
      {"last millisecond before autumn",
       {2026, 10, 25},
       {0, 59, 59, 999},
       {2026, 10, 25},
       {2, 59, 59, 999}},
      {"autumn: three back to two", {2026, 10, 25}, {1, 0, 0, 0}, {2026, 10, 25}, {2, 0, 0, 0}},
      {"across midnight into the local next day",
       {2026, 12, 31},
       {23, 0, 0, 0},
       {2027, 1, 1},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For example, 00:59:58.500 UTC plus 1 h gives 01:59:58.500 local, and 01:00:00 UTC on 29
    // March plus 2 h gives 03:00.
    EXPECT_DOUBLE_EQ(local.At(UtcMSecs(c.utcDate, c.utcTime)), LocalDays(c.localDate, c.localTime));
  }
}

TEST(LocalTimeFromUtc, TheZoneIsAskedOncePerSecondAndItsChangeShowsTheNextSecond) {
  TFakeZone zone;
  TLocalTimeFromUtc local([&zone](int64_t S) { return zone(S); });
  // 19:05:53 UTC is a whole second; in winter the fake zone adds 1 h, which gives 20:05:53 local.
  const int64_t start = UtcMSecs(QDate(2026, 12, 12), QTime(19, 5, 53));
  const TDateTime winter = LocalDays(QDate(2026, 12, 12), QTime(20, 5, 53));
  // About 143 calls, all within one second, must reach the zone only once.
  for (int64_t ms = 0; ms < 1000; ms += 7)
    local.At(start + ms);
  EXPECT_EQ(zone.Asked, 1);

  zone.Shift = 3600;  // the system's zone is set to one an hour further east
  // The offset cached for this second is still used, so the zone change is not yet visible.
  EXPECT_DOUBLE_EQ(local.At(start + 999), winter + 999 / MSecsPerDay) << "within the second";
  // The new second asks the zone again, which now answers 7200 s; local time jumps by 1000 ms plus
  // the extra 3600000 ms.
  EXPECT_DOUBLE_EQ(local.At(start + 1000), winter + (3600000 + 1000) / MSecsPerDay);
  EXPECT_EQ(zone.Asked, 2);
}

namespace {
// TZ set for the life of the object, then as it was.
class TScopedTZ {
 public:
  explicit TScopedTZ(const char* Zone) {
    // The previous TZ is kept only if one was set, so that the destructor can choose between
    // restoring it and unsetting it.
    if (const char* old = std::getenv("TZ")) FOld = old;
    Set(Zone);
  }
  ~TScopedTZ() {
    if (FOld)
      Set(FOld->c_str());
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  // The third argument 1 overwrites any existing TZ.
  static void Set(const char* Zone) { ::setenv("TZ", Zone, 1); }

 private:
  std::optional<std::string> FOld;
};
}  // namespace

TEST(LocalTimeFromUtc, TheSystemOffsetFollowsTheZoneAsItIsNow) {
  const int64_t spring = UtcMSecs(QDate(2026, 3, 29), QTime(1, 0)) / 1000;
  TScopedTZ tz("Europe/Berlin");
  // One second before the switch Berlin is still at +1 h.
  EXPECT_EQ(SystemUtcOffset(spring - 1), 3600);
  EXPECT_EQ(SystemUtcOffset(spring), 7200);
  TScopedTZ::Set("Asia/Tokyo");
  // Only setenv runs here, without tzset, so SystemUtcOffset must pick up the new TZ value by
  // itself.
  EXPECT_EQ(SystemUtcOffset(spring), 9 * 3600) << "a new zone is read at once";
}

TEST(LocalTimeFromUtc, TheSystemClockShowsTheLocalTimeQtShows) {
  // The clock reading must fall between two Qt readings of local time taken just before and just
  // after it.
  const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
  const TDateTime now = SystemClock().Now();
  const TDateTime after = QDateTimeToDateTime(QDateTime::currentDateTime());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}
