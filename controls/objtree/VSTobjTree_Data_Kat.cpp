/*
 * Implements categories: items that own a list of child categories and leaves and keep it in step
 * with the inner tree. To add a child, the category asks the inner tree to make or reuse the
 * child's node and item. The returned item then goes into the list at the requested place, unless
 * it is already there. Deleting by name or pointer takes the child out of the list before deleting
 * it, so the child's own destructor removes its node and finds no list entry to unregister. The
 * destructor empties the list first, and sorting reorders only the list, not the nodes.
 */
#include "controls/objtree/VSTobjTree_Data_Kat.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "controls/objtree/ObjTreeFail.h"
#include "controls/objtree/VSTZolmobjTreeBase.h"
#include "controls/objtree/VSTobjTree_Data_Obj.h"
#include "platform/sink/ErrorSink.h"

namespace {

using objtree_detail::Fail;

// Names are stored as std::string, so QString arguments are converted to UTF-8 before they are
// compared.
std::string Utf8(const QString& Text) {
  return Text.toStdString();
}

}  // namespace

// The child list exists from construction until the destructor resets it.
TVSTobjTreedataCls_Kat::TVSTobjTreedataCls_Kat(TVSTObjTree* VSTObjTree,
                                               TVSTobjTreedataCls* VSTitemParent,
                                               TVSTZolmobjTreeBase* VST, PVirtualNode VSTNode,
                                               TVSTobjTreeItemKind VSTobjTreeObjKind,
                                               const std::string& sName, uintptr_t Data,
                                               int32_t iImageIndex, bool bKatVisible,
                                               const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer)
    : TVSTobjTreedataCls(VSTObjTree, VSTitemParent, VST, VSTNode, VSTobjTreeObjKind, sName, Data,
                         iImageIndex, bKatVisible, VSTobjTreeCBcontainer),
      FChilds(std::make_unique<TIndexedList<TVSTobjTreedataCls>>()) {}

// Children go first, each deleting its own node, so no node is ever deleted after its parent's.
// When this category's node goes too, its children go inside an update of the inner tree: the
// focus then moves once, to this category's neighbour, instead of passing through every child
// and this category on their way out.
TVSTobjTreedataCls_Kat::~TVSTobjTreedataCls_Kat() {
  RunReported("TVSTobjTreedataCls_Kat.destroy", [&] {
    // The same test the base destructor uses before deleting the node: a node must be attached and
    // the tree must not be in its own destruction.
    const bool nodeGoes = FVST && FVSTNode && FVSTobjTreeCBcontainer.CB_GetTreeState &&
                          !FVSTobjTreeCBcontainer.CB_GetTreeState();
    // When the node is not going to be deleted, the children are deleted without an update
    // bracket.
    if (!nodeGoes) return Clear();
    // The guard calls EndUpdate on every way out of the lambda, so the inner tree is not left in
    // an update if deleting a child throws.
    struct TUpdate {
      TVSTZolmobjTreeBase* Tree;
      ~TUpdate() { Tree->EndUpdate(); }
    } update{FVST};
    FVST->BeginUpdate();
    Clear();
  });
  // Reset once the children are gone. The base destructor runs after this, and UnregisterChild and
  // CountChilds both check for a null list.
  FChilds.reset();
}

PVirtualNode TVSTobjTreedataCls_Kat::ChildParentNode() const {
  // A main category made while the categories were hidden puts its children at the top level,
  // which is the nullptr parent node.
  if (FVSTobjTreeObjKind == votokMainKat && !FbKatVisible) return nullptr;
  return FVSTNode;
}

void TVSTobjTreedataCls_Kat::PutChild(TVSTobjTreedataCls* Child, int32_t iIndex) {
  // The inner tree may hand back an item that is already listed, such as a reused child, so it is
  // not inserted twice.
  if (FChilds->Contains(Child)) return;
  FChilds->Insert(iIndex, Child);
}

