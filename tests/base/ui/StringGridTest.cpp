// The string grid's classic cell API over its table view.

#include <gtest/gtest.h>

#include <QHeaderView>

#include <limits>
#include <memory>

#include "base/ui/VclComponents.h"
#include "base/ui/VclStringGrid.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// Gives each cell a text naming its own place, e.g. Mark(2, 3) is "2/3", so a value read back
// shows which cell it was written to.
QString Mark(int c, int r) {
  return QStringLiteral("%1/%2").arg(c).arg(r);
}

// Walks every grid row, row 0 included, so while a fixed row exists the row-0 marks land in the
// horizontal header. SetCells takes the column first.
void Fill(TStringGrid& g) {
  for (int r = 0; r < g.RowCount(); ++r)
    for (int c = 0; c < g.ColCount(); ++c)
      g.SetCells(c, r, Mark(c, r));
}

TEST(StringGrid, StartsWithTheClassicDefaults) {
  TStringGrid g;
  EXPECT_EQ(g.ColCount(), 5);
  EXPECT_EQ(g.RowCount(), 5);
  EXPECT_EQ(g.FixedCols(), 1);
  EXPECT_EQ(g.FixedRows(), 1);
  EXPECT_EQ(g.DefaultColWidth(), 64);
  EXPECT_EQ(g.DefaultRowHeight(), 24);
  EXPECT_EQ(g.ColWidths(3), 64);
  EXPECT_EQ(g.RowHeights(0), 24);
  EXPECT_EQ(g.RowHeights(4), 24);
  EXPECT_EQ(g.Options(), kDefaultGridOptions);
  EXPECT_EQ(g.model()->rowCount(), 4);  // row 0 is the header
  // The model has as many columns as ColCount, so the fixed column stays model column 0; only the
  // fixed row moves out of the model.
  EXPECT_EQ(g.model()->columnCount(), 5);
  EXPECT_FALSE(g.horizontalHeader()->isHidden());
  EXPECT_TRUE(g.verticalHeader()->isHidden());
  EXPECT_EQ(Color(&g), clWindow);
}

TEST(StringGrid, CellsAreColumnFirstAndRowZeroIsTheHeader) {
  TStringGrid g;
  Fill(g);
  EXPECT_EQ(g.Cells(2, 3), QStringLiteral("2/3"));
  // Grid cell (2, 0) is header section 2, and grid row 1 is model row 0.
  EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("2/0"));
  EXPECT_EQ(g.model()->index(0, 2).data().toString(), QStringLiteral("2/1"));
  // Model rows are grid rows minus one here: grid (2, 3) is model row 2, column 2. Header cells
  // have no model index, so row 0 gives an invalid one.
  EXPECT_EQ(g.CellIndex(2, 3), g.model()->index(2, 2));
  EXPECT_FALSE(g.CellIndex(2, 0).isValid());
  g.SetCells(4, 0, QStringLiteral(" Version"));
  EXPECT_EQ(g.model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral(" Version"));
}

TEST(StringGrid, RowsAndColsHelpers) {
  TStringGrid g;
  Fill(g);
  EXPECT_EQ(g.Rows(2), (QStringList{"0/2", "1/2", "2/2", "3/2", "4/2"}));
  EXPECT_EQ(g.Cols(1), (QStringList{"1/0", "1/1", "1/2", "1/3", "1/4"}));
  // Two values for a row of five columns: the three remaining cells are emptied, not left as they
  // were.
  g.SetRows(2, {"a", "b"});
  EXPECT_EQ(g.Rows(2), (QStringList{"a", "b", "", "", ""}));
  // Six values for a column of five rows: the sixth is dropped.
  g.SetCols(4, {"h", "1", "2", "3", "4", "too many"});
  EXPECT_EQ(g.Cols(4), (QStringList{"h", "1", "2", "3", "4"}));
}

TEST(StringGrid, OutsideTheGridReadsNothingAndWritesNothing) {
  TStringGrid g;
  Fill(g);
  // Each pair lies one step outside the 5 x 5 grid on one side.
  for (auto [c, r] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{5, 0}, std::pair{0, 5}}) {
    EXPECT_EQ(g.Cells(c, r), QString());
    g.SetCells(c, r, QStringLiteral("x"));
  }
  EXPECT_EQ(g.ColWidths(-1), 0);
  EXPECT_EQ(g.ColWidths(5), 0);
  EXPECT_EQ(g.RowHeights(-1), 0);
  EXPECT_EQ(g.RowHeights(5), 0);
  g.SetColWidths(9, 100);
  g.SetRowHeights(-1, 100);
  EXPECT_TRUE(g.Rows(7).isEmpty());
  EXPECT_TRUE(g.Cols(-2).isEmpty());
  // Nothing inside changed, and nothing was kept outside for later.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(g.Cells(c, r), Mark(c, r));
  // Growing to 6 x 6 shows that the writes to (0, 5) and (5, 0) above were not stored for later.
  g.SetRowCount(6);
  g.SetColCount(6);
  EXPECT_EQ(g.Cells(0, 5), QString());
  EXPECT_EQ(g.Cells(5, 0), QString());
}

