/*
 * Declares the object tree's leaf item class, which adds only a static factory to the base item
 * class.
 */
#pragma once
// Leaves: items without children.

#include "controls/objtree/VSTobjTree_Data.h"

// Every constructor comes unchanged from the base item class.
class TVSTobjTreedataCls_Obj : public TVSTobjTreedataCls {
 public:
  using TVSTobjTreedataCls::TVSTobjTreedataCls;

  static TVSTobjTreedataCls_Obj* CreateByIfNotExist(
      TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent, TVSTZolmobjTreeBase* VST,
      PVirtualNode VSTNode, TVSTobjTreeItemKind VSTobjTreeObjKind, const std::string& sName,
      uintptr_t Data, int32_t iImageIndex, bool bKatVisible,
      const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer, TVSTobjTreedataCls* Vorgabe);
};
