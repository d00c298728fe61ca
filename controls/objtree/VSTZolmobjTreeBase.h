#pragma once
// The inner tree of every object tree: a tree view over a model of our own whose nodes each carry
// one pointer to an item (VSTobjTree_Data.h). The node structure is the tree; the model answers
// from it per node and keeps no copy. It makes or reuses the nodes for categories and leaves (one
// node per name, kind and parent, found through an index), deletes nodes while moving the focus
// to a neighbour, paints each node itself and raises its own paint, compare and after-sort
// events. Qt's own move of the current index on removal is replaced by that focus rule: inside an
// update a deleted focused node leaves no focus.
//
// Node states: visibility, check type and state and the disabled flag live in the node;
// selection, focus and expansion are the view's.

#include <QRect>
#include <QString>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ui/VclColors.h"
#include "controls/objtree/VSTobjTree_Data.h"

class QMimeData;
class QPainter;
class QTimer;
class TImageList;
class TVSTNodeModel;
class TVSTobjTreedataCls_Kat;
class TVSTobjTreedataCls_Obj;

enum TCheckType : uint8_t { ctNone, ctTriStateCheckBox, ctCheckBox };
enum TCheckState : uint8_t {
  csUncheckedNormal,
  csUncheckedPressed,
  csCheckedNormal,
  csCheckedPressed,
  csMixedNormal,
  csMixedPressed
};
enum TSortDirection : uint8_t { sdAscending, sdDescending };
enum TCheckImageKind : uint8_t { ckSystemDefault, ckDarkTick };
enum TVSTTextType : uint8_t { ttNormal, ttStatic };
enum TVTTooltipLineBreakStyle : uint8_t { hlbDefault, hlbForceSingleLine, hlbForceMultiLine };
enum TDragMode : uint8_t { dmManual, dmAutomatic };
using TColumnIndex = int32_t;
inline constexpr TColumnIndex NoColumn = -1;

// Option sets, as bit flags.
enum TVTPaintOption : uint32_t {
  toHideFocusRect = 1u << 0,
  toShowTreeLines = 1u << 1,
  toShowRoot = 1u << 2,
  toShowButtons = 1u << 3
};
enum TVTAutoOption : uint32_t { toAutoDeleteMovedNodes = 1u << 0, toAutoScroll = 1u << 1 };
enum TVTSelectionOption : uint32_t {
  toRightClickSelect = 1u << 0,
  toMultiSelect = 1u << 1,
  toCenterScrollIntoView = 1u << 2,
  toFullRowSelect = 1u << 3
};
enum TVTMiscOption : uint32_t { toCheckSupport = 1u << 0, toEditable = 1u << 1 };

struct TVirtualTreeOptions {
  uint32_t PaintOptions = toShowButtons | toShowRoot | toShowTreeLines;
  uint32_t AutoOptions = toAutoDeleteMovedNodes;
  uint32_t SelectionOptions = 0;
  uint32_t MiscOptions = 0;
  friend bool operator==(const TVirtualTreeOptions&, const TVirtualTreeOptions&) = default;
};

struct TVirtualTreeColors {
  TColor FocusedSelectionColor = clHighlight;
  TColor UnfocusedSelectionColor = clBtnFace;
  friend bool operator==(const TVirtualTreeColors&, const TVirtualTreeColors&) = default;
};

struct TVirtualNode {
  TVirtualNode* Parent = nullptr;
  std::vector<TVirtualNode*> Children;  // owned
  int32_t Index = 0;                    // position among the parent's children
  TVSTobjTreedataCls* Data = nullptr;   // the item; never owned
  TCheckType CheckType = ctNone;
  TCheckState CheckState = csUncheckedNormal;
  bool Visible = true;
  bool Disabled = false;
  bool Dead = false;                            // deleted in an update; goes at its end
  bool HasDeadChildren = false;                 // listed for the end of the update
  std::unique_ptr<std::vector<QString>> Texts;  // cell texts written by DoNewText
};

struct TVTPaintInfo {
  QPainter* Canvas = nullptr;
  PVirtualNode Node = nullptr;
  TColumnIndex Column = NoColumn;
  QRect CellRect;
  QRect ContentRect;
};

class TVSTZolmobjTreeBase;

using TOnPaintNodeBase = std::function<void(TVTPaintInfo& PaintInfo)>;
using TVTCompareEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, PVirtualNode Node1, PVirtualNode Node2,
                       TColumnIndex Column, int32_t& Result)>;
using TVTBeforeItemPaintEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, QPainter* TargetCanvas, PVirtualNode Node,
                       QRect ItemRect, bool& CustomDraw)>;
