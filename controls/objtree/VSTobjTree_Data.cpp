/*
 * Implements the base item of the object tree and the factory that either reuses the item a node
 * already carries or makes a new category or leaf. CreateByIfNotExist picks the subclass by kind,
 * and ReuseOrMake does the checks and callbacks both kinds share. Each item holds its inner tree
 * and node and passes visible-state reads and writes to that tree, but only when both are present.
 * Destruction first deletes or releases the node, then tells the object tree through the
 * callbacks, then leaves the parent's child list, and each of these steps is reported on its own.
 */
#include "controls/objtree/VSTobjTree_Data.h"

#include <QRect>
#include <QString>

#include <stdexcept>

#include "controls/objtree/ObjTreeFail.h"
#include "controls/objtree/VSTObjTree.h"
#include "controls/objtree/VSTZolmobjTreeBase.h"
#include "controls/objtree/VSTobjTree_Data_Kat.h"
#include "controls/objtree/VSTobjTree_Data_Obj.h"
#include "platform/sink/ErrorSink.h"

// Indexed by TVSTobjTreeItemKind, so the order of the names must match the order of the enum.
const char* const VSTobjTreeItemKindNames[4] = {"votokNone", "votokMainKat", "votokChildKat",
                                                "votokObjLeave"};

std::string VSTobjTreeItemKindName(TVSTobjTreeItemKind Kind) {
  // The enum's underlying type is uint8_t, so any value from 4 to 255 gives an empty string
  // instead of reading past the array.
  return Kind <= votokObjLeave ? VSTobjTreeItemKindNames[Kind] : "";
}

namespace {

using objtree_detail::Fail;

// The same item steps for categories and leaves; Make builds the new item.
template <class TItem, class Make>
TItem* ReuseOrMake(TVSTobjTreeItemKind Kind, PVirtualNode Node, const std::string& sName,
                   uintptr_t Data, int32_t iImageIndex, const TVSTobjTreeCBcontainer& CB,
                   TVSTobjTreedataCls* Vorgabe, Make&& MakeItem) {
  // Both checks run before the reuse branch, so reusing Vorgabe also needs a real kind and a node.
  if (Kind == votokNone) Fail("VSTobjTreeObjKind = votokNone");
  if (!Node) Fail("VSTNode = nil");
  if (Vorgabe) {
    Vorgabe->SetName(sName);
    Vorgabe->SetData(Data);
    // -2 keeps the reused item's current image; any other value, -1 included, replaces it.
    if (iImageIndex != -2) Vorgabe->SetImageIndex(iImageIndex);
    // A reused item is reported through CB_IaddedMe and a new one through CB_IaddedForItems, so
    // the tree can tell the two cases apart.
    if (CB.CB_IaddedMe) CB.CB_IaddedMe(Vorgabe);
    // Yields nullptr when Vorgabe is not a TItem.
    return dynamic_cast<TItem*>(Vorgabe);
  }
  // MakeItem runs only here, so nothing is allocated on the reuse path.
  TItem* item = MakeItem();
  if (CB.CB_IaddedForItems) CB.CB_IaddedForItems(item);
  return item;
}

}  // namespace

// Only stores its arguments; it neither registers the item with its parent nor calls any callback.
// FbIsWarning starts true here, which overrides the field's false default.
TVSTobjTreedataCls::TVSTobjTreedataCls(TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent,
                                       TVSTZolmobjTreeBase* VST, PVirtualNode VSTNode,
                                       TVSTobjTreeItemKind VSTobjTreeObjKind,
                                       const std::string& sName, uintptr_t Data,
                                       int32_t iImageIndex, bool bKatVisible,
                                       const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer)
    : FVSTobjTreeObjKind(VSTobjTreeObjKind),
      FVST(VST),
      FVSTObjTree(VSTObjTree),
      FVSTNode(VSTNode),
      FbKatVisible(bKatVisible),
      FParent(VSTitemParent),
      FbIsWarning(true),
      FVSTobjTreeCBcontainer(VSTobjTreeCBcontainer) {
  // A new node has no item yet, so storing the data repaints nothing worth mentioning.
  FsName = sName;
  FData = Data;
  FiImageIndex = iImageIndex;
}

