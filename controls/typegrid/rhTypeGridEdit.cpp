// In-place editing of the typed grid: the editors over the cells, their commits, the dialogs.

#include <QWidget>

#include "controls/typegrid/rhTypeGrid.h"

void TrhTypeGrid::DeActivate() {
  RunReported("TrhTypeGrid.DeActivate", [&] {
    QWidget* host = EditorParent();
    for (QWidget* e : Editors()) {
      e->hide();
      if (e->parentWidget() != host) e->setParent(host);
    }
  });
}

void TrhTypeGrid::Finish() {}

void TrhTypeGrid::WorkButtonClick(int, int) {}

void TrhTypeGrid::ClickOnColor(int, int) {}

void TrhTypeGrid::ClickOnDate(int, int) {}
