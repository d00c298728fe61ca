// The status bar widget: its place, its panels, owner-drawn panels, simple mode, and the methods
// the report stream calls by name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <vector>

#include "base/ui/ControlKinds.h"
#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclStatusBar.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// Whether the area has a pixel much darker than the bar's face (text).
bool HasInk(const QImage& Img, const QRect& Logical) {
  // The logical rectangle's corners are scaled to device pixels, and both edges are included.
  const qreal dpr = Img.devicePixelRatio();
  const QRect area(QPoint(int(Logical.left() * dpr), int(Logical.top() * dpr)),
                   QPoint(int(Logical.right() * dpr), int(Logical.bottom() * dpr)));
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (QColor(Img.pixel(x, y)).lightness() < 100) return true;
  return false;
}

TEST(StatusBarWidget, SitsAtTheBottomOfItsForm) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 300, 120);
  auto* bar = new TStatusBar(&form);
  EXPECT_EQ(Align(bar), alBottom);
  // A 19-high bar at the bottom of a 120-high form begins at y 101.
  EXPECT_EQ(Bounds(bar), (TBounds{0, 101, 300, 19}));
  EXPECT_TRUE(IsStatusBar(bar));
  EXPECT_TRUE(bar->inherits("TStatusBar"));
}

TEST(StatusBarWidget, PanelsSideBySideTheLastToTheRightEdge) {
  TStatusBar bar;
  SetBounds(&bar, 0, 0, 300, 19);
  bar.AddPanel(QStringLiteral("a"), 100);
  bar.AddPanel(QStringLiteral("b"), 80);
  bar.AddPanel(QStringLiteral("c"), 50);
  const std::vector<QRect> frames = {bar.PanelFrameRect(0), bar.PanelFrameRect(1),
                                     bar.PanelFrameRect(2)};
  // Each frame is its panel width less a 2-pixel gap, from y 2 and 17 high; the last one reaches
  // the right edge, 120 wide though it was set to 50.
  EXPECT_EQ(frames, (std::vector<QRect>{QRect(0, 2, 98, 17), QRect(100, 2, 78, 17),
                                        QRect(180, 2, 120, 17)}));
  // The inner rectangle is the frame inset by one pixel on each side.
  EXPECT_EQ(bar.PanelRect(1), QRect(101, 3, 76, 15));
  // A frame index past the end gives an empty rectangle, while Panel() throws for one.
  EXPECT_EQ(bar.PanelFrameRect(3), QRect());
  bar.DeletePanel(0);
  EXPECT_EQ(bar.PanelCount(), 2);
  EXPECT_EQ(bar.PanelText(0), QStringLiteral("b"));
  EXPECT_THROW(bar.Panel(2), std::out_of_range);
}

TEST(StatusBarWidget, TheReportStreamReachesItByName) {
  TStatusBar bar;
  bar.AddPanel({}, 100);
  bar.AddPanel({}, 100);
  QObject* stream = &bar;
  int count = -1;
  // These calls go by name and signature through the meta-object system, so renaming any of these
  // methods breaks them while still compiling.
  ASSERT_TRUE(QMetaObject::invokeMethod(stream, "PanelCount", Q_RETURN_ARG(int, count)));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(QMetaObject::invokeMethod(stream, "SetPanelText", Q_ARG(int, 1),
                                        Q_ARG(QString, QStringLiteral("Zeile"))));
  QString text;
  ASSERT_TRUE(
      QMetaObject::invokeMethod(stream, "PanelText", Q_RETURN_ARG(QString, text), Q_ARG(int, 1)));
  EXPECT_EQ(text, QStringLiteral("Zeile"));
  ASSERT_TRUE(QMetaObject::invokeMethod(stream, "SetSimpleText",
                                        Q_ARG(QString, QStringLiteral("einfach"))));
  EXPECT_EQ(bar.SimpleText(), QStringLiteral("einfach"));
  bool simple = true;
  ASSERT_TRUE(QMetaObject::invokeMethod(stream, "SimplePanel", Q_RETURN_ARG(bool, simple)));
  EXPECT_FALSE(simple);
}

TEST(StatusBarWidget, OwnerDrawnPanelsArePaintedByTheEvent) {
  TStatusBar bar;
  SetBounds(&bar, 0, 0, 300, 19);
  bar.AddPanel(QStringLiteral("Text"), 100);
  bar.AddPanel({}, 100);
  bar.SetPanelStyle(1, psOwnerDraw);
  std::vector<std::pair<int, QRect>> calls;
  bar.OnDrawPanel = [&calls](TStatusBar*, int Index, const QRect& Rect, QPainter& Canvas) {
    calls.emplace_back(Index, Rect);
    Canvas.fillRect(Rect, Qt::black);
  };
  bar.show();
  QApplication::processEvents();
  // The paints from show() are dropped; repaint() draws at once.
  calls.clear();
  bar.repaint();
  // Only the owner-drawn panel reaches the event, and with its inner rectangle.
  EXPECT_EQ(calls, (std::vector<std::pair<int, QRect>>{{1, bar.PanelRect(1)}}));
  const QImage img = bar.grab().toImage();
  EXPECT_TRUE(HasInk(img, bar.PanelRect(0)));  // the text panel's text
  EXPECT_TRUE(HasInk(img, bar.PanelRect(1)));  // what the event painted
  calls.clear();
  bar.RepaintPanel(0);
  EXPECT_TRUE(calls.empty());  // only the panel asked for
}

TEST(StatusBarWidget, SimpleModeShowsOnlyTheSimpleText) {
  TStatusBar bar;
  SetBounds(&bar, 0, 0, 300, 19);
  bar.AddPanel(QStringLiteral("XXXXXXXX"), 100);
  bar.show();
  QApplication::processEvents();
  const QRect first = bar.PanelRect(0);
  EXPECT_TRUE(HasInk(bar.grab().toImage(), first));
  bar.SetSimplePanel(true);
  // In simple mode the panels are not drawn, and an empty simple text leaves the area blank.
  EXPECT_FALSE(HasInk(bar.grab().toImage(), first));
  bar.SetSimpleText(QStringLiteral("XXXXXXXX"));
  EXPECT_TRUE(HasInk(bar.grab().toImage(), first));
}

}  // namespace
