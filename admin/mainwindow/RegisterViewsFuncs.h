#pragma once
// What the register views decide without a window: the item names of the two trees and their way
// back to the service's names and numbers, the module records and log-on times read from the
// library's buffers (never past their end), and the time texts of the grids.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/JuxDateTime.h"
#include "protocol/wire/RegisterLists.h"

// A line of the service's workstation list as the tree shows it: without its first "\\".
std::string RechnerItemName(const std::string& Line);

// A workstation item split at its first "@@": the computer name before, the handle text after
// (empty without "@@").
void SplitRechnerItem(const std::string& Item, std::string& sName, std::string& sHandle);

// The handle text as the unsigned 32-bit number the library takes (handles go up to 4294967295);
// false for anything else (no digits, a sign, blanks, a value beyond 32 bits).
bool TryParseHandle(const std::string& Text, uint32_t& Handle);

// The catalogue's display name of a module number / the text of a version number; "" outside
// the catalogue's rows / the version table.
std::string ModulDisplayName(uint8_t iModul);
std::string VersionTextOf(uint8_t iVersion);

// The module tree's item: display name, " (", version text, ")".
std::string ModulItemName(uint8_t iModul, uint8_t iVersion);

// The short name of the first catalogue row whose display name is exactly sDisplayName;
// sDisplayName itself when no row has it.
std::string ModulShortName(const std::string& sDisplayName);

// The whole 18-byte records at the start of Bytes; a rest shorter than a record is left out.
std::vector<TRunningModulRecord> WholeModulRecords(std::string_view Bytes);

// The 8-byte date-time at offset 8 * Index of Bytes; false when it does not lie wholly inside.
bool DateTimeAt(std::string_view Bytes, std::size_t Index, TDateTime& Value);

// Dt as a time in the user's time format; "" when it cannot be formatted.
std::string TimeText(TDateTime Dt);

// Whether Text reads as a time in the user's time format (long, else short) and that time is
// zero.
bool IsZeroTimeText(const std::string& Text);

// The module and version pairs of a workstation's records that the service can be asked about
// (valid numbers), added to Pairs.
using TModulVersionPairs = std::set<std::pair<uint8_t, uint8_t>>;
void AddModulVersionPairs(const std::vector<TRunningModulRecord>& Records,
                          TModulVersionPairs& Pairs);
