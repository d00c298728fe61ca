#include "base/parser/ParserNameList.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/core/TBStrings.h"

namespace {

// A block is split in two when it grows beyond this: an insertion moves at most this many
// entries, and a list of 100,000 entries has a few hundred blocks.
constexpr size_t kBlockMax = 512;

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

bool LessFold(std::string_view A, std::string_view B) {
  return CompareFold(A, B) < 0;
}

// Whether Entry comes before Name "=" in the order; Named: whether it begins with them, that is
// whether its name is Name (for a Name without "=").
bool BeforeName(std::string_view Entry, std::string_view Name, bool& Named) {
  Named = false;
  const size_t n = std::min(Entry.size(), Name.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = FoldUpper(Entry[i]);
    const unsigned char b = FoldUpper(Name[i]);
    if (a != b) return a < b;
  }
  if (Entry.size() <= Name.size()) return true;  // a beginning of Name "="
  const unsigned char next = FoldUpper(Entry[Name.size()]);
  Named = next == '=';
  return next < '=';
}

// The first of First..Last for which Before is false, those before it all true. Halves the range
// while it is long, then steps through the few entries left, which costs less than halving them.
template <class TIt, class TBefore>
TIt FirstNotBefore(TIt First, TIt Last, TBefore& Before) {
  while (Last - First > 8) {
    const TIt middle = First + (Last - First) / 2;
    if (Before(*middle)) {
      First = middle + 1;
    } else {
      Last = middle;
    }
  }
  while (First != Last && Before(*First))
    ++First;
  return First;
}

}  // namespace

const std::string& TParserNameList::Strings(int Index) const {
  return At(PlaceOf(Index));
}

std::vector<std::string> TParserNameList::Items() const {
  std::vector<std::string> items;
  items.reserve(FCount);
  for (const std::vector<std::string>& block : FBlocks)
    items.insert(items.end(), block.begin(), block.end());
  return items;
}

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

template <class TBefore>
TParserNameList::TPlace TParserNameList::PartitionPoint(TBefore Before) const {
  if (FBlocks.empty()) return {0, 0};
  // the first block whose last entry is not before holds the place; when none, the last block is
  // searched to its end all the same (a list of one block is searched once)
  auto last = [&Before](const std::vector<std::string>& B) { return Before(B.back()); };
  const auto block = FirstNotBefore(FBlocks.begin(), FBlocks.end() - 1, last);
  const auto at = FirstNotBefore(block->begin(), block->end(), Before);
  if (at == block->end()) return {FBlocks.size(), 0};
  return {static_cast<size_t>(block - FBlocks.begin()), static_cast<size_t>(at - block->begin())};
}

TParserNameList::TPlace TParserNameList::LowerBound(std::string_view Key) const {
  return PartitionPoint([Key](const std::string& Entry) { return LessFold(Entry, Key); });
}

bool TParserNameList::FindName(std::string_view Name, TPlace& Place) const {
  // a name ends at the first "=": a Name holding one names no entry
  if (Name.find('=') != std::string_view::npos) return false;
  // the entries named Name are those beginning with Name "=", next to each other in the order
  bool named = false;
  Place = PartitionPoint(
      [Name, &named](const std::string& Entry) { return BeforeName(Entry, Name, named); });
  if (AtEnd(Place)) return false;
  BeforeName(At(Place), Name, named);
  return named;
}

TParserNameList::TPlace TParserNameList::PlaceOf(int Index) const {
  auto rest = static_cast<size_t>(Index);
  size_t block = 0;
  while (block < FBlocks.size() && rest >= FBlocks[block].size())
    rest -= FBlocks[block++].size();
  return {block, rest};
}

int TParserNameList::IndexOf(TPlace Place) const {
  size_t index = Place.Offset;
  for (size_t block = 0; block < Place.Block; ++block)
    index += FBlocks[block].size();
  return static_cast<int>(index);
}

int TParserNameList::IndexOfName(std::string_view Name) const {
  TPlace place;
  return FindName(Name, place) ? IndexOf(place) : -1;
}

