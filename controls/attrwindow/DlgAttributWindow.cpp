/*
 * Builds and runs the attribute drop-down. On show it copies the edit's list, type filter and
 * text, then builds a lazily filled tree. Groups get a placeholder child and are filled in
 * TreeViewExpanded on their first expansion. Each leaf keeps its descriptor index in kIndexRole,
 * so DoChoose can turn the current leaf into "Ref : Name [unit]" in _sText, which FormHide writes
 * back into the edit. FChangeAttached stops the selection signal from choosing while FillTree
 * moves the current item, and the viewport's event filter records the click position that
 * TreeViewClick tests.
 */
#include "controls/attrwindow/DlgAttributWindow.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/ReduceControl.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStatusBar.h"
#include "controls/attrwindow/AttributComboEdit.h"
#include "controls/search/rhSearchBox.h"
#include "platform/sink/ErrorSink.h"

namespace {

constexpr const char* kRoot = "Attribut";
constexpr const char* kNothing = "Kein passendes Attribut verfügbar!";
// Text of the placeholder child that keeps an unfilled reference group expandable.
constexpr const char* kRefPlaceholder = "@@RefClass@@";
// Text of the placeholder child of an unfilled component group; a single space, so it shows blank.
constexpr const char* kCompPlaceholder = " ";
// The item role that holds a leaf's index into _PropList; groups and placeholders leave it unset.
constexpr int kIndexRole = Qt::UserRole;

std::string NodeText(const QTreeWidgetItem* Node) {
  return Node->text(0).toStdString();
}

// A node's text with its unit removed: what every text test of the tree compares.
std::string NodeName(const QTreeWidgetItem* Node) {
  return Strip_Unit(NodeText(Node));
}

// A placeholder is a childless node with no descriptor index whose text is one of the two
// placeholder texts. A leaf whose name happened to equal a placeholder still carries an index, so
// it never counts.
bool IsPlaceholder(const QTreeWidgetItem* Node) {
  if (!Node || Node->data(0, kIndexRole).isValid() || Node->childCount() > 0) return false;
  const std::string text = NodeText(Node);
  return text == kRefPlaceholder || text == kCompPlaceholder;
}

// Paints a reference group's text once more in the reference font's colour, after the default
// painting of the node.
class TRefGroupDelegate : public QStyledItemDelegate {
 public:
  TRefGroupDelegate(TAttributWindow* Window, QTreeWidget* Tree)
      : QStyledItemDelegate(Tree), FWindow(Window), FTree(Tree) {}

  // The default painting runs first. For reference groups the text rectangle is then filled with
  // the row's background, highlight or base, and the text is drawn again in the edit's reference
  // colour, offset by 2 and 1 scaled pixels.
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    QStyledItemDelegate::paint(Painter, Option, Index);
    RunReported("TAttributWindow.TreeViewAdvancedCustomDrawItem", [&] {
      const QTreeWidgetItem* node = FTree->itemFromIndex(Index);
      if (!node || !FWindow->IsRefGroupNode(node)) return;
      QStyleOptionViewItem opt = Option;
      initStyleOption(&opt, Index);
      const QWidget* view = opt.widget;
      const QStyle* style = view ? view->style() : QApplication::style();
      const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
      const bool selected = opt.state.testFlag(QStyle::State_Selected);
      Painter->save();
      Painter->fillRect(text, selected ? opt.palette.brush(QPalette::Highlight)
                                       : opt.palette.brush(QPalette::Base));
      Painter->setFont(opt.font);
      Painter->setPen(ColorToQColor(FWindow->RefNameColor()));
      const QRect at = text.adjusted(DpiScale(2), DpiScale(1), 0, 0);
      Painter->drawText(at, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, opt.text);
      Painter->restore();
    });
  }

 private:
  TAttributWindow* FWindow;
  QTreeWidget* FTree;
};

}  // namespace

