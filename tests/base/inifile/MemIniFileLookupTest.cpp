// Finding sections and keys by name: which names are equal (Qt's case-insensitive compare, as
// the file has always compared them, of the characters the bytes stand for: UTF-8, or
// Windows-1252 in files of the old system), what reads, changes and the written text give against
// a model of the content, and that reading a file grows with its size, not with its square.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/core/zolmMeminifiles.h"
#include "tests/support/Growth.h"

namespace {

// The characters a name's bytes stand for: its UTF-8 where all of it is valid, else Windows-1252
// (Qt's decoders, independent of the file's own).
QString NameText(const std::string& S) {
  const QByteArray bytes = QByteArray::fromStdString(S);
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                  QStringConverter::Flag::ConvertInitialBom);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  QStringDecoder cp1252("windows-1252", QStringConverter::Flag::Stateless);
  EXPECT_TRUE(cp1252.isValid()) << "Qt without the Windows-1252 decoder";
  return cp1252.decode(bytes);
}

// Equal names: those characters equal in Qt's case-insensitive compare.
bool SameName(const std::string& A, const std::string& B) {
  return NameText(A).compare(NameText(B), Qt::CaseInsensitive) == 0;
}

std::string TrimBlanks(const std::string& S) {
  size_t b = 0;
  size_t e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ')
    --e;
  return S.substr(b, e - b);
}

std::string Utf8(char32_t C) {
  return QString::fromUcs4(&C, 1).toStdString();
}

bool IsScalar(char32_t C) {
  return C <= 0x10FFFF && (C < 0xD800 || C > 0xDFFF);
}

// Spellings of a few names, each group one name in Qt's eyes or nearly so: among them the Kelvin
// sign, sharp s and its capital, final sigma, dotted and dotless i, Deseret letters beyond the
// BMP, and names in Windows-1252 beside their UTF-8 spellings (bytes that are no UTF-8 used to
// read as U+FFFD, so that all of these were one name).
const std::vector<std::vector<std::string>> kNameGroups = {
    {"Farbe", "FARBE", "farbe", " Farbe "},
    {"\xC3\x84pfel", "\xC3\xA4pfel", "\xC3\x84PFEL"},
    {"Ma\xC3\x9F", "MA\xE1\xBA\x9E", "MASS"},
    {"k", "K", "\xE2\x84\xAA"},
    {"\xCF\x83", "\xCE\xA3", "\xCF\x82"},
    {"i", "I", "\xC4\xB0", "\xC4\xB1"},
    {"Gr\xF6\xDF\x65", "GR\xD6\xDF\x45", "Gr\xC3\xB6\xC3\x9F\x65", "GR\xC3\x96\xC3\x9F\x45"},
    {"Gr\xFC\xDF\x65", "gr\xDC\xDF\x65", "Gr\xC3\xBC\xC3\x9F\x65"},
    {"\xC4rger", "\xE4RGER", "\xC3\x84rger"},
    {"\xD6rger", "\xF6rger", "\xC3\x96rger"},
    {"\xFF", "\x9F", "\xC3\xBF", "\xC5\xB8", "\xFE"},
    {"\xC3", "\xE3", "\xC3\x83"},
    {"\x80", "\xE2\x82\xAC", "\xEF\xBF\xBD", "\x81", "\xC2\x81"},
    {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "\xC0\xAF", "\xF4\x90\x80\x80"},
    {"\xC3\xA4\xFF", "\xC3\x83\xC2\xA4\xC3\xBF", "\xC3\xA4\xC3\xBF"},
    {"a\xFF", "A\xFE", "A\x9F"},
    {"a b", "A B"},
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
    {"Breite", "breite"},
};