TEST(StringGrid, WidthsAndHeightsInLogicalPixels) {
  TStringGrid g;
  g.SetColWidths(0, 10);  // narrower than any style's minimum
  g.SetColWidths(1, 200);
  g.SetColWidths(2, 0);
  g.SetRowHeights(0, 18);
  g.SetRowHeights(2, 18);
  g.SetRowHeights(3, 40);
  EXPECT_EQ(g.ColWidths(0), 10);
  EXPECT_EQ(g.columnWidth(0), 10);
  EXPECT_EQ(g.ColWidths(1), 200);
  EXPECT_EQ(g.ColWidths(2), 0);
  EXPECT_EQ(g.RowHeights(0), 18);
  // While a fixed row exists, the height of row 0 is the header's height.
  EXPECT_EQ(g.horizontalHeader()->height(), 18);
  EXPECT_EQ(g.RowHeights(2), 18);
  // Grid row 2 is view row 1, because row 0 is the header.
  EXPECT_EQ(g.rowHeight(1), 18);
  EXPECT_EQ(g.RowHeights(3), 40);

  // A new default replaces every earlier single width, e.g. column 1's 200 becomes 50.
  g.SetDefaultColWidth(50);
  for (int c = 0; c < g.ColCount(); ++c)
    EXPECT_EQ(g.ColWidths(c), 50);
  g.SetDefaultRowHeight(18);
  for (int r = 0; r < g.RowCount(); ++r)
    EXPECT_EQ(g.RowHeights(r), 18);
}

struct TResizeCase {
  const char* Name;
  int Cols;
  int Rows;
};

class GridResize : public ::testing::TestWithParam<TResizeCase> {};