TAttributWindow::TAttributWindow(QWidget* BezComp, int32_t iWidth, TCloseUpEvent OnCloseUp)
    : TWindowPopup(BezComp, iWidth, std::move(OnCloseUp)) {
  setWindowTitle(QStringLiteral("AttributWindow"));
  // Sets the default size in pixels before the panel and the tree are laid out.
  SetBounds(this, x(), y(), 328, 425);
  // A window without caption: the panel's line marks its edge.
  Panel->SetBorderStyle(bsSingle);

  TreeView = new QTreeWidget(Panel);
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setColumnCount(1);
  TreeView->setHeaderHidden(true);
  TreeView->header()->setStretchLastSection(true);
  // An indentation of 19 matches the left zone that TreeViewClick treats as a non-choosing click.
  TreeView->setIndentation(19);
  TreeView->setRootIsDecorated(false);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView->setAllColumnsShowFocus(true);
  TreeView->setFocusPolicy(Qt::ClickFocus);
  TreeView->setItemDelegate(new TRefGroupDelegate(this, TreeView));
  SetHint(TreeView, QString::fromUtf8("Anzeige der Attribute als Baum"));
  SetShowHint(TreeView, true);
  SetAlign(TreeView, alClient);
  // itemClicked gives no mouse position, so presses and releases on the viewport are caught here
  // to record the click's x for TreeViewClick.
  TreeView->viewport()->installEventFilter(this);
  // Only a change made by the user chooses; FillTree clears FChangeAttached while it rebuilds and
  // preselects.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] {
    if (FChangeAttached) TreeViewChange();
  });
  connect(TreeView, &QTreeWidget::itemClicked, this, [this] { TreeViewClick(FLastClickX); });
  connect(TreeView, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* Node) { TreeViewExpanded(Node); });

  rhSearchBox1 = new TrhSearchBox(Panel);
  rhSearchBox1->setObjectName(QStringLiteral("rhSearchBox1"));
  rhSearchBox1->SetBevelOuter(bvNone);
  SetAlign(rhSearchBox1, alBottom);
  SetHeight(rhSearchBox1, 24);
  // The search bar stays hidden until FormCreate, and FormClose hides it again.
  SetVisible(rhSearchBox1, false);
  rhSearchBox1->Set_SearchInObj(TreeView);
  rhSearchBox1->Set_AltesSuchWortMerken(false);
  rhSearchBox1->Set_NieZweireihig(true);
  rhSearchBox1->Set_ProcDoBeforeSearchStringInLines(
      [this] { rhSearchBox1_ProcDoBeforeSearchStringInLines(); });
}

TAttributWindow::~TAttributWindow() {
  // The tree's signals must not reach a window that is half gone.
  if (TreeView) TreeView->disconnect(this);
}

TAttributComboEdit* TAttributWindow::Edit() const {
  // Returns nullptr once the owning component is gone or when it is not an attribute edit.
  return qobject_cast<TAttributComboEdit*>(_BezComp.data());
}

TColor TAttributWindow::RefNameColor() const {
  const TAttributComboEdit* edit = Edit();
  // Without an edit, reference groups fall back to red, the edit's own default.
  return edit ? edit->ARefNameFontColor : clRed;
}

void TAttributWindow::FormCreate() {
  RunReported("TAttributWindow.FormCreate", [&] {
    TWindowPopup::FormCreate();
    // Remembers whether the mark was already set, so that FormDestroy only removes a mark this
    // window added.
    _bIsOutside = IsInDataState_Component(dsOutside, _BezComp);
    if (!_bIsOutside) IncludeDataState_Component(dsOutside, _BezComp);
    // The align layout gives the tree what the status bar and the search bar leave.
    SetVisible(rhSearchBox1, true);
  });
}

void TAttributWindow::FormShow() {
  TWindowPopup::FormShow();
  RunReported("TAttributWindow.FormShow", [&] {
    if (const TAttributComboEdit* edit = Edit()) {
      // The list, filter and text are copied at every show, so the tree reflects the edit's state
      // at that moment; _sText is the value FormHide writes back unless a leaf is chosen
      // meanwhile.
      _PropList = edit->PropList;
      _AttributTyp = edit->AttributTyp();
      _sText = edit->text().toStdString();
    }
    FillTree();
    if (TreeView->isEnabled() && TreeView->isVisible()) TreeView->setFocus();
  });
}

