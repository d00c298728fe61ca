// Finding sections and keys by name: which names are equal (Qt's case-insensitive compare, as
// the file has always compared them), what reads and changes give against a model of the
// content, and that reading a file grows with its size, not with its square.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/core/zolmMeminifiles.h"
#include "tests/support/Growth.h"

namespace {

// Equal names as the file has always compared them.
bool SameName(const std::string& A, const std::string& B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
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
// BMP, and bytes that are no UTF-8 (Qt reads them as U+FFFD).
const std::vector<std::vector<std::string>> kNameGroups = {
    {"Farbe", "FARBE", "farbe", " Farbe "},
    {"\xC3\x84pfel", "\xC3\xA4pfel", "\xC3\x84PFEL"},
    {"Ma\xC3\x9F", "MA\xE1\xBA\x9E", "MASS"},
    {"k", "K", "\xE2\x84\xAA"},
    {"\xCF\x83", "\xCE\xA3", "\xCF\x82"},
    {"i", "I", "\xC4\xB0", "\xC4\xB1"},
    {"\xFF", "\xFE", "\xC3", "\xED\xA0\x80", "\xEF\xBF\xBD"},
    {"a\xFF", "A\xFE"},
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
  // the odd ones by name, each spelling against every other
  for (const auto& group : kNameGroups)
    for (const std::string& a : group)
      for (const auto& others : kNameGroups)
        for (const std::string& b : others)
          ExpectJoinedExactlyWhenSame(ini, a, b);
}

// --- reads and changes against a model ---

const std::vector<std::string> kValues = {"1", "zwei", "Gr\xC3\xBCn", "", "a=b", "x y"};

// The content as reads see it: sections in order, their keys in order, of equal names the first.
class TModel {
 public:
  struct TKey {
    std::string Name, Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TKey> Keys;
  };

  void Parse(const std::string& Text) {
    FSections.clear();
    TSection* current = nullptr;  // keys before the first section are no section's
    size_t pos = 0;
    while (pos < Text.size()) {
      const size_t end = std::min(Text.find_first_of("\r\n", pos), Text.size());
      const std::string raw = Text.substr(pos, end - pos);
      pos = end + 1;
      if (end < Text.size() && Text[end] == '\r' && pos < Text.size() && Text[pos] == '\n') ++pos;
      const std::string t = TrimBlanks(raw);
      if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        const std::string name = TrimBlanks(t.substr(1, t.size() - 2));
        current = Find(name);
        if (!current) current = &FSections.emplace_back(TSection{name, {}});
        continue;
      }
      const size_t eq = raw.find('=');
      if (!current || t.empty() || t[0] == ';' || t[0] == '#' || eq == std::string::npos) continue;
      const std::string key = TrimBlanks(raw.substr(0, eq));
      if (!key.empty() && !FindKey(*current, key))
        current->Keys.push_back({key, TrimBlanks(raw.substr(eq + 1))});
    }
  }

  void Write(const std::string& Section, const std::string& Key, const std::string& Value) {
    TSection* s = Find(Section);
    if (!s) s = &FSections.emplace_back(TSection{TrimBlanks(Section), {}});
    if (TKey* k = FindKey(*s, Key))
      k->Value = TrimBlanks(Value);
    else
      s->Keys.push_back({TrimBlanks(Key), TrimBlanks(Value)});
  }

  void DeleteKey(const std::string& Section, const std::string& Key) {
    if (TSection* s = Find(Section))
      std::erase_if(s->Keys, [&](const TKey& k) { return SameName(k.Name, TrimBlanks(Key)); });
  }

  void Erase(const std::string& Section) {
    std::erase_if(FSections,
                  [&](const TSection& s) { return SameName(s.Name, TrimBlanks(Section)); });
  }

  std::vector<std::string> Sections() const {
    std::vector<std::string> names;
    for (const TSection& s : FSections)
      names.push_back(s.Name);
    return names;
  }

  std::vector<std::string> Values(const std::string& Section) {
    std::vector<std::string> values;
    if (const TSection* s = Find(Section))
      for (const TKey& k : s->Keys)
        values.push_back(k.Name + "=" + k.Value);
    return values;
  }

  bool HasSection(const std::string& Section) { return Find(Section) != nullptr; }

  std::string Read(const std::string& Section, const std::string& Key) {
    TSection* s = Find(Section);
    const TKey* k = s ? FindKey(*s, Key) : nullptr;
    return k ? k->Value : "<keiner>";
  }

 private:
  TSection* Find(const std::string& Name) {
    for (TSection& s : FSections)
      if (SameName(s.Name, TrimBlanks(Name))) return &s;
    return nullptr;
  }
  static TKey* FindKey(TSection& S, const std::string& Name) {
    for (TKey& k : S.Keys)
      if (SameName(k.Name, TrimBlanks(Name))) return &k;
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

// What every read of Ini gives, compared with Model; and a file read afresh from Ini's text reads
// the same (the lookups after changes agree with those built while reading).
void ExpectReads(TMemIniFile& Ini, TModel& Model, TRandomContent& Random) {
  const std::vector<std::string> sections = Ini.ReadSections();
  ASSERT_EQ(sections, Model.Sections());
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
  for (int round = 0; round < 400; ++round) {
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
        const std::string key = random.Name();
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