// From 5 x 5 with marked cells and distinct widths to another size and back.
TEST_P(GridResize, KeepsTheCellsAndWidthsThatRemain) {
  TStringGrid g;
  Fill(g);
  // Widths 20 to 24 differ per column, so a lost or shifted width would show.
  for (int c = 0; c < 5; ++c)
    g.SetColWidths(c, 20 + c);
  g.SetColCount(GetParam().Cols);
  g.SetRowCount(GetParam().Rows);
  EXPECT_EQ(g.ColCount(), GetParam().Cols);
  EXPECT_EQ(g.RowCount(), GetParam().Rows);
  EXPECT_EQ(g.model()->columnCount(), GetParam().Cols);
  // One model row fewer while a fixed row exists. With a single row, FixedRows has to fall to 0
  // (it stays below RowCount), so the model keeps that row.
  EXPECT_EQ(g.model()->rowCount(), GetParam().Rows - (g.FixedRows() > 0 ? 1 : 0));
  for (int r = 0; r < GetParam().Rows; ++r)
    for (int c = 0; c < GetParam().Cols; ++c)
      EXPECT_EQ(g.Cells(c, r), (c < 5 && r < 5) ? Mark(c, r) : QString()) << c << "," << r;
  for (int c = 0; c < GetParam().Cols; ++c)
    EXPECT_EQ(g.ColWidths(c), c < 5 ? 20 + c : g.DefaultColWidth());
  // Growing again brings empty cells, not the old ones.
  g.SetColCount(7);
  g.SetRowCount(7);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) {
      // Cells cut off by the shrink are gone: after "Shrink" (3 x 2), growing to 7 x 7 keeps only
      // c < 3 and r < 2.
      const bool kept = c < std::min(5, GetParam().Cols) && r < std::min(5, GetParam().Rows);
      EXPECT_EQ(g.Cells(c, r), kept ? Mark(c, r) : QString()) << c << "," << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridResize,
                         ::testing::Values(TResizeCase{"Grow", 8, 9}, TResizeCase{"Shrink", 3, 2},
                                           TResizeCase{"MoreColsFewerRows", 6, 3},
                                           TResizeCase{"OneRowLeavesNoFixedRow", 5, 1},
                                           TResizeCase{"Empty", 0, 0}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(StringGrid, FixedRowsAndCols) {
  TStringGrid g;
  Fill(g);
  g.SetColWidths(1, 33);
  g.SetRowHeights(0, 30);
  g.SetRowHeights(1, 20);
  // Without a fixed row there is no header; row 0 is an ordinary row with its size.
  g.SetFixedRows(0);
  EXPECT_TRUE(g.horizontalHeader()->isHidden());
  EXPECT_EQ(g.model()->rowCount(), 5);
  // Model row 0 is now grid row 0, so it holds "1/0".
  EXPECT_EQ(g.model()->index(0, 1).data().toString(), QStringLiteral("1/0"));
  EXPECT_EQ(g.ColWidths(1), 33);
  EXPECT_EQ(g.RowHeights(0), 30);
  EXPECT_EQ(g.RowHeights(1), 20);
  g.SetFixedRows(1);
  EXPECT_FALSE(g.horizontalHeader()->isHidden());
  // The row-0 marks go back into the header, and the sizes set while there was no header stay.
  EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("1/0"));
  EXPECT_EQ(g.RowHeights(0), 30);
  EXPECT_EQ(g.RowHeights(1), 20);

  // Fixed cells cannot be selected; FixedRows and FixedCols stay below the counts.
  g.SetFixedRows(2);
  const QAbstractItemModel* m = g.model();
  EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsSelectable);  // grid row 1
  EXPECT_TRUE(m->flags(m->index(1, 2)) & Qt::ItemIsSelectable);
  EXPECT_FALSE(m->flags(m->index(1, 0)) & Qt::ItemIsSelectable);  // fixed column
  // Fixed cells get a background through BackgroundRole; ordinary cells return none.
  EXPECT_TRUE(m->index(1, 0).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(m->index(1, 2).data(Qt::BackgroundRole).isValid());
  g.SetFixedRows(10);
  // 10 is limited to RowCount minus one, 5 - 1 = 4, leaving one non-fixed row; the same holds for
  // columns.
  EXPECT_EQ(g.FixedRows(), 4);
  g.SetFixedCols(10);
  EXPECT_EQ(g.FixedCols(), 4);
}

TEST(StringGrid, CurrentCellAndOptions) {
  TStringGrid g;
  // The current cell starts at the first non-fixed cell, (1, 1).
  EXPECT_EQ(g.Col(), 1);
  EXPECT_EQ(g.Row(), 1);
  g.SetRow(3);
  g.SetCol(2);
  EXPECT_EQ(g.Row(), 3);
  EXPECT_EQ(g.Col(), 2);
  g.SetCol(0);  // fixed
  // The move onto the fixed column is refused, and Col stays 2.
  EXPECT_EQ(g.Col(), 2);

  const QModelIndex cell = g.CellIndex(2, 2);
  EXPECT_FALSE(g.model()->flags(cell) & Qt::ItemIsEditable);
  // goEditing makes cells editable, goRowSelect makes selection work by rows, and goColSizing
  // makes the header sections resizable by the user.
  g.SetOptions(kDefaultGridOptions | goEditing | goRowSelect | goColSizing);
  EXPECT_TRUE(g.model()->flags(cell) & Qt::ItemIsEditable);
  EXPECT_EQ(g.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(g.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  // An edit through the model shows up in Cells.
  g.model()->setData(cell, QStringLiteral("typed"));
  EXPECT_EQ(g.Cells(2, 2), QStringLiteral("typed"));
  // Options 0 also remove the grid lines and fix the column sizes.
  g.SetOptions(0);
  EXPECT_FALSE(g.showGrid());
  EXPECT_EQ(g.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

TEST(StringGrid, OddCountsAreLimited) {
  TStringGrid g;
  // A negative count is taken as 0.
  g.SetColCount(-3);
  EXPECT_EQ(g.ColCount(), 0);
  g.SetColCount(3);
  // A count above kMaxGridCount is capped at kMaxGridCount.
  g.SetRowCount(std::numeric_limits<int>::max());
  EXPECT_EQ(g.RowCount(), kMaxGridCount);
  g.SetCells(2, kMaxGridCount - 1, QStringLiteral("last"));
  EXPECT_EQ(g.Cells(2, kMaxGridCount - 1), QStringLiteral("last"));
  g.SetRowHeights(kMaxGridCount - 1, 40);
  g.SetFixedRows(0);  // row 0 leaves the header: the model starts anew
  EXPECT_EQ(g.model()->rowCount(), kMaxGridCount);
  // The row height set before the model was rebuilt is kept.
  EXPECT_EQ(g.RowHeights(kMaxGridCount - 1), 40);
  // Shrinking to 2 rows drops the last row's text, and growing back gives an empty cell there.
  g.SetRowCount(2);
  EXPECT_EQ(g.Cells(2, kMaxGridCount - 1), QString());
  g.SetRowCount(kMaxGridCount);
  EXPECT_EQ(g.Cells(2, kMaxGridCount - 1), QString());
}

TEST(StringGrid, ItsPartsAreInternal) {
  TStringGrid g;
  // The headers, model and viewport are marked internal; the grid itself is not.
  EXPECT_TRUE(IsInternal(g.horizontalHeader()));
  EXPECT_TRUE(IsInternal(g.verticalHeader()));
  EXPECT_TRUE(IsInternal(g.model()));
  EXPECT_TRUE(IsInternal(g.viewport()));
  EXPECT_FALSE(IsInternal(&g));
  // bsNone removes the frame, mapping to QFrame::NoFrame.
  g.SetBorderStyle(bsNone);
  EXPECT_EQ(g.BorderStyle(), bsNone);
  EXPECT_EQ(g.frameShape(), QFrame::NoFrame);
}

}  // namespace
