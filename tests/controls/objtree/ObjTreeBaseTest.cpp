// The inner tree: one node per name, kind and parent; hidden categories; the focus rule on
// delete; texts of multi-line names and of columns; sorting depth; images.

#include <gtest/gtest.h>

#include <QAbstractItemModel>

#include <string>
#include <vector>

#include "base/ui/VclImageList.h"
#include "tests/controls/objtree/ObjTreeTestSupport.h"

namespace {

// Exposes the image lookup of the paint protocol.
class TProbeTree : public TVSTZolmobjTreeBase {
 public:
  using TVSTZolmobjTreeBase::DoGetImageIndex;
};

// A node is identified by name, kind and parent. Leaf "n" and category "n" under K are two nodes.
// Adding either one again returns the existing item and takes the new data (1 becomes 3, 2 becomes
// 4), so the total stays 3: K, leaf n and category n.
TEST_F(ObjTreeTest, CategoryAndLeafOfOneNameAreTwoNodes) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* leaf = kat->AddObj(QStringLiteral("n"), uintptr_t(1), -1);
  TVSTobjTreedataCls_Kat* cat = kat->AddChildKat(QStringLiteral("n"), uintptr_t(2), -1);
  EXPECT_NE(static_cast<TVSTobjTreedataCls*>(leaf), static_cast<TVSTobjTreedataCls*>(cat));
  EXPECT_EQ(kat->AddObj(QStringLiteral("n"), uintptr_t(3), -1), leaf);
  EXPECT_EQ(kat->AddChildKat(QStringLiteral("n"), uintptr_t(4), -1), cat);
  EXPECT_EQ(Vst()->TotalCount(), 3);
  EXPECT_EQ(leaf->GetData(), 3u);
  EXPECT_EQ(cat->GetData(), 4u);
  // The same name under another parent is another node.
  TVSTobjTreedataCls_Kat* other = Tree->AddKat(QStringLiteral("L"), uintptr_t(0), -1);
  EXPECT_NE(other->AddObj(QStringLiteral("n"), uintptr_t(0), -1), leaf);
}

TEST_F(ObjTreeTest, RenamedItemIsFoundUnderItsNewName) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("old"), uintptr_t(0), -1);
  // After SetName the lookup goes by the new name. Adding "old" again therefore creates a second
  // category, and the total is 2.
  kat->SetName("new");
  EXPECT_EQ(Tree->AddKat(QStringLiteral("new"), uintptr_t(0), -1), kat);
  EXPECT_NE(Tree->AddKat(QStringLiteral("old"), uintptr_t(0), -1), kat);
  EXPECT_EQ(Vst()->TotalCount(), 2);
}

TEST_F(ObjTreeTest, HiddenCategoriesGetHiddenNodesAndNoNodeBack) {
  // With categories hidden, AddKatNode returns no node. It still creates the item in its out
  // parameter, with a node that is invisible and whose row 0 is hidden in the view.
  Tree->Set_KatVisible(false);
  TVSTobjTreedataCls_Kat* kat = nullptr;
  const PVirtualNode node = Vst()->AddKatNode(Tree.get(), nullptr, nullptr, votokMainKat,
                                              QStringLiteral("K"), 0, -1, kat, {});
  EXPECT_EQ(node, nullptr);
  ASSERT_NE(kat, nullptr);
  ASSERT_NE(kat->GetVSTnode(), nullptr);
  EXPECT_FALSE(kat->GetVSTnode()->Visible);
  EXPECT_TRUE(Vst()->isRowHidden(0, QModelIndex()));
  // kat came back through the out parameter of the node call, so the test releases its node first
  // and then frees the item itself.
  Vst()->ReleaseNodeItem(kat->GetVSTnode());
  delete kat;
}

