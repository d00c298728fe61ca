#pragma once
// INI files held in memory: read whole at creation, written whole on request.
//
// File layout:
//   - bytes as they are (UTF-8, the system code page; files of the old system are Windows-1252);
//     a leading UTF-8 byte-order mark is skipped when reading and never written;
//   - lines end in CR LF when written; CR LF, LF and a lone CR are line ends when reading;
//   - "[Name]" starts a section (blanks around the line and the name are ignored); "Key=Value"
//     is a key (blanks around key and value are ignored, so a value keeps inner blanks only:
//     quote it to keep more); lines starting with ";" or "#", blank lines and any other line are
//     kept as they are, in their place; lines before the first section are kept too;
//   - section and key names are case-insensitive (beyond ASCII as Qt's case-insensitive compare)
//     and case-preserving; a section named twice in a file is read as one (the later lines join
//     the first), of a key named twice in a section the first counts;
//   - a name is compared by the characters its bytes stand for: UTF-8 where the whole name is
//     valid UTF-8, else Windows-1252 byte by byte (files of the old system), the five bytes that
//     code page leaves free as the controls U+0081, U+008D, U+008F, U+0090 and U+009D. So
//     "[Größe]" and "[Grüße]" in Windows-1252 are two sections, and either is found by its UTF-8
//     spelling ("größe" finds the first) and joins a section of that UTF-8 spelling in the same
//     file. Names, values and all other lines are kept as bytes: reads give them as in the file
//     (Windows-1252 stays Windows-1252) and a save writes every line not changed byte for byte;
//   - a changed value keeps its line's key spelling and spacing; a new key goes after the last
//     key of its section (in a section without keys after its last non-blank line); a new
//     section goes at the end, after a blank line;
//   - a line break inside a written value becomes a blank; a section or key name that cannot be
//     written (empty, with a line break; a key with "=" or starting with ";", "#" or "[") is
//     refused with std::invalid_argument.
// Numbers are read and written with the program's separators (FormatSettings.h); floats are
// written in the shortest form that reads back to the same double.
// ReadString, WriteString, DeleteKey and EraseSection each take about the same time whatever the
// size of the file: names are found through an index, and lines and sections sit in lists that
// let one go or take one in without moving the others.

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TMemIniFile {
 public:
  // Reads FileName; a missing file (or a folder of that name) gives an empty content. A file that
  // exists but cannot be read throws std::runtime_error.
  explicit TMemIniFile(const std::string& FileName);
  virtual ~TMemIniFile();
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  // Takes a new file name; with Reload the content is read from it afresh.
  void Rename(const std::string& FileName, bool Reload);

  virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default);
  virtual void WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value);
  // Decimal, or hexadecimal with "$" or "0x"; Default for anything else.
  virtual int32_t ReadInteger(const std::string& Section, const std::string& Ident,
                              int32_t Default);
  virtual void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  // ReadInteger != 0; written as "1" or "0".
  virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // With the program's decimal separator (no thousands separators); Default for anything else.
  virtual double ReadFloat(const std::string& Section, const std::string& Name, double Default);
  virtual void WriteFloat(const std::string& Section, const std::string& Name, double Value);

  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Ident) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& Section) const;        // key names
  std::vector<std::string> ReadSectionValues(const std::string& Section) const;  // "Key=Value"
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);
  void Clear();

  // The content as lines, and replacing it by lines.
  void GetStrings(std::vector<std::string>& List) const;
  void SetStrings(const std::vector<std::string>& List);

  // The whole content as INI text (every line followed by CR LF). Setting it replaces the content;
  // an empty or all-blank text clears it.
  std::string Text() const;
  void SetText(const std::string& Text);

  // Writes the content to FileName: into a temporary file in the same folder that then replaces
  // the file (its mode and, where allowed, its owner kept). Throws std::runtime_error on failure;
  // the file is then untouched.
  void UpdateFile();

 protected:
  // The write step of UpdateFile.
  virtual void SaveToFile(const std::string& FileName, const std::string& Bytes);

 private:
  struct TLine {
    std::string Raw;        // the line as in the file
    std::string Key;        // trimmed key; empty for a line that is not a key
    std::string Folded;     // Key folded, for the section's index
    size_t ValueStart = 0;  // where the value begins in Raw
    std::string Value;      // trimmed value
  };
  using TLines = std::list<TLine>;
  using TLineIt = TLines::iterator;
  // Names by their folded form (FoldedName in the .cpp): equal exactly when the names are equal
  // without regard to case, so a lookup is one hash instead of a compare with every name.
  using TKeyIndex = std::unordered_map<std::string, TLineIt>;
  struct TSection {
    TSection() = default;
    // the index and the places below point into Lines
    TSection(const TSection&) = delete;
    TSection& operator=(const TSection&) = delete;

    std::string Name;    // empty for the lines before the first section
    std::string Header;  // the section's line as in the file
    bool HasHeader = true;
    TLines Lines;
    TKeyIndex Keys;  // the first line of each key, the one reads see
    // The later lines of keys named more than once, which DeleteKey removes too (apart, so that
    // the index of the many keys named once stays small).
    std::unordered_map<std::string, std::vector<TLineIt>> MoreLines;
    // Where a new key goes: after the last key line, else after the last non-blank line (lines
    // that are no key never change, so that one is known from the reading on).
    std::optional<TLineIt> LastKey;
    std::optional<TLineIt> LastText;
  };
  using TSections = std::list<TSection>;
  using TSectionIt = TSections::iterator;

  void Load();
  void Parse(const std::string& Text);
  TSection* FindSection(const std::string& Name);
  const TSection* FindSection(const std::string& Name) const;
  static const TLine* FindKey(const TSection& Section, const std::string& Ident);
  // Whether Line holds a key that no earlier line of the section holds (reads see only it).
  static bool IsFirstOfKey(const TSection& Section, const TLine& Line);

  std::string FFileName;
  TSections FSections;  // the first holds the lines before any section
  std::unordered_map<std::string, TSectionIt> FSectionIndex;  // all but the first, by folded name
};

