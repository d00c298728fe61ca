/*
 * Draws the main window's two button pictures in code. Each function hands PaintedImage16 a
 * routine that paints on a grid running from 0 to 16, and passes Size and Dpr through with it. The
 * door, the arrow, the screen and the magnifier are built from rectangles, polygons, ellipses and
 * lines.
 */
#include "admin/mainwindow/MainFormImages.h"

#include <QPainter>
#include <QPolygonF>

#include "base/ui/ScreenUtils.h"

QImage CloseButtonImage(int Size, qreal Dpr) {
  return PaintedImage16(Size, Dpr, [](QPainter& p) {
    // door frame and the door swung open
    p.setPen(QPen(QColor(90, 60, 30), 1));
    p.setBrush(QColor(245, 235, 215));
    // The .5 coordinates put the 1-wide outline on the middle of a pixel column, so the edges stay
    // sharp at scale 1.
    p.drawRect(QRectF(2.5, 1.5, 8, 13));
    QPolygonF door;
    // The door hangs at the frame's left edge. Its free edge runs down to 15.5, below the frame's
    // bottom at 14.5, so the door looks swung outward.
    door << QPointF(2.5, 1.5) << QPointF(7.5, 3.5) << QPointF(7.5, 15.5) << QPointF(2.5, 14.5);
    p.setBrush(QColor(170, 110, 50));
    p.drawPolygon(door);
    p.setBrush(QColor(250, 220, 120));
    p.setPen(Qt::NoPen);
    // The pen is off, so the knob is only a filled dot.
    p.drawEllipse(QPointF(6.2, 9), 0.8, 0.8);
    // arrow out of the door
    QPolygonF arrow;
    // The shaft runs from 8.5 to 11.5 at heights 7 to 10. The head spans 4.5 to 12.5, and its tip
    // sits at its middle, (4.5 + 12.5) / 2 = 8.5.
    arrow << QPointF(8.5, 7) << QPointF(11.5, 7) << QPointF(11.5, 4.5) << QPointF(15.5, 8.5)
          << QPointF(11.5, 12.5) << QPointF(11.5, 10) << QPointF(8.5, 10);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(215, 40, 40));
    p.drawPolygon(arrow);
  });
}

QImage SearchHostsImage(int Size, qreal Dpr) {
  return PaintedImage16(Size, Dpr, [](QPainter& p) {
    // screen on its foot
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(0.5, 1.5, 11, 8));
    p.setBrush(QColor(90, 150, 220));
    p.drawRect(QRectF(2.5, 3.5, 7, 4));
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(3.5, 11.5, 5, 1.5));
    // magnifier
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    // An alpha of 220 lets the screen behind the lens show through a little.
    p.setBrush(QColor(235, 245, 255, 220));
    p.drawEllipse(QRectF(7.5, 6.5, 5.5, 5.5));
    p.setPen(QPen(QColor(120, 70, 20), 2.2, Qt::SolidLine, Qt::RoundCap));
    // The round-capped handle leaves the lens at its lower right and reaches the corner of the
    // grid.
    p.drawLine(QPointF(12.5, 11.5), QPointF(15, 14.5));
  });
}
