/*
 * Holds an INI file in memory as its original lines, so that a rewrite keeps comments, blank
 * lines, spacing and duplicate keys, while names are matched case-insensitively through a folded
 * form. Load reads the file and Parse splits it into sections. The first section has no header and
 * holds the lines before any header; each section maps a folded key to its first line and lists
 * the lines of later duplicates, and FSectionIndex maps folded section names to sections. Reads go
 * through these maps, writes edit a line's raw text or insert a new line, and Text joins all lines
 * with CR LF for UpdateFile. TzolmMemIniFile adds German separators, quoted values, write checks
 * with dialogs, template saving and skipping an unchanged write.
 */
#include "base/core/zolmMeminifiles.h"

#include "base/core/AsciiText.h"
#include "base/core/QtText.h"

#include <QChar>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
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
  // Removes blanks, as IsBlank defines them, from both ends; an empty or all-blank text gives an
  // empty string.
  size_t first = 0;
  while (first < S.size() && IsBlank(S[first]))
    ++first;
  size_t last = S.size();
  while (last > first && IsBlank(S[last - 1]))
    --last;
  return S.substr(first, last - first);
}

// Lets FoldedName take the byte-wise AsciiLower path when no byte has its high bit set.
bool IsAscii(const std::string& S) {
  return std::all_of(S.begin(), S.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

using qt_text::Q;

// UTF-8 of a code point: the folded names' form.
void AppendCodePoint(std::string& Out, char32_t C) {
  // Uses one to four bytes depending on size. For example, U+00E4 gives 0xC3 (0xC0 | 0xE4 >> 6)
  // followed by 0xA4 (0x80 | 0x24).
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

// Calls Each with every code point of S read as UTF-8; false (and Each called for a part only)
// when S is no valid UTF-8: overlong forms, surrogates and values beyond U+10FFFF are not.
template <typename TEach>
bool EachUtf8CodePoint(const std::string& S, TEach Each) {
  for (size_t i = 0; i < S.size();) {
    const auto lead = static_cast<unsigned char>(S[i]);
    if (lead < 0x80) {
      Each(char32_t{lead});
      ++i;
      continue;
    }
    size_t more;
    char32_t c;
    // Only the first continuation byte has a narrowed range. E0 needs A0 to BF, which excludes
    // overlong forms; ED allows at most 9F, which excludes surrogates; F0 needs at least 90 and F4
    // allows at most 8F, which keeps the value within U+10FFFF.
    unsigned char low = 0x80;  // the range of the byte after the lead
    unsigned char high = 0xBF;
    // C0, C1, F5 to FF and a stray continuation byte 80 to BF all fall to the else branch and
    // fail.
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Fails when fewer than more bytes follow the lead, so a sequence cut off at the end of S is
    // rejected.
    if (S.size() - i <= more) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(S[i + k]);
      if (next < low || next > high) return false;
      low = 0x80;
      high = 0xBF;
      // Example: C3 A4 starts with c = 0x03 and gives (0x03 << 6) | 0x24 = 0xE4.
      c = (c << 6) | (next & 0x3F);
    }
    Each(c);
    i += more + 1;
  }
  return true;
}

// Windows-1252, the old system's code page: 0x80 to 0x9F differ from Latin-1; the five bytes it
// leaves free stand for the controls of their value, as Windows reads them.
char32_t Windows1252(unsigned char B) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  // Bytes 0x80 to 0x9F are looked up at B - 0x80; every other byte is its own code point.
  return B >= 0x80 && B < 0xA0 ? char32_t{kHigh[B - 0x80]} : char32_t{B};
}

// Names are equal ignoring case when their folded forms are equal. Each code point is folded as
// Qt's case-insensitive compare folds it (as the names have always compared); the code points
// are the name's UTF-8 when all of it is valid UTF-8, else its bytes in Windows-1252: a name
// from an old system's file keeps the letters its bytes stand for, so "Größe" and "Grüße" there
// stay two names (read as UTF-8 both would be "Gr??e") and match their UTF-8 spellings.
std::string FoldedName(const std::string& S) {
  if (IsAscii(S)) return AsciiLower(S);
  std::string folded;
  // Non-ASCII code points take two to four bytes each, so half again the input size is reserved up
  // front.
  folded.reserve(S.size() + S.size() / 2);
  const bool utf8 =
      EachUtf8CodePoint(S, [&](char32_t C) { AppendCodePoint(folded, QChar::toCaseFolded(C)); });
  // On invalid UTF-8 the part already folded is dropped and every byte is folded again as
  // Windows-1252. Example: the lone byte 0xC4 has no continuation byte, so it is read as U+00C4
  // and folds to C3 A4, the same result that its UTF-8 spelling C3 84 gives.
  if (!utf8) {
    folded.clear();
    for (const char b : S)
      AppendCodePoint(folded, QChar::toCaseFolded(Windows1252(static_cast<unsigned char>(b))));
  }
  return folded;
}

bool HasLineBreak(const std::string& S) {
  return S.find_first_of("\r\n") != std::string::npos;
}

std::string CheckedSection(const std::string& Section) {
  // Line breaks are looked for in the untrimmed text, so one at either edge is refused too; the
  // trimmed name is what gets stored.
  std::string name = Trim(Section);
  if (name.empty() || HasLineBreak(Section))
    throw std::invalid_argument("Ungültiger Abschnittsname <" + Section + ">");
  return name;
}

std::string CheckedKey(const std::string& Ident) {
  std::string name = Trim(Ident);
  // A refused key would not read back as a key. An '=' would end the key early, a leading ';' or
  // '#' makes a comment line, and a leading '[' can form a header such as "[a=]".
  if (name.empty() || HasLineBreak(Ident) || name.find('=') != std::string::npos ||
      name[0] == ';' || name[0] == '#' || name[0] == '[')
    throw std::invalid_argument("Ungültiger Schlüsselname <" + Ident + ">");
  return name;
}

std::string OneLine(std::string Value) {
  // A CR or LF would split the value over several lines when the file is parsed again, so each one
  // becomes a space.
  for (char& c : Value)
    if (c == '\r' || c == '\n') c = ' ';
  return Value;
}

// --- numbers ---

bool ParseInt32(const std::string& Text, int32_t& Value) {
  std::string t = Trim(Text);
  bool negative = false;
  size_t pos = 0;
  // At most one sign is taken here; a second sign reaches from_chars, which accepts none, and the
  // parse fails.
  if (pos < t.size() && (t[pos] == '-' || t[pos] == '+')) negative = t[pos++] == '-';
  int base = 10;
  // A '$' or a "0x"/"0X" prefix selects base 16. The size check requires a digit after "0x", so a
  // bare "0x" stays decimal, reads "0" and then fails at the 'x'.
  if (pos < t.size() && t[pos] == '$') {
    base = 16;
    ++pos;
  } else if (t.size() - pos > 2 && t[pos] == '0' && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  // Nothing left after the sign or prefix, as in "-" or "$", is not a number.
  if (pos >= t.size()) return false;
  uint64_t magnitude = 0;
  const char* first = t.data() + pos;
  const char* last = t.data() + t.size();
  auto [end, ec] = std::from_chars(first, last, magnitude, base);
  // The remainder must be digits only. Trailing text such as "12 ab" fails, and more than 64 bits
  // gives result_out_of_range.
  if (ec != std::errc() || end != last) return false;
  int64_t v;
  if (base == 16) {
    // hexadecimal spans the 32 bits: $FFFFFFFF is -1
    if (magnitude > 0xFFFFFFFFull) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    // The sign applies after the 32-bit reading. So "-$1" is -1 and "-$FFFFFFFF" is 1, while
    // "-$80000000" becomes 2147483648 and is refused below.
    if (negative) v = -v;
  } else {
    // The limit is 2147483648 so that "-2147483648" passes; a positive "2147483648" is then
    // refused by the range check.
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
  // This test also catches -0.0, which compares equal to 0, so it too is written as "0".
  if (V == 0) return "0";
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same value, e.g.
  // 1234.5 as "1.2345e+03"; these are laid out again below.
  auto res = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific);
  std::string s(buf, res.ptr);
  std::string out;
  if (s[0] == '-') {
    out = "-";
    s.erase(0, 1);
  }
  const size_t e = s.find('e');
  std::string digits = s.substr(0, e);
  // Only the significant digits are kept, e.g. "12345" for 1234.5.
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  int exp = 0;
  const std::string expText = s.substr(e + 1);
  // A leading '+' is skipped because from_chars accepts only '-'.
  const char* expFirst = expText.data() + (expText[0] == '+' ? 1 : 0);
  std::from_chars(expFirst, expText.data() + expText.size(), exp);

  // Example: exp 3 gives intLen 4 and "1234,5"; 0.00012 has exp -4 and gives "0," + "000" + "12";
  // 100 is "1e+02" and is padded to "100".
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
    // Writes one digit, then Decimal and the remaining digits, then 'E' and the exponent with no
    // '+' or padding, so 1.5e-07 becomes "1,5E-7".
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
  // Runs on every exit, including when the write in between throws; the result of SetFileMode is
  // not checked.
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
  // Saves the current separators first, and the destructor puts them back even when the wrapped
  // call throws.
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

// The base class is built before the constructor body runs, so the reconnect must happen inside
// the expression that passes the name to TMemIniFile.
const std::string& ReconnectFirst(const std::string& FileName) {
  ReconnectDriveOfPath(FileName);
  return FileName;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(const std::string& FileName) : FFileName(FileName) {
  // Loads at once: a missing file gives empty content, while a read failure throws out of the
  // constructor.
  Load();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Rename(const std::string& FileName, bool Reload) {
  FFileName = FileName;
  // Without Reload the content stays, and the next UpdateFile writes it under the new name.
  if (Reload) Load();
}

void TMemIniFile::Load() {
  std::error_code ec;
  // The error_code overloads do not throw; a failed check makes exists report false, so an
  // unreachable file is treated as empty.
  if (FFileName.empty() || !std::filesystem::exists(FFileName, ec) ||
      std::filesystem::is_directory(FFileName, ec)) {
    Clear();
    return;
  }
  Parse(ReadWholeFile(FFileName));
}

void TMemIniFile::Parse(const std::string& Text) {
  // The result is built in locals, so if Parse throws before the swap the previous content stays
  // untouched.
  TSections sections;
  // Section 0 has no header and no index entry; it holds the lines before the first header and can
  // never be found by name.
  sections.emplace_back().HasHeader = false;
  std::unordered_map<std::string, TSectionIt> index;
  TSectionIt current = sections.begin();

  // A UTF-8 byte order mark is skipped; Text and GetStrings never write it back.
  size_t pos = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < Text.size()) {
    // CR LF, LF and a lone CR each end a line
    const size_t end = std::min(Text.find_first_of("\r\n", pos), Text.size());
    std::string raw = Text.substr(pos, end - pos);
    pos = end + 1;
    // Example: in "a\r\nb" the line ends at 1, so pos becomes 2, and since a '\n' is there it
    // moves on to 3. A final line ending adds no empty line, because the loop stops at the end of
    // Text.
    if (end < Text.size() && Text[end] == '\r' && pos < Text.size() && Text[pos] == '\n') ++pos;

    const std::string t = Trim(raw);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      std::string name = Trim(t.substr(1, t.size() - 2));
      // A header whose folded name was seen before joins the earlier section. Its own header line
      // is dropped, and the lines that follow it are appended to that section.
      const auto [same, added] = index.try_emplace(FoldedName(name), sections.end());
      if (added) {
        TSection& s = sections.emplace_back();
        s.Name = std::move(name);
        // Header keeps the untrimmed line, so Text writes it back exactly as it was.
        s.Header = std::move(raw);
        same->second = std::prev(sections.end());
      }
      current = same->second;
      continue;
    }
    TLine line;
    line.Raw = std::move(raw);
    const std::string& r = line.Raw;
    const size_t eq = r.find('=');
    // A key line is non-blank, does not start with ';' or '#', and contains an '='. A line such as
    // "=x" has an empty key and stays plain text.
    if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos) {
      line.Key = Trim(r.substr(0, eq));
      if (!line.Key.empty()) {
        // ValueStart points past the blanks after '='. In "Farbe = rot" it is 8, so WriteString
        // keeps "Farbe = " and replaces only "rot".
        size_t vs = eq + 1;
        while (vs < r.size() && (r[vs] == ' ' || r[vs] == '\t'))
          ++vs;
        line.ValueStart = vs;
        line.Value = Trim(r.substr(eq + 1));
        line.Folded = FoldedName(line.Key);
      }
    }
    TSection& s = *current;
    const TLineIt at = s.Lines.insert(s.Lines.end(), std::move(line));
    if (!at->Key.empty()) {
      // Reads and writes use the first line of a folded key. Later duplicates go to MoreLines so
      // that DeleteKey can remove them too.
      if (!s.Keys.try_emplace(at->Folded, at).second) s.MoreLines[at->Folded].push_back(at);
      // LastKey marks the last key line of any kind and LastText the last non-blank other line;
      // WriteString inserts new keys after them.
      s.LastKey = at;
    } else if (!t.empty()) {
      s.LastText = at;
    }
  }
  // swapped, not moved: the places kept in the index and the sections stay valid
  FSections.swap(sections);
  FSectionIndex.swap(index);
}

bool TMemIniFile::IsFirstOfKey(const TSection& Section, const TLine& Line) {
  if (Line.Key.empty()) return false;
  const auto it = Section.Keys.find(Line.Folded);
  // Lines are compared by address, so a duplicate with the same folded key does not count as the
  // first.
  return it != Section.Keys.end() && &*it->second == &Line;
}

TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& Name) {
  const auto it = FSectionIndex.find(FoldedName(Trim(Name)));
  return it == FSectionIndex.end() ? nullptr : &*it->second;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& Name) const {
  // The non-const overload changes nothing; const is cast away only to share the lookup.
  return const_cast<TMemIniFile*>(this)->FindSection(Name);
}

const TMemIniFile::TLine* TMemIniFile::FindKey(const TSection& Section, const std::string& Ident) {
  const std::string name = Trim(Ident);
  // A blank identifier never matches, since no stored key is empty.
  if (name.empty()) return nullptr;
  const auto it = Section.Keys.find(FoldedName(name));
  return it == Section.Keys.end() ? nullptr : &*it->second;
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  const TSection* s = FindSection(Section);
  const TLine* line = s ? FindKey(*s, Ident) : nullptr;
  // A key that is present with an empty value gives "", not Default.
  return line ? line->Value : Default;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
  // All three checks throw before any change is made, so a refused name leaves the content as it
  // was.
  const std::string section = CheckedSection(Section);
  const std::string key = CheckedKey(Ident);
  const std::string value = OneLine(Value);

  TSection* s = FindSection(section);
  if (!s) {
    // sections are set apart by a blank line
    TSection& last = FSections.back();
    // A blank line goes before the new header only when the content so far is not empty and its
    // last line is not already blank; an empty file gets none.
    if ((last.HasHeader || !last.Lines.empty()) &&
        (last.Lines.empty() || !Trim(last.Lines.back().Raw).empty()))
      last.Lines.emplace_back();
    s = &FSections.emplace_back();
    s->Name = section;
    s->Header = "[" + section + "]";
    FSectionIndex.emplace(FoldedName(section), std::prev(FSections.end()));
  }
  std::string folded = FoldedName(key);
  // Only the first line of the key changes; any duplicates keep their old text.
  if (const auto it = s->Keys.find(folded); it != s->Keys.end()) {
    TLine& line = *it->second;
    // The text before ValueStart stays, which keeps the key's spelling and the blanks around '='.
    line.Raw = line.Raw.substr(0, line.ValueStart) + value;
    line.Value = Trim(value);
    return;
  }
  // after the section's last key, else after its last non-blank line
  const TLineIt at = s->LastKey    ? std::next(*s->LastKey)
                     : s->LastText ? std::next(*s->LastText)
                                   : s->Lines.begin();
  TLine line;
  line.Raw = key + "=" + value;
  line.Key = key;
  line.Folded = folded;
  line.ValueStart = key.size() + 1;
  line.Value = Trim(value);
  const TLineIt added = s->Lines.insert(at, std::move(line));
  // The new line is now the last key line, so the next new key follows it.
  s->LastKey = added;
  s->Keys.emplace(std::move(folded), added);
}

int32_t TMemIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                                 int32_t Default) {
  int32_t v = 0;
  // An absent, empty or unparsable value gives Default.
  return ParseInt32(ReadString(Section, Ident, std::string()), v) ? v : Default;
}

