/*
 * Reads ELF files through one read-only descriptor with pread, so reads never depend on a file
 * position. The constructor checks the identification bytes and keeps the raw file header;
 * Segments and FindSection pick their fields out of it through the TLayout of the file's class and
 * decode each integer in the file's byte order. FindSection reads the section header table in
 * chunks and compares names read from the section-name table, while FindElfNote works on bytes
 * already in memory and needs no file. Out-of-range or malformed data ends each lookup with false
 * or nullopt.
 */
#include "platform/system/ElfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr unsigned char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
constexpr uint32_t kShnXindex = 0xffff;
// Section indices from here up are reserved and name no real section, except the escape value
// above.
constexpr uint32_t kShnLoreserve = 0xff00;
// Section headers are read a chunk at a time: a few system calls for a normal binary, bounded
// memory for a file with very many sections.
constexpr uint64_t kHeadersPerChunk = 64;
// The longest section name looked for; longer ones are never found.
constexpr std::size_t kMaxName = 255;

// Field positions of the two classes.
struct TLayout {
  uint64_t EhdrSize, PhOff, ShOff, PhEntSize, PhNum, ShEntSize, ShNum, ShStrNdx;
  uint64_t PhdrSize, PhType, PhOffset, PhFileSize, PhAlign;
  uint64_t ShdrSize, ShName, ShType, ShOffset, ShSize, ShLink;
  // Byte width of the address and offset fields of the class, 4 or 8; the other fields are read
  // with fixed widths.
  int Word;
};
// Values follow the member order of TLayout, so EhdrSize is 52 here and 64 below, and Word is 4
// here and 8 below.
constexpr TLayout kElf32{52, 28, 32, 42, 44, 46, 48, 50, 32, 0, 4, 16, 28, 40, 0, 4, 16, 20, 24, 4};
constexpr TLayout kElf64{64, 32, 40, 54, 56, 58, 60, 62, 56, 0, 8, 32, 48, 64, 0, 4, 24, 32, 40, 8};

// Builds the value most significant byte first: bytes 01 02 give 0x0102 big-endian and 0x0201
// little-endian.
uint64_t Decode(const unsigned char* P, int Bytes, bool BigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i)
    v = (v << 8) | P[BigEndian ? i : Bytes - 1 - i];
  return v;
}

// Align must not be 0; callers pass only 4 or 8, so AlignUp(13, 4) is 16 and AlignUp(16, 4) stays
// 16.
uint64_t AlignUp(uint64_t V, uint64_t Align) {
  return (V + Align - 1) / Align * Align;
}

}  // namespace

TElfFile::TElfFile(const std::string& FileName) noexcept {
  FFd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (FFd < 0) return;
  struct stat st;
  // A negative st_size is rejected before the cast, which would otherwise turn it into a huge
  // unsigned size.
  if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return;
  FSize = static_cast<uint64_t>(st.st_size);
  unsigned char ident[16];
  // Read bounds itself by FSize, so FSize must be set first; a file shorter than 16 bytes fails
  // here.
  if (!Read(0, ident, sizeof ident) || std::memcmp(ident, kElfMagic, sizeof kElfMagic) != 0) return;
  if (ident[4] != 1 && ident[4] != 2) return;  // ELFCLASS32 / ELFCLASS64
  if (ident[5] != 1 && ident[5] != 2) return;  // ELFDATA2LSB / ELFDATA2MSB
  FIs64 = ident[4] == 2;
  FBigEndian = ident[5] == 2;
  // FHeader has room for the larger header; the file is valid only when the whole header of its
  // class can be read.
  FValid = Read(0, FHeader, (FIs64 ? kElf64 : kElf32).EhdrSize);
}

TElfFile::~TElfFile() {
  if (FFd >= 0) ::close(FFd);
}

bool TElfFile::Read(uint64_t Offset, void* Buf, uint64_t Length) const {
  if (FFd < 0 || !Fits(Offset, Length)) return false;
  auto* p = static_cast<unsigned char*>(Buf);
  while (Length > 0) {
    // pread may return fewer bytes than asked, so the loop continues from where the previous call
    // stopped.
    const ssize_t n = ::pread(FFd, p, Length, static_cast<off_t>(Offset));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 before Length is used up means the file ended early, for example because it
    // shrank after fstat.
    if (n <= 0) return false;
    p += n;
    Offset += static_cast<uint64_t>(n);
    Length -= static_cast<uint64_t>(n);
  }
  return true;
}

uint64_t TElfFile::Get(const unsigned char* P, int Bytes) const {
  return Decode(P, Bytes, FBigEndian);
}

bool TElfFile::Segments(std::vector<TElfSegment>& Out) const {
  Out.clear();
  if (!FValid) return false;
  const TLayout& l = FIs64 ? kElf64 : kElf32;
  const uint64_t off = Get(FHeader + l.PhOff, l.Word);
  const uint64_t entSize = Get(FHeader + l.PhEntSize, 2);
  const uint64_t num = Get(FHeader + l.PhNum, 2);
  // entSize and num are 16 bits each: their product cannot overflow
  if (off == 0 || num == 0 || entSize < l.PhdrSize || !Fits(off, num * entSize)) return false;
  std::vector<unsigned char> table(static_cast<std::size_t>(num * entSize));
  if (!Read(off, table.data(), table.size())) return false;
  Out.reserve(static_cast<std::size_t>(num));
  for (uint64_t i = 0; i < num; ++i) {
    // Entries are stepped at the file's own entSize, which may exceed PhdrSize; extra bytes per
    // entry are ignored.
    const unsigned char* p = table.data() + i * entSize;
    TElfSegment s;
    s.Type = static_cast<uint32_t>(Get(p + l.PhType, 4));
    s.Offset = Get(p + l.PhOffset, l.Word);
    s.FileSize = Get(p + l.PhFileSize, l.Word);
    s.Align = Get(p + l.PhAlign, l.Word);
    Out.push_back(s);
  }
  return true;
}

