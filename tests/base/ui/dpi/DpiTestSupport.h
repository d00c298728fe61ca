#pragma once
// Helpers of the DPI and drawing tests: a pinned screen density, solid and framed images, pixels.

#include <QColor>
#include <QImage>

#include "base/ui/DpiSkalierung.h"

// Pins ScreenPpi for one test; the screen's own density comes back afterwards.
class TPinnedPpi {
 public:
  explicit TPinnedPpi(int Ppi) { SetScreenPpi(Ppi); }
  ~TPinnedPpi() { SetScreenPpi(0); }
  TPinnedPpi(const TPinnedPpi&) = delete;
  TPinnedPpi& operator=(const TPinnedPpi&) = delete;
};

inline QImage SolidImage(int w, int h, QColor c, QImage::Format f = QImage::Format_ARGB32) {
  QImage img(w, h, f);
  img.fill(c);
  return img;
}

// Inside colour with a one-pixel frame of another colour.
inline QImage FramedImage(int w, int h, QColor Frame, QColor Inside) {
  QImage img = SolidImage(w, h, Frame);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x)
      img.setPixelColor(x, y, Inside);
  return img;
}

inline QColor PixelAt(const QImage& img, int x, int y) {
  return QColor::fromRgba(img.pixel(x, y));
}

// Logical size of an image (its pixels divided by its device pixel ratio).
inline QSize LogicalSize(const QImage& img) {
  return img.deviceIndependentSize().toSize();
}
