// The ELF reader on its own: what it finds in a hand-made file of each class and byte order, and
// what it makes of every kind of damage to the header, the tables, the names and the notes.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/ElfFile.h"
#include "tests/platform/system/HandMadeElf.h"
#include "tests/platform/system/TestUtil.h"
#include "tests/support/TestFiles.h"

namespace {

using systest::BuildElf;
using systest::kBuildIdHex;
using systest::kElfVariants;
using systest::kNameVersion;
using systest::kStrTabSection;
using systest::kVersionSection;
using systest::TElf;
using systest::TTempDir;

// What the reader finds in one file.
struct TFound {
  // Whatever TElfFile::Valid() returns for the header.
  bool Valid = false;
  bool Version = false;   // .jux_fileversion found where it was made
  bool Segments = false;  // the program headers read
  bool BuildId = false;   // the notes segment read and the build id in it
  // Defaulted equality lets EXPECT_EQ compare all four findings at once.
  bool operator==(const TFound&) const = default;
};

// Lets gtest print a TFound when an expectation fails.
std::ostream& operator<<(std::ostream& os, const TFound& f) {
  return os << "{Valid " << f.Valid << ", Version " << f.Version << ", Segments " << f.Segments
            << ", BuildId " << f.BuildId << "}";
}

// Two lowercase hex digits per byte, high nibble first. For example, byte 0xa5 gives "a5" and a
// 20-byte id gives 40 characters.
std::string Hex(std::string_view Bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : Bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TFound Find(const TTempDir& Dir, const TElf& Made, const std::string& Bytes) {
  // a new file each time: cutting a file that has just been written waits for the disk
  static int files = 0;
  // A static counter gives each call its own name: made0.elf, made1.elf and so on.
  const std::string path = Dir / ("made" + std::to_string(files++) + ".elf");
  testkit::WriteFile(path, Bytes);
  const TElfFile elf(path);
  TFound f;
  f.Valid = elf.Valid();
  const std::optional<TElfSection> s = elf.FindSection(".jux_fileversion");
  // The section must start exactly where BuildElf put the record and hold at least its 16 bytes.
  // Finding a section elsewhere does not count.
  f.Version = s && s->Offset == Made.Record && s->Size >= 16;
  std::vector<TElfSegment> segments;
  // Segments() reports through its return value whether the program headers could be read, and
  // fills the vector.
  f.Segments = elf.Segments(segments);
  for (const TElfSegment& seg : segments) {
    // Only PT_NOTE segments (type 4) are searched, and only those of at most 4096 bytes, which
    // bounds the buffer.
    if (seg.Type != 4 || seg.FileSize > 4096) continue;
    std::string notes(seg.FileSize, '\0');
    if (!elf.Read(seg.Offset, notes.data(), seg.FileSize)) continue;
    // Looks for a note owned by "GNU" of type 3, the build id, using the segment's alignment and
    // the file's byte order.
    const auto id = FindElfNote(notes, seg.Align, elf.BigEndian(), "GNU", 3);
    // OR-ed over all segments, so any one notes segment with the expected id sets it.
    f.BuildId = f.BuildId || (id && Hex(*id) == kBuildIdHex);
  }
  return f;
}

constexpr TFound kAll{true, true, true, true};
constexpr TFound kNothing{false, false, false, false};
// The header and program headers are fine, so segments and the build id are still found, and only
// the section lookup fails.
constexpr TFound kNoSections{true, false, true, true};
// Without the program headers the notes segment cannot be located, so the build id is lost as
// well.
constexpr TFound kNoSegments{true, true, false, false};
constexpr TFound kNoBuildId{true, true, true, false};

TEST(ElfFile, DamagedFilesReadAsNotThere) {
  TTempDir dir;
  struct TCase {
    const char* Name;
    std::function<void(TElf&)> Change;
    TFound Found;
  };
  // Each change damages one field of a freshly built file. The expected TFound says which findings
  // must survive that damage.
  const TCase cases[] = {
      {"as built", [](TElf&) {}, kAll},
      // the header
      {"truncated ident", [](TElf& e) { e.Bytes.resize(10); }, kNothing},
      {"truncated header", [](TElf& e) { e.Bytes.resize(e.Is64 ? 63 : 51); }, kNothing},
      {"ELF magic", [](TElf& e) { e.Bytes[3] = 'f'; }, kNothing},
      {"no class", [](TElf& e) { e.Bytes[4] = 0; }, kNothing},
      {"unknown class", [](TElf& e) { e.Bytes[4] = 3; }, kNothing},
      {"no byte order", [](TElf& e) { e.Bytes[5] = 0; }, kNothing},
      {"unknown byte order", [](TElf& e) { e.Bytes[5] = 3; }, kNothing},
      // the section table
      {"no section table", [](TElf& e) { e.SetShOff(0); }, kNoSections},
      {"section table past the end", [](TElf& e) { e.SetShOff(e.ShOff + 1); }, kNoSections},
      {"section table offset overflows", [](TElf& e) { e.SetShOff(e.MaxWord() - 7); }, kNoSections},
      {"section entries too small", [](TElf& e) { e.SetShEntSize(e.ShdrSize() - 1); }, kNoSections},
      {"more sections than the file holds", [](TElf& e) { e.SetShNum(0xfeff); }, kNoSections},
      {"zero sections", [](TElf& e) { e.SetShNum(0); }, kNoSections},
      {"extended count past the end",
       [](TElf& e) {
         // A section count of 0 sends the reader to section 0's size field for the real count, and
         // here that count lies far past the end.
         e.SetShNum(0);
         e.SetSize(0, e.MaxWord());
       },
       kNoSections},
      {"extended counts in section 0",
       [](TElf& e) {
         // Extended numbering: the count 4 sits in section 0's size and the name-table index
         // 0xffff defers to section 0's link. The file then reads as if nothing had changed.
         e.SetShNum(0);
         e.SetSize(0, 4);
         e.SetShStrNdx(0xffff);
         e.SetLink(0, kStrTabSection);
       },
       kAll},
      // the section-name table and the names
      {"name table index past the table", [](TElf& e) { e.SetShStrNdx(4); }, kNoSections},
      {"name table index reserved", [](TElf& e) { e.SetShStrNdx(0xff00); }, kNoSections},
      {"name table past the end", [](TElf& e) { e.SetOffset(kStrTabSection, e.Bytes.size() - 2); },
       kNoSections},
      {"name table size overflows", [](TElf& e) { e.SetSize(kStrTabSection, e.MaxWord()); },
       kNoSections},
      {"name table without contents", [](TElf& e) { e.SetType(kStrTabSection, 8); }, kNoSections},
      {"name past the name table", [](TElf& e) { e.SetName(kVersionSection, e.StrTabSize); },
       kNoSections},
      {"name runs out of the name table",
       [](TElf& e) { e.SetSize(kStrTabSection, kNameVersion + 16); }, kNoSections},
      {"name without its NUL", [](TElf& e) { e.Bytes[e.StrTab + kNameVersion + 16] = 'x'; },
       kNoSections},
      // the program headers
      {"no program headers", [](TElf& e) { e.SetPhNum(0); }, kNoSegments},
      {"no program header table", [](TElf& e) { e.SetPhOff(0); }, kNoSegments},
      {"program headers past the end", [](TElf& e) { e.SetPhOff(e.Bytes.size() - 8); },
       kNoSegments},
      {"program header offset overflows", [](TElf& e) { e.SetPhOff(e.MaxWord() - 3); },
       kNoSegments},
      {"program header entries too small", [](TElf& e) { e.SetPhEntSize(e.PhdrSize() - 1); },
       kNoSegments},
      {"more program headers than the file holds", [](TElf& e) { e.SetPhNum(0xffff); },
       kNoSegments},
      // the notes segment and its notes
      {"segment past the end", [](TElf& e) { e.SetPhOffset(e.Bytes.size() - 8); }, kNoBuildId},
      {"segment offset and size overflow",
       [](TElf& e) {
         // An offset near the largest word plus a size of 8 would wrap around. The reader must
         // reject it instead of reading at a small offset.
         e.SetPhOffset(e.MaxWord() - 3);
         e.SetPhFileSize(8);
       },
       kNoBuildId},
      {"segment size past the end", [](TElf& e) { e.SetPhFileSize(e.Bytes.size()); }, kNoBuildId},
      {"note cut by its segment", [](TElf& e) { e.SetPhFileSize(e.NotesSize - 1); }, kNoBuildId},
      {"note name size huge", [](TElf& e) { e.SetNoteNameSize(0xffffffff); }, kNoBuildId},
      {"note descriptor size huge", [](TElf& e) { e.SetNoteDescSize(0xffffffff); }, kNoBuildId},
      {"note descriptor one past the segment", [](TElf& e) { e.SetNoteDescSize(21); }, kNoBuildId},
      {"owner name without its NUL", [](TElf& e) { e.SetNoteNameSize(3); }, kNoBuildId},
      {"other note type", [](TElf& e) { e.SetNoteType(1); }, kNoBuildId},
      {"segment of another type", [](TElf& e) { e.SetPhType(1); }, kNoBuildId},
  };
  // Every case runs on each class and byte order listed in kElfVariants.
  for (const auto& variant : kElfVariants) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(variant.Name) + ", " + c.Name);
      // Built anew for each case so that changes never add up.
      TElf e = BuildElf(variant.Is64, variant.Big, variant.V);
      c.Change(e);
      EXPECT_EQ(Find(dir, e, e.Bytes), c.Found);
    }
  }
}

