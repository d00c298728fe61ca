/*
 * Keeps a grid's texts in a sparse map keyed by (row, column) and shows them through
 * TStringGridModel, a table model that reads the grid's fields directly as a friend. While any row
 * is fixed, row 0 goes to the horizontal header instead of the model, so every conversion between
 * grid and model rows adds or subtracts HeaderRows(). Count changes are wrapped in the model's
 * insert or remove calls, and fixed-cell changes go through AllChanged. A change in whether a
 * header exists resets the model, after which widths and heights are set again. The header row's
 * height lives in FHeaderHeight, all other sizes in the view's headers.
 */
#include "base/ui/VclStringGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>

#include <algorithm>

#include "base/ui/VclComponents.h"

// The grid's cells as a table model: grid row 0 is the header while the grid has a fixed row, so
// model row r is grid row r + HeaderRows().
class TStringGridModel : public QAbstractTableModel {
 public:
  explicit TStringGridModel(TStringGrid* Grid) : QAbstractTableModel(Grid), FGrid(Grid) {}

  int rowCount(const QModelIndex& Parent) const override {
    // E.g. 5 grid rows with a fixed row give 4 model rows; without fixed rows, all 5.
    return Parent.isValid() ? 0 : FGrid->FRowCount - FGrid->HeaderRows();
  }
  int columnCount(const QModelIndex& Parent) const override {
    return Parent.isValid() ? 0 : FGrid->FColCount;
  }

  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid()) return {};
    const int row = Index.row() + FGrid->HeaderRows();
    const int col = Index.column();
    switch (Role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return FGrid->Cell(col, row);
      case Qt::BackgroundRole:
        // Fixed columns, and fixed rows below the header, get the fixed colour; other cells keep
        // the view's background.
        if (IsFixed(col, row)) return ColorToQColor(FGrid->FFixedColor);
        return {};
      default:
        return {};
    }
  }

  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    // Header text comes only from grid row 0, and only while that row is the header.
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || FGrid->HeaderRows() == 0 ||
        Section < 0 || Section >= FGrid->FColCount)
      return {};
    return FGrid->Cell(Section, 0);
  }

  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    if (!Index.isValid()) return Qt::NoItemFlags;
    // Fixed cells stay enabled but cannot be selected or edited.
    if (IsFixed(Index.column(), Index.row() + FGrid->HeaderRows())) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FGrid->FOptions & goEditing) f |= Qt::ItemIsEditable;
    return f;
  }

  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
    if (!Index.isValid() || Role != Qt::EditRole) return false;
    // Goes through SetCells, which drops empty texts and emits dataChanged itself.
    FGrid->SetCells(Index.column(), Index.row() + FGrid->HeaderRows(), Value.toString());
    return true;
  }

  bool IsFixed(int ACol, int ARow) const {
    // Takes a grid row, not a model row.
    return ACol < FGrid->FFixedCols || ARow < FGrid->FFixedRows;
  }

  // The grid changes its cells through these.
  using QAbstractTableModel::beginInsertColumns;
  using QAbstractTableModel::beginInsertRows;
  using QAbstractTableModel::beginRemoveColumns;
  using QAbstractTableModel::beginRemoveRows;
  using QAbstractTableModel::beginResetModel;
  using QAbstractTableModel::endInsertColumns;
  using QAbstractTableModel::endInsertRows;
  using QAbstractTableModel::endRemoveColumns;
  using QAbstractTableModel::endRemoveRows;
  using QAbstractTableModel::endResetModel;

  // Signals every cell and header section as changed so colours and flags are read again; nothing
  // is emitted for an empty grid.
  void AllChanged() {
    if (rowCount({}) > 0 && columnCount({}) > 0)
      Q_EMIT dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
    if (FGrid->FColCount > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, FGrid->FColCount - 1);
  }

 private:
  TStringGrid* FGrid;
};

