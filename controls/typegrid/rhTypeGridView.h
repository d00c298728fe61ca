#pragma once
// The two painters of the typed grid on the table view: the header paints row 0, the delegate
// every other cell; both hand the cell to TrhTypeGrid::DrawCell. The header passes its mouse
// moves, releases and context menus on to the grid in viewport coordinates.

#include <QHeaderView>
#include <QStyledItemDelegate>

class TrhTypeGrid;

// Text without surrounding blanks and control characters, as the classic Trim gives it.
QString TrimControls(const QString& Text);

class TTypeGridHeader : public QHeaderView {
 public:
  explicit TTypeGridHeader(TrhTypeGrid* Grid);

  // A header point in the grid viewport's coordinates (the header lies above it).
  QPoint ToViewport(const QPoint& Pos) const;

 protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

 private:
  TrhTypeGrid* FGrid;
};

class TTypeGridDelegate : public QStyledItemDelegate {
 public:
  explicit TTypeGridDelegate(TrhTypeGrid* Grid);
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;

 private:
  TrhTypeGrid* FGrid;
};
