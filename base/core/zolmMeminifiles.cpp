#include "base/core/zolmMeminifiles.h"

#include "base/core/AsciiText.h"
#include "base/core/QtText.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/core/FormatSettings.h"
#include "base/core/MessageBox.h"
#include "base/core/NetDriveAccess.h"
#include "base/core/PathFuncs.h"
#include "base/core/TBConvert.h"
#include "platform/sink/SystemErrorText.h"
#include "platform/system/Files.h"

namespace {

using ascii_text::AsciiLower;
using ascii_text::FolderPart;
using ascii_text::IsBlank;

// --- text helpers ---

std::string Trim(const std::string& S) {
  size_t first = 0;
  while (first < S.size() && IsBlank(S[first]))
    ++first;
  size_t last = S.size();
  while (last > first && IsBlank(S[last - 1]))
    --last;
  return S.substr(first, last - first);
}

bool IsAscii(const std::string& S) {
  return std::all_of(S.begin(), S.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

using qt_text::Q;

// UTF-8 of any value up to 0x10FFFF, surrogates too: one way back for every sequence, which is
// all a key of the name index needs.
void AppendCodePoint(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

// Names are equal ignoring case when their folded forms are equal. Beyond ASCII the names have
// always compared as Qt's case-insensitive compare does: it folds each UTF-16 unit, a low
// surrogate as the code point it forms with the high one before it, and bytes that are no UTF-8
// read as U+FFFD. The same folding, done once per name, lets the index hash a name instead of
// comparing it with every other.
std::string FoldedName(const std::string& S) {
  if (IsAscii(S)) return AsciiLower(S);
  const QString text = Q(S);
  std::string folded;
  folded.reserve(S.size());
  char16_t last = 0;
  for (const QChar unit : text) {
    const char16_t c = unit.unicode();
    char32_t ucs4 = c;
    if (QChar::isLowSurrogate(c) && QChar::isHighSurrogate(last))
      ucs4 = QChar::surrogateToUcs4(last, c);
    last = c;
    AppendCodePoint(folded, QChar::toCaseFolded(ucs4));
  }
  return folded;
}

bool HasLineBreak(const std::string& S) {
  return S.find_first_of("\r\n") != std::string::npos;
}

std::string CheckedSection(const std::string& Section) {
  std::string name = Trim(Section);
  if (name.empty() || HasLineBreak(Section))
    throw std::invalid_argument("Ungültiger Abschnittsname <" + Section + ">");
  return name;
}

std::string CheckedKey(const std::string& Ident) {
  std::string name = Trim(Ident);
  if (name.empty() || HasLineBreak(Ident) || name.find('=') != std::string::npos ||
      name[0] == ';' || name[0] == '#' || name[0] == '[')
    throw std::invalid_argument("Ungültiger Schlüsselname <" + Ident + ">");
  return name;
}

std::string OneLine(std::string Value) {
  for (char& c : Value)
    if (c == '\r' || c == '\n') c = ' ';
  return Value;
}

// --- numbers ---

bool ParseInt32(const std::string& Text, int32_t& Value) {
  std::string t = Trim(Text);
  bool negative = false;
  size_t pos = 0;
  if (pos < t.size() && (t[pos] == '-' || t[pos] == '+')) negative = t[pos++] == '-';
  int base = 10;
  if (pos < t.size() && t[pos] == '$') {
    base = 16;
    ++pos;
  } else if (t.size() - pos > 2 && t[pos] == '0' && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  if (pos >= t.size()) return false;
  uint64_t magnitude = 0;
  const char* first = t.data() + pos;
  const char* last = t.data() + t.size();
  auto [end, ec] = std::from_chars(first, last, magnitude, base);
  if (ec != std::errc() || end != last) return false;
  int64_t v;
  if (base == 16) {
    // hexadecimal spans the 32 bits: $FFFFFFFF is -1
    if (magnitude > 0xFFFFFFFFull) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    if (negative) v = -v;
  } else {
    if (magnitude > 2147483648ull) return false;
    v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

// The shortest text that reads back to the same double (settings keep their exact value): plain
// up to 15 integer digits and down to 0,00001, otherwise with an exponent (1E20, 1,5E-7).
std::string FloatText(double V, char Decimal) {
  if (std::isnan(V)) return "NAN";
  if (std::isinf(V)) return V > 0 ? "INF" : "-INF";
  if (V == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific);
  std::string s(buf, res.ptr);
  std::string out;
  if (s[0] == '-') {
    out = "-";
    s.erase(0, 1);
  }
  const size_t e = s.find('e');
  std::string digits = s.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  int exp = 0;
  const std::string expText = s.substr(e + 1);
  const char* expFirst = expText.data() + (expText[0] == '+' ? 1 : 0);
  std::from_chars(expFirst, expText.data() + expText.size(), exp);

  if (exp >= -5 && exp < 15) {
    if (exp < 0) {
      out += "0";
      out += Decimal;
      out += std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else {
      const size_t intLen = static_cast<size_t>(exp) + 1;
      if (digits.size() <= intLen) {
        out += digits + std::string(intLen - digits.size(), '0');
      } else {
        out += digits.substr(0, intLen);
        out += Decimal;
        out += digits.substr(intLen);
      }
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
      out += Decimal;
      out += digits.substr(1);
    }
    out += "E" + std::to_string(exp);
  }
  return out;
}

// --- files ---

[[noreturn]] void ThrowFileError(const std::string& What, const std::string& Name, int Code) {
  throw std::runtime_error("Datei <" + Name + "> kann nicht " + What +
                           " werden: " + SystemErrorText(Code));
}

std::string ReadWholeFile(const std::string& Name) {
  try {
    return ReadFileBytes(Name);
  } catch (const std::system_error& e) {
    ThrowFileError("gelesen", Name, e.code().value());
  } catch (const std::runtime_error&) {
    // a pipe or a device would block or never end
    throw std::runtime_error("Datei <" + Name + "> ist keine gewöhnliche Datei");
  }
}

// Restores a file's mode when it goes out of scope.
class TModeRestore {
 public:
  TModeRestore(std::string Name, uint32_t Mode) : FName(std::move(Name)), FMode(Mode) {}
  ~TModeRestore() { SetFileMode(FName, FMode); }
  TModeRestore(const TModeRestore&) = delete;
  TModeRestore& operator=(const TModeRestore&) = delete;

 private:
  std::string FName;
  uint32_t FMode;
};

// The German number format for the length of one call.
class TGermanSeparators {
 public:
  TGermanSeparators() : FDecimal(GetDecimalSeparator()), FThousand(GetThousandSeparator()) {
    SetDecimalSeparator(u',');
    SetThousandSeparator(u'.');
  }
  ~TGermanSeparators() {
    SetDecimalSeparator(FDecimal);
    SetThousandSeparator(FThousand);
  }
  TGermanSeparators(const TGermanSeparators&) = delete;
  TGermanSeparators& operator=(const TGermanSeparators&) = delete;

 private:
  char16_t FDecimal;
  char16_t FThousand;
};

const std::string& ReconnectFirst(const std::string& FileName) {
  ReconnectDriveOfPath(FileName);
  return FileName;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(const std::string& FileName) : FFileName(FileName) {
  Load();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Rename(const std::string& FileName, bool Reload) {
  FFileName = FileName;
  if (Reload) Load();
}

void TMemIniFile::Load() {
  std::error_code ec;
  if (FFileName.empty() || !std::filesystem::exists(FFileName, ec) ||
      std::filesystem::is_directory(FFileName, ec)) {
    Clear();
    return;
  }
  Parse(ReadWholeFile(FFileName));
}

void TMemIniFile::Parse(const std::string& Text) {
  std::vector<TSection> sections(1);
  sections[0].HasHeader = false;
  TNameIndex index;
  size_t current = 0;

  size_t pos = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < Text.size()) {
    // CR LF, LF and a lone CR each end a line
    const size_t end = std::min(Text.find_first_of("\r\n", pos), Text.size());
    std::string raw = Text.substr(pos, end - pos);
    pos = end + 1;
    if (end < Text.size() && Text[end] == '\r' && pos < Text.size() && Text[pos] == '\n') ++pos;

    const std::string t = Trim(raw);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      const std::string name = Trim(t.substr(1, t.size() - 2));
      const auto [same, added] = index.try_emplace(FoldedName(name), sections.size());
      if (added) {
        TSection s;
        s.Name = name;
        s.Header = raw;
        sections.push_back(std::move(s));
      }
      current = same->second;
      continue;
    }
    TLine line;
    line.Raw = raw;
    const size_t eq = raw.find('=');
    if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos) {
      line.Key = Trim(raw.substr(0, eq));
      if (!line.Key.empty()) {
        size_t vs = eq + 1;
        while (vs < raw.size() && (raw[vs] == ' ' || raw[vs] == '\t'))
          ++vs;
        line.ValueStart = vs;
        line.Value = Trim(raw.substr(eq + 1));
        line.Folded = FoldedName(line.Key);
      }
    }
    TSection& s = sections[current];
    if (!line.Key.empty()) s.Keys.try_emplace(line.Folded, s.Lines.size());
    s.Lines.push_back(std::move(line));
  }
  FSections = std::move(sections);
  FSectionIndex = std::move(index);
}

bool TMemIniFile::IsFirstOfKey(const TSection& Section, size_t Line) {
  const TLine& line = Section.Lines[Line];
  if (line.Key.empty()) return false;
  const auto it = Section.Keys.find(line.Folded);
  return it != Section.Keys.end() && it->second == Line;
}

void TMemIniFile::IndexKeys(TSection& Section) {
  Section.Keys.clear();
  for (size_t i = 0; i < Section.Lines.size(); ++i)
    if (!Section.Lines[i].Key.empty()) Section.Keys.try_emplace(Section.Lines[i].Folded, i);
}

TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& Name) {
  const auto it = FSectionIndex.find(FoldedName(Trim(Name)));
  return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& Name) const {
  return const_cast<TMemIniFile*>(this)->FindSection(Name);
}

const TMemIniFile::TLine* TMemIniFile::FindKey(const TSection& Section, const std::string& Ident) {
  const std::string name = Trim(Ident);
  if (name.empty()) return nullptr;
  const auto it = Section.Keys.find(FoldedName(name));
  return it == Section.Keys.end() ? nullptr : &Section.Lines[it->second];
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  const TSection* s = FindSection(Section);
  const TLine* line = s ? FindKey(*s, Ident) : nullptr;
  return line ? line->Value : Default;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
  const std::string section = CheckedSection(Section);
  const std::string key = CheckedKey(Ident);
  const std::string value = OneLine(Value);

  TSection* s = FindSection(section);
  if (!s) {
    // sections are set apart by a blank line
    TSection& last = FSections.back();
    if ((last.HasHeader || !last.Lines.empty()) &&
        (last.Lines.empty() || !Trim(last.Lines.back().Raw).empty()))
      last.Lines.push_back(TLine{});
    TSection fresh;
    fresh.Name = section;
    fresh.Header = "[" + section + "]";
    FSections.push_back(std::move(fresh));
    FSectionIndex.emplace(FoldedName(section), FSections.size() - 1);
    s = &FSections.back();
  }
  std::string folded = FoldedName(key);
  if (const auto it = s->Keys.find(folded); it != s->Keys.end()) {
    TLine& line = s->Lines[it->second];
    line.Raw = line.Raw.substr(0, line.ValueStart) + value;
    line.Value = Trim(value);
    return;
  }
  // after the section's last key, else after its last non-blank line
  size_t at = 0;
  for (size_t i = 0; i < s->Lines.size(); ++i)
    if (!s->Lines[i].Key.empty()) at = i + 1;
  if (at == 0)
    for (size_t i = 0; i < s->Lines.size(); ++i)
      if (!Trim(s->Lines[i].Raw).empty()) at = i + 1;
  TLine line;
  line.Raw = key + "=" + value;
  line.Key = key;
  line.Folded = folded;
  line.ValueStart = key.size() + 1;
  line.Value = Trim(value);
  s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  // no key line comes after the new one, so no line the index names has moved
  s->Keys.emplace(std::move(folded), at);
}

int32_t TMemIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                                 int32_t Default) {
  int32_t v = 0;
  return ParseInt32(ReadString(Section, Ident, std::string()), v) ? v : Default;
}

void TMemIniFile::WriteInteger(const std::string& Section, const std::string& Ident,
                               int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

bool TMemIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TMemIniFile::ReadFloat(const std::string& Section, const std::string& Name, double Default) {
  const std::string text = ReadString(Section, Name, std::string());
  if (text.empty()) return Default;
  double v = 0;
  return TextToFloatStrict(Trim(text), static_cast<char>(GetDecimalSeparator()), v) ? v : Default;
}

void TMemIniFile::WriteFloat(const std::string& Section, const std::string& Name, double Value) {
  WriteString(Section, Name, FloatText(Value, static_cast<char>(GetDecimalSeparator())));
}

bool TMemIniFile::SectionExists(const std::string& Section) const {
  return FindSection(Section) != nullptr;
}

bool TMemIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  const TSection* s = FindSection(Section);
  return s && FindKey(*s, Ident);
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (size_t i = 1; i < FSections.size(); ++i)
    names.push_back(FSections[i].Name);
  return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& Section) const {
  std::vector<std::string> keys;
  if (const TSection* s = FindSection(Section))
    for (size_t i = 0; i < s->Lines.size(); ++i)
      if (IsFirstOfKey(*s, i)) keys.push_back(s->Lines[i].Key);
  return keys;
}

std::vector<std::string> TMemIniFile::ReadSectionValues(const std::string& Section) const {
  std::vector<std::string> values;
  if (const TSection* s = FindSection(Section))
    for (size_t i = 0; i < s->Lines.size(); ++i)
      if (IsFirstOfKey(*s, i)) values.push_back(s->Lines[i].Key + "=" + s->Lines[i].Value);
  return values;
}

void TMemIniFile::EraseSection(const std::string& Section) {
  // names are unique (reading joins a section named twice): at most one goes
  const auto it = FSectionIndex.find(FoldedName(Trim(Section)));
  if (it == FSectionIndex.end()) return;
  const size_t at = it->second;
  FSectionIndex.erase(it);
  FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& entry : FSectionIndex)
    if (entry.second > at) --entry.second;
}

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  TSection* s = FindSection(Section);
  const std::string name = Trim(Ident);
  if (!s || name.empty()) return;
  const std::string folded = FoldedName(name);
  if (!s->Keys.contains(folded)) return;
  // every line of the key goes, also those after the first
  std::erase_if(s->Lines, [&](const TLine& l) { return !l.Key.empty() && l.Folded == folded; });
  IndexKeys(*s);
}

void TMemIniFile::Clear() {
  FSections.assign(1, TSection{});
  FSections[0].HasHeader = false;
  FSectionIndex.clear();
}

void TMemIniFile::GetStrings(std::vector<std::string>& List) const {
  List.clear();
  for (const TSection& s : FSections) {
    if (s.HasHeader) List.push_back(s.Header);
    for (const TLine& line : s.Lines)
      List.push_back(line.Raw);
  }
}

void TMemIniFile::SetStrings(const std::vector<std::string>& List) {
  std::string text;
  for (const std::string& line : List)
    text += line + "\n";
  Parse(text);
}

std::string TMemIniFile::Text() const {
  std::string text;
  for (const TSection& s : FSections) {
    if (s.HasHeader) text += s.Header + "\r\n";
    for (const TLine& line : s.Lines)
      text += line.Raw + "\r\n";
  }
  return text;
}

void TMemIniFile::SetText(const std::string& Text) {
  if (Trim(Text).empty())
    Clear();
  else
    Parse(Text);
}

void TMemIniFile::UpdateFile() {
  SaveToFile(FFileName, Text());
}

void TMemIniFile::SaveToFile(const std::string& FileName, const std::string& Bytes) {
  if (FileName.empty()) throw std::runtime_error("Die Datei hat keinen Namen");
  try {
    ReplaceFileAtomically(FileName, Bytes);
  } catch (const std::system_error& e) {
    ThrowFileError("geschrieben", FileName, e.code().value());
  }
}

// ---------------------------------------------------------------------------------------------
// TzolmMemIniFile

TzolmMemIniFile::TzolmMemIniFile(const std::string& FileName)
    : TMemIniFile(ReconnectFirst(FileName)), FsOrig(Text()) {}

int32_t TzolmMemIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                                     int32_t Default) {
  TGermanSeparators german;
  return TMemIniFile::ReadInteger(Section, Ident, Default);
}

void TzolmMemIniFile::WriteInteger(const std::string& Section, const std::string& Ident,
                                   int32_t Value) {
  TGermanSeparators german;
  TMemIniFile::WriteInteger(Section, Ident, Value);
}

double TzolmMemIniFile::ReadFloat(const std::string& Section, const std::string& Name,
                                  double Default) {
  TGermanSeparators german;
  return TMemIniFile::ReadFloat(Section, Name, Default);
}

void TzolmMemIniFile::WriteFloat(const std::string& Section, const std::string& Name,
                                 double Value) {
  TGermanSeparators german;
  TMemIniFile::WriteFloat(Section, Name, Value);
}

bool TzolmMemIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  const std::string value = ReadString(Section, Ident, BoolToText(Default));
  if (value.empty()) return Default;
  return StrToBoolWords(value.c_str());
}

std::string TzolmMemIniFile::ReadStringQuoted(const std::string& Section, const std::string& Ident,
                                              const std::string& Default, char Quote) {
  const std::string value = ReadString(Section, Ident, Default);
  if (value.size() == 2 && value[0] == Quote && value[1] == Quote) return {};
  if (value.empty() || value[0] != Quote) return value;
  std::string out;
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] != Quote) {
      out += value[i];
    } else if (i + 1 < value.size() && value[i + 1] == Quote) {
      out += Quote;
      ++i;
    } else {
      return out;  // the closing quote
    }
  }
  return value;  // never closed: not a quoted value
}

