// The items: reuse by name, image index rules, child lists, deleting, paths, check marks and the
// bookkeeping of the destructor.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/controls/objtree/ObjTreeTestSupport.h"

namespace {

// The first AddKat of "A" makes the item. The second call with the same name returns that item and
// overwrites its data with 2. It takes the new image index only when that index is not -2: case
// {7,7} replaces the 3 with 7, and case {-2,3} keeps the 3 from the first call.
TEST_F(ObjTreeTest, AddingAnExistingNameReusesItemAndNode) {
  struct Case {
    int32_t SecondImage;
    int32_t ExpectedImage;
  };
  for (const Case& c : {Case{7, 7}, Case{-2, 3}}) {
    SCOPED_TRACE(c.SecondImage);
    // Each case starts from an empty tree, so the counts below see only the two adds of this case.
    Tree->Clear();
    TVSTobjTreedataCls_Kat* first = Tree->AddKat(QStringLiteral("A"), uintptr_t(1), 3);
    // The snapshot is taken after the first add, so the InsertTry comparison below measures only
    // the second, reusing add.
    const TObjTreeIntegrityCounters before = ObjTreeIntegrityCounters();
    TVSTobjTreedataCls_Kat* second = Tree->AddKat(QStringLiteral("A"), uintptr_t(2), c.SecondImage);
    EXPECT_EQ(first, second);
    // The inner tree's node count and the item count must agree at 1, which shows that no second
    // node or item was made.
    EXPECT_EQ(Vst()->TotalCount(), 1);
    EXPECT_EQ(Tree->CountAllItems(), 1);
    EXPECT_EQ(second->GetData(), 2u);
    EXPECT_EQ(second->ImageIndex(), c.ExpectedImage);
    // Reused, not made: no new item was announced.
    EXPECT_EQ(ObjTreeIntegrityCounters().InsertTry, before.InsertTry);
  }
}

// Unlike the reuse case, -2 given to a freshly made category or leaf is stored as it is.
TEST_F(ObjTreeTest, NewItemKeepsImageIndexMinusTwo) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -2);
  EXPECT_EQ(kat->ImageIndex(), -2);
  EXPECT_EQ(kat->AddObj(QStringLiteral("x"), uintptr_t(0), -2)->ImageIndex(), -2);
}

// The pointer overload of AddObj, GetDataPointer, GetAllData and FindItemByData with the integer
// form must all see the same full address.
TEST_F(ObjTreeTest, UserDataHoldsAWholePointer) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  // An address above 4 GiB survives only when the data is pointer-sized.
  auto* far = reinterpret_cast<int*>(uintptr_t(0x7ABCDEF012345678ull));
  TVSTobjTreedataCls_Obj* leaf = kat->AddObj(QStringLiteral("x"), far, -1);
  EXPECT_EQ(leaf->GetDataPointer(), far);
  std::vector<void*> all;
  EXPECT_EQ(Tree->GetAllData(all), 1);
  EXPECT_EQ(all.front(), far);
  // With a null first argument, FindItemByData still finds the leaf nested under the category.
  EXPECT_EQ(Tree->FindItemByData(nullptr, reinterpret_cast<uintptr_t>(far)), leaf);
}

// InsertChildKat puts "new" before the given sibling in the category's child list when that
// sibling is one of its children, and at the end otherwise. The inner tree's nodes under the
// category end up as a, b, new in both cases, so only the list is ordered.
TEST_F(ObjTreeTest, InsertChildKatOrdersTheListOnlyAndAppendsForeignSiblings) {
  struct Case {
    bool SiblingIsChild;
    std::vector<std::string> Expected;
  };
  for (const Case& c : {Case{true, {"a", "new", "b"}}, Case{false, {"a", "b", "new"}}}) {
    SCOPED_TRACE(c.SiblingIsChild);
    Tree->Clear();
    TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
    TVSTobjTreedataCls_Kat* other = Tree->AddKat(QStringLiteral("Other"), uintptr_t(0), -1);
    kat->AddChildKat(QStringLiteral("a"), uintptr_t(0), -1);
    TVSTobjTreedataCls_Kat* b = kat->AddChildKat(QStringLiteral("b"), uintptr_t(0), -1);
    kat->InsertChildKat(QStringLiteral("new"), c.SiblingIsChild ? b : other, 0, -1);
    EXPECT_EQ(ChildNames(kat), c.Expected);
    // The node names are read from the inner tree under the category's node, and they stay in
    // append order whatever the sibling was.
    EXPECT_EQ(NodeNames(kat->GetVSTnode()), (std::vector<std::string>{"a", "b", "new"}));
  }
}

