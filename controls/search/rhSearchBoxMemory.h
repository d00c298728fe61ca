#pragma once
// The search bar's memory of hit positions: an ascending list without duplicates. A position is
// whatever the searched control counts (an item number, a row, a character position); 1 means
// "from the beginning" to the search bar.

#include <cstdint>
#include <memory>
#include <vector>

class TrhSearchBoxMemoryItem {
 public:
  int32_t iPos = 0;
};

class TrhSearchBoxMemory {
 public:
  TrhSearchBoxMemory();
  ~TrhSearchBoxMemory();
  TrhSearchBoxMemory(const TrhSearchBoxMemory&) = delete;
  TrhSearchBoxMemory& operator=(const TrhSearchBoxMemory&) = delete;

  // Stores iTTT in order; the index it went to, or -1 when it was there already (or on failure).
  int32_t AddItem(int32_t iTTT);
  // Forward: one behind the last hit, or 1 (and the list emptied) when that is where iVorgabe
  // already stands. Backward: the greatest hit below iVorgabe with its index, else 1 and -1. An
  // empty list gives 1.
  int32_t GetNextPos(int32_t iVorgabe, bool bForward, int32_t& iIndexInList);

  // The item at Index; nullptr for an invalid index.
  TrhSearchBoxMemoryItem* readItems(int32_t Index) const;
  // Replaces the item at Index (the list takes it); nothing for an invalid index.
  void writeItems(int32_t Index, std::unique_ptr<TrhSearchBoxMemoryItem> Item);

  int32_t Count() const { return int32_t(FItems.size()); }
  void Clear() { FItems.clear(); }
  void Delete(int32_t Index);
  // The positions in order.
  std::vector<int32_t> Positions() const;

 private:
  std::vector<std::unique_ptr<TrhSearchBoxMemoryItem>> FItems;
};
