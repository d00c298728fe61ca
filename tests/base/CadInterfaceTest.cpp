/*
 * Checks the C-style helpers from cadinterface.h: the fixed tolerance of the float comparisons,
 * the combined "all formats" entry that Set_FilterAll puts in front of a file filter, the
 * size-query convention of the path getters, and the routine-name prefix that ReportError adds.
 * Reports go to the test capture sink, which the ReportError test clears before and after so that
 * it neither sees nor leaves texts from other tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/core/cadinterface.h"
#include "platform/system/ProgramPath.h"
#include "tests/support/CaptureSink.h"

TEST(FloatCompare, ToleranceIsStrict) {
  struct Case {
    double x;
    bool zero;
  };
  // The bound is strict: 9.99e-11 still counts as zero, but 1e-10 itself does not, and -0.0
  // behaves like 0.0.
  const Case cases[] = {{0.0, true},      {1e-10, false}, {-1e-10, false}, {-9.9e-11, true},
                        {9.99e-11, true}, {1e-9, false},  {-0.0, true}};
  for (const Case& c : cases)
    EXPECT_EQ(FloatIsZero(c.x), c.zero) << c.x;
  // 0.1 + 0.2 misses 0.3 by about 5.5e-17, far inside the tolerance, while 2e-10 lies outside it.
  EXPECT_TRUE(FloatEquals(0.1 + 0.2, 0.3));
  EXPECT_FALSE(FloatEquals(1.0, 1.0 + 2e-10));
}

TEST(SetFilterAll, BuildsOneEntryForAllFormats) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::string bmpJpg = "Bitmap (*.BMP)|*.BMP|JPEG (*.jpg)|*.jpg|Alle Dateien (*.*)|*.*";
  const std::string allEntry = "Alle unterstützten Formate (*.bmp), (*.jpg) |*.bmp;*.jpg|";
  // The combined entry appears only when there are at least two patterns besides "*.*". It is
  // built from the parenthesised patterns in order, and an existing combined entry is replaced
  // rather than added again.
  const Case cases[] = {
      {"empty", "", ""},
      {"one entry", "Text (*.txt)|*.txt", "Text (*.txt)|*.txt"},
      {"one entry and *.*", "Text (*.txt)|*.txt|Alle (*.*)|*.*",
       "Text (*.txt)|*.txt|Alle (*.*)|*.*"},
      {"two entries and *.*", bmpJpg, allEntry + bmpJpg},
      {"second call replaces the first entry", allEntry + bmpJpg, allEntry + bmpJpg},
      {"duplicates kept", "A (*.a)|*.a|B (*.a)|*.a",
       "Alle unterstützten Formate (*.a), (*.a) |*.a;*.a|A (*.a)|*.a|B (*.a)|*.a"},
      {"no parentheses", "Text|*.txt", "Text|*.txt"},
      // "(" and ")" are searched independently: a stray ")" pairs each "(" with an earlier ")"
      {"stray closing parenthesis", ")x(*.a)|*.a|(*.b)", ")x(*.a)|*.a|(*.b)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Set_FilterAll(c.in), c.out) << c.name;
  // Running the function on its own result gives the same text, so repeated calls never stack
  // entries.
  EXPECT_EQ(Set_FilterAll(Set_FilterAll(bmpJpg)), allEntry + bmpJpg);
}

TEST(ApplPaths, CBufferConvention) {
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(dir.back(), '/');

  // A null buffer only asks for the size, terminator included; for example a 7-character directory
  // gives 8.
  int32_t need = ApplGetMainPath(nullptr);
  EXPECT_EQ(need, static_cast<int32_t>(dir.size() + 1));
  // The buffer is prefilled with 'x', so a missing terminator would show up in the string
  // comparison below.
  std::vector<char> buf(static_cast<size_t>(need), 'x');
  EXPECT_EQ(ApplGetMainPath(buf.data()), need);
  EXPECT_EQ(std::string(buf.data()), dir);

  int32_t needPattern = ApplGetPatternPath(nullptr);
  // "Template/" adds 9 characters to the directory, plus 1 for the terminator.
  EXPECT_EQ(needPattern, static_cast<int32_t>(dir.size() + 9 + 1));
  std::vector<char> pattern(static_cast<size_t>(needPattern), 'x');
  ApplGetPatternPath(pattern.data());
  EXPECT_EQ(std::string(pattern.data()), dir + "Template/");
}

TEST(ReportError, PrefixesTheRoutineName) {
  ClearCapturedReports();
  // The expected text is the routine name, then ": ", then the exception's message.
  ReportError("TRechnerModulContainer.CanStartModul", std::runtime_error("kaputt"));
  ASSERT_EQ(CapturedTexts(),
            std::vector<std::string>{"TRechnerModulContainer.CanStartModul: kaputt"});
  ClearCapturedReports();
}
