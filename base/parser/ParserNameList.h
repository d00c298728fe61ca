#pragma once
// The name lists of the formula parser (constants, variables, functions, user functions).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A string list of "name=value" entries: sorted, case-insensitive, duplicates ignored. The order
// folds ASCII letters and compares bytes otherwise, so it does not depend on the locale. An entry's
// name is the text before its first "="; an entry without "=" has none.
//
// The entries are kept in order in blocks of at most 512: a lookup by name halves the blocks and
// then its block, and an insertion or removal moves the entries of one block only, so a lookup
// grows with the logarithm of the list's length and an insertion hardly with the length. An access
// by index counts the blocks before its entry.
class TParserNameList {
 public:
  int Count() const { return static_cast<int>(FCount); }
  const std::string& Strings(int Index) const;
  // The entries in order.
  std::vector<std::string> Items() const;
  std::string Names(int Index) const;
  std::string ValueFromIndex(int Index) const;
  // The index of the first entry whose name equals Name without regard to case; -1 when none.
  int IndexOfName(std::string_view Name) const;
  // The value of the first entry named Name into Value; false (Value untouched) when there is none.
  bool FindValue(std::string_view Name, std::string& Value) const;
  // The value of the entry named Name, empty when there is none.
  std::string Values(std::string_view Name) const;
  // Inserts S at its sorted place and returns its index; an entry equal to it (case-insensitive)
  // is kept instead, and its index returned.
  int Add(const std::string& S);
  void Delete(int Index);
  // Removes the entry named Name, if there is one.
  void DeleteName(std::string_view Name);
  // Replaces the entry named Name (or adds one) by Name, "=", Value: a change event for the entry
  // removed and one for the entry added, as DeleteName and Add give.
  void Put(std::string_view Name, const std::string& Value);
  void Clear();
  // Entries each followed by CR LF.
  std::string Text() const;
  // One entry per line (CR LF, LF or CR), replacing the list; one change event.
  void SetText(std::string_view Value);
  void Assign(const TParserNameList& Source);

  std::function<void()> OnChange;

 private:
  struct TPlace {
    size_t Block = 0;
    size_t Offset = 0;
  };
  // The place of the first entry for which Before is false, all those before it true.
  template <class TBefore>
  TPlace PartitionPoint(TBefore Before) const;
  // The place of the first entry not before Key in the order (the end when there is none).
  TPlace LowerBound(std::string_view Key) const;
  // The place of the first entry named Name; false when there is none.
  bool FindName(std::string_view Name, TPlace& Place) const;
  TPlace PlaceOf(int Index) const;
  int IndexOf(TPlace Place) const;
  bool AtEnd(TPlace Place) const { return Place.Block == FBlocks.size(); }
  const std::string& At(TPlace Place) const { return FBlocks[Place.Block][Place.Offset]; }
  // Adds S unless an equal entry is there; true when it was added.
  bool Insert(const std::string& S, TPlace& Place);
  void Erase(TPlace Place);
  void Changed();

  std::vector<std::vector<std::string>> FBlocks;  // none empty
  size_t FCount = 0;
};
