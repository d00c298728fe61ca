#pragma once
// A list in insertion order that knows where each of its entries stands: membership, position and
// removal by pointer cost O(1). A removed entry leaves a hole that the next positional access
// closes, and removals from the front only move a start mark, so freeing thousands of entries one
// by one stays linear. Entries are unique pointers, never null.

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

template <class T>
class TIndexedList {
 public:
  int Count() const { return int(FSlots.size() - FHead) - FHoles; }
  bool Contains(const void* Item) const { return FPos.find(Item) != FPos.end(); }

  int IndexOf(const void* Item) {
    auto it = FPos.find(Item);
    if (it == FPos.end()) return -1;
    Compact();
    return int(FPos.find(Item)->second - FHead);
  }
  // nullptr outside 0 .. Count()-1.
  T* At(int Index) {
    if (Index < 0 || Index >= Count()) return nullptr;
    Compact();
    return FSlots[FHead + size_t(Index)];
  }
  void Set(int Index, T* Item) {
    if (Index < 0 || Index >= Count() || !Item) return;
    Compact();
    T*& slot = FSlots[FHead + size_t(Index)];
    if (slot == Item) return;
    FPos.erase(slot);
    slot = Item;
    FPos[Item] = FHead + size_t(Index);
  }

  void Add(T* Item) {
    FPos[Item] = FSlots.size();
    FSlots.push_back(Item);
  }
  // Index outside 0 .. Count() appends.
  void Insert(int Index, T* Item) {
    if (Index < 0 || Index >= Count()) return Add(Item);
    Compact();
    const size_t at = FHead + size_t(Index);
    FSlots.insert(FSlots.begin() + std::ptrdiff_t(at), Item);
    Reindex(at);
  }
  // False when the item is not in the list.
  bool Remove(const void* Item) {
    auto it = FPos.find(Item);
    if (it == FPos.end()) return false;
    const size_t slot = it->second;
    FPos.erase(it);
    FSlots[slot] = nullptr;
    if (slot == FHead) {
      ++FHead;
      while (FHead < FSlots.size() && !FSlots[FHead]) {
        ++FHead;
        --FHoles;
      }
    } else {
      ++FHoles;
    }
    if (FHead == FSlots.size()) Clear();
    return true;
  }
  void Exchange(int A, int B) {
    if (A == B || A < 0 || B < 0 || A >= Count() || B >= Count()) return;
    Compact();
    std::swap(FSlots[FHead + size_t(A)], FSlots[FHead + size_t(B)]);
    FPos[FSlots[FHead + size_t(A)]] = FHead + size_t(A);
    FPos[FSlots[FHead + size_t(B)]] = FHead + size_t(B);
  }
  void Clear() {
    FSlots.clear();
    FPos.clear();
    FHead = 0;
    FHoles = 0;
  }
  // The entries in order (holes closed); the list is empty afterwards.
  std::vector<T*> TakeAll() {
    Compact();
    std::vector<T*> items(FSlots.begin() + std::ptrdiff_t(FHead), FSlots.end());
    Clear();
    return items;
  }
  // The entries in order, holes closed.
  std::vector<T*> Items() {
    Compact();
    return std::vector<T*>(FSlots.begin() + std::ptrdiff_t(FHead), FSlots.end());
  }
  template <class Less>
  void Sort(Less Compare) {
    Compact();
    std::stable_sort(FSlots.begin() + std::ptrdiff_t(FHead), FSlots.end(), Compare);
    Reindex(FHead);
  }

  // Slot access without closing holes, for walks during which entries are removed: a removed
  // entry reads nullptr, and no slot moves until the next positional access.
  size_t SlotCount() const { return FSlots.size(); }
  T* Slot(size_t Index) const { return Index < FSlots.size() ? FSlots[Index] : nullptr; }

 private:
  void Compact() {
    if (FHoles == 0 && FHead * 2 <= FSlots.size()) return;
    FSlots.erase(FSlots.begin(), FSlots.begin() + std::ptrdiff_t(FHead));
    FHead = 0;
    if (FHoles > 0) {
      FSlots.erase(std::remove(FSlots.begin(), FSlots.end(), nullptr), FSlots.end());
      FHoles = 0;
    }
    Reindex(0);
  }
  void Reindex(size_t From) {
    for (size_t i = From; i < FSlots.size(); ++i)
      FPos[FSlots[i]] = i;
  }

  std::vector<T*> FSlots;
  std::unordered_map<const void*, size_t> FPos;
  size_t FHead = 0;  // slots before it are removed entries
  int FHoles = 0;    // removed entries after FHead
};
