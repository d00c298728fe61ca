// The drop-down window base: width from the anchor, place below it or above it near the bottom,
// kept inside the work area, pinned while it is resized, closed by deactivation and by its
// button, the close-up event from the destructor.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSizeGrip>
#include <QTest>

#include <functional>
#include <vector>

#include "base/ui/VclActions.h"
#include "base/ui/VclStatusBar.h"
#include "controls/popup/DlgWindowPopup.h"
#include "tests/base/ui/form/FormTestSupport.h"

// A pop-up of any design height that counts its closings.
class TTestPopup : public TWindowPopup {
  Q_OBJECT

 public:
  TTestPopup(QWidget* BezComp, int32_t iWidth, TCloseUpEvent OnCloseUp, int DesignHeight)
      : TWindowPopup(BezComp, iWidth, std::move(OnCloseUp)) {
    SetHeight(this, DesignHeight);
  }
  void FormClose() override {
    ++Closes;
    TWindowPopup::FormClose();
  }
  int Closes = 0;
  // Refuses to close (the window stays, marked closing), as a form that asks first may.
  bool Refuse = false;

 protected:
  void closeEvent(QCloseEvent* Event) override {
    if (!Refuse) return TWindowPopup::closeEvent(Event);
    FormClose();
    Event->ignore();
  }
};

namespace {

// A window with one edit as the anchor, its bottom-left corner at AnchorX, AnchorBottom.
class TAnchorHost {
 public:
  TAnchorHost(int AnchorX, int AnchorBottom, int AnchorWidth) {
    Window.setWindowFlags(Qt::FramelessWindowHint);
    Window.setGeometry(AnchorX, AnchorBottom - 22, AnchorWidth, 22);
    Anchor = new QLineEdit(&Window);
    Anchor->setGeometry(0, 0, AnchorWidth, 22);
    Window.show();
    QApplication::processEvents();
  }
  QWidget Window;
  QLineEdit* Anchor = nullptr;
};

class WindowPopup : public FormTest {
 protected:
  QRect Work() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
  // Every pop-up stores its placement when it goes; a case of a table starts without one.
  static void ForgetPlacements() {
    TRegistry reg;
    for (const char* cls : {"TWindowPopup", "TTestPopup"})
      reg.DeleteKey(std::string(kAppKey) + SelfRegFormKeyOfClass(cls));
  }
};

TEST_F(WindowPopup, WidthFromAnchorAndRequest) {
  const struct {
    int anchorWidth;
    int iWidth;
    int width;
    int minWidth;
  } cases[] = {{120, 0, DpiScale(200), 120},
               {300, 0, 300, 300},
               {120, 162, DpiScale(200), 120},
               {120, 260, 260, 120}};
  for (const auto& c : cases) {
    ForgetPlacements();
    TAnchorHost host(50, 100, c.anchorWidth);
    TFormPtr<TWindowPopup> popup(CreateForm<TWindowPopup>(host.Anchor, c.iWidth, nullptr));
    EXPECT_EQ(popup->width(), c.width) << c.anchorWidth << " " << c.iWidth;
    EXPECT_EQ(Constraints(popup.get()).MinWidth, c.minWidth);
    EXPECT_EQ(popup->MainForm(), nullptr) << "the owner is no main form";
    EXPECT_EQ(popup->parentWidget(), &host.Window);
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
  }
}

TEST_F(WindowPopup, StoredWidthStays) {
  const std::string key = std::string(kAppKey) + SelfRegFormKeyOfClass("TWindowPopup") + "\\";
  StoreInt(key, "Width", 400);
  TAnchorHost host(50, 100, 120);
  TFormPtr<TWindowPopup> popup(CreateForm<TWindowPopup>(host.Anchor, 0, nullptr));
  EXPECT_EQ(popup->width(), 400);
}

TEST_F(WindowPopup, OpensBelowTheAnchorOrAbove) {
  const int bottom = Work().bottom() + 1;
  const struct {
    int anchorBottom;
    int designHeight;
    int top;
    int height;
    int shownTop;
  } cases[] = {
      // Room below: just under the anchor's bottom-left corner.
      {100, 130, 100 - DpiScale(3), 130, 100 - DpiScale(3)},
      // Near the bottom: one window height higher.
      {bottom - 20, 130, bottom - 23 - 130, 130, bottom - 23 - 130},
      // Too tall to open upwards: it stays and shrinks to the room left ...
      {bottom - 300, 600, bottom - 303, 303, bottom - 303},
      // ... but never below Scale(200); showing fits the shorter window once more, upwards.
      {bottom - 37, bottom - 30, bottom - 40, DpiScale(200), bottom - 40 - DpiScale(200)},
      // A new top of exactly 0 does not count as room above.
      {423, 420, 420, bottom - 420, 420},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "anchor bottom " << c.anchorBottom << " height " << c.designHeight);
    ForgetPlacements();
    TAnchorHost host(50, c.anchorBottom, 120);
    TFormPtr<TTestPopup> popup(CreateForm<TTestPopup>(host.Anchor, 0, nullptr, c.designHeight));
    EXPECT_EQ(popup->TopGemerkt, c.top);
    EXPECT_EQ(popup->y(), c.top);
    EXPECT_EQ(popup->height(), c.height);
    EXPECT_EQ(popup->LeftGemerkt, 50 - DpiScale(3));
    // Showing fits it once more and keeps that place.
    popup->show();
    QApplication::processEvents();
    EXPECT_EQ(popup->geometry().topLeft(), QPoint(50 - DpiScale(3), c.shownTop));
    EXPECT_EQ(popup->TopGemerkt, c.shownTop);
    popup->close();
  }
}

