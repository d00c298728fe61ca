/*
 * Converts text to and from numbers, dates, colours and period labels, trying the user's settings
 * first and then fallbacks. Number parsing runs through TextToFloatStrict, which accepts only a
 * complete plain decimal, and ParseFloatRobust, which retries with swapped separators; the integer
 * parsers round or range-check its result. Dates are scanned by hand in the field order of
 * ShortDateFormat into a QDate, then become TDateTime as days since 1899-12-30 plus the fraction
 * of the day. ParseDateRobust chains several formats, and the period texts and wildcard rewriting
 * build on the same scanners. Functions that catch std::exception fall back to 0, false, EmptyDate
 * or the input text.
 */
#include "base/core/TBConvert.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "base/core/AsciiText.h"
#include "base/core/MessageBox.h"

// Default names for ScanMonthName; index 0 is January, matched ignoring case.
const TMonthNames EnglishShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

using ascii_text::AsciiLower;
using ascii_text::AsciiUpper;
using ascii_text::IsBlank;

// Day zero of TDateTime: ToDateTime counts days from here, so 1899-12-31 is 1.0.
QDate Epoch() {
  return QDate(1899, 12, 30);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Lengths must match in bytes; case is folded byte by byte through AsciiUpper.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Thousands separators count only when the first one comes before the decimal separator, so
// that "1.234" under a decimal comma stays 1.234 for the second try instead of becoming 1234.
bool LocaleParse(std::string_view text, char decimal, char thousands, double& value) {
  // Only the first thousands separator is compared: "1.234,5" with decimal ',' and thousands '.'
  // has t = 1 < d = 5, the dots go and "1234,5" gives 1234.5.
  size_t t = text.find(thousands);
  size_t d = text.find(decimal);
  if (t != std::string_view::npos && d != std::string_view::npos && t < d) {
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
      if (c != thousands) plain += c;
    return TextToFloatStrict(plain, decimal, value);
  }
  return TextToFloatStrict(text, decimal, value);
}

// --- dates ---

struct TDateLayout {
  // Day, month, year unless the format names all three fields.
  char Order[3] = {'d', 'm', 'y'};
  bool MonthName = false;
};

TDateLayout LayoutOf(std::string_view pattern) {
  TDateLayout layout;
  char order[3];
  int found = 0;
  bool seen[3] = {false, false, false};
  for (size_t i = 0; i < pattern.size();) {
    const char c = AsciiLower(pattern[i]);
    size_t run = 1;
    // Measures a run of one letter ignoring case; in "dd.MMM.yyyy" the month run is 3, so the
    // month is read as a name.
    while (i + run < pattern.size() && AsciiUpper(pattern[i + run]) == AsciiUpper(pattern[i]))
      ++run;
    int slot = c == 'd' ? 0 : c == 'm' ? 1 : c == 'y' ? 2 : -1;
    // Only the first run of each field letter sets the order; separators and other letters are
    // skipped.
    if (slot >= 0 && !seen[slot]) {
      seen[slot] = true;
      order[found++] = c;
      if (c == 'm' && run >= 3) layout.MonthName = true;
    }
    i += run;
  }
  // A format missing a field keeps d-m-y with a numeric month.
  if (found == 3)
    for (int k = 0; k < 3; ++k)
      layout.Order[k] = order[k];
  else
    layout.MonthName = false;
  return layout;
}

// One digit beyond maxDigits fails the field, so "123" as a two-digit day is refused, not split;
// no digit at all fails too.
bool ScanNumber(std::string_view t, size_t& i, size_t maxDigits, int& value, size_t& digits) {
  value = 0;
  digits = 0;
  while (i < t.size() && IsDigit(t[i])) {
    if (++digits > maxDigits) return false;
    value = value * 10 + (t[i] - '0');
    ++i;
  }
  return digits > 0;
}

bool ScanMonthName(std::string_view t, size_t& i, char separator, const TMonthNames& names,
                   int& month) {
  size_t start = i;
  // The word ends at the separator, a blank or a digit and must equal a whole name, so "Janu" does
  // not match "Jan".
  while (i < t.size() && t[i] != separator && !IsBlank(t[i]) && !IsDigit(t[i]))
    ++i;
  std::string_view word = t.substr(start, i - start);
  for (int k = 0; k < 12; ++k)
    if (names[k] && EqualsNoCaseAscii(word, names[k])) {
      month = k + 1;
      return true;
    }
  return false;
}

bool ScanAmPm(std::string_view rest, int& hour) {
  bool pm;
  if (EqualsNoCaseAscii(rest, "AM"))
    pm = false;
  else if (EqualsNoCaseAscii(rest, "PM"))
    pm = true;
  else
    return false;
  // With AM or PM the hour must lie in 1..12, so "13:00 PM" fails.
  if (hour < 1 || hour > 12) return false;
  // 12 AM gives 0, 12 PM gives 12, 1 PM gives 13.
  hour = hour % 12 + (pm ? 12 : 0);
  return true;
}

// h:mm[:ss[.zzz]] [AM|PM]
bool ScanTime(std::string_view t, const TFormatSettings& fs, int& msOfDay) {
  size_t i = 0, digits = 0;
  int hour, minute, second = 0, ms = 0;
  if (!ScanNumber(t, i, 2, hour, digits)) return false;
  if (i >= t.size() || t[i] != fs.TimeSeparator) return false;
  ++i;
  if (!ScanNumber(t, i, 2, minute, digits)) return false;
  if (i < t.size() && t[i] == fs.TimeSeparator) {
    ++i;
    if (!ScanNumber(t, i, 2, second, digits)) return false;
    // Either '.' or the decimal separator starts the fraction of a second.
    if (i < t.size() && (t[i] == '.' || t[i] == fs.DecimalSeparator)) {
      ++i;
      if (!ScanNumber(t, i, 3, ms, digits)) return false;
      // Pads the fraction to milliseconds: ".5" gives 500, ".05" gives 50.
      while (digits++ < 3)
        ms *= 10;
    }
  }
  std::string_view rest = Trim(t.substr(i));
  // Anything after the time other than AM or PM fails the whole text.
  if (!rest.empty() && !ScanAmPm(rest, hour)) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  // 13:05:30.250 gives ((13 * 60 + 5) * 60 + 30) * 1000 + 250 = 47130250.
  msOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + ms;
  return true;
}

bool ScanDate(std::string_view text, const TFormatSettings& fs, bool withTime, int window,
              const TMonthNames& names, QDate& date, int& msOfDay) {
  std::string_view t = Trim(text);
  const TDateLayout layout = LayoutOf(fs.ShortDateFormat);
  int day = 0, month = 0, year = 0;
  size_t yearDigits = 0;
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      // Fields are joined by exactly one DateSeparator, with no blanks around it.
      if (i >= t.size() || t[i] != fs.DateSeparator) return false;
      ++i;
    }
    size_t digits = 0;
    switch (layout.Order[k]) {
      case 'd':
        if (!ScanNumber(t, i, 2, day, digits)) return false;
        break;
      case 'm':
        if (layout.MonthName ? !ScanMonthName(t, i, fs.DateSeparator, names, month)
                             : !ScanNumber(t, i, 2, month, digits))
          return false;
        break;
      default:
        // yearDigits records how many digits were written, for the expansion below.
        if (!ScanNumber(t, i, 4, year, yearDigits)) return false;
        break;
    }
  }
  msOfDay = 0;
  if (i < t.size()) {
    // Trailing text is allowed only when withTime is set, and only as a time after a blank.
    if (!withTime || !IsBlank(t[i])) return false;
    if (!ScanTime(Trim(t.substr(i)), fs, msOfDay)) return false;
  }
  // Only years written with one or two digits go through the window; "0005" stays year 5.
  if (yearDigits <= 2) year = ExpandTwoDigitYear(year, window, QDate::currentDate().year());
  if (year < 1 || year > 9999) return false;
  // QDate rejects impossible days such as 31 February, so isValid is the day and month check.
  date = QDate(year, month, day);
  return date.isValid();
}

