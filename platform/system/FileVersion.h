#pragma once
// The file version that cmake/JuxVersion.cmake embeds into each binary: the first 16 bytes of
// the ELF section ".jux_fileversion", "JUXFVER1" followed by four 16-bit numbers in the file's
// byte order.

#include <array>
#include <cstdint>
#include <string>

using TFileVersion = std::array<uint16_t, 4>;

// Reads the version of FileName (ELF32 or ELF64, either byte order). Reads the headers and the
// section only, with bounds checks; false (and V all 0) for anything that is not such a file.
bool ReadFileVersion(const std::string& FileName, TFileVersion& V) noexcept;
