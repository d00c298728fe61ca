// Refilling in a batch, finding, focusing, counting and sorting.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QScrollBar>
#include <QSignalSpy>

#include <string>
#include <vector>

#include "tests/controls/objtree/ObjTreeTestSupport.h"

namespace {

// Adds top-level categories in the given order, each with data 0 and image -1.
void AddKats(TVSTObjTree& Tree, std::initializer_list<const char*> Names) {
  for (const char* name : Names)
    Tree.AddKat(QString::fromLatin1(name), uintptr_t(0), -1);
}

// A refill inside BeginUpdate/EndUpdate: Clear only marks the entries. Entries added again keep
// their item object, node, expansion, focus and selection. All unmarked entries (A, C, b1) are
// freed at EndUpdate.
TEST_F(ObjTreeTest, RefillKeepsWhatIsAddedAgainAndFreesTheRest) {
  Show();
  AddKats(*Tree, {"A", "B", "C"});
  TVSTobjTreedataCls_Kat* b = Tree->FindKatItem(QStringLiteral("B"));
  b->AddObj(QStringLiteral("b1"), uintptr_t(0), -1);
  b->AddObj(QStringLiteral("b2"), uintptr_t(0), -1);
  const PVirtualNode bNode = b->GetVSTnode();
  b->expand();
  ASSERT_TRUE(Tree->FocusItem(b));
  int focusCalls = 0;
  Tree->OnFocusChange = [&](TVSTObjTree*, TVSTobjTreedataCls*, TColumnIndex) { ++focusCalls; };
  QAbstractItemModel* model = Vst()->model();
  QSignalSpy resets(model, &QAbstractItemModel::modelReset);
  QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);

  Tree->BeginUpdate();
  Tree->Clear();
  EXPECT_EQ(Tree->CountKat(), 3);  // nothing goes before the end
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("b2"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("D"), uintptr_t(0), -1);
  Tree->EndUpdate();

  // The refill neither resets the model nor signals a layout change, and the owner gets no focus
  // call. Changed still reports that the content differs.
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(layouts.count(), 0);
  EXPECT_EQ(focusCalls, 0);
  EXPECT_TRUE(Tree->Changed());
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(Tree->FindKatItem(QStringLiteral("B")), b);
  EXPECT_EQ(b->GetVSTnode(), bNode);
  EXPECT_EQ(Tree->FocusedItem(), b);
  EXPECT_TRUE(b->IsSelected());
  EXPECT_TRUE(b->IsExpanded());
  EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"b2"}));
  // Three items remain: B, its child b2 and the new D, with one node each.
  EXPECT_EQ(Tree->CountAllItems(), 3);
  EXPECT_EQ(Vst()->TotalCount(), 3);
}

TEST_F(ObjTreeTest, RefillOfTheSameContentChangesNothing) {
  AddKats(*Tree, {"A", "B"});
  Tree->FindKatItem(QStringLiteral("A"))->AddObj(QStringLiteral("a1"), uintptr_t(0), -1);
  Tree->BeginUpdate();
  Tree->Clear();
  Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("a1"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  Tree->EndUpdate();
  EXPECT_EQ(Tree->CountAllItems(), 3);
  // Refilling identical content inserts and deletes no node, as both integrity counters show.
  const TObjTreeIntegrityCounters& counters = ObjTreeIntegrityCounters();
  EXPECT_EQ(counters.Insert, 0);
  EXPECT_EQ(counters.Delete, 0);
}

// A was focused but not added again, so it goes at EndUpdate and no item has the focus afterwards.
TEST_F(ObjTreeTest, FocusedEntryNotAddedAgainLeavesNoFocus) {
  Show();
  AddKats(*Tree, {"A", "B"});
  ASSERT_TRUE(Tree->FocusItemByName(QStringLiteral("A")));
  int focusCalls = 0;
  Tree->OnFocusChange = [&](TVSTObjTree*, TVSTobjTreedataCls*, TColumnIndex) { ++focusCalls; };
  Tree->BeginUpdate();
  Tree->Clear();
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  Tree->EndUpdate();
  EXPECT_EQ(Tree->FocusedItem(), nullptr);
  // The focus went during the batch: the owner is not told.
  EXPECT_EQ(focusCalls, 0);
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"B"}));
}