using TSimpleProcedureEventWithNode = std::function<void(PVirtualNode Node)>;
using TVTFocusChangingEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, PVirtualNode OldNode, PVirtualNode NewNode,
                       TColumnIndex OldColumn, TColumnIndex NewColumn, bool& Allowed)>;
using TVTFocusChangeEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, PVirtualNode Node, TColumnIndex Column)>;
using TVTChangingEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, PVirtualNode Node, bool& Allowed)>;
using TVTChangeEvent = std::function<void(TVSTZolmobjTreeBase* Sender, PVirtualNode Node)>;
using TVTCellPaintEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, QPainter* TargetCanvas, PVirtualNode Node,
                       TColumnIndex Column, QRect CellRect)>;
using TVTPaintText =
    std::function<void(TVSTZolmobjTreeBase* Sender, QPainter* TargetCanvas, PVirtualNode Node,
                       TColumnIndex Column, TVSTTextType TextType)>;
using TVSTGetHintEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, PVirtualNode Node, TColumnIndex Column,
                       TVTTooltipLineBreakStyle& LineBreakStyle, QString& HintText)>;
using TNotifyEventBase = std::function<void(TVSTZolmobjTreeBase* Sender)>;
using TKeyEventBase = std::function<void(uint16_t& Key, Qt::KeyboardModifiers Shift)>;
using TKeyPressEventBase = std::function<void(QChar& Key)>;
using TMouseEventBase = std::function<void(TVSTZolmobjTreeBase* Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int32_t X, int32_t Y)>;
using TMouseMoveEventBase = std::function<void(TVSTZolmobjTreeBase* Sender,
                                               Qt::KeyboardModifiers Shift, int32_t X, int32_t Y)>;
using TVTDragAllowedEvent = std::function<void(TVSTZolmobjTreeBase* Sender, PVirtualNode Node,
                                               TColumnIndex Column, bool& Allowed)>;
using TVTDragOverEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, int32_t X, int32_t Y, bool& Accept)>;
using TVTDragDropEvent = std::function<void(TVSTZolmobjTreeBase* Sender, int32_t X, int32_t Y)>;

// Starts a drag of Data from Source (the default runs QDrag; tests put in one that returns at
// once). Returns the previous starter.
using TDragStarter = void (*)(QWidget* Source, QMimeData* Data);
TDragStarter SetDragStarter(TDragStarter Starter);
// The format of a drag that starts in an object tree.
extern const char* const kObjTreeDragFormat;

class TVSTZolmobjTreeBase : public QTreeView {
  Q_OBJECT

 public:
  explicit TVSTZolmobjTreeBase(QWidget* aowner = nullptr);
  ~TVSTZolmobjTreeBase() override;

  // --- properties ---
  bool KatVisible() const { return FbKatVisible; }
  void SetKatVisible(bool Value) { FbKatVisible = Value; }
  bool PicturesVisible() const { return FbPicturesVisible; }
  void SetPicturesVisible(bool Value);
  bool WithChecks() const { return FbWithChecks; }
  void SetWithChecks(bool Value);  // also switches toCheckSupport
  bool WithTristateChecks() const { return FbWithTristateChecks; }
  void SetWithTristateChecks(bool Value) { FbWithTristateChecks = Value; }
  TCheckImageKind CheckImageKind() const { return FCheckImageKind; }
  TImageList* Images() const;
  void SetImages(TImageList* Value);
  const TVirtualTreeOptions& TreeOptions() const { return FOptions; }
  void SetTreeOptions(const TVirtualTreeOptions& Value);
  const TVirtualTreeColors& Colors() const { return FColors; }
  void SetColors(const TVirtualTreeColors& Value);
  int32_t ChangeDelay() const { return FChangeDelay; }
  void SetChangeDelay(int32_t Value) { FChangeDelay = Value; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  // Header columns (none: a plain tree, texts asked with NoColumn).
  const std::vector<QString>& Columns() const { return FColumns; }
  void SetColumns(const std::vector<QString>& Value);
  int32_t HeaderHeight() const { return FHeaderHeight; }
  void SetHeaderHeight(int32_t Value);

  // --- window ---
  // What window creation does (options that follow KatVisible); runs once, at the first show
  // unless called before.
  void CreateWnd();
  bool WindowCreated() const { return FbWindowCreated; }

  // --- nodes ---
  PVirtualNode RootNode() const { return FRoot.get(); }
  // All nodes but the hidden root.
  int32_t TotalCount() const { return FTotalCount; }
  int32_t SelectedCount() const;
  // The selected nodes in tree order.
  std::vector<PVirtualNode> SelectedNodes() const;
  PVirtualNode FocusedNode() const;
  PVirtualNode GetNodeAt(int32_t X, int32_t Y) const;  // viewport coordinates
  QModelIndex NodeIndex(PVirtualNode Node, int Column = 0) const;
  PVirtualNode IndexNode(const QModelIndex& Index) const;

  bool NodeVisible(PVirtualNode Node) const { return Node && Node->Visible; }
  void SetNodeVisible(PVirtualNode Node, bool Value);
  bool NodeSelected(PVirtualNode Node) const;
  void SetNodeSelected(PVirtualNode Node, bool Value);
  bool NodeDisabled(PVirtualNode Node) const { return Node && Node->Disabled; }
  void SetNodeDisabled(PVirtualNode Node, bool Value);
  bool NodeExpanded(PVirtualNode Node) const;
  // Asks OnExpanding before expanding; true when the node has the state afterwards.
  bool SetNodeExpanded(PVirtualNode Node, bool Value);
  void SetCheckType(PVirtualNode Node, TCheckType Value);
  void SetCheckState(PVirtualNode Node, TCheckState Value);
  // The node's rectangle over the whole row (viewport coordinates); Clip: within the viewport.
  QRect GetDisplayRect(PVirtualNode Node, bool Clip) const;
  void ScrollIntoView(PVirtualNode Node, bool Center, bool Horizontally);
  void InvalidateNode(PVirtualNode Node);

  // --- update ---
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }
  bool IsUpdating() const { return FUpdateCount > 0; }

