/*
 * Implements a tree view on top of QTreeView whose rows are backed by a hand-owned tree of
 * TVirtualNode objects instead of model storage. A private QAbstractItemModel answers every Qt
 * query straight from those nodes, since each index carries its node pointer. A
 * QItemSelectionModel subclass lets the tree veto focus moves, and a delegate sends painting and
 * sizing back to the tree. Nodes are found again through a name index keyed by parent, leaf flag
 * and name, while deleted nodes are only marked dead and the outermost EndUpdate removes them in
 * contiguous runs. Mouse, key and drag handlers turn Qt events into calls of the On… callback
 * members.
 */
#include "controls/objtree/VSTZolmobjTreeBase.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>
#include <stdexcept>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/VclImageList.h"
#include "base/ui/ZolmKeyFilter.h"
#include "controls/objtree/ObjTreeFail.h"
#include "controls/objtree/VSTobjTree_Data_Kat.h"
#include "controls/objtree/VSTobjTree_Data_Obj.h"
#include "platform/sink/ErrorSink.h"

// The format put on every drag this control starts; by default dragMoveEvent accepts a drag only
// when it carries this format.
const char* const kObjTreeDragFormat = "application/x-jux-objtree-node";

namespace {

using objtree_detail::Fail;

constexpr int kNodeHeight = 18;  // the classic tree's default node height
constexpr int kImageSpacing = 2;

// Default drag starter: a QDrag owned by the source widget, offering move or copy with move
// preferred; exec returns only when the drag is over.
void RunDrag(QWidget* Source, QMimeData* Data) {
  auto* drag = new QDrag(Source);
  drag->setMimeData(Data);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// The function mouseMoveEvent calls to start a drag; SetDragStarter swaps it.
TDragStarter gDragStarter = &RunDrag;

// The same mark, pressed or released.
TCheckState WithPress(TCheckState State, bool Pressed) {
  // Any state that is neither unchecked nor checked is treated as mixed, so for example
  // csMixedNormal with Pressed true yields csMixedPressed.
  switch (State) {
    case csUncheckedNormal:
    case csUncheckedPressed:
      return Pressed ? csUncheckedPressed : csUncheckedNormal;
    case csCheckedNormal:
    case csCheckedPressed:
      return Pressed ? csCheckedPressed : csCheckedNormal;
    default:
      return Pressed ? csMixedPressed : csMixedNormal;
  }
}

// Every valid index built by TVSTNodeModel stores its node as the internal pointer, so this cast
// recovers the node; an invalid index gives null.
PVirtualNode NodeOf(const QModelIndex& Index) {
  return static_cast<PVirtualNode>(Index.internalPointer());
}

// The lines of a name as a classic string list holds them: a final line break makes no line.
std::vector<QString> NameLines(const std::string& Name) {
  // CRLF is tried before CR and LF, so a Windows line break counts as one break and not as two.
  static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
  std::vector<QString> lines;
  if (Name.empty()) return lines;
  const QStringList parts = QString::fromStdString(Name).split(kBreak);
  for (const QString& part : parts)
    lines.push_back(part);
  // Example: "a\r\nb\n" splits into "a", "b", "" and the trailing empty part is dropped, giving
  // two lines; "\n" alone gives one empty line, and an empty name gives none.
  if (lines.size() > 1 && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

}  // namespace

// Installs Starter and returns the previous starter so the caller can put it back; a null Starter
// reinstates RunDrag.
TDragStarter SetDragStarter(TDragStarter Starter) {
  const TDragStarter previous = gDragStarter;
  gDragStarter = Starter ? Starter : &RunDrag;
  return previous;
}

// The model answers every question from the nodes themselves.
class TVSTNodeModel final : public QAbstractItemModel {
 public:
  // The model holds no data of its own; the tree is its QObject parent, and the tree's destructor
  // also deletes it explicitly after detaching it from the view.
  explicit TVSTNodeModel(TVSTZolmobjTreeBase* Tree) : QAbstractItemModel(Tree), FTree(Tree) {}

  // The hidden root stands for the invalid parent; a row is valid only when it lies inside the
  // parent's Children, and the index stores that child pointer.
  QModelIndex index(int Row, int Column, const QModelIndex& Parent) const override {
    const PVirtualNode p = Parent.isValid() ? NodeOf(Parent) : FTree->RootNode();
    if (!p || Row < 0 || Column < 0 || Column >= columnCount() || size_t(Row) >= p->Children.size())
      return {};
    return createIndex(Row, Column, p->Children[size_t(Row)]);
  }
  // The parent's row is its stored Index, so Node->Index must always equal its position in
  // Parent->Children; AppendNode, RemoveDeadNodes and SortChildren keep it so. Top-level nodes
  // report the invalid parent.
  QModelIndex parent(const QModelIndex& Child) const override {
    if (!Child.isValid()) return {};
    const PVirtualNode p = NodeOf(Child)->Parent;
    if (!p || p == FTree->RootNode()) return {};
    return createIndex(p->Index, 0, p);
  }
  int rowCount(const QModelIndex& Parent) const override {
    // Only column-0 items have children, as Qt tree models expect.
    if (Parent.column() > 0) return 0;
    const PVirtualNode p = Parent.isValid() ? NodeOf(Parent) : FTree->RootNode();
    return p ? int(p->Children.size()) : 0;
  }
  int columnCount(const QModelIndex& = QModelIndex()) const override {
    // There is always at least one column even with no titles set; with titles, the column count
    // is the number of titles.
    return std::max(1, int(FTree->Columns().size()));
  }
  bool hasChildren(const QModelIndex& Parent) const override { return rowCount(Parent) > 0; }
  QVariant data(const QModelIndex& Index, int Role) const override {
    // Only display and edit text are answered. Without titles the text is asked for with NoColumn,
    // which DoGetText answers with the node's single name line.
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole)) return {};
    return FTree->GetText(NodeOf(Index), FTree->Columns().empty() ? NoColumn : Index.column());
  }
  // Edits are stored per column in the node by DoNewText; the edit itself is always reported as
  // accepted.
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
    if (!Index.isValid() || Role != Qt::EditRole) return false;
    FTree->DoNewText(NodeOf(Index), Index.column(), Value.toString());
    return true;
  }
  // An invalid index is the empty viewport, which only takes drops. Disabled nodes stay selectable
  // but lose ItemIsEnabled, and editability follows toEditable even though the constructor
  // switches off Qt's edit triggers.
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    if (!Index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (!NodeOf(Index)->Disabled) f |= Qt::ItemIsEnabled;
    if (FTree->TreeOptions().MiscOptions & toEditable) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    // Titles come from FColumns and are given only for horizontal display text.
    const auto& columns = FTree->Columns();
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 ||
        size_t(Section) >= columns.size())
      return {};
    return columns[size_t(Section)];
  }

  // Null and the root both map to the invalid index, which is how Qt names the top level.
  QModelIndex IndexOf(PVirtualNode Node, int Column = 0) const {
    if (!Node || Node == FTree->RootNode()) return {};
    return createIndex(Node->Index, Column, Node);
  }
  // These wrappers must bracket the change to Children so that attached views always see row
  // counts consistent with the node lists.
  void BeginInsert(PVirtualNode Parent, int Row) { beginInsertRows(IndexOf(Parent), Row, Row); }
  void EndInsert() { endInsertRows(); }
  void BeginRemoveRange(PVirtualNode Parent, int First, int Last) {
    beginRemoveRows(IndexOf(Parent), First, Last);
  }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void Changed(PVirtualNode Node) {
    // Marks every column of the node's row as changed, so the whole row repaints.
    const QModelIndex first = IndexOf(Node);
    Q_EMIT dataChanged(first, IndexOf(Node, columnCount() - 1));
  }
  void BeginLayout() { Q_EMIT layoutAboutToBeChanged(); }
  // Every node knows its position, so each persistent index is made anew from its node.
  void EndLayout() {
    // SortChildren has already renumbered the Index fields, so each persistent index is rebuilt
    // from its node and selection, current index and expansion follow the node. Example: a node
    // moved from row 0 to row 2 gets a persistent index at row 2.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
      to.append(IndexOf(NodeOf(index), index.column()));
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged();
  }

 private:
  TVSTZolmobjTreeBase* FTree;
};

