#pragma once
// What the hint tests share: a small form that paints its hints the standard way (standing in for
// the base form), a fixture that places windows and the cursor, and picture helpers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QElapsedTimer>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ui/HintForm.h"
#include "base/ui/rhZolmGraphicHintWindow.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/CaptureSink.h"

// A window that paints the hints of its controls with the standard painting.
class TTestHintForm : public QWidget, public IZolmHintForm {
 public:
  TTestHintForm() : QWidget(nullptr, Qt::Window) { resize(300, 200); }

  bool PaintHint(TZolmGraphicHintWindow* HintWindow, std::string& sHint) override {
    if (!HintWindow) {
      ++ActivationCalls;
      if (ThrowOnActivation) throw std::runtime_error("kaputt");
    } else {
      ++PaintCalls;
      if (ThrowOnPaint) throw std::runtime_error("kaputt");
      if (PaintAgainInside) HintWindow->Paint();  // a nested request while painting
    }
    return PaintHintStandard(*this, HintWindow, sHint);
  }

  // Extra content: a block of ExtraColor below the text, 6 pixels above the bottom margin.
  void DrawHintExtra(TZolmGraphicHintWindow* HintWindow, QPainter* Painter, int32_t& Height,
                     int32_t& Width) override {
    if (ThrowInExtra) throw std::runtime_error("extra kaputt");
    Height = ExtraHeight;
    Width = ExtraWidth;
    if (!Painter || !HintWindow) return;
    ++ExtraPaints;
    Painter->fillRect(QRect(6, HintWindow->height() - 6 - Height, Width, Height), ExtraColor);
  }

  int ActivationCalls = 0;
  int PaintCalls = 0;
  int ExtraPaints = 0;
  bool ThrowOnActivation = false;
  bool ThrowOnPaint = false;
  bool ThrowInExtra = false;
  bool PaintAgainInside = false;
  int32_t ExtraHeight = 0;
  int32_t ExtraWidth = 0;
  QColor ExtraColor = Qt::red;
};

// The colour at the logical point x, y of a picture (the centre of that pixel on the device).
inline QColor At(const QImage& Img, int X, int Y) {
  const qreal dpr = Img.devicePixelRatio();
  return QColor(Img.pixel(int((X + 0.5) * dpr), int((Y + 0.5) * dpr)));
}

// The window as it shows on the screen, at device resolution with its ratio set.
inline QImage Picture(QWidget& Window) {
  const QPixmap grab = Window.grab();
  QImage img = grab.toImage();
  img.setDevicePixelRatio(grab.devicePixelRatio());
  return img;
}

// The window as it shows over a desktop of colour Backdrop: its picture cut by its mask.
inline QImage OverBackdrop(QWidget& Window, const QColor& Backdrop) {
  const QImage picture = Picture(Window);
  QImage shown(picture.size(), QImage::Format_RGB32);
  shown.setDevicePixelRatio(picture.devicePixelRatio());
  shown.fill(Backdrop);
  QPainter p(&shown);
  if (!Window.mask().isEmpty()) p.setClipRegion(Window.mask());
  p.drawImage(QPoint(0, 0), picture);
  p.end();
  return shown;
}

// Whether a clearly dark pixel (text) lies in the logical rectangle R of the picture.
inline bool HasDarkPixel(const QImage& Img, const QRect& R) {
  const qreal dpr = Img.devicePixelRatio();
  const QRect device(int(R.left() * dpr), int(R.top() * dpr), int(R.width() * dpr),
                     int(R.height() * dpr));
  const QRect inside = device.intersected(Img.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (qGray(Img.pixel(x, y)) < 100) return true;
  return false;
}

// The hint font as the standard painting uses it (the window's font, not bold).
inline QFont StandardHintFont(const TZolmGraphicHintWindow& Window) {
  QFont f = Window.HintOldFont();
  f.setBold(false);
  return f;
}

// The size the standard painting gives Lines (no extra content), from the font's metrics.
inline QSize ExpectedHintSize(const QFont& Font, const std::vector<QString>& Lines) {
  const QFontMetrics fm(Font);
  int widest = 0;
  for (const QString& l : Lines)
    widest = std::max(widest, fm.horizontalAdvance(l));
  const int leading = fm.height() - QFontInfo(Font).pixelSize();
  return QSize(widest + 2 * 6, int(Lines.size()) * fm.height() + 2 * 6 - leading);
}

class HintFixture : public ::testing::Test {
 protected:
  void SetUp() override { ClearCapturedReports(); }
  void TearDown() override {
    CancelHint();
    // The platform's tool tip hides after a short delay; the next test starts without it.
    QToolTip::hideText();
    QElapsedTimer bound;
    bound.start();
    while (QToolTip::isVisible() && bound.elapsed() < 5000)
      QTest::qWait(10);
    QApplication::processEvents();
  }

  // Shows Window with its top-left at Pos and waits until it is on the screen.
  static void ShowAt(QWidget& Window, const QPoint& Pos) {
    Window.move(Pos);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  }

  static void CursorTo(const QPoint& GlobalPos) {
    QCursor::setPos(GlobalPos);
    QApplication::processEvents();
  }

  // Lets the scheduled paint of a hint run.
  static void LetPaint() { QApplication::processEvents(); }

  static QRect PrimaryWorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};
