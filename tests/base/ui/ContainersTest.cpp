// Page control with sheets, tab control, scroll box: their pages and clients are align
// containers of the right size from the start.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTabBar>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// The classic defaults: a panel starts at 185 x 41 with a raised outer bevel, and a group box
// starts at 185 x 105 with ParentColor on.
TEST(Panel, StartsAsTheClassicPanel) {
  TAlignContainer form;
  auto* panel = new TPanel(&form);
  EXPECT_EQ(Bounds(panel), (TBounds{0, 0, 185, 41}));
  EXPECT_EQ(panel->BevelOuter(), bvRaised);
  EXPECT_EQ(panel->BevelInner(), bvNone);
  EXPECT_EQ(panel->BorderStyle(), bsNone);
  EXPECT_EQ(panel->Alignment(), taCenter);
  EXPECT_TRUE(panel->Caption().isEmpty());
  auto* box = new TGroupBox(&form);
  EXPECT_EQ(Bounds(box), (TBounds{0, 0, 185, 105}));
  EXPECT_TRUE(ParentColor(box));
}

// The form is 500 x 400 and the page control fills it through alClient. Both sheets exist before
// any test body runs.
class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBounds(&FForm, 0, 0, 500, 400);
    FPages = new TPageControl(&FForm);
    SetAlign(FPages, alClient);
    FSheet1 = new TTabSheet(FPages);
    FSheet1->SetCaption(QStringLiteral("Verbindung"));
    FSheet2 = new TTabSheet(FPages);
    FSheet2->SetCaption(QStringLiteral("Rechner und Module"));
  }
  TAlignContainer FForm;
  TPageControl* FPages = nullptr;
  TTabSheet* FSheet1 = nullptr;
  TTabSheet* FSheet2 = nullptr;
};

TEST_F(PageControlTest, PagesAndTheActivePage) {
  EXPECT_EQ(FPages->PageCount(), 2);
  EXPECT_EQ(FPages->Pages(0), FSheet1);
  EXPECT_EQ(FPages->Pages(1), FSheet2);
  // An index outside 0..PageCount()-1, at either end, gives nullptr.
  EXPECT_EQ(FPages->Pages(2), nullptr);
  EXPECT_EQ(FPages->Pages(-1), nullptr);
  EXPECT_EQ(FSheet2->PageControl(), FPages);
  EXPECT_EQ(FSheet2->PageIndex(), 1);
  EXPECT_EQ(FPages->tabText(1), QStringLiteral("Rechner und Module"));
  EXPECT_EQ(FPages->ActivePageIndex(), 0);

  int changes = 0;
  QObject::connect(FPages, &TPageControl::Change, [&changes] { ++changes; });
  FPages->SetActivePageIndex(1);
  EXPECT_EQ(FPages->ActivePage(), FSheet2);
  // Indexes that are out of range are ignored. The active page stays at 1, and no Change is
  // emitted, which is why the count ends at 2: one for index 1 and one for SetActivePage(FSheet1).
  FPages->SetActivePageIndex(5);
  FPages->SetActivePageIndex(-1);
  EXPECT_EQ(FPages->ActivePageIndex(), 1);
  FPages->SetActivePage(FSheet1);
  EXPECT_EQ(FPages->ActivePageIndex(), 0);
  EXPECT_EQ(changes, 2);
}

TEST_F(PageControlTest, HiddenTabsStillCountAsPages) {
  // The sheet starts without a parent and only joins the control through InsertPage at position 0,
  // which pushes both existing sheets one place up.
  auto* hidden = new TTabSheet;
  hidden->SetCaption(QStringLiteral("<<< JUX >>>"));
  hidden->SetTabVisible(false);
  FPages->InsertPage(hidden, 0);
  EXPECT_EQ(FPages->PageCount(), 3);
  EXPECT_EQ(hidden->PageIndex(), 0);
  // A hidden tab keeps its place: PageCount is still 3 and its index is still 0.
  EXPECT_FALSE(FPages->isTabVisible(0));
  hidden->SetTabVisible(true);
  EXPECT_TRUE(FPages->isTabVisible(0));
  // Moving the sheet from 0 to 2 shifts the others down, so FSheet1 is back at index 0.
  hidden->SetPageIndex(2);
  EXPECT_EQ(FPages->Pages(2), hidden);
  EXPECT_EQ(FPages->Pages(0), FSheet1);
  // Once removed, the sheet belongs to no page control, and the test deletes it itself.
  FPages->RemovePage(hidden);
  EXPECT_EQ(FPages->PageCount(), 2);
  EXPECT_EQ(hidden->PageControl(), nullptr);
  delete hidden;
}