bool TParserNameList::FindValue(std::string_view Name, std::string& Value) const {
  TPlace place;
  if (!FindName(Name, place)) return false;
  const std::string& entry = At(place);
  Value.assign(entry, entry.find('=') + 1);
  return true;
}

std::string TParserNameList::Values(std::string_view Name) const {
  std::string value;
  FindValue(Name, value);
  return value;
}

bool TParserNameList::Insert(const std::string& S, TPlace& Place) {
  Place = LowerBound(S);
  if (!AtEnd(Place) && CompareFold(At(Place), S) == 0) return false;
  if (FBlocks.empty()) {
    FBlocks.emplace_back();
    Place = {0, 0};
  } else if (AtEnd(Place)) {
    Place = {FBlocks.size() - 1, FBlocks.back().size()};
  }
  std::vector<std::string>& block = FBlocks[Place.Block];
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(Place.Offset), S);
  ++FCount;
  if (block.size() > kBlockMax) {
    const size_t half = block.size() / 2;
    std::vector<std::string> upper(
        std::make_move_iterator(block.begin() + static_cast<std::ptrdiff_t>(half)),
        std::make_move_iterator(block.end()));
    block.resize(half);
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(Place.Block + 1),
                   std::move(upper));
    if (Place.Offset >= half) Place = {Place.Block + 1, Place.Offset - half};
  }
  return true;
}

void TParserNameList::Erase(TPlace Place) {
  std::vector<std::string>& block = FBlocks[Place.Block];
  block.erase(block.begin() + static_cast<std::ptrdiff_t>(Place.Offset));
  if (block.empty()) FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(Place.Block));
  --FCount;
}

int TParserNameList::Add(const std::string& S) {
  TPlace place;
  if (Insert(S, place)) Changed();
  return IndexOf(place);
}

void TParserNameList::DeleteName(std::string_view Name) {
  TPlace place;
  if (!FindName(Name, place)) return;
  Erase(place);
  Changed();
}

void TParserNameList::Put(std::string_view Name, const std::string& Value) {
  std::string entry(Name);
  entry += '=';
  entry += Value;
  DeleteName(Name);
  TPlace place;
  if (Insert(entry, place)) Changed();
}

void TParserNameList::Delete(int Index) {
  Erase(PlaceOf(Index));
  Changed();
}

void TParserNameList::Clear() {
  if (FCount == 0) return;
  FBlocks.clear();
  FCount = 0;
  Changed();
}

std::string TParserNameList::Text() const {
  std::string text;
  for (const std::vector<std::string>& block : FBlocks)
    for (const std::string& s : block) {
      text += s;
      text += "\r\n";
    }
  return text;
}

void TParserNameList::SetText(std::string_view Value) {
  // Sorted once rather than each line inserted at its place. The sort is stable and the first of
  // equal entries stays, so the list is the one Add line by line makes: of entries equal but for
  // case, the earliest in the text.
  std::vector<std::string> items = SplitLines(Value);
  const auto equal = [](const std::string& A, const std::string& B) {
    return CompareFold(A, B) == 0;
  };
  std::stable_sort(items.begin(), items.end(),
                   [](const std::string& A, const std::string& B) { return LessFold(A, B); });
  items.erase(std::unique(items.begin(), items.end(), equal), items.end());
  // half-full blocks, so that the insertions that follow do not split them at once
  FBlocks.clear();
  FCount = items.size();
  for (size_t from = 0; from < items.size(); from += kBlockMax / 2) {
    const auto first = items.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last =
        items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), from + kBlockMax / 2));
    FBlocks.emplace_back(std::make_move_iterator(first), std::make_move_iterator(last));
  }
  Changed();  // one event for the whole text
}

void TParserNameList::Assign(const TParserNameList& Source) {
  if (&Source == this) return;
  FBlocks = Source.FBlocks;
  FCount = Source.FCount;
  Changed();
}

void TParserNameList::Changed() {
  if (OnChange) OnChange();
}