// With categories hidden, Clear in a batch keeps category A although no AddKat named it again.
// Only its child "drop", not added again, is freed, and A stays invisible.
TEST_F(ObjTreeTest, ClearInABatchWithHiddenCategoriesKeepsThem) {
  Tree->Set_KatVisible(false);
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("keep"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("drop"), uintptr_t(0), -1);
  Tree->BeginUpdate();
  Tree->Clear();
  a->AddObj(QStringLiteral("keep"), uintptr_t(0), -1);
  Tree->EndUpdate();
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"keep"}));
  EXPECT_FALSE(a->IsVisible());
}

// A second Clear in the same batch marks everything again, so A, added between the two clears, is
// freed at the end as well.
TEST_F(ObjTreeTest, SecondClearUndoesTheAdditionsBetween) {
  AddKats(*Tree, {"A", "B"});
  Tree->BeginUpdate();
  Tree->Clear();
  Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  Tree->Clear();
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  Tree->EndUpdate();
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"B"}));
}

// A find inside the batch counts like adding again: B, found as "b", survives EndUpdate and A does
// not.
TEST_F(ObjTreeTest, FindingInABatchRevivesTheItem) {
  AddKats(*Tree, {"A", "B"});
  Tree->BeginUpdate();
  Tree->Clear();
  EXPECT_NE(Tree->FindItemByName(nullptr, QStringLiteral("b")), nullptr);
  Tree->EndUpdate();
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"B"}));
}

