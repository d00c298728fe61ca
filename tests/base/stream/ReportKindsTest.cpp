/*
 * Checks the table that maps each TArtOfText kind to an image index, a label and a print class.
 * Image indexes map back to kinds, and unknown kinds and indexes fall back to rpText. The
 * print-class set holds one bit for each of the three classes.
 */
#include <gtest/gtest.h>

#include "base/stream/ReportPanel_GLOB.h"

namespace {

TEST(ReportKinds, ImageOfEachKindAndBack) {
  struct Case {
    TArtOfText Kind;
    int32_t Image;
    const char* Label;
    TPrintType Print;
  };
  // rpText is the only kind without an image (-1), so it is the only one whose round trip at 276
  // is skipped.
  const Case Cases[] = {{rpText, -1, "", pcInfo},
                        {rpInfo, 0, "[INFO]", pcInfo},
                        {rpWarning, 1, "[WARN]", pcWarning},
                        {rpError, 2, "[FEHL]", pcError},
                        {rpISY, 3, "", pcInfo}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Kind));
    EXPECT_EQ(GetImageArtOfText(C.Kind), C.Image);
    EXPECT_STREQ(ArtOfTextRow(C.Kind).sArtOfText, C.Label);
    EXPECT_EQ(ArtOfTextRow(C.Kind).prChoise, C.Print);
    if (C.Image >= 0) {
      EXPECT_EQ(GetArtOfText(C.Image), C.Kind);
    }
  }
}

TEST(ReportKinds, UnknownValuesFallBackToPlainText) {
  EXPECT_EQ(GetArtOfText(-1), rpText);
  EXPECT_EQ(GetArtOfText(7), rpText);
  EXPECT_EQ(GetImageArtOfText(static_cast<TArtOfText>(9)), -1);
  // Kind 9 is not in the table, and its row is the rpText row.
  EXPECT_EQ(ArtOfTextRow(static_cast<TArtOfText>(9)).aArtOfText, rpText);
}

TEST(ReportKinds, PrintSetIsOneByteOfThreeBits) {
  TPrintTypeSet Set = TPrintTypeSet::All();
  EXPECT_EQ(Set.Bits(), 7);
  Set.Exclude(pcWarning);
  EXPECT_EQ(Set.Bits(), 5);
  EXPECT_TRUE(Set.Contains(pcInfo));
  EXPECT_FALSE(Set.Contains(pcWarning));
  EXPECT_TRUE(Set.Contains(pcError));
  // 0xFF keeps only the low three bits, so Bits() gives 7.
  EXPECT_EQ(TPrintTypeSet(0xFF).Bits(), 7);  // bits above the three classes are dropped
}

}  // namespace