// With leaf a as the sibling, InsertObj puts "b" ahead of it in the list.
TEST_F(ObjTreeTest, InsertObjPlacesTheLeafInTheList) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* a = kat->AddObj(QStringLiteral("a"), uintptr_t(0), -1);
  kat->InsertObj(QStringLiteral("b"), a, 0, -1);
  EXPECT_EQ(ChildNames(kat), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ObjTreeTest, DeletingChildrenByName) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  kat->AddObj(QStringLiteral("same"), uintptr_t(0), -1);
  kat->AddChildKat(QStringLiteral("cat"), uintptr_t(0), -1);
  // A category and a leaf of one name are two nodes.
  kat->AddChildKat(QStringLiteral("same"), uintptr_t(0), -1);
  // Three children confirm that the leaf and the category sharing the name "same" were not merged.
  ASSERT_EQ(kat->CountChilds(), 3);

  // Deleting a category by name passes over the leaf of that name.
  EXPECT_TRUE(kat->DeleteChildKat(QStringLiteral("same")));
  // Only the category "same" went, and the leaf "same" is still at index 0.
  EXPECT_EQ(ChildNames(kat), (std::vector<std::string>{"same", "cat"}));
  EXPECT_TRUE(kat->ReadChildItems(0)->IsLeave());
  // A second delete fails because the remaining "same" is a leaf. The failure is reported and
  // returned as false, not thrown.
  EXPECT_FALSE(kat->DeleteChildKat(QStringLiteral("same")));
  EXPECT_TRUE(
      Reported("TVSTobjTreedataCls_Kat.DeleteChildKat: Child-Kat-Obj <same> nicht gefunden in "
               "Kategorieliste."));

  // Deleting any child by name takes a category as well.
  EXPECT_TRUE(kat->DeleteChildObj(QStringLiteral("cat")));
  EXPECT_EQ(ChildNames(kat), (std::vector<std::string>{"same"}));
  // After "cat" is deleted only K and the leaf "same" remain, in the inner tree as well as in the
  // item count.
  EXPECT_EQ(Vst()->TotalCount(), 2);
  EXPECT_EQ(Tree->CountAllItems(), 2);

  EXPECT_FALSE(kat->DeleteChildObj(QStringLiteral("gone")));
  EXPECT_TRUE(Reported(
      "TVSTobjTreedataCls_Kat.DeleteChildObj: Child-Obj <gone> nicht gefunden in Liste von "
      "Kategorie von <K>."));
  // A null item and an empty name are refused with false and a report each, rather than an
  // exception.
  EXPECT_FALSE(kat->DeleteChildObj(static_cast<TVSTobjTreedataCls*>(nullptr)));
  EXPECT_TRUE(Reported("TVSTobjTreedataCls_Kat.DeleteChildObj: otObj = nil"));
  EXPECT_FALSE(kat->DeleteChildKat(QString()));
  EXPECT_TRUE(Reported("TVSTobjTreedataCls_Kat.DeleteChildKat: sNameChildKat = LEER"));
}

