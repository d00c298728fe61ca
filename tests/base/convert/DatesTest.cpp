// Dates: each try of ParseDateRobust under German and English settings, zero texts, two-digit
// years, times after the date, both notations of a date format.

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

#include "base/core/TBConvert.h"
#include "tests/base/convert/ConvertFixture.h"

namespace {

// Builds an expected TDateTime from calendar fields through QDateTimeToDateTime. The time fields
// default to zero, so At(2024, 2, 29) is midnight of that day.
TDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
  return QDateTimeToDateTime(QDateTime(QDate(y, m, d), QTime(h, min, s, ms)));
}

// Goes the other way and keeps only the calendar date of a TDateTime, for checks that look at the
// year and not at the exact value.
QDate DateOf(TDateTime dt) {
  return DateTimeToQDateTime(dt).date();
}

// One table row: the locale pinned before parsing, the input text, the format and separator handed
// to ParseDateRobust, the expected result, and the date the output must hold afterwards.
struct DateCase {
  const char* locale;
  const char* text;
  const char* format;
  char separator;
  bool ok;
  TDateTime date;
};

TEST_F(ConvertTest, ParseDateRobustTries) {
  // built here, not at start-up: the date conversions rely on other units' statics
  const TDateTime kNone = EmptyDate;

  // Rows are grouped by the try that should accept them, and every rejected row expects the output
  // set to EmptyDate. The German rows accept 01.01.0001 but reject year 0000, 31 February, hour
  // 25, minute 60, a lone hour after the date, a five-digit year and trailing text.
  const DateCase kDateCases[] = {
      // first try, the program's settings
      {"de_DE", "29.02.2024", "", ' ', true, At(2024, 2, 29)},
      {"de_DE", " 1.3.2024 ", "", ' ', true, At(2024, 3, 1)},
      {"de_DE", "29.02.2024 13:45", "", ' ', true, At(2024, 2, 29, 13, 45)},
      {"de_DE", "29.02.2024   13:45:30.250", "", ' ', true, At(2024, 2, 29, 13, 45, 30, 250)},
      {"de_DE", "31.12.1899 06:00", "", ' ', true, At(1899, 12, 31, 6)},
      {"de_DE", "01.01.0001", "", ' ', true, At(1, 1, 1)},
      {"en_US", "2/29/2024", "", ' ', true, At(2024, 2, 29)},
      {"en_US", "12/12/2026 8:05:53 PM", "", ' ', true, At(2026, 12, 12, 20, 5, 53)},
      {"en_US", "1/1/2024 12:30 AM", "", ' ', true, At(2024, 1, 1, 0, 30)},
      // first try, a given format (VCL and Qt notation) and separator
      {"de_DE", "03/29/2024", "mm/dd/yyyy", '/', true, At(2024, 3, 29)},
      {"de_DE", "03/29/2024", "MM/dd/yyyy", '/', true, At(2024, 3, 29)},
      {"de_DE", "2024.03.29", "yyyy.mm.dd", ' ', true, At(2024, 3, 29)},
      {"de_DE", "29-03-2024", "", '-', true, At(2024, 3, 29)},
      {"en_US", "29.03.2024 10:00", "dd.MM.yyyy", '.', true, At(2024, 3, 29, 10)},
      {"de_DE", "29/Mar/2024", "dd/MMM/yyyy", '/', true, At(2024, 3, 29)},
      // second try: a year alone; 0 is the empty date
      {"de_DE", "2024", "", ' ', true, At(2024, 1, 1)},
      {"en_US", " 1999 ", "", ' ', true, At(1999, 1, 1)},
      {"de_DE", "0,0", "", ' ', true, kNone},
      {"de_DE", "65535", "", ' ', false, kNone},  // the calendar has no such year
      // third try: yyyy-mm-dd
      {"de_DE", "2024-02-29", "", ' ', true, At(2024, 2, 29)},
      {"en_US", "2024-02-29", "", ' ', true, At(2024, 2, 29)},
      {"de_DE", "2024-02-29 10:00", "", ' ', false, kNone},  // a date, not a date-time
      // fourth try: dd-mmm-yyyy with English month names, time allowed
      {"de_DE", "29-Feb-2024", "", ' ', true, At(2024, 2, 29)},
      {"en_US", "29-feb-2024 22:30", "", ' ', true, At(2024, 2, 29, 22, 30)},
      {"de_DE", "29-Feb-2024 10:30 PM", "", ' ', true, At(2024, 2, 29, 22, 30)},
      {"de_DE", "29-Mär-2024", "", ' ', false, kNone},
      // nothing accepted
      {"de_DE", "31.02.2024", "", ' ', false, kNone},
      {"de_DE", "2/29/2024", "", ' ', false, kNone},
      {"en_US", "29.02.2024", "", ' ', false, kNone},
      {"de_DE", "29.02.2024 25:00", "", ' ', false, kNone},
      {"de_DE", "29.02.2024 10:60", "", ' ', false, kNone},
      {"de_DE", "29.02.2024 10", "", ' ', false, kNone},
      {"de_DE", "29.02.2024x", "", ' ', false, kNone},
      {"de_DE", "29.02.20245", "", ' ', false, kNone},
      {"de_DE", "29.02", "", ' ', false, kNone},
      {"de_DE", "29..2024", "", ' ', false, kNone},
      {"de_DE", "01.01.0000", "", ' ', false, kNone},
      {"de_DE", "abc", "", ' ', false, kNone},
      {"de_DE", " ", "", ' ', false, kNone},
      {"de_DE", "", "", ' ', false, kNone},
      {"en_US", "13/1/2024 13:00 PM", "", ' ', false, kNone},
  };

  // Each row pins its own locale first, because the accepted notation depends on it: 2/29/2024
  // passes under en_US and fails under de_DE.
  for (const DateCase& c : kDateCases) {
    Pin(c.locale);
    // The start value 12345 is one no row expects, so the check below proves that every call,
    // failing ones included, overwrites the output.
    TDateTime date = 12345;
    EXPECT_EQ(ParseDateRobust(c.text, date, c.format, c.separator), c.ok)
        << c.locale << " '" << c.text << "' " << c.format;
    // The tolerance is 1e-9 days, about 86 microseconds, which is well below the one-millisecond
    // step of the finest row (13:45:30.250), so a millisecond off would still fail.
    EXPECT_NEAR(date, c.date, 1e-9) << c.locale << " '" << c.text << "' " << c.format;
  }
  TDateTime date = 12345;
  // A null text fails and, like the other failures, leaves EmptyDate in the output.
  EXPECT_FALSE(ParseDateRobust(nullptr, date));
  EXPECT_EQ(date, EmptyDate);
}