void TMemIniFile::WriteInteger(const std::string& Section, const std::string& Ident,
                               int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

bool TMemIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  // Any nonzero integer counts as true; a text such as "true" is not an integer and yields
  // Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TMemIniFile::ReadFloat(const std::string& Section, const std::string& Name, double Default) {
  const std::string text = ReadString(Section, Name, std::string());
  if (text.empty()) return Default;
  double v = 0;
  // The number must use the current decimal separator; an empty value gives Default.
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
  // Starts after section 0, which has no name. Names come in file order, spelled as in their first
  // header.
  for (auto it = std::next(FSections.begin()); it != FSections.end(); ++it)
    names.push_back(it->Name);
  return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& Section) const {
  std::vector<std::string> keys;
  // Lists each key once, in line order, spelled as on its first line.
  if (const TSection* s = FindSection(Section))
    for (const TLine& line : s->Lines)
      if (IsFirstOfKey(*s, line)) keys.push_back(line.Key);
  return keys;
}

std::vector<std::string> TMemIniFile::ReadSectionValues(const std::string& Section) const {
  std::vector<std::string> values;
  if (const TSection* s = FindSection(Section))
    for (const TLine& line : s->Lines)
      if (IsFirstOfKey(*s, line)) values.push_back(line.Key + "=" + line.Value);
  return values;
}

