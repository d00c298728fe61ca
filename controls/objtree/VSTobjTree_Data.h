#pragma once
// The items of an object tree: main categories, child categories and leaves. The visible tree
// holds in each node nothing but a pointer to its item; the items carry name, image index and
// user data, their place in the item hierarchy, and the callbacks through which each tells its
// object tree that it was made, reused or destroyed. They also wrap their node's visible state,
// so callers work with items and never with nodes.
//
// Names are 8-bit texts (UTF-8). User data is pointer-sized: callers keep a number or an object
// there; the item never owns it.

#include <cstdint>
#include <string>

class QRect;
class QString;
class TVSTObjTree;
class TVSTZolmobjTreeBase;
class TVSTobjTreedataCls;
struct TVirtualNode;
using PVirtualNode = TVirtualNode*;

enum TVSTobjTreeItemKind : uint8_t { votokNone, votokMainKat, votokChildKat, votokObjLeave };

// "votokNone", "votokMainKat", "votokChildKat", "votokObjLeave".
extern const char* const VSTobjTreeItemKindNames[4];
std::string VSTobjTreeItemKindName(TVSTobjTreeItemKind Kind);

// A procedure bound to its target object: a plain function that gets the object first.
template <typename Sig>
class TBoundProc;

template <typename R, typename... Args>
class TBoundProc<R(Args...)> {
 public:
  using TFunc = R (*)(void* Target, Args...);
  TBoundProc() = default;
  TBoundProc(TFunc Func, void* Target) : FFunc(Func), FTarget(Target) {}
  // Binds a member function of Target.
  template <auto Method, class C>
  static TBoundProc Of(C* Target) {
    return TBoundProc([](void* t, Args... a) -> R { return (static_cast<C*>(t)->*Method)(a...); },
                      Target);
  }
  explicit operator bool() const { return FFunc != nullptr; }
  R operator()(Args... a) const { return FFunc(FTarget, a...); }

 private:
  TFunc FFunc = nullptr;
  void* FTarget = nullptr;
};

using TCB_IdeleteMe = TBoundProc<void(TVSTobjTreedataCls* VSTobjTreeDataObj)>;
using TCB_IaddedMe = TBoundProc<void(TVSTobjTreedataCls* VSTobjTreeDataObj)>;
using TCB_GetTreeState = TBoundProc<bool()>;
using TCB_DeleteAsMainKat = TBoundProc<bool(TVSTobjTreedataCls* otItem)>;

// What every item tells its object tree (see the tree's handlers).
struct TVSTobjTreeCBcontainer {
  TCB_IdeleteMe CB_IdeleteMe;              // the item is being destroyed (its node is gone)
  TCB_IaddedMe CB_IaddedMe;                // an existing item was reused by an add
  TCB_GetTreeState CB_GetTreeState;        // true while the tree itself is being destroyed
  TCB_DeleteAsMainKat CB_DeleteAsMainKat;  // a main category is being destroyed
  TCB_IaddedMe CB_IaddedForItems;          // a new item was made
};

class TVSTobjTreedataCls {
 public:
  // Items are made by the inner tree only (CreateByIfNotExist).
  TVSTobjTreedataCls(TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent,
                     TVSTZolmobjTreeBase* VST, PVirtualNode VSTNode,
                     TVSTobjTreeItemKind VSTobjTreeObjKind, const std::string& sName,
                     uintptr_t Data, int32_t iImageIndex, bool bKatVisible,
                     const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer);
  virtual ~TVSTobjTreedataCls();
  TVSTobjTreedataCls(const TVSTobjTreedataCls&) = delete;
  TVSTobjTreedataCls& operator=(const TVSTobjTreedataCls&) = delete;

  // Reuses Vorgabe (the item the node carries already) or makes a new item: a leaf for
  // votokObjLeave, else a category. Failures are reported; the result is then nullptr.
  static TVSTobjTreedataCls* CreateByIfNotExist(
      TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* VSTitemParent, TVSTZolmobjTreeBase* VST,
      PVirtualNode VSTNode, TVSTobjTreeItemKind VSTobjTreeObjKind, const std::string& sName,
      uintptr_t Data, int32_t iImageIndex, bool bKatVisible,
      const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer, TVSTobjTreedataCls* Vorgabe);

  // --- children (a leaf has none) ---
  // The base raises: a leaf has no children; the error reaches the caller.
  virtual TVSTobjTreedataCls* ReadChildItems(int32_t Index);
  virtual void UnregisterChild(TVSTobjTreedataCls* Child);
  virtual bool DeleteChildObj(const QString& sNameObj);
  virtual bool DeleteChildObj(TVSTobjTreedataCls* VSTitemObj);
  virtual int32_t CountChilds();

  // --- own data ---
  const std::string& GetName() const { return FsName; }
  bool SetName(const std::string& sName);
  bool SetData(uintptr_t Data);
  bool SetUsrData(const std::string& sName, uintptr_t Data, int32_t iImageIndex);
  uintptr_t GetData() const { return FData; }
  void* GetDataPointer() const { return reinterpret_cast<void*>(FData); }
  int32_t ImageIndex() const;
  void SetImageIndex(int32_t Value);
  bool IsWarning() const { return FbIsWarning; }
  bool KatVisibleAtCreation() const { return FbKatVisible; }

  // --- place ---
  TVSTobjTreedataCls* GetParent() const { return FParent; }
  PVirtualNode GetVSTnode() const { return FVSTNode; }
  TVSTZolmobjTreeBase* GetVST() const { return FVST; }
  TVSTObjTree* GetVSTObjTree() const { return FVSTObjTree; }
  TVSTobjTreeItemKind GetVSTobjTreeObjKind() const;
  std::string GetVSTobjTreeObjKind_String() const;
  bool IsLeave() const { return FVSTobjTreeObjKind == votokObjLeave; }
  TVSTobjTreedataCls* GetFirstChild();
  int32_t IndexInParentList();
  // Names from the main category down, joined by "\".
  std::string GetPath() const;

  // --- the node's state ---
  QRect GetBounds() const;
  QRect GetClientRect() const;
  bool IsExpanded() const;
  void expand();
  void collapse();
  void Sort();
  bool IsVisible() const;
  void SetIsVisible(bool Value);
  bool IsSelected() const;
  void SetIsSelected(bool Value);
  bool IsEnabled() const;
  void SetIsEnabled(bool Value);
  // Checked or partially checked (not while the mark is being pressed).
  bool IsChecked() const;
  void SetIsChecked(bool Value);

  // The inner tree forgets the node (it goes without the item); the item keeps going without one.
  void DetachNode() { FVSTNode = nullptr; }
  // The item's copy of its tree's callbacks.
  const TVSTobjTreeCBcontainer& Callbacks() const { return FVSTobjTreeCBcontainer; }

 protected:
  // Repaints the node unless the inner tree is in an update.
  void RepaintNode() const;
  // The class name its reports start with.
  virtual const char* ClassName() const { return "TVSTobjTreedataCls"; }

  std::string FsName;
  int32_t FiImageIndex = -1;
  TVSTobjTreeItemKind FVSTobjTreeObjKind = votokNone;
  TVSTZolmobjTreeBase* FVST = nullptr;
  TVSTObjTree* FVSTObjTree = nullptr;
  PVirtualNode FVSTNode = nullptr;
  uintptr_t FData = 0;
  bool FbKatVisible = true;
  TVSTobjTreedataCls* FParent = nullptr;
  bool FbIsWarning = false;
  TVSTobjTreeCBcontainer FVSTobjTreeCBcontainer;
};
