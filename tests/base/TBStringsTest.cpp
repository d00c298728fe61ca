/*
 * Tests the string helpers in TBStrings.h. One part is a ring of PCharRingSize stored C strings
 * whose pointers stay valid until their slot is used again. The others are conversions between
 * QString, std::string, UTF-16 and C pointers; C-string primitives; and UTF-8 helpers for
 * truncating, counting, case-insensitive comparison and line splitting.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/TBStrings.h"

TEST(PCharRing, PointerLivesUntilTheSlotComesRoundAgain) {
  // ToPAnsiChar keeps its result in the ring, in the slot just before the one that "marker" gets.
  const char* p = ToPAnsiChar(QStringLiteral("gehalten"));
  int32_t slot = PCharRingStore("marker");
  // That is the previous slot, wrapping from 0 to the last index.
  int32_t held = slot == 0 ? PCharRingSize - 1 : slot - 1;
  ASSERT_STREQ(PCharRingSlot(held), "gehalten");
  ASSERT_EQ(PCharRingSlot(held), p);

  // "marker" was the first later store; 99,997 more make 99,998
  for (int i = 0; i < PCharRingSize - 2; ++i)
    PCharRingStore("x");
  EXPECT_STREQ(p, "gehalten");
  int32_t last = PCharRingStore("überschrieben");  // the 99,999th
  EXPECT_EQ(last, held);
  EXPECT_STREQ(PCharRingSlot(held), "überschrieben");
}

TEST(PCharRing, SlotsAdvanceByOneAndWrapToZero) {
  int32_t prev = PCharRingStore("a");
  bool sawZero = false;
  // PCharRingSize stores in a row must pass through slot 0 at least once.
  for (int i = 0; i < PCharRingSize; ++i) {
    int32_t s = PCharRingStore("b");
    EXPECT_EQ(s, (prev + 1) % PCharRingSize);
    sawZero |= s == 0;
    prev = s;
  }
  EXPECT_TRUE(sawZero);
  // Indexes outside the ring give nullptr.
  EXPECT_EQ(PCharRingSlot(-1), nullptr);
  EXPECT_EQ(PCharRingSlot(PCharRingSize), nullptr);
}

TEST(Conversions, RoundTripsAndEmptyIsNeverNull) {
  // An empty QString still gives a pointer to "", never null.
  const char* empty = ToPAnsiChar(QString());
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  ASSERT_NE(AnsiPChar(std::string()), nullptr);
  EXPECT_STREQ(AnsiPChar(std::string()), "");

  const QString text = QStringLiteral("Größe äöü ß €");
  EXPECT_STREQ(ToPAnsiChar(text), "Größe äöü ß €");
  // Round-tripping through the narrow form leaves umlauts and € unchanged.
  EXPECT_EQ(AnsiToUnicode(UnicodeToAnsi(text)), text);
  EXPECT_STREQ(PWideToPAnsiChar(u"Büro"), "Büro");
  EXPECT_EQ(PWideToAnsi(nullptr), "");
  EXPECT_EQ(QString::fromUtf16(AnsiToPWideChar("Straße")), QStringLiteral("Straße"));

  std::string s = "gleich";
  EXPECT_EQ(AnsiPChar(s), s.c_str());  // no copy
}

TEST(Conversions, WidePointerOutlivesLaterCalls) {
  // The wide pointer is still intact after ten later conversions.
  const char16_t* first = AnsiToPWideChar("eins");
  for (int i = 0; i < 10; ++i)
    AnsiToPWideChar("andere");
  EXPECT_EQ(QString::fromUtf16(first), QStringLiteral("eins"));
}

TEST(CStringPrimitives, BehaveLikeTheirPlatformCounterparts) {
  char* copy = PCharNew("abc");
  EXPECT_STREQ(copy, "abc");
  PCharDispose(copy);
  EXPECT_EQ(PCharNew(nullptr), nullptr);
  PCharDispose(nullptr);

  EXPECT_EQ(PCharLen("Größe"), 7);  // bytes
  EXPECT_EQ(PCharLen(nullptr), 0);
  EXPECT_EQ(PCharToAnsi(nullptr), "");

  struct Cmp {
    const char* a;
    const char* b;
    int ordinal;
    int noCase3;
  };
  // The ordinal comparison works on bytes, so "ABC" sorts before "abc"; results are reduced to -1,
  // 0 or 1. The case-insensitive variant compares only 3 characters, so "abcX" and "ABCy" count as
  // equal.
  const Cmp cmps[] = {{"abc", "abd", -1, -1}, {"ABC", "abc", -1, 0}, {"abcX", "ABCy", 1, 0},
                      {"b", "a", 1, 1},       {"", "", 0, 0},        {"abc", "abc", 0, 0}};
  for (const Cmp& c : cmps) {
    EXPECT_EQ(PCharCompare(c.a, c.b), c.ordinal) << c.a << " " << c.b;
    EXPECT_EQ(PCharCompareNoCaseMax(c.a, c.b, 3), c.noCase3) << c.a << " " << c.b;
  }

  char buf[16];
  // The buffer is prefilled so that a missing terminator would show; both copy functions return
  // the destination.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(PCharCopy(buf, "hallo"), buf);
  EXPECT_STREQ(buf, "hallo");
  EXPECT_EQ(AnsiToPCharBuf(buf, "welt"), buf);
  EXPECT_STREQ(buf, "welt");
}

TEST(CStringPrimitives, ByteTypeOfUtf8) {
  const char* s = "aü€";  // a, C3 BC, E2 82 AC
  const TMbcsByteType expected[] = {mbSingleByte, mbLeadByte,  mbTrailByte,
                                    mbLeadByte,   mbTrailByte, mbTrailByte};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(AnsiByteType(s, i), expected[i]) << i;
}

TEST(CStringPrimitives, LocaleComparison) {
  EXPECT_EQ(CompareAnsiLocale("a", "b"), -1);
  EXPECT_EQ(CompareAnsiLocale("b", "a"), 1);
  EXPECT_EQ(CompareAnsiLocale("gleich", "gleich"), 0);
  // The two spellings differ only in case, so they are equal without case and different with it.
  EXPECT_EQ(CompareAnsiLocaleNoCase("ÄPFEL", "äpfel"), 0);
  EXPECT_NE(CompareAnsiLocale("ÄPFEL", "äpfel"), 0);
  // An umlaut goes with its base letter (the German order also under the C locale).
  EXPECT_EQ(CompareAnsiLocaleNoCase("aluminium", "Ärger"), -1);
  EXPECT_EQ(CompareAnsiLocaleNoCase("Ärger", "Beton"), -1);
  EXPECT_EQ(CompareAnsiLocale("Öl", "zink"), -1);
  EXPECT_EQ(CompareAnsiLocaleNoCase("zink", "Öl"), 1);
}

TEST(Extensions, DotHandling) {
  struct Case {
    const char* in;
    const char* withDot;
    const char* withoutDot;
  };
  // A dot is added only when the text does not already start with one, and only one leading dot is
  // removed: "..txt" becomes ".txt", and "t.xt" gets a dot in front.
  const Case cases[] = {{"", "", ""},
                        {"txt", ".txt", "txt"},
                        {".txt", ".txt", "txt"},
                        {"..txt", "..txt", ".txt"},
                        {"t.xt", ".t.xt", "t.xt"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ExtWithDot(c.in), c.withDot) << c.in;
    EXPECT_EQ(ExtWithoutDot(c.in), c.withoutDot) << c.in;
  }
}

TEST(Utf8Left, NeverSplitsASequence) {
  // The count is in characters: "Büro-Rechner" has 12 characters but 13 bytes, and "äö" takes 4
  // bytes.
  EXPECT_EQ(Utf8Left("Büro-Rechner-01", 12), "Büro-Rechner");
  EXPECT_EQ(Utf8Left("äöü", 2), "äö");
  EXPECT_EQ(Utf8Left("kurz", 12), "kurz");
  EXPECT_EQ(Utf8Left("abc", 0), "");
}

// Case variants are equal, any other pair of byte strings is not: invalid UTF-8 never decays
// into a replacement character that two different names would share.
TEST(SameTextNoCase, OnlyCaseVariantsAreEqual) {
  struct Case {
    std::string a, b;
    bool same;
    const char* why;
  };
  const Case cases[] = {
      {"PC-01", "pc-01", true, "ASCII"},
      {"PC-01", "PC-02", false, "ASCII, other text"},
      {"PC", "PC1", false, "a prefix"},
      {"", "", true, "empty"},
      {"", "a", false, "empty and not"},
      {"BÜRO", "büro", true, "umlaut"},
      {"Straße", "STRASSE", false, "simple folding: ß stays one letter"},
      {"\u1E9E", "ß", true, "capital sharp s, 3 bytes against 2"},
      {"\u212A", "k", true, "Kelvin sign against ASCII"},
      {"\u03A3", "\u03C2", true, "Greek sigma and final sigma"},
      {"\U00010400", "\U00010428", true, "four-byte sequence"},
      {"B\xfcro", "B\xe4ro", false, "two invalid bytes"},
      {"B\xfcro", "b\xfcro", true, "ASCII case around an invalid byte"},
      {"B\xfcro", "B\xdcro", false, "invalid bytes are not folded as Latin-1"},
      {"B\xfcro", "B\xef\xbf\xbdro", false, "an invalid byte is not U+FFFD"},
      {"Büro\xff", "BÜRO\xff", true, "valid and invalid mixed"},
      {"Büro\xff", "BÜRO\xfe", false, "valid and invalid mixed, other byte"},
      {"\xc1\x81", "a", false, "overlong form of A"},
      {"\xe0\x81\x81", "a", false, "overlong form of A in three bytes"},
      {"\xf0\x80\x81\x81", "a", false, "overlong form of A in four bytes"},
      {"\xc1\x81", "\xc1\x81", true, "overlong form, same bytes"},
      {"\xc3", "\xc3\xa4", false, "truncated sequence"},
      {"\xe2\x84Z", "\xe2\x84z", true, "truncated sequence before ASCII"},
      {"\xed\xa0\x80", "\xed\xa0\x81", false, "surrogates"},
      {"\xf4\x90\x80\x80", "\xf4\x90\x80\x81", false, "above U+10FFFF"},
      {"\xf4\x90\x82\x80", "\x80", false, "above U+10FFFF, against a lone byte"},
  };
  for (const Case& c : cases) {
    // copies exactly as long as the texts, with no terminator: a read past the end is one
    const std::vector<char> a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
    const std::string_view va(a.data(), a.size()), vb(b.data(), b.size());
    // Both orders are checked, because the comparison must be symmetric.
    EXPECT_EQ(SameTextNoCase(va, vb), c.same) << c.why;
    EXPECT_EQ(SameTextNoCase(vb, va), c.same) << c.why << ", the other way round";
  }
}

TEST(Utf8Length, CountsCharactersNotBytes) {
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("abc"), 3u);
  EXPECT_EQ(Utf8Length("Größe"), 5u);
  EXPECT_EQ(Utf8Length("\xE2\x82\xAC"), 1u);  // one three-byte character
}

TEST(SplitLines, EachBreakKindEndsOneLine) {
  struct Case {
    const char* Text;
    std::vector<std::string> Lines;
  };
  // CR LF counts as one break, while LF followed by CR counts as two; two CR LF pairs give two
  // empty lines.
  const Case cases[] = {
      {"", {}},
      {"eins", {"eins"}},
      {"eins\r\nzwei", {"eins", "zwei"}},
      {"eins\nzwei", {"eins", "zwei"}},
      {"eins\rzwei", {"eins", "zwei"}},
      {"eins\r\n", {"eins"}},                  // a break at the end starts no line
      {"eins\n\rzwei", {"eins", "", "zwei"}},  // LF then CR are two breaks
      {"\r\n\r\n", {"", ""}},
      {"a\r\rb", {"a", "", "b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitLines(c.Text), c.Lines) << c.Text;
}
