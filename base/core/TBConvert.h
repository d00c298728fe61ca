#pragma once
// Tolerant conversions of typed or stored 8-bit (UTF-8) text into numbers, truth values, dates
// and colours; period texts of dates (month, week, quarter, year); a wildcard helper; key filters
// for numeric edits. No routine throws: a parser returns false with a neutral value (0, the
// empty date), a period routine returns its input.
//
// "The user's locale" is UserFormatSettings() taken afresh at each call; "the program's settings"
// is FormatSettings(). The program-wide separators are Get/SetDecimalSeparator and
// Get/SetThousandSeparator of FormatSettings.h.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/FormatSettings.h"
#include "base/core/JuxDateTime.h"

// The empty date: below every valid date; what a date parser leaves on failure.
inline constexpr TDateTime EmptyDate = -693959.0;

// --- numbers ---

// Tries the user's locale, then the other of "," and "." as decimal separator. Blanks and control
// characters around the text are ignored. Value is 0 on failure.
bool ParseFloatRobust(const char* Text, double& Value);
// The value of ParseFloatRobust, 0 when the text is not a number.
double ParseFloatValue(const char* Text);
// A number in (-9223372036854775807, 9223372036854775807], rounded half to even.
bool ParseInt64Robust(const char* Text, int64_t& Value);
// The result of ParseInt64Robust; Value is 0 outside (-2147483647, 2147483647].
bool ParseIntRobust(const char* Text, int32_t& Value);
// The same as ParseIntRobust; the colour parser's own entry.
bool ParseIntRobustColor(const char* Text, int32_t& Value);
// A whole number in 0..65535.
bool ParseWordRobust(const char* Text, uint16_t& Value);
// A number accepted by ParseFloatRobust written back with the program's decimal separator;
// any other text unchanged.
std::string NormalizeFloatText(const std::string& Text);

// The strict float conversion underneath: [+|-] digits [Decimal digits] [(e|E) [+|-] digits],
// with at least one digit before or after the separator and nothing else (no blanks, no
// thousands separators, no "inf"/"nan"). A value outside the range of a double fails.
bool TextToFloatStrict(std::string_view Text, char DecimalSeparator, double& Value);
// Up to 15 significant digits, fixed notation unless the decimal exponent is above 15 or below
// -3 (then 1,5E-7 / 1E20 style), no thousands separators.
std::string FloatToTextGeneral(double Value, char DecimalSeparator);

// --- truth values ---

// True for "J", "ja", "true", "wahr", "1", "Y", "Yes", "X" in any letter case; no trimming.
bool StrToBoolWords(const char* Text);
std::string BoolToText(bool Value);

// --- dates ---

using TMonthNames = std::array<const char*, 12>;
extern const TMonthNames EnglishShortMonthNames;

// The strict date conversion underneath. Order (day/month/year) and the use of month names come
// from Fs.ShortDateFormat, read case-insensitively, so the Qt ("dd.MM.yyyy", MMM = short month
// name) and the VCL ("dd.mm.yyyy", mmm = short month name) notations both work: d, m/M and y runs
// give the order, a month run of three or more letters asks for a name from MonthNames
// (nullptr: English). The text (blanks around it ignored) is three fields separated by
// Fs.DateSeparator: day and month with 1-2 digits, year with 1-4 digits; a year of 1-2 digits is
// expanded by ExpandTwoDigitYear with CenturyWindow. With WithTime a time may follow after
// blanks: h:mm[:ss[.zzz]] with Fs.TimeSeparator, optionally followed by AM/PM.
bool TextToDateStrict(std::string_view Text, const TFormatSettings& Fs, bool WithTime,
                      int CenturyWindow, TDateTime& Value, const TMonthNames* MonthNames = nullptr);
// A two-digit year in the century of CurrentYear; with a window > 0 the result lies in
// [CurrentYear - Window, CurrentYear - Window + 100).
int ExpandTwoDigitYear(int Year, int CenturyWindow, int CurrentYear);

// First success wins: the given Format/Separator or else the program's settings (two-digit years
// in either case within the window of 50 years around now), a year alone, "yyyy-mm-dd",
// "dd-mmm-yyyy" with English month names.
// Zero texts ("0", "00.00.0000") give true and the empty date. Separator ' ' or '\0': none given.
bool ParseDateRobust(const char* Text, TDateTime& Date, const std::string& Format = {},
                     char Separator = ' ');
// True when every character is "0" or "." (and for an empty text).
bool IsZeroDateText(const std::string& Text);

// Period texts of a date text read with the user's locale (TBGetJahrStr: the program's settings):
// "MM<sep>yyyy", ISO week "WW<sep>yyyy" (calendar year), quarter "QQ<sep>yyyy", "yyyy". A text
// that is no date comes back unchanged.
std::string TBGetMonatJahrStr(const std::string& DateText);
std::string TBGetWocheJahrStr(const std::string& DateText);
std::string TBGetQuartalJahrStr(const std::string& DateText);
std::string TBGetJahrStr(const std::string& DateText);

// Inverse of the period texts: Kind 1 week, 2 month, 3 quarter, 4 year. Result is the first date
// of the year whose period text equals ShortText, in the user's short date format; ShortText
// itself when there is none.
void TBGetDateStrFromDateKurz(const std::string& ShortText, uint8_t Kind, std::string& Result);

// --- colours (red in the low byte) ---

std::string ColorToRGBStr(int32_t Color);
// "R=..;G=..;B=.." (any order, missing parts 0) or a plain number.
bool StrToColorRGB(const char* Text, int32_t& Color);
// The number after Key up to the next ";", 0 when absent or invalid.
int32_t GetColorComponent(const std::string& Text, const std::string& Key);

// --- matching and keys ---

// Rewrites Pattern and Text so that comparing them decides whether Text matches the pattern
// ("*" and "?"). Works on UTF-8 characters, never on parts of one.
void ResolveWildcards(std::string& Pattern, std::string& Text, bool CaseSensitive);

// Backspace and digits pass; anything else becomes 0.
void KeyFilterDigits(char16_t& Key);
// Backspace, "-" and digits pass; "." and "," become the user's decimal separator when that is
// one of them; anything else becomes 0.
void KeyFilterDecimal(char16_t& Key);