// Asks the tree before the current index moves (keys, mouse, code alike).
class TVSTFocusModel final : public QItemSelectionModel {
 public:
  TVSTFocusModel(QAbstractItemModel* Model, TVSTZolmobjTreeBase* Tree)
      : QItemSelectionModel(Model, Tree), FTree(Tree) {}

  void setCurrentIndex(const QModelIndex& Index,
                       QItemSelectionModel::SelectionFlags Command) override {
    // Re-setting the current index, or a move flagged internal, is never put to the tree. A
    // refusal returns before the base call, so neither the current index nor the selection
    // changes.
    if (!FInternal && Index != currentIndex() && !FTree->FocusChangeAllowed(Index)) return;
    QItemSelectionModel::setCurrentIndex(Index, Command);
  }
  // A move the tree makes on its own account (a deleted node), never refused.
  void SetCurrentInternal(const QModelIndex& Index) {
    FInternal = true;
    // NoUpdate moves only the current index and leaves the selection as it is.
    QItemSelectionModel::setCurrentIndex(Index, QItemSelectionModel::NoUpdate);
    FInternal = false;
  }

 private:
  TVSTZolmobjTreeBase* FTree;
  bool FInternal = false;
};

// Sends every cell's painting to PaintCell and every size request to CellSizeHint; Qt's own item
// drawing is not used.
class TVSTNodeDelegate final : public QStyledItemDelegate {
 public:
  explicit TVSTNodeDelegate(TVSTZolmobjTreeBase* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    FTree->PaintCell(Painter, Option.rect, NodeOf(Index), Index.column());
  }
  // The style option is ignored; the hint depends only on the node, its column and the tree's
  // settings.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    return FTree->CellSizeHint(NodeOf(Index), Index.column());
  }

 private:
  TVSTZolmobjTreeBase* FTree;
};

namespace {
// Only valid because the constructor installs a TVSTFocusModel; the cast is not checked.
TVSTFocusModel* FocusModelOf(const QAbstractItemView* View) {
  return static_cast<TVSTFocusModel*>(View->selectionModel());
}
}  // namespace

// --- life ---

TVSTZolmobjTreeBase::TVSTZolmobjTreeBase(QWidget* aowner)
    : QTreeView(aowner), FRoot(std::make_unique<TVirtualNode>()) {
  // The whole set-up runs inside RunReported under this name.
  RunReported("TVSTZolmobjTreeBase.create", [&] {
    FModel = new TVSTNodeModel(this);
    setModel(FModel);
    // The view's default selection model is replaced by the focus model. The old one is deleted by
    // hand because setSelectionModel does not delete the model it replaces.
    QItemSelectionModel* plain = selectionModel();
    setSelectionModel(new TVSTFocusModel(FModel, this));
    delete plain;
    setItemDelegate(new TVSTNodeDelegate(this));
    // Matches CellSizeHint, which gives every row the same height.
    setUniformRowHeights(true);
    setItemsExpandable(false);  // every expansion goes through SetNodeExpanded
    setExpandsOnDoubleClick(false);
    // Qt never opens editors on its own; text only changes through setData or DoNewText.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's built-in drag start is off; mouseMoveEvent starts drags itself through gDragStarter.
    setDragEnabled(false);
    setAcceptDrops(true);
    // Drops arrive on the viewport, so it must accept them as well.
    viewport()->setAcceptDrops(true);
    // Without tracking, OnMouseMove would only fire while a button is held.
    setMouseTracking(true);
    // Nodes paint their own selection; the row's indentation stays plain.
    QPalette rows = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      rows.setColor(group, QPalette::Highlight, rows.color(group, QPalette::Base));
    setPalette(rows);
    header()->setStretchLastSection(true);
    // The header height is kept in FHeaderHeight unscaled and scaled here by DpiScale.
    header()->setFixedHeight(DpiScale(FHeaderHeight));
    // The header stays hidden until SetColumns supplies titles.
    setHeaderHidden(true);
    // Every accepted move of the current index, whether from keys, mouse or code, reaches
    // OnFocusChanged through CurrentChanged.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current, const QModelIndex&) { CurrentChanged(Current); });
    // Users cannot expand rows directly, so this fires for SetNodeExpanded, FullExpand and
    // keyboard expansion.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& Index) {
      if (OnExpanded) OnExpanded(this, NodeOf(Index));
    });
    RunReported("TVSTZolmobjTreeBase.Init", [&] {
      FCheckImageKind = ckDarkTick;
      FCheckImageKind = ckSystemDefault;
    });
    FbKatVisible = true;
    FbPicturesVisible = true;
    // By default a right click selects; without this option mousePressEvent swallows right clicks.
    FOptions.SelectionOptions |= toRightClickSelect;
    ApplyOptions();
  });
}

TVSTZolmobjTreeBase::~TVSTZolmobjTreeBase() {
  RunReported("TVSTZolmobjTreeBase.destroy", [&] {
    // Frees every node and detaches their items before the model goes.
    Clear();
    // The view must not ask a model whose tree is going.
    QItemSelectionModel* focusModel = selectionModel();
    // Detaching the view first means the focus model and FModel can be deleted without the view
    // touching them.
    setModel(nullptr);
    delete focusModel;
    delete FModel;
    FModel = nullptr;
  });
}

void TVSTZolmobjTreeBase::CreateWnd() {
  // Runs only once, on the first show; later changes to FbKatVisible are not reapplied here.
  if (FbWindowCreated) return;
  FbWindowCreated = true;
  RunReported("TVSTZolmobjTreeBase.createWnd", [&] {
    FOptions.PaintOptions |= toHideFocusRect;
    // Tree lines and root decoration follow whether categories are visible, and ApplyOptions then
    // maps toShowRoot onto setRootIsDecorated.
    if (FbKatVisible)
      FOptions.PaintOptions |= toShowTreeLines | toShowRoot;
    else
      FOptions.PaintOptions &= ~uint32_t(toShowTreeLines | toShowRoot);
    FOptions.AutoOptions &= ~uint32_t(toAutoDeleteMovedNodes);
    ApplyOptions();
  });
}

void TVSTZolmobjTreeBase::showEvent(QShowEvent* Event) {
  CreateWnd();
  QTreeView::showEvent(Event);
}

// --- properties ---

void TVSTZolmobjTreeBase::SetPicturesVisible(bool Value) {
  // DoGetImageIndex reads this flag at paint time, so a repaint is enough.
  FbPicturesVisible = Value;
  viewport()->update();
}

void TVSTZolmobjTreeBase::SetWithChecks(bool Value) {
  RunReported("TVSTZolmobjTreeBase.writeWithChecks", [&] {
    // toCheckSupport gates drawing and clicking of check boxes. Existing nodes keep their
    // CheckType, while ApplyCheckType uses FbWithChecks only for nodes created afterwards.
    FbWithChecks = Value;
    if (Value)
      FOptions.MiscOptions |= toCheckSupport;
    else
      FOptions.MiscOptions &= ~uint32_t(toCheckSupport);
    viewport()->update();
  });
}

