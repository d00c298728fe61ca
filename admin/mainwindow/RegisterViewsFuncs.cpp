/*
 * Turns the service's workstation lines and raw byte buffers into what the register trees and
 * grids show, and turns tree items back into a computer name and a handle number. Byte buffers are
 * cut to whole units before decoding, so a short tail is dropped rather than read. Module and
 * version numbers are looked up in the catalogue tables, with a bounds check on each lookup.
 */
#include "admin/mainwindow/RegisterViewsFuncs.h"

#include <QString>
#include <QTime>

#include <charconv>

#include "admin/mainwindow/DlgMainFuncs.h"
#include "base/core/FormatSettings.h"
#include "base/core/cadinterface.h"
#include "base/core/juxDBGlob.h"

std::string RechnerItemName(const std::string& Line) {
  std::string name = Line;
  // Only the first pair of backslashes is removed, wherever it stands. For example, "\\\\PC1"
  // becomes "PC1".
  if (const std::size_t at = name.find("\\\\"); at != std::string::npos) name.erase(at, 2);
  return name;
}

void SplitRechnerItem(const std::string& Item, std::string& sName, std::string& sHandle) {
  // The item is split at the first "@@": "PC1@@42" gives "PC1" and "42". A second "@@" stays in
  // the handle text, and TryParseHandle then rejects it.
  const std::size_t at = Item.find("@@");
  if (at == std::string::npos) {
    sName = Item;
    sHandle.clear();
    return;
  }
  sName = Item.substr(0, at);
  sHandle = Item.substr(at + 2);
}

bool TryParseHandle(const std::string& Text, uint32_t& Handle) {
  Handle = 0;
  // from_chars takes a leading "-" for unsigned types too; a handle never has one
  if (Text.empty() || Text.front() < '0' || Text.front() > '9') return false;
  uint32_t value = 0;
  const char* end = Text.data() + Text.size();
  const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
  // A ptr short of the end rejects trailing text such as "42x". An out-of-range error rejects
  // "4294967296".
  if (ec != std::errc() || ptr != end) return false;
  Handle = value;
  return true;
}

std::string ModulDisplayName(uint8_t iModul) {
  return iModul < cjuxModule.size() ? cjuxModule[iModul].sDisplayName : "";
}

std::string VersionTextOf(uint8_t iVersion) {
  return iVersion < cjuxVersionStrings.size() ? cjuxVersionStrings[iVersion] : "";
}

std::string ModulItemName(uint8_t iModul, uint8_t iVersion) {
  return ModulDisplayName(iModul) + " (" + VersionTextOf(iVersion) + ")";
}

std::string ModulShortName(const std::string& sDisplayName) {
  for (const TjuxModulItem& row : cjuxModule)
    if (sDisplayName == row.sDisplayName) return row.sModulKuerzel;
  // Matches are exact and case-sensitive.
  return sDisplayName;
}

std::vector<TRunningModulRecord> WholeModulRecords(std::string_view Bytes) {
  // Rounds the size down to whole records: 40 bytes with 18-byte records keeps 36. If decoding
  // fails, the result is an empty list.
  const std::size_t whole = Bytes.size() - Bytes.size() % RunningModulRecordSize;
  auto decoded = DecodeRunningModulRecords(Bytes.substr(0, whole));
  return decoded ? std::move(*decoded.Value) : std::vector<TRunningModulRecord>{};
}

bool DateTimeAt(std::string_view Bytes, std::size_t Index, TDateTime& Value) {
  Value = 0;
  // The first test rejects large values of Index before 8 * Index can overflow. With 20 bytes,
  // Index 1 reads bytes 8 to 15, and Index 2 fails because 24 > 20.
  if (Index > Bytes.size() / 8 || 8 * Index + 8 > Bytes.size()) return false;
  auto decoded = DecodeDateTimeList(Bytes.substr(8 * Index, 8));
  if (!decoded) return false;
  Value = decoded.Value->front();
  return true;
}

std::string TimeText(TDateTime Dt) {
  if (!CanFormatDateTime(Dt)) return {};
  return FormatDateTimeQt(FormatSettings().LongTimeFormat, Dt);
}

bool IsZeroTimeText(const std::string& Text) {
  const TFormatSettings& fs = FormatSettings();
  const QString text = QString::fromStdString(Text).trimmed();
  // The long format is tried first, and the first format that parses decides. A text that reads as
  // a non-zero long time returns false without trying the short format.
  for (const std::string& format : {fs.LongTimeFormat, fs.ShortTimeFormat}) {
    const QTime time = QTime::fromString(text, QString::fromStdString(format));
    if (time.isValid())
      return FloatIsZero(static_cast<double>(time.msecsSinceStartOfDay()) / MSecsPerDay);
  }
  return false;
}

void AddModulVersionPairs(const std::vector<TRunningModulRecord>& Records,
                          TModulVersionPairs& Pairs) {
  for (const TRunningModulRecord& r : Records)
    if (IsValidModulNr(r.FModul) && IsValidVersionNr(r.FVersion))
      Pairs.emplace(r.FModul, r.FVersion);
}
