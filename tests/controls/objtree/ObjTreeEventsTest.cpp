// What the owner hears: clicks, focus, expansion, hints after a mouse move, right-click
// selection, screen points and drag and drop.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "base/ui/VclControl.h"
#include "tests/controls/objtree/ObjTreeTestSupport.h"
#include "tests/support/EventWait.h"

namespace {

// Gives the centre of the item's row in viewport coordinates for use as a mouse target. It is
// meaningful only while the row is shown.
QPoint CentreOf(TVSTZolmobjTreeBase* Vst, TVSTobjTreedataCls* Item) {
  return Vst->visualRect(Vst->NodeIndex(Item->GetVSTnode())).center();
}

// Sends a buttonless move straight to the viewport, so the tree's mouse-move handling runs at once
// without a real cursor.
void MoveMouse(TVSTZolmobjTreeBase* Vst, const QPoint& Pos) {
  QMouseEvent move(QEvent::MouseMove, QPointF(Pos), QPointF(Vst->viewport()->mapToGlobal(Pos)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Vst->viewport(), &move);
}

// One left click delivers OnClick with the wrapper as sender. It also focuses the item and fires
// OnFocusChange exactly once with it.
TEST_F(ObjTreeTest, ClickReachesTheOwnerWithTheTree) {
  Show();
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTObjTree* sender = nullptr;
  Tree->OnClick = [&](TVSTObjTree* Sender) { sender = Sender; };
  std::vector<TVSTobjTreedataCls*> focused;
  Tree->OnFocusChange = [&](TVSTObjTree*, TVSTobjTreedataCls* Item, TColumnIndex) {
    focused.push_back(Item);
  };
  QTest::mouseClick(Vst()->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(Vst(), a));
  EXPECT_EQ(sender, Tree.get());
  EXPECT_EQ(focused, std::vector<TVSTobjTreedataCls*>{a});
  EXPECT_EQ(Tree->FocusedItem(), a);
}

// While a is focused, the veto in OnFocusChanging keeps the focus on a for the click on b and for
// FocusItem(b), which returns false. The handler is asked twice, the first time with old a and new
// b.
TEST_F(ObjTreeTest, FocusChangingCanRefuse) {
  Show();
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  ASSERT_TRUE(Tree->FocusItem(a));
  std::vector<std::pair<TVSTobjTreedataCls*, TVSTobjTreedataCls*>> asked;
  Tree->OnFocusChanging = [&](TVSTObjTree*, TVSTobjTreedataCls* Old, TVSTobjTreedataCls* New,
                              TColumnIndex, TColumnIndex, bool& Allowed) {
    asked.emplace_back(Old, New);
    Allowed = false;
  };
  QTest::mouseClick(Vst()->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(Vst(), b));
  EXPECT_EQ(Tree->FocusedItem(), a);
  EXPECT_FALSE(Tree->FocusItem(b));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked.front(), std::make_pair(static_cast<TVSTobjTreedataCls*>(a),
                                          static_cast<TVSTobjTreedataCls*>(b)));
}

// expand() also passes through OnExpanding, so the refusal leaves a collapsed and fires no
// OnExpanded. Once expanding is allowed, a double click expands a and OnExpanded fires once.
TEST_F(ObjTreeTest, ExpandingCanRefuse) {
  Show();
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  a->AddObj(QStringLiteral("x"), uintptr_t(0), -1);
  bool allow = false;
  std::vector<TVSTobjTreedataCls*> expanded;
  Tree->OnExpanding = [&](TVSTObjTree*, TVSTobjTreedataCls*, bool& Allowed) { Allowed = allow; };
  Tree->OnExpanded = [&](TVSTObjTree*, TVSTobjTreedataCls* Item) { expanded.push_back(Item); };
  a->expand();
  EXPECT_FALSE(a->IsExpanded());
  allow = true;
  QTest::mouseDClick(Vst()->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(Vst(), a));
  EXPECT_TRUE(a->IsExpanded());
  EXPECT_EQ(expanded, std::vector<TVSTobjTreedataCls*>{a});
}

// The press leaves the node in the pressed unchecked state, which IsChecked treats as unchecked.
// The mark flips, and OnChecked fires, only on release.
TEST_F(ObjTreeTest, CheckBoxClickTogglesTheMark) {
  Tree->Set_WithChecks(true);
  Show();
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  std::vector<TVSTobjTreedataCls*> checked;
  Tree->OnChecked = [&](TVSTObjTree*, TVSTobjTreedataCls* Item) { checked.push_back(Item); };
  const QPoint box = Vst()->CheckBoxRect(a->GetVSTnode()).center();
  QTest::mousePress(Vst()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
  EXPECT_EQ(a->GetVSTnode()->CheckState, csUncheckedPressed);
  EXPECT_FALSE(a->IsChecked());
  QTest::mouseRelease(Vst()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
  EXPECT_TRUE(a->IsChecked());
  EXPECT_EQ(checked, std::vector<TVSTobjTreedataCls*>{a});
}

TEST_F(ObjTreeTest, RightClickKeepsAMultipleSelection) {
  // The options are copied, changed and written back before Show, to turn on multiple selection.
  TVirtualTreeOptions options = Tree->TreeOptions();
  options.SelectionOptions |= toMultiSelect;
  Tree->SetTreeOptions(options);
  Show();
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* c = Tree->AddKat(QStringLiteral("C"), uintptr_t(0), -1);
  // One node selected: a right click selects the node under the mouse.
  ASSERT_TRUE(Tree->FocusItem(a));
  QTest::mouseClick(Vst()->viewport(), Qt::RightButton, Qt::NoModifier, CentreOf(Vst(), c));
  EXPECT_TRUE(c->IsSelected());
  EXPECT_FALSE(a->IsSelected());
  // Two selected: the right click changes nothing.
  a->SetIsSelected(true);
  b->SetIsSelected(true);
  c->SetIsSelected(false);
  QTest::mouseClick(Vst()->viewport(), Qt::RightButton, Qt::NoModifier, CentreOf(Vst(), c));
  EXPECT_FALSE(c->IsSelected());
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
}

// Each move to a new point fires OnMouseMove with the inner tree as sender, hides the hint and
// starts the hint timer. A move to the same point is ignored.
TEST_F(ObjTreeTest, MouseMoveHidesTheHintUntilTheMouseRests) {
  Show();
  Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  Tree->SetshowHint(true);
  int moves = 0;
  Tree->OnMouseMove = [&](QObject* Sender, Qt::KeyboardModifiers, int32_t, int32_t) {
    EXPECT_EQ(Sender, Tree->VST());
    ++moves;
  };
  MoveMouse(Vst(), QPoint(10, 5));
  EXPECT_EQ(moves, 1);
  EXPECT_TRUE(Tree->HintTimer()->isActive());
  EXPECT_FALSE(ShowHint(Vst()));
  // The same point again: nothing.
  Tree->HintTimer()->stop();
  MoveMouse(Vst(), QPoint(10, 5));
  EXPECT_EQ(moves, 1);
  EXPECT_FALSE(Tree->HintTimer()->isActive());
  // Without a hint text the hints stay off after the pause, until showHint is written.
  MoveMouse(Vst(), QPoint(11, 5));
  // The pause is 70 ms. With no hint text set, showHint stays false after the timer ends, until it
  // is written again.
  EXPECT_EQ(Tree->HintTimer()->interval(), 70);
  EXPECT_TRUE(testkit::WaitFor([&] { return !Tree->HintTimer()->isActive(); }));
  EXPECT_FALSE(Tree->showHint());
  Tree->SetshowHint(true);
  EXPECT_TRUE(Tree->showHint());
  // With a text they come back after the pause.
  Tree->SetHint(QStringLiteral("Baum"));
  MoveMouse(Vst(), QPoint(12, 5));
  // The hint goes off at once on the move and comes back only when the timer ends.
  EXPECT_FALSE(Tree->showHint());
  EXPECT_TRUE(testkit::WaitFor([&] { return Tree->showHint(); }));
}

// OnGetHint supplies a text per item, so the hint shown over a is built from a's name.
TEST_F(ObjTreeTest, PerItemHintsKeepWorking) {
  Show();
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  Tree->SetshowHint(true);
  Tree->OnGetHint = [](TVSTZolmobjTreeBase*, TVSTobjTreedataCls* Item, TColumnIndex,
                       TVTTooltipLineBreakStyle&, QString& Text) {
    Text = QStringLiteral("Rechner ") + QString::fromStdString(Item->GetName());
  };
  MoveMouse(Vst(), CentreOf(Vst(), a));
  EXPECT_TRUE(testkit::WaitFor([&] { return Tree->showHint(); }));
  EXPECT_EQ(Hint(Vst()), QStringLiteral("Rechner A"));
}

// ClientToScreen maps from the widget's origin and adds the header height, so a y of 0 lands just
// below the header. GetNodeAt takes viewport coordinates, and at y 280 there is no row here, so it
// gives null.
TEST_F(ObjTreeTest, ClientToScreenAddsTheHeaderHeight) {
  Show();
  EXPECT_EQ(Tree->ClientToScreen(QPoint(0, 0)),
            Tree->mapToGlobal(QPoint(0, 0)) + QPoint(0, Vst()->header()->height()));
  EXPECT_GT(Vst()->header()->height(), 0);
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  const QPoint at = CentreOf(Vst(), a);
  EXPECT_EQ(Tree->GetNodeAt(at.x(), at.y()), a);
  EXPECT_EQ(Tree->GetNodeAt(at.x(), 280), nullptr);
}

// Drags are started by the test: nothing blocks.
std::vector<QByteArray> gStartedDrags;
// Installed as the drag starter in place of a real drag. It records the payload of the tree's own
// format and deletes the mime data it is handed.
void CaptureDrag(QWidget*, QMimeData* Data) {
  gStartedDrags.push_back(Data->data(QString::fromLatin1(kObjTreeDragFormat)));
  delete Data;
}

// The drag enter must be accepted before the drop is delivered. The payload is empty, so the drop
// cannot carry the source in its data.
void DropAt(TVSTZolmobjTreeBase* Vst, const QPoint& Pos) {
  QMimeData mime;
  mime.setData(QString::fromLatin1(kObjTreeDragFormat), QByteArray());
  QDragEnterEvent enter(Pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Vst->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(Pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Vst->viewport(), &drop);
}

// With dmAutomatic, a press followed by a 30-pixel move with the left button held starts one drag.
// The drop then reports the pressed item a, which the tree remembered, since the mime payload is
// empty.
TEST_F(ObjTreeTest, DropReportsTheTopLevelItemTheDragStartedAt) {
  const TDragStarter previous = SetDragStarter(&CaptureDrag);
  gStartedDrags.clear();
  Tree->SetDragMode(dmAutomatic);
  Show();
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(QStringLiteral("B"), uintptr_t(0), -1);
  struct TDrop {
    TVSTObjTree* Sender;
    TVSTObjTree* SourceTree;
    TVSTobjTreedataCls* Source;
  };
  std::vector<TDrop> drops;
  Tree->OnDragDrop = [&](TVSTObjTree* Sender, TVSTObjTree* SourceTree, TVSTobjTreedataCls* Source,
                         int32_t, int32_t) {
    drops.push_back({Sender, SourceTree, Source});
  };

  const QPoint from = CentreOf(Vst(), a);
  QTest::mousePress(Vst()->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  // No button caused this move, while the left button is still held, which is what makes it a drag
  // move.
  QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 30)),
                   QPointF(Vst()->viewport()->mapToGlobal(from + QPoint(0, 30))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Vst()->viewport(), &move);
  ASSERT_EQ(gStartedDrags.size(), 1u);
  QTest::mouseRelease(Vst()->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 30));

  DropAt(Vst(), CentreOf(Vst(), b));
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].Sender, Tree.get());
  EXPECT_EQ(drops[0].SourceTree, Tree.get());
  EXPECT_EQ(drops[0].Source, a);
  // The node stays where it was: the tree moves nothing itself.
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"A", "B"}));

  // Once the item is gone it is no source any more.
  Tree->DelKat(QStringLiteral("A"));
  DropAt(Vst(), CentreOf(Vst(), b));
  ASSERT_EQ(drops.size(), 2u);
  // With the source item deleted, the drop reports both the source and the source tree as null.
  EXPECT_EQ(drops[1].Source, nullptr);
  EXPECT_EQ(drops[1].SourceTree, nullptr);
  SetDragStarter(previous);
}

// One key click gives one key down and one key up with the key code 'X', and one key press with
// the character 'x'.
TEST_F(ObjTreeTest, KeysReachTheOwner) {
  Show();
  Tree->AddKat(QStringLiteral("A"), uintptr_t(0), -1);
  std::vector<uint16_t> downs;
  std::vector<QChar> presses;
  std::vector<uint16_t> ups;
  Tree->OnKeyDown = [&](uint16_t& Key, Qt::KeyboardModifiers) { downs.push_back(Key); };
  Tree->OnKeyPress = [&](QChar& Key) { presses.push_back(Key); };
  Tree->OnKeyup = [&](uint16_t& Key, Qt::KeyboardModifiers) { ups.push_back(Key); };
  QTest::keyClick(Vst(), Qt::Key_X);
  EXPECT_EQ(downs, std::vector<uint16_t>{uint16_t('X')});
  EXPECT_EQ(presses, std::vector<QChar>{QLatin1Char('x')});
  EXPECT_EQ(ups, std::vector<uint16_t>{uint16_t('X')});
}

}  // namespace
