#pragma once
// A hand-made ELF file of either class and byte order for the ELF reader and the file-version
// reader: header, one program header (a notes segment with a GNU build id), .text, the notes, the
// section-name table, .jux_fileversion and the section table at the end. Setters damage it field by
// field.

#include <cstddef>
#include <cstdint>
#include <string>

namespace systest {

struct TElf {
  bool Is64 = true;
  bool Big = false;
  std::string Bytes;
  size_t PhOff = 0, Notes = 0, NotesSize = 0, StrTab = 0, StrTabSize = 0, Record = 0, ShOff = 0;

  size_t PhdrSize() const { return Is64 ? 56 : 32; }
  size_t ShdrSize() const { return Is64 ? 64 : 40; }
  int Word() const { return Is64 ? 8 : 4; }
  uint64_t MaxWord() const { return Is64 ? ~uint64_t{0} : 0xffffffffu; }

  void Put(size_t at, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) {
      int shift = 8 * (Big ? width - 1 - i : i);
      Bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> shift) & 0xff);
    }
  }
  // Header fields.
  void SetPhOff(uint64_t v) { Put(Is64 ? 32 : 28, v, Word()); }
  void SetShOff(uint64_t v) { Put(Is64 ? 40 : 32, v, Word()); }
  void SetPhEntSize(uint64_t v) { Put(Is64 ? 54 : 42, v, 2); }
  void SetPhNum(uint64_t v) { Put(Is64 ? 56 : 44, v, 2); }
  void SetShEntSize(uint64_t v) { Put(Is64 ? 58 : 46, v, 2); }
  void SetShNum(uint64_t v) { Put(Is64 ? 60 : 48, v, 2); }
  void SetShStrNdx(uint64_t v) { Put(Is64 ? 62 : 50, v, 2); }
  // Fields of the program header (the notes segment).
  void SetPhType(uint64_t v) { Put(PhOff, v, 4); }
  void SetPhOffset(uint64_t v) { Put(PhOff + (Is64 ? 8 : 4), v, Word()); }
  void SetPhFileSize(uint64_t v) { Put(PhOff + (Is64 ? 32 : 16), v, Word()); }
  void SetPhAlign(uint64_t v) { Put(PhOff + (Is64 ? 48 : 28), v, Word()); }
  // Fields of the build id note.
  void SetNoteNameSize(uint64_t v) { Put(Notes, v, 4); }
  void SetNoteDescSize(uint64_t v) { Put(Notes + 4, v, 4); }
  void SetNoteType(uint64_t v) { Put(Notes + 8, v, 4); }
  // Fields of section header i.
  size_t Sh(size_t i) const { return ShOff + i * ShdrSize(); }
  void SetName(size_t i, uint64_t v) { Put(Sh(i), v, 4); }
  void SetType(size_t i, uint64_t v) { Put(Sh(i) + 4, v, 4); }
  void SetOffset(size_t i, uint64_t v) { Put(Sh(i) + (Is64 ? 24 : 16), v, Word()); }
  void SetSize(size_t i, uint64_t v) { Put(Sh(i) + (Is64 ? 32 : 20), v, Word()); }
  void SetLink(size_t i, uint64_t v) { Put(Sh(i) + (Is64 ? 40 : 24), v, 4); }
};

inline constexpr size_t kVersionSection = 2, kStrTabSection = 3;
inline constexpr char kStrTab[] = "\0.text\0.jux_fileversion\0.shstrtab";  // + its final NUL
inline constexpr size_t kNameText = 1, kNameVersion = 7, kNameStrTab = 24;
// The build id of the notes: 20 bytes, as the linker's SHA-1.
inline constexpr char kBuildIdHex[] = "0102030405060708090a0b0c0d0e0f1011121314";

inline TElf BuildElf(bool is64, bool big, const uint16_t (&v)[4]) {
  TElf e;
  e.Is64 = is64;
  e.Big = big;
  auto align = [&](size_t to) {
    while (e.Bytes.size() % to)
      e.Bytes += '\0';
  };
  e.Bytes.assign(is64 ? 64 : 52, '\0');
  e.Bytes[0] = 0x7f;
  e.Bytes[1] = 'E';
  e.Bytes[2] = 'L';
  e.Bytes[3] = 'F';
  e.Bytes[4] = is64 ? 2 : 1;
  e.Bytes[5] = big ? 2 : 1;
  e.Bytes[6] = 1;
  e.Put(16, 2, 2);                           // executable
  e.Put(18, is64 ? 62 : 3, 2);               // x86-64 / i386
  e.Put(20, 1, 4);                           // version
  e.Put(is64 ? 52 : 40, e.Bytes.size(), 2);  // header size

  e.PhOff = e.Bytes.size();
  e.Bytes += std::string(e.PhdrSize(), '\0');
  size_t text = e.Bytes.size();
  e.Bytes += std::string(4, '\x90');
  e.Notes = e.Bytes.size();
  e.Bytes += std::string(12, '\0');
  e.Bytes.append("GNU\0", 4);
  for (char c = 1; c <= 20; ++c)
    e.Bytes += c;
  e.NotesSize = e.Bytes.size() - e.Notes;
  e.StrTab = e.Bytes.size();
  e.StrTabSize = sizeof kStrTab;
  e.Bytes.append(kStrTab, sizeof kStrTab);
  align(4);
  e.Record = e.Bytes.size();
  e.Bytes += "JUXFVER1";
  e.Bytes += std::string(8, '\0');
  for (size_t k = 0; k < 4; ++k)
    e.Put(e.Record + 8 + 2 * k, v[k], 2);
  align(8);
  e.ShOff = e.Bytes.size();
  e.Bytes += std::string(4 * e.ShdrSize(), '\0');

  e.SetPhOff(e.PhOff);
  e.SetPhEntSize(e.PhdrSize());
  e.SetPhNum(1);
  e.SetPhType(4);  // PT_NOTE
  e.SetPhOffset(e.Notes);
  e.SetPhFileSize(e.NotesSize);
  e.SetPhAlign(4);
  e.SetNoteNameSize(4);
  e.SetNoteDescSize(20);
  e.SetNoteType(3);  // NT_GNU_BUILD_ID

  e.SetShOff(e.ShOff);
  e.SetShEntSize(e.ShdrSize());
  e.SetShNum(4);
  e.SetShStrNdx(kStrTabSection);
  e.SetName(1, kNameText);
  e.SetType(1, 1);
  e.SetOffset(1, text);
  e.SetSize(1, 4);
  e.SetName(kVersionSection, kNameVersion);
  e.SetType(kVersionSection, 1);
  e.SetOffset(kVersionSection, e.Record);
  e.SetSize(kVersionSection, 16);
  e.SetName(kStrTabSection, kNameStrTab);
  e.SetType(kStrTabSection, 3);
  e.SetOffset(kStrTabSection, e.StrTab);
  e.SetSize(kStrTabSection, e.StrTabSize);
  return e;
}

struct TElfVariant {
  const char* Name;
  bool Is64, Big;
  uint16_t V[4];
};
// Versions differ per variant and use both bytes of each number, so a byte-order or field mix-up
// shows.
inline constexpr TElfVariant kElfVariants[] = {
    {"ELF64 little-endian", true, false, {0x0102, 0x0304, 0xa0b0, 0xffff}},
    {"ELF64 big-endian", true, true, {0x1112, 0x1314, 0x0001, 0x8000}},
    {"ELF32 little-endian", false, false, {0x2122, 0x0000, 0x2324, 0x00ff}},
    {"ELF32 big-endian", false, true, {0x3132, 0x3334, 0x3536, 0x3738}},
};

}  // namespace systest
