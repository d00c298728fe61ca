// The splitter resizes its neighbour within MinSize and the room the client area leaves.

#include <gtest/gtest.h>

#include <QCursor>

#include <QWidget>
#include <limits>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclSplitter.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

struct TSplitterCase {
  const char* Name;
  TAlign Side;  // of the resized control and the splitter
  int Delta;    // drag, rightwards / downwards positive
  bool AutoSnap;
  int ClientMin;     // the alClient control's minimum in the resized direction (0 = none)
  int ExpectedSize;  // of the resized control
};

class SplitterDrag : public ::testing::TestWithParam<TSplitterCase> {};

// A 400 x 300 container: the resized control (100 wide or high) at its edge, the splitter (3)
// next to it, a client control in the rest.
TEST_P(SplitterDrag, ResizesTheNeighbourWithinTheLimits) {
  const TSplitterCase& c = GetParam();
  const bool horizontal = c.Side == alLeft || c.Side == alRight;
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* control = new QWidget(&form);
  SetBounds(control, 0, 0, 100, 100);
  SetAlign(control, c.Side);
  auto* splitter = new TSplitter(&form);
  SetAlign(splitter, c.Side);
  splitter->SetAutoSnap(c.AutoSnap);
  auto* client = new QWidget(&form);
  SetAlign(client, alClient);
  if (c.ClientMin > 0)
    SetConstraints(client, horizontal ? TSizeConstraints{c.ClientMin, 0, 0, 0}
                                      : TSizeConstraints{0, c.ClientMin, 0, 0});
  ASSERT_EQ(splitter->FindControl(), control);
  EXPECT_EQ(horizontal ? splitter->width() : splitter->height(), 3);

  int moved = 0;
  QObject::connect(splitter, &TSplitter::Moved, [&moved] { ++moved; });
  const int size = splitter->MoveBy(c.Delta);
  EXPECT_EQ(size, c.ExpectedSize);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(horizontal ? control->width() : control->height(), c.ExpectedSize);
  // The splitter sits beside the control, the client takes the rest.
  const int total = horizontal ? 400 : 300;
  const int clientExtent = horizontal ? client->width() : client->height();
  EXPECT_EQ(clientExtent, total - c.ExpectedSize - 3);
  switch (c.Side) {
    case alLeft:
      EXPECT_EQ(splitter->x(), c.ExpectedSize);
      break;
    case alRight:
      EXPECT_EQ(splitter->x(), 400 - c.ExpectedSize - 3);
      break;
    case alTop:
      EXPECT_EQ(splitter->y(), c.ExpectedSize);
      break;
    default:
      EXPECT_EQ(splitter->y(), 300 - c.ExpectedSize - 3);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitterDrag,
    ::testing::Values(TSplitterCase{"LeftWider", alLeft, 50, true, 0, 150},
                      TSplitterCase{"LeftNarrower", alLeft, -40, true, 0, 60},
                      // The client keeps MinSize (30): 400 - 3 - 30.
                      TSplitterCase{"LeftAtMost", alLeft, 1000, true, 0, 367},
                      TSplitterCase{"LeftClientMinimum", alLeft, 1000, true, 100, 297},
                      TSplitterCase{"LeftSnapsToNothing", alLeft, -80, true, 0, 0},
                      TSplitterCase{"LeftStopsAtMinSize", alLeft, -80, false, 0, 30},
                      TSplitterCase{"RightGrowsLeftwards", alRight, -50, true, 0, 150},
                      TSplitterCase{"TopTaller", alTop, 20, true, 0, 120},
                      TSplitterCase{"BottomGrowsUpwards", alBottom, -20, true, 0, 120},
                      TSplitterCase{"BottomAtMost", alBottom, -1000, true, 0, 267},
                      TSplitterCase{"HugeDragStopsAtTheLimit", alLeft,
                                    std::numeric_limits<int>::max(), true, 0, 367},
                      TSplitterCase{"HugeDragBackSnaps", alRight, std::numeric_limits<int>::max(),
                                    true, 0, 0}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Splitter, DefaultsAndOrientation) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* splitter = new TSplitter(&form);
  EXPECT_EQ(Align(splitter), alLeft);
  EXPECT_EQ(splitter->width(), 3);
  EXPECT_EQ(splitter->MinSize(), 30);
  EXPECT_TRUE(splitter->AutoSnap());
  EXPECT_EQ(splitter->cursor().shape(), Qt::SplitHCursor);
  // Nothing before it to resize.
  EXPECT_EQ(splitter->FindControl(), nullptr);
  EXPECT_EQ(splitter->MoveBy(10), -1);
  // Aligned top it lies across and keeps its thickness.
  SetAlign(splitter, alTop);
  EXPECT_EQ(splitter->cursor().shape(), Qt::SplitVCursor);
  EXPECT_EQ(Bounds(splitter), (TBounds{0, 0, 400, 3}));
}

TEST(Splitter, AnExplicitControlIsResizedInstead) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 400, 300);
  auto* report = new QWidget(&form);
  SetBounds(report, 0, 0, 1, 80);
  SetAlign(report, alBottom);
  auto* other = new QWidget(&form);
  SetBounds(other, 0, 0, 1, 10);
  SetAlign(other, alBottom);
  auto* splitter = new TSplitter(&form);
  SetAlign(splitter, alBottom);
  EXPECT_EQ(splitter->FindControl(), other);
  splitter->SetResizeControl(report);
  EXPECT_EQ(splitter->FindControl(), report);
  EXPECT_EQ(splitter->MoveBy(-20), 100);
  EXPECT_EQ(Bounds(report), (TBounds{0, 200, 400, 100}));
}

}  // namespace
