/*
 * Looks up ArtOfTextTable by kind or by image index with linear scans that take the first matching
 * row, falling back to the rpText row or rpText when no row matches.
 */
#include "base/stream/ReportPanel_GLOB.h"

int32_t GetImageArtOfText(TArtOfText ArtOfText) {
  for (const TRecArtOfText& Row : ArtOfTextTable)
    if (Row.aArtOfText == ArtOfText) return Row.iArtOfText;
  return -1;
}

TArtOfText GetArtOfText(int32_t ImageIndex) {
  for (const TRecArtOfText& Row : ArtOfTextTable)
    if (Row.iArtOfText == ImageIndex) return Row.aArtOfText;
  return rpText;
}

const TRecArtOfText& ArtOfTextRow(TArtOfText ArtOfText) {
  for (const TRecArtOfText& Row : ArtOfTextTable)
    if (Row.aArtOfText == ArtOfText) return Row;
  return ArtOfTextTable[0];
}