// The name search ignores case for a to z only, also when the name is given with a path.
// FindItemByPath compares case-sensitively, so "main\abc" misses and "Main\ABC" hits.
TEST_F(ObjTreeTest, NameSearchIgnoresCaseOfASCIIPathSearchDoesNot) {
  TVSTobjTreedataCls_Kat* main = Tree->AddKat(QStringLiteral("Main"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* abc = main->AddObj(QStringLiteral("ABC"), uintptr_t(0), -1);
  EXPECT_EQ(Tree->FindItemByName(nullptr, QStringLiteral("abc")), abc);
  EXPECT_EQ(Tree->FindItemByName(nullptr, QStringLiteral("main\\abc"), QString(), true), abc);
  EXPECT_EQ(Tree->FindItemByPath(QStringLiteral("main\\abc")), nullptr);
  EXPECT_EQ(Tree->FindItemByPath(QStringLiteral("Main\\ABC")), abc);
  // Beyond a to z the letter case counts.
  main->AddObj(QStringLiteral("ÄRGER"), uintptr_t(0), -1);
  EXPECT_EQ(Tree->FindItemByName(nullptr, QStringLiteral("äRGER")), nullptr);
}

TEST_F(ObjTreeTest, ParentNameNarrowsTheSearch) {
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* bx = b->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  // The parent name is compared with case: "B" finds the x under B, "b" finds nothing.
  EXPECT_EQ(Tree->FindItemByName(nullptr, QStringLiteral("x"), QStringLiteral("B")), bx);
  EXPECT_EQ(Tree->FindItemByName(nullptr, QStringLiteral("x"), QStringLiteral("b")), nullptr);
  // A top-level item has no parent item.
  EXPECT_EQ(Tree->FindItemByName(nullptr, QStringLiteral("A"), QStringLiteral("A")), nullptr);
  // FindChildKatByName finds categories only, so the leaf x under A gives nullptr.
  EXPECT_EQ(Tree->FindChildKatByName(a, QStringLiteral("x")), nullptr);
}

// The index returned is the hit's position among its siblings: b2 is 1 under B, and a1 and b1 are
// each 0 under their own parent.
TEST_F(ObjTreeTest, FindByDataCountsThePositionOnItsLevel) {
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("a1"), uintptr_t(11), -1);
  b->AddObj(QStringLiteral("b1"), uintptr_t(21), -1);
  b->AddObj(QStringLiteral("b2"), uintptr_t(22), -1);
  struct Case {
    uintptr_t Data;
    const char* Name;
    int32_t Index;
  };
  for (const Case& c : {Case{22, "b2", 1}, Case{11, "a1", 0}, Case{21, "b1", 0}}) {
    SCOPED_TRACE(c.Name);
    int32_t index = 99;
    TVSTobjTreedataCls* hit = Tree->FindItemByData(c.Data, index);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetName(), c.Name);
    EXPECT_EQ(index, c.Index);
  }
  // A miss returns nullptr and sets the index to -1, overwriting the 99.
  int32_t index = 99;
  EXPECT_EQ(Tree->FindItemByData(uintptr_t(0), index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(Tree->FocusItemByData(21));
  EXPECT_EQ(Tree->FocusedItem()->GetName(), "b1");
  // A failed FocusItemByData leaves no item focused: the focus on b1 is gone afterwards.
  EXPECT_FALSE(Tree->FocusItemByData(99));
  EXPECT_EQ(Tree->FocusedItem(), nullptr);
}

TEST_F(ObjTreeTest, FocusItemOnTheFocusedItemScrollsNothing) {
  Show();
  // 60 categories named k00 to k59, padded to two digits so their names sort in added order. That
  // is enough rows that focusing the last scrolls the view.
  for (int i = 0; i < 60; ++i)
    Tree->AddKat(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* last = Tree->Kats(59);
  ASSERT_TRUE(Tree->FocusItem(last));
  QApplication::processEvents();
  QScrollBar* bar = Vst()->verticalScrollBar();
  ASSERT_GT(bar->value(), 0);
  bar->setValue(0);
  // The last item already has the focus, so FocusItem returns true without scrolling back to it,
  // and the bar stays at 0.
  EXPECT_TRUE(Tree->FocusItem(last));
  EXPECT_EQ(bar->value(), 0);
  // A hidden item cannot take the focus.
  TVSTobjTreedataCls_Kat* first = Tree->Kats(0);
  first->SetIsVisible(false);
  EXPECT_FALSE(Tree->FocusItem(first));
  EXPECT_EQ(Tree->FocusedItem(), last);
}

// The answer is whether the item has the focus afterwards, so one that already has it gives true,
// also a category asked for as a leaf; asked for a leaf, FocusItem moves no focus to a category.
TEST_F(ObjTreeTest, FocusItemAnswersWhetherTheItemHasTheFocus) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* leaf = kat->AddObj(QStringLiteral("leaf"), uintptr_t(0), -1);
  struct Case {
    const char* Name;
    TVSTobjTreedataCls* Before;  // the focused item; nullptr: none
    TVSTobjTreedataCls* Item;
    bool MustBeLeaf;
    bool Result;
    TVSTobjTreedataCls* After;
  };
  // Each row gives the focus before the call, the item asked for, whether it must be a leaf, the
  // expected answer and the focus after. A category asked for as a leaf is refused unless it
  // already has the focus.
  const Case cases[] = {
      {"leaf, nothing focused", nullptr, leaf, false, true, leaf},
      {"leaf, its category focused, must be a leaf", kat, leaf, true, true, leaf},
      {"leaf, focused", leaf, leaf, false, true, leaf},
      {"leaf, focused, must be a leaf", leaf, leaf, true, true, leaf},
      {"category, its leaf focused", leaf, kat, false, true, kat},
      {"category, nothing focused, must be a leaf", nullptr, kat, true, false, nullptr},
      {"category, its leaf focused, must be a leaf", leaf, kat, true, false, leaf},
      {"category, focused", kat, kat, false, true, kat},
      {"category, focused, must be a leaf", kat, kat, true, true, kat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The starting focus is set directly on the inner tree, and null clears it.
    Vst()->FocusNode(c.Before ? c.Before->GetVSTnode() : nullptr);
    ASSERT_EQ(Tree->FocusedItem(), c.Before);
    std::vector<TVSTobjTreedataCls*> selected, selectedAfter;
    Tree->GetSelectedItems(selected);
    EXPECT_EQ(Tree->FocusItem(c.Item, c.MustBeLeaf), c.Result);
    EXPECT_EQ(Tree->FocusedItem(), c.After);
    // a refusal leaves the selection as it was; the focused item is the selected one
    Tree->GetSelectedItems(selectedAfter);
    if (!c.Result)
      EXPECT_EQ(selectedAfter, selected);
    else
      EXPECT_EQ(selectedAfter, std::vector<TVSTobjTreedataCls*>{c.After});
  }
}

// FocusFirstVisibleItem(false) takes the first visible item, category A. With true it skips
// categories and takes the first leaf, "leaf" under B.
TEST_F(ObjTreeTest, FocusFirstVisibleItem) {
  AddKats(*Tree, {"A", "B"});
  Tree->Kats(1)->AddObj(QStringLiteral("leaf"), uintptr_t(0), -1);
  EXPECT_TRUE(Tree->FocusFirstVisibleItem(false));
  EXPECT_EQ(Tree->FocusedItem()->GetName(), "A");
  EXPECT_TRUE(Tree->FocusFirstVisibleItem(true));
  EXPECT_EQ(Tree->FocusedItem()->GetName(), "leaf");
  // Renames whichever item has the focus, here the leaf just focused.
  EXPECT_TRUE(Tree->SetItemNameAktFocusedItem(QStringLiteral("renamed")));
  EXPECT_EQ(Tree->Kats(1)->ReadChildItems(0)->GetName(), "renamed");
}

// A sort asked for in a batch waits for the outermost EndUpdate. The nested BeginUpdate/EndUpdate
// pair does not run it.
TEST_F(ObjTreeTest, SortInABatchWaitsForTheEnd) {
  Show();
  AddKats(*Tree, {"c", "a", "b"});
  Tree->BeginUpdate();
  Tree->AlphaSort(false, sdAscending);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"c", "a", "b"}));
  Tree->BeginUpdate();
  Tree->EndUpdate();
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"c", "a", "b"}));
  Tree->EndUpdate();
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"a", "b", "c"}));
}

