// The walks of the settings store over a form's controls: page indices and string grid widths
// saved and restored through the containers they are entered through, panel alignments, and the
// typed grid's own hooks.

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/ui/SelfRegistryForms.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclSplitter.h"
#include "base/ui/VclStringGrid.h"
#include "tests/base/ui/settings/SettingsTestSupport.h"

namespace {

using FormWalks = FormRegTest;

// Creates a T under Parent and sets its object name, which the walks use as the prefix of its
// stored value names.
template <typename T>
T* Named(QWidget* Parent, const char* Name) {
  auto* w = new T(Parent);
  SetName(w, QString::fromLatin1(Name));
  return w;
}

// A form with a grid in every kind of container, and some that are not entered.
struct TWalkControls {
  TPageControl* pages = nullptr;
  // kept is filled in the same order on every build, so a saved form and a restored form can be
  // compared grid by grid.
  std::vector<TStringGrid*> kept;  // grids the walks reach
  TStringGrid* hidden = nullptr;   // in a plain widget: not reached
};

// Every call builds the same tree. A page control sits in a group box in a top-aligned panel, with
// a grid on page 1. Further grids sit in a scroll box's client, in a tab control and on the form.
// One named grid is in a plain widget, and one grid has no name.
TWalkControls BuildWalkForm(QWidget& form) {
  TWalkControls c;
  SetBounds(&form, 10, 10, 700, 600);
  auto* top = Named<TPanel>(&form, "PanelOben");
  SetAlign(top, alTop);
  SetHeight(top, 300);
  auto* box = Named<TGroupBox>(top, "GroupBox1");
  SetAlign(box, alClient);
  c.pages = Named<TPageControl>(box, "PageControl1");
  SetAlign(c.pages, alClient);
  for (int i = 0; i < 3; ++i)
    new TTabSheet(c.pages);
  c.kept.push_back(Named<TStringGrid>(c.pages->Pages(1), "GridSeite"));

  auto* scroll = Named<TScrollBox>(&form, "ScrollBox1");
  SetBounds(scroll, 0, 310, 200, 100);
  c.kept.push_back(Named<TStringGrid>(scroll->Client(), "GridScroll"));
  auto* tabs = Named<TTabControl>(&form, "TabControl1");
  SetBounds(tabs, 210, 310, 200, 100);
  c.kept.push_back(Named<TStringGrid>(tabs, "GridTabs"));
  c.kept.push_back(Named<TStringGrid>(&form, "GridForm"));
  Named<TSplitter>(&form, "Splitter1");
  auto* plain = Named<QWidget>(&form, "Plain");
  c.hidden = Named<TStringGrid>(plain, "GridVersteckt");
  new TStringGrid(&form);  // without a name
  return c;
}

// A save stores the placement values, FrmChange, the active page under the page control's name and
// the top panel's alignment. It also stores one value per column of each reached grid, named
// grid_SB_column. The hidden and unnamed grids add nothing, so the name sets must match exactly.
TEST_F(FormWalks, SaveWalkStoresPagesAndGridsItReaches) {
  TWalkForm form;
  TWalkControls c = BuildWalkForm(form);
  c.pages->SetActivePageIndex(2);
  ASSERT_TRUE(SelfRegSetForm(&form, &FReg));

  std::set<std::string> expected = {"Top",       "Left",         "Height",        "Width",
                                    "FrmChange", "PageControl1", "PanelObenAlign"};
  for (TStringGrid* g : c.kept)
    for (int col = 0; col < g->ColCount(); ++col)
      expected.insert(Name(g).toStdString() + "_SB_" + std::to_string(col));
  const std::vector<std::string> names = StoredNames(&form);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  EXPECT_EQ(StoredInt(&form, "PageControl1"), 2);
}

TEST_F(FormWalks, RestoreWalkBringsBackPagesAndWidths) {
  TWalkForm saved;
  TWalkControls s = BuildWalkForm(saved);
  s.pages->SetActivePageIndex(1);
  // Widths 31, 32 and upward are set column by column in kept order, so each restored width can be
  // matched by index.
  int width = 31;
  for (TStringGrid* g : s.kept)
    for (int col = 0; col < g->ColCount(); ++col)
      g->SetColWidths(col, width++);
  s.hidden->SetColWidths(0, 99);
  ASSERT_TRUE(SelfRegSetForm(&saved, &FReg));

  TWalkForm restored;
  TWalkControls r = BuildWalkForm(restored);
  // The hidden grid's 99 is never stored, so it must keep the width it was built with.
  const int hiddenWidth = r.hidden->ColWidths(0);
  ASSERT_TRUE(SelfRegGetForm(&restored, &FReg));
  EXPECT_EQ(r.pages->ActivePageIndex(), 1);
  ASSERT_EQ(r.kept.size(), s.kept.size());
  for (size_t i = 0; i < r.kept.size(); ++i)
    for (int col = 0; col < r.kept[i]->ColCount(); ++col)
      EXPECT_EQ(r.kept[i]->ColWidths(col), s.kept[i]->ColWidths(col))
          << Name(r.kept[i]).toStdString() << " " << col;
  EXPECT_EQ(r.hidden->ColWidths(0), hiddenWidth);
}

TEST_F(FormWalks, GridWidthsComeBackAtLeastFive) {
  struct Case {
    int stored;
    int width;
  };
  // Stored widths below 5, including 0 and negatives, come back as 5, and larger values are kept.
  const Case cases[] = {{0, 5}, {-3, 5}, {4, 5}, {5, 5}, {6, 6}, {177, 177}};
  for (const Case& c : cases) {
    TWalkForm form;
    auto* grid = Named<TStringGrid>(&form, "Grid1");
    Store(&form, "Grid1_SB_2", c.stored);
    ASSERT_TRUE(SelfRegGetForm(&form, &FReg));
    EXPECT_EQ(grid->ColWidths(2), c.width) << c.stored;
    // A column with no stored value keeps the grid's default width.
    EXPECT_EQ(grid->ColWidths(1), grid->DefaultColWidth()) << c.stored;
  }
  // a value of another type is absent
  TWalkForm form;
  auto* grid = Named<TStringGrid>(&form, "Grid1");
  grid->SetColWidths(0, 70);
  // A string under the width's name is ignored, so the 70 set before stays.
  StoreText(&form, "Grid1_SB_0", "12");
  ASSERT_TRUE(SelfRegGetForm(&form, &FReg));
  EXPECT_EQ(grid->ColWidths(0), 70);
}

TEST_F(FormWalks, PageIndexOutOfRangeIsIgnored) {
  struct Case {
    int stored;
    int active;
  };
  // Any index outside 0..2 for the three pages leaves the active page at 1, as set before the
  // read.
  const Case cases[] = {{0, 0}, {2, 2}, {3, 1}, {-1, 1}, {99, 1}};
  for (const Case& c : cases) {
    TWalkForm form;
    auto* pages = Named<TPageControl>(&form, "Seiten");
    for (int i = 0; i < 3; ++i)
      new TTabSheet(pages);
    pages->SetActivePageIndex(1);
    Store(&form, "Seiten", c.stored);
    ASSERT_TRUE(SelfRegGetForm(&form, &FReg));
    EXPECT_EQ(pages->ActivePageIndex(), c.active) << c.stored;
  }
}

// Alignment is stored only for panels on the form or inside other panels. A panel in a group box
// or on a tab sheet is not reached, and the group box stores none.
TEST_F(FormWalks, AlignmentWalkStoresPanelsInsidePanelsOnly) {
  TWalkForm form;
  SetBounds(&form, 0, 0, 500, 400);
  auto* top = Named<TPanel>(&form, "PanelTop");
  SetAlign(top, alTop);
  auto* inner = Named<TPanel>(top, "PanelInner");
  SetAlign(inner, alRight);
  auto* innermost = Named<TPanel>(inner, "PanelInnermost");
  SetAlign(innermost, alClient);
  auto* box = Named<TGroupBox>(&form, "Box");
  SetAlign(box, alBottom);
  Named<TPanel>(box, "PanelInBox");
  auto* pages = Named<TPageControl>(&form, "Pages");
  Named<TPanel>(new TTabSheet(pages), "PanelOnPage");
  ASSERT_TRUE(SelfRegSetForm(&form, &FReg));

  EXPECT_EQ(StoredInt(&form, "PanelTopAlign"), int(alTop));
  EXPECT_EQ(StoredInt(&form, "PanelInnerAlign"), int(alRight));
  EXPECT_EQ(StoredInt(&form, "PanelInnermostAlign"), int(alClient));
  // StoredInt is empty when the value is missing, so EXPECT_FALSE checks for absence, not for a
  // stored zero.
  EXPECT_FALSE(StoredInt(&form, "PanelInBoxAlign"));
  EXPECT_FALSE(StoredInt(&form, "PanelOnPageAlign"));
  EXPECT_FALSE(StoredInt(&form, "BoxAlign"));
}

// What the typed grid will be: a string grid that keeps its layout itself.
class TFakeTypedGrid : public TStringGrid, public TSelfRegGrid {
 public:
  using TStringGrid::TStringGrid;
  // Each hook records its name, so the test can check both which hooks ran and their order.
  void GetRegOwnResize() override { Calls.push_back("GetRegOwnResize"); }
  void SetRegWidths() override { Calls.push_back("SetRegWidths"); }
  void SetRegOwnResize() override { Calls.push_back("SetRegOwnResize"); }
  std::vector<std::string> Calls;
};

// A grid that is also a TSelfRegGrid is handled through its hooks instead of the _SB_ values.
// Saving calls SetRegWidths, then SetRegOwnResize, and stores no column width. Reading calls only
// GetRegOwnResize and ignores the stored 99.
TEST_F(FormWalks, TypedGridKeepsItsOwnLayout) {
  TWalkForm form;
  auto* box = Named<TGroupBox>(&form, "Box");
  auto* typed = new TFakeTypedGrid(box);
  SetName(typed, QStringLiteral("Typed"));
  ASSERT_TRUE(SelfRegSetForm(&form, &FReg));
  EXPECT_EQ(typed->Calls, (std::vector<std::string>{"SetRegWidths", "SetRegOwnResize"}));
  EXPECT_FALSE(StoredInt(&form, "Typed_SB_0"));

  typed->Calls.clear();
  Store(&form, "Typed_SB_0", 99);
  const int width = typed->ColWidths(0);
  ASSERT_TRUE(SelfRegGetForm(&form, &FReg));
  EXPECT_EQ(typed->Calls, std::vector<std::string>{"GetRegOwnResize"});
  EXPECT_EQ(typed->ColWidths(0), width);
}

}  // namespace