TImageList* TVSTZolmobjTreeBase::Images() const {
  return FImages;
}

void TVSTZolmobjTreeBase::SetImages(TImageList* Value) {
  if (FImages == Value) return;
  // Only the stored destruction connection is dropped before the list is switched.
  disconnect(FImagesConnection);
  FImages = Value;
  if (FImages) {
    // If the list is destroyed, FImages becomes null instead of pointing at a deleted object; list
    // changes repaint the view.
    FImagesConnection = connect(FImages, &QObject::destroyed, this, [this] { FImages = nullptr; });
    connect(FImages, &TImageList::Change, this, [this] { viewport()->update(); });
  }
  viewport()->update();
}

void TVSTZolmobjTreeBase::SetTreeOptions(const TVirtualTreeOptions& Value) {
  FOptions = Value;
  ApplyOptions();
}

void TVSTZolmobjTreeBase::ApplyOptions() {
  // Only multi-select and root decoration are mapped onto Qt here; the other option bits are read
  // where they are used.
  setSelectionMode((FOptions.SelectionOptions & toMultiSelect)
                       ? QAbstractItemView::ExtendedSelection
                       : QAbstractItemView::SingleSelection);
  setRootIsDecorated((FOptions.PaintOptions & toShowRoot) != 0);
  viewport()->update();
}

void TVSTZolmobjTreeBase::SetColors(const TVirtualTreeColors& Value) {
  FColors = Value;
  viewport()->update();
}

void TVSTZolmobjTreeBase::SetColumns(const std::vector<QString>& Value) {
  // A reset is needed because the column count and every cell's text depend on FColumns.
  FModel->BeginReset();
  FColumns = Value;
  FModel->EndReset();
  setHeaderHidden(FColumns.empty());
}

void TVSTZolmobjTreeBase::SetHeaderHeight(int32_t Value) {
  FHeaderHeight = Value;
  header()->setFixedHeight(DpiScale(Value));
}

// --- nodes ---

QModelIndex TVSTZolmobjTreeBase::NodeIndex(PVirtualNode Node, int Column) const {
  // Gives an invalid index once the destructor has cleared FModel.
  return FModel ? FModel->IndexOf(Node, Column) : QModelIndex();
}

PVirtualNode TVSTZolmobjTreeBase::IndexNode(const QModelIndex& Index) const {
  return Index.isValid() ? NodeOf(Index) : nullptr;
}

PVirtualNode TVSTZolmobjTreeBase::FocusedNode() const {
  return selectionModel() ? IndexNode(selectionModel()->currentIndex()) : nullptr;
}

int32_t TVSTZolmobjTreeBase::SelectedCount() const {
  return selectionModel() ? int32_t(selectionModel()->selectedRows(0).size()) : 0;
}