// Every step runs on its own: a failing one never leaves the tree or the parent pointing at a
// freed item.
TVSTobjTreedataCls::~TVSTobjTreedataCls() {
  const char* where = "TVSTobjTreedataCls.destroy";
  RunReported(where, [&] {
    if (!FVST) Fail("FVST = nil");
    // A detached item (DetachNode) skips the node step, but this return leaves only this lambda,
    // so the callback and parent steps still run.
    if (!FVSTNode) return;
    // With a node attached, CB_GetTreeState must be set; if it is missing, the node is neither
    // deleted nor released.
    if (!FVSTobjTreeCBcontainer.CB_GetTreeState) Fail("CB_GetTreeState not assigned");
    PVirtualNode node = FVSTNode;
    // Cleared before the inner tree is touched, so RepaintNode and the state accessors find no
    // node if anything reaches this item while its node is being deleted.
    FVSTNode = nullptr;
    // false means the tree is alive, so the node is deleted; while the tree itself is being
    // destroyed, the node stays and only its link to this item is dropped.
    if (!FVSTobjTreeCBcontainer.CB_GetTreeState())
      FVST->DeleteNode(node, true);
    else
      FVST->ReleaseNodeItem(node);  // the node stays, but no longer leads here
  });
  RunReported(where, [&] {
    if (FVSTobjTreeCBcontainer.CB_IdeleteMe) FVSTobjTreeCBcontainer.CB_IdeleteMe(this);
  });
  RunReported(where, [&] {
    // A child leaves its parent's list. An item without a parent is a main category, and the
    // object tree drops it through CB_DeleteAsMainKat instead. If the parent has already taken the
    // child out, this step finds nothing to remove.
    if (FParent)
      FParent->UnregisterChild(this);
    else if (FVSTobjTreeCBcontainer.CB_DeleteAsMainKat)
      FVSTobjTreeCBcontainer.CB_DeleteAsMainKat(this);
  });
}

TVSTobjTreedataCls* TVSTobjTreedataCls::CreateByIfNotExist(
    TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent, TVSTZolmobjTreeBase* VST,
    PVirtualNode VSTNode, TVSTobjTreeItemKind VSTobjTreeObjKind, const std::string& sName,
    uintptr_t Data, int32_t iImageIndex, bool bKatVisible,
    const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer, TVSTobjTreedataCls* Vorgabe) {
  // Only votokObjLeave makes a leaf. Every other kind, votokNone included, goes to the category
  // factory, where ReuseOrMake rejects votokNone.
  if (VSTobjTreeObjKind == votokObjLeave)
    return TVSTobjTreedataCls_Obj::CreateByIfNotExist(VSTObjTree, VSTitemParent, VST, VSTNode,
                                                      VSTobjTreeObjKind, sName, Data, iImageIndex,
                                                      bKatVisible, VSTobjTreeCBcontainer, Vorgabe);
  return TVSTobjTreedataCls_Kat::CreateByIfNotExist(VSTObjTree, VSTitemParent, VST, VSTNode,
                                                    VSTobjTreeObjKind, sName, Data, iImageIndex,
                                                    bKatVisible, VSTobjTreeCBcontainer, Vorgabe);
}

TVSTobjTreedataCls_Kat* TVSTobjTreedataCls_Kat::CreateByIfNotExist(
    TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent, TVSTZolmobjTreeBase* VST,
    PVirtualNode VSTNode, TVSTobjTreeItemKind VSTobjTreeObjKind, const std::string& sName,
    uintptr_t Data, int32_t iImageIndex, bool bKatVisible,
    const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer, TVSTobjTreedataCls* Vorgabe) {
  // Wrapped so that a Fail in ReuseOrMake is reported under this class's name; the header states
  // the caller then gets nullptr.
  return RunReported("TVSTobjTreedataCls_Kat.CreateByIfNotExist", [&] {
    return ReuseOrMake<TVSTobjTreedataCls_Kat>(
        VSTobjTreeObjKind, VSTNode, sName, Data, iImageIndex, VSTobjTreeCBcontainer, Vorgabe, [&] {
          return new TVSTobjTreedataCls_Kat(VSTObjTree, VSTitemParent, VST, VSTNode,
                                            VSTobjTreeObjKind, sName, Data, iImageIndex,
                                            bKatVisible, VSTobjTreeCBcontainer);
        });
  });
}

TVSTobjTreedataCls_Obj* TVSTobjTreedataCls_Obj::CreateByIfNotExist(
    TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent, TVSTZolmobjTreeBase* VST,
    PVirtualNode VSTNode, TVSTobjTreeItemKind VSTobjTreeObjKind, const std::string& sName,
    uintptr_t Data, int32_t iImageIndex, bool bKatVisible,
    const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer, TVSTobjTreedataCls* Vorgabe) {
  return RunReported("TVSTobjTreedataCls_Obj.CreateByIfNotExist", [&] {
    return ReuseOrMake<TVSTobjTreedataCls_Obj>(
        VSTobjTreeObjKind, VSTNode, sName, Data, iImageIndex, VSTobjTreeCBcontainer, Vorgabe, [&] {
          return new TVSTobjTreedataCls_Obj(VSTObjTree, VSTitemParent, VST, VSTNode,
                                            VSTobjTreeObjKind, sName, Data, iImageIndex,
                                            bKatVisible, VSTobjTreeCBcontainer);
        });
  });
}

