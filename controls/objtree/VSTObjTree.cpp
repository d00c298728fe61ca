/*
 * Runs the category/item tree: two indexed lists (main categories, and all items as reported by
 * the items' callbacks), a deletion list for batches, searches, focus, sorting and walks over the
 * inner tree's nodes. A batch goes BeginUpdate, Clear (which, inside a batch, only marks every
 * entry for deletion), adds and finds that take reused entries off the deletion list through
 * CB_IaddedMe, then EndUpdate, which at the outermost level frees what is still marked and runs
 * any sort deferred by AlphaSort. The item callbacks keep FItemListe and FDeleteListe in step with
 * items as they come and go. One file-level set of counters is shared by every tree and checked at
 * each EndUpdate.
 */
#include "controls/objtree/VSTObjTree.h"

#include <QCollator>
#include <QLocale>
#include <QTimer>

#include <stdexcept>
#include <string>

#include "base/core/MessageBox.h"
#include "base/core/SysInfo.h"
#include "controls/objtree/ObjTreeFail.h"
#include "platform/sink/ErrorSink.h"

namespace {

using objtree_detail::Fail;

// Shared by all trees, and reset by every BeginUpdate call, nested ones included, so it reflects
// only the most recent batch of whichever tree ran last.
TObjTreeIntegrityCounters gCounters;

// Letters a to z upper-cased, nothing else.
std::string UpperAZ(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return Text;
}

}  // namespace

const TObjTreeIntegrityCounters& ObjTreeIntegrityCounters() {
  return gCounters;
}

// --- lists ---

namespace {

// Positional access of both lists, with their report names.
template <class T>
T* ReadListItem(TIndexedList<T>& List, int Index, const char* Where) {
  // The bounds check comes first because At returns nullptr quietly out of range; here index 5 on
  // a three-entry list fails with "List index out of bounds (5)" under the name Where.
  return RunReported(Where, [&] {
    if (Index < 0 || Index >= List.Count())
      Fail("List index out of bounds (" + std::to_string(Index) + ")");
    return List.At(Index);
  });
}

template <class T>
void WriteListItem(TIndexedList<T>& List, int Index, T* Item, const char* Where) {
  RunReported(Where, [&] {
    if (Index < 0 || Index >= List.Count())
      Fail("List index out of bounds (" + std::to_string(Index) + ")");
    // Set ignores a null Item, so a null write inside the bounds leaves the slot as it was; the
    // replaced entry is only dropped from the list, not freed.
    List.Set(Index, Item);
  });
}

}  // namespace

TVSTobjTreedataCls_Kat* TVSTotKatListe::Items(int Index) {
  return ReadListItem(FList, Index, "TVSTotKatListe.ReadItems");
}

void TVSTotKatListe::SetItems(int Index, TVSTobjTreedataCls_Kat* Item) {
  WriteListItem(FList, Index, Item, "TVSTotKatListe.WriteItems");
}

// Exact, case-sensitive comparison of the UTF-8 names; the first match wins, and the index is the
// hole-free position that Items(i) uses, or -1.
int TVSTotKatListe::IndexOf(const QString& sName) {
  return RunReported("TVSTotKatListe.IndexOf", [&] {
    const std::string name = sName.toStdString();
    const auto items = FList.Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i]->GetName() == name) return int(i);
    return -1;
  });
}

// An index out of range finds nullptr and does nothing.
void TVSTotKatListe::Delete(int Index) {
  TVSTobjTreedataCls_Kat* item = FList.At(Index);
  if (!item) return;
  // Taken out of the list before it is freed, so the list never holds a freed pointer, even while
  // the item's destructor runs.
  FList.Remove(item);
  delete item;
}

void TVSTotKatListe::Clear() {
  // TakeAll empties the list before the first delete, so anything those deletes try to remove from
  // it finds nothing.
  for (TVSTobjTreedataCls_Kat* item : FList.TakeAll())
    delete item;
}

TVSTobjTreedataCls* TVSTotListe::Items(int Index) {
  return ReadListItem(FList, Index, "TVSTotListe.ReadItems");
}

void TVSTotListe::SetItems(int Index, TVSTobjTreedataCls* Item) {
  WriteListItem(FList, Index, Item, "TVSTotListe.WriteItems");
}

// --- life ---