std::vector<PVirtualNode> TVSTZolmobjTreeBase::SelectedNodes() const {
  // Each selected node is keyed by its path of Index values from the top, and sorting these paths
  // gives tree order. Example: [1] < [1,0] < [2], so a parent comes before its children.
  std::vector<std::pair<std::vector<int32_t>, PVirtualNode>> keyed;
  if (!selectionModel()) return {};
  // selectedRows(0) yields one index per selected row, whatever the number of columns.
  for (const QModelIndex& index : selectionModel()->selectedRows(0)) {
    std::vector<int32_t> path;
    for (PVirtualNode n = NodeOf(index); n && n != FRoot.get(); n = n->Parent)
      path.insert(path.begin(), n->Index);
    // Dead nodes, buried but not yet removed, are left out.
    if (!NodeOf(index)->Dead) keyed.emplace_back(std::move(path), NodeOf(index));
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<PVirtualNode> nodes;
  for (auto& k : keyed)
    nodes.push_back(k.second);
  return nodes;
}

PVirtualNode TVSTZolmobjTreeBase::GetNodeAt(int32_t X, int32_t Y) const {
  return IndexNode(indexAt(QPoint(X, Y)));
}

void TVSTZolmobjTreeBase::SetNodeVisible(PVirtualNode Node, bool Value) {
  if (!Node || Node == FRoot.get()) return;
  Node->Visible = Value;
  // Hides the row through Qt; the Visible field only mirrors the flag.
  setRowHidden(Node->Index, NodeIndex(Node->Parent), !Value);
}

bool TVSTZolmobjTreeBase::NodeSelected(PVirtualNode Node) const {
  return Node && selectionModel() && selectionModel()->isSelected(NodeIndex(Node));
}

void TVSTZolmobjTreeBase::SetNodeSelected(PVirtualNode Node, bool Value) {
  if (!Node || Node == FRoot.get()) return;
  // Row-wise selection. In single-select mode ClearAndSelect drops the previous selection, while
  // multi-select adds to it.
  QItemSelectionModel::SelectionFlags how = QItemSelectionModel::Rows;
  if (!Value)
    how |= QItemSelectionModel::Deselect;
  else if (FOptions.SelectionOptions & toMultiSelect)
    how |= QItemSelectionModel::Select;
  else
    how |= QItemSelectionModel::ClearAndSelect;
  selectionModel()->select(NodeIndex(Node), how);
}

void TVSTZolmobjTreeBase::SetNodeDisabled(PVirtualNode Node, bool Value) {
  if (!Node || Node == FRoot.get()) return;
  Node->Disabled = Value;
  InvalidateNode(Node);
}

bool TVSTZolmobjTreeBase::NodeExpanded(PVirtualNode Node) const {
  return Node && Node != FRoot.get() && isExpanded(NodeIndex(Node));
}

// Returns whether the node ended up in the requested state; it is true at once if it is already
// there. Expanding asks OnExpanding and fails for a childless node, while collapsing is never
// asked. Example: a collapsed node without children and Value true gives false.
bool TVSTZolmobjTreeBase::SetNodeExpanded(PVirtualNode Node, bool Value) {
  if (!Node || Node == FRoot.get()) return false;
  if (NodeExpanded(Node) == Value) return true;
  if (Value) {
    if (Node->Children.empty()) return false;
    bool allowed = true;
    if (OnExpanding) OnExpanding(this, Node, allowed);
    if (!allowed) return false;
  }
  setExpanded(NodeIndex(Node), Value);
  return NodeExpanded(Node) == Value;
}

void TVSTZolmobjTreeBase::SetCheckType(PVirtualNode Node, TCheckType Value) {
  if (!Node) return;
  // Only stores and repaints; OnChecked is fired by ToggleCheck alone.
  Node->CheckType = Value;
  InvalidateNode(Node);
}

void TVSTZolmobjTreeBase::SetCheckState(PVirtualNode Node, TCheckState Value) {
  if (!Node) return;
  Node->CheckState = Value;
  InvalidateNode(Node);
}

QRect TVSTZolmobjTreeBase::GetDisplayRect(PVirtualNode Node, bool Clip) const {
  // Returns the node's whole row across all columns, as wide as the viewport or header, whichever
  // is wider, and shifted by the horizontal scroll. An empty cell, meaning a hidden or
  // collapsed-away node, gives an empty rect; Clip limits the row to the viewport.
  const QRect cell = visualRect(NodeIndex(Node));
  if (cell.isEmpty()) return {};
  const int width = std::max(viewport()->width(), header()->length());
  const QRect row(-horizontalOffset(), cell.top(), width, cell.height());
  return Clip ? row.intersected(viewport()->rect()) : row;
}

void TVSTZolmobjTreeBase::ScrollIntoView(PVirtualNode Node, bool Center, bool) {
  if (!Node) return;
  // Center puts the row in the middle; otherwise Qt scrolls only as far as needed.
  scrollTo(NodeIndex(Node),
           Center ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
}

void TVSTZolmobjTreeBase::InvalidateNode(PVirtualNode Node) {
  // Stays silent while updating; the outermost EndUpdate repaints the whole viewport instead.
  if (Node && Node != FRoot.get() && !IsUpdating()) FModel->Changed(Node);
}

// --- update ---

void TVSTZolmobjTreeBase::BeginUpdate() {
  // Nesting counter: only the first BeginUpdate switches viewport painting off.
  if (FUpdateCount++ == 0) viewport()->setUpdatesEnabled(false);
}

void TVSTZolmobjTreeBase::EndUpdate() {
  // A surplus EndUpdate with the count at zero does nothing.
  if (FUpdateCount == 0) return;
  // Dead nodes are removed at the outermost level before the count drops, so they go while
  // painting is still off and InvalidateNode stays silent. Example: Begin, Begin, End (2 to 1,
  // nothing removed), End (removal runs, then 0 and a repaint).
  if (FUpdateCount == 1) RunReported("TVSTZolmobjTreeBase.EndUpdate", [&] { RemoveDeadNodes(); });
  if (--FUpdateCount == 0) {
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
  }
}

// --- structure ---

PVirtualNode TVSTZolmobjTreeBase::AppendNode(PVirtualNode Parent) {
  // A null parent means the top level. The node is always appended as the last row, so its Index
  // is the old child count, and FTotalCount counts living nodes.
  const PVirtualNode p = Parent ? Parent : FRoot.get();
  const int row = int(p->Children.size());
  FModel->BeginInsert(p, row);
  auto* node = new TVirtualNode;
  node->Parent = p;
  node->Index = row;
  p->Children.push_back(node);
  ++FTotalCount;
  FModel->EndInsert();
  return node;
}

void TVSTZolmobjTreeBase::FreeNodes(PVirtualNode Node) {
  // Children are freed first, so OnFreeNode always sees a node whose children are already gone.
  for (PVirtualNode child : Node->Children)
    FreeNodes(child);
  Node->Children.clear();
  if (OnFreeNode) OnFreeNode(this, Node);
  // Freeing a node never frees its item; the item just loses its node.
  if (Node->Data) Node->Data->DetachNode();
  // Clears the pending check press so mouseReleaseEvent never touches a freed node.
  if (Node == FCheckPressNode) FCheckPressNode = nullptr;
  // A dead node was already counted out by Bury.
  if (!Node->Dead) --FTotalCount;
  delete Node;
}

void TVSTZolmobjTreeBase::Bury(PVirtualNode Node) {
  // Names go first because UnindexName needs each node's Data, which the loop below clears. The
  // node stays in its parent's Children until RemoveDeadNodes; burying a node with two children
  // lowers FTotalCount by 3.
  ForgetNames(Node);
  std::vector<PVirtualNode> stack{Node};
  while (!stack.empty()) {
    const PVirtualNode n = stack.back();
    stack.pop_back();
    // a subtree buried earlier in the same update (a child deleted before its parent) is
    // counted out already
    if (n->Dead) continue;
    if (n->Data) n->Data->DetachNode();
    n->Data = nullptr;
    if (n == FCheckPressNode) FCheckPressNode = nullptr;
    n->Dead = true;
    --FTotalCount;
    stack.insert(stack.end(), n->Children.begin(), n->Children.end());
  }
  // The HasDeadChildren flag queues each parent only once, however many of its children are
  // buried.
  if (!Node->Parent->HasDeadChildren) {
    Node->Parent->HasDeadChildren = true;
    FDeadParents.push_back(Node->Parent);
  }
}

// Deleting node after node would move every later sibling each time; at the end of the update
// each run of deleted siblings goes in one step, from the last run to the first.
void TVSTZolmobjTreeBase::RemoveDeadNodes() {
  if (FDeadParents.empty()) return;
  std::vector<PVirtualNode> parents;
  // A buried parent goes with its own subtree; only living ones are looked at (nothing is freed
  // before this filter has read them all).
  for (PVirtualNode p : FDeadParents)
    if (!p->Dead) parents.push_back(p);
  FDeadParents.clear();
  // Runs are found from the end so that erasing one run never shifts positions not yet scanned.
  // Example: children A(dead) B C(dead) D(dead): rows 2–3 go first, B is skipped, then row 0 goes
  // and B is renumbered 0.
  for (PVirtualNode p : parents) {
    p->HasDeadChildren = false;
    auto& children = p->Children;
    int last = int(children.size()) - 1;
    while (last >= 0) {
      if (!children[size_t(last)]->Dead) {
        --last;
        continue;
      }
      int first = last;
      while (first > 0 && children[size_t(first) - 1]->Dead)
        --first;
      FModel->BeginRemoveRange(p, first, last);
      // The run is copied before erasing; the later siblings are renumbered and the nodes freed
      // between the begin and end notifications, so the view sees the removal as one step.
      const std::vector<PVirtualNode> gone(children.begin() + first, children.begin() + last + 1);
      children.erase(children.begin() + first, children.begin() + last + 1);
      for (size_t i = size_t(first); i < children.size(); ++i)
        children[i]->Index = int32_t(i);
      for (PVirtualNode node : gone)
        FreeNodes(node);
      FModel->EndRemove();
      last = first - 1;
    }
  }
}

void TVSTZolmobjTreeBase::Clear() {
  RunReported("TVSTZolmobjTreeBase.Clear", [&] {
    // A model reset replaces row removals. The update bracket keeps repaints off while every node
    // is freed, its item detached, and the name index and dead list dropped.
    BeginUpdate();
    FModel->BeginReset();
    FNames.clear();
    FDeadParents.clear();
    for (PVirtualNode child : FRoot->Children)
      FreeNodes(child);
    FRoot->Children.clear();
    FRoot->HasDeadChildren = false;
    // Set to zero outright rather than relying on the decrements done in FreeNodes.
    FTotalCount = 0;
    FModel->EndReset();
    EndUpdate();
  });
}

void TVSTZolmobjTreeBase::DetachAllItems() {
  // Keeps every node but unlinks each one from its item and empties the name index. Later
  // AddKatNode or AddObjNode calls therefore find no existing node by name and append new ones.
  std::vector<PVirtualNode> stack(FRoot->Children.begin(), FRoot->Children.end());
  while (!stack.empty()) {
    PVirtualNode node = stack.back();
    stack.pop_back();
    if (node->Data) node->Data->DetachNode();
    node->Data = nullptr;
    stack.insert(stack.end(), node->Children.begin(), node->Children.end());
  }
  FNames.clear();
  viewport()->update();
}

void TVSTZolmobjTreeBase::ReleaseNodeItem(PVirtualNode Node) {
  if (!Node || !Node->Data) return;
  // The name entry is removed while Data is still set, since its key needs the item; the item's
  // DetachNode is not called here.
  UnindexName(Node, Node->Data->GetName());
  Node->Data = nullptr;
}

void TVSTZolmobjTreeBase::DeleteNode(PVirtualNode Node, bool) {
  RunReported("TVSTZolmobjTreeBase.DeleteNode", [&] {
    if (!Node || Node == FRoot.get()) return;
    const PVirtualNode parent = Node->Parent;
    PVirtualNode neighbour = nullptr;
    const auto& siblings = parent->Children;
    // The neighbour is the first living later sibling, else the nearest living earlier one, else
    // the parent. Example: for A, B, C with C dead, deleting B picks A.
    for (size_t i = size_t(Node->Index) + 1; i < siblings.size() && !neighbour; ++i)
      if (!siblings[i]->Dead) neighbour = siblings[i];
    for (size_t i = size_t(Node->Index); i > 0 && !neighbour; --i)
      if (!siblings[i - 1]->Dead) neighbour = siblings[i - 1];
    if (!neighbour) neighbour = parent;
    bool focusInside = false;
    // True when the focus is on Node or on any node below it.
    for (PVirtualNode n = FocusedNode(); n && !focusInside; n = n->Parent)
      focusInside = n == Node;
    BeginUpdate();
    // Keeps the update count balanced if Bury throws.
    try {
      // Qt would move the current index on its own; the neighbour rule below does instead.
      if (focusInside) FocusModelOf(this)->SetCurrentInternal(QModelIndex());
      if (!Node->Dead) Bury(Node);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    // Outside an update the neighbour takes focus and selection wherever the focus was; the
    // hidden root stands for "no node" (a top-level node without siblings).
    if (!IsUpdating()) FocusNode(neighbour == FRoot.get() ? nullptr : neighbour);
  });
}

bool TVSTZolmobjTreeBase::FocusNode(PVirtualNode Node) {
  return RunReported("TVSTZolmobjTreeBase.FocusNode", [&] {
    // A null node or the root clears the current index and reports false.
    if (!Node || Node == FRoot.get()) {
      selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
      return false;
    }
    bool changed = false;
    const QModelIndex index = NodeIndex(Node);
    if (selectionModel()->currentIndex() != index) {
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
      // TVSTFocusModel may refuse the move, which is found out by reading the current index back.
      changed = selectionModel()->currentIndex() == index;
      if (!changed) return false;  // OnFocusChanging refused
    }
    if (!NodeSelected(Node)) {
      SetNodeSelected(Node, true);
      changed = true;
    }
    // True only when the focus or the selection actually changed.
    return changed;
  });
}

TVSTobjTreedataCls* TVSTZolmobjTreeBase::NodeDataObj(PVirtualNode Node) const {
  return RunReported("TVSTZolmobjTreeBase.NodeDataObj", [&] {
    // A null node goes to Fail inside RunReported.
    if (!Node) Fail("node = nil");
    return Node->Data;
  });
}

void TVSTZolmobjTreeBase::FullExpand(PVirtualNode Node) {
  // A null node expands the whole tree. Unlike SetNodeExpanded, OnExpanding is not asked here.
  if (!Node)
    expandAll();
  else
    expandRecursively(NodeIndex(Node));
}

void TVSTZolmobjTreeBase::FullCollapse(PVirtualNode Node) {
  if (!Node) return collapseAll();
  // Collapses the node and every node below it, so expanding the node again shows its children
  // collapsed.
  std::vector<PVirtualNode> stack{Node};
  while (!stack.empty()) {
    PVirtualNode n = stack.back();
    stack.pop_back();
    collapse(NodeIndex(n));
    stack.insert(stack.end(), n->Children.begin(), n->Children.end());
  }
}

// --- names ---

size_t TVSTZolmobjTreeBase::TNameKeyHash::operator()(const TNameKey& Key) const {
  // Mixes the name's hash, the parent pointer's hash times 31 and the leaf flag by XOR.
  const size_t h = std::hash<std::string>()(Key.Name);
  return h ^ (std::hash<const void*>()(Key.Parent) * 31u) ^ size_t(Key.Leaf);
}

void TVSTZolmobjTreeBase::IndexName(PVirtualNode Node) {
  // Only nodes with an item are indexed. Several nodes may sit under one key, which is why the
  // lookups walk a whole equal_range.
  if (Node->Data)
    FNames.emplace(TNameKey{Node->Parent, Node->Data->IsLeave(), Node->Data->GetName()}, Node);
}

void TVSTZolmobjTreeBase::UnindexName(PVirtualNode Node, const std::string& Name) {
  if (!Node->Data) return;
  // The key must be built with the name the node was indexed under, which is why ItemRenamed
  // passes the old name. Only this node's entry goes; other nodes under the same key stay.
  auto range = FNames.equal_range(TNameKey{Node->Parent, Node->Data->IsLeave(), Name});
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == Node) {
      FNames.erase(it);
      return;
    }
}

void TVSTZolmobjTreeBase::ForgetNames(PVirtualNode Node) {
  for (PVirtualNode child : Node->Children)
    ForgetNames(child);
  if (Node->Data) UnindexName(Node, Node->Data->GetName());
}

void TVSTZolmobjTreeBase::ItemRenamed(PVirtualNode Node, const std::string& OldName) {
  // Meant for after an item's name has changed: moves the node's entry from the old name's key to
  // the current one.
  if (!Node || Node->Data == nullptr) return;
  UnindexName(Node, OldName);
  IndexName(Node);
}

PVirtualNode TVSTZolmobjTreeBase::_FindNode(PVirtualNode Parent, const QString& Name,
                                            bool Leaves) const {
  return RunReported("TVSTZolmobjTreeBase._FindNode",
                     [&] { return FindNamedNode(Parent, Name, Leaves, {}); });
}

PVirtualNode TVSTZolmobjTreeBase::FindNamedNode(
    PVirtualNode Parent, const QString& Name, bool Leaves,
    const std::function<bool(const TVSTobjTreedataCls*)>& Accept) const {
  // Exact, case-sensitive match on the name in UTF-8, under a null parent meaning the top level.
  // Of all entries Accept allows, the one with the lowest Index wins; example: accepted entries at
  // rows 4 and 1 give row 1.
  const PVirtualNode p = Parent ? Parent : FRoot.get();
  auto range = FNames.equal_range(TNameKey{p, Leaves, Name.toStdString()});
  PVirtualNode first = nullptr;
  for (auto it = range.first; it != range.second; ++it)
    if ((!first || it->second->Index < first->Index) && (!Accept || Accept(it->second->Data)))
      first = it->second;
  return first;
}

PVirtualNode TVSTZolmobjTreeBase::FindOwnNode(PVirtualNode Parent, const QString& Name, bool Leaves,
                                              const TVSTobjTreedataCls* Owner) const {
  // Also requires the item's parent object to be Owner, so one name under two owners gives two
  // separate nodes.
  return FindNamedNode(Parent, Name, Leaves, [Owner](const TVSTobjTreedataCls* Item) {
    return Item && Item->GetParent() == Owner;
  });
}

void TVSTZolmobjTreeBase::ApplyCheckType(PVirtualNode Node) {
  // Only nodes created while checks are on get a check box; it is tri-state when
  // FbWithTristateChecks is set.
  if (FbWithChecks) Node->CheckType = FbWithTristateChecks ? ctTriStateCheckBox : ctCheckBox;
}

PVirtualNode TVSTZolmobjTreeBase::AddKatNode(TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* otParent,
                                             PVirtualNode ParentVSTNode,
                                             TVSTobjTreeItemKind VSTobjTreeObjKind,
                                             const QString& sKatName, uintptr_t Data,
                                             int32_t iImageIndex, TVSTobjTreedataCls_Kat*& KatObj,
                                             const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer) {
  KatObj = nullptr;
  PVirtualNode node = nullptr;
  RunReported("TVSTZolmobjTreeBase.AddKatNode", [&] {
    // Reuses the node for this category, or appends a new one and hides it when categories are
    // hidden. CreateByIfNotExist receives the node's existing item to reuse or create it; a node
    // without an item is then linked to it and indexed.
    node = FindOwnNode(ParentVSTNode, sKatName, false, otParent);
    if (!node) {
      node = AppendNode(ParentVSTNode);
      if (node->Visible != FbKatVisible) SetNodeVisible(node, FbKatVisible);
      ApplyCheckType(node);
    }
    TVSTobjTreedataCls_Kat* item = TVSTobjTreedataCls_Kat::CreateByIfNotExist(
        VSTObjTree, otParent, this, node, VSTobjTreeObjKind, sKatName.toStdString(), Data,
        iImageIndex, FbKatVisible, VSTobjTreeCBcontainer, node->Data);
    if (!item) Fail("pointer=nil");
    if (!node->Data) {
      node->Data = item;
      IndexName(node);
    }
    KatObj = item;
  });
  // When categories are hidden the node still exists, but null is returned; KatObj is set only
  // when the item was made or found.
  return FbKatVisible ? node : nullptr;
}

PVirtualNode TVSTZolmobjTreeBase::AddObjNode(TVSTObjTree* VSTObjTree, TVSTobjTreedataCls* otParent,
                                             PVirtualNode parentVSTNode, const QString& sObjName,
                                             uintptr_t Data, int32_t iImageIndex,
                                             TVSTobjTreedataCls_Obj*& ObjObj,
                                             const TVSTobjTreeCBcontainer& VSTobjTreeCBcontainer) {
  ObjObj = nullptr;
  PVirtualNode node = nullptr;
  RunReported("TVSTZolmobjTreeBase.AddObjNode", [&] {
    // Like AddKatNode but with the leaf key and always the votokObjLeave kind; the node's
    // visibility is not touched.
    node = FindOwnNode(parentVSTNode, sObjName, true, otParent);
    if (!node) {
      node = AppendNode(parentVSTNode);
      ApplyCheckType(node);
    }
    TVSTobjTreedataCls_Obj* item = TVSTobjTreedataCls_Obj::CreateByIfNotExist(
        VSTObjTree, otParent, this, node, votokObjLeave, sObjName.toStdString(), Data, iImageIndex,
        FbKatVisible, VSTobjTreeCBcontainer, node->Data);
    if (!item) Fail("pointer=nil");
    if (!node->Data) {
      node->Data = item;
      IndexName(node);
    }
    ObjObj = item;
  });
  return node;
}

// --- sorting ---

int32_t TVSTZolmobjTreeBase::DoCompare(PVirtualNode Node1, PVirtualNode Node2,
                                       TColumnIndex Column) {
  int32_t result = 0;
  // Without OnCompareNodes every pair compares equal, so sorting keeps the order.
  if (OnCompareNodes) OnCompareNodes(this, Node1, Node2, Column, result);
  return result;
}

void TVSTZolmobjTreeBase::SortChildren(PVirtualNode Node, TColumnIndex Column,
                                       TSortDirection Direction) {
  auto& children = Node->Children;
  // Sorts direct children only; the stable sort keeps equal nodes in their old order, and the
  // Index fields are renumbered afterwards so the model's rows match.
  std::stable_sort(children.begin(), children.end(), [&](PVirtualNode A, PVirtualNode B) {
    const int32_t r = DoCompare(A, B, Column);
    return Direction == sdAscending ? r < 0 : r > 0;
  });
  for (size_t i = 0; i < children.size(); ++i)
    children[i]->Index = int32_t(i);
}

void TVSTZolmobjTreeBase::Sort(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction,
                               bool) {
  RunReported("TVSTZolmobjTreeBase.Sort", [&] {
    // The layout change brackets the reorder so persistent indexes are moved in EndLayout. A null
    // node sorts the top level, and OnAfterSort gets null for it.
    FModel->BeginLayout();
    SortChildren(Node ? Node : FRoot.get(), Column, Direction);
    FModel->EndLayout();
    if (OnAfterSort) OnAfterSort(Node == FRoot.get() ? nullptr : Node);
  });
}

void TVSTZolmobjTreeBase::AlphaSort(bool bRecursive, TSortDirection sdSortDirection) {
  RunReported("TVSTZolmobjTreeBase.AlphaSort", [&] {
    // Always column 0, with the order coming from OnCompareNodes. Recursive only reaches one
    // level: the top level, then each top-level node's own children.
    Sort(nullptr, 0, sdSortDirection, true);
    if (!bRecursive) return;
    const std::vector<PVirtualNode> top = FRoot->Children;
    for (PVirtualNode node : top)
      if (!node->Children.empty()) Sort(node, 0, sdSortDirection, true);
  });
}

// --- texts ---

QString TVSTZolmobjTreeBase::GetText(PVirtualNode Node, TColumnIndex Column) const {
  return DoGetText(Node, Column);
}

// Each node has its own texts: its name's lines, or what was written into its cells.
QString TVSTZolmobjTreeBase::DoGetText(PVirtualNode Node, TColumnIndex Column) const {
  if (!Node || !Node->Data) return {};
  std::vector<QString> lines;
  // With titles and written texts, those texts are used; otherwise the name's lines. Without
  // titles, one line is returned whole and a name with more lines falls through to the column
  // lookup. Example: titles "A","B" and name "x\ny" with no texts show "y" in column 1.
  if (!FColumns.empty() && Node->Texts)
    lines = *Node->Texts;
  else
    lines = NameLines(Node->Data->GetName());
  if (FColumns.empty()) {
    if (lines.size() == 1) return lines.front();
    if (lines.empty()) return {};
  }
  return Column >= 0 && size_t(Column) < lines.size() ? lines[size_t(Column)] : QString();
}

void TVSTZolmobjTreeBase::DoNewText(PVirtualNode Node, TColumnIndex Column, const QString& Text) {
  RunReported("TVSTZolmobjTreeBase.DoNewText", [&] {
    if (!Node) return;
    // A negative column goes to Fail.
    if (Column < 0) Fail("List index out of bounds (" + std::to_string(Column) + ")");
    // The first write seeds the texts with the name's lines, so unwritten columns keep showing
    // them; shorter lists grow with empty strings. Example: name "a\nb" and "z" written to column
    // 3 give "a","b","","z".
    if (!Node->Texts)
      Node->Texts = std::make_unique<std::vector<QString>>(
          Node->Data ? NameLines(Node->Data->GetName()) : std::vector<QString>());
    if (Node->Texts->size() <= size_t(Column)) Node->Texts->resize(size_t(Column) + 1);
    (*Node->Texts)[size_t(Column)] = Text;
    InvalidateNode(Node);
  });
}

// --- painting ---

int32_t TVSTZolmobjTreeBase::DoGetImageIndex(PVirtualNode Node) const {
  // -1 means no image, which PaintCell and CellSizeHint skip.
  if (!Node || !Node->Data) return -1;
  return FbPicturesVisible ? Node->Data->ImageIndex() : -1;
}

bool TVSTZolmobjTreeBase::DoBeforeItemPaint(QPainter* Canvas, PVirtualNode Node,
                                            const QRect& ItemRect) {
  bool customDraw = false;
  // A handler that sets customDraw takes over the whole cell, and PaintCell then draws nothing.
  if (OnBeforeItemPaint) OnBeforeItemPaint(this, Canvas, Node, ItemRect, customDraw);
  return customDraw;
}

QRect TVSTZolmobjTreeBase::CheckBoxRect(PVirtualNode Node) const {
  // Matches PaintCell's geometry: a square of the style's indicator width, 2 px in from the cell's
  // left and centred vertically. It is empty when the node has no box, checks are off or the row
  // is not visible; the mouse handlers hit-test with it.
  if (!Node || Node->CheckType == ctNone || !(FOptions.MiscOptions & toCheckSupport)) return {};
  const QRect cell = visualRect(NodeIndex(Node));
  if (cell.isEmpty()) return {};
  const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
  return QRect(cell.left() + 2, cell.top() + (cell.height() - size) / 2, size, size);
}

void TVSTZolmobjTreeBase::PaintCell(QPainter* Painter, const QRect& CellRect, PVirtualNode Node,
                                    int Column) {
  if (!Node) return;
  // The painter is saved so that changes made by callbacks cannot leak into other cells.
  Painter->save();
  if (DoBeforeItemPaint(Painter, Node, CellRect)) {
    Painter->restore();
    return;
  }
  const TColumnIndex column = FColumns.empty() ? NoColumn : Column;
  if (OnBeforeCellPaint) OnBeforeCellPaint(this, Painter, Node, column, CellRect);
  int x = CellRect.left();
  // The check box and image appear only in the first column, or in the single column when there
  // are no titles.
  if (Column <= 0 && Node->CheckType != ctNone && (FOptions.MiscOptions & toCheckSupport)) {
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    QStyleOptionViewItem box;
    box.initFrom(this);
    box.rect = QRect(x + 2, CellRect.top() + (CellRect.height() - size) / 2, size, size);
    box.state = QStyle::State_Enabled;
    switch (Node->CheckState) {
      case csCheckedNormal:
      case csCheckedPressed:
        box.state |= QStyle::State_On;
        break;
      case csMixedNormal:
      case csMixedPressed:
        box.state |= QStyle::State_NoChange;
        break;
      default:
        box.state |= QStyle::State_Off;
    }
    if (Node->CheckState == csUncheckedPressed || Node->CheckState == csCheckedPressed ||
        Node->CheckState == csMixedPressed)
      box.state |= QStyle::State_Sunken;
    if (Node->Disabled) box.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, Painter, this);
    // Text starts after the box and spacing. Example: indicator 13 and cell left 20 give a box
    // from 22 to 34, so x becomes 37.
    x = box.rect.right() + 1 + kImageSpacing;
  }
  const int image = DoGetImageIndex(Node);
  if (Column <= 0 && FImages && image >= 0 && image < FImages->Count()) {
    // The image is drawn 1 px in and centred vertically; the last argument is false for disabled
    // nodes.
    FImages->Draw(Painter, x + 1, CellRect.top() + (CellRect.height() - FImages->Height()) / 2,
                  image, !Node->Disabled);
    x += 1 + FImages->Width() + kImageSpacing;
  }
  QFont font = this->font();
  font.setFamily(QStringLiteral("Microsoft Sans Serif"));
  const QFontMetrics metrics(font);
  int textWidth = 0;
  // The background covers the widest name line, or the column's text when titles exist, plus 6 px,
  // capped at the cell's right edge. Example: text 50 wide, x 37, right edge 199 gives width 56.
  for (const QString& line : Node->Data ? NameLines(Node->Data->GetName()) : std::vector<QString>())
    textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
  if (!FColumns.empty()) textWidth = metrics.horizontalAdvance(GetText(Node, column));
  TVTPaintInfo info;
  info.Canvas = Painter;
  info.Node = Node;
  info.Column = column;
  info.CellRect = CellRect;
  info.ContentRect = QRect(x, CellRect.top(), std::min(textWidth + 6, CellRect.right() + 1 - x),
                           CellRect.height());
  DoPaintNode(info);
  if (OnAfterCellPaint) OnAfterCellPaint(this, Painter, Node, column, CellRect);
  Painter->restore();
}

void TVSTZolmobjTreeBase::DoPaintNode(TVTPaintInfo& PaintInfo) {
  if (PaintInfo.Node) {
    QPainter* canvas = PaintInfo.Canvas;
    QFont font = this->font();
    font.setFamily(QStringLiteral("Microsoft Sans Serif"));
    canvas->setFont(font);
    // A focused node gets a colour derived from the unfocused selection colour by
    // ChangeBrightness; other selected nodes get the focused or unfocused selection colour
    // depending on whether the widget has focus; the rest get the base colour. The text pen is the
    // inverse of that background.
    TColor brush = QColorToColor(palette().color(QPalette::Base));
    if (PaintInfo.Node == FocusedNode())
      brush = ChangeBrightness(ColorToRGB(FColors.UnfocusedSelectionColor), -30, 0x010101);
    else if (NodeSelected(PaintInfo.Node))
      brush =
          ColorToRGB(hasFocus() ? FColors.FocusedSelectionColor : FColors.UnfocusedSelectionColor);
    canvas->fillRect(PaintInfo.ContentRect, ColorToQColor(brush));
    canvas->setPen(ColorToQColor(GetInvertColor(brush)));
    // OnPaintText runs after font and pen are set, so it can change them before the text is drawn.
    if (OnPaintText) OnPaintText(this, canvas, PaintInfo.Node, PaintInfo.Column, ttNormal);
    // Without titles the full name is drawn, line breaks included, at the top left with a 3 px and
    // 2 px inset.
    const QString text = (!FColumns.empty() || !PaintInfo.Node->Data)
                             ? GetText(PaintInfo.Node, PaintInfo.Column)
                             : QString::fromStdString(PaintInfo.Node->Data->GetName());
    const QRect& r = PaintInfo.ContentRect;
    canvas->drawText(QRect(r.left() + 3, r.top() + 2, std::max(0, r.width() - 3), r.height() - 2),
                     Qt::AlignLeft | Qt::AlignTop, text);
  }
  // OnPaintNode runs even when the paint info carries no node.
  if (OnPaintNode) OnPaintNode(PaintInfo);
}

QSize TVSTZolmobjTreeBase::CellSizeHint(PVirtualNode Node, int Column) const {
  // The width is the widest name line plus 6, plus allowances for the check box and image in the
  // first column, while the height is always kNodeHeight scaled. Example: a 50 px line and a 13 px
  // indicator give 56 + 13 + 2 + 2 = 73.
  int width = 6;
  if (Node && Node->Data) {
    QFont font = this->font();
    font.setFamily(QStringLiteral("Microsoft Sans Serif"));
    const QFontMetrics metrics(font);
    for (const QString& line : NameLines(Node->Data->GetName()))
      width = std::max(width, metrics.horizontalAdvance(line) + 6);
    if (Column <= 0 && Node->CheckType != ctNone)
      width += style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 2 + kImageSpacing;
    if (Column <= 0 && FImages && DoGetImageIndex(Node) >= 0)
      width += 1 + FImages->Width() + kImageSpacing;
  }
  return QSize(width, DpiScale(kNodeHeight));
}

// --- input ---

bool TVSTZolmobjTreeBase::FocusChangeAllowed(const QModelIndex& Target) {
  // The index approved in mousePressEvent passes without asking OnFocusChanging a second time.
  if (FApprovedCurrent.isValid() && Target == FApprovedCurrent) return true;
  bool allowed = true;
  // OnFocusChanging gets the old and new nodes and columns and may clear allowed; without a
  // handler every move is allowed.
  if (OnFocusChanging) {
    const QModelIndex current = selectionModel()->currentIndex();
    OnFocusChanging(this, IndexNode(current), IndexNode(Target),
                    current.isValid() ? current.column() : NoColumn,
                    Target.isValid() ? Target.column() : NoColumn, allowed);
  }
  return allowed;
}

void TVSTZolmobjTreeBase::CurrentChanged(const QModelIndex& Current) {
  // Fires after every move of the current index that was accepted.
  if (OnFocusChanged)
    OnFocusChanged(this, IndexNode(Current), Current.isValid() ? Current.column() : NoColumn);
}

bool TVSTZolmobjTreeBase::InBranchArea(const QModelIndex& Index, const QPoint& Pos) const {
  const QRect cell = visualRect(Index);
  // The strip one indentation wide just left of the cell, where the expand sign sits. Example:
  // cell left 40 and indentation 20 give x from 20 to 39.
  return Pos.x() < cell.left() && Pos.x() >= cell.left() - indentation();
}

void TVSTZolmobjTreeBase::ToggleCheck(PVirtualNode Node) {
  // Unchecked or mixed, pressed or not, becomes checked; checked becomes unchecked; OnChecked
  // follows.
  switch (Node->CheckState) {
    case csCheckedNormal:
    case csCheckedPressed:
      SetCheckState(Node, csUncheckedNormal);
      break;
    default:
      SetCheckState(Node, csCheckedNormal);
  }
  if (OnChecked) OnChecked(this, Node);
}

void TVSTZolmobjTreeBase::mousePressEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  FPressPos = pos;
  FDragPossible = false;
  // OnMouseDown always runs first, even for presses swallowed below.
  if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), pos.x(), pos.y());
  const QModelIndex index = indexAt(pos);
  const PVirtualNode node = IndexNode(index);
  // A press on a check box only shows the pressed look and remembers the node; the toggle waits
  // for the release.
  if (Event->button() == Qt::LeftButton && node && !node->Disabled &&
      CheckBoxRect(node).contains(pos)) {
    FCheckPressNode = node;
    SetCheckState(node, WithPress(node->CheckState, true));
    Event->accept();
    return;
  }
  if (Event->button() == Qt::RightButton && !(FOptions.SelectionOptions & toRightClickSelect)) {
    Event->accept();
    return;
  }
  // A click in the branch area toggles through SetNodeExpanded, so OnExpanding still applies.
  if (node && Event->button() == Qt::LeftButton && InBranchArea(index, pos)) {
    SetNodeExpanded(node, !NodeExpanded(node));
    Event->accept();
    return;
  }
  // A click on another row asks for the focus change first; a veto swallows the press, and an
  // approval is remembered so the focus model does not ask again while the base handler moves the
  // current index.
  if (index.isValid() &&
      index.siblingAtColumn(0) != selectionModel()->currentIndex().siblingAtColumn(0)) {
    if (!FocusChangeAllowed(index)) {
      Event->accept();
      return;
    }
    FApprovedCurrent = index;
  }
  QTreeView::mousePressEvent(Event);
  FApprovedCurrent = QModelIndex();
  // A drag can follow only a left press on a node in automatic drag mode.
  FDragPossible = Event->button() == Qt::LeftButton && node && FDragMode == dmAutomatic;
}

