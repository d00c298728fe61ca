#pragma once
// What a loader can bind in a built program or library: the defined global and weak symbols of
// its dynamic symbol table, read from the file.

#include <set>
#include <string>

namespace testkit {

// Empty when the file is not a 64-bit ELF file or is damaged.
std::set<std::string> DefinedDynamicSymbols(const std::string& Path);

}  // namespace testkit
