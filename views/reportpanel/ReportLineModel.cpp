/*
 * Keeps the protocol lines in a vector and presents them to views as a flat, one-column model. An
 * append emits one row insertion and a clear emits one reset, so views never re-read earlier rows.
 * Each line's image index maps to a pixmap converted once from the image list, both when the list
 * is set and whenever it reports Change. A line whose index has no image gets a transparent blank
 * the size of the first image.
 */
#include "views/reportpanel/ReportLineModel.h"

#include <QImage>

#include "base/ui/VclImageList.h"

TReportLineModel::TReportLineModel(QObject* Parent) : QAbstractItemModel(Parent) {}

TReportLineModel::~TReportLineModel() = default;

void TReportLineModel::SetImages(TImageList* Images) {
  // Drops every connection from the previous list to this model, so that list's Change no longer
  // triggers a rebuild.
  if (FImages) disconnect(FImages, nullptr, this, nullptr);
  FImages = Images;
  if (Images) connect(Images, &TImageList::Change, this, [this] { RebuildPixmaps(); });
  RebuildPixmaps();
}

// Pixmaps are made once per image, not per painted row.
void TReportLineModel::RebuildPixmaps() {
  FPixmaps.clear();
  FBlank = QPixmap();
  if (FImages) {
    for (int i = 0; i < FImages->Count(); ++i)
      FPixmaps.push_back(QPixmap::fromImage(FImages->Image(i)));
    if (!FPixmaps.empty()) {
      // Same size and pixel ratio as the first image, so rows without an image indent their text
      // as far as rows with one.
      FBlank = QPixmap(FPixmaps.front().size());
      FBlank.setDevicePixelRatio(FPixmaps.front().devicePixelRatio());
      FBlank.fill(Qt::transparent);
    }
  }
  // Tells views that every row's decoration may have changed; nothing is emitted while there are
  // no lines.
  if (!FLines.empty()) Q_EMIT dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::DecorationRole});
}

void TReportLineModel::Append(const QString& Text, int32_t ImageIndex, int32_t hObj,
                              bool StoreHandle) {
  const int row = Count();
  beginInsertRows(QModelIndex(), row, row);
  // hObj is kept as 0 when the handle is not stored, so ObjHandle reads 0 for such a line. An
  // image index outside 0..127, which int8_t cannot hold, is kept as -1 and drawn with the blank.
  FLines.push_back({Text, StoreHandle ? hObj : 0,
                    static_cast<int8_t>(ImageIndex < 0 || ImageIndex > 127 ? -1 : ImageIndex),
                    StoreHandle});
  endInsertRows();
}

void TReportLineModel::Clear() {
  // Without lines no reset is sent at all.
  if (FLines.empty()) return;
  beginResetModel();
  FLines.clear();
  // Also gives back the vector's capacity, not only its contents.
  FLines.shrink_to_fit();
  endResetModel();
}

QModelIndex TReportLineModel::index(int Row, int Column, const QModelIndex& Parent) const {
  // Only top-level rows in column 0 exist; any other request gets an invalid index.
  if (Parent.isValid() || Column != 0 || Row < 0 || Row >= Count()) return {};
  return createIndex(Row, 0);
}

QModelIndex TReportLineModel::parent(const QModelIndex&) const {
  return {};
}

int TReportLineModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : Count();
}

int TReportLineModel::columnCount(const QModelIndex&) const {
  return 1;
}

bool TReportLineModel::hasChildren(const QModelIndex& Parent) const {
  return !Parent.isValid() && !FLines.empty();
}

QVariant TReportLineModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= Count()) return {};
  const TLine& line = FLines[static_cast<size_t>(Index.row())];
  switch (Role) {
    case Qt::DisplayRole:
      return line.Text;
    case Qt::DecorationRole:
      // Example: with 3 images, a line of index 5 or -1 gets FBlank. Without any images FBlank is
      // null and no decoration is returned.
      if (line.Image >= 0 && static_cast<size_t>(line.Image) < FPixmaps.size())
        return FPixmaps[static_cast<size_t>(line.Image)];
      return FBlank.isNull() ? QVariant() : QVariant(FBlank);
    case ObjHandleRole:
      return line.HasHandle ? QVariant(line.hObj) : QVariant();
    default:
      return {};
  }
}

Qt::ItemFlags TReportLineModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
