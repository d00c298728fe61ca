// A small form of panels rendered offscreen to a PNG in the test's sandbox: the areas have the
// colours and places the align layout gave them, bevels and captions are drawn.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <cstdlib>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclSplitter.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// The colour at the logical point x, y (the centre of that logical pixel on the device).
QColor At(const QImage& img, int x, int y) {
  const qreal dpr = img.devicePixelRatio();
  return QColor(img.pixel(int((x + 0.5) * dpr), int((y + 0.5) * dpr)));
}

TPanel* FlatPanel(QWidget* Parent, TColor Color, TAlign Align, TBounds b) {
  auto* p = new TPanel(Parent);
  p->SetBevelOuter(bvNone);
  SetColor(p, Color);
  SetBounds(p, b.Left, b.Top, b.Width, b.Height);
  SetAlign(p, Align);
  return p;
}

TEST(Render, PanelLayoutToPng) {
  TAlignContainer form;
  SetBounds(&form, 0, 0, 200, 120);
  TPanel* top = FlatPanel(&form, clNavy, alTop, {0, 0, 1, 30});
  top->SetCaption(QStringLiteral("Verbindung"));
  SetFontColor(top, clWhite);
  auto* status = new TPanel(&form);
  SetBounds(status, 0, 0, 1, 28);
  SetAlign(status, alBottom);
  status->SetBevelInner(bvLowered);
  status->SetAlignment(taLeftJustify);
  status->SetCaption(QStringLiteral("Protokoll"));
  FlatPanel(&form, clMoneyGreen, alLeft, {0, 0, 50, 1});
  auto* splitter = new TSplitter(&form);
  SetColor(splitter, clSilver);
  splitter->SetBeveled(true);
  TPanel* client = FlatPanel(&form, clCream, alClient, {0, 0, 1, 1});
  TPanel* marker = FlatPanel(client, clRed, alNone, {110, 5, 30, 20});
  SetAnchors(marker, {akRight, akTop});

  form.show();
  QApplication::processEvents();
  ASSERT_EQ(Bounds(client), (TBounds{53, 30, 147, 62}));
  ASSERT_EQ(Bounds(marker), (TBounds{110, 5, 30, 20}));

  // At a device pixel ratio other than 1 (QT_SCALE_FACTOR) the picture has device pixels.
  const qreal dpr = form.devicePixelRatioF();
  const QString file = SandboxFile("panel_layout.png");
  ASSERT_TRUE(form.grab().save(file, "PNG"));
  QImage img(file);
  ASSERT_EQ(img.size(), QSize(qRound(200 * dpr), qRound(120 * dpr)));
  img.setDevicePixelRatio(dpr);

  EXPECT_EQ(At(img, 3, 3), ColorToQColor(clNavy));
  EXPECT_EQ(At(img, 25, 60), ColorToQColor(clMoneyGreen));
  EXPECT_EQ(At(img, 60, 80), ColorToQColor(clCream));
  EXPECT_EQ(At(img, 53 + 125, 30 + 15), ColorToQColor(clRed));
  EXPECT_EQ(At(img, 53 + 108, 30 + 15), ColorToQColor(clCream));
  EXPECT_EQ(At(img, 150, 100), ColorToQColor(clBtnFace));
  if (dpr == 1.0) {
    // One-pixel lines are exact only at ratio 1.
    EXPECT_EQ(At(img, 51, 60), ColorToQColor(clSilver));
    EXPECT_EQ(At(img, 50, 60), ColorToQColor(clBtnHighlight));  // splitter bevel
    EXPECT_EQ(At(img, 52, 60), ColorToQColor(clBtnShadow));
    // The status panel: raised outer bevel, lowered inner bevel.
    EXPECT_EQ(At(img, 0, 92), ColorToQColor(clBtnHighlight));
    EXPECT_EQ(At(img, 199, 119), ColorToQColor(clBtnShadow));
    EXPECT_EQ(At(img, 1, 93), ColorToQColor(clBtnShadow));
    EXPECT_EQ(At(img, 198, 118), ColorToQColor(clBtnHighlight));
  }

  // The captions are drawn where their text goes, in the font colour.
  auto hasInk = [&img](QRect r, QColor ink) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (std::abs(At(img, x, y).red() - ink.red()) < 40 &&
            std::abs(At(img, x, y).green() - ink.green()) < 40 &&
            std::abs(At(img, x, y).blue() - ink.blue()) < 40)
          return true;
    return false;
  };
  const QFontMetrics fm(top->font());
  const int w = fm.horizontalAdvance(top->Caption());
  const QRect topText((200 - w) / 2, (30 - fm.height()) / 2, w, fm.height());
  EXPECT_TRUE(hasInk(topText, ColorToQColor(clWhite)));
  EXPECT_FALSE(hasInk(QRect(0, 0, topText.left() - 1, 30), ColorToQColor(clWhite)));
  const QFontMetrics sfm(status->font());
  const QRect statusText(2, 92 + 2, sfm.horizontalAdvance(status->Caption()), 24);
  EXPECT_TRUE(hasInk(statusText, ColorToQColor(clWindowText)));
}

}  // namespace