TEST_F(WindowPopup, ShowingTakesTheLeftEdgeFromTheAnchorAgain) {
  TAnchorHost host(80, 100, 120);
  TFormPtr<TWindowPopup> popup(CreateForm<TWindowPopup>(host.Anchor, 0, nullptr));
  const int top = popup->TopGemerkt;
  host.Window.move(140, host.Window.y());
  QApplication::processEvents();
  popup->show();
  QApplication::processEvents();
  EXPECT_EQ(popup->LeftGemerkt, 140 - DpiScale(3));
  EXPECT_EQ(popup->pos(), QPoint(140 - DpiScale(3), top));
  popup->close();
}

TEST_F(WindowPopup, KeptInsideTheWorkAreaHorizontally) {
  const int right = Work().right() + 1;
  TAnchorHost host(right - 60, 100, 60);
  TFormPtr<TWindowPopup> popup(CreateForm<TWindowPopup>(host.Anchor, 0, nullptr));
  EXPECT_EQ(popup->x() + popup->width(), right);
  EXPECT_EQ(popup->LeftGemerkt, right - popup->width());

  TAnchorHost leftHost(0, 100, 60);
  TFormPtr<TWindowPopup> other(CreateForm<TWindowPopup>(leftHost.Anchor, 0, nullptr));
  EXPECT_EQ(other->x(), Work().left()) << "not Scale(3) beyond the left edge";
}

TEST_F(WindowPopup, PinningRule) {
  const struct {
    QRect proposed;
    QRect pinned;
  } cases[] = {
      {{40, 60, 200, 130}, {40, 60, 200, 130}},  // where it is
      {{70, 60, 200, 130}, {40, 60, 230, 130}},  // dragged right: the right edge stays
      {{30, 60, 200, 130}, {40, 60, 190, 130}},  // left border dragged left: no change of place
      {{40, 90, 200, 130}, {40, 60, 200, 160}},  // down
      {{0, 90, 200, 130}, {0, 60, 200, 160}},    // x = 0 is not pinned
      {{70, 0, 200, 130}, {40, 0, 230, 130}},    // y = 0 is not pinned
  };
  for (const auto& c : cases)
    EXPECT_EQ(TWindowPopup::PinnedGeometry(c.proposed, 40, 60), c.pinned) << c.proposed.x();
}

TEST_F(WindowPopup, VisibleWindowStaysPinned) {
  TAnchorHost host(80, 100, 120);
  TFormPtr<TWindowPopup> popup(CreateForm<TWindowPopup>(host.Anchor, 0, nullptr));
  popup->show();
  QApplication::processEvents();
  const QRect start = popup->geometry();
  popup->move(start.x() + 30, start.y() + 20);
  QApplication::processEvents();
  EXPECT_EQ(popup->geometry(),
            QRect(start.x(), start.y(), start.width() + 30, start.height() + 20));
  popup->move(0, start.y());
  QApplication::processEvents();
  EXPECT_EQ(popup->x(), 0);
  popup->close();
}