void TAttributWindow::FormHide() {
  RunReported("TAttributWindow.FormHide", [&] {
    // The text is written back only while the window still has a parent and the edit still exists.
    if (parentWidget())
      if (TAttributComboEdit* edit = Edit()) edit->setText(QString::fromStdString(_sText));
  });
  TWindowPopup::FormHide();
}

void TAttributWindow::FormClose() {
  RunReported("TAttributWindow.FormClose", [&] {
    TWindowPopup::FormClose();
    SetVisible(rhSearchBox1, false);
  });
}

void TAttributWindow::FormDestroy() {
  RunReported("TAttributWindow.FormDestroy", [&] {
    if (!_bIsOutside) ExcludeDataState_Component(dsOutside, _BezComp);
  });
  TWindowPopup::FormDestroy();
}

bool TAttributWindow::IsPropValid(const TProps& Props) const {
  // A long-text attribute with a value list, and the attribute named "Farbe", count as string
  // attributes for the filter, whatever their own type.
  if ((!Props.sWLL.empty() && IS_Langtext(Props.sAttrName.view())) || Props.sAttrName == "Farbe")
    return _AttributTyp.Contains(udString);
  return _AttributTyp.Contains(Props.AttrType);
}

int32_t TAttributWindow::PropIndexOf(const QTreeWidgetItem* Node) {
  if (!Node) return -1;
  const QVariant v = Node->data(0, kIndexRole);
  return v.isValid() ? v.toInt() : -1;
}

bool TAttributWindow::IsRefGroupNode(const QTreeWidgetItem* Node) const {
  // Leaves and childless nodes are never reference groups. A group counts when its unit-free name
  // equals the reference name of at least one descriptor that passes the filter.
  if (!Node || PropIndexOf(Node) >= 0 || Node->childCount() == 0) return false;
  const std::string name = NodeName(Node);
  for (const TProps& p : _PropList)
    if (IsPropValid(p) && p.sRefAttrName == name) return true;
  return false;
}

// Looks at direct children only, comparing names without units. bGroup chooses between nodes with
// children and childless ones, so a leaf and a group of the same name are told apart.
QTreeWidgetItem* TAttributWindow::Search_TreeNode(QTreeWidgetItem* Node, const std::string& Name,
                                                  bool bGroup) const {
  if (!Node) return nullptr;
  for (int i = 0; i < Node->childCount(); ++i) {
    QTreeWidgetItem* child = Node->child(i);
    if (NodeName(child) == Name && (child->childCount() > 0) == bGroup) return child;
  }
  return nullptr;
}

void TAttributWindow::AddGroupNode(QTreeWidgetItem* Node, const std::string& Name,
                                   const char* Placeholder) {
  // A group of that name that already exists is reused, which makes repeated descriptors add one
  // group only.
  if (Search_TreeNode(Node, Name, true)) return;
  QTreeWidgetItem* group = Node->child(0);
  // On the first filling of a parent its placeholder is turned into the new group, and the index
  // role is cleared so it reads as a group.
  if (IsPlaceholder(group)) {
    group->setText(0, QString::fromStdString(Name));
    group->setData(0, kIndexRole, QVariant());
  } else {
    group = new QTreeWidgetItem(Node, {QString::fromStdString(Name)});
  }
  // Each new group gets its own placeholder, which makes it expandable and marks it for filling on
  // first expansion.
  new QTreeWidgetItem(group, {QString::fromUtf8(Placeholder)});
}

void TAttributWindow::AddRefClassNode(QTreeWidgetItem* Node, const std::string& Name) {
  AddGroupNode(Node, Name, kRefPlaceholder);
}

void TAttributWindow::AddComponentNode(QTreeWidgetItem* Node, const std::string& Name) {
  AddGroupNode(Node, Name, kCompPlaceholder);
}