// A descending sort orders only the displayed nodes. The category list is left in ascending order.
TEST_F(ObjTreeTest, DescendingSortLeavesTheListAscending) {
  Show();
  AddKats(*Tree, {"b", "A", "c"});
  Tree->AlphaSort(false, sdDescending);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"c", "b", "A"}));
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"A", "b", "c"}));
}

TEST_F(ObjTreeTest, WithoutACompareEverythingIsEqual) {
  // Before the tree is shown there is no default compare, so every pair compares equal and the
  // sort keeps c, a, b.
  AddKats(*Tree, {"c", "a", "b"});  // never shown: no default compare yet
  Tree->AlphaSort(false, sdAscending);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"c", "a", "b"}));
  // The compare argument is reversed (B against A), so an ascending sort yields c, b, a.
  Tree->OnCompareItems = [](TVSTZolmobjTreeBase*, const QString& A, const QString& B, TColumnIndex,
                            int32_t& Result) { Result = B.compare(A); };
  Tree->AlphaSort(false, sdAscending);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ObjTreeTest, MainCategoryOperations) {
  AddKats(*Tree, {"A", "B"});
  // A missing name and an empty name are each refused with their own report.
  EXPECT_FALSE(Tree->DelKat(QStringLiteral("X")));
  EXPECT_TRUE(Reported("TVSTObjTree.DelKat: Kat-Obj <X> nicht gefunden in Kategorieliste."));
  EXPECT_FALSE(Tree->DelKat(QString()));
  EXPECT_TRUE(Reported("TVSTObjTree.DelKat: sKatName = LEER"));
  EXPECT_EQ(Tree->Kats(2), nullptr);
  // Index 2 with two categories returns nullptr and reports the range.
  EXPECT_TRUE(Reported("TVSTObjTree.ReadKatItems: Index <2> out of range. (kat-count = 2)"));
  EXPECT_EQ(Tree->GetFirstKat()->GetName(), "A");
  // SetIndexChild moves B to position 0 in the item list only. The displayed nodes stay A, B.
  TVSTObjTree::SetIndexChild(Tree->ItemListe(), Tree->Kats(1), 0);
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(Tree->DelKat(QStringLiteral("A")));
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"B"}));
  // An item index beyond the end also gives nullptr.
  EXPECT_EQ(Tree->Items(5), nullptr);
}

