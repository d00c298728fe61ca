#pragma once
// The one ELF reader of the program, for the little it reads from binaries: the file version's
// section and the build id's note. Both classes, both byte orders. Every offset, size and count
// taken from the file is checked against the file's size before it is used (sums without
// overflow); anything malformed reads as "not there", never as a fault or a read past the end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TElfSegment {
  uint32_t Type = 0;
  uint64_t Offset = 0;
  uint64_t FileSize = 0;
  uint64_t Align = 0;
};

struct TElfSection {
  uint32_t Name = 0;  // offset of the name in the section-name table
  uint32_t Type = 0;
  uint64_t Offset = 0;
  uint64_t Size = 0;
  uint32_t Link = 0;
  // SHT_NOBITS: the section takes no bytes of the file
  bool InFile() const { return Type != 8; }
};

class TElfFile {
 public:
  // Opens FileName: regular files only (a FIFO or a device named by mistake does not block the
  // open). Valid() tells whether it has an ELF header of a known class and byte order.
  explicit TElfFile(const std::string& FileName) noexcept;
  ~TElfFile();
  TElfFile(const TElfFile&) = delete;
  TElfFile& operator=(const TElfFile&) = delete;

  bool Valid() const { return FValid; }
  bool Is64() const { return FIs64; }
  bool BigEndian() const { return FBigEndian; }
  uint64_t Size() const { return FSize; }

  // Whether Length bytes at Offset lie inside the file.
  bool Fits(uint64_t Offset, uint64_t Length) const {
    return Offset <= FSize && Length <= FSize - Offset;
  }
  // Reads them; false when they do not lie inside the file or the file shrank under us.
  bool Read(uint64_t Offset, void* Buf, uint64_t Length) const;
  // An unsigned integer of Bytes bytes (at most 8) in the file's byte order.
  uint64_t Get(const unsigned char* P, int Bytes) const;

  // The program headers; false (and none) when the file has no such table or it does not lie
  // inside the file. A segment's own offset and size are the caller's to check (Read does).
  bool Segments(std::vector<TElfSegment>& Out) const;
  // The first section called Name; none when there is none or when the section table or the
  // section-name table is damaged.
  std::optional<TElfSection> FindSection(std::string_view Name) const;

 private:
  bool Section(uint64_t Index, TElfSection& Out) const;
  TElfSection DecodeSection(const unsigned char* P) const;

  int FFd = -1;
  uint64_t FSize = 0;
  bool FValid = false;
  bool FIs64 = false;
  bool FBigEndian = false;
  unsigned char FHeader[64] = {};
};

// The descriptor of the first note of owner Name and Type among Notes (a notes segment's bytes, in
// memory or read from a file; Align its alignment); none when there is none or a note runs past
// the end.
std::optional<std::string_view> FindElfNote(std::string_view Notes, uint64_t Align, bool BigEndian,
                                            std::string_view Name, uint32_t Type) noexcept;
