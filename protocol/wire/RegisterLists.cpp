/*
 * Encodes and decodes the three lists carried in reply payloads. The binary lists are written
 * field by field with PutU8 and PutF64 into a TBytes buffer that is then appended to a
 * std::string. Decoding first checks that the length is a whole number of records, sizes the
 * result from that, and lets a TWireReader fill each element in the same field order. The
 * workstation list is plain text, built line by line and parsed so that bad lines are counted
 * rather than fatal.
 */
#include "protocol/wire/RegisterLists.h"

#include <charconv>

#include "protocol/wire/WireBytes.h"

using namespace juxwire;

namespace {

// Out is used as a byte container, not text; the bytes are copied unchanged.
void AppendBytes(std::string& Out, const TBytes& Bytes) {
  Out.append(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
}

std::span<const uint8_t> AsBytes(std::string_view S) {
  return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

std::string NotAMultiple(const char* What, std::size_t Size, std::size_t Unit) {
  return std::string(What) + ": " + std::to_string(Size) + " Bytes sind kein Vielfaches von " +
         std::to_string(Unit);
}

// The whole of Text as a signed decimal int64: optional '-', at least one digit, nothing else.
bool ParseHandle(std::string_view Text, int64_t& Value) {
  // "-7" gives -7; "12x" fails on p != end; a value beyond int64 fails through ec.
  if (Text.empty() || Text.front() == '+') return false;
  const char* end = Text.data() + Text.size();
  auto [p, ec] = std::from_chars(Text.data(), end, Value);
  return ec == std::errc() && p == end;
}

}  // namespace

// --- running-module records ---

void AppendRunningModulRecord(std::string& Out, const TRunningModulRecord& Record) {
  TBytes b;
  b.reserve(RunningModulRecordSize);
  PutU8(b, Record.FModul);
  PutF64(b, Record.dtAnmeldeZeit);
  PutF64(b, Record.dtTimeOut);
  PutU8(b, Record.FVersion);
  AppendBytes(Out, b);
}

std::string EncodeRunningModulRecords(const std::vector<TRunningModulRecord>& Records) {
  std::string out;
  out.reserve(Records.size() * RunningModulRecordSize);
  for (const auto& r : Records)
    AppendRunningModulRecord(out, r);
  return out;
}

TDecodeResult<std::vector<TRunningModulRecord>> DecodeRunningModulRecords(std::string_view Bytes) {
  TDecodeResult<std::vector<TRunningModulRecord>> result;
  // For example 36 bytes decode as two records, while 37 bytes fail before anything is read.
  if (Bytes.size() % RunningModulRecordSize != 0) {
    result.Error = NotAMultiple("Sätze laufender Module", Bytes.size(), RunningModulRecordSize);
    return result;
  }
  std::vector<TRunningModulRecord> records(Bytes.size() / RunningModulRecordSize);
  TWireReader r(AsBytes(Bytes), "Sätze laufender Module");
  for (auto& rec : records) {
    r.U8(rec.FModul, "FModul");
    r.F64(rec.dtAnmeldeZeit, "dtAnmeldeZeit");
    r.F64(rec.dtTimeOut, "dtTimeOut");
    r.U8(rec.FVersion, "FVersion");
  }
  result.Value = std::move(records);
  return result;
}

// --- workstation list ---

std::string RechnerListLine(std::string_view sRechnerName, int64_t ApplHandle) {
  std::string line(sRechnerName);
  line += RechnerHandleSeparator;
  line += std::to_string(ApplHandle);
  return line;
}

void AppendRechnerListLine(std::string& List, std::string_view sRechnerName, int64_t ApplHandle) {
  // The CR LF goes only between lines, so a one-entry list has none.
  if (!List.empty()) List += RechnerLineBreak;
  List += RechnerListLine(sRechnerName, ApplHandle);
}

std::string BuildRechnerList(const std::vector<TRechnerEntry>& Entries) {
  std::string list;
  for (const auto& e : Entries)
    AppendRechnerListLine(list, e.sRechnerName, e.ApplHandle);
  return list;
}

TRechnerList ParseRechnerList(std::string_view List) {
  TRechnerList result;
  while (!List.empty()) {
    const std::size_t br = List.find(RechnerLineBreak);
    const std::string_view line = List.substr(0, br);
    // Skips the two bytes of CR LF; a last line without one takes the rest and ends the loop.
    List = br == std::string_view::npos ? std::string_view() : List.substr(br + 2);
    // Empty lines, such as from a trailing or doubled CR LF, are not counted as skipped.
    if (line.empty()) continue;

    // "a@@b@@12" gives name "a@@b" and handle 12; "a@@b" fails because "b" is no number.
    const std::size_t sep = line.rfind(RechnerHandleSeparator);
    int64_t handle = 0;
    if (sep == std::string_view::npos ||
        !ParseHandle(line.substr(sep + RechnerHandleSeparator.size()), handle)) {
      ++result.SkippedLines;
      continue;
    }
    // The name may be empty: "@@5" yields name "" and handle 5.
    result.Entries.push_back({std::string(line.substr(0, sep)), handle});
  }
  return result;
}

// --- log-on time list ---

void AppendDateTime(std::string& Out, TDateTime Value) {
  TBytes b;
  PutF64(b, Value);
  AppendBytes(Out, b);
}

std::string EncodeDateTimeList(const std::vector<TDateTime>& Values) {
  std::string out;
  out.reserve(Values.size() * 8);
  for (TDateTime v : Values)
    AppendDateTime(out, v);
  return out;
}

TDecodeResult<std::vector<TDateTime>> DecodeDateTimeList(std::string_view Bytes) {
  TDecodeResult<std::vector<TDateTime>> result;
  if (Bytes.size() % 8 != 0) {
    result.Error = NotAMultiple("Anmeldezeitenliste", Bytes.size(), 8);
    return result;
  }
  std::vector<TDateTime> values(Bytes.size() / 8);
  TWireReader r(AsBytes(Bytes), "Anmeldezeitenliste");
  for (auto& v : values)
    r.F64(v, "dtAnmeldeZeit");
  result.Value = std::move(values);
  return result;
}
