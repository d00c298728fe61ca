// Period texts of dates and their inverse, under German and English settings.

#include <QDate>
#include <QLocale>
#include <QString>

#include <stdexcept>

#include "base/core/TBConvert.h"
#include "tests/base/convert/ConvertFixture.h"

namespace {

// Period functions indexed by the kind number of TBGetDateStrFromDateKurz: 1 week, 2 month, 3
// quarter, 4 year. Slot 0 is null so that a kind indexes the array directly, and the loops only
// use 1 to 4.
std::string (*const kPeriodOf[])(const std::string&) = {
    nullptr, &TBGetWocheJahrStr, &TBGetMonatJahrStr, &TBGetQuartalJahrStr, &TBGetJahrStr};

// Formats a date with the user's short date format under the C locale, so that only the format
// string comes from the settings. The result is the text the period functions are fed.
std::string DateText(const QDate& date) {
  return QLocale::c()
      .toString(date, QString::fromStdString(UserFormatSettings().ShortDateFormat))
      .toStdString();
}

// Weeks follow ISO numbering but show the calendar year: 30.12.2024 lies in ISO week 1 and gives
// 01.2024, and 01.01.2021 gives 53.2021. Week, month and quarter have two digits and the year
// four, joined by the locale's separator.
TEST_F(ConvertTest, PeriodTexts) {
  struct Case {
    const char* locale;
    const char* date;
    const char* week;
    const char* month;
    const char* quarter;
    const char* year;
  };
  const Case cases[] = {
      {"de_DE", "15.03.2024", "11.2024", "03.2024", "01.2024", "2024"},
      {"de_DE", "30.12.2024", "01.2024", "12.2024", "04.2024", "2024"},  // the calendar year
      {"de_DE", "01.01.2021", "53.2021", "01.2021", "01.2021", "2021"},
      {"de_DE", "1.7.0999", "27.0999", "07.0999", "03.0999", "0999"},
      {"de_DE", "30.09.2024", "40.2024", "09.2024", "03.2024", "2024"},
      {"en_US", "3/15/2024", "11/2024", "03/2024", "01/2024", "2024"},
      {"en_US", "10/1/2024", "40/2024", "10/2024", "04/2024", "2024"},
  };
  for (const Case& c : cases) {
    Pin(c.locale);
    EXPECT_EQ(TBGetWocheJahrStr(c.date), c.week) << c.date;
    EXPECT_EQ(TBGetMonatJahrStr(c.date), c.month) << c.date;
    EXPECT_EQ(TBGetQuartalJahrStr(c.date), c.quarter) << c.date;
    EXPECT_EQ(TBGetJahrStr(c.date), c.year) << c.date;
  }
}

// A text that is not a plain date in the pinned locale (a date with a time, the other locale's
// notation, a period text) comes back unchanged for all four kinds.
TEST_F(ConvertTest, PeriodTextsOfNoDateAreTheInput) {
  struct Case {
    const char* locale;
    const char* text;
  };
  const Case cases[] = {{"de_DE", ""},           {"de_DE", "abc"},
                        {"de_DE", "31.02.2024"}, {"de_DE", "03.2024"},
                        {"de_DE", "3/15/2024"},  {"de_DE", "15.03.2024 10:00"},
                        {"en_US", "15.03.2024"}, {"en_US", "03/2024"}};
  for (const Case& c : cases) {
    Pin(c.locale);
    for (int kind = 1; kind <= 4; ++kind)
      EXPECT_EQ(kPeriodOf[kind](c.text), c.text) << c.locale << " " << kind << " " << c.text;
  }
}

TEST_F(ConvertTest, YearTextReadsTheProgramsSettings) {
  // TBGetJahrStr follows the program's settings, so after this change it reads 2024-03-15 and
  // returns the German text unchanged.
  ProgramFormatSettings().ShortDateFormat = "yyyy-MM-dd";
  ProgramFormatSettings().DateSeparator = '-';
  EXPECT_EQ(TBGetJahrStr("2024-03-15"), "2024");
  EXPECT_EQ(TBGetJahrStr("15.03.2024"), "15.03.2024");
  // the others read the user's (German) locale
  EXPECT_EQ(TBGetMonatJahrStr("2024-03-15"), "2024-03-15");
  EXPECT_EQ(TBGetMonatJahrStr("15.03.2024"), "03.2024");
}

// The inverse writes the first day of the period in the user's notation: month 03.2024 gives
// 01.03.2024, quarter 02.2024 gives 01.04.2024, and week 52.2021 gives 27.12.2021, the Monday of
// that week. When a week starts in the year before, as 53.2021 or 01.2025, the result is 1
// January. Bad texts, kinds 0 and 5, and periods without two digits keep the input.
TEST_F(ConvertTest, DateFromPeriodText) {
  struct Case {
    const char* locale;
    const char* text;
    uint8_t kind;
    const char* expected;
  };
  const Case cases[] = {
      {"de_DE", "13.2024", 2, "13.2024"},
      {"de_DE", "2024", 4, "01.01.2024"},
      {"de_DE", "03.2024", 2, "01.03.2024"},
      {"de_DE", "02.2024", 3, "01.04.2024"},
      {"de_DE", "01.2025", 1, "01.01.2025"},
      {"de_DE", "53.2021", 1, "01.01.2021"},
      {"de_DE", "52.2021", 1, "27.12.2021"},
      {"de_DE", "53.2024", 1, "53.2024"},  // 2024 has 52 weeks
      {"de_DE", "3.2024", 2, "3.2024"},    // not a period text: two digits
      {"de_DE", "03.2024", 0, "03.2024"},
      {"de_DE", "03.2024", 5, "03.2024"},
      {"de_DE", "", 4, ""},
      {"de_DE", "abc", 4, "abc"},
      {"de_DE", "0000", 4, "0000"},
      {"de_DE", "12.99999", 2, "12.99999"},
      {"en_US", "03/2024", 2, "3/1/2024"},
      {"en_US", "2024", 4, "1/1/2024"},
      {"en_US", "52/2021", 1, "12/27/2021"},
      {"en_US", "03.2024", 2, "03.2024"},
  };
  for (const Case& c : cases) {
    Pin(c.locale);
    // Starting from "stale" shows that the output is always written, holding the input when
    // nothing is recognised.
    std::string result = "stale";
    TBGetDateStrFromDateKurz(c.text, c.kind, result);
    EXPECT_EQ(result, c.expected) << c.locale << " " << int(c.kind) << " " << c.text;
  }
  // None of these rows, the rejected ones included, may show a message box.
  EXPECT_TRUE(TBoxCapture::Texts().empty());
}

// Every day of 2020 to 2030: the period text leads back to the first day of the year with that
// period text.
TEST_F(ConvertTest, PeriodTextsRoundTrip) {
  for (const char* locale : {"de_DE", "en_US"}) {
    Pin(locale);
    // Eleven years of days, about 4000 per locale and each with all four kinds. ASSERT stops at
    // the first mismatch.
    for (QDate day(2020, 1, 1); day <= QDate(2030, 12, 31); day = day.addDays(1)) {
      const std::string text = DateText(day);
      for (uint8_t kind = 1; kind <= 4; ++kind) {
        const std::string period = kPeriodOf[kind](text);
        // A different text shows that the formatted day was recognised as a date.
        ASSERT_NE(period, text) << locale << " " << text;
        std::string found;
        TBGetDateStrFromDateKurz(period, kind, found);
        ASSERT_EQ(kPeriodOf[kind](found), period) << locale << " " << text << " " << int(kind);
        TDateTime back = 0;
        // The strict parser with the user's settings requires the found date to be in exactly the
        // notation DateText produces.
        ASSERT_TRUE(TextToDateStrict(found, UserFormatSettings(), false, 0, back)) << found;
        const QDate first = DateTimeToQDateTime(back).date();
        ASSERT_LE(first, day) << locale << " " << found;
        ASSERT_EQ(first.year(), day.year()) << locale << " " << found;
        // the first such day: the day before has another period or lies in another year
        const QDate before = first.addDays(-1);
        // On 1 January the day before lies in the previous year, so there is nothing to compare.
        if (before.year() == day.year()) {
          ASSERT_NE(kPeriodOf[kind](DateText(before)), period) << locale << " " << found;
        }
      }
    }
  }
  EXPECT_TRUE(TBoxCapture::Texts().empty());
}

// A settings provider that always throws, installed below so that each routine meets a failing
// settings lookup.
TFormatSettings BrokenProvider() {
  throw std::runtime_error("kein Gebietsschema");
}

// Only TBGetDateStrFromDateKurz reports the exception, as a box text made of its name and the
// exception message, and its output keeps the input.
TEST_F(ConvertTest, ErrorsOfTheInverseGoToTheMessageBox) {
  SetFormatSettingsProvider(&BrokenProvider);
  std::string result;
  TBGetDateStrFromDateKurz("03.2024", 2, result);
  EXPECT_EQ(result, "03.2024");
  EXPECT_EQ(TBoxCapture::Texts(),
            std::vector<std::string>{"TBGetDateStrFromDateKurz: kein Gebietsschema"});
  // the other routines fall back to their neutral results without a word
  TBoxCapture::Shown().clear();
  EXPECT_EQ(TBGetMonatJahrStr("15.03.2024"), "15.03.2024");
  double value = 7;
  EXPECT_FALSE(ParseFloatRobust("1,5", value));
  EXPECT_EQ(value, 0);
  TDateTime date = 0;
  EXPECT_FALSE(ParseDateRobust("15.03.2024", date, "dd.mm.yyyy"));
  EXPECT_EQ(date, EmptyDate);
  // Without settings, the decimal key filter leaves the key as typed.
  char16_t key = u'.';
  KeyFilterDecimal(key);
  EXPECT_EQ(key, u'.');
  EXPECT_TRUE(TBoxCapture::Texts().empty());
}

}  // namespace