TStringGrid::TStringGrid(QWidget* Parent) : QTableView(Parent) {
  // Set before the model is created so it reports 5 x 5 from the start.
  FColCount = 5;
  FRowCount = 5;
  FModel = new TStringGridModel(this);
  setModel(FModel);

  QHeaderView* top = horizontalHeader();
  QHeaderView* side = verticalHeader();
  // Rows get no side labels; only the top header, for row 0, is shown.
  side->hide();
  // The grid's sizes are what it is told; no minimum of the style's.
  top->setMinimumSectionSize(0);
  side->setMinimumSectionSize(0);
  top->setDefaultSectionSize(FDefaultColWidth);
  side->setDefaultSectionSize(FDefaultRowHeight);
  side->setSectionResizeMode(QHeaderView::Fixed);
  top->setHighlightSections(false);
  top->setSectionsClickable(false);
  top->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  top->setStretchLastSection(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  // The header row starts at the default row height.
  FHeaderHeight = FDefaultRowHeight;
  ApplyHeader();
  ApplyOptions();

  // Headers, scroll bars, viewport, model and delegates are parts of the grid.
  MarkInternalChildren(this);
  SetColor(this, clWindow);
  SetBounds(this, 0, 0, 320, 120);
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::ApplyHeader() {
  QHeaderView* top = horizontalHeader();
  top->setVisible(HeaderRows() > 0);
  // A fixed height makes the header row exactly as high as RowHeights and SetRowHeights report.
  top->setFixedHeight(FHeaderHeight);
}

// goRowSelect selects whole rows, goRangeSelect allows a contiguous range, goColSizing lets the
// user drag column widths, goEditing enables the edit triggers, either line flag shows grid lines
// and goTabs moves between cells with Tab.
void TStringGrid::ApplyOptions() {
  setSelectionBehavior((FOptions & goRowSelect) ? SelectRows : SelectItems);
  setSelectionMode((FOptions & goRangeSelect) ? ContiguousSelection : SingleSelection);
  horizontalHeader()->setSectionResizeMode((FOptions & goColSizing) ? QHeaderView::Interactive
                                                                    : QHeaderView::Fixed);
  setEditTriggers((FOptions & goEditing)
                      ? (DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked)
                      : NoEditTriggers);
  setShowGrid((FOptions & (goVertLine | goHorzLine)) != 0);
  setTabKeyNavigation((FOptions & goTabs) != 0);
}

int TStringGrid::ColCount() const {
  return FColCount;
}

int TStringGrid::RowCount() const {
  return FRowCount;
}

const QString& TStringGrid::Cell(int ACol, int ARow) const {
  // Absent cells yield a reference to one shared empty string, so no QString is built per lookup.
  static const QString kEmpty;
  const auto it = FCells.find({ARow, ACol});
  return it == FCells.end() ? kEmpty : it->second;
}

void TStringGrid::DropCells(int Cols, int Rows) {
  for (auto it = FCells.begin(); it != FCells.end();) {
    // Keys are (row, col): drops every entry in a row at or past Rows or in a column at or past
    // Cols.
    if (it->first.first >= Rows || it->first.second >= Cols) {
      it = FCells.erase(it);
    } else {
      ++it;
    }
  }
}

void TStringGrid::SetColCount(int Value) {
  Value = std::clamp(Value, 0, kMaxGridCount);
  const int old = FColCount;
  if (Value == old) return;
  if (Value > old) {
    // E.g. growing from 5 to 7 columns inserts columns 5 and 6.
    FModel->beginInsertColumns({}, old, Value - 1);
    FColCount = Value;
    FModel->endInsertColumns();  // new sections take the default width
  } else {
    FModel->beginRemoveColumns({}, Value, old - 1);
    FColCount = Value;
    // Texts are dropped between begin and end so the removed columns' data goes with them.
    DropCells(FColCount, FRowCount);
    FModel->endRemoveColumns();
  }
  // Keeps at least one column not fixed: 5 columns with FixedCols 1 cut to 1 give FixedCols 0; for
  // 0 columns, SetFixedCols(-1) clamps to 0.
  if (FFixedCols > std::max(Value - 1, 0)) SetFixedCols(Value - 1);
}

void TStringGrid::SetRowCount(int Value) {
  Value = std::clamp(Value, 0, kMaxGridCount);
  const int old = RowCount();
  if (Value == old) return;
  // There is always a row that is not fixed, unless there is none at all.
  const int fixed = std::min(FFixedRows, std::max(Value - 1, 0));
  // Done before the count changes, because it may reset the model and change HeaderRows, on which
  // the ranges below depend. E.g. 5 rows with one fixed cut to 1: fixed becomes 0, the header
  // goes, h is 0 and model rows 1 to 4 are removed.
  if (fixed != FFixedRows) SetFixedRows(fixed);
  const int h = HeaderRows();
  if (Value > old) {
    // Model rows are grid rows less h: growing from 5 to 8 with a header inserts model rows 4 to
    // 6.
    FModel->beginInsertRows({}, old - h, Value - h - 1);
    FRowCount = Value;
    FModel->endInsertRows();  // new sections take the default height
  } else {
    FModel->beginRemoveRows({}, Value - h, old - h - 1);
    FRowCount = Value;
    DropCells(FColCount, FRowCount);
    FModel->endRemoveRows();
  }
}

void TStringGrid::SetFixedCols(int Value) {
  // The upper bound keeps one column not fixed.
  Value = std::clamp(Value, 0, std::max(FColCount - 1, 0));
  if (Value == FFixedCols) return;
  FFixedCols = Value;
  FModel->AllChanged();
}

void TStringGrid::SetFixedRows(int Value) {
  Value = std::clamp(Value, 0, std::max(RowCount() - 1, 0));
  if (Value == FFixedRows) return;
  // While the header row stays present, or stays absent, only colours and flags change, so
  // AllChanged suffices.
  if ((Value > 0) == (FFixedRows > 0)) {
    FFixedRows = Value;
    FModel->AllChanged();
    return;
  }
  // Row 0 moves between the header and the table: the model starts anew, the sizes stay (only
  // those that are not the default need setting again).
  std::vector<std::pair<int, int>> widths, heights;
  for (int c = 0; c < FColCount; ++c)
    if (ColWidths(c) != FDefaultColWidth) widths.emplace_back(c, ColWidths(c));
  for (int r = 0; r < FRowCount; ++r)
    if (RowHeights(r) != FDefaultRowHeight) heights.emplace_back(r, RowHeights(r));
  // Row 0's height, whether from the header or the table, becomes the new header height.
  const int row0 = FRowCount > 0 ? RowHeights(0) : FDefaultRowHeight;
  FModel->beginResetModel();
  FFixedRows = Value;
  FModel->endResetModel();
  // Columns keep their indices across the header shift, so widths go back where they were.
  for (auto [c, w] : widths)
    horizontalHeader()->resizeSection(c, w);
  const int h = HeaderRows();
  for (auto [r, height] : heights)
    if (r >= h) verticalHeader()->resizeSection(r - h, height);
  FHeaderHeight = row0;
  ApplyHeader();
}

QString TStringGrid::Cells(int ACol, int ARow) const {
  if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= RowCount()) return {};
  return Cell(ACol, ARow);
}

void TStringGrid::SetCells(int ACol, int ARow, const QString& Value) {
  if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= RowCount()) return;
  // An empty text removes the entry, so only cells with text occupy the map.
  if (Value.isEmpty()) {
    FCells.erase({ARow, ACol});
  } else {
    FCells[{ARow, ACol}] = Value;
  }
  // A header cell is not in the model, so its change is signalled as header data.
  if (ARow < HeaderRows()) {
    Q_EMIT FModel->headerDataChanged(Qt::Horizontal, ACol, ACol);
  } else {
    const QModelIndex i = FModel->index(ARow - HeaderRows(), ACol);
    Q_EMIT FModel->dataChanged(i, i);
  }
}

