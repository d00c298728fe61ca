#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "base/core/FormatSettings.h"
#include "base/core/JuxDateTime.h"

TEST(DateTime, DaysSince1899) {
  struct Case {
    QDateTime dt;
    double days;
  };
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
