#pragma once
// The lines of a report panel as a flat item model: every line is a top-level row of one column
// with its text, the image of its kind and, when the panel stores them, its object handle.
// Lines are only ever appended or all removed; an append is one row insertion, so the cost of a
// line does not grow with the lines before it.

#include <QAbstractItemModel>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

class TImageList;

class TReportLineModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  // The object handle of a line (Qt::UserRole); absent when the panel does not store them.
  static constexpr int ObjHandleRole = Qt::UserRole;

  explicit TReportLineModel(QObject* Parent = nullptr);
  ~TReportLineModel() override;

  // The images of the line kinds (decoration of each row); rows of a kind without image get an
  // empty picture of the same size, so that every text starts in the same column.
  void SetImages(TImageList* Images);

  void Append(const QString& Text, int32_t ImageIndex, int32_t hObj, bool StoreHandle);
  void Clear();

  int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
  const QString& Text(int32_t Row) const { return FLines[static_cast<size_t>(Row)].Text; }
  int32_t ImageIndex(int32_t Row) const { return FLines[static_cast<size_t>(Row)].Image; }
  // 0 for a line without a stored handle.
  int32_t ObjHandle(int32_t Row) const { return FLines[static_cast<size_t>(Row)].hObj; }

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 private:
  struct TLine {
    QString Text;
    int32_t hObj;
    int8_t Image;  // -1: none
    bool HasHandle;
  };
  void RebuildPixmaps();

  std::vector<TLine> FLines;
  QPointer<TImageList> FImages;
  std::vector<QPixmap> FPixmaps;  // per image index
  QPixmap FBlank;
};