// While the form is hidden, the align code sizes the sheets. Each one is a little smaller than the
// 500 x 400 form, because the tabs and the frame take some room.
TEST_F(PageControlTest, EverySheetIsSizedToThePageAreaWhileHidden) {
  ASSERT_FALSE(FForm.isVisible());
  const QSize area = FSheet1->size();
  EXPECT_GT(area.width(), 400);
  EXPECT_LT(area.width(), 500);
  EXPECT_GT(area.height(), 300);
  EXPECT_LT(area.height(), 400);
  EXPECT_EQ(FSheet2->size(), area);  // not the current page

  auto* bottom = new QWidget(FSheet2);
  SetBounds(bottom, 0, 0, 1, 50);
  SetAlign(bottom, alBottom);
  // An alBottom child 50 high sits at the bottom and spans the full width. For a 490 x 370 area,
  // for example, it gets {0, 320, 490, 50}.
  EXPECT_EQ(Bounds(bottom), (TBounds{0, area.height() - 50, area.width(), 50}));
  // Widening the form by 100 goes on through the alClient page control to every sheet, and from
  // there to the child aligned in it.
  SetBounds(&FForm, 0, 0, 600, 400);
  EXPECT_EQ(FSheet2->width(), area.width() + 100);
  EXPECT_EQ(bottom->width(), area.width() + 100);

  // Shown, Qt lays the page control out itself: the same area.
  FForm.show();
  QApplication::processEvents();
  EXPECT_EQ(FSheet1->width(), area.width() + 100);
  EXPECT_EQ(FSheet1->height(), area.height());
}

// A tab control starts at 289 x 193. With alClient it then takes the full 400 x 300 of the form,
// so its tab bar becomes 400 wide.
TEST(TabControl, TabsAboveAnAlignedArea) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* tabs = new TTabControl(&form);
  EXPECT_EQ(Bounds(tabs), (TBounds{0, 0, 289, 193}));
  SetAlign(tabs, alClient);
  auto* client = new QWidget(tabs);
  SetAlign(client, alClient);
  const int before = client->y();
  // Setting the tabs adds the tab row, and the aligned client moves down below it, so its y is
  // greater than it was before.
  tabs->SetTabs({QStringLiteral("Rechner"), QStringLiteral("Modul")});
  EXPECT_EQ(tabs->Tabs(), (QStringList{QStringLiteral("Rechner"), QStringLiteral("Modul")}));
  EXPECT_EQ(tabs->TabIndex(), 0);
  // The area starts below the tab row.
  EXPECT_GE(client->y(), tabs->TabBar()->sizeHint().height());
  EXPECT_GT(client->y(), before);
  EXPECT_EQ(tabs->TabBar()->width(), 400);
  int changes = 0;
  QObject::connect(tabs, &TTabControl::Change, [&changes] { ++changes; });
  tabs->SetTabIndex(1);
  // Index 7 is out of range, so it is ignored and emits no Change; the count stays at 1.
  tabs->SetTabIndex(7);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(IsInternal(tabs->TabBar()));
}

TEST(ScrollBox, ControlsGoOnItsClientWhichGrowsWithThem) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* box = new TScrollBox(&form);
  SetBounds(box, 0, 0, 200, 150);
  QWidget* client = ClientWidget(box);
  ASSERT_EQ(client, box->Client());
  // The client starts at the size of the viewport.
  EXPECT_EQ(client->size(), box->maximumViewportSize());

  auto* top = new QWidget(client);
  SetBounds(top, 0, 0, 1, 20);
  SetAlign(top, alTop);
  EXPECT_EQ(Bounds(top), (TBounds{0, 0, client->width(), 20}));

  // This child's far corner is at 300 + 50 by 250 + 30. After SyncClient the client grows to
  // exactly 350 x 280 to hold it.
  auto* far = new QWidget(client);
  SetBounds(far, 300, 250, 50, 30);
  box->SyncClient();
  EXPECT_EQ(client->size(), QSize(350, 280));
  // Its real parent is the client, but its parent control is the box.
  EXPECT_EQ(ParentControl(far), box);

  // When the box is resized, the client takes the viewport size again.
  SetBounds(box, 0, 0, 500, 400);
  EXPECT_EQ(client->size(), box->maximumViewportSize());
}

}  // namespace
