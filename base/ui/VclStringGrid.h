#pragma once
// TStringGrid: a grid of texts with the classic cell API, shown by a QTableView over a model of
// its own.
//
// Indices are grid indices as the classic grid counts them: column first (`Cells(ACol, ARow)`),
// from 0, fixed rows and columns included. The first fixed row (row 0 while FixedRows >= 1) is
// shown as the table's header; further fixed rows and the fixed columns are drawn in the fixed
// colour and cannot be selected. Starts with 5 x 5 cells, one fixed row and one fixed column,
// columns 64 and rows 24 pixels, colour clWindow.
//
// Changing RowCount or ColCount keeps the cells that remain and the widths of the columns that
// remain; new cells are empty, new columns DefaultColWidth wide, new rows DefaultRowHeight high.
// Reads outside the grid give an empty text (a size of 0); writes outside it are ignored. Only
// cells with a text take memory; counts are limited to kMaxGridCount each.

#include <QStringList>
#include <QTableView>

#include <cstdint>
#include <map>
#include <utility>

#include "base/ui/VclControl.h"

class TStringGridModel;

constexpr int kMaxGridCount = 1000000;

enum TGridOption : uint32_t {
  goFixedVertLine = 0x0001,
  goFixedHorzLine = 0x0002,
  goVertLine = 0x0004,
  goHorzLine = 0x0008,
  goRangeSelect = 0x0010,
  goDrawFocusSelected = 0x0020,
  goRowSizing = 0x0040,
  goColSizing = 0x0080,
  goRowMoving = 0x0100,
  goColMoving = 0x0200,
  goEditing = 0x0400,
  goTabs = 0x0800,
  goRowSelect = 0x1000,
  goAlwaysShowEditor = 0x2000,
  goThumbTracking = 0x4000
};
// A set of TGridOption flags.
using TGridOptions = uint32_t;
constexpr TGridOptions kDefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

class TStringGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TStringGrid(QWidget* Parent = nullptr);
  ~TStringGrid() override;

  int ColCount() const;
  void SetColCount(int Value);  // 0 .. kMaxGridCount; FixedCols shrinks below it when needed
  int RowCount() const;
  void SetRowCount(int Value);  // 0 .. kMaxGridCount; FixedRows shrinks below it when needed
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int Value);  // 0 .. ColCount - 1
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int Value);  // 0 .. RowCount - 1

  QString Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const QString& Value);
  // A whole row (ColCount texts) / column (RowCount texts); setting one takes as many texts as
  // fit, cells beyond the list's end become empty.
  QStringList Rows(int ARow) const;
  void SetRows(int ARow, const QStringList& Value);
  QStringList Cols(int ACol) const;
  void SetCols(int ACol, const QStringList& Value);

  // Logical pixels.
  int ColWidths(int ACol) const;
  void SetColWidths(int ACol, int Width);
  int RowHeights(int ARow) const;
  void SetRowHeights(int ARow, int Height);
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int Value);  // every column takes it
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int Value);  // every row takes it

  // The current cell; setting it selects that cell (fixed cells are not taken).
  int Col() const;
  void SetCol(int Value);
  int Row() const;
  void SetRow(int Value);

  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  TBorderStyle BorderStyle() const;
  void SetBorderStyle(TBorderStyle Value);
  // The colour of the fixed cells other than the header (clBtnFace).
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);

  // The model index of a cell; invalid for a cell outside the grid or in the header row.
  QModelIndex CellIndex(int ACol, int ARow) const;

 private:
  friend class TStringGridModel;
  // Row 0 is the header while there is a fixed row.
  int HeaderRows() const { return FFixedRows > 0 ? 1 : 0; }
  void ApplyHeader();
  void ApplyOptions();

  const QString& Cell(int ACol, int ARow) const;  // inside the grid
  // Drops the texts of cells at or beyond the given counts.
  void DropCells(int Cols, int Rows);

  TStringGridModel* FModel = nullptr;
  std::map<std::pair<int, int>, QString> FCells;  // (row, col) -> text; no entry: empty
  int FColCount = 0;
  int FRowCount = 0;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  int FHeaderHeight = 24;
  TGridOptions FOptions = kDefaultGridOptions;
  TColor FFixedColor = clBtnFace;
};