void TVSTZolmobjTreeBase::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, Event->modifiers(), pos.x(), pos.y());
  // The drag starts once the press point has moved startDragDistance, measured as Manhattan
  // length, and only once per press.
  if (FDragPossible && (Event->buttons() & Qt::LeftButton) &&
      (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
    FDragPossible = false;
    const PVirtualNode node = GetNodeAt(FPressPos.x(), FPressPos.y());
    bool allowed = false;
    if (node && OnDragAllowed) OnDragAllowed(this, node, 0, allowed);
    // The drag is the control's own, whatever the answer: a node is never moved by it.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kObjTreeDragFormat), QByteArray());
    gDragStarter(this, mime);
    return;
  }
  // While a check box is held, the base handler is skipped, so dragging does not select rows.
  if (FCheckPressNode) return;
  QTreeView::mouseMoveEvent(Event);
}

void TVSTZolmobjTreeBase::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  FDragPossible = false;
  // A release over the same box toggles it; a release elsewhere only drops the pressed look, and
  // the base handler does not run.
  if (FCheckPressNode) {
    const PVirtualNode node = FCheckPressNode;
    FCheckPressNode = nullptr;
    if (CheckBoxRect(node).contains(pos)) {
      ToggleCheck(node);
    } else {
      SetCheckState(node, WithPress(node->CheckState, false));
    }
  } else {
    QTreeView::mouseReleaseEvent(Event);
  }
  // OnClick fires for any left release inside the viewport, and OnMouseUp always last.
  if (Event->button() == Qt::LeftButton && viewport()->rect().contains(pos) && OnClick)
    OnClick(this);
  if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), pos.x(), pos.y());
}

