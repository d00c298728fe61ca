// The align layout: the rectangles of aligned children, constraints, hidden children, anchors on
// resizing, and that all of it happens at once, also in nested containers of a hidden form.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// One child to create: its alignment, its explicit bounds, its size limits and whether it is
// hidden.
struct TChild {
  TAlign Align;
  TBounds Bounds;  // as given to SetBounds
  TSizeConstraints Constraints = {};
  bool Hidden = false;
};

struct TAlignCase {
  const char* Name;
  std::vector<TChild> Children;                  // in creation order
  // Matched by index with Children.
  std::vector<std::optional<TBounds>> Expected;  // nullopt: not checked (hidden)
};

class AlignRects : public ::testing::TestWithParam<TAlignCase> {};

// A 400 x 300 container, never shown.
TEST_P(AlignRects, MatchTheClassicArrangement) {
  // The form is never shown, so every checked rectangle comes from synchronous arrangement.
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  std::vector<QWidget*> children;
  for (const TChild& child : GetParam().Children) {
    auto* w = new QWidget(&form);
    SetBounds(w, child.Bounds.Left, child.Bounds.Top, child.Bounds.Width, child.Bounds.Height);
    SetConstraints(w, child.Constraints);
    SetAlign(w, child.Align);
    if (child.Hidden) SetVisible(w, false);
    children.push_back(w);
  }
  ASSERT_FALSE(form.isVisible());
  for (size_t i = 0; i < children.size(); ++i) {
    if (!GetParam().Expected[i]) continue;
    EXPECT_EQ(Bounds(children[i]), *GetParam().Expected[i]) << "child " << i;
  }
}

// OneOfEachKind, traced: the top child takes 0..30 across the full width, and the bottom one takes
// 280..300. Left and right get a height of 300 - 30 - 20 = 250. The client is 400 - 50 - 60 = 290
// wide. In Constraints, the first top child is cut to 100 wide but still pushes the next down by
// 20. Its neighbour grows to 25. Left is cut to 80. For right, the minimum 40 beats the maximum
// 30, placing it at 360. The client is cut to 100 high.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlignRects,
    ::testing::Values(
        TAlignCase{"OneOfEachKind",
                   {{alTop, {0, 0, 10, 30}},
                    {alBottom, {0, 0, 10, 20}},
                    {alLeft, {0, 0, 50, 10}},
                    {alRight, {0, 0, 60, 10}},
                    {alClient, {5, 5, 5, 5}}},
                   {TBounds{0, 0, 400, 30}, TBounds{0, 280, 400, 20}, TBounds{0, 30, 50, 250},
                    TBounds{340, 30, 60, 250}, TBounds{50, 30, 290, 250}}},
        // Creation order within a kind: the first is nearest its edge. The kinds take their
        // share in the order top, bottom, left, right whatever order they were made in.
        TAlignCase{"StackingOrder",
                   {{alClient, {0, 0, 1, 1}},
                    {alLeft, {0, 0, 40, 1}},
                    {alTop, {0, 0, 1, 20}},
                    {alRight, {0, 0, 20, 1}},
                    {alBottom, {0, 0, 1, 10}},
                    {alTop, {0, 0, 1, 30}},
                    {alLeft, {0, 0, 30, 1}},
                    {alBottom, {0, 0, 1, 15}},
                    {alRight, {0, 0, 25, 1}}},
                   {TBounds{70, 50, 285, 225}, TBounds{0, 50, 40, 225}, TBounds{0, 0, 400, 20},
                    TBounds{380, 50, 20, 225}, TBounds{0, 290, 400, 10}, TBounds{0, 20, 400, 30},
                    TBounds{40, 50, 30, 225}, TBounds{0, 275, 400, 15}, TBounds{355, 50, 25, 225}}},
        TAlignCase{"HiddenChildrenTakeNoSpace",
                   {{alTop, {0, 0, 1, 20}, {}, true},
                    {alTop, {0, 0, 1, 30}},
                    {alLeft, {0, 0, 50, 1}, {}, true},
                    {alClient, {0, 0, 1, 1}}},
                   {std::nullopt, TBounds{0, 0, 400, 30}, std::nullopt, TBounds{0, 30, 400, 270}}},
        // The minimum wins over the maximum; sizes the constraints change are what the next
        // control sees.
        TAlignCase{"Constraints",
                   {{alTop, {0, 0, 1, 20}, {0, 0, 100, 0}},
                    {alTop, {0, 0, 1, 10}, {0, 25, 0, 0}},
                    {alLeft, {0, 0, 500, 1}, {0, 0, 80, 0}},
                    {alRight, {0, 0, 10, 1}, {40, 0, 30, 0}},
                    {alClient, {0, 0, 1, 1}, {0, 0, 0, 100}}},
                   {TBounds{0, 0, 100, 20}, TBounds{0, 20, 400, 25}, TBounds{0, 45, 80, 255},
                    TBounds{360, 45, 40, 255}, TBounds{80, 45, 280, 100}}},
        TAlignCase{
            "NoneAndCustomKeepTheirBounds",
            {{alClient, {0, 0, 1, 1}}, {alNone, {10, 20, 30, 40}}, {alCustom, {50, 60, 70, 80}}},
            {TBounds{0, 0, 400, 300}, TBounds{10, 20, 30, 40}, TBounds{50, 60, 70, 80}}},
        TAlignCase{"MoreThanFitsLeavesTheClientNothing",
                   {{alTop, {0, 0, 1, 200}}, {alTop, {0, 0, 1, 200}}, {alClient, {0, 0, 1, 1}}},
                   {TBounds{0, 0, 400, 200}, TBounds{0, 200, 400, 200}, TBounds{0, 400, 400, 0}}},
        TAlignCase{
            "SeveralClientsShareTheRest",
            {{alTop, {0, 0, 1, 100}}, {alClient, {0, 0, 1, 1}}, {alClient, {0, 0, 1, 1}}},
            {TBounds{0, 0, 400, 100}, TBounds{0, 100, 400, 200}, TBounds{0, 100, 400, 200}}}),
    [](const auto& p) { return std::string(p.param.Name); });