TEST_F(ObjTreeTest, DeletingTheFocusedNodeFocusesANeighbour) {
  struct Case {
    const char* Deleted;
    const char* Focused;  // nullptr: the parent
  };
  // The focused child is deleted and its next sibling takes the focus: a gives b, b gives c. The
  // last one, c, has no next sibling, so the previous one, b, takes it. The new focus is also
  // selected.
  for (const Case& c : {Case{"a", "b"}, Case{"b", "c"}, Case{"c", "b"}}) {
    SCOPED_TRACE(c.Deleted);
    Tree->Clear();
    TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
    for (const char* name : {"a", "b", "c"})
      kat->AddObj(QString::fromLatin1(name), uintptr_t(0), -1);
    ASSERT_TRUE(Tree->FocusItemByName(QString::fromLatin1(c.Deleted)));
    EXPECT_TRUE(kat->DeleteChildObj(QString::fromLatin1(c.Deleted)));
    ASSERT_NE(Tree->FocusedItem(), nullptr);
    EXPECT_EQ(Tree->FocusedItem()->GetName(), c.Focused);
    EXPECT_TRUE(Tree->FocusedItem()->IsSelected());
  }
  // The last child gone: its parent.
  Tree->Clear();
  // An only child leaves the focus to its parent category. When that category, a top-level node
  // with no siblings, goes too, nothing is focused.
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  kat->AddObj(QStringLiteral("only"), uintptr_t(0), -1);
  ASSERT_TRUE(Tree->FocusItemByName(QStringLiteral("only")));
  kat->DeleteChildObj(QStringLiteral("only"));
  EXPECT_EQ(Tree->FocusedItem(), kat);
  // A top-level node without siblings: no focus.
  Tree->DelKat(QStringLiteral("K"));
  EXPECT_EQ(Vst()->FocusedNode(), nullptr);
}

// Inside BeginUpdate/EndUpdate the deletion hands the focus to no neighbour, so deleting the
// focused a leaves no focus at all, not b.
TEST_F(ObjTreeTest, DeletingInsideAnUpdateMovesNoFocus) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  kat->AddObj(QStringLiteral("a"), uintptr_t(0), -1);
  kat->AddObj(QStringLiteral("b"), uintptr_t(0), -1);
  ASSERT_TRUE(Tree->FocusItemByName(QStringLiteral("a")));
  Vst()->BeginUpdate();
  kat->DeleteChildObj(QStringLiteral("a"));
  Vst()->EndUpdate();
  EXPECT_EQ(Vst()->FocusedNode(), nullptr);
}

// Outside an update the neighbour takes focus and selection also when the focus lay elsewhere
// or nowhere.
TEST_F(ObjTreeTest, DeletingAnotherNodeFocusesItsNeighbour) {
  struct Case {
    const char* FocusedBefore;  // nullptr: no focus
    const char* Deleted;
    const char* FocusedAfter;
  };
  // The deleted node's neighbour takes focus and selection wherever the focus was. Focus on c and
  // delete a gives b. Focus on a and delete c gives b, the previous of the last. No focus and
  // delete b gives c. Focus on the parent K and delete a gives b. CountSelected of 1 shows the
  // former focus lost its selection.
  for (const Case& c : {Case{"c", "a", "b"}, Case{"a", "c", "b"}, Case{nullptr, "b", "c"},
                        Case{"K", "a", "b"}, Case{"b", "b", "c"}}) {
    SCOPED_TRACE(c.Deleted);
    Tree->Clear();
    TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
    for (const char* name : {"a", "b", "c"})
      kat->AddObj(QString::fromLatin1(name), uintptr_t(0), -1);
    if (c.FocusedBefore) {
      ASSERT_TRUE(Tree->FocusItemByName(QString::fromLatin1(c.FocusedBefore)));
    }
    EXPECT_TRUE(kat->DeleteChildObj(QString::fromLatin1(c.Deleted)));
    ASSERT_NE(Tree->FocusedItem(), nullptr);
    EXPECT_EQ(Tree->FocusedItem()->GetName(), c.FocusedAfter);
    EXPECT_TRUE(Tree->FocusedItem()->IsSelected());
    EXPECT_EQ(Tree->CountSelected(), 1);
  }
  // Top level alike.
  Tree->Clear();
  // Among top-level categories K, L and M, with M focused, deleting K moves the focus to K's next
  // sibling L.
  for (const char* name : {"K", "L", "M"})
    Tree->AddKat(QString::fromLatin1(name), uintptr_t(0), -1);
  ASSERT_TRUE(Tree->FocusItemByName(QStringLiteral("M")));
  ASSERT_TRUE(Tree->DelKat(QStringLiteral("K")));
  ASSERT_NE(Tree->FocusedItem(), nullptr);
  EXPECT_EQ(Tree->FocusedItem()->GetName(), "L");
}