// Three leaves x, y and z. CountChecked gives 1, because only the checked leaf x counts and the
// checked category sub does not. All items: A, sub, x, y, z.
TEST_F(ObjTreeTest, Counting) {
  Tree->Set_WithChecks(true);
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* sub = a->AddChildKat(QStringLiteral("sub"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("x"), uintptr_t(0), -1)->SetIsChecked(true);
  sub->AddObj(QStringLiteral("y"), uintptr_t(0), -1);
  sub->AddObj(QStringLiteral("z"), uintptr_t(0), -1);
  sub->SetIsChecked(true);  // categories do not count
  EXPECT_EQ(Tree->CountLeave(), 3);
  EXPECT_EQ(Tree->CountChecked(), 1);
  EXPECT_EQ(Tree->CountAllItems(), 5);
}

// Multi-selection is switched on, so B and a1 can both be selected.
TEST_F(ObjTreeTest, SelectedItemsInTreeOrder) {
  TVirtualTreeOptions options = Tree->TreeOptions();
  options.SelectionOptions |= toMultiSelect;
  Tree->SetTreeOptions(options);
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* a1 = a->AddObj(QStringLiteral("a1"), uintptr_t(0), -1);
  b->SetIsSelected(true);
  a1->SetIsSelected(true);
  std::vector<TVSTobjTreedataCls*> selected;
  EXPECT_TRUE(Tree->GetSelectedItems(selected));
  // Selected items come in tree order: a1 under A before B, though B was selected first.
  EXPECT_EQ(selected, (std::vector<TVSTobjTreedataCls*>{a1, b}));
  EXPECT_EQ(Tree->CountSelected(), 2);
}

TEST_F(ObjTreeTest, VisitItemsWalksInDisplayOrder) {
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("a1"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  b->AddObj(QStringLiteral("b1"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("C"), uintptr_t(0), -1);
  b->SetIsVisible(false);
  std::vector<std::string> seen;
  // By default the walk skips the hidden B and its child b1 and gives each item's display text.
  Tree->VisitItems([&](TVSTobjTreedataCls* Item) {
    seen.push_back(TVSTObjTree::ItemText(Item).toStdString());
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "a1", "C"}));
  seen.clear();
  // With false the walk includes hidden items and stops at the first false from the callback. It
  // ends at b1, so C is not reached.
  Tree->VisitItems(
      [&](TVSTobjTreedataCls* Item) {
        seen.push_back(Item->GetName());
        return Item->GetName() != "b1";
      },
      false);
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "a1", "B", "b1"}));
}

// Destruction in either order, under the address sanitizer.
// Entries dropped by a refill with their children and grandchildren: the node count follows the
// items (each node counted out once, though children go before their category).
TEST_F(ObjTreeTest, RefillDroppingCategoriesWithChildrenKeepsTheNodeCount) {
  // Six nodes: A, x, s, y, B and z.
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  a->AddChildKat(QStringLiteral("s"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("y"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  b->AddObj(QStringLiteral("z"), uintptr_t(0), -1);
  ASSERT_EQ(Vst()->TotalCount(), 6);
  Tree->BeginUpdate();
  Tree->Clear();
  // Only B is added again. A with its child, subcategory and grandchild goes, and so does B's own
  // child z, because it was not added again.
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  Tree->EndUpdate();
  EXPECT_EQ(Tree->CountAllItems(), 1);
  EXPECT_EQ(Vst()->TotalCount(), 1);
  EXPECT_EQ(NodeNames(), std::vector<std::string>{"B"});
  // B, the only row left, has no child rows in the model.
  EXPECT_EQ(Vst()->model()->rowCount(Vst()->model()->index(0, 0)), 0);
}

TEST_F(ObjTreeTest, ItemsFreedBeforeTheTree) {
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  a->AddChildKat(QStringLiteral("s"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  // Deleting a category directly takes it out of the list together with its subcategory and leaf,
  // leaving one item and one node.
  delete a;  // an item may be freed directly
  EXPECT_EQ(KatNames(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Tree->CountAllItems(), 1);
  EXPECT_EQ(Vst()->TotalCount(), 1);
  Tree.reset();
  // Freeing the tree afterwards must leave no text in the capture.
  EXPECT_TRUE(CapturedTexts().empty());
}

// The tree goes while an item is expanded and focused. Pending events run afterwards, and the test
// expects no text in the capture.
TEST_F(ObjTreeTest, TreeFreedWithItsItems) {
  Show();
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  a->expand();
  Tree->FocusItem(a);
  Tree.reset();
  QApplication::processEvents();
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST_F(ObjTreeTest, InnerTreeFreedBeforeThePanel) {
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* x = a->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  // Freeing the inner tree on its own detaches the items: x has no node and is no longer visible,
  // and no item has the focus.
  delete Tree->VST();
  EXPECT_EQ(x->GetVSTnode(), nullptr);
  EXPECT_FALSE(x->IsVisible());
  EXPECT_EQ(Tree->FocusedItem(), nullptr);
  Tree.reset();
}

}  // namespace