void TAttributWindow::Insert_Component(QTreeWidgetItem* Node, int32_t Index) {
  // The leaf shows Get_PropText of the descriptor; a placeholder in first place is reused before
  // new children are appended.
  const QString text = QString::fromStdString(Get_PropText(_PropList[size_t(Index)]));
  QTreeWidgetItem* leaf = Node->child(0);
  if (IsPlaceholder(leaf))
    leaf->setText(0, text);
  else
    leaf = new QTreeWidgetItem(Node, {text});
  leaf->setData(0, kIndexRole, Index);
}

void TAttributWindow::TreeViewExpanded(QTreeWidgetItem* Node) {
  RunReported("TAttributWindow.TreeViewExpanded", [&] {
    QTreeWidgetItem* first = Node ? Node->child(0) : nullptr;
    if (!first) return;
    const std::string mark = NodeName(first);
    // Only a group whose first child is still a placeholder is filled; once a leaf or group has
    // replaced it, further expansions change nothing.
    if (mark != kCompPlaceholder && mark != kRefPlaceholder) return;
    const std::string name = NodeName(Node);
    // Which descriptors belong depends on where the group sits: a reference group under the root,
    // a component group under the root, or a component group inside a reference group.
    const bool belowRoot = Node->parent() == HauptKnoten;
    const std::string parentName = Node->parent() ? NodeName(Node->parent()) : std::string();
    // Painting is paused during the fill and then restored to the state found, since FillTree
    // calls this while updates are already off.
    const bool updates = TreeView->updatesEnabled();
    TreeView->setUpdatesEnabled(false);
    for (size_t i = 0; i < _PropList.size(); ++i) {
      const TProps& p = _PropList[i];
      if (!IsPropValid(p)) continue;
      const bool inComponent = !p.sCompName.empty() && p.bIsComponent;
      const auto index = static_cast<int32_t>(i);
      if (belowRoot && mark == kRefPlaceholder) {
        // For a reference group, descriptors with that reference name are added: components become
        // component groups, the others become leaves.
        if (p.sRefAttrName != name) continue;
        if (inComponent)
          AddComponentNode(Node, p.sCompName.str());
        else
          Insert_Component(Node, index);
      } else if (belowRoot) {
        // A component group under the root holds only the object's own components, those without a
        // reference name.
        if (p.sRefAttrName.empty() && p.bIsComponent && p.sCompName == name)
          Insert_Component(Node, index);
      } else if (p.sRefAttrName == parentName && p.sCompName == name && p.bIsComponent) {
        Insert_Component(Node, index);
      }
    }
    TreeView->setUpdatesEnabled(updates);
  });
}

void TAttributWindow::FillTree() {
  RunReported("TAttributWindow.FillTree", [&] {
    FChangeAttached = false;
    TreeView->setUpdatesEnabled(false);
    TreeView->clear();
    // HauptKnoten is recreated after clear(), which deleted the earlier root and every node below
    // it.
    HauptKnoten = new QTreeWidgetItem(TreeView, {QString::fromUtf8(kRoot)});
    bool any = false;
    for (size_t i = 0; i < _PropList.size(); ++i) {
      const TProps& p = _PropList[i];
      if (!IsPropValid(p)) continue;
      any = true;
      // Top level: one group per reference name, one group per own component, and a leaf for every
      // other descriptor that passes the filter.
      if (!p.sRefAttrName.empty())
        AddRefClassNode(HauptKnoten, p.sRefAttrName.str());
      else if (!p.sCompName.empty() && p.bIsComponent)
        AddComponentNode(HauptKnoten, p.sCompName.str());
      else
        Insert_Component(HauptKnoten, static_cast<int32_t>(i));
    }
    // When no descriptor passes, the root's own text tells so and the tree has no leaves.
    if (!any) HauptKnoten->setText(0, QString::fromUtf8(kNothing));
    HauptKnoten->setExpanded(true);
    TreeView->setUpdatesEnabled(true);

    // Preselect the attribute the edit shows.
    QTreeWidgetItem* node = HauptKnoten;
    // The edit's text without its unit is looked up in the list. A text that matches nothing
    // leaves the root as the current node.
    const int32_t i = Find_PropIndex(Strip_Unit(_sText), _PropList, kRefSeparator);
    if (i >= 0) {
      const TProps& p = _PropList[size_t(i)];
      if (!p.sRefAttrName.empty()) node = Search_TreeNode(node, p.sRefAttrName.str(), true);
      if (node && !p.sCompName.empty() && p.bIsComponent) {
        // The group is expanded by hand so its children exist before Search_TreeNode looks for
        // them.
        TreeViewExpanded(node);
        QTreeWidgetItem* group = Search_TreeNode(node, p.sCompName.str(), true);
        // If the component group is missing, a descriptor without a component object falls back to
        // the root; otherwise nothing is preselected.
        node = group ? group : p.pComponent == nullptr ? HauptKnoten : nullptr;
      }
      if (node && !p.sAttrName.empty()) {
        TreeViewExpanded(node);
        // A missing leaf leaves node null, so no item becomes current.
        node = Search_TreeNode(node, p.sAttrName.str(), false);
      }
    }
    if (node) {
      // Ancestors are expanded so that the preselected node is visible before it is centred.
      for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
      TreeView->setCurrentItem(node);
      TreeView->scrollToItem(node, QAbstractItemView::PositionAtCenter);
    }
    FChangeAttached = true;
  });
  FChangeAttached = true;
}