void TMemIniFile::EraseSection(const std::string& Section) {
  // names are unique (reading joins a section named twice): at most one goes
  const auto it = FSectionIndex.find(FoldedName(Trim(Section)));
  if (it == FSectionIndex.end()) return;
  // Removes the header together with all of the section's lines, blank ones included.
  FSections.erase(it->second);
  FSectionIndex.erase(it);
}

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  TSection* s = FindSection(Section);
  const std::string name = Trim(Ident);
  if (!s || name.empty()) return;
  const auto it = s->Keys.find(FoldedName(name));
  if (it == s->Keys.end()) return;
  // Folded names are compared, so this also holds when LastKey is a duplicate line of the key
  // being removed.
  if (s->LastKey && (*s->LastKey)->Folded == it->first) {
    // new keys go after the last key line that stays; the lines passed here come after all keys
    // from now on, so none is passed twice
    TLineIt line = *s->LastKey;
    s->LastKey.reset();
    // Walks back to the nearest key line of another key. If there is none, LastKey stays empty and
    // the next new key goes after LastText or first.
    while (line != s->Lines.begin()) {
      --line;
      if (!line->Key.empty() && line->Folded != it->first) {
        s->LastKey = line;
        break;
      }
    }
  }
  // every line of the key goes, also those after the first
  if (!s->MoreLines.empty())
    if (const auto more = s->MoreLines.find(it->first); more != s->MoreLines.end()) {
      for (const TLineIt line : more->second)
        s->Lines.erase(line);
      s->MoreLines.erase(more);
    }
  s->Lines.erase(it->second);
  s->Keys.erase(it);
}