TVSTObjTree::TVSTObjTree(QWidget* aOwner) : TPanel(aOwner) {
  RunReported("TVSTObjTree.Create", [&] {
    TPanel::SetCaption(QString());
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    // The inner tree is a child of this panel and fills it; the four handlers below are bound
    // before any node exists.
    FVST = new TVSTZolmobjTreeBase(this);
    ::SetName(FVST, QStringLiteral("VSTZolmobjTree"));
    SetAlign(FVST, alClient);
    FVST->OnAfterSort = [this](PVirtualNode Node) { AfterSort(Node); };
    FVST->OnCompareNodes = [this](TVSTZolmobjTreeBase*, PVirtualNode A, PVirtualNode B,
                                  TColumnIndex Column,
                                  int32_t& Result) { CompareEvent(A, B, Column, Result); };
    FVST->OnPaintNode = [this](TVTPaintInfo& Info) {
      RunReported("TVSTObjTree.ProcOnPaintNode", [&] {
        if (OnPaintNode && Info.Node && Info.Node->Data) OnPaintNode(Info.Node->Data, Info);
      });
    };
    // These setters run only after FVST exists, since they pass their values on to the inner tree.
    Set_WithChecks(false);
    Set_WithTristateChecks(false);
    Set_KatVisible(true);
    Set_PicturesVisible(true);
    SetChangeDelay(300);
    // Every category and item added through AddKatNode gets this container and reports through it;
    // CB_IaddedForItems reuses the TCB_IaddedMe type but is bound to a different method.
    FVSTobjTreeCBcontainer.CB_IdeleteMe = TCB_IdeleteMe::Of<&TVSTObjTree::CB_IdeleteMe>(this);
    FVSTobjTreeCBcontainer.CB_IaddedMe = TCB_IaddedMe::Of<&TVSTObjTree::CB_IaddedMe>(this);
    FVSTobjTreeCBcontainer.CB_GetTreeState =
        TCB_GetTreeState::Of<&TVSTObjTree::CB_GetTreeState>(this);
    FVSTobjTreeCBcontainer.CB_DeleteAsMainKat =
        TCB_DeleteAsMainKat::Of<&TVSTObjTree::CB_DeleteAsMainKat>(this);
    FVSTobjTreeCBcontainer.CB_IaddedForItems =
        TCB_IaddedMe::Of<&TVSTObjTree::CB_IaddedForItems>(this);
    // Repeats every 70 ms until stopped, calling Timer1Timer at each timeout.
    TimerHint = new QTimer(this);
    TimerHint->setInterval(70);
    TimerHint->setSingleShot(false);
    connect(TimerHint, &QTimer::timeout, this, [this] { Timer1Timer(); });
  });
}

// The nodes forget their items before the items go, so nothing paints or deletes through a
// freed item.
TVSTObjTree::~TVSTObjTree() {
  RunReported("TVSTObjTree.Destroy", [&] {
    // The timer goes first, so Timer1Timer cannot fire while the lists and the inner tree are
    // being torn down.
    if (TimerHint) TimerHint->stop();
    delete TimerHint;
    TimerHint = nullptr;
    // Set before any entry is freed; the items read it through CB_GetTreeState.
    FbIsInDestoying = true;
    TVSTZolmobjTreeBase* inner = FVST;
    if (inner) {
      inner->BeginUpdate();
      inner->DetachAllItems();
    }
    FKatListe.Clear();
    FDeleteListe.Clear();
    FItemListe.Clear();
    if (inner) {
      inner->EndUpdate();
      delete inner;
    }
  });
}

// --- batch ---

void TVSTObjTree::BeginUpdate() {
  RunReported("TVSTObjTree.BeginUpdate", [&] {
    // The counters and FbChanged reset on every call, but the deletion list and a pending sort are
    // dropped only when no batch is open yet (UpdateCount 0).
    gCounters = TObjTreeIntegrityCounters();
    FbChanged = false;
    if (!FVST) return;
    if (FVST->UpdateCount() == 0) {
      FDeleteListe.Clear();
      FDoSort = false;
    }
    FVST->BeginUpdate();
  });
}