TElfSection TElfFile::DecodeSection(const unsigned char* P) const {
  const TLayout& l = FIs64 ? kElf64 : kElf32;
  TElfSection s;
  s.Name = static_cast<uint32_t>(Get(P + l.ShName, 4));
  s.Type = static_cast<uint32_t>(Get(P + l.ShType, 4));
  s.Offset = Get(P + l.ShOffset, l.Word);
  s.Size = Get(P + l.ShSize, l.Word);
  s.Link = static_cast<uint32_t>(Get(P + l.ShLink, 4));
  return s;
}

// Section header Index; the table's bounds are the caller's to check.
bool TElfFile::Section(uint64_t Index, TElfSection& Out) const {
  const TLayout& l = FIs64 ? kElf64 : kElf32;
  const uint64_t off = Get(FHeader + l.ShOff, l.Word);
  const uint64_t entSize = Get(FHeader + l.ShEntSize, 2);
  unsigned char sh[64];
  // sh has room for the 64-byte header of either class; Read rejects a header that does not lie
  // wholly inside the file.
  if (!Read(off + Index * entSize, sh, l.ShdrSize)) return false;
  Out = DecodeSection(sh);
  return true;
}

std::optional<TElfSection> TElfFile::FindSection(std::string_view Name) const {
  if (!FValid || Name.size() > kMaxName) return std::nullopt;
  const TLayout& l = FIs64 ? kElf64 : kElf32;
  const uint64_t off = Get(FHeader + l.ShOff, l.Word);
  const uint64_t entSize = Get(FHeader + l.ShEntSize, 2);
  uint64_t num = Get(FHeader + l.ShNum, 2);
  uint64_t strIndex = Get(FHeader + l.ShStrNdx, 2);
  // An offset of 0 means the file has no section header table.
  if (off == 0 || entSize < l.ShdrSize) return std::nullopt;

  // Extended numbering: the real counts live in section 0.
  if (num == 0 || strIndex == kShnXindex) {
    TElfSection first;
    // Under extended numbering section 0 stores the section count in its size and the name table's
    // index in its link field.
    if (!Fits(off, entSize) || !Section(0, first)) return std::nullopt;
    if (num == 0) num = first.Size;
    if (strIndex == kShnXindex) strIndex = first.Link;
  } else if (strIndex >= kShnLoreserve) {
    // Other reserved indices cannot point at a name table.
    return std::nullopt;
  }
  // the first test keeps num * entSize from overflowing
  if (num == 0 || num > FSize / entSize || !Fits(off, num * entSize) || strIndex >= num)
    return std::nullopt;

  TElfSection names;
  if (!Section(strIndex, names)) return std::nullopt;
  // A name table of type SHT_NOBITS has no bytes in the file to read names from.
  if (!names.InFile() || !Fits(names.Offset, names.Size)) return std::nullopt;

  const std::size_t want = Name.size() + 1;  // with the NUL
  char name[kMaxName + 1];
  std::vector<unsigned char> chunk;
  // Each chunk is one read of up to kHeadersPerChunk headers, so memory stays bounded however many
  // sections the file claims.
  for (uint64_t first = 0; first < num; first += kHeadersPerChunk) {
    const uint64_t count = std::min(kHeadersPerChunk, num - first);
    chunk.resize(static_cast<std::size_t>(count * entSize));
    if (!Read(off + first * entSize, chunk.data(), chunk.size())) return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
      const TElfSection s = DecodeSection(chunk.data() + i * entSize);
      // Written as a subtraction so the sum cannot overflow: with a name table of 100 bytes, a
      // name offset of 95 and ".text" (6 bytes with NUL), 6 > 5 skips the entry.
      if (s.Name > names.Size || want > names.Size - s.Name) continue;
      if (!Read(names.Offset + s.Name, name, want)) continue;
      // Requiring the NUL right after Name keeps ".text" from matching a longer name that starts
      // with it.
      if (name[Name.size()] == '\0' && Name.compare(0, Name.size(), name, Name.size()) == 0)
        return s;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> FindElfNote(std::string_view Notes, uint64_t Align, bool BigEndian,
                                            std::string_view Name, uint32_t Type) noexcept {
  // Any alignment other than 8, including 0 or 1, is treated as 4.
  if (Align != 8) Align = 4;
  const uint64_t size = Notes.size();
  uint64_t at = 0;
  // Each note starts with a 12-byte header of name size, descriptor size and type.
  while (size >= 12 && at <= size - 12) {
    const auto* p = reinterpret_cast<const unsigned char*>(Notes.data() + at);
    const uint64_t nameSize = Decode(p, 4, BigEndian);
    const uint64_t descSize = Decode(p + 4, 4, BigEndian);
    const uint64_t type = Decode(p + 8, 4, BigEndian);
    const uint64_t name = at + 12;
    // both sizes are 32 bits: no sum here overflows
    const uint64_t desc = AlignUp(name + nameSize, Align);
    // Example: a 3-byte owner name at offset 0 gives name 12 and desc AlignUp(15, 4) = 16; the
    // descriptor must then end within the notes.
    if (desc > size || descSize > size - desc) return std::nullopt;
    // the owner's name with its NUL
    if (type == Type && nameSize == Name.size() + 1 && Notes.substr(name, Name.size()) == Name &&
        Notes[name + Name.size()] == '\0')
      return Notes.substr(desc, descSize);
    // The next note starts at the descriptor's end rounded up to the alignment.
    at = AlignUp(desc + descSize, Align);
  }
  return std::nullopt;
}
