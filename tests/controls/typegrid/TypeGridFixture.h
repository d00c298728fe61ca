#pragma once
// The fixture of the typed grid tests: a host form per test (registry sandbox, settings object),
// pictures of the grid once shown, and pixel checks that hold at any scale.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTimer>

#include <cmath>

#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/controls/typegrid/TypeGridHost.h"
#include "tests/support/CaptureSink.h"

class TypeGrid : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Host.reset(CreateForm<TTypeGridHost>(nullptr));
    Host->LoadRows(6);
    ClearCapturedReports();
  }
  void TearDown() override {
    Host.reset();
    FormTest::TearDown();
  }
  TrhTypeGrid* Grid() const { return Host->Grid; }
  void Declared() {
    Host->DeclareAll(true);
    Host->FillGrid();
  }
  // Shown, with the refit the resize timer would run.
  void Shown() {
    ShowActive(Host.get());
    QApplication::processEvents();
    for (int i = 0; i < 3 && Grid()->ResizeTimerObj()->isActive(); ++i) {
      Grid()->ResizeTimerObj()->stop();
      Grid()->MainFitCols(1, -1);
      QApplication::processEvents();
    }
  }
  QImage Shot() {
    Shown();
    return Grid()->viewport()->grab().toImage();
  }
  QImage HeaderShot() {
    Shown();
    return Grid()->horizontalHeader()->viewport()->grab().toImage();
  }
  // Whether a device pixel of the logical pixel (x, y) or of one next to it has colour C (a glyph
  // pixel at a scale of 1.25 may be one device pixel wide, and move by one).
  static bool Near(const QImage& Img, int x, int y, const QColor& C) {
    const qreal dpr = Img.devicePixelRatio();
    for (int dy = int(std::floor((y - 1) * dpr)); dy < int(std::ceil((y + 2) * dpr)); ++dy)
      for (int dx = int(std::floor((x - 1) * dpr)); dx < int(std::ceil((x + 2) * dpr)); ++dx)
        if (Img.valid(dx, dy) && QColor(Img.pixel(dx, dy)) == C) return true;
    return false;
  }
  // Pixel (gx, gy) of the glyph in slot k of the cell.
  QPoint SlotPixel(int c, int r, int k, int gx, int gy) const {
    const QRect cell = Grid()->CellRect(c, r);
    const int top = cell.y() + (cell.height() - 16) / 2 + 1;
    return {TrhTypeGrid::SlotLeft(cell, Grid()->Cols()[size_t(c)].iAnzBmpRechts, k) + gx, top + gy};
  }

  TFormPtr<TTypeGridHost> Host;
};

inline const QColor kBlack(0, 0, 0);
inline const QColor kWhite(255, 255, 255);
inline const QColor kGrey(128, 128, 128);
