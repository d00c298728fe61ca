/*
 * Turns version numbers, connection state and times into the texts and colours the main window
 * shows. Version strings go through SplitVersion into four numeric parts and are compared part by
 * part. VersionDisplay combines IsFirstVersNewer and ServiceNeedsUpdate into panel colours,
 * captions and an optional protocol line. The host helpers compare list items with host names and
 * build their hints. datetimetostr checks the range before it formats with the user's settings,
 * and ReportLineText appends that time to a report line.
 */
#include "admin/mainwindow/DlgMainFuncs.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <charconv>

#include "base/core/FormatSettings.h"
#include "base/ui/ScreenUtils.h"

namespace {

// ChangeBrightness's marker for "keep pure white and black".
constexpr TColor kKeepBlackWhite = RGB(1, 1, 1);

TVersionParts SplitVersion(const std::string& Text) {
  TVersionParts parts{0, 0, 0, 0};
  size_t start = 0;
  // The loop stops after four parts or once start runs past the end. For example, "1.2" gives
  // parts 1 and 2, then start becomes 4, which is more than the size 3, so the result is
  // {1,2,0,0}.
  for (size_t i = 0; i < parts.size() && start <= Text.size(); ++i) {
    size_t end = Text.find('.', start);
    if (end == std::string::npos) end = Text.size();
    uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(Text.data() + start, Text.data() + end, value);
    // A part must parse completely. An empty part, as in "1..3", or a part like "3a" leaves that
    // slot at 0 instead of failing the whole version.
    if (ec == std::errc() && ptr == Text.data() + end) parts[i] = value;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string VersionText(const TVersionParts& V) {
  return std::to_string(V[0]) + "." + std::to_string(V[1]) + "." + std::to_string(V[2]) + "." +
         std::to_string(V[3]);
}

bool IsFirstVersNewer(const std::string& First, const std::string& Second) {
  const TVersionParts a = SplitVersion(First);
  const TVersionParts b = SplitVersion(Second);
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i] > b[i];
  return false;
}

bool ServiceNeedsUpdate(const TVersionParts& Gui, const TVersionParts& Service) {
  // Only major and minor count. With Gui {2,5,0,0} and Service {2,4,9,9}, the majors match and 4 <
  // 5 gives true, while the release and build of either side never matter.
  if (Service[0] != Gui[0]) return Service[0] < Gui[0];
  return Service[1] < Gui[1];
}

TColor ConnectedColor() {
  return ChangeBrightness(clGreen, 30, kKeepBlackWhite);
}

TColor DisconnectedColor() {
  return ChangeBrightness(clMaroon, 60, kKeepBlackWhite);
}

TColor HostItemColor(bool Connected, bool Selected) {
  const int darken = Selected ? -25 : 0;
  return Connected ? ChangeBrightness(clGreen, 50 + darken, kKeepBlackWhite)
                   : ChangeBrightness(clWhite, darken, kKeepBlackWhite);
}

bool SameHostText(const std::string& Item, const std::string& Host) {
  // "\\pc1" and "pc1" name one host: the library drops the "\\" before it connects
  auto bare = [](const std::string& Text) {
    QString text = QString::fromStdString(Text);
    if (text.startsWith(QLatin1String("\\\\"))) text.remove(0, 2);
    return text;
  };
  return bare(Item).compare(bare(Host), Qt::CaseInsensitive) == 0;
}

std::string HostHintText(const std::string& Item, const std::string& AktHost) {
  std::string hint = kHostHint;
  if (Item == AktHost) hint.append("\r\n").append(kOwnHostHint);
  return hint;
}

TVersionDisplay VersionDisplay(const TVersionParts& Gui, const TVersionParts& Service) {
  TVersionDisplay d;
  // An all-zero service version returns Known false with clNone colours and empty captions.
  if (Service == TVersionParts{0, 0, 0, 0}) return d;
  d.Known = true;
  const std::string gui = VersionText(Gui);
  const std::string service = VersionText(Service);
  if (gui == service) {
    d.GuiColor = d.ServiceColor = ChangeBrightness(clGreen, 160, kKeepBlackWhite);
    d.Line = kServiceUpToDate;
    d.Kind = rpText;
  } else {
    const TColor newer = clYellow;
    const TColor older = ChangeRGB(clYellow, 0, -50, -50);
    const bool guiNewer = IsFirstVersNewer(gui, service);
    d.GuiColor = guiNewer ? newer : older;
    d.ServiceColor = guiNewer ? older : newer;
    // Versions that differ only in release or build get the yellow colours but no protocol line,
    // since Line stays "" and Kind stays rpText.
    if (ServiceNeedsUpdate(Gui, Service)) {
      d.Line = kServiceShouldUpdate;
      d.Kind = rpWarning;
    }
  }
  d.GuiCaption = "GUI-Version " + gui;
  d.ServiceCaption = "Admin-Version " + service;
  return d;
}

bool CanFormatDateTime(TDateTime Dt) {
  // 0001-01-01 to the end of 9999-12-31; anything beyond, and NaN, is no date a text can show
  return Dt >= -693593.0 && Dt < 2958466.0;
}

std::string datetimetostr(TDateTime Dt) {
  // The numeric range check comes first, then QDateTime's own validity, before any formatting is
  // attempted.
  if (!CanFormatDateTime(Dt) || !DateTimeToQDateTime(Dt).isValid()) return {};
  const TFormatSettings& fs = FormatSettings();
  const std::string time = FormatDateTimeQt(fs.LongTimeFormat, Dt);
  const std::string date = FormatDateTimeQt(fs.ShortDateFormat, Dt);
  if (time.empty() || date.empty()) return {};
  return time + " - " + date;
}

std::string ReportLineText(const std::string& Text, TDateTime Now) {
  // When the time cannot be formatted, the line still gets its blanks but ends in "   ()".
  return Text + "   (" + datetimetostr(Now) + ")";
}
