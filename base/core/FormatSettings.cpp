/*
 * Keeps one program-wide set of number and date formats. It is built on first use, under a mutex,
 * from the installed provider or else from the system locale, and the C locale maps to the German
 * defaults. SetFormatSettingsProvider drops the cached set, so the next access rebuilds it. The
 * separator setters write into the cached set, while UserFormatSettings builds a fresh set on
 * every call.
 */
#include "base/core/FormatSettings.h"

#include <QDateTime>
#include <QLocale>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

// The provider is atomic so UserFormatSettings can read it without taking the mutex.
std::atomic<TFormatSettingsProvider> gProvider{nullptr};
std::mutex gMutex;
std::optional<TFormatSettings> gSettings;

// Qt's short formats may carry two-digit years; ours always show four.
std::string FourDigitYears(QString fmt) {
  // "dd.MM.yy" becomes "dd.MM.yyyy"; a format that already has "yyyy" is left as it is.
  if (!fmt.contains(QStringLiteral("yyyy")))
    fmt.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  return fmt.toStdString();
}

char FirstChar(const QString& s, char fallback) {
  // A separator that is not a single ASCII character, such as a non-breaking space, gives the
  // fallback.
  if (s.size() == 1 && s.at(0).unicode() < 0x80) return static_cast<char>(s.at(0).unicode());
  return fallback;
}

char DateSeparatorOf(const QString& fmt) {
  for (QChar c : fmt)
    if (!c.isLetter()) return FirstChar(QString(c), '.');
  return '.';
}

TFormatSettings FromLocale(const QLocale& loc) {
  if (loc.language() == QLocale::C) return GermanFormatSettings();
  TFormatSettings fs;
  fs.DecimalSeparator = FirstChar(loc.decimalPoint(), ',');
  fs.ThousandSeparator = FirstChar(loc.groupSeparator(), '.');
  QString date = loc.dateFormat(QLocale::ShortFormat);
  fs.ShortDateFormat = FourDigitYears(date);
  fs.DateSeparator = DateSeparatorOf(date);
  // time texts carry no time zone
  QString longTime = loc.timeFormat(QLocale::LongFormat);
  // Removing every 't' drops the time-zone field, and the doubled blank it leaves is collapsed.
  // "HH:mm:ss t" becomes "HH:mm:ss".
  longTime.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
  fs.LongTimeFormat = longTime.trimmed().toStdString();
  fs.ShortTimeFormat = loc.timeFormat(QLocale::ShortFormat).toStdString();
  return fs;
}

TFormatSettings UserLocaleSettings() {
  return FromLocale(QLocale::system());
}

}  // namespace

TFormatSettings GermanFormatSettings() {
  return TFormatSettings{};
}

TFormatSettings FormatSettingsForLocale(const std::string& LocaleName) {
  if (LocaleName == "C" || LocaleName == "POSIX" || LocaleName.empty())
    return GermanFormatSettings();
  return FromLocale(QLocale(QString::fromStdString(LocaleName)));
}

TFormatSettings UserFormatSettings() {
  TFormatSettingsProvider p = gProvider.load();
  return p ? p() : UserLocaleSettings();
}

TFormatSettings& ProgramFormatSettings() {
  std::lock_guard lock(gMutex);
  if (!gSettings) {
    TFormatSettingsProvider p = gProvider.load();
    gSettings = p ? p() : UserLocaleSettings();
  }
  // The reference points into the cached set, which SetFormatSettingsProvider destroys, so it must
  // not be kept past such a call.
  return *gSettings;
}

const TFormatSettings& FormatSettings() {
  return ProgramFormatSettings();
}

namespace {
char Narrow(char16_t c, char fallback) {
  // Zero and non-ASCII characters are replaced by the fallback.
  return c < 0x80 && c != 0 ? static_cast<char>(c) : fallback;
}
}  // namespace

char16_t GetDecimalSeparator() {
  return static_cast<char16_t>(ProgramFormatSettings().DecimalSeparator);
}
void SetDecimalSeparator(char16_t Separator) {
  ProgramFormatSettings().DecimalSeparator = Narrow(Separator, ',');
}
char16_t GetThousandSeparator() {
  return static_cast<char16_t>(ProgramFormatSettings().ThousandSeparator);
}
void SetThousandSeparator(char16_t Separator) {
  ProgramFormatSettings().ThousandSeparator = Narrow(Separator, '.');
}

void SetFormatSettingsProvider(TFormatSettingsProvider Provider) {
  std::lock_guard lock(gMutex);
  gProvider = Provider;
  gSettings.reset();
}

std::string FormatDateTimeQt(const std::string& Pattern, TDateTime Dt) {
  // The C locale means the pattern alone decides the output, whatever the system locale is.
  return QLocale::c()
      .toString(DateTimeToQDateTime(Dt), QString::fromStdString(Pattern))
      .toUtf8()
      .toStdString();
}

std::string DateTimeToStr(TDateTime Dt, const TFormatSettings& Fs) {
  // The short date and the long time are joined by one blank.
  return FormatDateTimeQt(Fs.ShortDateFormat + " " + Fs.LongTimeFormat, Dt);
}