TDateTime ToDateTime(const QDate& date, int msOfDay) {
  // 2000-01-01 at 12:00 gives 36526 days plus half a day, 36526.5.
  return static_cast<double>(Epoch().daysTo(date)) + msOfDay / MSecsPerDay;
}

std::optional<QDate> ReadDate(std::string_view text, const TFormatSettings& fs) {
  QDate date;
  int ms = 0;
  // Window 0 puts a two-digit year into the current century.
  if (!ScanDate(text, fs, false, 0, EnglishShortMonthNames, date, ms)) return std::nullopt;
  return date;
}

// --- period texts ---

enum TPeriod : uint8_t { pkWeek = 1, pkMonth = 2, pkQuarter = 3, pkYear = 4 };

std::string PeriodText(const QDate& date, int kind, char separator) {
  char buf[32];
  const char sep[2] = {separator, '\0'};
  int n;
  switch (kind) {
    case pkWeek:
      n = date.weekNumber();
      break;
    case pkMonth:
      n = date.month();
      break;
    case pkQuarter:
      n = (date.month() - 1) / 3 + 1;
      break;
    case pkYear:
      // "%.4d" pads to four digits: year 987 gives "0987".
      std::snprintf(buf, sizeof buf, "%.4d", date.year());
      return buf;
    default:
      return {};
  }
  // March 2024 with '.' gives "03.2024" for the month and "01.2024" for the quarter, (3 - 1) / 3 +
  // 1 = 1; the year printed is always date.year().
  std::snprintf(buf, sizeof buf, "%.2d%s%.4d", n, sep, date.year());
  return buf;
}

