// Truth words, colours, wildcards and key filters.

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "base/core/TBConvert.h"
#include "tests/base/convert/ConvertFixture.h"

namespace {

// Words are matched whole and in any case: ja, j, yes, y, x, 1, true and wahr. Blanks around the
// word, extra characters, other words or a null pointer give false. BoolToText writes lower-case
// words that StrToBoolWords reads back.
TEST_F(ConvertTest, StrToBoolWords) {
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {
      {"ja", true},    {"JA", true},   {"Ja", true},   {"j", true},    {"Yes", true},
      {"yEs", true},   {"y", true},    {"X", true},    {"x", true},    {"1", true},
      {"true", true},  {"TRUE", true}, {"wahr", true}, {"WAHR", true}, {"nein", false},
      {"0", false},    {" ja", false}, {"ja ", false}, {"", false},    {"false", false},
      {"yes!", false}, {"11", false},  {"jaa", false}, {"ä", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrToBoolWords(c.text), c.value) << "'" << c.text << "'";
  EXPECT_FALSE(StrToBoolWords(nullptr));
  EXPECT_EQ(BoolToText(true), "true");
  EXPECT_EQ(BoolToText(false), "false");
  EXPECT_TRUE(StrToBoolWords(BoolToText(true).c_str()));
}

// Red is the low byte, green the second and blue the third: 0x00332211 gives R=17 (0x11), G=34
// (0x22) and B=51 (0x33). The top byte of 0x7FFFFFFF does not show in the text.
TEST_F(ConvertTest, ColorTexts) {
  struct Case {
    int32_t color;
    const char* text;
  };
  const Case cases[] = {
      {0x00332211, "R=17;G=34;B=51"},    {-0x00332211, "R=17;G=34;B=51"},  // negated first
      {0x7FFFFFFF, "R=255;G=255;B=255"}, {INT32_MIN, "R=0;G=0;B=0"},      {0, "R=0;G=0;B=0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorToRGBStr(c.color), c.text) << c.color;
}

// Keys may come in any order or be left out, and a missing key counts 0. Each value keeps only its
// low byte, so 300 gives 44 and -1 gives 255. A value that is no number counts 0, and fractions
// round half to even, so 1,5 and 2,5 both give 2. A text with no upper-case key is read as a plain
// integer, so -2147483647 gives 0.
TEST_F(ConvertTest, StrToColorRGB) {
  struct Case {
    const char* locale;
    const char* text;
    bool ok;
    int32_t color;
  };
  const Case cases[] = {
      {"de_DE", "R=17;G=34;B=51", true, 0x00332211},
      {"de_DE", "B=51;R=17", true, 0x00330011},
      {"de_DE", "G=1", true, 0x00000100},
      {"de_DE", "R=300;G=0;B=0", true, 300 & 0xFF},
      {"de_DE", "R=-1", true, 0xFF},
      {"de_DE", "R=x;G=2", true, 0x00000200},
      {"de_DE", "R=1,5;G=2,5", true, 0x00000202},
      {"en_US", "R=1.5;G=2.5", true, 0x00000202},
      {"de_DE", "255", true, 255},
      {"de_DE", "16777215", true, 16777215},
      {"de_DE", "-2147483647", true, 0},
      {"de_DE", "r=1", false, 0},  // keys are upper case: a plain number that is none
      {"de_DE", "abc", false, 0},
      {"de_DE", "", false, 0},
  };
  for (const Case& c : cases) {
    Pin(c.locale);
    int32_t color = -5;
    EXPECT_EQ(StrToColorRGB(c.text, color), c.ok) << c.locale << " " << c.text;
    EXPECT_EQ(color, c.color) << c.locale << " " << c.text;
  }
  int32_t color = -5;
  EXPECT_FALSE(StrToColorRGB(nullptr, color));
  EXPECT_EQ(color, 0);
  // round trip
  for (int32_t c : {0x00000000, 0x00FFFFFF, 0x0080FF01, 0x00123456}) {
    int32_t back = -1;
    ASSERT_TRUE(StrToColorRGB(ColorToRGBStr(c).c_str(), back));
    EXPECT_EQ(back, c);
  }
}

// The value after the key ends at ';', and blanks around it are allowed. A missing key, empty
// text, empty key or non-numeric value gives 0, and 1,5 rounds to 2 under the fixture's German
// settings.
TEST_F(ConvertTest, GetColorComponent) {
  struct Case {
    const char* text;
    const char* key;
    int32_t value;
  };
  const Case cases[] = {
      {"R=17;G=34;B=51", "R=", 17},
      {"R=17;G=34;B=51", "G=", 34},
      {"R=17;G=34;B=51", "B=", 51},
      {"R=17", "B=", 0},
      {"R=abc;G=1", "R=", 0},
      {"G=1,5", "G=", 2},
      {"R=", "R=", 0},
      {"R= 7 ;", "R=", 7},
      {"", "R=", 0},
      {"R=1", "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetColorComponent(c.text, c.key), c.value) << c.text << " " << c.key;
}

// One row: the pattern, the text, the case flag, and the pattern and text that ResolveWildcards
// must leave behind.
struct WildCase {
  const char* pattern;
  const char* text;
  bool caseSensitive;
  const char* newPattern;
  const char* newText;
};

// The text is cut to what the pattern's literal part is compared with. A trailing star keeps as
// many leading characters as the word before it, and a leading star keeps an equally long tail.
// With a star on both sides, the text is cut at the word's first occurrence, or from its first
// character when the word is missing. Each '?' then replaces the whole character at its position,
// multi-byte ones included.
const WildCase kWildCases[] = {
    {"ab*", "abcdef", false, "ab", "ab"},
    {"?b", "xb", false, "?b", "?b"},
    {"abcdefgh*", "abc", false, "abcdefgh*", "abc"},  // too short: both unchanged
    {"?bcd", "abc", false, "?bcd", "?bc"},
    {"plain", "text", false, "plain", "text"},
    {"*", "xyz", false, "xyz", "xyz"},
    {"*", "", false, "", ""},
    {"*def", "abcdef", false, "def", "def"},
    {"*def", "abcdeg", false, "def", "deg"},
    {"a*f", "abcdef", false, "af", "af"},
    {"a*c*e", "abcde", false, "ac*e", "acde"},  // only the first star splits
    {"*cd*", "abcdef", false, "cd", "cd"},
    {"*CD*", "abcdef", false, "CD", "cd"},
    {"*CD*", "abcdef", true, "CD", "ab"},  // not found: from the first character
    {"*c?*", "abc?ef", false, "c?", "c?"},
    {"*c?*", "abcdef", false, "c?", "a?"},  // the word is searched as it stands
    {"ab?d*", "abcdef", false, "ab?d", "ab?d"},
    {"?ä", "xä", false, "?ä", "?ä"},
    {"*ä*", "Bär", false, "ä", "ä"},
    {"ä*", "äpfel", false, "ä", "ä"},
    {"*l", "äpfel", false, "l", "l"},
    {"?", "ä", false, "?", "?"},
};

TEST(ConvertWildcards, ResolveWildcards) {
  for (const WildCase& c : kWildCases) {
    std::string pattern = c.pattern, text = c.text;
    ResolveWildcards(pattern, text, c.caseSensitive);
    EXPECT_EQ(pattern, c.newPattern) << c.pattern << " / " << c.text;
    EXPECT_EQ(text, c.newText) << c.pattern << " / " << c.text;
  }
}

// Judges a resolved pair: byte equality when case-sensitive, otherwise QString's case-insensitive
// comparison, so that A? and a? count as equal.
bool SameText(const std::string& a, const std::string& b, bool caseSensitive) {
  return caseSensitive
             ? a == b
             : QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

TEST(ConvertWildcards, StarHeavyPatternMatchesTextsHoldingTheWord) {
  // "**a**?*" is star-word-star with the word "a?": a text holding "a?" matches (the "?" of the
  // word stands for itself in the search); a text without it is compared from its first
  // character, where "a" and any character fit
  // built in one string (g++ 12 warns falsely about a concatenation of temporaries this long)
  auto framed = [](const char* Middle) {
    // The word sits after 10000 x's and before 10000 z's, so the search has to run deep into a
    // long text.
    std::string s(10000, 'x');
    s += Middle;
    s.append(10000, 'z');
    return s;
  };
  const std::string longWith = framed("a?");
  const std::string longWithout = framed("ab");
  struct Case {
    std::string text;
    bool caseSensitive;
    bool match;
  };
  // "ab" matches because, without a? in it, the first two characters are compared and '?' takes
  // the b. "A?" matches only when the comparison ignores case.
  const Case cases[] = {
      {"", false, false},     {"a", false, false},     {"a?", false, true},
      {"?a", false, false},   {"xa?y", false, true},   {"xaby", false, false},
      {"ab", false, true},    {longWith, false, true}, {longWithout, false, false},
      {"äa?ä", false, true},  {"A?", false, true},     {"A?", true, false},
      {longWith, true, true}, {"xA?", true, false},
  };
  for (const Case& c : cases) {
    std::string pattern = "**a**?*", text = c.text;
    ResolveWildcards(pattern, text, c.caseSensitive);
    EXPECT_EQ(SameText(pattern, text, c.caseSensitive), c.match)
        << c.text.substr(0, 20) << " " << c.caseSensitive;
  }
}

// Every pattern of up to five characters over "*", "?", "a", "ä" against texts of up to six: never
// a fault (the sanitizer build checks the reads), and whole characters only.
TEST(ConvertWildcards, AnyPatternIsSafe) {
  const std::vector<std::string> alphabet = {"*", "?", "a", "ä"};
  std::vector<std::string> patterns = {""};
  // Builds every pattern of length 0 to 5, level by level: [from, to) holds the previous length,
  // and each entry is extended by every alphabet entry. That gives 1+4+16+64+256+1024 = 1365
  // patterns.
  for (size_t len = 0, from = 0; len < 5; ++len) {
    size_t to = patterns.size();
    for (size_t k = from; k < to; ++k)
      for (const std::string& c : alphabet)
        patterns.push_back(patterns[k] + c);
    from = to;
  }
  const std::string texts[] = {"", "a", "ä", "aa", "äa", "abc", "aäaäa", "xxxxxx", "A?*", "\xC3"};
  for (const std::string& p : patterns)
    for (const std::string& t : texts)
      for (bool caseSensitive : {false, true}) {
        std::string pattern = p, text = t;
        ResolveWildcards(pattern, text, caseSensitive);
        // a prefix and a tail of the text at most, never a part of a character
        ASSERT_LE(text.size(), 2 * t.size()) << p << " / " << t;
        // Round-tripping through QString must leave the result unchanged, which shows no character
        // was split. The text \xC3 is exempt because it is not a whole UTF-8 character on its own.
        if (t != "\xC3") {
          ASSERT_EQ(QString::fromUtf8(text).toUtf8().toStdString(), text) << p << " / " << t;
        }
        // Without a star the pattern itself is never rewritten, though a '?' may still change the
        // text.
        if (p.find('*') == std::string::npos) {
          ASSERT_EQ(pattern, p);
        }
      }
}

// Digits and backspace (8) pass the digit filter, and every other key becomes 0. The decimal
// filter also lets '-' through and turns both '.' and ',' into the pinned locale's decimal
// separator. Letters, blank, '+', Enter (13) and non-ASCII keys such as ä and 0x0661 are dropped
// by both filters.
TEST_F(ConvertTest, KeyFilters) {
  struct Case {
    char16_t key;
    char16_t digits;
    char16_t decimalGerman;
    char16_t decimalEnglish;
  };
  const Case cases[] = {
      {u'0', u'0', u'0', u'0'}, {u'9', u'9', u'9', u'9'}, {8, 8, 8, 8},      {u'-', 0, u'-', u'-'},
      {u'.', 0, u',', u'.'},    {u',', 0, u',', u'.'},    {u'a', 0, 0, 0},   {u' ', 0, 0, 0},
      {u'ä', 0, 0, 0},          {u'+', 0, 0, 0},          {0x0661, 0, 0, 0}, {13, 0, 0, 0},
  };
  for (const Case& c : cases) {
    char16_t key = c.key;
    KeyFilterDigits(key);
    EXPECT_EQ(key, c.digits) << int(c.key);
    Pin("de_DE");
    key = c.key;
    KeyFilterDecimal(key);
    EXPECT_EQ(key, c.decimalGerman) << int(c.key);
    Pin("en_US");
    key = c.key;
    KeyFilterDecimal(key);
    EXPECT_EQ(key, c.decimalEnglish) << int(c.key);
  }
}

}  // namespace
