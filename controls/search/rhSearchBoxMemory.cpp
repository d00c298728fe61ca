/*
 * Keeps the search bar's hit positions as a vector of owned items, sorted and without duplicates.
 * AddItem inserts where a binary search lands, and GetNextPos reads that order to pick the start
 * of the next step. Failures go to ReportError and give -1, 1 or nullptr.
 */
#include "controls/search/rhSearchBoxMemory.h"

#include <algorithm>
#include <stdexcept>

#include "platform/sink/ErrorSink.h"

TrhSearchBoxMemory::TrhSearchBoxMemory() = default;
TrhSearchBoxMemory::~TrhSearchBoxMemory() = default;

int32_t TrhSearchBoxMemory::AddItem(int32_t iTTT) {
  try {
    // Binary search instead of a walk: a search over many lines adds its hits here one by one.
    auto at = std::lower_bound(FItems.begin(), FItems.end(), iTTT,
                               [](const auto& Item, int32_t Pos) { return Item->iPos < Pos; });
    // at is the first item not below iTTT, so an equal iPos there is a duplicate. Example: with 3,
    // 7, 9, iTTT 8 goes to index 2; iTTT 7 gives -1.
    if (at != FItems.end() && (*at)->iPos == iTTT) return -1;
    auto item = std::make_unique<TrhSearchBoxMemoryItem>();
    item->iPos = iTTT;
    const auto index = int32_t(at - FItems.begin());
    FItems.insert(at, std::move(item));
    return index;
  } catch (const std::exception& e) {
    ReportError("TrhSearchBoxMemory.AddItem", e);
    return -1;
  }
}

int32_t TrhSearchBoxMemory::GetNextPos(int32_t iVorgabe, bool bForward, int32_t& iIndexInList) {
  iIndexInList = -1;
  try {
    if (FItems.empty()) return 1;
    if (bForward) {
      // Example: with hits 4 and 10 this gives 11; if iVorgabe is already 11, the list is emptied
      // and the step starts again at 1.
      const int64_t next = int64_t(FItems.back()->iPos) + 1;
      if (next == iVorgabe) {
        FItems.clear();
        return 1;
      }
      return int32_t(next);
    }
    // Walking from the end makes the first position below iVorgabe the greatest. Example: with 4,
    // 10, 15 and iVorgabe 12 this gives 10 and index 1; with iVorgabe 4 it gives 1 and -1.
    for (auto k = int32_t(FItems.size()) - 1; k >= 0; --k) {
      if (FItems[size_t(k)]->iPos < iVorgabe) {
        iIndexInList = k;
        return FItems[size_t(k)]->iPos;
      }
    }
    return 1;
  } catch (const std::exception& e) {
    ReportError("TrhSearchBoxMemory.GetNextPos", e);
    iIndexInList = -1;
    return 1;
  }
}

TrhSearchBoxMemoryItem* TrhSearchBoxMemory::readItems(int32_t Index) const {
  try {
    if (Index < 0 || Index >= Count()) throw std::out_of_range("List index out of bounds");
    return FItems[size_t(Index)].get();
  } catch (const std::exception& e) {
    ReportError("TrhSearchBoxMemory.readItems", e);
    return nullptr;
  }
}

void TrhSearchBoxMemory::writeItems(int32_t Index, std::unique_ptr<TrhSearchBoxMemoryItem> Item) {
  try {
    if (Index < 0 || Index >= Count()) throw std::out_of_range("List index out of bounds");
    FItems[size_t(Index)] = std::move(Item);
  } catch (const std::exception& e) {
    ReportError("TrhSearchBoxMemory.writeItems", e);
  }
}

void TrhSearchBoxMemory::Delete(int32_t Index) {
  if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
}

std::vector<int32_t> TrhSearchBoxMemory::Positions() const {
  std::vector<int32_t> result;
  result.reserve(FItems.size());
  for (const auto& item : FItems)
    result.push_back(item->iPos);
  return result;
}
