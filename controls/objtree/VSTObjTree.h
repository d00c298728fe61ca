#pragma once
// The category/item tree control: a panel holding one inner tree (VSTZolmobjTreeBase.h) over its
// whole area. It keeps the main categories and the list of all items and offers item-based
// operations: add and delete categories, find items by name, path or user data, focus, count,
// sort, and refill in a batch that keeps the items, nodes, focus, selection and expansion of
// every entry added again:
//
//   tree.BeginUpdate(); tree.Clear();
//   ... AddKat / AddChildKat / AddObj for everything current ...
//   tree.EndUpdate();          // frees exactly the entries not added again
//
// The inner tree's events reach the owner with items in place of nodes. Names passed in are
// UTF-16; item names are UTF-8.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "base/ui/VclPanels.h"
#include "controls/objtree/VSTZolmobjTreeBase.h"
#include "controls/objtree/VSTobjTreeKatListe.h"
#include "controls/objtree/VSTobjTree_Data_Kat.h"
#include "controls/objtree/VSTobjTree_Data_Obj.h"

class QEvent;
class QHeaderView;
class QIODevice;
class QTimer;

using TVSTFocusChanging = std::function<void(TVSTObjTree* Sender, TVSTobjTreedataCls* OldItem,
                                             TVSTobjTreedataCls* NewItem, TColumnIndex OldColumn,
                                             TColumnIndex NewColumn, bool& Allowed)>;
using TVSTFocusChanged =
    std::function<void(TVSTObjTree* Sender, TVSTobjTreedataCls* ChangedTo, TColumnIndex Column)>;
using TVSTExpanding =
    std::function<void(TVSTObjTree* Sender, TVSTobjTreedataCls* Node, bool& Allowed)>;
using TVSTExpanded = std::function<void(TVSTObjTree* Sender, TVSTobjTreedataCls* Node)>;
using TVSTChangeEvent = std::function<void(TVSTObjTree* Sender, TVSTobjTreedataCls* Node)>;
using TCellPaint =
    std::function<void(TVSTZolmobjTreeBase* Sender, QPainter* TargetCanvas,
                       TVSTobjTreedataCls* Item, TColumnIndex Column, QRect CellRect)>;
using TPaintText =
    std::function<void(TVSTZolmobjTreeBase* Sender, QPainter* TargetCanvas,
                       TVSTobjTreedataCls* Item, TColumnIndex Column, TVSTTextType TextType)>;
using TGetHint =
    std::function<void(TVSTZolmobjTreeBase* Sender, TVSTobjTreedataCls* Item, TColumnIndex Column,
                       TVTTooltipLineBreakStyle& LineBreakStyle, QString& HintText)>;
using TOnPaintNode = std::function<void(TVSTobjTreedataCls* Item, TVTPaintInfo& PaintInfo)>;
using TOnKeyDown = std::function<void(uint16_t& Key, Qt::KeyboardModifiers Shift)>;
using TOnKeyUp = TOnKeyDown;
using TOnKeyPress = std::function<void(QChar& Key)>;
using TMouseMove =
    std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y)>;
using TVSTMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                          Qt::KeyboardModifiers Shift, int32_t X, int32_t Y)>;
using TrhVSTCompareEvent =
    std::function<void(TVSTZolmobjTreeBase* Sender, const QString& sText1, const QString& sText2,
                       TColumnIndex Column, int32_t& Result)>;
using TVTBeforeItemPaintEvent_new =
    std::function<void(TVSTObjTree* Sender, QPainter* TargetCanvas, TVSTobjTreedataCls* Node,
                       QRect ItemRect, bool& CustomDraw)>;
using TVSTNotifyEvent = std::function<void(TVSTObjTree* Sender)>;
// A drop on the tree: the source is the top-level item a drag last started at, with its tree
// (both nullptr when none, or when that item is gone).
using TVSTDragDropEvent = std::function<void(TVSTObjTree* Sender, TVSTObjTree* SourceTree,
                                             TVSTobjTreedataCls* SourceItem, int32_t X, int32_t Y)>;

// The four counters of the last batch of any tree.
struct TObjTreeIntegrityCounters {
  int32_t Insert = 0;
  int32_t InsertTry = 0;
  int32_t Delete = 0;
  int32_t DeleteTry = 0;
};
const TObjTreeIntegrityCounters& ObjTreeIntegrityCounters();
// Item is going: it can no longer be the source of a drop.
void ForgetDragSource(const TVSTobjTreedataCls* Item);

class TVSTObjTree : public TPanel {
  Q_OBJECT

 public:
  explicit TVSTObjTree(QWidget* aOwner = nullptr);
  ~TVSTObjTree() override;

  // --- structure and batch ---
  void BeginUpdate();
  void EndUpdate();
  // Outside a batch: frees everything. In a batch: marks everything for deletion at the end.
  void Clear();
  // Whether the item structure changed since the last BeginUpdate.
  bool Changed() const { return FbChanged; }

