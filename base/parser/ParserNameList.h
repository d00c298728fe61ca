#pragma once
// The name lists of the formula parser (constants, variables, functions, user functions).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A string list of "name=value" entries: sorted, case-insensitive, duplicates ignored. The order
// folds ASCII letters and compares bytes otherwise, so it does not depend on the locale.
class TParserNameList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  const std::vector<std::string>& Items() const { return FItems; }
  std::string Names(int Index) const;
  std::string ValueFromIndex(int Index) const;
  // The index of the first entry whose name equals Name without regard to case; -1 when none.
  int IndexOfName(std::string_view Name) const;
  // The value of the entry named Name, empty when there is none.
  std::string Values(std::string_view Name) const;
  // Inserts S at its sorted place; an entry equal to it (case-insensitive) is kept instead.
  int Add(const std::string& S);
  void Delete(int Index);
  // Removes the entry named Name, if there is one.
  void DeleteName(std::string_view Name);
  // Replaces the entry named Name (or adds one) by Name, "=", Value.
  void Put(std::string_view Name, const std::string& Value);
  void Clear();
  // Entries each followed by CR LF.
  std::string Text() const;
  // One entry per line (CR LF, LF or CR), replacing the list; one change event.
  void SetText(std::string_view Value);
  void Assign(const TParserNameList& Source);

  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<std::string> FItems;
};
