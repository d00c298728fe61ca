/*
 * Keeps a list of equally sized images. Add and Replace pass each incoming image through Cells,
 * which applies the mask and cuts a horizontal strip into cells of Width x Height logical pixels
 * at the image's device pixel ratio. SetSize, Add, Replace, Delete and Clear each end in Changed
 * when they alter the list. Changed emits Change at once, or between BeginUpdate and EndUpdate
 * only records it, so that the outermost EndUpdate emits it a single time. Draw scales a stored
 * cell into a Width x Height logical rectangle and greys it when the item is disabled.
 */
#include "base/ui/VclImageList.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "base/ui/VclControl.h"

TImageList::TImageList(QObject* Owner) : QObject(Owner) {}

TImageList::~TImageList() = default;

void TImageList::SetSize(int AWidth, int AHeight) {
  // Clamping comes before the comparison, so a request that clamps to the current size, such as
  // SetSize(0, 16) on a 1 x 16 list, changes nothing and emits no Change.
  AWidth = std::clamp(AWidth, 1, kMaxImageSize);
  AHeight = std::clamp(AHeight, 1, kMaxImageSize);
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  // Stored cells were cut for the old size, so they are dropped rather than rescaled.
  FImages.clear();
  Changed();
}

int TImageList::Tag() const {
  return ::Tag(this);
}

void TImageList::SetTag(int Value) {
  ::SetTag(this, Value);
}

std::vector<QImage> TImageList::Cells(const QImage& Image, const QImage& Mask) const {
  std::vector<QImage> result;
  if (Image.isNull()) return result;
  // Ratios beyond any screen's are taken as 1.
  const qreal ratio = Image.devicePixelRatio();
  // A zero or negative ratio also falls back to 1.
  const qreal dpr = ratio > 0 && ratio <= 8 ? ratio : 1.0;
  // ARGB32 gives every pixel four bytes, so each scanline below can be treated as an array of
  // QRgb.
  QImage src = Image.convertToFormat(QImage::Format_ARGB32);
  src.setDevicePixelRatio(1.0);  // cut in device pixels
  if (!Mask.isNull()) {
    // White in the mask = transparent; the mask is stretched to the image when it differs.
    QImage mask = Mask.size() == src.size() ? Mask : Mask.scaled(src.size());
    mask = mask.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
      const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      // A mask pixel whose gray value is above 127 clears the pixel to fully transparent; the mask
      // is converted to RGB32 so its rows are also read as QRgb arrays.
      for (int x = 0; x < src.width(); ++x)
        if (qGray(m[x]) > 127) line[x] = qRgba(0, 0, 0, 0);
    }
  }
  // One cell in device pixels.
  const int cw = std::max(1, int(std::lround(FWidth * dpr)));
  const int ch = std::max(1, int(std::lround(FHeight * dpr)));
  int n = 1;
  // A strip is recognised only when its height is one cell and its width is an exact multiple of
  // more than one cell. With Width 16 and ratio 2, cw is 32, so a 128 x 32 image gives n = 4,
  // while a 100 x 32 image stays one cell.
  if (src.height() == ch && src.width() > cw && src.width() % cw == 0) n = src.width() / cw;
  for (int i = 0; i < n; ++i) {
    QImage cell(cw, ch, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    QPainter p(&cell);
    // Source composition copies alpha instead of blending. A smaller image leaves the rest of the
    // cell transparent, and a larger single image is cropped at the cell's edge.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), src, QRect(i * cw, 0, cw, ch));
    p.end();
    // Keeping the ratio on the cell lets Draw's logical target map one device pixel to one cell
    // pixel.
    cell.setDevicePixelRatio(dpr);
    result.push_back(std::move(cell));
  }
  return result;
}

int TImageList::Add(const QImage& Image, const QImage& Mask) {
  std::vector<QImage> cells = Cells(Image, Mask);
  if (cells.empty()) return -1;
  // The first new index is the old count: adding a strip of four to a list of three returns 3, and
  // the new cells occupy 3 to 6.
  const int first = Count();
  for (QImage& c : cells)
    FImages.push_back(std::move(c));
  Changed();
  return first;
}

bool TImageList::Replace(int Index, const QImage& Image, const QImage& Mask) {
  if (Index < 0 || Index >= Count()) return false;
  std::vector<QImage> cells = Cells(Image, Mask);
  if (cells.empty()) return false;
  // Only the first cell of a strip is used; the others are discarded.
  FImages[Index] = std::move(cells.front());
  Changed();
  return true;
}

void TImageList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  FImages.erase(FImages.begin() + Index);
  Changed();
}

void TImageList::Clear() {
  if (FImages.empty()) return;
  FImages.clear();
  Changed();
}

bool TImageList::GetBitmap(int Index, QImage& Image) const {
  if (Index < 0 || Index >= Count()) {
    Image = QImage();
    return false;
  }
  Image = FImages[Index];
  return true;
}

QImage TImageList::Image(int Index) const {
  QImage result;
  GetBitmap(Index, result);
  return result;
}

void TImageList::Draw(QPainter* Painter, int X, int Y, int Index, bool Enabled) const {
  if (!Painter || Index < 0 || Index >= Count()) return;
  // The target is always in logical pixels, whatever ratio the cell was stored with.
  const QRectF target(X, Y, FWidth, FHeight);
  const QImage& img = FImages[Index];
  if (Enabled) {
    Painter->drawImage(target, img);
    return;
  }
  QImage grey = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const int g = qGray(line[x]);
      // Each pixel becomes its gray value with half its alpha, so an opaque pixel is drawn at
      // alpha 127.
      line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
    }
  }
  grey.setDevicePixelRatio(img.devicePixelRatio());
  Painter->drawImage(target, grey);
}

void TImageList::BeginUpdate() {
  ++FUpdateCount;
}

void TImageList::EndUpdate() {
  // An unmatched EndUpdate is ignored, so the count never goes negative.
  if (FUpdateCount == 0) return;
  // Only the outermost EndUpdate emits, and only if something changed since the first BeginUpdate.
  if (--FUpdateCount == 0 && FChangedInUpdate) {
    FChangedInUpdate = false;
    Q_EMIT Change();
  }
}

void TImageList::Changed() {
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  Q_EMIT Change();
}
