#pragma once
// Counts the paint events the objects it is installed on receive: whether a widget was painted
// at once, without an event loop turning.

#include <QEvent>
#include <QObject>

class TPaintCounter : public QObject {
 public:
  int Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};