TVSTobjTreedataCls_Kat* TVSTobjTreedataCls_Kat::AddChildKatAt(const QString& sNameChildKat,
                                                              uintptr_t Data, int32_t iImageIndex,
                                                              int32_t iIndex) {
  // This category's own node is required even when its children go to the top level.
  if (!FVSTNode) Fail("self.FNode = nil");
  TVSTobjTreedataCls_Kat* kat = nullptr;
  // The inner tree fills kat with the item it made or reused.
  FVST->AddKatNode(FVSTObjTree, this, ChildParentNode(), votokChildKat, sNameChildKat, Data,
                   iImageIndex, kat, FVSTobjTreeCBcontainer);
  // While the categories are hidden the node is hidden and not handed out; the child still
  // belongs to this category.
  if (!kat) Fail("pointer=nil");
  PutChild(kat, iIndex);
  return kat;
}

TVSTobjTreedataCls_Kat* TVSTobjTreedataCls_Kat::AddChildKat(const QString& sNameChildKat,
                                                            uintptr_t Data, int32_t iImageIndex,
                                                            int32_t iIndex) {
  return RunReported("TVSTobjTreedataCls_Kat.AddChildKat",
                     [&] { return AddChildKatAt(sNameChildKat, Data, iImageIndex, iIndex); });
}

TVSTobjTreedataCls_Kat* TVSTobjTreedataCls_Kat::AddChildKatObject(const QString& sNameChildKat,
                                                                  uintptr_t Data,
                                                                  int32_t iImageIndex,
                                                                  int32_t iIndex) {
  // Shares AddChildKatAt with AddChildKat; this route, reached through the pointer template,
  // reports under ClassName().
  const std::string where = std::string(ClassName()) + ".AddChildKat";
  return RunReported(where.c_str(),
                     [&] { return AddChildKatAt(sNameChildKat, Data, iImageIndex, iIndex); });
}

TVSTobjTreedataCls_Kat* TVSTobjTreedataCls_Kat::InsertChildKat(const QString& sNameChildKat,
                                                               TVSTobjTreedataCls* NextSibling,
                                                               uintptr_t Data,
                                                               int32_t iImageIndex) {
  // Only the child list uses NextSibling's index; the new node is not placed before the sibling's
  // node.
  return AddChildKat(sNameChildKat, Data, iImageIndex, FChilds->IndexOf(NextSibling));
}

TVSTobjTreedataCls_Obj* TVSTobjTreedataCls_Kat::AddObjAt(const QString& sNameObj, uintptr_t Data,
                                                         int32_t iImageIndex, int32_t iIndex) {
  return RunReported("TVSTobjTreedataCls_Kat.AddObj", [&] {
    if (!FVSTNode) Fail("self.FNode = nil");
    TVSTobjTreedataCls_Obj* obj = nullptr;
    const PVirtualNode node = FVST->AddObjNode(FVSTObjTree, this, ChildParentNode(), sNameObj, Data,
                                               iImageIndex, obj, FVSTobjTreeCBcontainer);
    // Both the node and the item must come back; if either is missing, the add fails.
    if (!node || !obj) Fail("pointer=nil");
    PutChild(obj, iIndex);
    return obj;
  });
}

TVSTobjTreedataCls_Obj* TVSTobjTreedataCls_Kat::AddObj(const QString& sNameObj, uintptr_t Data,
                                                       int32_t iImageIndex) {
  // -1 appends the new leaf to the end of the child list.
  return AddObjAt(sNameObj, Data, iImageIndex, -1);
}

TVSTobjTreedataCls_Obj* TVSTobjTreedataCls_Kat::InsertObj(const QString& sNameObj,
                                                          TVSTobjTreedataCls* NextSibling,
                                                          uintptr_t Data, int32_t iImageIndex) {
  return AddObjAt(sNameObj, Data, iImageIndex, FChilds->IndexOf(NextSibling));
}

bool TVSTobjTreedataCls_Kat::DeleteChildKat(const QString& sNameChildKat) {
  return RunReported("TVSTobjTreedataCls_Kat.DeleteChildKat", [&] {
    // An empty name is refused before any search.
    if (sNameChildKat.isEmpty()) Fail("sNameChildKat = LEER");
    const std::string name = Utf8(sNameChildKat);
    for (TVSTobjTreedataCls* child : FChilds->Items())
      if (!child->IsLeave() && child->GetName() == name) {
        // Removed before delete, so the child's destructor finds no list entry to unregister.
        FChilds->Remove(child);
        delete child;
        return true;
      }
    Fail("Child-Kat-Obj <" + name + "> nicht gefunden in Kategorieliste.");
  });
}