void TMemIniFile::Clear() {
  FSections.clear();
  // Section 0 is restored at once, because ReadSections and WriteString expect a first, headerless
  // section to exist.
  FSections.emplace_back().HasHeader = false;
  FSectionIndex.clear();
}

void TMemIniFile::GetStrings(std::vector<std::string>& List) const {
  List.clear();
  // Gives the lines without endings, each header before its lines. Header lines merged away by
  // Parse and the byte order mark are not included.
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
    // Every line ends in CR LF, whatever line endings the loaded text had.
    if (s.HasHeader) text += s.Header + "\r\n";
    for (const TLine& line : s.Lines)
      text += line.Raw + "\r\n";
  }
  return text;
}

void TMemIniFile::SetText(const std::string& Text) {
  // Blank text clears the content, which also drops any blank lines that Parse would have kept in
  // section 0.
  if (Trim(Text).empty())
    Clear();
  else
    Parse(Text);
}

void TMemIniFile::UpdateFile() {
  // Writes the whole text every time, whether it changed or not.
  SaveToFile(FFileName, Text());
}

void TMemIniFile::SaveToFile(const std::string& FileName, const std::string& Bytes) {
  // An empty name is refused before the file system is touched; errors from the atomic replacement
  // become a German message with the system text.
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
  // The separators are German only while the base call runs.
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
  // A missing key yields the text of Default, which is then parsed like a stored value; a present
  // but empty value gives Default.
  const std::string value = ReadString(Section, Ident, BoolToText(Default));
  if (value.empty()) return Default;
  return StrToBoolWords(value.c_str());
}

