// Collapsible controls: collapsing toward each side and expanding back, the constraints saved and
// restored, a collapse beyond the control's size; the data-state helpers of a control's form.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <memory>

#include "base/ui/ReduceControl.h"
#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "tests/base/ui/form/FormTestSupport.h"

// Readable constraints in failures (found beside the type).
static void PrintTo(const TSizeConstraints& c, std::ostream* os) {
  *os << "(min " << c.MinWidth << "x" << c.MinHeight << ", max " << c.MaxWidth << "x" << c.MaxHeight
      << ")";
}

namespace {

// One table row: start bounds (Left, Top, Width, Height) and constraints (MinWidth, MinHeight,
// MaxWidth, MaxHeight), the size to take and the side. Then the expected bounds and constraints
// while collapsed, and what ReduceSize reports.
struct TCollapseCase {
  const char* what;
  TBounds bounds;
  TSizeConstraints constraints;
  int32_t size;
  TReduceAlign align;
  TBounds collapsed;
  TSizeConstraints collapsedConstraints;
  int32_t taken;
};

// Worked rows: "to the bottom" starts at top 10 with height 100. Taking 40 gives top 50 and height
// 60, so the bottom edge stays at 110. "To the right" takes 120 of width 200, giving left 130 and
// width 80. While collapsed, the max of the collapsed dimension equals the old size, for example
// 200. An own minimum (80) drops to the new size (50). An own maximum (300) is replaced by the old
// size.
TEST(ReduceControl, CollapseAndExpandTable) {
  const TCollapseCase cases[] = {
      {"to the top", {10, 10, 100, 200}, {}, 150, raToTop, {10, 10, 100, 50}, {0, 0, 0, 200}, 150},
      {"to the bottom",
       {10, 10, 100, 100},
       {},
       40,
       raToBottom,
       {10, 50, 100, 60},
       {0, 0, 0, 100},
       40},
      {"to the left", {10, 10, 200, 50}, {}, 120, raToLeft, {10, 10, 80, 50}, {0, 0, 200, 0}, 120},
      {"to the right",
       {10, 10, 200, 50},
       {},
       120,
       raToRight,
       {130, 10, 80, 50},
       {0, 0, 200, 0},
       120},
      {"own minimum relaxed",
       {0, 0, 100, 200},
       {0, 80, 0, 0},
       150,
       raToTop,
       {0, 0, 100, 50},
       {0, 50, 0, 200},
       150},
      {"own maximum kept aside",
       {0, 0, 100, 200},
       {0, 0, 0, 300},
       50,
       raToTop,
       {0, 0, 100, 150},
       {0, 0, 0, 200},
       50},
      {"width limits untouched by a vertical collapse",
       {0, 0, 100, 200},
       {60, 0, 120, 0},
       50,
       raToBottom,
       {0, 50, 100, 150},
       {60, 0, 120, 200},
       50},
      // Beyond the size: down to zero, and all of it comes back.
      {"over-collapse to the top",
       {0, 0, 100, 100},
       {},
       150,
       raToTop,
       {0, 0, 100, 0},
       {0, 0, 0, 100},
       100},
      {"over-collapse to the right",
       {5, 0, 100, 50},
       {},
       300,
       raToRight,
       {105, 0, 0, 50},
       {0, 0, 100, 0},
       100},
      {"over-collapse to the bottom",
       {0, 20, 100, 60},
       {0, 30, 0, 0},
       61,
       raToBottom,
       {0, 80, 100, 0},
       {0, 0, 0, 60},
       60},
      {"negative size takes nothing",
       {0, 0, 100, 60},
       {},
       -20,
       raToLeft,
       {0, 0, 100, 60},
       {0, 0, 100, 0},
       0},
  };
  // Each case gets a fresh parent, so no bounds or constraints carry over between rows.
  for (const TCollapseCase& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget parent;
    MakeAlignContainer(&parent);
    SetBounds(&parent, 0, 0, 400, 400);
    auto* panel = new TPanel(&parent);
    // Constraints are set before the bounds. The assert then shows the requested bounds were taken
    // unchanged.
    SetConstraints(panel, c.constraints);
    SetBounds(panel, c.bounds.Left, c.bounds.Top, c.bounds.Width, c.bounds.Height);
    ASSERT_EQ(Bounds(panel), c.bounds);

    TReduceControlObj rco(panel);
    EXPECT_FALSE(rco.Reduced());
    // A new object is not collapsed and reports raToTop until its first Reduce_Control.
    EXPECT_EQ(rco.ReduceAlign(), raToTop);
    rco.Reduce_Control(c.size, c.align);
    EXPECT_TRUE(rco.Reduced());
    EXPECT_EQ(rco.ReduceAlign(), c.align);
    // Over-collapse clamps to the size there is. Taking 150 of height 100 reports 100 and leaves
    // height 0. A negative size takes nothing, yet the object still counts as collapsed.
    EXPECT_EQ(rco.ReduceSize(), c.taken);
    EXPECT_EQ(Bounds(panel), c.collapsed);
    EXPECT_EQ(Constraints(panel), c.collapsedConstraints);

    // The second call always expands, whatever it is given.
    rco.Reduce_Control(7, c.align == raToTop ? raToLeft : raToTop);
    EXPECT_FALSE(rco.Reduced());
    EXPECT_EQ(Bounds(panel), c.bounds);
    EXPECT_EQ(Constraints(panel), c.constraints);
  }
}

// A vertical collapse clears only the height limits of the panel's children, and a sideways one
// only their widths. The expand puts each saved value back. A child without limits stays empty
// throughout.
TEST(ReduceControl, ConstraintsOfOwnedControlsAreClearedWhileCollapsed) {
  QWidget parent;
  MakeAlignContainer(&parent);
  SetBounds(&parent, 0, 0, 400, 400);
  auto* panel = new TPanel(&parent);
  SetBounds(panel, 0, 0, 300, 200);
  auto* child = new QLineEdit(panel);
  SetConstraints(child, {30, 80, 0, 0});
  SetBounds(child, 5, 5, 100, 90);
  auto* inner = new TPanel(panel);
  SetConstraints(inner, {0, 0, 250, 120});
  auto* free = new QLineEdit(panel);  // nothing to save

  TReduceControlObj rco(panel);
  rco.Reduce_Control(150, raToTop);
  EXPECT_EQ(Constraints(child), (TSizeConstraints{30, 0, 0, 0}));  // heights only
  EXPECT_EQ(Constraints(inner), (TSizeConstraints{0, 0, 250, 0}));
  // 200 - 150 = 50.
  EXPECT_EQ(Height(panel), 50);
  rco.Reduce_Control(0, raToTop);
  EXPECT_EQ(Constraints(child), (TSizeConstraints{30, 80, 0, 0}));
  EXPECT_EQ(Constraints(inner), (TSizeConstraints{0, 0, 250, 120}));
  EXPECT_EQ(Constraints(free), TSizeConstraints{});

  // Sideways the widths are saved; a control gone meanwhile is skipped.
  rco.Reduce_Control(100, raToLeft);
  EXPECT_EQ(Constraints(child), (TSizeConstraints{0, 80, 0, 0}));
  // inner is deleted while the panel is collapsed. The following expand still restores child and
  // the panel's width of 300.
  delete inner;
  rco.Reduce_Control(0, raToLeft);
  EXPECT_EQ(Constraints(child), (TSizeConstraints{30, 80, 0, 0}));
  EXPECT_EQ(Width(panel), 300);
}

// The panel is destroyed before the call. Reduce_Control then leaves the object not collapsed, and
// Control() reports nullptr.
TEST(ReduceControl, AControlThatWentAwayIsLeftAlone) {
  auto panel = std::make_unique<TPanel>();
  TReduceControlObj rco(panel.get());
  panel.reset();
  rco.Reduce_Control(10, raToTop);
  EXPECT_FALSE(rco.Reduced());
  EXPECT_EQ(rco.Control(), nullptr);
}

using FormDataState = FormTest;

// Get_FormFromComponent finds the enclosing base form through nested panels and also returns a
// plain QDialog. For a top-level window and for nullptr it returns nullptr.
TEST_F(FormDataState, HelpersMarkTheBaseFormAControlSitsOn) {
  TFormPtr<TMainForm> form(CreateForm<TMainForm>(nullptr));
  auto* inner = new TPanel(form->Panel);
  auto* edit = new QLineEdit(inner);
  QDialog plain;
  auto* plainEdit = new QLineEdit(&plain);

  EXPECT_EQ(Get_FormFromComponent(edit), form.get());
  EXPECT_EQ(Get_FormFromComponent(plainEdit), &plain);
  EXPECT_EQ(Get_FormFromComponent(form.get()), nullptr);  // a window has no form above it
  EXPECT_EQ(Get_FormFromComponent(nullptr), nullptr);

  // A plain form: false, and marking it does nothing.
  EXPECT_FALSE(IsInDataState_Component(dsOutside, plainEdit));
  // Including a state on a form that is not a base form has no effect. The query still reports
  // false.
  IncludeDataState_Component(dsOutside, plainEdit);
  EXPECT_FALSE(IsInDataState_Component(dsOutside, plainEdit));
  ExcludeDataState_Component(dsOutside, plainEdit);
  EXPECT_FALSE(IsInDataState_Component(dsOutside, nullptr));

  // The base form: include once, test, exclude.
  EXPECT_FALSE(IsInDataState_Component(dsOutside, edit));
  IncludeDataState_Component(dsOutside, edit);
  // Including twice and excluding once clears the state, so states are set flags, not counts.
  IncludeDataState_Component(dsOutside, edit);
  EXPECT_TRUE(IsInDataState_Component(dsOutside, edit));
  EXPECT_TRUE(form->IsInDataState(dsOutside));
  // Only the included state is set; dsReading stays off.
  EXPECT_FALSE(IsInDataState_Component(dsReading, edit));
  ExcludeDataState_Component(dsOutside, edit);
  EXPECT_FALSE(form->IsInDataState(dsOutside));

  // A base form sitting inside another widget is the form of its controls.
  QWidget host;
  TFormPtr<TMainForm> embedded(CreateForm<TMainForm>(nullptr));
  // Reparented as a plain child widget, the base form is still the form its controls report. Its
  // state can still be set through them.
  embedded->setParent(&host, Qt::Widget);
  auto* embeddedEdit = new QLineEdit(embedded->Panel);
  EXPECT_EQ(Get_FormFromComponent(embeddedEdit), embedded.get());
  IncludeDataState_Component(dsSaving, embeddedEdit);
  EXPECT_TRUE(embedded->IsInDataState(dsSaving));
  embedded.reset();
}

}  // namespace
