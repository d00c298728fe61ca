// The widget routines of the system information unit: emptying grid rows, copying a rendered
// window or the screen into a bitmap, suspending redrawing, the modifier keys, re-showing hints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTest>
#include <QWindow>

#include <string>
#include <vector>

#include "base/ui/SysInfoUi.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStringGrid.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/base/ui/dpi/DpiTestSupport.h"
#include "tests/support/PaintCounter.h"

namespace {

// --- ClearGridRows ---

struct TClearCase {
  // Name becomes the suffix of the instantiated test's name. RowCountAfter is the row count
  // ClearGridRows must leave: unchanged without Reset, and FixedRows + 1 in every Reset case (1
  // fixed of 6 gives 2, 0 fixed of 3 gives 1).
  const char* Name;
  int FixedRows;
  int RowCount;
  bool Reset;
  int RowCountAfter;
};

class ClearRows : public ::testing::TestWithParam<TClearCase> {};

TEST_P(ClearRows, EmptiesTheDataRows) {
  const TClearCase& c = GetParam();
  TStringGrid grid;
  grid.SetColCount(4);
  grid.SetRowCount(c.RowCount);
  grid.SetFixedRows(c.FixedRows);
  // Each cell gets "col/row", for example "2/0" in column 2 of row 0, so every kept cell can be
  // checked against its own original text.
  for (int r = 0; r < c.RowCount; ++r)
    for (int col = 0; col < 4; ++col)
      grid.SetCells(col, r, QStringLiteral("%1/%2").arg(col).arg(r));
  // A height is set only when a third data row exists. With 1 fixed row of 6, row 3 gets 40
  // pixels. With 1 fixed row of 2, 2 > 3 fails and no height is set.
  const bool tallRow = c.RowCount > c.FixedRows + 2;
  if (tallRow) grid.SetRowHeights(c.FixedRows + 2, 40);

  ClearGridRows(&grid, c.Reset);
  EXPECT_EQ(grid.RowCount(), c.RowCountAfter);
  EXPECT_EQ(grid.FixedRows(), c.FixedRows);
  EXPECT_EQ(grid.ColCount(), 4);
  // Fixed rows must keep their text and every data row must come back empty; the streamed column
  // and row name the failing cell.
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(grid.Cells(col, r),
                r < c.FixedRows ? QStringLiteral("%1/%2").arg(col).arg(r) : QString())
          << col << "," << r;
  // Heights are checked only when the row count is kept. After a reset such as 1 fixed of 6
  // leaving 2 rows, row 3 no longer exists.
  if (tallRow && !c.Reset) {
    EXPECT_EQ(grid.RowHeights(c.FixedRows + 2), 40);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClearRows,
                         ::testing::Values(TClearCase{"KeepRowCount", 1, 6, false, 6},
                                           TClearCase{"ResetRowCount", 1, 6, true, 2},
                                           TClearCase{"TwoFixedKeep", 2, 7, false, 7},
                                           TClearCase{"TwoFixedReset", 2, 7, true, 3},
                                           TClearCase{"OneDataRow", 1, 2, false, 2},
                                           TClearCase{"OneDataRowReset", 1, 2, true, 2},
                                           TClearCase{"NoFixedRows", 0, 3, true, 1}),
                         [](const auto& p) { return std::string(p.param.Name); });

// 2000 columns by 200000 rows are 400 million cells, of which only two are filled. No fixed rows
// are set here, yet the test expects row 0 to keep its text.
TEST(ClearRows, LargeGridsAreEmptiedAtOnce) {
  TStringGrid grid;
  grid.SetColCount(2000);
  grid.SetRowCount(200000);
  grid.SetCells(1999, 199999, QStringLiteral("x"));
  grid.SetCells(0, 0, QStringLiteral("Kopf"));
  ClearGridRows(&grid, false);
  EXPECT_EQ(grid.RowCount(), 200000);
  EXPECT_EQ(grid.Cells(1999, 199999), QString());
  EXPECT_EQ(grid.Cells(0, 0), QStringLiteral("Kopf"));
  // A null grid must simply return.
  ClearGridRows(nullptr, true);
}

// --- copying into bitmaps ---

// A red panel with a blue square at (10, 10), 20 x 20.
struct TRendered {
  // Square is created with Panel as its Qt parent, so destroying Panel also deletes it.
  TPanel Panel;
  TPanel* Square = new TPanel(&Panel);
  // The default position keeps the window away from the screen origin. ScreenArea passes (0, 0) on
  // purpose.
  explicit TRendered(QPoint At = QPoint(100, 60)) {
    Panel.setWindowFlags(Qt::FramelessWindowHint);
    Panel.SetBevelOuter(bvNone);
    SetColor(&Panel, clRed);
    Square->SetBevelOuter(bvNone);
    SetColor(Square, clBlue);
    SetBounds(Square, 10, 10, 20, 20);
    SetBounds(&Panel, At.x(), At.y(), 60, 40);
    // Showing the window and then processing events lets it be mapped and painted before any
    // pixels are read.
    Panel.show();
    QApplication::processEvents();
  }
};

TEST(CopyToBitmap, WindowAreaOneToOne) {
  TRendered r;
  QImage bitmap;
  // The rectangle is in window coordinates, so bitmap pixel (x, y) is window pixel (x + 5, y + 5).
  // The square covers 10..29, so bitmap (12, 12) maps to (17, 17), which is blue, and bitmap (28,
  // 12) maps to (33, 17), which lies past the square and is red.
  CopyWindowToBitmap(&r.Panel, &bitmap, QRect(5, 5, 30, 20));
  ASSERT_EQ(bitmap.size(), QSize(30, 20));
  EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
  // A pixel ratio of 1 lets PixelAt address device pixels directly, even in the scaled variant.
  EXPECT_EQ(bitmap.devicePixelRatio(), 1.0);
  EXPECT_EQ(PixelAt(bitmap, 1, 1), QColor(Qt::red));     // (6, 6)
  EXPECT_EQ(PixelAt(bitmap, 12, 12), QColor(Qt::blue));  // (17, 17)
  EXPECT_EQ(PixelAt(bitmap, 28, 12), QColor(Qt::red));   // (33, 17)
  EXPECT_EQ(PixelAt(bitmap, 12, 3), QColor(Qt::red));    // (17, 8)
}

TEST(CopyToBitmap, OutsideTheWindowIsBlack) {
  TRendered r;
  QImage bitmap;
  // The area 50..69 by 30..49 crosses the panel's right edge at 60 and its bottom edge at 40.
  // Pixels beyond those edges must come out black.
  CopyWindowToBitmap(&r.Panel, &bitmap, QRect(50, 30, 20, 20));
  ASSERT_EQ(bitmap.size(), QSize(20, 20));
  EXPECT_EQ(PixelAt(bitmap, 3, 3), QColor(Qt::red));     // (53, 33)
  EXPECT_EQ(PixelAt(bitmap, 15, 3), QColor(Qt::black));  // (65, 33)
  EXPECT_EQ(PixelAt(bitmap, 3, 15), QColor(Qt::black));  // (53, 45)
}

// A null window leaves the 3 x 3 green bitmap untouched. The null-bitmap calls only have to
// return. An empty rectangle leaves a null image.
TEST(CopyToBitmap, NothingWithoutBitmapOrWindow) {
  TRendered r;
  QImage bitmap = SolidImage(3, 3, Qt::green);
  CopyWindowToBitmap(nullptr, &bitmap, QRect(0, 0, 10, 10));
  EXPECT_EQ(bitmap.size(), QSize(3, 3));
  CopyWindowToBitmap(&r.Panel, nullptr, QRect(0, 0, 10, 10));
  CopyScreenToBitmap(nullptr, QRect(0, 0, 10, 10));
  CopyWindowToBitmap(&r.Panel, &bitmap, QRect());
  EXPECT_TRUE(bitmap.isNull());
}

TEST(CopyToBitmap, ScreenArea) {
  // At the screen's origin: the offscreen platform composes a scaled screen from the windows'
  // logical positions, which agree with the device positions only there.
  TRendered r(QPoint(0, 0));
  QImage bitmap;
  // The panel spans screen 0..59, so bitmap x 50 maps to 55 inside it and x 65 maps to 70 beyond
  // it. What lies there is unknown, so the test only checks that it is not red.
  CopyScreenToBitmap(&bitmap, QRect(5, 5, 70, 30));
  ASSERT_EQ(bitmap.size(), QSize(70, 30));
  EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
  EXPECT_EQ(PixelAt(bitmap, 2, 2), QColor(Qt::red));     // panel (7, 7)
  EXPECT_EQ(PixelAt(bitmap, 15, 15), QColor(Qt::blue));  // panel (20, 20)
  EXPECT_EQ(PixelAt(bitmap, 50, 15), QColor(Qt::red));   // panel (55, 20)
  EXPECT_NE(PixelAt(bitmap, 65, 15), QColor(Qt::red));   // right of the panel
}

// --- redrawing ---

TEST(LockControl, SuspendsAndRedrawsWithChildren) {
  TRendered r;
  TPaintCounter counter;
  // The filter counts paint events arriving at the child square.
  r.Square->installEventFilter(&counter);

  LockControl(&r.Panel, true, false);
  EXPECT_FALSE(r.Panel.updatesEnabled());
  EXPECT_FALSE(r.Square->updatesEnabled());
  // Unlocking without the redraw flag re-enables updates on the panel and its child but must not
  // paint anything.
  LockControl(&r.Panel, false, false);
  EXPECT_TRUE(r.Panel.updatesEnabled());
  EXPECT_TRUE(r.Square->updatesEnabled());
  EXPECT_EQ(counter.Paints, 0);

  LockControl(&r.Panel, true, false);
  // With the redraw flag set, the child must have painted at least once by the time the call
  // returns.
  LockControl(&r.Panel, false, true);
  EXPECT_TRUE(r.Square->updatesEnabled());
  EXPECT_GE(counter.Paints, 1);  // repainted before LockControl returned
  LockControl(nullptr, true, true);
}

// --- keys ---

struct TKeyCase {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifier Modifier;
  // Query is the modifier getter that must report this key.
  bool (*Query)();
};

class ModifierKeys : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(ModifierKeys, DownWhilePressed) {
  const TKeyCase& c = GetParam();
  TRendered r;
  // The panel has a native window only because TRendered showed it; the key events go to that
  // window.
  QWindow* window = r.Panel.windowHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(c.Query());
  QTest::keyPress(window, c.Key, c.Modifier);
  EXPECT_TRUE(c.Query());
  // Only the pressed modifier may report down; the other two getters must stay false.
  for (bool (*other)() : {&IsCtrlDown, &IsShiftDown, &IsAltDown})
    if (other != c.Query) {
      EXPECT_FALSE(other());
    }
  // Releasing with no modifiers must clear the state the press set.
  QTest::keyRelease(window, c.Key, Qt::NoModifier);
  EXPECT_FALSE(c.Query());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ModifierKeys,
    ::testing::Values(TKeyCase{"Ctrl", Qt::Key_Control, Qt::ControlModifier, &IsCtrlDown},
                      TKeyCase{"Shift", Qt::Key_Shift, Qt::ShiftModifier, &IsShiftDown},
                      TKeyCase{"Alt", Qt::Key_Alt, Qt::AltModifier, &IsAltDown}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- hints ---

std::vector<std::pair<QWidget*, QPoint>> gHintCalls;

// The hook is a plain function pointer, so the calls are recorded in a global vector.
void RecordHint(QWidget* Control, const QPoint& ClientPos) {
  gHintCalls.emplace_back(Control, ClientPos);
}

TEST(RefreshControlHint, ShowsTheHintAgainThroughTheHook) {
  // The vector outlives each test, so it is emptied before use.
  gHintCalls.clear();
  QWidget form;
  auto* withHint = new QWidget(&form);
  SetHint(withHint, QStringLiteral("Spaltenbreite automatisch: an/aus"));
  SetShowHint(withHint, false);
  auto* withoutHint = new QWidget(&form);
  SetShowHint(withoutHint, false);

  // Without the hint window nothing is shown, but the hint is switched on again.
  RefreshControlHint(withHint);
  // Without a hook nothing is shown, yet the show-hint flag is on again afterwards.
  EXPECT_TRUE(ShowHint(withHint));
  EXPECT_TRUE(gHintCalls.empty());

  // SetRefreshHintHook returns the hook it replaces. Setting it back below returns RecordHint,
  // which proves the hook stayed installed throughout.
  const TRefreshHintHook previous = SetRefreshHintHook(&RecordHint);
  // The flag is switched off again so this run must turn it back on.
  SetShowHint(withHint, false);
  RefreshControlHint(withHint);
  RefreshControlHint(withoutHint);
  RefreshControlHint(nullptr);
  EXPECT_EQ(SetRefreshHintHook(previous), &RecordHint);

  EXPECT_TRUE(ShowHint(withHint));
  EXPECT_FALSE(ShowHint(withoutHint));  // no hint text: nothing happens
  // Only the control that has hint text reaches the hook, with client position (1, 0). The control
  // without text and the null control produce no call.
  ASSERT_EQ(gHintCalls.size(), 1u);
  EXPECT_EQ(gHintCalls[0].first, withHint);
  EXPECT_EQ(gHintCalls[0].second, QPoint(1, 0));
}

}  // namespace