QStringList TStringGrid::Rows(int ARow) const {
  QStringList result;
  if (ARow < 0 || ARow >= RowCount()) return result;
  for (int c = 0; c < FColCount; ++c)
    result.append(Cell(c, ARow));
  return result;
}

void TStringGrid::SetRows(int ARow, const QStringList& Value) {
  if (ARow < 0 || ARow >= RowCount()) return;
  for (int c = 0; c < FColCount; ++c)
    SetCells(c, ARow, c < Value.size() ? Value[c] : QString());
}

QStringList TStringGrid::Cols(int ACol) const {
  QStringList result;
  if (ACol < 0 || ACol >= FColCount) return result;
  for (int r = 0; r < FRowCount; ++r)
    result.append(Cell(ACol, r));
  return result;
}

void TStringGrid::SetCols(int ACol, const QStringList& Value) {
  if (ACol < 0 || ACol >= FColCount) return;
  for (int r = 0; r < RowCount(); ++r)
    SetCells(ACol, r, r < Value.size() ? Value[r] : QString());
}

int TStringGrid::ColWidths(int ACol) const {
  if (ACol < 0 || ACol >= FColCount) return 0;
  return horizontalHeader()->sectionSize(ACol);
}

void TStringGrid::SetColWidths(int ACol, int Width) {
  if (ACol < 0 || ACol >= FColCount) return;
  horizontalHeader()->resizeSection(ACol, std::max(Width, 0));
}

