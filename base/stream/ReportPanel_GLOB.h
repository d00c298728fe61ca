#pragma once
// Kinds of report lines: the image each shows in the report panel, its label in saved protocols
// and the print class it belongs to.

#include <array>
#include <cstdint>
#include <string>

#include "base/core/TBStrings.h"  // TArtOfText

enum TPrintType : uint8_t { pcInfo, pcWarning, pcError };

// A set of print classes in one byte: bit 0 pcInfo, bit 1 pcWarning, bit 2 pcError.
class TPrintTypeSet {
 public:
  constexpr TPrintTypeSet() = default;
  constexpr explicit TPrintTypeSet(uint8_t Bits) : FBits(static_cast<uint8_t>(Bits & 7)) {}
  static constexpr TPrintTypeSet All() { return TPrintTypeSet(7); }

  constexpr bool Contains(TPrintType T) const { return (FBits >> T) & 1; }
  constexpr void Include(TPrintType T) { FBits = static_cast<uint8_t>(FBits | (1 << T)); }
  constexpr void Exclude(TPrintType T) { FBits = static_cast<uint8_t>(FBits & ~(1 << T)); }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool operator==(const TPrintTypeSet&) const = default;

 private:
  uint8_t FBits = 0;
};

// One remembered report line.
struct TRecMerkText {
  std::string sText;
  TArtOfText artOfText = rpText;
  int32_t hObj = 0;
};

// One row of the kind table.
struct TRecArtOfText {
  TArtOfText aArtOfText;
  int32_t iArtOfText;  // image index in the report panel's line images; -1: none
  const char* sArtOfText;
  TPrintType prChoise;
};

// Searched in this order.
inline constexpr std::array<TRecArtOfText, 5> ArtOfTextTable{{
    {rpText, -1, "", pcInfo},
    {rpInfo, 0, "[INFO]", pcInfo},
    {rpWarning, 1, "[WARN]", pcWarning},
    {rpError, 2, "[FEHL]", pcError},
    {rpISY, 3, "", pcInfo},
}};

// The image index of the first row of that kind; -1 when no row matches.
int32_t GetImageArtOfText(TArtOfText ArtOfText);
// The kind of the first row with that image index; rpText when no row matches.
TArtOfText GetArtOfText(int32_t ImageIndex);
// The first row of that kind (rpText's row when none matches, as for a kind byte above 4).
const TRecArtOfText& ArtOfTextRow(TArtOfText ArtOfText);
