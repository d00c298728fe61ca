#pragma once
// Categories: items that own their children (child categories and leaves) in a list whose order
// is the category's own; the nodes follow the inner tree's order.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/objtree/VSTIndexedList.h"
#include "controls/objtree/VSTobjTree_Data.h"

class TVSTobjTreedataCls_Obj;

class TVSTobjTreedataCls_Kat : public TVSTobjTreedataCls {
 public:
  TVSTobjTreedataCls_Kat(TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent,
                         TVSTZolmobjTreeBase* VST, PVirtualNode VSTNode,
                         TVSTobjTreeItemKind VSTobjTreeObjKind, const std::string& sName,
                         uintptr_t Data, int32_t iImageIndex, bool bKatVisible,
                         const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer);
  ~TVSTobjTreedataCls_Kat() override;

  static TVSTobjTreedataCls_Kat* CreateByIfNotExist(
      TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent, TVSTZolmobjTreeBase* VST,
      PVirtualNode VSTNode, TVSTobjTreeItemKind VSTobjTreeObjKind, const std::string& sName,
      uintptr_t Data, int32_t iImageIndex, bool bKatVisible,
      const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer, TVSTobjTreedataCls* Vorgabe);

  // Makes or reuses the child category of that name; put into the child list at iIndex (-1
  // appends) unless it is there already. While the categories are hidden its node is hidden.
  TVSTobjTreedataCls_Kat* AddChildKat(const QString& sNameChildKat, uintptr_t Data,
                                      int32_t iImageIndex, int32_t iIndex = -1);
  template <class T>
  TVSTobjTreedataCls_Kat* AddChildKat(const QString& sNameChildKat, T* Data, int32_t iImageIndex,
                                      int32_t iIndex = -1) {
    return AddChildKatObject(sNameChildKat, reinterpret_cast<uintptr_t>(Data), iImageIndex, iIndex);
  }
  // Orders the child list only; the node goes after its siblings.
  TVSTobjTreedataCls_Kat* InsertChildKat(const QString& sNameChildKat,
                                         TVSTobjTreedataCls* NextSibling, uintptr_t Data,
                                         int32_t iImageIndex);
  TVSTobjTreedataCls_Obj* AddObj(const QString& sNameObj, uintptr_t Data, int32_t iImageIndex);
  template <class T>
  TVSTobjTreedataCls_Obj* AddObj(const QString& sNameObj, T* Data, int32_t iImageIndex) {
    return AddObj(sNameObj, reinterpret_cast<uintptr_t>(Data), iImageIndex);
  }
  TVSTobjTreedataCls_Obj* InsertObj(const QString& sNameObj, TVSTobjTreedataCls* NextSibling,
                                    uintptr_t Data, int32_t iImageIndex);

  bool DeleteChildKat(const QString& sNameChildKat);
  bool DeleteChildObj(const QString& sNameObj) override;
  bool DeleteChildObj(TVSTobjTreedataCls* VSTitem) override;
  bool ClearChildList();
  void Clear();

  int32_t CountChilds() override;
  TVSTobjTreedataCls* ReadChildItems(int32_t Index) override;
  void UnregisterChild(TVSTobjTreedataCls* Child) override;
  // The first child of that name as a category; a leaf of that name raises std::bad_cast.
  TVSTobjTreedataCls_Kat* FindChildKat(const QString& sChildKat);

  // Sorts the child list with Less (strict weak order of two items).
  void SortChilds(const std::function<bool(TVSTobjTreedataCls*, TVSTobjTreedataCls*)>& Less);

 protected:
  const char* ClassName() const override { return "TVSTobjTreedataCls_Kat"; }

 private:
  TVSTobjTreedataCls_Kat* AddChildKatObject(const QString& sNameChildKat, uintptr_t Data,
                                            int32_t iImageIndex, int32_t iIndex);
  TVSTobjTreedataCls_Kat* AddChildKatAt(const QString& sNameChildKat, uintptr_t Data,
                                        int32_t iImageIndex, int32_t iIndex);
  TVSTobjTreedataCls_Obj* AddObjAt(const QString& sNameObj, uintptr_t Data, int32_t iImageIndex,
                                   int32_t iIndex);
  // The node new children go under: the own node, or the top level for a main category made
  // while the categories were hidden.
  PVirtualNode ChildParentNode() const;
  void PutChild(TVSTobjTreedataCls* Child, int32_t iIndex);

  std::unique_ptr<TIndexedList<TVSTobjTreedataCls>> FChilds;
};

// A list comparison: below 0, 0, above 0.
using TItemListCompare = std::function<int(TVSTobjTreedataCls*, TVSTobjTreedataCls*)>;

// Sorts the child list of Item (a category) ascending by Compare.
void SortChildListVstObjTree(TVSTobjTreedataCls* Item, const TItemListCompare& Compare);
