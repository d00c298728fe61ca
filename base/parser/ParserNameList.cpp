#include "base/parser/ParserNameList.h"

#include <algorithm>

#include "base/core/TBStrings.h"

namespace {

unsigned char FoldUpper(char C) {
  const auto u = static_cast<unsigned char>(C);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

int CompareFold(std::string_view A, std::string_view B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = FoldUpper(A[i]);
    const unsigned char b = FoldUpper(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

}  // namespace

std::string TParserNameList::Names(int Index) const {
  const std::string& s = Strings(Index);
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TParserNameList::ValueFromIndex(int Index) const {
  const std::string& s = Strings(Index);
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TParserNameList::IndexOfName(std::string_view Name) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    const std::string& s = FItems[i];
    const size_t eq = s.find('=');
    if (eq != std::string::npos && CompareFold(std::string_view(s).substr(0, eq), Name) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

std::string TParserNameList::Values(std::string_view Name) const {
  const int i = IndexOfName(Name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

int TParserNameList::Add(const std::string& S) {
  auto at = std::lower_bound(
      FItems.begin(), FItems.end(), S,
      [](const std::string& A, const std::string& B) { return CompareFold(A, B) < 0; });
  const auto index = static_cast<int>(at - FItems.begin());
  if (at != FItems.end() && CompareFold(*at, S) == 0) return index;
  FItems.insert(at, S);
  Changed();
  return index;
}

void TParserNameList::DeleteName(std::string_view Name) {
  const int i = IndexOfName(Name);
  if (i >= 0) Delete(i);
}

void TParserNameList::Put(std::string_view Name, const std::string& Value) {
  const std::string entry = std::string(Name) + "=" + Value;
  DeleteName(Name);
  Add(entry);
}

void TParserNameList::Delete(int Index) {
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TParserNameList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

std::string TParserNameList::Text() const {
  std::string text;
  for (const std::string& s : FItems) {
    text += s;
    text += "\r\n";
  }
  return text;
}

void TParserNameList::SetText(std::string_view Value) {
  // Sorted once rather than each line inserted at its place, which moved the entries after it
  // every time. The sort is stable and the first of equal entries stays, so the list is the one
  // Add line by line makes: of entries equal but for case, the earliest in the text.
  std::vector<std::string> items = SplitLines(Value);
  const auto less = [](const std::string& A, const std::string& B) {
    return CompareFold(A, B) < 0;
  };
  const auto equal = [](const std::string& A, const std::string& B) {
    return CompareFold(A, B) == 0;
  };
  std::stable_sort(items.begin(), items.end(), less);
  items.erase(std::unique(items.begin(), items.end(), equal), items.end());
  FItems = std::move(items);
  Changed();  // one event for the whole text
}

void TParserNameList::Assign(const TParserNameList& Source) {
  if (&Source == this) return;
  FItems = Source.FItems;
  Changed();
}

void TParserNameList::Changed() {
  if (OnChange) OnChange();
}
