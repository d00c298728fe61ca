/*
 * Loads report-panel pictures from the ":/views_reportpanel/" resource prefix and fills an image
 * list with each picture and a mask built from its lime pixels, then rescales the list on denser
 * screens.
 */
#include "views/reportpanel/ReportPanelImages.h"

#include <QImage>
#include <QString>

#include <stdexcept>
#include <string>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclImageList.h"

QImage ReportPanelImage(const char* Name) {
  QImage img(QStringLiteral(":/views_reportpanel/") + QLatin1String(Name) + QStringLiteral(".png"));
  // A missing picture aborts the load, and LoadReportImages lets this exception pass on to its
  // caller.
  if (img.isNull()) throw std::runtime_error(std::string("Bild <") + Name + "> fehlt");
  return img;
}

namespace {

// White where the picture is lime: the list's mask convention.
QImage LimeMask(const QImage& Picture) {
  const QImage rgb = Picture.convertToFormat(QImage::Format_RGB32);
  QImage mask(rgb.size(), QImage::Format_RGB32);
  const QRgb lime = qRgb(0, 255, 0);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
    // Only the RGB bits are compared, so alpha is ignored: a lime pixel becomes white and every
    // other pixel black.
    for (int x = 0; x < rgb.width(); ++x)
      out[x] = (in[x] & 0xFFFFFF) == (lime & 0xFFFFFF) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  }
  return mask;
}

}  // namespace

void LoadReportImages(TImageList& List, const char* const* Names, int Count, int Width,
                      int Height) {
  List.SetSize(Width, Height);
  List.BeginUpdate();
  try {
    for (int i = 0; i < Count; ++i) {
      const QImage picture = ReportPanelImage(Names[i]);
      List.Add(picture, LimeMask(picture));
    }
  } catch (...) {
    // Closes the update before rethrowing, so the list is not left mid-update; pictures added
    // before the failure stay in it.
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
  // The list is rescaled only when the screen density is above LayoutPpi.
  if (ScreenPpi() > LayoutPpi) ResizeImageListImages(&List);
}
