#pragma once
// Texts as the tests look into them.

#include <cstddef>
#include <string_view>

namespace testkit {

// How often Part occurs in Text, overlapping occurrences included.
inline int CountOf(std::string_view Text, std::string_view Part) {
  int n = 0;
  for (auto at = Text.find(Part); at != std::string_view::npos; at = Text.find(Part, at + 1))
    ++n;
  return n;
}

}  // namespace testkit