TEST_F(ConvertTest, ParseDateRobustFollowsTheProgramsSettingsWithoutFormat) {
  // Without a format or separator the parser reads the program's settings. Switching them to
  // year-first with '/' makes 2024/03/29 valid and 29.03.2024 invalid.
  ProgramFormatSettings().ShortDateFormat = "yyyy/MM/dd";
  ProgramFormatSettings().DateSeparator = '/';
  TDateTime date = 0;
  ASSERT_TRUE(ParseDateRobust("2024/03/29", date));
  EXPECT_EQ(date, At(2024, 3, 29));
  // the German user's locale applies only when a format or separator is given
  EXPECT_FALSE(ParseDateRobust("29.03.2024", date));
  ASSERT_TRUE(ParseDateRobust("29.03.2024", date, "", '.'));
  EXPECT_EQ(date, At(2024, 3, 29));
}

// IsZeroDateText calls the empty text, "0", a lone dot and zeros joined by dots zero. A comma, a
// leading blank, a non-zero digit or a dash make a text not zero.
TEST_F(ConvertTest, ZeroDateTexts) {
  struct Case {
    const char* text;
    bool zero;
  };
  const Case cases[] = {{"", true},    {"0", true},      {"00.00.0000", true},
                        {"0.0", true}, {".", true},      {"0,0", false},
                        {" 0", false}, {"01.00", false}, {"0-0", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsZeroDateText(c.text), c.zero) << "'" << c.text << "'";
    // The empty text is only checked by IsZeroDateText, because ParseDateRobust rejects it (see
    // the main table) even though it counts as zero.
    if (!*c.text) continue;
    TDateTime date = 1;
    bool ok = ParseDateRobust(c.text, date);
    // Only zero texts are checked after parsing. A non-zero one may still be accepted by another
    // try: "0,0" passes the year-alone try in the main table.
    if (c.zero) {
      EXPECT_TRUE(ok) << c.text;
      EXPECT_EQ(date, EmptyDate) << c.text;
    }
  }
}

