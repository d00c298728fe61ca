#pragma once
// What the main window decides without a window: the version comparison of program and service
// with the colours and protocol line it leads to, and the format of the library's report lines.

#include <array>
#include <cstdint>
#include <string>

#include "base/core/JuxDateTime.h"
#include "base/core/TBStrings.h"  // TArtOfText
#include "base/ui/VclColors.h"

// Major, minor, release, build.
using TVersionParts = std::array<uint32_t, 4>;

// "major.minor.release.build"
std::string VersionText(const TVersionParts& V);

// First and Second split at "." (missing parts count as 0, a part that is no number as 0), then
// compared part by part in order: the first part that differs decides. False for equal versions.
bool IsFirstVersNewer(const std::string& First, const std::string& Second);

// The service should be updated: its (major, minor) is lower than the program's, in that order.
bool ServiceNeedsUpdate(const TVersionParts& Gui, const TVersionParts& Service);

// The connection panel's colours: the last ping answered, or not.
TColor ConnectedColor();
TColor DisconnectedColor();

// The background of a host list item: green for the current host while its pings are answered
// (Connected), else white; a selected item 25 darker in each channel.
TColor HostItemColor(bool Connected, bool Selected);
// Whether a list item names the host Host: without a leading "\\" on either, compared without
// regard to case.
bool SameHostText(const std::string& Item, const std::string& Host);

// The hint of a host list item: one line, and a second one for the current host (compared
// exactly).
inline constexpr const char* kHostHint = "Host hat den Admin-Dienst installiert.";
inline constexpr const char* kOwnHostHint = "(Mein Standardhost.)";
std::string HostHintText(const std::string& Item, const std::string& AktHost);

// The protocol lines of the version display.
inline constexpr const char* kServiceUpToDate = "Admin-Dienst ist auf dem neusten Stand.";
inline constexpr const char* kServiceShouldUpdate = "Admin-Dienst sollte aktualisiert werden!";

// What the version panels show for the program's version Gui and the service's Service.
struct TVersionDisplay {
  bool Known = false;  // false: the service's version is unknown (all 0), the panels stay
  TColor GuiColor = clNone;
  TColor ServiceColor = clNone;
  std::string GuiCaption;      // "GUI-Version " + text
  std::string ServiceCaption;  // "Admin-Version " + text
  std::string Line;            // the protocol line, "" for none
  TArtOfText Kind = rpText;
};
TVersionDisplay VersionDisplay(const TVersionParts& Gui, const TVersionParts& Service);

// Whether Dt lies in the range a date-time text can show (years 1 to 9999).
bool CanFormatDateTime(TDateTime Dt);

// Time in the user's time format, " - ", date in the user's date format ("14:03:07 - 05.03.2024");
// "" when Dt cannot be formatted.
std::string datetimetostr(TDateTime Dt);

// A line of the library's report as the protocol shows it: Text, three blanks and the time in
// parentheses.
std::string ReportLineText(const std::string& Text, TDateTime Now);