// Two names in one file: equal ones (without the blanks around them) join one section and its
// first key.
void ExpectJoinedExactlyWhenSame(TMemIniFile& Ini, const std::string& A, const std::string& B) {
  const bool same = SameName(TrimBlanks(A), TrimBlanks(B));
  SCOPED_TRACE("<" + A + "> <" + B + "> same " + std::to_string(same));
  Ini.SetText("[" + A + "]\r\n" + A + "=1\r\n[" + B + "]\r\n" + B + "=2\r\n");
  EXPECT_EQ(Ini.ReadSections().size(), same ? 1u : 2u);
  EXPECT_EQ(Ini.ReadString(B, A, "-"), same ? "1" : "-");
  EXPECT_EQ(Ini.ReadString(A, B, "-"), same ? "1" : "-");
  EXPECT_EQ(Ini.ReadSectionValues(B),
            std::vector<std::string>{TrimBlanks(same ? A : B) + "=" + (same ? "1" : "2")});
  Ini.DeleteKey(A, B);
  EXPECT_EQ(Ini.ValueExists(A, A), !same);
  Ini.EraseSection(B);
  EXPECT_EQ(Ini.SectionExists(A), !same);
}

TEST(MemIniNames, EqualExactlyAsQtComparesWithoutCase) {
  TMemIniFile ini("");
  // every code point that has a case, against its other cases and its neighbour, alone and
  // beside ASCII letters of the other case
  size_t cased = 0;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (!IsScalar(c)) continue;
    const char32_t variants[] = {QChar::toLower(c), QChar::toUpper(c), QChar::toTitleCase(c),
                                 QChar::toCaseFolded(c), c + 1};
    if (variants[0] == c && variants[1] == c && variants[2] == c && variants[3] == c) continue;
    ++cased;
    for (char32_t v : variants) {
      if (!IsScalar(v) || v < 0x20) continue;
      ExpectJoinedExactlyWhenSame(ini, Utf8(c), Utf8(v));
      ExpectJoinedExactlyWhenSame(ini, "ab" + Utf8(c), "AB" + Utf8(v));
    }
  }
  EXPECT_GT(cased, 2000u) << "Qt knows the cases of far more";
  // every byte of the old code page that is no UTF-8 alone: against its UTF-8 spelling in each
  // case and against every other such byte, alone and behind ASCII letters of the other case
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const QString c = NameText(byte);
    ASSERT_EQ(c.size(), 1) << b;
    for (const QString& v : {c, c.toUpper(), c.toLower()}) {
      ExpectJoinedExactlyWhenSame(ini, byte, v.toStdString());
      ExpectJoinedExactlyWhenSame(ini, "ab" + byte, "AB" + v.toStdString());
    }
    for (int other = 0x80; other <= 0xFF; ++other) {
      ExpectJoinedExactlyWhenSame(ini, byte, std::string(1, static_cast<char>(other)));
      ExpectJoinedExactlyWhenSame(ini, "x" + byte, "X" + std::string(1, static_cast<char>(other)));
    }
  }
  // the odd ones by name, each spelling against every other
  for (const auto& group : kNameGroups)
    for (const std::string& a : group)
      for (const auto& others : kNameGroups)
        for (const std::string& b : others)
          ExpectJoinedExactlyWhenSame(ini, a, b);
}

// --- reads and changes against a model ---

const std::vector<std::string> kValues = {"1",   "zwei", "Gr\xC3\xBCn", "Gr\xFCn", "",
                                          "a=b", "x y",  "\xFF\xFE",    " 7 ",     "\x80 \x81"};

bool IsBlankLine(const std::string& Raw) {
  return TrimBlanks(Raw).empty();
}