// --- children of the base: none ---

TVSTobjTreedataCls* TVSTobjTreedataCls::ReadChildItems(int32_t) {
  // Not wrapped in RunReported, so the failure reaches the caller; GetFirstChild avoids it by
  // checking CountChilds first.
  Fail("ObjTree-Obj <" + FsName + "> hat standardmäßig keine Kinder. (Typ: <" +
       GetVSTobjTreeObjKind_String() + ">)");
}

// A leaf has no list to remove a child from, so the call does nothing.
void TVSTobjTreedataCls::UnregisterChild(TVSTobjTreedataCls*) {}

bool TVSTobjTreedataCls::DeleteChildObj(const QString&) {
  Fail("ObjTree-Obj <" + FsName + "> hat standardmäßig keine Kinder. (Typ: <" +
       GetVSTobjTreeObjKind_String() + ">)");
}

bool TVSTobjTreedataCls::DeleteChildObj(TVSTobjTreedataCls*) {
  Fail("ObjTree-Obj <" + FsName + "> hat keine Kinder.");
}

// Zero lets GetFirstChild and IndexInParentList treat a leaf as a parent with no children.
int32_t TVSTobjTreedataCls::CountChilds() {
  return 0;
}

// --- own data ---

void TVSTobjTreedataCls::RepaintNode() const {
  // While the inner tree is in an update the invalidation is skipped.
  if (FVST && FVSTNode && !FVST->IsUpdating()) FVST->InvalidateNode(FVSTNode);
}

bool TVSTobjTreedataCls::SetName(const std::string& sName) {
  // An equal name returns early, so there is no rename notice and no repaint.
  if (sName == FsName) return true;
  const std::string old = FsName;
  FsName = sName;
  // The tree gets the previous name separately, since FsName already holds the new one.
  if (FVST && FVSTNode) FVST->ItemRenamed(FVSTNode, old);
  RepaintNode();
  return true;
}

// Data is not drawn, so nothing is repainted.
bool TVSTobjTreedataCls::SetData(uintptr_t Data) {
  FData = Data;
  return true;
}

bool TVSTobjTreedataCls::SetUsrData(const std::string& sName, uintptr_t Data, int32_t iImageIndex) {
  FData = Data;
  FiImageIndex = iImageIndex;
  // SetName repaints only when the name changes, so the explicit repaint below is what shows a new
  // image when the name stays the same. Unlike reuse in ReuseOrMake, -2 is stored here as it is.
  SetName(sName);
  RepaintNode();
  return true;
}

int32_t TVSTobjTreedataCls::ImageIndex() const {
  return FiImageIndex;
}

void TVSTobjTreedataCls::SetImageIndex(int32_t Value) {
  RunReported("TVSTobjTreedataCls.writeImageIndex", [&] {
    FiImageIndex = Value;
    RepaintNode();
  });
}

// --- place ---

TVSTobjTreeItemKind TVSTobjTreedataCls::GetVSTobjTreeObjKind() const {
  // votokNone is shown as a message but still returned; the caller is not stopped.
  if (FVSTobjTreeObjKind == votokNone)
    ShowMessagePChar("TVSTobjTreedataCls.GetVSTobjTreeObjKind: result := votoNone");
  return FVSTobjTreeObjKind;
}

std::string TVSTobjTreedataCls::GetVSTobjTreeObjKind_String() const {
  return VSTobjTreeItemKindName(FVSTobjTreeObjKind);
}

TVSTobjTreedataCls* TVSTobjTreedataCls::GetFirstChild() {
  // For a leaf, CountChilds is 0, so the result is nullptr instead of the base ReadChildItems
  // failure.
  return CountChilds() > 0 ? ReadChildItems(0) : nullptr;
}

int32_t TVSTobjTreedataCls::IndexInParentList() {
  return RunReported("TVSTobjTreedataCls.IndexInParentList", [&]() -> int32_t {
    // The object tree is required even when there is a parent.
    if (!FVSTObjTree) Fail("FVSTObjTree = nil");
    if (FParent) {
      // Linear search in the parent's list order; the result is -1 when this item is no longer in
      // that list, for example after it was unregistered.
      const int32_t n = FParent->CountChilds();
      for (int32_t i = 0; i < n; ++i)
        if (FParent->ReadChildItems(i) == this) return i;
      return -1;
    }
    // A main category has no parent, so its index comes from the object tree's category list.
    return FVSTObjTree->KatIndexOf(this);
  });
}