void TAttributWindow::DoChoose(bool bClose) {
  RunReported("TAttributWindow.DoChoose", [&] {
    const QTreeWidgetItem* node = TreeView->currentItem();
    const int32_t i = PropIndexOf(node);
    // Only a leaf with an index inside the list chooses; groups, placeholders and the root leave
    // _sText as it is.
    if (i < 0 || size_t(i) >= _PropList.size() || node->childCount() > 0) return;
    const TProps& p = _PropList[size_t(i)];
    // The chosen text is the full name with its reference part and unit, the same form SetAttribut
    // completes a bare name into.
    _sText = Format_WithUnit(Get_FullAttrName(p, kRefSeparator), p.sUnit.str(), kUnitFormat);
    if (bClose) close();
  });
}

void TAttributWindow::TreeViewChange() {
  DoChoose(false);
}

void TAttributWindow::TreeViewClick(int X) {
  RunReported("TAttributWindow.TreeViewClick", [&] {
    // Clicks left of 19 scaled pixels, the expander zone, only select or expand; clicks further
    // right choose and close.
    if (X >= DpiScale(19)) DoChoose(true);
  });
}

// Expanding a group fires itemExpanded, which fills it, so the loop then reaches the new children
// and the whole tree ends up filled.
void TAttributWindow::ExpandAll(QTreeWidgetItem* Node) {
  Node->setExpanded(true);
  for (int i = 0; i < Node->childCount(); ++i)
    ExpandAll(Node->child(i));
}

void TAttributWindow::rhSearchBox1_ProcDoBeforeSearchStringInLines() {
  RunReported("TAttributWindow.rhSearchBox1_ProcDoBeforeSearchStringInLines", [&] {
    // The search only finds nodes that exist, so every group is filled first, while the parent is
    // locked and the tree hidden so the filling is not painted.
    QWidget* parent = TreeView->parentWidget();
    LockControl(parent, true, false);
    TreeView->setUpdatesEnabled(false);
    SetVisible(TreeView, false);
    if (HauptKnoten) {
      ExpandAll(HauptKnoten);
      // After filling, everything is collapsed again and only the root reopened, so the tree looks
      // as before but holds every leaf.
      TreeView->collapseAll();
      HauptKnoten->setExpanded(true);
    }
    TreeView->setUpdatesEnabled(true);
    SetVisible(TreeView, true);
    LockControl(parent, false, true);
  });
}

bool TAttributWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (TreeView && Watched == TreeView->viewport() &&
      (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease))
    FLastClickX = static_cast<QMouseEvent*>(Event)->position().toPoint().x();
  return TWindowPopup::eventFilter(Watched, Event);
}