// A category with children goes: its neighbour holds the focus at the end, not the category
// its children handed the focus to on their way out.
TEST_F(ObjTreeTest, DeletingACategoryWithChildrenFocusesItsNeighbour) {
  Show();  // the owner's events are bound with the window
  TVSTobjTreedataCls_Kat* k = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("L"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("leaf"), uintptr_t(0), -1);
  k->AddChildKat(QStringLiteral("sub"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  ASSERT_TRUE(Tree->FocusItemByName(QStringLiteral("leaf")));
  // the owner hears of the neighbour only, never of an item on its way out
  std::vector<std::string> told;
  Tree->OnFocusChange = [&](TVSTObjTree*, TVSTobjTreedataCls* Item, TColumnIndex) {
    told.push_back(Item ? Item->GetName() : "<none>");
  };
  ASSERT_TRUE(Tree->DelKat(QStringLiteral("K")));
  ASSERT_NE(Tree->FocusedItem(), nullptr);
  EXPECT_EQ(Tree->FocusedItem()->GetName(), "L");
  EXPECT_EQ(Tree->CountSelected(), 1);
  // Only the final neighbour is reported, although K's children passed the focus up on their way
  // out. TotalCount 2 counts L and leaf.
  EXPECT_EQ(told, std::vector<std::string>{"L"});
  EXPECT_EQ(Vst()->TotalCount(), 2);

  // the focus inside the category: it goes as well, and ends on the neighbour
  k = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  k->AddChildKat(QStringLiteral("sub"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  ASSERT_TRUE(Tree->FocusItemByName(QStringLiteral("x")));
  told.clear();
  ASSERT_TRUE(Tree->DelKat(QStringLiteral("K")));
  ASSERT_NE(Tree->FocusedItem(), nullptr);
  EXPECT_EQ(Tree->FocusedItem()->GetName(), "L");
  EXPECT_EQ(told, std::vector<std::string>{"L"});
  EXPECT_EQ(Vst()->TotalCount(), 2);
}

TEST_F(ObjTreeTest, MultiLineNameGivesOneLinePerColumn) {
  // The name is split at the line break: column 0 gets the first line and column 1 the second.
  // Column 2 has no line, so it is empty. NoColumn gives an empty text for a multi-line name but
  // the whole name for the single-line "one".
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("first\r\nsecond"), uintptr_t(0), -1);
  const PVirtualNode node = kat->GetVSTnode();
  struct Case {
    TColumnIndex Column;
    const char* Text;
  };
  for (const Case& c : {Case{NoColumn, ""}, Case{0, "first"}, Case{1, "second"}, Case{2, ""}}) {
    SCOPED_TRACE(c.Column);
    EXPECT_EQ(Vst()->GetText(node, c.Column), QString::fromLatin1(c.Text));
  }
  TVSTobjTreedataCls_Kat* single = Tree->AddKat(QStringLiteral("one"), uintptr_t(0), -1);
  EXPECT_EQ(Vst()->GetText(single->GetVSTnode(), NoColumn), QStringLiteral("one"));
}

TEST_F(ObjTreeTest, EachNodeKeepsItsOwnCellTexts) {
  // Two columns, so column 1 of a node defaults to the second line of its name.
  Tree->SetColumns({QStringLiteral("Name"), QStringLiteral("Info")});
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("a"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("b\nb2"), uintptr_t(0), -1);
  // DoNewText writes only node a's column 1. b's column 1 still comes from its second line "b2",
  // and a's name stays "a".
  Vst()->DoNewText(a->GetVSTnode(), 1, QStringLiteral("written"));
  EXPECT_EQ(Vst()->GetText(a->GetVSTnode(), 0), QStringLiteral("a"));
  EXPECT_EQ(Vst()->GetText(a->GetVSTnode(), 1), QStringLiteral("written"));
  EXPECT_EQ(Vst()->GetText(b->GetVSTnode(), 0), QStringLiteral("b"));
  EXPECT_EQ(Vst()->GetText(b->GetVSTnode(), 1), QStringLiteral("b2"));
  EXPECT_EQ(a->GetName(), "a");
  // Column -1 is rejected and reported as an out-of-range list index.
  Vst()->DoNewText(a->GetVSTnode(), -1, QStringLiteral("x"));
  EXPECT_TRUE(Reported("TVSTZolmobjTreeBase.DoNewText: List index out of bounds (-1)"));
}

// Three levels: two top categories, two subcategories each, two leaves per subcategory, each level
// added in reverse order.
TEST_F(ObjTreeTest, RecursiveAlphaSortSortsTwoLevels) {
  Show();
  for (const char* top : {"b", "a"}) {
    TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QString::fromLatin1(top), uintptr_t(0), -1);
    for (const char* child : {"y", "x"}) {
      TVSTobjTreedataCls_Kat* sub = kat->AddChildKat(QString::fromLatin1(child), uintptr_t(0), -1);
      for (const char* leaf : {"2", "1"})
        sub->AddObj(QString::fromLatin1(leaf), uintptr_t(0), -1);
    }
  }
  // The recursive sort orders the top level and the subcategories in both the displayed nodes and
  // the item lists. The leaves under x keep their added order "2","1", so the sorting reaches two
  // levels deep.
  Tree->AlphaSort(true, sdAscending);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"a", "b"}));
  TVSTobjTreedataCls* a = Tree->FindKatItem(QStringLiteral("a"));
  EXPECT_EQ(NodeNames(a->GetVSTnode()), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"x", "y"}));
  TVSTobjTreedataCls* x = a->ReadChildItems(0);
  EXPECT_EQ(NodeNames(x->GetVSTnode()), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(ChildNames(x), (std::vector<std::string>{"2", "1"}));
}