void TVSTZolmobjTreeBase::mouseDoubleClickEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  const PVirtualNode node = IndexNode(index);
  // A double click outside the branch area and the check box toggles expansion. The base handler
  // never runs, and OnDblClick fires for any button.
  if (Event->button() == Qt::LeftButton && node && !InBranchArea(index, pos) &&
      !CheckBoxRect(node).contains(pos))
    SetNodeExpanded(node, !NodeExpanded(node));
  if (OnDblClick) OnDblClick(this);
  Event->accept();
}

void TVSTZolmobjTreeBase::keyPressEvent(QKeyEvent* Event) {
  uint16_t key = VclKeyFromQt(Event->key());
  if (OnKeyDown) {
    OnKeyDown(key, Event->modifiers());
    // If the key is 0 once OnKeyDown returns, the event is taken and nothing else runs, OnKeyPress
    // included.
    if (key == 0) {
      Event->accept();
      return;
    }
  }
  const PVirtualNode node = FocusedNode();
  bool handled = false;
  if (node) {
    switch (Event->key()) {
      case Qt::Key_Right:
      case Qt::Key_Plus:
        if (!node->Children.empty() && !NodeExpanded(node)) {
          SetNodeExpanded(node, true);
          handled = true;
        }
        break;
      case Qt::Key_Left:
      case Qt::Key_Minus:
        if (NodeExpanded(node)) {
          SetNodeExpanded(node, false);
          handled = true;
        } else if (Event->key() == Qt::Key_Left && node->Parent != FRoot.get()) {
          FocusNode(node->Parent);
          handled = true;
        }
        break;
      case Qt::Key_Space:
        if (node->CheckType != ctNone && (FOptions.MiscOptions & toCheckSupport)) {
          ToggleCheck(node);
          handled = true;
        }
        break;
      default:
        break;
    }
  }
  if (handled)
    Event->accept();
  else
    QTreeView::keyPressEvent(Event);
  // OnKeyPress receives the first typed character even when the key was handled above.
  if (OnKeyPress && !Event->text().isEmpty()) {
    QChar c = Event->text().front();
    OnKeyPress(c);
  }
}

void TVSTZolmobjTreeBase::keyReleaseEvent(QKeyEvent* Event) {
  uint16_t key = VclKeyFromQt(Event->key());
  if (OnKeyUp) OnKeyUp(key, Event->modifiers());
  QTreeView::keyReleaseEvent(Event);
}

void TVSTZolmobjTreeBase::dragEnterEvent(QDragEnterEvent* Event) {
  // Entering uses the same test as moving, so acceptance is decided in one place.
  dragMoveEvent(Event);
}

void TVSTZolmobjTreeBase::dragMoveEvent(QDragMoveEvent* Event) {
  bool accept =
      Event->mimeData() && Event->mimeData()->hasFormat(QString::fromLatin1(kObjTreeDragFormat));
  const QPoint pos = Event->position().toPoint();
  // By default only this control's format is accepted; OnDragOver may change the answer either
  // way.
  if (OnDragOver) OnDragOver(this, pos.x(), pos.y(), accept);
  if (accept)
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TVSTZolmobjTreeBase::dropEvent(QDropEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  if (OnDragDrop) OnDragDrop(this, pos.x(), pos.y());
  // Every drop is accepted after OnDragDrop; nothing in the tree is moved here.
  Event->acceptProposedAction();
}