TEST_F(ObjTreeTest, ChildAccessAndItsFailures) {
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* leaf = kat->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  // Index 1 is out of range with one child, so the call returns null and reports the index
  // together with the count.
  EXPECT_EQ(kat->ReadChildItems(1), nullptr);
  EXPECT_TRUE(
      Reported("TVSTobjTreedataCls_Kat.ReadChildItems: Index <1> out of range. (kat-count = 1)"));
  EXPECT_EQ(kat->GetFirstChild(), leaf);
  EXPECT_EQ(leaf->GetFirstChild(), nullptr);
  // A leaf asked for a child throws instead of returning null, and the message names the leaf and
  // its kind.
  try {
    leaf->ReadChildItems(0);
    ADD_FAILURE() << "a leaf has no children";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "ObjTree-Obj <x> hat standardmäßig keine Kinder. (Typ: <votokObjLeave>)");
  }
  EXPECT_EQ(kat->FindChildKat(QStringLiteral("none")), nullptr);
  // An unknown name gives null, but a name that belongs to a leaf throws std::bad_cast, so callers
  // must know the name is a category's or catch the exception.
  EXPECT_THROW(kat->FindChildKat(QStringLiteral("x")), std::bad_cast);
  EXPECT_EQ(leaf->IndexInParentList(), 0);
  // K is the only top-level item, so its index is 0 as well.
  EXPECT_EQ(kat->IndexInParentList(), 0);
  EXPECT_EQ(leaf->GetVSTobjTreeObjKind_String(), "votokObjLeave");
  EXPECT_EQ(kat->GetVSTobjTreeObjKind_String(), "votokMainKat");
}