// The content line by line, as the file has always laid it out, with a search through all lines
// for every name: sections in order, their lines in order, of equal names the first.
class TModel {
 public:
  void Parse(const std::string& Text) {
    FSections.assign(1, TSection{});
    FSections[0].HasHeader = false;
    TSection* current = &FSections[0];
    size_t pos = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < Text.size()) {
      const size_t end = std::min(Text.find_first_of("\r\n", pos), Text.size());
      const std::string raw = Text.substr(pos, end - pos);
      pos = end + 1;
      if (end < Text.size() && Text[end] == '\r' && pos < Text.size() && Text[pos] == '\n') ++pos;
      const std::string t = TrimBlanks(raw);
      if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        const std::string name = TrimBlanks(t.substr(1, t.size() - 2));
        current = Find(name);
        if (!current) current = &FSections.emplace_back(TSection{name, raw, true, {}});
        continue;
      }
      TLine line{raw, {}, 0};
      const size_t eq = raw.find('=');
      if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos) {
        line.Key = TrimBlanks(raw.substr(0, eq));
        line.ValueStart = raw.find_first_not_of(" \t", eq + 1);
        if (line.ValueStart == std::string::npos) line.ValueStart = raw.size();
      }
      current->Lines.push_back(line);
    }
  }

  void Write(const std::string& Section, const std::string& Key, const std::string& Value) {
    TSection* s = Find(Section);
    if (!s) {
      TSection& last = FSections.back();
      if ((last.HasHeader || !last.Lines.empty()) &&
          (last.Lines.empty() || !IsBlankLine(last.Lines.back().Raw)))
        last.Lines.push_back(TLine{});
      const std::string name = TrimBlanks(Section);
      s = &FSections.emplace_back(TSection{name, "[" + name + "]", true, {}});
    }
    if (TLine* k = FindKey(*s, Key)) {
      k->Raw = k->Raw.substr(0, k->ValueStart) + Value;
      return;
    }
    // after the last key, else after the last line that is not blank
    size_t at = 0;
    for (size_t i = 0; i < s->Lines.size(); ++i)
      if (!s->Lines[i].Key.empty()) at = i + 1;
    if (at == 0)
      for (size_t i = 0; i < s->Lines.size(); ++i)
        if (!IsBlankLine(s->Lines[i].Raw)) at = i + 1;
    const std::string key = TrimBlanks(Key);
    s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(at),
                    TLine{key + "=" + Value, key, key.size() + 1});
  }

  void DeleteKey(const std::string& Section, const std::string& Key) {
    if (TSection* s = Find(Section))
      std::erase_if(s->Lines, [&](const TLine& l) {
        return !l.Key.empty() && SameName(l.Key, TrimBlanks(Key));
      });
  }

  void Erase(const std::string& Section) {
    if (TSection* s = Find(Section)) FSections.erase(FSections.begin() + (s - FSections.data()));
  }

  std::vector<std::string> Sections() const {
    std::vector<std::string> names;
    for (size_t i = 1; i < FSections.size(); ++i)
      names.push_back(FSections[i].Name);
    return names;
  }

  std::vector<std::string> Values(const std::string& Section) {
    std::vector<std::string> values;
    if (TSection* s = Find(Section))
      for (const TLine& l : s->Lines)
        if (!l.Key.empty() && FindKey(*s, l.Key) == &l) values.push_back(l.Key + "=" + ValueOf(l));
    return values;
  }

  // the names of all key lines, in order
  std::vector<std::string> Keys(const std::string& Section) {
    std::vector<std::string> keys;
    if (TSection* s = Find(Section))
      for (const TLine& l : s->Lines)
        if (!l.Key.empty()) keys.push_back(l.Key);
    return keys;
  }

  bool HasSection(const std::string& Section) { return Find(Section) != nullptr; }

  std::string Read(const std::string& Section, const std::string& Key) {
    TSection* s = Find(Section);
    const TLine* k = s ? FindKey(*s, Key) : nullptr;
    return k ? ValueOf(*k) : "<keiner>";
  }

  std::string Text() const {
    std::string text;
    for (const TSection& s : FSections) {
      if (s.HasHeader) text += s.Header + "\r\n";
      for (const TLine& l : s.Lines)
        text += l.Raw + "\r\n";
    }
    return text;
  }

 private:
  struct TLine {
    std::string Raw;
    std::string Key;  // empty: no key
    size_t ValueStart = 0;
  };
  struct TSection {
    std::string Name;
    std::string Header;
    bool HasHeader = true;
    std::vector<TLine> Lines;
  };

  static std::string ValueOf(const TLine& L) { return TrimBlanks(L.Raw.substr(L.ValueStart)); }

  // the lines before the first section are no section's
  TSection* Find(const std::string& Name) {
    for (size_t i = 1; i < FSections.size(); ++i)
      if (SameName(FSections[i].Name, TrimBlanks(Name))) return &FSections[i];
    return nullptr;
  }
  static TLine* FindKey(TSection& S, const std::string& Name) {
    for (TLine& l : S.Lines)
      if (!l.Key.empty() && SameName(l.Key, TrimBlanks(Name))) return &l;
    return nullptr;
  }

  std::vector<TSection> FSections;
};