  // --- main categories ---
  TVSTobjTreedataCls_Kat* AddKat(const QString& sKatName, uintptr_t Data, int32_t iImageIndex);
  template <class T>
  TVSTobjTreedataCls_Kat* AddKat(const QString& sKatName, T* Data, int32_t iImageIndex) {
    return AddKatObject(sKatName, reinterpret_cast<uintptr_t>(Data), iImageIndex);
  }
  bool DelKat(const QString& sKatName);
  int32_t CountKat() const;
  TVSTobjTreedataCls_Kat* GetFirstKat();
  TVSTobjTreedataCls_Kat* FindKatItem(const QString& sName);
  TVSTobjTreedataCls_Kat* Kats(int32_t Index);
  TVSTotKatListe& ItemListe() { return FKatListe; }
  int32_t KatIndexOf(const TVSTobjTreedataCls* Item) { return FKatListe.IndexOfItem(Item); }
  // Moves Item to iIndex of List (the list's order only; nodes stay).
  static void SetIndexChild(TVSTotKatListe& List, TVSTobjTreedataCls_Kat* Item, int32_t iIndex);

  // --- all items ---
  TVSTobjTreedataCls* Items(int32_t Index);
  int32_t CountAllItems();
  int32_t CountLeave();
  int32_t CountChecked();
  // The user data of every item that holds an object, as object pointers; the count.
  int32_t GetAllData(std::vector<void*>& ObjList);
  int32_t GetAllData(std::vector<void*>* ObjList);
  void* GetItemData(const TVSTobjTreedataCls* Item) const;
  TVSTobjTreedataCls* FindItemByPath(const QString& sPath);

  // --- finding (a match takes the item off the batch's deletion list) ---
  TVSTobjTreedataCls* FindItemByName(TVSTobjTreedataCls* StartItem, const QString& sName,
                                     const QString& sParentName = QString(),
                                     bool bNameIsPath = false);
  TVSTobjTreedataCls* FindItemByData(TVSTobjTreedataCls* StartItem, uintptr_t obj);
  TVSTobjTreedataCls* FindItemByData(uintptr_t obj, int32_t& iIndex);
  TVSTobjTreedataCls_Kat* FindChildKatByName(TVSTobjTreedataCls* StartItem, const QString& sName,
                                             const QString& sParentName = QString());

  // --- focus and selection ---
  TVSTobjTreedataCls* FocusedItem() const;
  bool FocusItem(TVSTobjTreedataCls* VSTitem, bool bMustBeLLeave = false);
  bool FocusFirstVisibleItem(bool bMustBeLLeave = false);
  bool FocusItemByName(const QString& sName);
  bool FocusItemByData(uintptr_t vData);
  bool SetItemNameAktFocusedItem(const QString& sName);
  int32_t CountFocused() const;
  int32_t CountSelected() const;
  bool GetSelectedItems(std::vector<TVSTobjTreedataCls*>& objliste);

  // --- sorting and expansion ---
  void AlphaSort(bool bRecursive, TSortDirection sdSortDirection);
  void FullExpand();
  void FullCollapse();

  // --- the category structure as a stream: names and shape, nothing else ---
  // Writes the header and the tree at the stream's position; false when a write failed (each
  // failure is reported).
  bool SaveToStream(QIODevice& MM);
  // Replaces the file as a whole: when anything fails, the file stays as it was.
  bool SaveToFile(const QString& FileName);
  // Merges a stored structure into the tree as categories (nothing is removed), reading from the
  // stream's start; true when it was read to its end.
  bool LoadFromStream(QIODevice& MM);
  // False when the file does not exist or cannot be read.
  bool LoadFromFile(const QString& FileName);
  // Records nested deeper than this below the root are refused: the item classes free and walk
  // their children recursively.
  static constexpr int32_t MaxStreamDepth = 256;

  // --- walking the shown tree (for searching in it) ---
  // Visits the items in display order (a node before its children); OnlyVisible skips hidden
  // nodes and their subtrees. Visit returns false to stop.
  void VisitItems(const std::function<bool(TVSTobjTreedataCls* Item)>& Visit,
                  bool OnlyVisible = true) const;
  // The text the tree shows for Item.
  static QString ItemText(const TVSTobjTreedataCls* Item);

  // --- properties passed to the inner tree ---
  bool _WithChecks() const;
  void Set_WithChecks(bool Value);
  bool _WithTristateChecks() const;
  void Set_WithTristateChecks(bool Value);
  bool _KatVisible() const;
  void Set_KatVisible(bool Value);
  bool _PicturesVisible() const;
  void Set_PicturesVisible(bool Value);
  TImageList* Images() const;
  void SetImages(TImageList* Value);
  bool showHint() const;
  void SetshowHint(bool Value);
  QString Hint() const;
  void SetHint(const QString& Value);
  int32_t ChangeDelay() const;
  void SetChangeDelay(int32_t Value);
  QHeaderView* Header() const;
  std::vector<QString> Columns() const;
  void SetColumns(const std::vector<QString>& Value);
  TVirtualTreeOptions TreeOptions() const;
  void SetTreeOptions(const TVirtualTreeOptions& Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TVirtualTreeColors Colors() const;
  void SetColors(const TVirtualTreeColors& Value);
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value);
  TVSTZolmobjTreeBase* VST() const { return FVST; }

