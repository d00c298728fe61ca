#pragma once
// Format settings of the process (separators, date and time formats), taken from the user's
// locale through an injectable provider. Under the C/POSIX locale the German settings apply.
// Formats are Qt date-time patterns; dates always show four-digit years.

#include <string>

#include "base/core/JuxDateTime.h"

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd.MM.yyyy";
  std::string LongTimeFormat = "HH:mm:ss";
  std::string ShortTimeFormat = "HH:mm";
};

TFormatSettings GermanFormatSettings();
// Settings derived from a locale name such as "de_DE" or "en_US"; "C"/"POSIX" give German.
TFormatSettings FormatSettingsForLocale(const std::string& LocaleName);

using TFormatSettingsProvider = TFormatSettings (*)();
// The user's locale: built afresh through the provider at each call.
TFormatSettings UserFormatSettings();
// The program's settings: taken from the user's locale at first use and kept; the program may
// change them (the separator setters below, the INI file around its numeric calls).
TFormatSettings& ProgramFormatSettings();
// The program's settings, read only.
const TFormatSettings& FormatSettings();
// Replaces the provider (nullptr: the user's locale) and drops the kept program settings.
void SetFormatSettingsProvider(TFormatSettingsProvider Provider);

// Program-wide separators (not thread-safe: GUI thread only).
char16_t GetDecimalSeparator();
void SetDecimalSeparator(char16_t Separator);
char16_t GetThousandSeparator();
void SetThousandSeparator(char16_t Separator);

// Short date, a blank and long time: the system's standard date-time text.
std::string DateTimeToStr(TDateTime Dt, const TFormatSettings& Fs = FormatSettings());
std::string FormatDateTimeQt(const std::string& Pattern, TDateTime Dt);