// Works on a bare inner tree without a host: the image index 4 passed to AddKatNode is what the
// paint lookup returns until pictures are switched off, and then it returns -1.
TEST(ObjTreeInner, PicturesCanBeSwitchedOff) {
  TProbeTree vst;
  TVSTobjTreedataCls_Kat* kat = nullptr;
  vst.AddKatNode(nullptr, nullptr, nullptr, votokMainKat, QStringLiteral("K"), 0, 4, kat, {});
  ASSERT_NE(kat, nullptr);
  EXPECT_EQ(vst.DoGetImageIndex(kat->GetVSTnode()), 4);
  vst.SetPicturesVisible(false);
  EXPECT_EQ(vst.DoGetImageIndex(kat->GetVSTnode()), -1);
  // The items are detached from the inner tree before the test frees kat itself.
  vst.DetachAllItems();
  delete kat;
}

// The Qt model answers rows, data and parents from the nodes. After a goes, b moves from row 1 to
// row 0 under K.
TEST_F(ObjTreeTest, ModelAnswersFromTheNodes) {
  QAbstractItemModel* model = Vst()->model();
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  kat->AddObj(QStringLiteral("a"), uintptr_t(0), -1);
  kat->AddObj(QStringLiteral("b"), uintptr_t(0), -1);
  ASSERT_EQ(model->rowCount(), 1);
  const QModelIndex k = model->index(0, 0);
  ASSERT_EQ(model->rowCount(k), 2);
  const QModelIndex b = model->index(1, 0, k);
  EXPECT_EQ(model->data(b).toString(), QStringLiteral("b"));
  EXPECT_EQ(model->parent(b), k);
  kat->DeleteChildObj(QStringLiteral("a"));
  EXPECT_EQ(model->rowCount(k), 1);
  EXPECT_EQ(model->data(model->index(0, 0, k)).toString(), QStringLiteral("b"));
}

}  // namespace