  // --- window, focus, messages ---
  // What window creation does; runs at the first show unless called before.
  void CreateWnd();
  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();
  // Sends Event to the inner tree; whether it was accepted (false without one).
  bool Perform(QEvent* Event);
  void Repaint();
  // The panel's point on the screen, one header height lower.
  QPoint ClientToScreen(const QPoint& Point) const;
  TVSTobjTreedataCls* GetNodeAt(int32_t X, int32_t Y) const;

  // --- the owner's events ---
  TVSTFocusChanging OnFocusChanging;
  TVSTFocusChanged OnFocusChange;
  TVSTExpanding OnExpanding;
  TVSTExpanded OnExpanded;
  TOnPaintNode OnPaintNode;
  TVTBeforeItemPaintEvent_new OnBeforeItemPaint;
  TCellPaint OnBeforeCellPaint;
  TCellPaint OnAfterCellPaint;
  TPaintText OnPaintText;
  TGetHint OnGetHint;
  TVSTNotifyEvent OnClick;
  TVSTNotifyEvent OnDblClick;
  TVSTChangeEvent OnChecked;
  TOnKeyPress OnKeyPress;
  TOnKeyDown OnKeyDown;
  TOnKeyUp OnKeyup;
  TVSTMouseEvent OnMouseDown;
  TMouseMove OnMouseMove;
  TVSTMouseEvent OnMouseUp;
  TVSTDragDropEvent OnDragDrop;
  TrhVSTCompareEvent OnCompareItems;

  // The default item comparison: the texts in the user's locale, letter case ignored.
  static void SdtOnCompare(TVSTZolmobjTreeBase* Sender, const QString& sText1,
                           const QString& sText2, TColumnIndex Column, int32_t& Result);
  // The 70 ms pause after which a hint hidden by a mouse move shows again.
  QTimer* HintTimer() const { return TimerHint; }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TVSTobjTreedataCls_Kat* AddKatObject(const QString& sKatName, uintptr_t Data,
                                       int32_t iImageIndex);
  // The item callbacks.
  void CB_IdeleteMe(TVSTobjTreedataCls* Item);
  void CB_IaddedMe(TVSTobjTreedataCls* Item);
  bool CB_GetTreeState();
  bool CB_DeleteAsMainKat(TVSTobjTreedataCls* Item);
  void CB_IaddedForItems(TVSTobjTreedataCls* Item);

  void GetAllItems();
  void CollectDescendants(TVSTobjTreedataCls* ParentItem);
  TVSTobjTreedataCls* FindFromTop(uintptr_t Data, const QString& sName, const QString& sParentName,
                                  TVSTobjTreeItemKind Kind, bool bNameIsPath, int32_t* FoundIndex);
  TVSTobjTreedataCls* FindFromNode(PVirtualNode Node, uintptr_t Data, const QString& sName,
                                   const QString& sParentName, TVSTobjTreeItemKind Kind,
                                   bool bNameIsPath, int32_t* FoundIndex);
  bool _FocusFirstVisibleItem(TVSTobjTreedataCls* Item, bool bMustBeLLeave);
  // Focuses and selects Item's node; without one the focus goes.
  bool FocusFoundItem(TVSTobjTreedataCls* Item);
  void ScrollFocusedIntoView();
  int CompareItems(TVSTobjTreedataCls* A, TVSTobjTreedataCls* B);
  int32_t CountLeavesBelow(TVSTobjTreedataCls* Item);

  // The inner tree's events.
  void BindInnerEvents();
  void CompareEvent(PVirtualNode Node1, PVirtualNode Node2, TColumnIndex Column, int32_t& Result);
  void AfterSort(PVirtualNode Node);
  void InnerMouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void Timer1Timer();
  void DragAllowed(PVirtualNode Node, bool& Allowed);

  TVSTotListe FDeleteListe;  // entries awaiting deletion at the end of the batch
  bool FbIsInDestoying = false;
  TVSTobjTreeCBcontainer FVSTobjTreeCBcontainer;
  bool FbChanged = false;
  bool FSortRecursive = false;
  TSortDirection FSortDirection = sdAscending;
  bool FDoSort = false;
  TVSTotListe FItemListe;
  int32_t Fx_RF = -1;
  int32_t Fy_RF = -1;
  QTimer* TimerHint = nullptr;
  bool FbShowHint = false;  // what the owner asked for
  QString FsHint;           // the owner's hint text
  TDragMode FDragMode = dmManual;
  bool FbWindowCreated = false;

 public:
  QPointer<TVSTZolmobjTreeBase> FVST;
  TVSTotKatListe FKatListe;
};