int TStringGrid::RowHeights(int ARow) const {
  if (ARow < 0 || ARow >= RowCount()) return 0;
  // The header row's height is kept by the grid, not by the vertical header.
  if (ARow < HeaderRows()) return FHeaderHeight;
  return verticalHeader()->sectionSize(ARow - HeaderRows());
}

void TStringGrid::SetRowHeights(int ARow, int Height) {
  if (ARow < 0 || ARow >= RowCount()) return;
  Height = std::max(Height, 0);
  if (ARow < HeaderRows()) {
    FHeaderHeight = Height;
    ApplyHeader();
  } else {
    verticalHeader()->resizeSection(ARow - HeaderRows(), Height);
  }
}

void TStringGrid::SetDefaultColWidth(int Value) {
  FDefaultColWidth = std::max(Value, 0);
  horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);  // resizes every column
}

void TStringGrid::SetDefaultRowHeight(int Value) {
  FDefaultRowHeight = std::max(Value, 0);
  verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);  // resizes every row
  // The header row follows the default too, replacing any height set for row 0.
  FHeaderHeight = FDefaultRowHeight;
  ApplyHeader();
}

QModelIndex TStringGrid::CellIndex(int ACol, int ARow) const {
  // The header row has no model index.
  if (ACol < 0 || ACol >= FColCount || ARow < HeaderRows() || ARow >= RowCount()) return {};
  return FModel->index(ARow - HeaderRows(), ACol);
}

int TStringGrid::Col() const {
  const QModelIndex i = currentIndex();
  // With no current cell, the first column that is not fixed.
  return i.isValid() ? i.column() : FFixedCols;
}

int TStringGrid::Row() const {
  const QModelIndex i = currentIndex();
  // Converts the model row back to a grid row; with no current cell, gives the first row that is
  // not fixed.
  return i.isValid() ? i.row() + HeaderRows() : FFixedRows;
}

void TStringGrid::SetCol(int Value) {
  // Fixed columns and those past the end are refused; the row stays the current one.
  if (Value < FFixedCols || Value >= FColCount) return;
  const QModelIndex i = CellIndex(Value, Row());
  if (i.isValid()) setCurrentIndex(i);
}

void TStringGrid::SetRow(int Value) {
  if (Value < FFixedRows || Value >= RowCount()) return;
  const QModelIndex i = CellIndex(Col(), Value);
  if (i.isValid()) setCurrentIndex(i);
}

void TStringGrid::SetOptions(TGridOptions Value) {
  FOptions = Value;
  ApplyOptions();
}

TBorderStyle TStringGrid::BorderStyle() const {
  return frameShape() == QFrame::NoFrame ? bsNone : bsSingle;
}

void TStringGrid::SetBorderStyle(TBorderStyle Value) {
  // Any value other than bsNone gets a sunken styled panel, which BorderStyle reads back as
  // bsSingle.
  setFrameStyle(Value == bsNone ? QFrame::NoFrame : (QFrame::StyledPanel | QFrame::Sunken));
}

void TStringGrid::SetFixedColor(TColor Value) {
  FFixedColor = Value;
  // Fixed cells read their background through the model, so every cell is signalled as changed.
  FModel->AllChanged();
}