// GetPath joins the names from the main category down, separated by backslashes, and a main
// category alone gives just its own name.
TEST_F(ObjTreeTest, PathsRunFromTheMainCategory) {
  TVSTobjTreedataCls_Kat* main = Tree->AddKat(QStringLiteral("Main"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* child = main->AddChildKat(QStringLiteral("Child"), uintptr_t(0), -1);
  EXPECT_EQ(main->GetPath(), "Main");
  EXPECT_EQ(child->AddObj(QStringLiteral("Leaf"), uintptr_t(0), -1)->GetPath(),
            "Main\\Child\\Leaf");
}

// Checks are switched on before the items are made, so the leaf's node gets a check box. Both
// checked and both mixed states count as checked for IsChecked and CountChecked, whether pressed
// or not; the two unchecked states do not.
TEST_F(ObjTreeTest, IsCheckedMeansCheckedOrPartlyChecked) {
  Tree->Set_WithChecks(true);
  TVSTobjTreedataCls_Kat* kat = Tree->AddKat(QStringLiteral("K"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Obj* leaf = kat->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  ASSERT_EQ(leaf->GetVSTnode()->CheckType, ctCheckBox);
  struct Case {
    TCheckState State;
    bool Checked;
  };
  for (const Case& c : {Case{csUncheckedNormal, false}, Case{csUncheckedPressed, false},
                        Case{csCheckedNormal, true}, Case{csCheckedPressed, true},
                        Case{csMixedNormal, true}, Case{csMixedPressed, true}}) {
    SCOPED_TRACE(int(c.State));
    // The state is written on the inner tree directly, not through SetIsChecked, which shows that
    // IsChecked reads the node.
    Vst()->SetCheckState(leaf->GetVSTnode(), c.State);
    EXPECT_EQ(leaf->IsChecked(), c.Checked);
    EXPECT_EQ(Tree->CountChecked(), c.Checked ? 1 : 0);
  }
  // SetIsChecked writes only the Normal variants of the checked and unchecked states.
  leaf->SetIsChecked(true);
  EXPECT_EQ(leaf->GetVSTnode()->CheckState, csCheckedNormal);
  leaf->SetIsChecked(false);
  EXPECT_EQ(leaf->GetVSTnode()->CheckState, csUncheckedNormal);
}

// With categories hidden, the child category is still in main's list, and neither category is
// visible. A leaf added afterwards is visible.
TEST_F(ObjTreeTest, ChildAddedWhileCategoriesHiddenBelongsToItsParent) {
  Tree->Set_KatVisible(false);
  TVSTobjTreedataCls_Kat* main = Tree->AddKat(QStringLiteral("Main"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* child = main->AddChildKat(QStringLiteral("Child"), uintptr_t(0), -1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(ChildNames(main), (std::vector<std::string>{"Child"}));
  EXPECT_FALSE(child->IsVisible());
  EXPECT_FALSE(main->IsVisible());
  TVSTobjTreedataCls_Obj* leaf = main->AddObj(QStringLiteral("leaf"), uintptr_t(0), -1);
  EXPECT_TRUE(leaf->IsVisible());
  // Leaves and child nodes of a hidden main category stand at the top level.
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"Main", "Child", "leaf"}));
  // Deleting the main category by name also removes its child and its leaf, from the item lists
  // and from the inner tree, even though those nodes stand at the top level.
  EXPECT_TRUE(Tree->DelKat(QStringLiteral("Main")));
  EXPECT_EQ(Tree->CountAllItems(), 0);
  EXPECT_EQ(Vst()->TotalCount(), 0);
}

// Children of hidden main categories stand side by side at the top level, yet each belongs to
// its own parent: a name shared with another category's child, or with a main category, does not
// make them one item (which both lists would then free).
TEST_F(ObjTreeTest, SameNamedChildrenOfHiddenCategoriesStayApart) {
  Tree->Set_KatVisible(false);
  const auto name = [](const char* Text) { return QString::fromLatin1(Text); };
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(name("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(name("B"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* ax = a->AddChildKat(name("x"), uintptr_t(1), -1);
  TVSTobjTreedataCls_Kat* bx = b->AddChildKat(name("x"), uintptr_t(2), -1);
  TVSTobjTreedataCls_Obj* al = a->AddObj(name("leaf"), uintptr_t(3), -1);
  TVSTobjTreedataCls_Obj* bl = b->AddObj(name("leaf"), uintptr_t(4), -1);
  TVSTobjTreedataCls_Kat* ba = b->AddChildKat(name("A"), uintptr_t(5), -1);
  ASSERT_TRUE(ax && bx && al && bl && ba);
  // These pairs share a name yet must be distinct items with distinct nodes: two children named x,
  // two leaves named leaf, and B's child "A" against the main category "A".
  const std::vector<std::pair<TVSTobjTreedataCls*, TVSTobjTreedataCls*>> apart = {
      {ax, bx}, {al, bl}, {ba, a}};
  for (const auto& [first, second] : apart) {
    SCOPED_TRACE(first->GetName());
    EXPECT_NE(first, second);
    EXPECT_NE(first->GetVSTnode(), second->GetVSTnode());
  }
  EXPECT_EQ(ax->GetParent(), a);
  EXPECT_EQ(bx->GetParent(), b);
  // The data stays 0, so adding B's child "A" with data 5 did not reach the main category.
  EXPECT_EQ(a->GetData(), 0u);
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"x", "leaf"}));
  EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"x", "leaf", "A"}));
  // Top-level node order follows the order of creation across both parents.
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"A", "B", "x", "x", "leaf", "leaf", "A"}));
  // adding again reuses the parent's own child
  EXPECT_EQ(b->AddChildKat(name("x"), uintptr_t(6), -1), bx);
  // The same reuse holds for a's own leaf and for the main category itself.
  EXPECT_EQ(a->AddObj(name("leaf"), uintptr_t(7), -1), al);
  EXPECT_EQ(Tree->AddKat(name("A"), uintptr_t(8), -1), a);
  // The counts agree, so the re-adds made no stray item or node.
  EXPECT_EQ(Tree->CountAllItems(), Vst()->TotalCount());

  // Deleting main category A removes only a's own x and leaf nodes. B's child "A" and B's children
  // stay.
  EXPECT_TRUE(Tree->DelKat(name("A")));
  EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"x", "leaf", "A"}));
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"B", "x", "leaf", "A"}));
  EXPECT_EQ(Tree->CountAllItems(), Vst()->TotalCount());
}

