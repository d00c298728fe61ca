/*
 * Draws the search bar's pictures with QPainter on a 16-unit grid, which PaintedImage16 receives
 * together with Size and Dpr. Index picks the picture: 0 and 1 are a left and a right arrow, 2 a
 * magnifier (a circle with a round-capped handle), 3 a red cross, and 4 an octagon with a white
 * bar. Any other index draws the three-column picture, with column Index - 5 filled.
 */
#include "controls/search/SearchBoxImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "base/ui/ScreenUtils.h"

namespace {

// A seven-point polygon forms the shaft and head; the left arrow uses the right one's points
// mirrored about x = 8 (3 ↔ 13, 8 stays 8).
void Arrow(QPainter& P, bool Right) {
  QPolygonF shape;
  if (Right)
    shape << QPointF(3, 6) << QPointF(8, 6) << QPointF(8, 3) << QPointF(13, 8) << QPointF(8, 13)
          << QPointF(8, 10) << QPointF(3, 10);
  else
    shape << QPointF(13, 6) << QPointF(8, 6) << QPointF(8, 3) << QPointF(3, 8) << QPointF(8, 13)
          << QPointF(8, 10) << QPointF(13, 10);
  P.setPen(QPen(QColor(0, 70, 140), 1));
  P.setBrush(QColor(40, 130, 210));
  P.drawPolygon(shape);
}

// Three outlined columns are drawn 4.5 units apart. Only the one numbered Marked (0..2) is filled
// blue; any other Marked leaves all three white.
void Columns(QPainter& P, int Marked) {
  P.setPen(QColor(90, 90, 90));
  for (int k = 0; k < 3; ++k) {
    P.setBrush(k == Marked ? QColor(40, 130, 210) : QColor(250, 250, 250));
    P.drawRect(QRectF(1.5 + k * 4.5, 2.5, 4, 11));
  }
}

}  // namespace

QImage SearchBoxImage(int Index, int Size, qreal Dpr) {
  return PaintedImage16(Size, Dpr, [Index](QPainter& p) {
    switch (Index) {
      case 0:
        Arrow(p, false);
        break;
      case 1:
        Arrow(p, true);
        break;
      case 2: {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(220, 235, 250));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(QPen(QColor(60, 60, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
      }
      case 3: {
        p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
      }
      case 4: {
        QPolygonF octagon;
        for (QPointF q : {QPointF(5, 1), QPointF(11, 1), QPointF(15, 5), QPointF(15, 11),
                          QPointF(11, 15), QPointF(5, 15), QPointF(1, 11), QPointF(1, 5)})
          octagon << q;
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(210, 20, 20));
        p.drawPolygon(octagon);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
      }
      // Indices 5, 6 and 7 fill column 0, 1 and 2; an index below 5 or above 7 gives Marked
      // outside 0..2, so no column is filled.
      default:
        Columns(p, Index - 5);
        break;
    }
  });
}
