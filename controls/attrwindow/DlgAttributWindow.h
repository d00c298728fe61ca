#pragma once
// TAttributWindow: the drop-down of the attribute edit. A tree of the attributes that pass the
// value type filter: under the root "Attribut" one group per reference attribute, one per
// component of the object's own attributes, and a leaf for every other attribute; a reference
// group holds its component groups and its other attributes. Groups are filled when they are
// first expanded (until then a placeholder child stands in them). A leaf refers to its descriptor
// by its index in the window's copy of the list.
//
// Every change of the selected leaf becomes the chosen text; hiding the window writes it into the
// edit, so leaving the window by Escape or by clicking elsewhere keeps the last leaf selected.
// A click on a leaf right of the first indentation chooses it and closes the window.
//
// Each handler reports its failures as "TAttributWindow.<handler>: " + message.

#include <QPointer>

#include <cstdint>
#include <string>

#include "controls/attrprops/TBProps.h"
#include "controls/popup/DlgWindowPopup.h"

class QTreeWidget;
class QTreeWidgetItem;
class TAttributComboEdit;
class TrhSearchBox;

class TAttributWindow : public TWindowPopup {
  Q_OBJECT

 public:
  // Made with CreateForm<TAttributWindow>(Edit, iWidth, OnCloseUp).
  TAttributWindow(QWidget* BezComp, int32_t iWidth, TCloseUpEvent OnCloseUp);
  ~TAttributWindow() override;

  void FormCreate() override;
  void FormShow() override;
  void FormHide() override;
  void FormClose() override;
  void FormDestroy() override;

  void TreeViewChange();
  // X: the mouse's position in the tree's coordinates.
  void TreeViewClick(int X);
  void TreeViewExpanded(QTreeWidgetItem* Node);
  void rhSearchBox1_ProcDoBeforeSearchStringInLines();

  // A group node (no descriptor, with children) that stands for a reference attribute: drawn in
  // the colour of the edit's reference font.
  bool IsRefGroupNode(const QTreeWidgetItem* Node) const;
  // The descriptor index of a leaf; -1 for a group or placeholder.
  static int32_t PropIndexOf(const QTreeWidgetItem* Node);
  // The edit the window belongs to; nullptr when it went.
  TAttributComboEdit* Edit() const;
  // The colour reference groups are painted in.
  TColor RefNameColor() const;

  QTreeWidgetItem* HauptKnoten = nullptr;
  DynTPropsArray _PropList;
  TAttributTyp _AttributTyp;
  std::string _sText;
  bool _bIsOutside = false;

  QTreeWidget* TreeView = nullptr;
  TrhSearchBox* rhSearchBox1 = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FillTree();
  void DoChoose(bool bClose);
  bool IsPropValid(const TProps& Props) const;
  QTreeWidgetItem* Search_TreeNode(QTreeWidgetItem* Node, const std::string& Name,
                                   bool bGroup) const;
  void AddRefClassNode(QTreeWidgetItem* Node, const std::string& Name);
  void AddComponentNode(QTreeWidgetItem* Node, const std::string& Name);
  void Insert_Component(QTreeWidgetItem* Node, int32_t Index);
  void AddGroupNode(QTreeWidgetItem* Node, const std::string& Name, const char* Placeholder);
  // Expands Node and, below it, every group (which fills them all).
  void ExpandAll(QTreeWidgetItem* Node);

  bool FChangeAttached = true;
  int FLastClickX = 0;
};
