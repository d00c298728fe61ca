#pragma once
// Constant tables of the attribute model, offered to hosts: unit labels, the ways of writing a
// ratio, and the comparison criteria with their internal names, German words and signs. The
// controls of this framework do not read them.

#include <array>

// Unit labels, most with brackets, in their fixed order.
extern const std::array<const char*, 34> ArrEinheiten;

// A ratio as a word and as a sign, in the same order.
extern const std::array<const char*, 3> ArrRatioWorte;
extern const std::array<const char*, 3> ArrRatioZeichen;

struct TArrCrit {
  const char* sInternal;
  const char* sExternal;
  const char* sText;
};
extern const std::array<TArrCrit, 13> ArrCrit;