std::string TzolmMemIniFile::ReadStringQuoted(const std::string& Section, const std::string& Ident,
                                              const std::string& Default, char Quote) {
  const std::string value = ReadString(Section, Ident, Default);
  // Examples with Quote '"': "" gives an empty string, "a""b" gives a"b, and "a"x gives a, because
  // text after the closing quote is ignored. An unquoted value is returned as it stands.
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
  // Each quote inside is doubled, so a"b becomes "a""b". Quoting keeps the leading and trailing
  // blanks that ReadString would trim.
  std::string quoted(1, Quote);
  for (char c : Value) {
    quoted += c;
    if (c == Quote) quoted += Quote;
  }
  quoted += Quote;
  WriteString(Section, Ident, quoted);
}

void TzolmMemIniFile::SetDirWritableCheck(TDirWritableCheck Check) {
  // An empty function makes CheckWritable use DirectoryWritableProbe again.
  FDirWritable = std::move(Check);
}

TzolmMemIniFile::TWriteBlock TzolmMemIniFile::CheckWritable(const std::string& Name) const {
  // Checks run in order: the name, then the file's write bits, then the folder. A file that does
  // not exist skips the mode check, and a missing or empty folder part skips the folder check.
  if (Name.empty()) return TWriteBlock::NoName;
  if (FileExistsReconnect(Name)) {
    const auto mode = FileMode(Name);
    // Read-only here means no write bit for owner, group or others.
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
  // Only the owner's write bit is added.
  if (!mode || !SetFileMode(Name, *mode | S_IWUSR)) {
    ShowMessageBox(Q(Name + ":\r\nDer Schreibschutz konnte nicht entfernt werden!"));
    return false;
  }
  // Built after the mode change, so its destructor restores the saved mode when the write ends,
  // even by an exception.
  TModeRestore restore(Name, *mode);
  // The base UpdateFile writes without repeating this class's checks.
  TMemIniFile::UpdateFile();
  return true;
}

bool TzolmMemIniFile::UpdateFile() {
  // If the text equals FsOrig, the text loaded at construction, no write is needed and the call
  // counts as a success, unless a template is being saved.
  if (!FbTemplate && Text() == FsOrig) return true;

  const std::string name = MakeValidPath(FileName());
  // When MakeValidPath changed the name, the user is told and the object is renamed without
  // reloading, so the content is written under the new name.
  if (name != FileName()) {
    ShowMessageBox(Q(FileName() +
                     ":\r\nDer angegebene Dateiname besitzt illegale Zeichen und wurde in\r\n" +
                     name + "\r\nabgeändert!"));
    Rename(name, false);
  }

  // NoName leaves the switch and reaches the message below; every other case returns.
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
  // The part of the name after its folder is placed in the folder that Set_PatternPath gives for
  // that folder.
  const std::string target = Set_PatternPath(folder, true) + name.substr(folder.size());
  // The rename is done without reloading, and the object keeps the template name afterwards.
  if (target != name) Rename(target, false);

  // Sets FbTemplate so that UpdateFile writes even unchanged text; the destructor clears the flag
  // even when UpdateFile throws.
  struct TTemplateFlag {
    bool& Flag;
    explicit TTemplateFlag(bool& F) : Flag(F) { Flag = true; }
    ~TTemplateFlag() { Flag = false; }
  } flag(FbTemplate);
  return UpdateFile();
}