std::string TVSTobjTreedataCls::GetPath() const {
  // Recurses up the parent chain: main category A, child category B and leaf C give A\B\C.
  return FParent ? FParent->GetPath() + "\\" + FsName : FsName;
}

// --- the node's state ---

QRect TVSTobjTreedataCls::GetBounds() const {
  return RunReported("TVSTobjTreedataCls.GetBounds", [&] {
    // Without a tree or node the result is an empty QRect, not a failure.
    return FVST && FVSTNode ? FVST->GetDisplayRect(FVSTNode, true) : QRect();
  });
}

QRect TVSTobjTreedataCls::GetClientRect() const {
  return RunReported("TVSTobjTreedataCls.GetClientRect", [&] {
    return FVST && FVSTNode ? FVST->GetDisplayRect(FVSTNode, false) : QRect();
  });
}

bool TVSTobjTreedataCls::IsExpanded() const {
  return FVST && FVSTNode && FVST->NodeExpanded(FVSTNode);
}

void TVSTobjTreedataCls::expand() {
  if (FVST && FVSTNode) FVST->SetNodeExpanded(FVSTNode, true);
}

void TVSTobjTreedataCls::collapse() {
  if (FVST && FVSTNode) FVST->SetNodeExpanded(FVSTNode, false);
}

void TVSTobjTreedataCls::Sort() {
  RunReported("TVSTobjTreedataCls.Sort", [&] {
    if (FVST && FVSTNode) FVST->Sort(FVSTNode, 0, sdAscending, true);
  });
}

bool TVSTobjTreedataCls::IsVisible() const {
  // With no inner tree the item counts as visible; with a tree but no node it counts as hidden.
  return RunReported("TVSTobjTreedataCls.readIsVisible",
                     [&] { return !FVST || (FVSTNode && FVST->NodeVisible(FVSTNode)); });
}

void TVSTobjTreedataCls::SetIsVisible(bool Value) {
  RunReported("TVSTobjTreedataCls.writeIsVisible", [&] {
    if (FVST && FVSTNode) FVST->SetNodeVisible(FVSTNode, Value);
  });
}

bool TVSTobjTreedataCls::IsSelected() const {
  // Same rule as IsVisible: true without a tree, false without a node.
  return RunReported("TVSTobjTreedataCls.readIsSelected",
                     [&] { return !FVST || (FVSTNode && FVST->NodeSelected(FVSTNode)); });
}

void TVSTobjTreedataCls::SetIsSelected(bool Value) {
  RunReported("TVSTobjTreedataCls.writeIsSelected", [&] {
    if (FVST && FVSTNode) FVST->SetNodeSelected(FVSTNode, Value);
  });
}

bool TVSTobjTreedataCls::IsEnabled() const {
  // ClassName is virtual, so a report from a category names TVSTobjTreedataCls_Kat.
  const std::string where = std::string(ClassName()) + ".readIsEnabled";
  return RunReported(where.c_str(),
                     [&] { return !FVST || (FVSTNode && !FVST->NodeDisabled(FVSTNode)); });
}

void TVSTobjTreedataCls::SetIsEnabled(bool Value) {
  const std::string where = std::string(ClassName()) + ".writeIsEnabled";
  RunReported(where.c_str(), [&] {
    // The tree stores a disabled flag, so the value is inverted.
    if (FVST && FVSTNode) FVST->SetNodeDisabled(FVSTNode, !Value);
  });
}

bool TVSTobjTreedataCls::IsChecked() const {
  return RunReported("TVSTobjTreedataCls._IsChecked", [&] {
    if (!FVST || !FVSTNode) return false;
    // Checked or partially checked; a press on the box does not change what the mark says.
    switch (FVSTNode->CheckState) {
      case csCheckedNormal:
      case csCheckedPressed:
      case csMixedNormal:
      case csMixedPressed:
        return true;
      // Both unchecked states, and any other state, read as not checked.
      default:
        return false;
    }
  });
}

void TVSTobjTreedataCls::SetIsChecked(bool Value) {
  RunReported("TVSTobjTreedataCls.writeIsChecked", [&] {
    // Only a full check or a full uncheck is written; the mixed state is never set here.
    if (FVST && FVSTNode)
      FVST->SetCheckState(FVSTNode, Value ? csCheckedNormal : csUncheckedNormal);
  });
}