void TVSTObjTree::EndUpdate() {
  RunReported("TVSTObjTree.EndUpdate", [&] {
    if (FVST) {
      // 1 means this call closes the outermost batch; nested EndUpdate calls only pass through to
      // the inner tree.
      if (FVST->UpdateCount() == 1) {
        // Entries freed meanwhile (children of a freed category) read empty.
        std::vector<TVSTobjTreedataCls*> pending = FDeleteListe.ItemsInOrder();
        for (TVSTobjTreedataCls* candidate : pending) {
          if (!FDeleteListe.Contains(candidate)) continue;
          FDeleteListe.Remove(candidate);
          // An entry without a parent is a main category; it leaves FKatListe before it is freed,
          // so that list never points at freed memory.
          if (!candidate->GetParent()) FKatListe.Extract(candidate);
          delete candidate;
          FbChanged = true;
        }
        FDeleteListe.Clear();
        // A sort asked for during the batch runs once here, after the deletions, with the settings
        // from the last AlphaSort call.
        if (FDoSort) {
          FDoSort = false;
          FVST->AlphaSort(FSortRecursive, FSortDirection);
          ScrollFocusedIntoView();
        }
      }
      FVST->EndUpdate();
    }
    // Runs after every EndUpdate, nested ones too, so categories added while they are hidden are
    // hidden again.
    if (!_KatVisible())
      for (TVSTobjTreedataCls_Kat* kat : FKatListe.ItemsInOrder())
        kat->SetIsVisible(false);
    // A shortfall means a callback went wrong: Insert below InsertTry counts items reported as
    // added twice, Delete below DeleteTry counts deletes of items missing from FItemListe.
    // Example: InsertTry 10 with Insert 9 is one duplicate report. Shown in developer mode only.
    if ((gCounters.Insert != gCounters.InsertTry || gCounters.Delete != gCounters.DeleteTry) &&
        IsDeveloperMode(true, true))
      ShowMessageBox(QString::asprintf("insert: %d  insert try: %d    delete: %d  delete try: %d",
                                       gCounters.Insert, gCounters.InsertTry, gCounters.Delete,
                                       gCounters.DeleteTry));
  });
}

void TVSTObjTree::Clear() {
  RunReported("TVSTObjTree.Clear", [&] {
    if (!FVST) return;
    // Inside a batch nothing is freed here; every entry goes onto the deletion list, and EndUpdate
    // frees those that are not added or found again.
    if (FVST->IsUpdating()) {
      GetAllItems();
      return;
    }
    const int32_t before = FVST->TotalCount();
    // The inner tree's own BeginUpdate, not this class's, so the counters, FbChanged and the
    // deletion list stay untouched; the catch keeps the update count balanced when something
    // throws.
    FVST->BeginUpdate();
    try {
      // Every node goes with the clear below; items need not delete theirs one by one.
      FVST->DetachAllItems();
      FKatListe.Clear();
      FVST->Clear();
    } catch (...) {
      FVST->EndUpdate();
      throw;
    }
    FVST->EndUpdate();
    // Clearing a tree that was already empty leaves FbChanged false.
    if (FVST->TotalCount() != before) FbChanged = true;
  });
}

void TVSTObjTree::GetAllItems() {
  RunReported("TVSTObjTree.GetAllItems", [&] {
    // Categories go onto the list only while they are shown; with hidden categories, only their
    // descendants are marked, and the categories survive the batch.
    FDeleteListe.Clear();
    for (TVSTobjTreedataCls_Kat* kat : FKatListe.ItemsInOrder()) {
      if (_KatVisible()) FDeleteListe.Add(kat);
      CollectDescendants(kat);
    }
  });
}

void TVSTObjTree::CollectDescendants(TVSTobjTreedataCls* ParentItem) {
  // Recurses once per tree level; null children are skipped, and Contains keeps an entry reached
  // twice from appearing twice on the list.
  RunNamed("TVSTObjTree._GetAllDataObjs", [&] {
    if (!ParentItem) Fail("ParentItem = nil");
    const int32_t n = ParentItem->CountChilds();
    for (int32_t i = 0; i < n; ++i) {
      TVSTobjTreedataCls* child = ParentItem->ReadChildItems(i);
      if (!child) continue;
      if (!FDeleteListe.Contains(child)) FDeleteListe.Add(child);
      CollectDescendants(child);
    }
  });
}

// --- item callbacks ---

void TVSTObjTree::CB_IdeleteMe(TVSTobjTreedataCls* Item) {
  RunReported("TVSTObjTree.CB_IdeleteMe", [&] {
    // Taken off the deletion list first, so EndUpdate does not free it a second time. When the
    // item is missing from FItemListe, Fail stops here, Delete stays behind DeleteTry, and
    // FbChanged is not set.
    FDeleteListe.Remove(Item);
    ForgetDragSource(Item);
    ++gCounters.DeleteTry;
    if (!FItemListe.Remove(Item)) Fail("iIndex = -1");
    ++gCounters.Delete;
    FbChanged = true;
  });
}

void TVSTObjTree::CB_IaddedMe(TVSTobjTreedataCls* Item) {
  // A reused entry: off the deletion list, so it survives the batch. SearchNode also calls this on
  // every match.
  FDeleteListe.Remove(Item);
  FbChanged = true;
}

bool TVSTObjTree::CB_GetTreeState() {
  return FbIsInDestoying;
}

// Always answers false; a null Item is reported, and the category list changes only when it held
// Item.
bool TVSTObjTree::CB_DeleteAsMainKat(TVSTobjTreedataCls* Item) {
  RunReported("TVSTObjTree.CB_DeleteAsMainKat", [&] {
    if (!Item) Fail("MainKat = nil");
    if (FKatListe.Extract(Item)) FbChanged = true;
  });
  return false;
}