// Items made straight on an inner tree, with callbacks of the test's own.
struct TRecorder {
  // This value is returned through CB_GetTreeState, so items see the tree as being destroyed while
  // it is true.
  bool Destroying = false;
  std::vector<TVSTobjTreedataCls*> Deleted;
  bool TreeState() { return Destroying; }
  // Collects every item that reports its own deletion through CB_IdeleteMe.
  void DeleteMe(TVSTobjTreedataCls* Item) { Deleted.push_back(Item); }
  // Both callbacks are bound to this recorder, so it must outlive every item made with them.
  TVSTobjTreeCBcontainer Callbacks() {
    TVSTobjTreeCBcontainer cb;
    cb.CB_GetTreeState = TCB_GetTreeState::Of<&TRecorder::TreeState>(this);
    cb.CB_IdeleteMe = TCB_IdeleteMe::Of<&TRecorder::DeleteMe>(this);
    return cb;
  }
};

// Deleting the category deletes its two children too, and all three report through CB_IdeleteMe in
// either case. The inner tree's nodes are removed only when the tree state is false: three remain
// with true and none with false.
TEST(ObjTreeItems, DestroyingACategoryDuringTreeDestructionLeavesTheNodes) {
  for (bool destroying : {true, false}) {
    SCOPED_TRACE(destroying);
    TVSTZolmobjTreeBase vst;
    TRecorder recorder;
    recorder.Destroying = destroying;
    TVSTobjTreedataCls_Kat* kat = nullptr;
    // The item is made straight on the inner tree with no owning wrapper, and the kat pointer is
    // filled through the out-parameter.
    vst.AddKatNode(nullptr, nullptr, nullptr, votokMainKat, QStringLiteral("K"), 0, -1, kat,
                   recorder.Callbacks());
    ASSERT_NE(kat, nullptr);
    kat->AddObj(QStringLiteral("a"), uintptr_t(0), -1);
    kat->AddChildKat(QStringLiteral("b"), uintptr_t(0), -1);
    ASSERT_EQ(vst.TotalCount(), 3);
    delete kat;
    EXPECT_EQ(vst.TotalCount(), destroying ? 3 : 0);
    EXPECT_EQ(recorder.Deleted.size(), 3u);
  }
}

// Even with no inner tree, the destructor still calls CB_IdeleteMe and reports the missing tree
// exactly once.
TEST(ObjTreeItems, DestructorBookkeepingRunsWithoutAnInnerTree) {
  ClearCapturedReports();
  TRecorder recorder;
  auto* leaf = new TVSTobjTreedataCls_Obj(nullptr, nullptr, nullptr, nullptr, votokObjLeave, "x", 0,
                                          -1, true, recorder.Callbacks());
  delete leaf;
  EXPECT_EQ(recorder.Deleted, std::vector<TVSTobjTreedataCls*>{leaf});
  const auto texts = CapturedTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts.front(), "TVSTobjTreedataCls.destroy: FVST = nil");
}

// CreateByIfNotExist refuses votokNone and a null node. Each call returns null and adds one
// report, and the reports appear in call order.
TEST(ObjTreeItems, MakingAnItemNeedsAKindAndANode) {
  ClearCapturedReports();
  TVSTZolmobjTreeBase vst;
  TRecorder recorder;
  TVirtualNode node;
  EXPECT_EQ(TVSTobjTreedataCls::CreateByIfNotExist(nullptr, nullptr, &vst, &node, votokNone, "x", 0,
                                                   -1, true, recorder.Callbacks(), nullptr),
            nullptr);
  EXPECT_EQ(TVSTobjTreedataCls::CreateByIfNotExist(nullptr, nullptr, &vst, nullptr, votokObjLeave,
                                                   "x", 0, -1, true, recorder.Callbacks(), nullptr),
            nullptr);
  EXPECT_EQ(CapturedTexts(),
            (std::vector<std::string>{
                "TVSTobjTreedataCls_Kat.CreateByIfNotExist: VSTobjTreeObjKind = votokNone",
                "TVSTobjTreedataCls_Obj.CreateByIfNotExist: VSTNode = nil"}));
}

}  // namespace