// With window 50 the result is the year ending in the two digits that lies in [current - 50,
// current + 50). For 2025 that range is 1975 to 2074, so 75 gives 1975 and 74 gives 2074; for 2099
// it is 2049 to 2148. Window 0 keeps the current century: 99 in 2025 gives 2099, and 5 in 1987
// gives 1905.
TEST(ConvertTwoDigitYears, ExpandTwoDigitYear) {
  struct Case {
    int year, window, current, expected;
  };
  const Case cases[] = {
      {24, 50, 2025, 2024}, {75, 50, 2025, 1975}, {74, 50, 2025, 2074}, {0, 50, 2025, 2000},
      {99, 50, 2025, 1999}, {49, 50, 2099, 2049}, {48, 50, 2099, 2148}, {50, 50, 2099, 2050},
      {24, 0, 2025, 2024},  {99, 0, 2025, 2099},  {5, 0, 1987, 1905},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandTwoDigitYear(c.year, c.window, c.current), c.expected)
        << c.year << " " << c.window << " " << c.current;
}

TEST_F(ConvertTest, TwoDigitYearsInTheDateTries) {
  // The current year is read at run time, so the checks are bounds around it and not fixed years.
  const int current = QDate::currentDate().year();
  // with a given format and with the program's settings alike: the window of 50 years around
  // now ("31.12.99" is 1999, not 2099)
  for (int yy : {0, 24, 49, 50, 51, 99}) {
    char text[32];
    std::snprintf(text, sizeof text, "15.06.%02d", yy);
    TDateTime withFormat = 0, withoutFormat = 0;
    ASSERT_TRUE(ParseDateRobust(text, withFormat, "dd.mm.yy", ' ')) << text;
    ASSERT_TRUE(ParseDateRobust(text, withoutFormat)) << text;
    for (TDateTime date : {withFormat, withoutFormat}) {
      // Only the last two digits and the range are checked, because for yy near the window's edge
      // the century depends on the year the test runs in.
      const int year = DateOf(date).year();
      EXPECT_EQ(year % 100, yy) << text;
      EXPECT_GE(year, current - 50) << text;
      EXPECT_LT(year, current + 50) << text;
    }
  }
}

// With a month-name list passed, only those names match: Mär passes, while the English Mar fails
// and sets EmptyDate. Without a list, MAR in capitals is accepted, and a plain number where MMM
// stands is rejected.
TEST_F(ConvertTest, TextToDateStrictMonthNamesAndOrder) {
  TFormatSettings fs = GermanFormatSettings();
  fs.ShortDateFormat = "yyyy MMM d";
  fs.DateSeparator = ' ';
  static const TMonthNames german = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                     "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  TDateTime date = 0;
  ASSERT_TRUE(TextToDateStrict("2024 Mär 5", fs, false, 0, date, &german));
  EXPECT_EQ(date, At(2024, 3, 5));
  EXPECT_FALSE(TextToDateStrict("2024 Mar 5", fs, false, 0, date, &german));
  EXPECT_EQ(date, EmptyDate);
  ASSERT_TRUE(TextToDateStrict("2024 MAR 5", fs, false, 0, date));
  EXPECT_EQ(date, At(2024, 3, 5));
  EXPECT_FALSE(TextToDateStrict("2024 3 5", fs, false, 0, date));
}

}  // namespace
