// A hint stays inside the work area of the screen under the cursor: near a screen's bottom-right
// corner it is moved up and left, it never starts above or left of the area, and on two screens it
// does not spill over onto the neighbour.

#include <QList>

#include <climits>

#include "tests/base/ui/hint/HintTestSupport.h"

namespace {

class HintScreens : public HintFixture {
 protected:
  // A form whose bottom-right corner is that of Work, with the cursor 4 pixels inside it.
  void PlaceAtBottomRight(TTestHintForm& Form, const QRect& Work) {
    ShowAt(Form, QPoint(Work.right() + 1 - Form.width(), Work.bottom() + 1 - Form.height()));
    CursorTo(Work.bottomRight() - QPoint(4, 4));
  }
};

std::string ScreenName(const QScreen* Screen) {
  return Screen->name().toStdString();
}

TEST_F(HintScreens, NearTheBottomRightTheHintEndsAtTheWorkAreaOfEveryScreen) {
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect work = screen->availableGeometry();
    TTestHintForm form;
    PlaceAtBottomRight(form, work);
    TZolmGraphicHintWindow win(&form);
    win.ActivateHint(QRect(QCursor::pos() + QPoint(0, 20), QSize(1, 1)),
                     QStringLiteral("Am Rand des Bildschirms\nzweite Zeile"));
    LetPaint();
    ASSERT_TRUE(win.isVisible()) << ScreenName(screen);
    const QRect hint = win.geometry();
    EXPECT_EQ(hint.size(),
              ExpectedHintSize(StandardHintFont(win), {QStringLiteral("Am Rand des Bildschirms"),
                                                       QStringLiteral("zweite Zeile")}))
        << ScreenName(screen);
    EXPECT_EQ(hint.right(), work.right()) << ScreenName(screen);
    EXPECT_EQ(hint.bottom(), work.bottom()) << ScreenName(screen);
    EXPECT_EQ(QGuiApplication::screenAt(hint.center()), screen) << ScreenName(screen);
  }
}

TEST_F(HintScreens, ActivationPointsFarOutsideEndInsideTheWorkArea) {
  const QRect work = PrimaryWorkArea();
  TTestHintForm form;
  ShowAt(form, work.topLeft() + QPoint(30, 30));
  CursorTo(form.mapToGlobal(QPoint(50, 50)));
  const QPoint points[] = {{-10000, -10000},
                           {INT_MAX / 2, INT_MAX / 2},
                           work.topLeft() - QPoint(5, 5),
                           {INT_MIN / 2, work.top() + 10}};
  for (const QPoint& at : points) {
    TZolmGraphicHintWindow win(&form);
    win.ActivateHint(QRect(at, QSize(1, 1)), QStringLiteral("Irgendwo"));
    LetPaint();
    ASSERT_TRUE(win.isVisible()) << at.x() << "," << at.y();
    EXPECT_TRUE(work.contains(win.geometry())) << at.x() << "," << at.y();
    EXPECT_GT(win.width(), 1);
  }
}

// The CTest entry with two screens side by side: a hint at the right edge of the left screen would
// reach onto the right one; it is moved back onto the screen under the cursor.
TEST_F(HintScreens, TheHintStaysOnTheScreenUnderTheCursor) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* left = nullptr;
  for (QScreen* a : screens)
    for (QScreen* b : screens)
      if (a != b && a->geometry().right() + 1 == b->geometry().left()) left = a;
  if (!left) GTEST_SKIP() << "needs two screens side by side (the CTest entry with two screens)";

  const QRect work = left->availableGeometry();
  TTestHintForm form;
  ShowAt(form, QPoint(work.right() + 1 - form.width(), work.top() + 40));
  const QPoint cursor(work.right() - 10, work.top() + 80);
  CursorTo(cursor);
  TZolmGraphicHintWindow win(&form);
  win.ActivateHint(QRect(cursor + QPoint(0, 20), QSize(1, 1)),
                   QStringLiteral("Ein Hinweis, der über den Rand reichen würde"));
  LetPaint();
  ASSERT_TRUE(win.isVisible());
  EXPECT_EQ(win.geometry().right(), work.right());
  EXPECT_EQ(win.geometry().top(), cursor.y() + 20);
  EXPECT_EQ(QGuiApplication::screenAt(win.geometry().center()), left);
}

}  // namespace