TEST(ElfFile, EveryTruncationFindsOnlyWhatItStillHolds) {
  TTempDir dir;
  for (const auto& variant : kElfVariants) {
    const TElf e = BuildElf(variant.Is64, variant.Big, variant.V);
    for (size_t len = 0; len < e.Bytes.size(); ++len) {
      SCOPED_TRACE(std::string(variant.Name) + ", " + std::to_string(len) + " bytes");
      // The ELF header itself is 64 bytes for ELF64 and 52 for ELF32.
      const bool header = len >= (e.Is64 ? 64u : 52u);
      // The program headers read once the cut keeps everything up to PhOff + PhdrSize().
      const bool segments = header && len >= e.PhOff + e.PhdrSize();
      // The build id is found only when the whole notes area, Notes + NotesSize, remains.
      const bool notes = segments && len >= e.Notes + e.NotesSize;
      // the section table is last: any cut loses it
      EXPECT_EQ(Find(dir, e, e.Bytes.substr(0, len)), (TFound{header, false, segments, notes}));
    }
  }
}

TEST(ElfFile, FilesThatAreNoElfFiles) {
  TTempDir dir;
  // The string is split so that the "E" is not taken as another hex digit of the "\x7f" escape.
  testkit::WriteFile(dir / "text",
                     "\x7f"
                     "ELF but then only text\n");
  for (const std::string& f :
       {dir / "text", dir / "missing", dir.Path(), std::string("/dev/null")}) {
    SCOPED_TRACE(f);
    const TElfFile elf(f);
    EXPECT_FALSE(elf.Valid());
    EXPECT_FALSE(elf.FindSection(".jux_fileversion"));
    std::vector<TElfSegment> segments;
    EXPECT_FALSE(elf.Segments(segments));
  }
}

}  // namespace