void TzolmMemIniFile::WriteStringQuoted(const std::string& Section, const std::string& Ident,
                                        const std::string& Value, char Quote) {
  std::string quoted(1, Quote);
  for (char c : Value) {
    quoted += c;
    if (c == Quote) quoted += Quote;
  }
  quoted += Quote;
  WriteString(Section, Ident, quoted);
}

void TzolmMemIniFile::SetDirWritableCheck(TDirWritableCheck Check) {
  FDirWritable = std::move(Check);
}

TzolmMemIniFile::TWriteBlock TzolmMemIniFile::CheckWritable(const std::string& Name) const {
  if (Name.empty()) return TWriteBlock::NoName;
  if (FileExistsReconnect(Name)) {
    const auto mode = FileMode(Name);
    if (mode && (*mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return TWriteBlock::ReadOnlyFile;
  }
  const std::string folder = FolderPart(Name);
  if (!folder.empty() && DirectoryExistsReconnect(folder)) {
    const bool writable = FDirWritable ? FDirWritable(folder) : DirectoryWritableProbe(folder);
    if (!writable) return TWriteBlock::ReadOnlyFolder;
  }
  return TWriteBlock::None;
}

bool TzolmMemIniFile::WriteReadOnlyFile(const std::string& Name) {
  const TModalResult answer = MessageDlg(
      Q(Name + ":\r\nDie Datei ist schreibgeschützt. Soll der Schreibschutz zum Schreiben entfernt "
               "werden?"),
      mtWarning, mbYes | mbNo, mrNo);
  if (answer != mrYes) return false;

  const auto mode = FileMode(Name);
  if (!mode || !SetFileMode(Name, *mode | S_IWUSR)) {
    ShowMessageBox(Q(Name + ":\r\nDer Schreibschutz konnte nicht entfernt werden!"));
    return false;
  }
  TModeRestore restore(Name, *mode);
  TMemIniFile::UpdateFile();
  return true;
}

bool TzolmMemIniFile::UpdateFile() {
  if (!FbTemplate && Text() == FsOrig) return true;

  const std::string name = MakeValidPath(FileName());
  if (name != FileName()) {
    ShowMessageBox(Q(FileName() +
                     ":\r\nDer angegebene Dateiname besitzt illegale Zeichen und wurde in\r\n" +
                     name + "\r\nabgeändert!"));
    Rename(name, false);
  }

  switch (CheckWritable(name)) {
    case TWriteBlock::None:
      TMemIniFile::UpdateFile();
      return true;
    case TWriteBlock::ReadOnlyFile:
      return WriteReadOnlyFile(name);
    case TWriteBlock::ReadOnlyFolder:
      ShowMessageBox(Q(name + ":\r\nDas Verzeichnis der Datei ist schreibgeschützt!"));
      return false;
    case TWriteBlock::NoName:
      break;
  }
  ShowMessageBox(Q("Die Datei hat keinen Namen und kann daher nicht geschrieben werden!"));
  return false;
}

bool TzolmMemIniFile::SaveAsTemplate() {
  const std::string name = MakeValidPath(FileName());
  const std::string folder = FolderPart(name);
  const std::string target = Set_PatternPath(folder, true) + name.substr(folder.size());
  if (target != name) Rename(target, false);

  struct TTemplateFlag {
    bool& Flag;
    explicit TTemplateFlag(bool& F) : Flag(F) { Flag = true; }
    ~TTemplateFlag() { Flag = false; }
  } flag(FbTemplate);
  return UpdateFile();
}