class TRandomContent {
 public:
  explicit TRandomContent(unsigned Seed) : FRng(Seed) {}

  size_t Below(size_t N) { return std::uniform_int_distribution<size_t>(0, N - 1)(FRng); }
  const std::string& Name() {
    const auto& group = kNameGroups[Below(kNameGroups.size())];
    return group[Below(group.size())];
  }
  const std::string& Value() { return kValues[Below(kValues.size())]; }

  // A hand-written-looking file: names in several spellings, named twice, comments, junk,
  // blank lines, keys before the first section, an empty section name.
  std::string File() {
    std::string text;
    const size_t lines = Below(60);
    for (size_t i = 0; i < lines; ++i) {
      switch (Below(10)) {
        case 0:
        case 1:
          text += (Below(2) ? "  [ " : "[") + Name() + (Below(2) ? " ]  " : "]");
          break;
        case 2:
          text += "; " + Name() + "=kommentar";
          break;
        case 3:
          text += Below(4) ? "" : (Below(2) ? "# x=1" : "[]");
          break;
        case 4:
          text += "eine Zeile ohne Zeichen";
          break;
        default:
          text += Name() + (Below(2) ? " = " : "=") + Value() + (Below(3) ? "" : "  ");
      }
      const char* const ends[] = {"\r\n", "\n", "\r"};
      text += ends[Below(3)];
    }
    return text;
  }

 private:
  std::mt19937 FRng;
};

// What every read of Ini gives and the text it would write, compared with Model; and a file read
// afresh from Ini's text reads the same (the lookups after changes agree with those built while
// reading).
void ExpectReads(TMemIniFile& Ini, TModel& Model, TRandomContent& Random) {
  const std::vector<std::string> sections = Ini.ReadSections();
  ASSERT_EQ(sections, Model.Sections());
  ASSERT_EQ(Ini.Text(), Model.Text());
  TMemIniFile again("");
  again.SetText(Ini.Text());
  EXPECT_EQ(again.ReadSections(), sections);
  for (const std::string& s : sections) {
    EXPECT_EQ(Ini.ReadSectionValues(s), Model.Values(s)) << s;
    EXPECT_EQ(again.ReadSectionValues(s), Model.Values(s)) << s;
    std::vector<std::string> keys;
    for (const std::string& v : Model.Values(s))
      keys.push_back(v.substr(0, v.find('=')));
    EXPECT_EQ(Ini.ReadSection(s), keys) << s;
  }
  for (int i = 0; i < 30; ++i) {
    const std::string section = Random.Name();
    const std::string key = Random.Name();
    const std::string expected = Model.Read(section, key);
    EXPECT_EQ(Ini.ReadString(section, key, "<keiner>"), expected) << section << "/" << key;
    EXPECT_EQ(again.ReadString(section, key, "<keiner>"), expected) << section << "/" << key;
    EXPECT_EQ(Ini.ValueExists(section, key), expected != "<keiner>") << section << "/" << key;
    EXPECT_EQ(Ini.SectionExists(section), Model.HasSection(section)) << section;
  }
}

