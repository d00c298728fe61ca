#pragma once
// The lists that travel inside reply payloads: running-module records, the workstation list and
// the log-on time list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/wire/SocketDataObjGlob.h"

// --- running-module records (sListeModule of smGetDataFromRechner) ---

// Packed, little-endian: FModul[1], dtAnmeldeZeit[8], dtTimeOut[8], FVersion[1].
inline constexpr std::size_t RunningModulRecordSize = 18;

struct TRunningModulRecord {
  uint8_t FModul = 0;
  TDateTime dtAnmeldeZeit = 0;
  TDateTime dtTimeOut = 0;  // remaining time-out, days
  uint8_t FVersion = 0;

  friend bool operator==(const TRunningModulRecord&, const TRunningModulRecord&) = default;
};

// Appends one 18-byte record to Out.
void AppendRunningModulRecord(std::string& Out, const TRunningModulRecord& Record);
std::string EncodeRunningModulRecords(const std::vector<TRunningModulRecord>& Records);
// Splits a concatenation of records; a length that is not a multiple of 18 fails.
TDecodeResult<std::vector<TRunningModulRecord>> DecodeRunningModulRecords(std::string_view Bytes);

// --- workstation list (sListeRechner) ---
// Lines "name@@handle" joined by CR LF, no CR LF after the last; handle as signed decimal.

inline constexpr std::string_view RechnerHandleSeparator = "@@";
inline constexpr std::string_view RechnerLineBreak = "\r\n";

struct TRechnerEntry {
  std::string sRechnerName;
  int64_t ApplHandle = 0;

  friend bool operator==(const TRechnerEntry&, const TRechnerEntry&) = default;
};

std::string RechnerListLine(std::string_view sRechnerName, int64_t ApplHandle);
// Appends one line to a list under construction (with the CR LF before it when List is not
// empty).
void AppendRechnerListLine(std::string& List, std::string_view sRechnerName, int64_t ApplHandle);
std::string BuildRechnerList(const std::vector<TRechnerEntry>& Entries);

struct TRechnerList {
  std::vector<TRechnerEntry> Entries;
  // Non-empty lines that were left out: no "@@", or no valid int64 decimal after the last one.
  std::size_t SkippedLines = 0;
};

// Parses a workstation list. The name is everything before the LAST "@@" (a name may itself
// contain "@@"; the handle never does). Empty lines are ignored; a malformed line is skipped and
// counted, so one bad line does not hide the rest of the register.
TRechnerList ParseRechnerList(std::string_view List);

// --- log-on time list (sListeAnmeldeZeiten) ---
// One 8-byte date-time per line of the accompanying workstation list, no separator.

void AppendDateTime(std::string& Out, TDateTime Value);
std::string EncodeDateTimeList(const std::vector<TDateTime>& Values);
// A length that is not a multiple of 8 fails.
TDecodeResult<std::vector<TDateTime>> DecodeDateTimeList(std::string_view Bytes);