void TVSTObjTree::CB_IaddedForItems(TVSTobjTreedataCls* Item) {
  // A duplicate report raises only InsertTry, which EndUpdate shows as a mismatch.
  ++gCounters.InsertTry;
  if (FItemListe.Contains(Item)) return;
  FItemListe.Add(Item);
  ++gCounters.Insert;
}

// --- main categories ---

TVSTobjTreedataCls_Kat* TVSTObjTree::AddKat(const QString& sKatName, uintptr_t Data,
                                            int32_t iImageIndex) {
  return RunReported("TVSTObjTree.AddKat", [&] {
    if (!FVST) Fail("FVST = nil");
    TVSTobjTreedataCls_Kat* kat = nullptr;
    // AddKatNode hands the category back through kat; the Contains check keeps FKatListe free of
    // duplicates when it hands back one already listed.
    FVST->AddKatNode(this, nullptr, nullptr, votokMainKat, sKatName, Data, iImageIndex, kat,
                     FVSTobjTreeCBcontainer);
    if (kat && !FKatListe.Contains(kat)) {
      FKatListe.Add(kat);
      FbChanged = true;
    }
    return kat;
  });
}

TVSTobjTreedataCls_Kat* TVSTObjTree::AddKatObject(const QString& sKatName, uintptr_t Data,
                                                  int32_t iImageIndex) {
  // The report name uses the runtime class name, so subclasses show their own name; unlike AddKat,
  // a null result is a failure.
  const std::string where = std::string(metaObject()->className()) + ".AddKat";
  return RunReported(where.c_str(), [&] {
    TVSTobjTreedataCls_Kat* kat = AddKat(sKatName, Data, iImageIndex);
    if (!kat) Fail("pointer=nil");
    return kat;
  });
}

bool TVSTObjTree::DelKat(const QString& sKatName) {
  return RunReported("TVSTObjTree.DelKat", [&] {
    // Both an empty name and a name that is not found fail; the match is exact and case-sensitive,
    // and Delete frees the category.
    if (sKatName.isEmpty()) Fail("sKatName = LEER");
    const int index = FKatListe.IndexOf(sKatName);
    if (index < 0)
      Fail("Kat-Obj <" + sKatName.toStdString() + "> nicht gefunden in Kategorieliste.");
    FKatListe.Delete(index);
    FbChanged = true;
    return true;
  });
}

int32_t TVSTObjTree::CountKat() const {
  return FKatListe.Count();
}

TVSTobjTreedataCls_Kat* TVSTObjTree::GetFirstKat() {
  return RunReported("TVSTObjTree.GetFirstKat: TVSTobjTreedataCls_Kat",
                     [&] { return FKatListe.Count() > 0 ? FKatListe.Items(0) : nullptr; });
}

TVSTobjTreedataCls_Kat* TVSTObjTree::FindKatItem(const QString& sName) {
  return RunReported("TVSTObjTree.FindKatItem", [&]() -> TVSTobjTreedataCls_Kat* {
    const std::string name = sName.toStdString();
    for (TVSTobjTreedataCls_Kat* kat : FKatListe.ItemsInOrder())
      if (kat->GetName() == name) return kat;
    return nullptr;
  });
}

TVSTobjTreedataCls_Kat* TVSTObjTree::Kats(int32_t Index) {
  return RunReported("TVSTObjTree.ReadKatItems", [&] {
    // With two categories, index 4 fails with "Index <4> out of range. (kat-count = 2)".
    if (Index < 0 || Index >= FKatListe.Count())
      Fail("Index <" + std::to_string(Index) +
           "> out of range. (kat-count = " + std::to_string(FKatListe.Count()) + ")");
    return FKatListe.Items(Index);
  });
}

void TVSTObjTree::SetIndexChild(TVSTotKatListe& List, TVSTobjTreedataCls_Kat* Item,
                                int32_t iIndex) {
  RunReported("TVSTObjTree.SetIndexChild", [&] {
    const int from = List.IndexOfItem(Item);
    // An absent item, or an index outside the list, leaves the list unchanged.
    if (from >= 0 && from != iIndex && iIndex >= 0 && iIndex < List.Count())
      List.Exchange(from, iIndex);
  });
}

// --- all items ---

TVSTobjTreedataCls* TVSTObjTree::Items(int32_t Index) {
  return RunReported("TVSTObjTree.readItems", [&]() -> TVSTobjTreedataCls* {
    // Unlike Kats, an index out of range answers nullptr without a report.
    if (Index < 0 || Index >= FItemListe.Count()) return nullptr;
    return FItemListe.Items(Index);
  });
}