TEST_F(WindowPopup, DeactivationClosesOnce) {
  TAnchorHost host(80, 100, 120);
  TFormPtr<TTestPopup> popup(CreateForm<TTestPopup>(host.Anchor, 0, nullptr, 130));
  popup->show();
  QApplication::processEvents();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(popup.get(), &activate);
  EXPECT_TRUE(popup->isVisible()) << "activation does not close";
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(popup.get(), &deactivate);
  EXPECT_FALSE(popup->isVisible());
  EXPECT_TRUE(popup->IsClosing());
  EXPECT_EQ(popup->Closes, 1);
  QApplication::sendEvent(popup.get(), &deactivate);
  EXPECT_EQ(popup->Closes, 1) << "closing already: nothing more";

  // A window that is closing but still shown is not closed again either.
  TFormPtr<TTestPopup> refusing(CreateForm<TTestPopup>(host.Anchor, 0, nullptr, 130));
  refusing->Refuse = true;
  refusing->show();
  QApplication::processEvents();
  QApplication::sendEvent(refusing.get(), &deactivate);
  ASSERT_TRUE(refusing->isVisible());
  ASSERT_TRUE(refusing->IsClosing());
  QApplication::sendEvent(refusing.get(), &deactivate);
  EXPECT_EQ(refusing->Closes, 1);
  refusing->Refuse = false;
  refusing->close();
}

TEST_F(WindowPopup, ClickOutsideCloses) {
  TAnchorHost host(80, 100, 120);
  TFormPtr<TWindowPopup> popup(CreateForm<TWindowPopup>(host.Anchor, 0, nullptr));
  popup->show();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activePopupWidget(), popup.get());
  QTest::mouseClick(popup.get(), Qt::LeftButton, {}, QPoint(-20, -20));
  QApplication::processEvents();
  EXPECT_FALSE(popup->isVisible());
}

TEST_F(WindowPopup, CloseButtonSitsInTheStatusBarAndCloses) {
  TAnchorHost host(80, 100, 120);
  TFormPtr<TTestPopup> popup(CreateForm<TTestPopup>(host.Anchor, 0, nullptr, 130));
  const int side = Height(popup->StatusBar) - DpiScale(3) - DpiScale(1);
  EXPECT_EQ(Bounds(popup->sbntClose), (TBounds{DpiScale(1), DpiScale(3), side, side}));
  EXPECT_EQ(popup->sbntClose->parentWidget(), popup->StatusBar);
  EXPECT_EQ(Height(popup->StatusBar), 19);
  EXPECT_EQ(Align(popup->StatusBar), alBottom);
  EXPECT_TRUE(popup->StatusBar->SimplePanel());
  popup->show();
  QApplication::processEvents();
  EXPECT_TRUE(popup->SizeGrip->isVisible());
  popup->sbntClose->click();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(popup->Closes, 1);
}

TEST_F(WindowPopup, CloseUpFiresOnceFromTheDestructor) {
  TAnchorHost host(80, 100, 120);
  std::vector<QObject*> senders;
  TWindowPopup* popup =
      CreateForm<TWindowPopup>(host.Anchor, 0, [&](QObject* Sender) { senders.push_back(Sender); });
  popup->show();
  popup->close();
  popup->DoDestroy();
  EXPECT_TRUE(senders.empty()) << "closing and the destroy chain do not fire it";
  QObject* const expected = popup;
  FreeForm(popup);
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], expected);

  // Without a handler nothing is called (and nothing fails).
  TWindowPopup* silent = CreateForm<TWindowPopup>(host.Anchor, 0, nullptr);
  FreeForm(silent);
  EXPECT_EQ(senders.size(), 1u);
}

// Rendered at the run's scale for a look at the status bar with its button and grip.
TEST_F(WindowPopup, Renders) {
  TAnchorHost host(80, 100, 120);
  TFormPtr<TWindowPopup> popup(CreateForm<TWindowPopup>(host.Anchor, 0, nullptr));
  popup->show();
  QApplication::processEvents();
  const QString suffix = popup->devicePixelRatioF() > 1 ? QStringLiteral("_125") : QString();
  EXPECT_TRUE(popup->grab().save(SandboxFile("window_popup") + suffix + ".png", "PNG"));
  const QRect grip = popup->SizeGrip->geometry();
  EXPECT_EQ(grip.right(), popup->StatusBar->width() - 1);
  EXPECT_EQ(grip.bottom(), popup->StatusBar->height() - 1);
  popup->close();
}

}  // namespace

#include "WindowPopupTest.moc"
