// Floats, integers and words under German and English settings: both tries of the float parser,
// thousands separators, the integer bounds and rounding.

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/core/TBConvert.h"
#include "tests/base/convert/ConvertFixture.h"

namespace {

// One row of the float table. Failing rows expect 0, which both ParseFloatRobust and
// ParseFloatValue must deliver.
struct FloatCase {
  const char* locale;
  const char* text;
  bool ok;
  double value;
};

// Blanks, tabs and CR LF around the number are stripped, but a blank inside it fails. Repeated
// separators with no decimal separator after them, as in 1.234.567, fit neither try and fail. inf,
// nan, hex, a bare sign or exponent, and an exponent beyond the double range also fail.
const FloatCase kFloatCases[] = {
    // German: decimal comma first, decimal point second
    {"de_DE", "1,5", true, 1.5},
    {"de_DE", "1.5", true, 1.5},
    {"de_DE", "1.234", true, 1.234},  // no decimal comma after the point: not a thousands point
    {"de_DE", "1.234,5", true, 1234.5},
    {"de_DE", "1.234.567,25", true, 1234567.25},
    {"de_DE", "1,234.5", true, 1234.5},  // second try with thousands ","
    {"de_DE", "1.234.567", false, 0},
    {"de_DE", "1,2,3", false, 0},
    {"de_DE", " \t-2,5e3\r\n", true, -2500},
    {"de_DE", "+3", true, 3},
    {"de_DE", ",5", true, 0.5},
    {"de_DE", "5,", true, 5},
    {"de_DE", "1E-2", true, 0.01},
    {"de_DE", "   ", false, 0},
    {"de_DE", "", false, 0},
    {"de_DE", "abc", false, 0},
    {"de_DE", "1 234", false, 0},
    {"de_DE", "1,5x", false, 0},
    {"de_DE", "-", false, 0},
    {"de_DE", ",", false, 0},
    {"de_DE", "1e", false, 0},
    {"de_DE", "1e+", false, 0},
    {"de_DE", "e5", false, 0},
    {"de_DE", "--1", false, 0},
    {"de_DE", "inf", false, 0},
    {"de_DE", "nan", false, 0},
    {"de_DE", "0x10", false, 0},
    {"de_DE", "1e400", false, 0},
    // English: decimal point first, decimal comma second
    {"en_US", "1.5", true, 1.5},
    {"en_US", "1,5", true, 1.5},
    {"en_US", "1,234", true, 1.234},
    {"en_US", "1,234.5", true, 1234.5},
    {"en_US", "1.234,5", true, 1234.5},
    {"en_US", "1,234,567", false, 0},
    {"en_US", "-0.25e1", true, -2.5},
    {"en_US", "\t", false, 0},
};

TEST_F(ConvertTest, ParseFloatRobustBothTries) {
  for (const FloatCase& c : kFloatCases) {
    Pin(c.locale);
    // Starting from -1 shows that a failing call writes 0 and does not leave the old value.
    double value = -1;
    EXPECT_EQ(ParseFloatRobust(c.text, value), c.ok) << c.locale << " '" << c.text << "'";
    EXPECT_DOUBLE_EQ(value, c.value) << c.locale << " '" << c.text << "'";
    // ParseFloatValue must give the same number as ParseFloatRobust for every row, and 0 where
    // ParseFloatRobust fails.
    EXPECT_DOUBLE_EQ(ParseFloatValue(c.text), c.value) << c.locale << " '" << c.text << "'";
  }
  double value = -1;
  EXPECT_FALSE(ParseFloatRobust(nullptr, value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ParseFloatValue(nullptr), 0);
}

TEST_F(ConvertTest, ParseFloatRobustReadsTheUsersLocaleNotTheProgramsSettings) {
  // the program's separators are switched around by the INI file; the parser must not follow
  SetDecimalSeparator(u'.');
  // With the program set to '.' decimal and ',' thousands, 1.234,5 must still read as 1234.5 in
  // the German user's locale, showing the parser ignores these setters.
  SetThousandSeparator(u',');
  double value = 0;
  ASSERT_TRUE(ParseFloatRobust("1.234,5", value));
  EXPECT_DOUBLE_EQ(value, 1234.5);
}

// Runs without the fixture, so no locale is pinned. Only the given decimal character is accepted,
// even an unusual one like ';', and a blank at either end fails. A failure writes 0 over the start
// value -1.
TEST(TextToFloatStrict, OnlyTheGivenSeparator) {
  struct Case {
    const char* text;
    char decimal;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"12;5", ';', true, 12.5}, {"12.5", ';', false, 0}, {" 1", '.', false, 0},
      {"1 ", '.', false, 0},     {"1.5", '.', true, 1.5}, {"-.5e-1", '.', true, -0.05},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(TextToFloatStrict(c.text, c.decimal, value), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
}

// Shared by the 32-bit and 64-bit tables; value is int64_t so that the 64-bit rows fit.
struct IntCase {
  const char* locale;
  const char* text;
  bool ok;
  int64_t value;
};

// In these rows, fractions round half to even: 2,5 gives 2, 3,5 gives 4 and -2,5 gives -2, while
// 2,51 goes up to 3. Numbers outside the range still succeed but yield 0: 2147483648, -2147483647
// and 1e10 all give 0, while 2147483647 is kept.
const IntCase kIntCases[] = {
    {"de_DE", "2147483647", true, 2147483647},
    {"de_DE", "2147483648", true, 0},  // outside 32 bits: still true
    {"de_DE", "-2147483646", true, -2147483646},
    {"de_DE", "-2147483647", true, 0},  // the lower bound is exclusive
    {"de_DE", "-2147483648", true, 0},
    {"de_DE", "2,5", true, 2},  // half to even
    {"de_DE", "3,5", true, 4},
    {"de_DE", "-2,5", true, -2},
    {"de_DE", "2,51", true, 3},
    {"de_DE", "1.000", true, 1},  // decimal point at the second try
    {"de_DE", "1.000,0", true, 1000},
    {"de_DE", " 42 ", true, 42},
    {"de_DE", "abc", false, 0},
    {"de_DE", "", false, 0},
    {"en_US", "2.5", true, 2},
    {"en_US", "3.5", true, 4},
    {"en_US", "1,000.0", true, 1000},
    {"en_US", "1e9", true, 1000000000},
    {"en_US", "1e10", true, 0},
    {"en_US", "abc", false, 0},
};

TEST_F(ConvertTest, ParseIntRobustBoundsAndRounding) {
  for (const IntCase& c : kIntCases) {
    Pin(c.locale);
    // ParseIntRobustColor runs on the same rows and must agree on both the result and the value.
    int32_t value = -1, color = -1;
    EXPECT_EQ(ParseIntRobust(c.text, value), c.ok) << c.locale << " '" << c.text << "'";
    EXPECT_EQ(value, c.value) << c.locale << " '" << c.text << "'";
    EXPECT_EQ(ParseIntRobustColor(c.text, color), c.ok) << c.text;
    EXPECT_EQ(color, c.value) << c.text;
  }
  int32_t value = -1;
  EXPECT_FALSE(ParseIntRobust(nullptr, value));
  EXPECT_EQ(value, 0);
}

// Unlike the 32-bit parser, an out-of-range text returns false here. Both ends are exclusive, so
// text equal to plus or minus 2^63 as a double fails. Rounding is again half to even: 0,5 gives 0,
// 1,5 gives 2 and -4.5 gives -4.
const IntCase kInt64Cases[] = {
    // 9223372036854775807 is 2^63 as a double: above the bound
    {"de_DE", "9223372036854775807", false, 0},
    {"de_DE", "-9223372036854775808", false, 0},
    {"de_DE", "9223372036854774784", true, 9223372036854774784},  // largest double below 2^63
    {"de_DE", "-9223372036854774784", true, -9223372036854774784},
    {"de_DE", "1e18", true, 1000000000000000000},
    {"de_DE", "2147483648", true, 2147483648},
    {"de_DE", "0,5", true, 0},
    {"de_DE", "1,5", true, 2},
    {"de_DE", "-1,5", true, -2},
    {"en_US", "-4.5", true, -4},
    {"en_US", "", false, 0},
    {"en_US", "x1", false, 0},
};

TEST_F(ConvertTest, ParseInt64RobustBounds) {
  for (const IntCase& c : kInt64Cases) {
    Pin(c.locale);
    int64_t value = -1;
    EXPECT_EQ(ParseInt64Robust(c.text, value), c.ok) << c.locale << " '" << c.text << "'";
    EXPECT_EQ(value, c.value) << c.locale << " '" << c.text << "'";
  }
  int64_t value = -1;
  EXPECT_FALSE(ParseInt64Robust(nullptr, value));
  EXPECT_EQ(value, 0);
}

// Only whole numbers from 0 to 65535 pass. A fraction fails instead of being rounded, while a zero
// fraction such as 12,0 or 7.0 passes. 1,5 fails in both locales because it reads as 1.5.
TEST_F(ConvertTest, ParseWordRobustWholeNumbersUpTo65535) {
  struct Case {
    const char* locale;
    const char* text;
    bool ok;
    uint16_t value;
  };
  const Case cases[] = {
      {"de_DE", "65535", true, 65535}, {"de_DE", "65536", false, 0},
      {"de_DE", "0", true, 0},         {"de_DE", "-1", false, 0},
      {"de_DE", "1,5", false, 0},      {"de_DE", "12,0", true, 12},
      {"de_DE", "", false, 0},         {"de_DE", "abc", false, 0},
      {"en_US", "1,5", false, 0},      {"en_US", "1.5", false, 0},
      {"en_US", "7.0", true, 7},       {"en_US", " 2024 ", true, 2024},
  };
  for (const Case& c : cases) {
    Pin(c.locale);
    uint16_t value = 1;
    EXPECT_EQ(ParseWordRobust(c.text, value), c.ok) << c.locale << " '" << c.text << "'";
    EXPECT_EQ(value, c.value) << c.locale << " '" << c.text << "'";
  }
  uint16_t value = 1;
  EXPECT_FALSE(ParseWordRobust(nullptr, value));
  EXPECT_EQ(value, 0);
}

// Rewrites a number with the program's decimal separator, which the setter switches per row. The
// rows show at most 15 significant digits, so the sixteenth 3 is lost and 2,99999999999999999
// becomes 3. E notation is used below 0.0001 (0,00001 becomes 1E-5) and from 1e15 upward. Text
// that does not parse comes back unchanged, and -0 becomes 0.
TEST_F(ConvertTest, NormalizeFloatTextWritesWithTheProgramsSeparator) {
  struct Case {
    const char* text;
    const char* german;   // program's decimal separator ","
    const char* english;  // program's decimal separator "." (set through the setter)
  };
  const Case cases[] = {
      {"1.5", "1,5", "1.5"},
      {"1.234,50", "1234,5", "1234.5"},
      {" 2 ", "2", "2"},
      {"-0,5", "-0,5", "-0.5"},
      {"0,0001", "0,0001", "0.0001"},
      {"0,00001", "1E-5", "1E-5"},
      {"1,5e-7", "1,5E-7", "1.5E-7"},
      {"123456789012345", "123456789012345", "123456789012345"},
      {"1e15", "1E15", "1E15"},
      {"1e20", "1E20", "1E20"},
      {"0,1", "0,1", "0.1"},
      {"0,3333333333333333", "0,333333333333333", "0.333333333333333"},
      {"2,99999999999999999", "3", "3"},
      {"0", "0", "0"},
      {"-0", "0", "0"},
      {"abc", "abc", "abc"},
      {"1.234.567", "1.234.567", "1.234.567"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SetDecimalSeparator(u',');
    EXPECT_EQ(NormalizeFloatText(c.text), c.german) << c.text;
    SetDecimalSeparator(u'.');
    EXPECT_EQ(NormalizeFloatText(c.text), c.english) << c.text;
  }
}

// Text written with ',' must read back through TextToFloatStrict within a relative error of 1e-14.
// 1e-300 and 1.7e308 test both ends of the double range.
TEST(FloatToTextGeneral, RoundTripsThroughTheStrictParser) {
  const double values[] = {1.0 / 3,  2.0 / 3, 1e-300, 123.456,  -98765.4321,
                           1e15 - 1, 5e-4,    7e-5,   3.14e100, 1.7e308};
  for (double v : values) {
    std::string text = FloatToTextGeneral(v, ',');
    double back = 0;
    ASSERT_TRUE(TextToFloatStrict(text, ',', back)) << text;
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << text;
  }
}

}  // namespace