  // All nodes go (their items are not freed).
  void Clear();
  void FullExpand(PVirtualNode Node = nullptr);
  void FullCollapse(PVirtualNode Node = nullptr);
  // Sorts Node's children (nullptr: the top level), then OnAfterSort.
  void Sort(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit = true);
  // The top level, and with bRecursive the children of each top-level node.
  void AlphaSort(bool bRecursive, TSortDirection sdSortDirection);

  // Makes or reuses the category node sKatName under ParentVSTNode (nullptr: top level) and its
  // item; the node while KatVisible is on, nullptr while it is off (the item is made all the same
  // and returned in KatObj).
  PVirtualNode AddKatNode(TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* otParent,
                          PVirtualNode ParentVSTNode, TVSTobjTreeItemKind VSTobjTreeObjKind,
                          const QString& sKatName, uintptr_t Data, int32_t iImageIndex,
                          TVSTobjTreedataCls_Kat*& KatObj,
                          const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer);
  PVirtualNode AddObjNode(TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* otParent,
                          PVirtualNode parentVSTNode, const QString& sObjName, uintptr_t Data,
                          int32_t iImageIndex, TVSTobjTreedataCls_Obj*& ObjObj,
                          const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer);
  // Deletes the node with its subtree; outside an update the next sibling, else the previous
  // one, else the parent takes focus and selection, also when the focus lay elsewhere.
  void DeleteNode(PVirtualNode Node, bool Reindex = true);
  // Focuses and selects Node; true when that changed anything. nullptr removes the focus.
  bool FocusNode(PVirtualNode Node);
  TVSTobjTreedataCls* NodeDataObj(PVirtualNode Node) const;
  // The first category (Leaves: leaf) node named Name under Parent (nullptr: top level).
  PVirtualNode _FindNode(PVirtualNode Parent, const QString& Name, bool Leaves) const;

  // --- texts ---
  QString GetText(PVirtualNode Node, TColumnIndex Column) const;
  void DoNewText(PVirtualNode Node, TColumnIndex Column, const QString& Text);

  // --- what items tell the tree ---
  // The item on Node was renamed (the name index follows).
  void ItemRenamed(PVirtualNode Node, const std::string& OldName);
  // Node forgets its item (the item goes, the node stays).
  void ReleaseNodeItem(PVirtualNode Node);
  // Every node forgets its item; items then no longer reach nodes (the owner frees them next).
  void DetachAllItems();