// Each SetAlign re-arranges immediately. Bottom aligned, the child sits at 300 - 40 = 260. Right
// aligned, it sits at 400 - 30 = 370.
TEST(AlignChanges, AligningAndUnaligningTakeEffectAtOnce) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* w = new QWidget(&form);
  SetBounds(w, 10, 20, 30, 40);
  SetAlign(w, alBottom);
  EXPECT_EQ(Bounds(w), (TBounds{0, 260, 400, 40}));
  SetAlign(w, alRight);
  EXPECT_EQ(Bounds(w), (TBounds{370, 0, 30, 300}));
  // Back to no alignment: the bounds it was given.
  SetAlign(w, alNone);
  EXPECT_EQ(Bounds(w), (TBounds{10, 20, 30, 40}));
  // Showing a hidden aligned control again makes room for it.
  auto* top = new QWidget(&form);
  SetBounds(top, 0, 0, 1, 50);
  SetAlign(top, alTop);
  SetAlign(w, alClient);
  EXPECT_EQ(Bounds(w), (TBounds{0, 50, 400, 250}));
  // Hiding the top child gives its 50 pixels back to the client, and showing it takes them again.
  SetVisible(top, false);
  EXPECT_EQ(Bounds(w), (TBounds{0, 0, 400, 300}));
  SetVisible(top, true);
  EXPECT_EQ(Bounds(w), (TBounds{0, 50, 400, 250}));
}

// Extreme ints must be limited rather than overflow. A negative height becomes 0, a width stays
// within QWIDGETSIZE_MAX, and shrinking then growing the form yields no negative stretched size.
TEST(AlignChanges, OddNumbersAreLimitedNotOverflowed) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* none = new QWidget(&form);
  SetAnchors(none, {});  // centred: the proportional rule
  SetBounds(none, kMax, kMin, kMax, -5);
  EXPECT_EQ(Height(none), 0);
  EXPECT_LE(Width(none), QWIDGETSIZE_MAX);
  auto* stretch = new QWidget(&form);
  SetAnchors(stretch, {akLeft, akRight, akTop, akBottom});
  SetBounds(stretch, kMin, kMin, kMax, kMax);
  auto* top = new QWidget(&form);
  SetBounds(top, 0, 0, 1, kMax);
  SetAlign(top, alTop);
  SetConstraints(top, TSizeConstraints{kMax, kMax, kMin, kMin});
  SetBounds(&form, 0, 0, 10, 10);
  SetBounds(&form, 0, 0, 16000000, 16000000);
  EXPECT_GE(Height(stretch), 0);
  EXPECT_LE(Height(top), QWIDGETSIZE_MAX);
}