std::string PeriodOfText(const std::string& dateText, int kind, bool programSettings) {
  try {
    // TBGetJahrStr passes true for the program's settings; month, week and quarter use the user's.
    const TFormatSettings fs = programSettings ? FormatSettings() : UserFormatSettings();
    std::optional<QDate> date = ReadDate(dateText, fs);
    // Unreadable text is returned unchanged.
    if (!date) return dateText;
    return PeriodText(*date, kind, fs.DateSeparator);
  } catch (const std::exception&) {
    return dateText;
  }
}

// --- wildcards: positions count UTF-8 characters, so "?" stands for one whole character ---

using TChars = std::vector<std::string_view>;

TChars SplitChars(const std::string& s) {
  TChars out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; a stray continuation byte or a byte from 0xF8 up
    // counts as one character.
    size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    size_t n = 1;
    // a broken sequence ends at its first byte that is no continuation byte
    while (n < len && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
      ++n;
    out.push_back(std::string_view(s).substr(i, n));
    i += n;
  }
  return out;
}

std::string Join(const TChars& chars, size_t from, size_t count) {
  std::string out;
  if (from >= chars.size()) return out;
  // count is clipped so the loop never reads past the end.
  count = std::min(count, chars.size() - from);
  for (size_t k = from; k < from + count; ++k)
    out += chars[k];
  return out;
}

size_t FindChars(const TChars& hay, const TChars& needle, bool caseSensitive) {
  // Scans left to right; the first match wins.
  if (needle.size() > hay.size()) return std::string::npos;
  for (size_t at = 0; at + needle.size() <= hay.size(); ++at) {
    size_t k = 0;
    for (; k < needle.size(); ++k)
      if (caseSensitive ? hay[at + k] != needle[k] : !EqualsNoCaseAscii(hay[at + k], needle[k]))
        break;
    if (k == needle.size()) return at;
  }
  return std::string::npos;
}

}  // namespace

// --- numbers ---