  // --- events (see the object tree for what they carry) ---
  TOnPaintNodeBase OnPaintNode;
  TVTCompareEvent OnCompareNodes;
  TVTBeforeItemPaintEvent OnBeforeItemPaint;
  TSimpleProcedureEventWithNode OnAfterSort;
  TVTFocusChangingEvent OnFocusChanging;
  TVTFocusChangeEvent OnFocusChanged;
  TVTChangingEvent OnExpanding;
  TVTChangeEvent OnExpanded;
  TVTCellPaintEvent OnBeforeCellPaint;
  TVTCellPaintEvent OnAfterCellPaint;
  TVTPaintText OnPaintText;
  TVSTGetHintEvent OnGetHint;
  TNotifyEventBase OnClick;
  TNotifyEventBase OnDblClick;
  TVTChangeEvent OnChecked;
  TKeyPressEventBase OnKeyPress;
  TKeyEventBase OnKeyDown;
  TKeyEventBase OnKeyUp;
  TMouseEventBase OnMouseDown;
  TMouseMoveEventBase OnMouseMove;
  TMouseEventBase OnMouseUp;
  TVTDragAllowedEvent OnDragAllowed;
  TVTDragOverEvent OnDragOver;
  TVTDragDropEvent OnDragDrop;
  TVTChangeEvent OnFreeNode;

  // --- painting (the delegate calls these) ---
  void PaintCell(QPainter* Painter, const QRect& CellRect, PVirtualNode Node, int Column);
  QSize CellSizeHint(PVirtualNode Node, int Column) const;
  // Where the check box of Node lies (viewport coordinates); empty without one.
  QRect CheckBoxRect(PVirtualNode Node) const;

 protected:
  virtual bool DoBeforeItemPaint(QPainter* Canvas, PVirtualNode Node, const QRect& ItemRect);
  virtual int32_t DoCompare(PVirtualNode Node1, PVirtualNode Node2, TColumnIndex Column);
  virtual void DoPaintNode(TVTPaintInfo& PaintInfo);
  virtual int32_t DoGetImageIndex(PVirtualNode Node) const;
  virtual QString DoGetText(PVirtualNode Node, TColumnIndex Column) const;

  void showEvent(QShowEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  friend class TVSTFocusModel;
  struct TNameKey {
    PVirtualNode Parent;
    bool Leaf;
    std::string Name;
    bool operator==(const TNameKey&) const = default;
  };
  struct TNameKeyHash {
    size_t operator()(const TNameKey& Key) const;
  };

  PVirtualNode AppendNode(PVirtualNode Parent);
  // Marks Node and its subtree deleted: items and names let go, no longer counted.
  void Bury(PVirtualNode Node);
  // Removes the deleted nodes, a run of siblings at a time.
  void RemoveDeadNodes();
  void FreeNodes(PVirtualNode Node);
  void ForgetNames(PVirtualNode Node);
  void IndexName(PVirtualNode Node);
  void UnindexName(PVirtualNode Node, const std::string& Name);
  void ApplyCheckType(PVirtualNode Node);
  void ApplyOptions();
  // Asks OnFocusChanging for a move of the focus to Target.
  bool FocusChangeAllowed(const QModelIndex& Target);
  void CurrentChanged(const QModelIndex& Current);
  void SortChildren(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction);
  bool InBranchArea(const QModelIndex& Index, const QPoint& Pos) const;
  void ToggleCheck(PVirtualNode Node);

  std::unique_ptr<TVirtualNode> FRoot;
  TVSTNodeModel* FModel = nullptr;
  std::unordered_multimap<TNameKey, PVirtualNode, TNameKeyHash> FNames;
  // The first node like _FindNode's whose item Accept takes (all when Accept is empty).
  PVirtualNode FindNamedNode(PVirtualNode Parent, const QString& Name, bool Leaves,
                             const std::function<bool(const TVSTobjTreedataCls*)>& Accept) const;
  // _FindNode among the nodes whose item belongs to Owner: the children of hidden main
  // categories share the top level, each parent keeps its own.
  PVirtualNode FindOwnNode(PVirtualNode Parent, const QString& Name, bool Leaves,
                           const TVSTobjTreedataCls* Owner) const;
  int32_t FTotalCount = 0;
  int32_t FUpdateCount = 0;
  std::vector<PVirtualNode> FDeadParents;  // nodes with deleted children still in the model

  bool FbKatVisible = true;
  bool FbPicturesVisible = true;
  bool FbWithChecks = false;
  bool FbWithTristateChecks = false;
  bool FbWindowCreated = false;
  TCheckImageKind FCheckImageKind = ckDarkTick;
  TVirtualTreeOptions FOptions;
  TVirtualTreeColors FColors;
  int32_t FChangeDelay = 0;
  TDragMode FDragMode = dmManual;
  std::vector<QString> FColumns;
  int32_t FHeaderHeight = 19;
  TImageList* FImages = nullptr;
  QMetaObject::Connection FImagesConnection;

  QModelIndex FApprovedCurrent;  // a focus move OnFocusChanging allowed already
  PVirtualNode FCheckPressNode = nullptr;
  QPoint FPressPos;
  bool FDragPossible = false;
};