// The client is narrowed by 6 on each side, giving 200 - 12 = 188 by 100 - 12 = 88. Without the
// inner bevel the inset is 4, giving 192 by 92.
TEST(AlignChanges, PanelBevelsAndBorderNarrowTheArea) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* panel = new TPanel(&form);
  SetBounds(panel, 0, 0, 200, 100);
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(1);
  panel->SetBorderStyle(bsSingle);
  auto* client = new QWidget(panel);
  SetAlign(client, alClient);
  // border 1 + outer bevel 2 + border width 1 + inner bevel 2
  EXPECT_EQ(Bounds(client), (TBounds{6, 6, 188, 88}));
  panel->SetBevelInner(bvNone);
  EXPECT_EQ(Bounds(client), (TBounds{4, 4, 192, 92}));
}

// The aligned child fills contentsRect, which starts below the title.
TEST(AlignChanges, GroupBoxAlignsBelowItsTitle) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* box = new TGroupBox(&form);
  box->SetCaption(QStringLiteral("Rechner"));
  SetBounds(box, 0, 0, 200, 150);
  auto* client = new QWidget(box);
  SetAlign(client, alClient);
  const QRect inner = box->contentsRect();
  EXPECT_GT(inner.top(), 0);
  EXPECT_EQ(client->geometry(), inner);
  // A larger title font moves the area down; the child follows without waiting for a show.
  QFont big = box->font();
  big.setPointSize(big.pointSize() * 3);
  SetFont(box, big);
  EXPECT_GT(box->contentsRect().top(), inner.top());
  EXPECT_EQ(client->geometry(), box->contentsRect());
}

// --- anchors ---

struct TAnchorCase {
  const char* Name;
  TAnchors Anchors;
  TBounds Expected;  // after the container went from 200 x 100 to 300 x 150
};

class AnchorsOnResize : public ::testing::TestWithParam<TAnchorCase> {};

// After the form returns to 200 x 100, both the shown and the explicit bounds are the original
// ones, with no rounding carried over.
TEST_P(AnchorsOnResize, FollowTheContainerAndComeBack) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 200, 100);
  auto* w = new QWidget(&form);
  SetAnchors(w, GetParam().Anchors);
  SetBounds(w, 10, 10, 50, 20);
  SetBounds(&form, 0, 0, 300, 150);
  EXPECT_EQ(Bounds(w), GetParam().Expected);
  // The rule is a function of the size, not of the steps that led to it.
  SetBounds(&form, 0, 0, 250, 120);
  SetBounds(&form, 0, 0, 200, 100);
  EXPECT_EQ(Bounds(w), (TBounds{10, 10, 50, 20}));
  EXPECT_EQ(ExplicitBounds(w), (TBounds{10, 10, 50, 20}));
}

// Right anchored: the gap 200 - 60 = 140 is kept, so at 300 the left is 300 - 140 - 50 = 110. Left
// and right anchored: the width grows by 100 to 150. Bottom anchored: the top moves by 50 to 60.
// No anchors: the horizontal centre goes 35 -> 52.5, giving a left of 27.5, shown as 28. The
// vertical centre goes 20 -> 30, giving a top of 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorsOnResize,
    ::testing::Values(
        TAnchorCase{"LeftTop", {akLeft, akTop}, {10, 10, 50, 20}},
        TAnchorCase{"RightKeepsItsDistance", {akRight, akTop}, {110, 10, 50, 20}},
        TAnchorCase{"LeftRightStretches", {akLeft, akRight, akTop}, {10, 10, 150, 20}},
        TAnchorCase{"BottomKeepsItsDistance", {akLeft, akBottom}, {10, 60, 50, 20}},
        TAnchorCase{"TopBottomStretches", {akLeft, akTop, akBottom}, {10, 10, 50, 70}},
        TAnchorCase{"AllFourStretchBoth", {akLeft, akTop, akRight, akBottom}, {10, 10, 150, 70}},
        // Neither edge: the centre keeps its proportion (35 of 200 -> 52.5 of 300).
        TAnchorCase{"NoneKeepsTheCentre", {}, {28, 20, 50, 20}}),
    [](const auto& p) { return std::string(p.param.Name); });

// The right gap is taken when the bounds are set: 200 - 190 = 10, so at 300 the left is 250. After
// re-placing at 100 in the 300 wide form the gap is 160. Back at 200 wide, the left is 200 - 160 -
// 40 = 0.
TEST(Anchors, TheReferenceIsTheContainersSizeWhenTheBoundsWereSet) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 200, 100);
  auto* w = new QWidget(&form);
  SetAnchors(w, {akRight, akTop});
  SetBounds(w, 150, 10, 40, 20);
  SetBounds(&form, 0, 0, 300, 100);
  EXPECT_EQ(Left(w), 250);
  SetBounds(w, 100, 10, 40, 20);  // placed in the 300 wide container
  SetBounds(&form, 0, 0, 200, 100);
  EXPECT_EQ(Left(w), 0);
}