int32_t TVSTObjTree::CountAllItems() {
  return RunReported("TVSTObjTree.CountAllItems", [&]() -> int32_t {
    if (!FVST) return 0;
    const int32_t n = FItemListe.Count();
    // In developer mode a mismatch between the item list and the node count is reported, but the
    // list's count is still returned.
    if (n != FVST->TotalCount() && IsDeveloperMode(true, true))
      ReportError("TVSTObjTree.CountAllItems",
                  std::runtime_error("FItemListe.Count <> FVST.TotalCount"));
    return n;
  });
}

int32_t TVSTObjTree::CountLeavesBelow(TVSTobjTreedataCls* Item) {
  int32_t n = 0;
  // Item must not be null. A child that is not a leaf counts only the leaves below it, so an empty
  // category adds 0.
  const int32_t count = Item->CountChilds();
  for (int32_t i = 0; i < count; ++i) {
    TVSTobjTreedataCls* child = Item->ReadChildItems(i);
    if (!child) continue;
    n += child->IsLeave() ? 1 : CountLeavesBelow(child);
  }
  return n;
}

int32_t TVSTObjTree::CountLeave() {
  int32_t total = 0;
  // Only the leaves below the categories are counted, never the categories themselves.
  for (TVSTobjTreedataCls_Kat* kat : FKatListe.ItemsInOrder())
    RunReported("TVSTObjTree.CountLeave", [&] { total += CountLeavesBelow(kat); });
  return total;
}

int32_t TVSTObjTree::CountChecked() {
  return RunReported("TVSTObjTree.CountChecked: integer", [&] {
    int32_t n = 0;
    // Counted over FItemListe, not over the nodes, so hidden items count too.
    for (TVSTobjTreedataCls* item : FItemListe.ItemsInOrder())
      if (item->IsLeave() && item->IsChecked()) ++n;
    return n;
  });
}

void* TVSTObjTree::GetItemData(const TVSTobjTreedataCls* Item) const {
  return Item ? Item->GetDataPointer() : nullptr;
}

int32_t TVSTObjTree::GetAllData(std::vector<void*>& ObjList) {
  return GetAllData(&ObjList);
}

int32_t TVSTObjTree::GetAllData(std::vector<void*>* ObjList) {
  return RunReported("TVSTObjTree.GetAllData", [&] {
    if (!ObjList) Fail("pointer=nil");
    // Cleared first; items without an object are skipped, so the count can be below CountAllItems.
    ObjList->clear();
    for (TVSTobjTreedataCls* item : FItemListe.ItemsInOrder())
      if (void* object = GetItemData(item)) ObjList->push_back(object);
    return int32_t(ObjList->size());
  });
}

TVSTobjTreedataCls* TVSTObjTree::FindItemByPath(const QString& sPath) {
  return RunReported("TVSTObjTree.FindItemByPath", [&]() -> TVSTobjTreedataCls* {
    const std::string path = sPath.toStdString();
    // An exact, case-sensitive path comparison, unlike FindItemByName with bNameIsPath, which
    // ignores ASCII case.
    for (TVSTobjTreedataCls* item : FItemListe.ItemsInOrder())
      if (item->GetPath() == path) return item;
    return nullptr;
  });
}

// --- finding ---

namespace {

// Data 0 never matches a data search; ParentName is compared exactly, without case folding.
struct TFindRequest {
  uintptr_t Data;
  std::string Name;  // upper-cased a..z; empty: by data
  std::string ParentName;
  TVSTobjTreeItemKind Kind;
  bool NameIsPath;
};

// Depth-first, a node before its children; Counters[Level] numbers the nodes visited at each
// depth, and Found takes the match's number. Example: from R with children X and Y, where X has
// child W and Y has child Z, a match at Z gives Found 1 (W was 0 at depth 2). Dead nodes are
// skipped with their subtrees; hidden ones are searched.
TVSTobjTreedataCls* SearchNode(PVirtualNode Node, const TFindRequest& Req,
                               std::vector<int32_t>& Counters, size_t Level, int32_t& Found) {
  if (Node->Dead) return nullptr;
  if (Counters.size() <= Level) Counters.resize(Level + 1, -1);
  ++Counters[Level];
  TVSTobjTreedataCls* item = Node->Data;
  bool match = false;
  if (item) {
    if (Req.Name.empty())
      match = Req.Data != 0 && Req.Data == item->GetData();
    else
      match = UpperAZ(Req.NameIsPath ? item->GetPath() : item->GetName()) == Req.Name;
    if (match && !Req.ParentName.empty()) {
      const PVirtualNode parent = Node->Parent;
      match = parent && parent->Data && parent->Data->GetName() == Req.ParentName;
    }
    if (match && Req.Kind != votokNone) match = item->GetVSTobjTreeObjKind() == Req.Kind;
  }
  // A match also counts as reuse: CB_IaddedMe takes the item off the batch's deletion list.
  if (match) {
    Found = Counters[Level];
    if (item->Callbacks().CB_IaddedMe) item->Callbacks().CB_IaddedMe(item);
    return item;
  }
  for (PVirtualNode child : Node->Children)
    if (TVSTobjTreedataCls* hit = SearchNode(child, Req, Counters, Level + 1, Found)) return hit;
  return nullptr;
}

TFindRequest Request(uintptr_t Data, const QString& sName, const QString& sParentName,
                     TVSTobjTreeItemKind Kind, bool bNameIsPath) {
  // Only the name is upper-cased, matching what SearchNode does to the item's side.
  return TFindRequest{Data, UpperAZ(sName.toStdString()), sParentName.toStdString(), Kind,
                      bNameIsPath};
}

}  // namespace