bool TVSTobjTreedataCls_Kat::DeleteChildObj(const QString& sNameObj) {
  return RunReported("TVSTobjTreedataCls_Kat.DeleteChildObj", [&] {
    if (sNameObj.isEmpty()) Fail("sNameChildKat = LEER");
    const std::string name = Utf8(sNameObj);
    for (TVSTobjTreedataCls* child : FChilds->Items())
      if (child->GetName() == name) {
        FChilds->Remove(child);
        delete child;
        return true;
      }
    Fail("Child-Obj <" + name + "> nicht gefunden in Liste von Kategorie von <" + FsName + ">.");
  });
}

bool TVSTobjTreedataCls_Kat::DeleteChildObj(TVSTobjTreedataCls* VSTitem) {
  return RunReported("TVSTobjTreedataCls_Kat.DeleteChildObj", [&] {
    if (!VSTitem) Fail("otObj = nil");
    // Only a child in this list is deleted; an item that is not in it fails and stays alive.
    if (!FChilds->Remove(VSTitem))
      Fail("Child-Obj nicht gefunden in ChildListe von Kategorie <" + FsName + ">.");
    delete VSTitem;
    return true;
  });
}

bool TVSTobjTreedataCls_Kat::ClearChildList() {
  return RunReported("TVSTobjTreedataCls_Kat.ClearChildList", [&] {
    // Each successful delete removes At(0), so the list shrinks each time. A false result stops
    // the loop rather than retrying the same child forever.
    while (FChilds->Count() > 0)
      if (!DeleteChildObj(FChilds->At(0))) return false;
    return true;
  });
}

// Deletes each child directly rather than through DeleteChildObj.
void TVSTobjTreedataCls_Kat::Clear() {
  // Taken out first: each child unregisters itself from an empty list.
  for (TVSTobjTreedataCls* child : FChilds->TakeAll())
    delete child;
}

int32_t TVSTobjTreedataCls_Kat::CountChilds() {
  return RunReported("TVSTobjTreedataCls_Kat.CountChilds", [&]() -> int32_t {
    // The list is null only after the destructor has reset it.
    if (!FChilds) Fail("FChilds = nil");
    return FChilds->Count();
  });
}

TVSTobjTreedataCls* TVSTobjTreedataCls_Kat::ReadChildItems(int32_t Index) {
  return RunReported("TVSTobjTreedataCls_Kat.ReadChildItems", [&] {
    // Valid indexes run from 0 to Count-1: with 3 children, index 3 fails.
    if (Index < 0 || Index >= FChilds->Count())
      Fail("Index <" + std::to_string(Index) +
           "> out of range. (kat-count = " + std::to_string(FChilds->Count()) + ")");
    return FChilds->At(Index);
  });
}

void TVSTobjTreedataCls_Kat::UnregisterChild(TVSTobjTreedataCls* Child) {
  // Called from a child's destructor; the null check covers a call made after this category's list
  // was reset.
  if (FChilds) FChilds->Remove(Child);
}

TVSTobjTreedataCls_Kat* TVSTobjTreedataCls_Kat::FindChildKat(const QString& sChildKat) {
  const std::string name = Utf8(sChildKat);
  for (TVSTobjTreedataCls* child : FChilds->Items())
    if (child->GetName() == name) return &dynamic_cast<TVSTobjTreedataCls_Kat&>(*child);
  return nullptr;
}

void TVSTobjTreedataCls_Kat::SortChilds(
    const std::function<bool(TVSTobjTreedataCls*, TVSTobjTreedataCls*)>& Less) {
  // Only the list order changes; the nodes keep their order in the inner tree.
  FChilds->Sort(Less);
}

void SortChildListVstObjTree(TVSTobjTreedataCls* Item, const TItemListCompare& Compare) {
  RunReported("SortChildListVstObjTree", [&] {
    // Null items and leaves are left as they are, and the cast below also skips any item that is
    // not a category.
    if (!Item || Item->IsLeave()) return;
    auto* kat = dynamic_cast<TVSTobjTreedataCls_Kat*>(Item);
    if (!kat) return;
    kat->SortChilds([&](TVSTobjTreedataCls* A, TVSTobjTreedataCls* B) {
      // Turns the three-way result into less-than, so Compare(A, B) = -1 puts A before B. An empty
      // Compare makes every pair compare equal.
      return Compare ? Compare(A, B) < 0 : false;
    });
  });
}
