// The file-version reader: real binaries the build versioned, hand-made ELF files of both
// classes and byte orders, and every kind of damage to them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/core/SysInfo.h"
#include "platform/system/FileVersion.h"
#include "platform/system/ProgramPath.h"
#include "tests/platform/system/HandMadeElf.h"
#include "tests/platform/system/TestUtil.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TestFiles.h"

using systest::BuildElf;
using systest::kElfVariants;
using systest::kNameVersion;
using systest::kStrTabSection;
using systest::kVersionSection;
using systest::TElf;
using systest::TElfVariant;
using systest::TTempDir;
using testkit::ReadFile;
using testkit::WriteFile;

namespace {

struct TVersion {
  // Only ever compared to kNone or to a built version, so a reader that left a field untouched
  // would show up as a 7.
  uint32_t Major = 7, Minor = 7, Release = 7, Build = 7;  // not 0: a reader must overwrite them
  bool operator==(const TVersion&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TVersion& v) {
  return os << v.Major << "." << v.Minor << "." << v.Release << "." << v.Build;
}

// GetFileVersionNumbers fills the four fields through its out-parameters.
TVersion VersionOf(const std::string& file) {
  TVersion v;
  GetFileVersionNumbers(v.Major, v.Minor, v.Release, v.Build, file);
  return v;
}

// What every reader must give when it finds no version.
const TVersion kNone{0, 0, 0, 0};

// The four numbers BuildElf wrote into this variant's record.
TVersion Expected(const TElfVariant& v) {
  return {v.V[0], v.V[1], v.V[2], v.V[3]};
}

TVersion VersionOfBytes(const TTempDir& dir, const std::string& bytes) {
  // The same path is overwritten on every call, so each read sees only the bytes just written.
  std::string path = dir / "made.elf";
  WriteFile(path, bytes);
  return VersionOf(path);
}

}  // namespace

TEST(FileVersion, HandMadeFilesOfEachClassAndByteOrder) {
  TTempDir dir;
  struct TCase {
    const char* Name;
    std::function<void(TElf&)> Change;
  };
  // Changes after which the version can still be read.
  const TCase readable[] = {
      {"as built", [](TElf&) {}},
      {"counts in section 0 (extended numbering)",
       [](TElf& e) {
         // Extended numbering: the count moves to section 0's size and the string-table index to
         // section 0's link, and the version must still be found.
         e.SetShNum(0);
         e.SetSize(0, 4);
         e.SetShStrNdx(0xffff);
         e.SetLink(0, kStrTabSection);
       }},
      {"section larger than the record", [](TElf& e) { e.SetSize(kVersionSection, 32); }},
  };
  for (const auto& variant : kElfVariants) {
    for (const auto& c : readable) {
      SCOPED_TRACE(std::string(variant.Name) + ", " + c.Name);
      TElf e = BuildElf(variant.Is64, variant.Big, variant.V);
      c.Change(e);
      EXPECT_EQ(VersionOfBytes(dir, e.Bytes), Expected(variant));
    }
  }
}

TEST(FileVersion, DamagedHandMadeFilesGiveZero) {
  TTempDir dir;
  struct TCase {
    const char* Name;
    std::function<void(TElf&)> Change;
  };
  const TCase damaged[] = {
      {"ELF magic", [](TElf& e) { e.Bytes[1] = 'e'; }},
      {"unknown class", [](TElf& e) { e.Bytes[4] = 3; }},
      {"unknown byte order", [](TElf& e) { e.Bytes[5] = 0; }},
      {"other byte order", [](TElf& e) { e.Bytes[5] = e.Big ? 1 : 2; }},
      {"no section table", [](TElf& e) { e.SetShOff(0); }},
      {"section table past the end", [](TElf& e) { e.SetShOff(e.ShOff + 1); }},
      {"section table offset wraps", [](TElf& e) { e.SetShOff(e.MaxWord() - 7); }},
      {"section entries too small", [](TElf& e) { e.SetShEntSize(e.ShdrSize() - 1); }},
      {"more sections than the file holds", [](TElf& e) { e.SetShNum(0xfeff); }},
      {"no sections (extended count 0)", [](TElf& e) { e.SetShNum(0); }},
      {"string table index past the table", [](TElf& e) { e.SetShStrNdx(4); }},
      {"string table index reserved", [](TElf& e) { e.SetShStrNdx(0xff00); }},
      {"extended string table index past the table",
       [](TElf& e) {
         // 0xffff defers to section 0's link, and 9 lies past the table's entries.
         e.SetShStrNdx(0xffff);
         e.SetLink(0, 9);
       }},
      {"string table past the end",
       [](TElf& e) { e.SetOffset(kStrTabSection, e.Bytes.size() - 2); }},
      {"string table size wraps", [](TElf& e) { e.SetSize(kStrTabSection, e.MaxWord()); }},
      {"string table without contents", [](TElf& e) { e.SetType(kStrTabSection, 8); }},
      {"name past the string table", [](TElf& e) { e.SetName(kVersionSection, e.StrTabSize); }},
      {"name runs out of the string table",
       [](TElf& e) { e.SetSize(kStrTabSection, kNameVersion + 16); }},
      {"other name", [](TElf& e) { e.Bytes[e.StrTab + kNameVersion + 15] = 'N'; }},
      {"section of 15 bytes", [](TElf& e) { e.SetSize(kVersionSection, 15); }},
      {"section past the end", [](TElf& e) { e.SetOffset(kVersionSection, e.Bytes.size() - 8); }},
      {"section offset wraps", [](TElf& e) { e.SetOffset(kVersionSection, e.MaxWord() - 3); }},
      {"section without contents", [](TElf& e) { e.SetType(kVersionSection, 8); }},
      {"magic damaged", [](TElf& e) { e.Bytes[e.Record + 7] = '2'; }},
  };
  // Cleared first so the check at the end proves that damaged files give zero without any report.
  ClearCapturedReports();
  for (const auto& variant : kElfVariants) {
    for (const auto& c : damaged) {
      SCOPED_TRACE(std::string(variant.Name) + ", " + c.Name);
      TElf e = BuildElf(variant.Is64, variant.Big, variant.V);
      c.Change(e);
      EXPECT_EQ(VersionOfBytes(dir, e.Bytes), kNone);
    }
  }
  // Damage is handled silently: zero, and nothing sent to the sink.
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST(FileVersion, EveryTruncationOfAHandMadeFileGivesZero) {
  TTempDir dir;
  for (const auto& variant : kElfVariants) {
    TElf e = BuildElf(variant.Is64, variant.Big, variant.V);
    for (size_t len = 0; len < e.Bytes.size(); ++len) {
      SCOPED_TRACE(std::string(variant.Name) + ", " + std::to_string(len) + " bytes");
      // Every proper prefix, from empty to one byte short, must give zero.
      EXPECT_EQ(VersionOfBytes(dir, e.Bytes.substr(0, len)), kNone);
    }
  }
}

TEST(FileVersion, RandomDamageGivesTheVersionOrZero) {
  // Bytes outside the record are changed at random (fixed seed): the reader must stay inside the
  // file and can only find the one record there or none.
  TTempDir dir;
  // A fixed seed makes every round, and so every failure, repeatable.
  std::mt19937 random(20240611);
  for (const auto& variant : kElfVariants) {
    const TElf intact = BuildElf(variant.Is64, variant.Big, variant.V);
    for (int round = 0; round < 400; ++round) {
      TElf e = intact;
      // One to three changes per round.
      int changes = 1 + static_cast<int>(random() % 3);
      for (int k = 0; k < changes; ++k) {
        size_t at = random() % e.Bytes.size();
        // Positions inside the 16-byte record are skipped, which keeps the record intact. A
        // skipped position still counts as one of the changes.
        if (at >= e.Record && at < e.Record + 16) continue;
        e.Bytes[at] = static_cast<char>(random() & 0xff);
      }
      TVersion v = VersionOfBytes(dir, e.Bytes);
      // Any result other than zero or the built version would mean the reader found something it
      // should not.
      EXPECT_TRUE(v == kNone || v == Expected(variant))
          << variant.Name << ", round " << round << ": " << v;
    }
  }
}

TEST(FileVersion, BuildVersionsTheHelperProgram) {
  // JUX_VERSION_HELPER names a program the build gave the version 3.4.5.6.
  EXPECT_EQ(VersionOf(JUX_VERSION_HELPER), (TVersion{3, 4, 5, 6}));
}

TEST(FileVersion, TestProgramCarriesTheProjectVersion) {
  std::string self = ProgramFilePath();
  ASSERT_FALSE(self.empty());
  // The test program's own file must carry the project's four version numbers.
  EXPECT_EQ(VersionOf(self), (TVersion{PROJECT_VERSION_MAJOR, PROJECT_VERSION_MINOR,
                                       PROJECT_VERSION_PATCH, PROJECT_VERSION_TWEAK}));
}

TEST(FileVersion, FilesWithoutAVersionGiveZero) {
  TTempDir dir;
  // The record's magic in a plain text file is not a version, because only the section counts.
  WriteFile(dir / "text.txt", "JUXFVER1 is not a version outside its section\n");
  WriteFile(dir / "empty", "");
  ClearCapturedReports();
  // This list includes an empty path, a missing file, a directory, a device and an empty file. All
  // must give zero without reporting anything.
  const std::string files[] = {dir / "text.txt", dir / "empty", "/bin/true", dir / "missing",
                               dir.Path(),       "/dev/null",   ""};
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(VersionOf(f), kNone);
  }
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST(FileVersion, DamagedCopiesOfTheHelperGiveZero) {
  TTempDir dir;
  const std::string original = ReadFile(JUX_VERSION_HELPER);
  // Checks that the file is at least a header's size and starts with the ELF magic.
  ASSERT_GT(original.size(), 64u);
  ASSERT_EQ(original.compare(0, 4,
                             "\x7f"
                             "ELF"),
            0);

  // An intact copy reads back, so what follows fails because of the damage alone.
  std::string copy = dir / "helper-copy";
  WriteFile(copy, original);
  EXPECT_EQ(VersionOf(copy), (TVersion{3, 4, 5, 6}));

  uint64_t shoff = 0;  // the helper is ELF64 little-endian, like this machine
  std::memcpy(&shoff, original.data() + 40, sizeof shoff);
  ASSERT_LT(shoff, original.size());
  // Cuts inside the ident, one byte short of the header, exactly the header, half the file, at the
  // section table's offset, and one byte short of the whole file.
  for (size_t len : {size_t{0}, size_t{4}, size_t{16}, size_t{63}, size_t{64}, original.size() / 2,
                     static_cast<size_t>(shoff), original.size() - 1}) {
    SCOPED_TRACE("truncated to " + std::to_string(len));
    WriteFile(copy, original.substr(0, len));
    EXPECT_EQ(VersionOf(copy), kNone);
  }

  // The helper's 16-byte record, as a std::string of explicit length because it holds NUL bytes.
  const std::string record("JUXFVER1\3\0\4\0\5\0\6\0", 16);
  size_t at = original.find(record);
  ASSERT_NE(at, std::string::npos);
  // The record must appear only once, so that damaging it leaves no other copy to be found.
  ASSERT_EQ(original.find(record, at + 1), std::string::npos);
  std::string damaged = original;
  // Changing the first byte of the magic is enough to make the reader give zero.
  damaged[at] = 'j';
  WriteFile(copy, damaged);
  EXPECT_EQ(VersionOf(copy), kNone);
}

TEST(FileVersion, ReaderSaysWhetherItFoundAVersion) {
  // Starts at 9s so that the failed read below is seen to reset all four fields to zero.
  TFileVersion v{9, 9, 9, 9};
  EXPECT_FALSE(ReadFileVersion("/dev/null", v));
  EXPECT_EQ(v, (TFileVersion{0, 0, 0, 0}));
  // Returns true when a version was found and fills the fields with it.
  EXPECT_TRUE(ReadFileVersion(JUX_VERSION_HELPER, v));
  EXPECT_EQ(v, (TFileVersion{3, 4, 5, 6}));
}