TVSTobjTreedataCls* TVSTObjTree::FindFromNode(PVirtualNode Node, uintptr_t Data,
                                              const QString& sName, const QString& sParentName,
                                              TVSTobjTreeItemKind Kind, bool bNameIsPath,
                                              int32_t* FoundIndex) {
  if (!Node) return nullptr;
  std::vector<int32_t> counters;
  int32_t found = -1;
  TVSTobjTreedataCls* hit =
      SearchNode(Node, Request(Data, sName, sParentName, Kind, bNameIsPath), counters, 0, found);
  // FoundIndex is written only on a hit; otherwise it keeps whatever the caller put there.
  if (hit && FoundIndex) *FoundIndex = found;
  return hit;
}

// Each visible top-level node in order, with fresh counters for each.
TVSTobjTreedataCls* TVSTObjTree::FindFromTop(uintptr_t Data, const QString& sName,
                                             const QString& sParentName, TVSTobjTreeItemKind Kind,
                                             bool bNameIsPath, int32_t* FoundIndex) {
  if (!FVST) return nullptr;
  const std::vector<PVirtualNode> top = FVST->RootNode()->Children;
  // Only hidden top-level nodes are skipped; hidden nodes below a shown one are still searched.
  for (PVirtualNode node : top)
    if (node->Visible)
      if (TVSTobjTreedataCls* hit =
              FindFromNode(node, Data, sName, sParentName, Kind, bNameIsPath, FoundIndex))
        return hit;
  return nullptr;
}

TVSTobjTreedataCls* TVSTObjTree::FindItemByName(TVSTobjTreedataCls* StartItem, const QString& sName,
                                                const QString& sParentName, bool bNameIsPath) {
  return RunReported("TVSTObjTree.FindItemByName", [&] {
    if (StartItem)
      return FindFromNode(StartItem->GetVSTnode(), 0, sName, sParentName, votokNone, bNameIsPath,
                          nullptr);
    return FindFromTop(0, sName, sParentName, votokNone, bNameIsPath, nullptr);
  });
}

TVSTobjTreedataCls* TVSTObjTree::FindItemByData(TVSTobjTreedataCls* StartItem, uintptr_t obj) {
  return RunReported("TVSTObjTree.FindItemByData", [&] {
    if (StartItem)
      return FindFromNode(StartItem->GetVSTnode(), obj, QString(), QString(), votokNone, false,
                          nullptr);
    return FindFromTop(obj, QString(), QString(), votokNone, false, nullptr);
  });
}

TVSTobjTreedataCls* TVSTObjTree::FindItemByData(uintptr_t obj, int32_t& iIndex) {
  // Stays -1 when nothing is found.
  iIndex = -1;
  return RunReported("TVSTObjTree.FindItemByData", [&] {
    return FindFromTop(obj, QString(), QString(), votokNone, false, &iIndex);
  });
}

TVSTobjTreedataCls_Kat* TVSTObjTree::FindChildKatByName(TVSTobjTreedataCls* StartItem,
                                                        const QString& sName,
                                                        const QString& sParentName) {
  return RunReported("TVSTObjTree.FindChildKatByName", [&]() -> TVSTobjTreedataCls_Kat* {
    if (!StartItem) return nullptr;
    // nullptr as well when the match is not a category object.
    return dynamic_cast<TVSTobjTreedataCls_Kat*>(FindFromNode(
        StartItem->GetVSTnode(), 0, sName, sParentName, votokChildKat, false, nullptr));
  });
}

// --- focus ---