// The system's INI file: numbers always in the German format, truth values from several words,
// quoted strings, written only when changed, and writing copes with illegal file names and
// read-only files and folders by asking or telling the user.
class TzolmMemIniFile : public TMemIniFile {
 public:
  // Whether a file may be created in a folder (the folder with a trailing "/").
  using TDirWritableCheck = std::function<bool(const std::string& Dir)>;

  // Reconnects the remembered network drive the name starts with (if any), then reads the file.
  explicit TzolmMemIniFile(const std::string& FileName);

  // Each runs with the program's decimal separator "," and thousands separator "." and restores
  // both afterwards, also when the call throws.
  int32_t ReadInteger(const std::string& Section, const std::string& Ident,
                      int32_t Default) override;
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) override;
  double ReadFloat(const std::string& Section, const std::string& Name, double Default) override;
  void WriteFloat(const std::string& Section, const std::string& Name, double Value) override;

  // "true"/"false" as the default text; an empty value gives Default; any other is a yes word
  // ("J", "ja", "true", "wahr", "1", "Y", "Yes", "X", any case) or false.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;

  // A value of two Quote characters is empty; a value starting with Quote is unquoted (a doubled
  // Quote inside becomes one); any other comes back as it is.
  std::string ReadStringQuoted(const std::string& Section, const std::string& Ident,
                               const std::string& Default, char Quote);
  // Value in Quote characters, every Quote inside doubled.
  void WriteStringQuoted(const std::string& Section, const std::string& Ident,
                         const std::string& Value, char Quote);

  // Writes the file when its content differs from the loaded one (or when saving as template).
  // True when written or nothing needed writing; false when the user declined or the name, file
  // or folder cannot be written (the user is told). A failure of the write itself throws.
  virtual bool UpdateFile();
  // Writes the content to the same place under the program's template folder, changed or not.
  bool SaveAsTemplate();

  // Replaces the folder writability check (nullptr: DirectoryWritableProbe).
  void SetDirWritableCheck(TDirWritableCheck Check);

 private:
  enum class TWriteBlock { None, NoName, ReadOnlyFile, ReadOnlyFolder };
  TWriteBlock CheckWritable(const std::string& Name) const;
  bool WriteReadOnlyFile(const std::string& Name);

  std::string FsOrig;
  bool FbTemplate = false;
  TDirWritableCheck FDirWritable;
};
