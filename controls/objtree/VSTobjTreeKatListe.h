#pragma once
// The lists of an object tree: its main categories (owned) and all its items (not owned).

#include <QString>

#include <functional>
#include <vector>

#include "controls/objtree/VSTIndexedList.h"
#include "controls/objtree/VSTobjTree_Data_Kat.h"

// The main categories in list order; the list owns them.
class TVSTotKatListe {
 public:
  TVSTotKatListe() = default;
  ~TVSTotKatListe() { Clear(); }
  TVSTotKatListe(const TVSTotKatListe&) = delete;
  TVSTotKatListe& operator=(const TVSTotKatListe&) = delete;

  int Count() const { return FList.Count(); }
  // The entry at Index; an invalid index is reported and gives nullptr.
  TVSTobjTreedataCls_Kat* Items(int Index);
  void SetItems(int Index, TVSTobjTreedataCls_Kat* Item);
  // Position of the first category named sName exactly; -1 when none.
  int IndexOf(const QString& sName);
  int IndexOfItem(const TVSTobjTreedataCls* Item) { return FList.IndexOf(Item); }
  bool Contains(const TVSTobjTreedataCls* Item) const { return FList.Contains(Item); }
  void Add(TVSTobjTreedataCls_Kat* Item) { FList.Add(Item); }
  // Takes the entry out without freeing it; false when it is not there.
  bool Extract(const TVSTobjTreedataCls* Item) { return FList.Remove(Item); }
  // Takes the entry at Index out and frees it.
  void Delete(int Index);
  // Frees every entry.
  void Clear();
  std::vector<TVSTobjTreedataCls_Kat*> ItemsInOrder() { return FList.Items(); }
  void Sort(const std::function<bool(TVSTobjTreedataCls_Kat*, TVSTobjTreedataCls_Kat*)>& Less) {
    FList.Sort(Less);
  }
  void Exchange(int A, int B) { FList.Exchange(A, B); }

 private:
  TIndexedList<TVSTobjTreedataCls_Kat> FList;
};

// Every item of a tree in the order of creation; owns nothing.
class TVSTotListe {
 public:
  int Count() const { return FList.Count(); }
  TVSTobjTreedataCls* Items(int Index);
  void SetItems(int Index, TVSTobjTreedataCls* Item);
  bool Contains(const TVSTobjTreedataCls* Item) const { return FList.Contains(Item); }
  void Add(TVSTobjTreedataCls* Item) { FList.Add(Item); }
  bool Remove(const TVSTobjTreedataCls* Item) { return FList.Remove(Item); }
  void Clear() { FList.Clear(); }
  std::vector<TVSTobjTreedataCls*> ItemsInOrder() { return FList.Items(); }

 private:
  TIndexedList<TVSTobjTreedataCls> FList;
};