TEST(MemIniNames, ReadsAndChangesAgreeWithTheModel) {
  TRandomContent random(20240511);
  TMemIniFile ini("");
  TModel model;
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    switch (random.Below(round % 50 == 0 ? 1 : 8)) {
      case 0: {
        const std::string text = random.File();
        ini.SetText(text);
        model.Parse(text);
        break;
      }
      case 1:
      case 2:
      case 3:
      case 4: {
        const std::string section = random.Name();
        const std::string key = random.Name();
        const std::string value = random.Value();
        ini.WriteString(section, key, value);
        model.Write(section, key, value);
        break;
      }
      case 5:
      case 6: {
        const std::string section = random.Name();
        // half the time one of the section's last two keys: where new keys go then moves up
        const std::vector<std::string> keys = model.Keys(section);
        const std::string key =
            keys.empty() || random.Below(2)
                ? random.Name()
                : keys[keys.size() - 1 - random.Below(std::min<size_t>(2, keys.size()))];
        ini.DeleteKey(section, key);
        model.DeleteKey(section, key);
        break;
      }
      default: {
        const std::string section = random.Name();
        ini.EraseSection(section);
        model.Erase(section);
      }
    }
    ExpectReads(ini, model, random);
    if (HasFatalFailure()) return;
  }
}

// --- growth ---

std::string Numbered(size_t I) {
  const std::string digits = std::to_string(I);
  return std::string(7 - std::min<size_t>(7, digits.size()), '0') + digits;
}

std::string SectionsText(size_t N, const std::string& Prefix) {
  std::string text;
  for (size_t i = 0; i < N; ++i)
    text += "[" + Prefix + Numbered(i) + "]\r\nFarbe=" + std::to_string(i) + "\r\n";
  return text;
}

std::string KeysText(size_t N) {
  std::string text = "[Farben]\r\n";
  for (size_t i = 0; i < N; ++i)
    text += "Farbe" + Numbered(i) + "=" + std::to_string(i) + "\r\n";
  return text;
}

// 32 times as many items at the large size: looking each name up among all before it, the time
// per item grew about as much; with the index it stays below 1.5.
TEST(MemIniNames, ReadingGrowsWithTheFileNotItsSquare) {
  const size_t small = 250;
  const size_t large = 8000;
  const struct {
    const char* Name;
    std::function<std::string(size_t)> Text;
    std::function<void(TMemIniFile&, size_t)> Read;
  } cases[] = {
      {"sections", [](size_t N) { return SectionsText(N, "Abschnitt"); },
       [](TMemIniFile& Ini, size_t N) {
         ASSERT_EQ(Ini.ReadSections().size(), N);
         ASSERT_EQ(Ini.ReadString("ABSCHNITT" + Numbered(N - 1), "farbe", ""),
                   std::to_string(N - 1));
       }},
      {"sections beyond ASCII", [](size_t N) { return SectionsText(N, "\xC3\xA4"); },
       [](TMemIniFile& Ini, size_t N) {
         ASSERT_EQ(Ini.ReadSections().size(), N);
         ASSERT_EQ(Ini.ReadString("\xC3\x84" + Numbered(N - 1), "farbe", ""),
                   std::to_string(N - 1));
       }},
      {"keys of a section, listed and each read", KeysText,
       [](TMemIniFile& Ini, size_t N) {
         ASSERT_EQ(Ini.ReadSectionValues("farben").size(), N);
         ASSERT_EQ(Ini.ReadSection("farben").size(), N);
         for (size_t i = 0; i < N; ++i)
           ASSERT_EQ(Ini.ReadString("Farben", "FARBE" + Numbered(i), ""), std::to_string(i));
       }},
  };
  for (const auto& c : cases) {
    const std::string texts[2] = {c.Text(small), c.Text(large)};
    const double ratio = PerItemTimeRatio(small, large, [&](size_t N) {
      TMemIniFile ini("");
      ini.SetText(texts[N == large]);
      c.Read(ini, N);
    });
    EXPECT_LT(ratio, 10.0) << c.Name << ": time per item at " << large << " against " << small;
  }
}

}  // namespace
