/*
 * Widget helpers built on Qt: suspending and resuming a control's painting, reading the keyboard
 * modifiers, making a hint show again, capturing a window area or a screen area into a 24-bit
 * image, and emptying the body rows of a string grid. Every routine returns at once on a null
 * argument, and the key and capture routines also do nothing without a QGuiApplication. Both
 * capture routines go through ToBitmap, which scales a grab from device pixels down to logical
 * pixels and places it in a black image of the requested size.
 */
#include "base/ui/SysInfoUi.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <exception>
#include <utility>
#include <vector>

#include "base/core/cadinterface.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclStringGrid.h"

namespace {

// Set through SetRefreshHintHook; RefreshControlHint calls it only when it is not null.
TRefreshHintHook gRefreshHintHook = nullptr;

bool HasGuiApplication() {
  // The cast fails for a plain QCoreApplication or for no application at all, so key queries and
  // grabs are skipped in runs without a GUI.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool ModifierDown(Qt::KeyboardModifier Modifier) {
  if (!HasGuiApplication()) return false;
  // queryKeyboardModifiers reads the state at this moment, not the state of the last processed
  // event.
  return QGuiApplication::queryKeyboardModifiers().testFlag(Modifier);
}

// A grab (device pixels) as a 24-bit image of Rect's size, placed at Offset in it; the rest black.
QImage ToBitmap(const QPixmap& Grab, const QSize& Size, const QPoint& Offset) {
  QImage out(Size, QImage::Format_RGB888);
  out.fill(Qt::black);
  if (!Grab.isNull()) {
    QImage img = Grab.toImage();
    const qreal dpr = img.devicePixelRatio();
    // Example: a 300 x 150 grab at ratio 1.5 becomes 200 x 100.
    if (dpr != 1.0) {
      // One image pixel per logical pixel.
      const QSize logical(qRound(img.width() / dpr), qRound(img.height() / dpr));
      img = img.scaled(logical, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      img.setDevicePixelRatio(1.0);
    }
    QPainter p(&out);
    // Offset places the grab where its area lies within the requested rectangle; whatever it does
    // not cover stays black.
    p.drawImage(Offset, img);
  }
  return out;
}

}  // namespace

void LockControl(QWidget* Control, bool bLock, bool bRedraw) {
  try {
    if (!Control) return;
    if (bLock) {
      Control->setUpdatesEnabled(false);
      return;
    }
    Control->setUpdatesEnabled(true);
    if (bRedraw) Control->repaint();  // the control with all its children, now
  } catch (const std::exception& e) {
    ReportError("LockControl", e);
  }
}

bool IsCtrlDown() {
  return ModifierDown(Qt::ControlModifier);
}

bool IsShiftDown() {
  return ModifierDown(Qt::ShiftModifier);
}

bool IsAltDown() {
  return ModifierDown(Qt::AltModifier);
}

void RefreshControlHint(QWidget* Control) {
  try {
    // Controls with an empty hint are left alone.
    if (!Control || Hint(Control).isEmpty()) return;
    SetShowHint(Control, false);
    SetShowHint(Control, true);
    if (gRefreshHintHook) gRefreshHintHook(Control, QPoint(1, 0));
  } catch (const std::exception&) {
    // A hint that cannot be shown again is no failure of the caller's.
  }
}

TRefreshHintHook SetRefreshHintHook(TRefreshHintHook Hook) {
  // Returns the old hook so that a caller can restore it later.
  const TRefreshHintHook previous = gRefreshHintHook;
  gRefreshHintHook = Hook;
  return previous;
}

void CopyWindowToBitmap(QWidget* Window, QImage* Bitmap, const QRect& Rect) {
  if (!Window || !Bitmap || !HasGuiApplication()) return;
  if (Rect.isEmpty()) {
    *Bitmap = QImage();
    return;
  }
  // Only the part of Rect inside the window is grabbed; a Rect wholly outside the window gives an
  // all-black image.
  const QRect inside = Rect.intersected(Window->rect());
  const QPixmap grab = inside.isEmpty() ? QPixmap() : Window->grab(inside);
  *Bitmap = ToBitmap(grab, Rect.size(), inside.topLeft() - Rect.topLeft());
}

void CopyScreenToBitmap(QImage* Bitmap, const QRect& Rect) {
  if (!Bitmap || !HasGuiApplication()) return;
  if (Rect.isEmpty()) {
    *Bitmap = QImage();
    return;
  }
  // Rect may span several screens; each screen grabs its own overlap in its local coordinates.
  // Example: Rect x 1800 to 2200 over screens split at 1920 draws 120 columns from the first
  // screen and 280 from the second at x 120.
  QImage out(Rect.size(), QImage::Format_RGB888);
  out.fill(Qt::black);
  QPainter p(&out);
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect part = Rect.intersected(screen->geometry());
    if (part.isEmpty()) continue;
    const QPoint local = part.topLeft() - screen->geometry().topLeft();
    // Window id 0 grabs the screen itself.
    const QPixmap grab = screen->grabWindow(0, local.x(), local.y(), part.width(), part.height());
    p.drawImage(part.topLeft() - Rect.topLeft(), ToBitmap(grab, part.size(), QPoint(0, 0)));
  }
  // Painting ends before the image is copied out.
  p.end();
  *Bitmap = out;
}

void ClearGridRows(TStringGrid* Grid, bool bResetRowCount) {
  if (!Grid) return;
  const int fixed = Grid->FixedRows();
  const int rows = Grid->RowCount();
  // With more than one body row, cutting the row count to fixed + 1 discards every later row at
  // once.
  if (rows > fixed + 1) {
    // Dropping the rows after the first non-fixed one empties them in one step, however large the
    // grid; without a reset they come back empty with their heights.
    std::vector<std::pair<int, int>> heights;
    if (!bResetRowCount) {
      // Keeps only heights that differ from the default, from the second body row on, because the
      // first body row is never removed.
      for (int r = fixed + 1; r < rows; ++r)
        if (Grid->RowHeights(r) != Grid->DefaultRowHeight())
          heights.emplace_back(r, Grid->RowHeights(r));
    }
    const int col = Grid->Col();
    const int row = Grid->Row();
    Grid->SetRowCount(fixed + 1);
    if (!bResetRowCount) {
      Grid->SetRowCount(rows);
      for (const auto& [r, h] : heights)
        Grid->SetRowHeights(r, h);
      // The cursor cell is restored after the row count comes back.
      Grid->SetCol(col);
      Grid->SetRow(row);
    }
  }
  // The first body row survives the cut, so it is emptied on its own.
  if (rows > fixed) Grid->SetRows(fixed, {});
  // With a reset the grid ends with its fixed rows plus one, even if it had fewer rows before.
  if (bResetRowCount) Grid->SetRowCount(fixed + 1);
}
