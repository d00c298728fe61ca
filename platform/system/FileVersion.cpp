/*
 * Reads a binary's embedded version: it locates the version section through TElfFile, checks the
 * 8-byte magic at its start and decodes four 16-bit numbers in the file's byte order.
 * ReadFileVersion fills a local copy and stores it only on success, so V stays all zero after any
 * failure or exception.
 */
#include "platform/system/FileVersion.h"

#include <cstring>

#include "platform/system/ElfFile.h"

namespace {

constexpr char kSectionName[] = ".jux_fileversion";
constexpr char kVersionMagic[8] = {'J', 'U', 'X', 'F', 'V', 'E', 'R', '1'};

bool ReadElf(const std::string& FileName, TFileVersion& V) {
  const TElfFile elf(FileName);
  // The first section of that name decides.
  const std::optional<TElfSection> s = elf.FindSection(kSectionName);
  unsigned char rec[16];
  if (!s || !s->InFile() || s->Size < sizeof rec || !elf.Read(s->Offset, rec, sizeof rec))
    return false;
  if (std::memcmp(rec, kVersionMagic, sizeof kVersionMagic) != 0) return false;
  for (size_t k = 0; k < 4; ++k)
    V[k] = static_cast<uint16_t>(elf.Get(rec + 8 + 2 * k, 2));
  return true;
}

}  // namespace

bool ReadFileVersion(const std::string& FileName, TFileVersion& V) noexcept {
  V = {0, 0, 0, 0};
  try {
    TFileVersion v{0, 0, 0, 0};
    if (!ReadElf(FileName, v)) return false;
    V = v;
    return true;
  } catch (...) {
    V = {0, 0, 0, 0};
    return false;
  }
}