// Stretched to 400 the first child would be 250 wide, but its maximum of 80 holds and its left
// edge stays. The constraint on the right-anchored child keeps its right edge at 190, so its left
// is 130. At 400 its left is 330.
TEST(Anchors, ConstraintsLimitTheStretchAndKeepTheAnchoredEdge) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 200, 100);
  auto* stretch = new QWidget(&form);
  SetAnchors(stretch, {akLeft, akRight, akTop});
  SetConstraints(stretch, TSizeConstraints{0, 0, 80, 0});
  SetBounds(stretch, 10, 10, 50, 20);
  auto* right = new QWidget(&form);
  SetAnchors(right, {akRight, akTop});
  SetBounds(right, 100, 40, 90, 20);  // right edge 190
  SetConstraints(right, TSizeConstraints{0, 0, 60, 0});
  EXPECT_EQ(Bounds(right), (TBounds{130, 40, 60, 20}));
  SetBounds(&form, 0, 0, 400, 100);
  EXPECT_EQ(Bounds(stretch), (TBounds{10, 10, 80, 20}));
  EXPECT_EQ(Bounds(right), (TBounds{330, 40, 60, 20}));
}

// Geometry set through setGeometry becomes the explicit bounds. The right gap is 200 - 160 = 40,
// so at 300 the left is 220.
TEST(Anchors, GeometrySetThroughQtIsTakenOver) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 200, 100);
  auto* w = new QWidget(&form);
  SetAnchors(w, {akRight, akTop});
  w->setGeometry(120, 10, 40, 20);
  SetBounds(&form, 0, 0, 300, 100);
  EXPECT_EQ(Bounds(w), (TBounds{220, 10, 40, 20}));
}

// --- synchronous in nested containers, hidden or shown ---

TEST(NestedAlignment, HiddenFormsAreArrangedAtOnce) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 100, 100);
  auto* outer = new TPanel(&form);
  outer->SetBevelOuter(bvNone);
  SetAlign(outer, alClient);
  auto* inner = new TPanel(outer);
  inner->SetBevelOuter(bvNone);
  SetBounds(inner, 0, 0, 1, 40);
  SetAlign(inner, alBottom);
  // Resizing the hidden form passes down through the outer panel to the bottom-aligned inner one.
  SetBounds(&form, 0, 0, 400, 300);
  EXPECT_EQ(Bounds(outer), (TBounds{0, 0, 400, 300}));
  EXPECT_EQ(Bounds(inner), (TBounds{0, 260, 400, 40}));

  auto* button = new QWidget(inner);
  SetAnchors(button, {akRight, akTop});
  // The right gap is 400 - 395 = 5, so at 500 the left is 500 - 5 - 75 = 420.
  SetBounds(button, 320, 5, 75, 25);  // placed in the 400 wide panel
  SetBounds(&form, 0, 0, 500, 300);
  EXPECT_EQ(Bounds(inner), (TBounds{0, 260, 500, 40}));
  EXPECT_EQ(Bounds(button), (TBounds{420, 5, 75, 25}));
  EXPECT_FALSE(form.isVisible());
}

TEST(NestedAlignment, AShownFormFollowsQtResizing) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 300, 200);
  auto* panel = new TPanel(&form);
  panel->SetBevelOuter(bvNone);
  SetAlign(panel, alClient);
  auto* w = new QWidget(panel);
  SetAnchors(w, {akLeft, akTop, akRight, akBottom});
  SetBounds(w, 10, 10, 280, 180);
  form.show();
  // Resizing through Qt after show: the anchored child grows by 100 x 50, to 380 x 230.
  form.resize(400, 250);
  QApplication::processEvents();
  EXPECT_EQ(Bounds(panel), (TBounds{0, 0, 400, 250}));
  EXPECT_EQ(Bounds(w), (TBounds{10, 10, 380, 230}));
}

TEST(NestedAlignment, AddWidgetMakesAChildThatIsAligned) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 300, 200);
  auto* w = new QWidget;
  SetBounds(w, 0, 0, 1, 1);
  SetAlign(w, alClient);
  // addWidget reparents the widget to the form, and its client alignment takes effect at once.
  form.layout()->addWidget(w);
  EXPECT_EQ(w->parentWidget(), &form);
  EXPECT_EQ(Bounds(w), (TBounds{0, 0, 300, 200}));
}

}  // namespace