TVSTobjTreedataCls* TVSTObjTree::FocusedItem() const {
  return RunReported("TVSTObjTree.FocusedItem", [&]() -> TVSTobjTreedataCls* {
    if (!FVST) return nullptr;
    const PVirtualNode node = FVST->FocusedNode();
    return node ? node->Data : nullptr;
  });
}

void TVSTObjTree::ScrollFocusedIntoView() {
  if (!FVST) return;
  if (const PVirtualNode node = FVST->FocusedNode())
    FVST->ScrollIntoView(node, FVST->TreeOptions().SelectionOptions & toCenterScrollIntoView, true);
}

bool TVSTObjTree::FocusItem(TVSTobjTreedataCls* VSTitem, bool bMustBeLLeave) {
  return RunReported("TVSTObjTree.FocusItem", [&] {
    if (!VSTitem || !VSTitem->IsVisible()) return false;
    // The answer is whether the item has the focus, so one that already has it is no failure.
    if (FocusedItem() == VSTitem) return true;
    // A caller that wants a leaf does not move the focus onto a category.
    if (bMustBeLLeave && !VSTitem->IsLeave()) return false;
    // Scrolls only when the focus has really landed on the item, read back from the tree rather
    // than taken from FocusNode's answer.
    if (FVST && VSTitem->GetVSTnode()) {
      if (FVST->FocusNode(VSTitem->GetVSTnode()) && FocusedItem() == VSTitem)
        ScrollFocusedIntoView();
    }
    return FocusedItem() == VSTitem;
  });
}

bool TVSTObjTree::_FocusFirstVisibleItem(TVSTobjTreedataCls* Item, bool bMustBeLLeave) {
  if (!Item) return false;
  if ((!bMustBeLLeave || Item->IsLeave()) && FocusItem(Item, bMustBeLLeave)) return true;
  // Walks a copy of the children, so focus events that change the node's list do not disturb the
  // loop; nodes without data give null and are passed over.
  if (const PVirtualNode node = Item->GetVSTnode())
    for (PVirtualNode child : std::vector<PVirtualNode>(node->Children))
      if (_FocusFirstVisibleItem(child->Data, bMustBeLLeave)) return true;
  return false;
}

bool TVSTObjTree::FocusFirstVisibleItem(bool bMustBeLLeave) {
  return RunReported("TVSTObjTree.FocusFirstVisibleItem", [&] {
    if (!FVST || CountKat() == 0) return false;
    TVSTobjTreedataCls_Kat* first = GetFirstKat();
    // When any item will do, only the first category is tried, and its result is final.
    if (!bMustBeLLeave && first && first->IsVisible()) {
      FocusItem(first, false);
      return FocusedItem() == first;
    }
    for (PVirtualNode node : std::vector<PVirtualNode>(FVST->RootNode()->Children))
      if (_FocusFirstVisibleItem(node->Data, bMustBeLLeave)) return true;
    return false;
  });
}

bool TVSTObjTree::FocusFoundItem(TVSTobjTreedataCls* Item) {
  if (!FVST) return false;
  // Without an item or node, the focus is cleared and the answer is false; otherwise the answer is
  // true whatever FocusNode did.
  if (!Item || !Item->GetVSTnode()) {
    FVST->FocusNode(nullptr);
    return false;
  }
  FVST->FocusNode(Item->GetVSTnode());
  return true;
}

bool TVSTObjTree::FocusItemByName(const QString& sName) {
  return RunReported("TVSTObjTree.FocusItemByName", [&] {
    return FocusFoundItem(FindItemByName(nullptr, sName, QString(), false));
  });
}

bool TVSTObjTree::FocusItemByData(uintptr_t vData) {
  return RunReported("TVSTObjTree.FocusItemByData",
                     [&] { return FocusFoundItem(FindItemByData(nullptr, vData)); });
}

bool TVSTObjTree::SetItemNameAktFocusedItem(const QString& sName) {
  return RunReported("TVSTObjTree.SetItemNameAktFocusedItem", [&] {
    TVSTobjTreedataCls* item = FocusedItem();
    return item && item->SetName(sName.toStdString());
  });
}

int32_t TVSTObjTree::CountFocused() const {
  // The same count as CountSelected.
  return FVST ? FVST->SelectedCount() : 0;
}

int32_t TVSTObjTree::CountSelected() const {
  return FVST ? FVST->SelectedCount() : 0;
}

bool TVSTObjTree::GetSelectedItems(std::vector<TVSTobjTreedataCls*>& objliste) {
  return RunReported("TVSTObjTree.GetSelectedItems", [&] {
    objliste.clear();
    if (!FVST) return false;
    for (PVirtualNode node : FVST->SelectedNodes())
      objliste.push_back(node->Data);
    return true;
  });
}

// --- sorting ---