bool TextToFloatStrict(std::string_view Text, char DecimalSeparator, double& Value) {
  Value = 0;
  std::string buf;
  buf.reserve(Text.size() + 2);
  size_t i = 0, digits = 0;
  const size_t n = Text.size();
  if (i < n && (Text[i] == '+' || Text[i] == '-')) {
    if (Text[i] == '-') buf += '-';
    ++i;
  }
  // The extra zero also makes ".5" and "-.5" readable: "-.5" becomes "-0.5".
  buf += '0';  // from_chars wants a digit before the point
  while (i < n && IsDigit(Text[i])) {
    buf += Text[i++];
    ++digits;
  }
  if (i < n && Text[i] == DecimalSeparator) {
    buf += '.';
    ++i;
    while (i < n && IsDigit(Text[i])) {
      buf += Text[i++];
      ++digits;
    }
  }
  // A sign or separator without any digit fails, e.g. "-" or ",".
  if (digits == 0) return false;
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    buf += 'e';
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) buf += Text[i++];
    size_t expDigits = 0;
    while (i < n && IsDigit(Text[i])) {
      buf += Text[i++];
      ++expDigits;
    }
    // "1e" and "1e+" fail.
    if (expDigits == 0) return false;
  }
  // Any byte left over, such as a thousands separator or a blank, fails the whole text.
  if (i != n) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v);
  // Overflow such as "1e400" fails through the error code or the finiteness test.
  if (ec != std::errc() || end != buf.data() + buf.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

std::string FloatToTextGeneral(double Value, char DecimalSeparator) {
  if (!std::isfinite(Value)) return Value != Value ? "NAN" : Value > 0 ? "INF" : "-INF";
  if (Value == 0) return "0";
  char buf[64];
  auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
  if (ec != std::errc()) return "0";
  // d.ddddddddddddddde[+-]xx
  std::string_view sci(buf, static_cast<size_t>(end - buf));
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (IsDigit(c)) digits += c;
  // Trailing zeros go: 1.5 leaves the digits "15".
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  int exponent = 0;
  std::string_view expText = sci.substr(e + 1);
  if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

  std::string out = Value < 0 ? "-" : "";
  const int point = exponent + 1;  // digits before the decimal separator
  // 1234.5 has exponent 3, point 4 and becomes "1234,5" with ','; 1e20 has point 21 and becomes
  // "1E20"; 0.00012 has point -3 and becomes "0,00012"; 1e-5 has point -4 and becomes "1E-5".
  if (point > 15 || point < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += DecimalSeparator;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (point <= 0) {
    out += '0';
    out += DecimalSeparator;
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (digits.size() <= static_cast<size_t>(point)) {
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(point));
    out += DecimalSeparator;
    out.append(digits, static_cast<size_t>(point));
  }
  return out;
}

bool ParseFloatRobust(const char* Text, double& Value) {
  Value = 0;
  try {
    if (!Text) return false;
    std::string_view text = Trim(Text);
    if (text.empty()) return false;
    const TFormatSettings fs = UserFormatSettings();
    if (LocaleParse(text, fs.DecimalSeparator, fs.ThousandSeparator, Value)) return true;
    // Then with swapped separators, so "1.5" typed under a decimal comma still gives 1.5.
    if (fs.DecimalSeparator == ',') return LocaleParse(text, '.', ',', Value);
    if (fs.DecimalSeparator == '.') return LocaleParse(text, ',', '.', Value);
    return false;
  } catch (const std::exception&) {
    Value = 0;
    return false;
  }
}

double ParseFloatValue(const char* Text) {
  double value = 0;
  ParseFloatRobust(Text, value);
  return value;
}

bool ParseInt64Robust(const char* Text, int64_t& Value) {
  Value = 0;
  if (!Text || !*Text) return false;
  double number = 0;
  if (!ParseFloatRobust(Text, number)) return false;
  // long double holds both bounds exactly; a double would round them to 2^63
  const long double v = number;
  // The lower bound is exclusive, so -2^63 itself is refused.
  if (!(v > -9223372036854775807.0L && v <= 9223372036854775807.0L)) return false;
  // Half to even: "2.5" gives 2, "3.5" gives 4.
  Value = static_cast<int64_t>(std::nearbyint(number));  // half to even in the default mode
  return true;
}

bool ParseIntRobust(const char* Text, int32_t& Value) {
  int64_t wide = 0;
  bool ok = ParseInt64Robust(Text, wide);
  // The result of the 64-bit parse is returned as is; outside ±2147483647 Value becomes 0.
  Value = wide > -2147483647 && wide <= 2147483647 ? static_cast<int32_t>(wide) : 0;
  return ok;
}

bool ParseIntRobustColor(const char* Text, int32_t& Value) {
  return ParseIntRobust(Text, Value);
}

bool ParseWordRobust(const char* Text, uint16_t& Value) {
  Value = 0;
  if (!Text || !*Text) return false;
  double number = 0;
  if (!ParseFloatRobust(Text, number)) return false;
  // Fractions fail: "12.5" is refused, "12.0" gives 12.
  if (number != std::trunc(number) || number < 0 || number > 65535) return false;
  Value = static_cast<uint16_t>(number);
  return true;
}

std::string NormalizeFloatText(const std::string& Text) {
  try {
    double value = 0;
    // Unparsable text is returned unchanged; a parsed value is rewritten with the program's
    // decimal separator.
    if (!ParseFloatRobust(Text.c_str(), value)) return Text;
    return FloatToTextGeneral(value, FormatSettings().DecimalSeparator);
  } catch (const std::exception&) {
    return Text;
  }
}

// --- truth values ---

bool StrToBoolWords(const char* Text) {
  if (!Text) return false;
  // The whole text must equal a word ignoring case; anything else, "" included, is false.
  static constexpr std::string_view kWords[] = {"J", "ja", "true", "wahr", "1", "Y", "Yes", "X"};
  for (std::string_view word : kWords)
    if (EqualsNoCaseAscii(Text, word)) return true;
  return false;
}

std::string BoolToText(bool Value) {
  return Value ? "true" : "false";
}

// --- dates ---

int ExpandTwoDigitYear(int Year, int CenturyWindow, int CurrentYear) {
  // Current year 2024 with window 50: pivot 1974, so 30 becomes 1930 and then 2030, while 80 stays
  // 1980; years land in 1974..2073.
  const int pivot = CurrentYear - CenturyWindow;
  Year += pivot / 100 * 100;
  if (CenturyWindow > 0 && Year < pivot) Year += 100;
  return Year;
}

bool TextToDateStrict(std::string_view Text, const TFormatSettings& Fs, bool WithTime,
                      int CenturyWindow, TDateTime& Value, const TMonthNames* MonthNames) {
  // Value stays EmptyDate on every failure.
  Value = EmptyDate;
  QDate date;
  int ms = 0;
  if (!ScanDate(Text, Fs, WithTime, CenturyWindow,
                MonthNames ? *MonthNames : EnglishShortMonthNames, date, ms))
    return false;
  Value = ToDateTime(date, ms);
  return true;
}

bool IsZeroDateText(const std::string& Text) {
  // Texts of only zeros and dots, such as "00.00.0000", count as no date: ParseDateRobust returns
  // true with EmptyDate.
  for (char c : Text)
    if (c != '0' && c != '.') return false;
  return true;
}

// Two-digit years fall in the 50 years around now, with or without a format.
constexpr int kCenturyWindow = 50;

bool ParseDateRobust(const char* Text, TDateTime& Date, const std::string& Format, char Separator) {
  Date = EmptyDate;
  try {
    if (!Text || !*Text) return false;
    const std::string text = Text;
    if (IsZeroDateText(text)) return true;
    TDateTime value = EmptyDate;

    // A blank or NUL Separator counts as none given.
    const bool separatorGiven = Separator != ' ' && Separator != '\0';
    // With a format or separator given, the user's settings are changed accordingly; without
    // either, the program's settings are used as they are.
    if (!Format.empty() || separatorGiven) {
      TFormatSettings fs = UserFormatSettings();
      if (!Format.empty()) fs.ShortDateFormat = Format;
      if (separatorGiven) fs.DateSeparator = Separator;
      if (TextToDateStrict(text, fs, true, kCenturyWindow, value)) {
        Date = value;
        return true;
      }
    } else if (TextToDateStrict(text, FormatSettings(), true, kCenturyWindow, value)) {
      Date = value;
      return true;
    }

    uint16_t year = 0;
    // A bare whole number: 0 is accepted as no date, 2024 gives 1 January 2024, a number above
    // 9999 goes on to the next try.
    if (ParseWordRobust(Text, year)) {
      if (year == 0) return true;
      QDate first(year, 1, 1);
      if (year <= 9999 && first.isValid()) {
        Date = ToDateTime(first, 0);
        return true;
      }
    }

    TFormatSettings iso = UserFormatSettings();
    // ISO dates such as "2024-03-05", without time and with years taken as written.
    iso.ShortDateFormat = "yyyy-mm-dd";
    iso.DateSeparator = '-';
    if (TextToDateStrict(text, iso, false, 0, value)) {
      Date = value;
      return true;
    }

    TFormatSettings named = UserFormatSettings();
    // English month names such as "05-Mar-2024", optionally followed by a time.
    named.ShortDateFormat = "dd-mmm-yyyy";
    named.DateSeparator = '-';
    if (TextToDateStrict(text, named, true, 0, value, &EnglishShortMonthNames)) {
      Date = value;
      return true;
    }
    return false;
  } catch (const std::exception&) {
    Date = EmptyDate;
    return false;
  }
}

std::string TBGetMonatJahrStr(const std::string& DateText) {
  return PeriodOfText(DateText, pkMonth, false);
}

std::string TBGetWocheJahrStr(const std::string& DateText) {
  return PeriodOfText(DateText, pkWeek, false);
}

std::string TBGetQuartalJahrStr(const std::string& DateText) {
  return PeriodOfText(DateText, pkQuarter, false);
}

std::string TBGetJahrStr(const std::string& DateText) {
  return PeriodOfText(DateText, pkYear, true);
}

// Walks the real dates of the year and compares their period texts, so any date format works;
// the year is what follows the user's date separator (the whole text for a year alone).
void TBGetDateStrFromDateKurz(const std::string& ShortText, uint8_t Kind, std::string& Result) {
  Result = ShortText;
  try {
    // Only the kinds 1 to 4 are handled; others return ShortText.
    if (Kind < pkWeek || Kind > pkYear) return;
    const TFormatSettings fs = UserFormatSettings();
    size_t sep = ShortText.find(fs.DateSeparator);
    // "03.2024" gives "2024", a text without separator is taken whole.
    std::string yearText = sep == std::string::npos ? ShortText : ShortText.substr(sep + 1);
    int32_t year = 0;
    ParseIntRobust(yearText.c_str(), year);
    if (year < 1 || year > 9999) return;
    // The first day of the year whose period text equals ShortText wins, so a month or quarter
    // yields its first day and a year yields 1 January.
    for (QDate day(year, 1, 1); day.isValid() && day.year() == year; day = day.addDays(1)) {
      if (PeriodText(day, Kind, fs.DateSeparator) == ShortText) {
        // Formatted in the C locale with the user's ShortDateFormat as the pattern.
        Result = QLocale::c()
                     .toString(day, QString::fromStdString(fs.ShortDateFormat))
                     .toUtf8()
                     .toStdString();
        return;
      }
    }
  } catch (const std::exception& e) {
    Result = ShortText;
    ShowMessageBox(QString::fromUtf8("TBGetDateStrFromDateKurz: ") + QString::fromUtf8(e.what()));
  }
}

// --- colours ---

std::string ColorToRGBStr(int32_t Color) {
  // A negative value uses its magnitude; byte 0 is red, byte 1 green, byte 2 blue: 0x00FF8040
  // gives "R=64;G=128;B=255".
  int64_t c = Color < 0 ? -static_cast<int64_t>(Color) : Color;
  char buf[48];
  std::snprintf(buf, sizeof buf, "R=%d;G=%d;B=%d", static_cast<int>(c & 0xFF),
                static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
  return buf;
}

int32_t GetColorComponent(const std::string& Text, const std::string& Key) {
  try {
    if (Key.empty()) return 0;
    // Uses the first occurrence of Key and reads up to the next ';' or the end; a missing or
    // unparsable number gives 0.
    size_t at = Text.find(Key);
    if (at == std::string::npos) return 0;
    size_t from = at + Key.size();
    size_t end = Text.find(';', from);
    std::string number =
        Text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    int32_t value = 0;
    return ParseIntRobustColor(number.c_str(), value) ? value : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

bool StrToColorRGB(const char* Text, int32_t& Color) {
  Color = 0;
  try {
    if (!Text) return false;
    const std::string text = Text;
    // Without any of "R=", "G=", "B=" the text is a plain integer.
    if (text.find("R=") == std::string::npos && text.find("G=") == std::string::npos &&
        text.find("B=") == std::string::npos)
      return ParseIntRobustColor(Text, Color);
    // Each component is cut to one byte, so "R=300" gives 44; a missing component gives 0.
    const int32_t r = GetColorComponent(text, "R=") & 0xFF;
    const int32_t g = GetColorComponent(text, "G=") & 0xFF;
    const int32_t b = GetColorComponent(text, "B=") & 0xFF;
    Color = r | g << 8 | b << 16;
    return true;
  } catch (const std::exception&) {
    Color = 0;
    return false;
  }
}

// --- matching and keys ---

void ResolveWildcards(std::string& Pattern, std::string& Text, bool CaseSensitive) {
  try {
    // Without '*' or '?' both texts stay as they are.
    if (Pattern.find_first_of("*?") == std::string::npos) return;
    const TChars pat = SplitChars(Pattern);
    const TChars txt = SplitChars(Text);
    TChars pattern = pat;  // the rewritten pattern, for the "?" step
    std::string newPattern = Pattern, newText = Text;

    size_t star = std::string::npos;
    TChars starless;
    // Notes the first star and collects every character that is not a star, for the length test
    // and the search.
    for (size_t k = 0; k < pat.size(); ++k) {
      if (pat[k] == "*") {
        if (star == std::string::npos) star = k;
      } else {
        starless.push_back(pat[k]);
      }
    }

    if (star != std::string::npos) {
      // too short to match: leave both as they are, the comparison fails
      if (txt.size() < starless.size()) return;
      // The pattern is a single "*".
      if (pat.size() == 1) {
        Pattern = Text;  // "*" matches everything
        return;
      }
      const size_t afterStar = pat.size() - star - 1;
      bool furtherStar = false;
      for (size_t k = star + 1; k < pat.size(); ++k)
        furtherStar = furtherStar || pat[k] == "*";
      std::string patPrefix, txtPrefix, patSuffix, txtSuffix;
      // "*ab*" against "xxabyy" makes both "ab"; when "ab" is not found the text's first
      // characters are used and the later comparison fails.
      if (star == 0 && furtherStar) {
        // *word*: the word anywhere in the text
        size_t at = FindChars(txt, starless, CaseSensitive);
        if (at == std::string::npos) at = 0;
        patSuffix = Join(starless, 0, starless.size());
        txtSuffix = Join(txt, at, starless.size());
      } else {
        // "ab*yz" against "abcdxyz" makes both "abyz": the text keeps as many leading and trailing
        // characters as the pattern has around the star.
        if (star > 0) {
          patPrefix = Join(pat, 0, star);
          txtPrefix = Join(txt, 0, star);
        }
        if (afterStar > 0) {
          // only the first star splits; a later one stays in the suffix and will not match
          const size_t tail = std::min(afterStar, txt.size());
          patSuffix = Join(pat, star + 1, afterStar);
          txtSuffix = Join(txt, txt.size() - tail, tail);
        }
      }
      newPattern = patPrefix + patSuffix;
      newText = txtPrefix + txtSuffix;
      pattern = SplitChars(newPattern);
    }

    if (newPattern.find('?') != std::string::npos) {
      TChars chars = SplitChars(newText);
      std::string replaced;
      for (size_t k = 0; k < chars.size(); ++k)
        replaced += k < pattern.size() && pattern[k] == "?" ? std::string_view("?") : chars[k];
      newText = std::move(replaced);
    }
    Pattern = std::move(newPattern);
    Text = std::move(newText);
  } catch (const std::exception&) {
    // both stay as they were
  }
}

void KeyFilterDigits(char16_t& Key) {
  // Only 8 and the digits pass; any other key becomes 0.
  if (Key != 8 && !(Key >= u'0' && Key <= u'9')) Key = 0;
}

void KeyFilterDecimal(char16_t& Key) {
  if (Key == 8 || Key == u'-' || (Key >= u'0' && Key <= u'9')) return;
  if (Key == u'.' || Key == u',') {
    try {
      const char decimal = UserFormatSettings().DecimalSeparator;
      // Either '.' or ',' is entered as the user's decimal separator when that is '.' or ',';
      // otherwise the key passes as typed.
      if (decimal == ',' || decimal == '.') Key = static_cast<char16_t>(decimal);
    } catch (const std::exception&) {
      // the key passes as typed
    }
    return;
  }
  Key = 0;
}