void TVSTObjTree::AlphaSort(bool bRecursive, TSortDirection sdSortDirection) {
  RunReported("TVSTObjTree.AlphaSort", [&] {
    // Stored even during a batch, where the sort waits for EndUpdate; without an inner tree the
    // settings fall back to non-recursive ascending.
    FSortRecursive = FVST ? bRecursive : false;
    FSortDirection = FVST ? sdSortDirection : sdAscending;
    if (!FVST) return;
    if (FVST->IsUpdating()) {
      FDoSort = true;
      return;
    }
    FVST->AlphaSort(FSortRecursive, FSortDirection);
    ScrollFocusedIntoView();
  });
}

void TVSTObjTree::FullExpand() {
  if (FVST) FVST->FullExpand();
}

void TVSTObjTree::FullCollapse() {
  if (FVST) FVST->FullCollapse();
}

void TVSTObjTree::CompareEvent(PVirtualNode Node1, PVirtualNode Node2, TColumnIndex Column,
                               int32_t& Result) {
  RunReported("TVSTObjTree.CompareEvent", [&] {
    // Compares the item names; Result stays untouched without a handler or data.
    if (Node1 && Node2 && Node1->Data && Node2->Data && OnCompareItems)
      OnCompareItems(FVST, QString::fromStdString(Node1->Data->GetName()),
                     QString::fromStdString(Node2->Data->GetName()), Column, Result);
  });
}

int TVSTObjTree::CompareItems(TVSTobjTreedataCls* A, TVSTobjTreedataCls* B) {
  int32_t result = 0;
  RunReported("CompareInternObjTree", [&] {
    // No sender and column -1; without a handler the result is 0, so the stable sorts keep the
    // current order.
    if (OnCompareItems)
      OnCompareItems(nullptr, QString::fromStdString(A->GetName()),
                     QString::fromStdString(B->GetName()), -1, result);
  });
  return result;
}

// The lists follow every sort of the nodes, always ascending.
void TVSTObjTree::AfterSort(PVirtualNode Node) {
  RunReported("TVSTObjTree.OnAfterSort", [&] {
    // The root, or no node, means the top level was sorted, so the category list follows; any
    // other node's children are sorted by its item, with the three-way result.
    if (!Node || (FVST && Node == FVST->RootNode())) {
      FKatListe.Sort([this](TVSTobjTreedataCls_Kat* A, TVSTobjTreedataCls_Kat* B) {
        return CompareItems(A, B) < 0;
      });
      return;
    }
    if (Node->Data)
      SortChildListVstObjTree(Node->Data, [this](TVSTobjTreedataCls* A, TVSTobjTreedataCls* B) {
        return CompareItems(A, B);
      });
  });
}

void TVSTObjTree::SdtOnCompare(TVSTZolmobjTreeBase*, const QString& sText1, const QString& sText2,
                               TColumnIndex, int32_t& Result) {
  RunReported("TVSTObjTree.SdtOnCompare", [&] {
    // One collator per thread, rebuilt only when the default locale's name changes, since building
    // one costs more than a comparison.
    thread_local QCollator collator;
    thread_local QString collatorLocale;
    const QLocale locale;
    if (collatorLocale != locale.name()) {
      collator = QCollator(locale);
      collator.setCaseSensitivity(Qt::CaseInsensitive);
      collatorLocale = locale.name();
    }
    const int r = collator.compare(sText1, sText2);
    // Normalized to -1, 0 or 1 whatever size the collator returns.
    Result = r < 0 ? -1 : (r > 0 ? 1 : 0);
  });
}

// --- walking ---

void TVSTObjTree::VisitItems(const std::function<bool(TVSTobjTreedataCls*)>& Visit,
                             bool OnlyVisible) const {
  if (!FVST || !Visit) return;
  // An explicit stack instead of recursion; children are pushed in reverse, so they come off in
  // display order. Example: top nodes A and B give [B, A]; A comes off and its children A1 and A2
  // make [B, A2, A1], so A1 is visited next.
  std::vector<PVirtualNode> stack(FVST->RootNode()->Children.rbegin(),
                                  FVST->RootNode()->Children.rend());
  while (!stack.empty()) {
    const PVirtualNode node = stack.back();
    stack.pop_back();
    // Dead nodes, and hidden ones when asked, are skipped with their whole subtrees; a node
    // without data is not visited, but its children are.
    if (node->Dead || (OnlyVisible && !node->Visible)) continue;
    if (node->Data && !Visit(node->Data)) return;
    stack.insert(stack.end(), node->Children.rbegin(), node->Children.rend());
  }
}

QString TVSTObjTree::ItemText(const TVSTobjTreedataCls* Item) {
  return Item ? QString::fromStdString(Item->GetName()) : QString();
}
