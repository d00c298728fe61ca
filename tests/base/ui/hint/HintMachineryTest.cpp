// The application's hint machinery: a tool-tip request over a control that shows hints activates
// the one hint window (painted by the form) or, over other windows, the platform's tool tip; the
// hint goes when the mouse leaves, a button or key is pressed, its window hides or the pause ends;
// RefreshControlHint shows it again.

#include <QElapsedTimer>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

#include "base/ui/SysInfoUi.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/hint/HintTestSupport.h"

namespace {

// Installs the graphic hint window, puts a 120x40 control at 20,20 on a shown test form and moves
// the cursor 10,10 into that control. FCursor is kept so tests can check where the hint appears.
class HintMachinery : public HintFixture {
 protected:
  void SetUp() override {
    HintFixture::SetUp();
    // Every test needs the one application hint window, so its absence fails here before any test
    // body runs.
    InstallGraphicHintWindow();
    FWindow = ApplicationHintWindow();
    ASSERT_NE(FWindow, nullptr);
    FControl = new QWidget(&FForm);
    FControl->setGeometry(20, 20, 120, 40);
    ShowAt(FForm, QPoint(40, 40));
    FCursor = FControl->mapToGlobal(QPoint(10, 10));
    CursorTo(FCursor);
  }

  // What the application sends when the mouse rests over Control.
  bool RestOn(QWidget* Control) {
    // Builds the tool-tip help event the application would send, with the cursor position in the
    // control's coordinates and globally.
    QHelpEvent e(QEvent::ToolTip, Control->mapFromGlobal(QCursor::pos()), QCursor::pos());
    return QApplication::sendEvent(Control, &e);
  }

  // Precondition helper: the control's hint must be visible before a test tries to make it go.
  void ShowTheControlsHint() {
    SetHint(FControl, QStringLiteral("Speichern"));
    SetShowHint(FControl, true);
    RestOn(FControl);
    LetPaint();
    ASSERT_TRUE(FWindow->isVisible());
  }

  TZolmGraphicHintWindow* FWindow = nullptr;
  TTestHintForm FForm;
  QWidget* FControl = nullptr;
  QPoint FCursor;
};

// A second install reuses the existing window, which stays owned by the application instance.
TEST_F(HintMachinery, InstallingTwiceKeepsTheOneWindow) {
  InstallGraphicHintWindow();
  EXPECT_EQ(ApplicationHintWindow(), FWindow);
  EXPECT_EQ(FWindow->Owner(), QCoreApplication::instance());
}

struct TToolTipCase {
  const char* Name;
  const char* ControlHint;
  // -1 turns on ParentShowHint, so the form's FormShowHint decides.
  int ControlShowHint;  // -1: from the parent
  const char* FormHint;
  bool FormShowHint;
  const char* Shown;  // nullptr: nothing shows
};

class HintToolTip : public HintMachinery, public ::testing::WithParamInterface<TToolTipCase> {};

// The form's hint settings are made before the control's. The parameter rows decide which of them
// take effect.
TEST_P(HintToolTip, ShowsTheHintOfTheControlUnderTheCursor) {
  const TToolTipCase& c = GetParam();
  SetHint(&FForm, QString::fromUtf8(c.FormHint));
  SetShowHint(&FForm, c.FormShowHint);
  SetHint(FControl, QString::fromUtf8(c.ControlHint));
  if (c.ControlShowHint < 0)
    SetParentShowHint(FControl, true);
  else
    SetShowHint(FControl, c.ControlShowHint != 0);

  RestOn(FControl);
  // LetPaint lets the window paint, so the form's PaintCalls count reflects the activation.
  LetPaint();
  if (c.Shown) {
    ASSERT_TRUE(FWindow->isVisible());
    EXPECT_EQ(FWindow->HintText(), c.Shown);
    EXPECT_EQ(FForm.PaintCalls, 1);
    // The window is exactly as large as the shown text needs in the standard hint font.
    EXPECT_EQ(FWindow->size(),
              ExpectedHintSize(StandardHintFont(*FWindow), {QString::fromUtf8(c.Shown)}));
    // Below the cursor.
    EXPECT_EQ(FWindow->pos().x(), FCursor.x());
    EXPECT_GT(FWindow->pos().y(), FCursor.y());
  } else {
    EXPECT_FALSE(FWindow->isVisible());
    EXPECT_EQ(FForm.PaintCalls, 0);
  }
  // Where the graphic window handles the hint (or nothing shows), the platform tool tip stays
  // hidden.
  EXPECT_FALSE(QToolTip::isVisible());
}

// "TextFromTheParent": an empty control hint takes the form's "Formular", because the control's
// own ShowHint is on. "SingleBlank": a hint of one space shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HintToolTip,
    ::testing::Values(TToolTipCase{"ControlWithHintAndShowHint", "Speichern", 1, "", false,
                                   "Speichern"},
                      TToolTipCase{"ControlWithoutShowHint", "Speichern", 0, "", true, nullptr},
                      TToolTipCase{"ShowHintFromTheForm", "Speichern", -1, "", true, "Speichern"},
                      TToolTipCase{"ShowHintNowhere", "Speichern", -1, "", false, nullptr},
                      TToolTipCase{"TextFromTheParent", "", 1, "Formular", false, "Formular"},
                      TToolTipCase{"SingleBlank", " ", 1, "", false, nullptr}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(HintMachinery, RestingAgainOnTheSameControlKeepsTheHint) {
  ShowTheControlsHint();
  RestOn(FControl);
  LetPaint();
  EXPECT_TRUE(FWindow->isVisible());
  // Resting again on the same control keeps the hint visible and does not activate the window a
  // second time.
  EXPECT_EQ(FForm.ActivationCalls, 1);
}

// Over a window that is not a hint form, the platform tool tip shows the text and the graphic
// window stays hidden.
TEST_F(HintMachinery, OverAPlainWindowThePlatformToolTipShows) {
  QWidget plain;
  plain.resize(200, 100);
  auto* control = new QWidget(&plain);
  control->setGeometry(10, 10, 100, 40);
  SetHint(control, QStringLiteral("Schlicht"));
  SetShowHint(control, true);
  ShowAt(plain, QPoint(40, 300));
  CursorTo(control->mapToGlobal(QPoint(5, 5)));
  RestOn(control);
  LetPaint();
  EXPECT_FALSE(FWindow->isVisible());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Schlicht"));
  // The platform's tool tip goes its own way: after a short fade.
  CancelHint();
  QElapsedTimer bound;
  bound.start();
  // The tool tip fades out over time, so the loop polls in 10 ms steps for at most 5 seconds.
  while (QToolTip::isVisible() && bound.elapsed() < 5000)
    QTest::qWait(10);
  EXPECT_FALSE(QToolTip::isVisible());
}

struct THideCase {
  const char* Name;
  std::function<void(QWidget* Form, QWidget* Control)> Do;
};

class HintHide : public HintMachinery, public ::testing::WithParamInterface<THideCase> {};

// After each way of hiding, a fresh rest shows the hint again.
TEST_P(HintHide, TheHintGoes) {
  ShowTheControlsHint();
  GetParam().Do(&FForm, FControl);
  EXPECT_FALSE(FWindow->isVisible());
  // The next rest shows it anew.
  RestOn(FControl);
  LetPaint();
  EXPECT_TRUE(FWindow->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintHide,
    ::testing::Values(THideCase{"MouseLeavesTheControl",
                                [](QWidget*, QWidget* Control) {
                                  QEvent leave(QEvent::Leave);
                                  QApplication::sendEvent(Control, &leave);
                                }},
                      THideCase{"MouseButtonPressed",
                                [](QWidget* Form, QWidget*) {
                                  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
                                                    Form->mapToGlobal(QPointF(5, 5)),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                                  QApplication::sendEvent(Form, &press);
                                }},
                      THideCase{"KeyPressed",
                                [](QWidget* Form, QWidget*) {
                                  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                                QStringLiteral("a"));
                                  QApplication::sendEvent(Form, &key);
                                }},
                      THideCase{"ControlHidden",
                                [](QWidget*, QWidget* Control) {
                                  // Hiding alone dismisses the hint. The show makes the control
                                  // available again for the following rest.
                                  Control->hide();
                                  Control->show();
                                }},
                      THideCase{"Cancelled", [](QWidget*, QWidget*) { CancelHint(); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// After a cancel, RefreshControlHint brings back the same text, and the control's ShowHint is
// still on.
TEST_F(HintMachinery, RefreshControlHintShowsTheHintAgain) {
  ShowTheControlsHint();
  CancelHint();
  ASSERT_FALSE(FWindow->isVisible());
  RefreshControlHint(FControl);
  LetPaint();
  EXPECT_TRUE(FWindow->isVisible());
  EXPECT_EQ(FWindow->HintText(), "Speichern");
  EXPECT_TRUE(ShowHint(FControl));
}

TEST_F(HintMachinery, TheHintGoesAfterTheHidePause) {
  const int previous = HintHidePause();
  // A pause of 1 lets the hint expire on its own. The loop waits at most 5 seconds for it.
  SetHintHidePause(1);
  ShowTheControlsHint();
  QElapsedTimer bound;
  bound.start();
  while (FWindow->isVisible() && bound.elapsed() < 5000)
    QTest::qWait(10);
  EXPECT_FALSE(FWindow->isVisible());
  // The earlier pause is restored for later tests. EXPECT_FALSE above does not abort, so this line
  // still runs.
  SetHintHidePause(previous);
}

TEST_F(HintMachinery, NoControlOrNoShowHintDoesNothing) {
  // ShowControlHint refuses a null control and a control whose ShowHint is off. A rest over such a
  // control shows nothing either.
  EXPECT_FALSE(ShowControlHint(nullptr, FCursor));
  SetHint(FControl, QStringLiteral("Speichern"));
  SetShowHint(FControl, false);
  EXPECT_FALSE(ShowControlHint(FControl, FCursor));
  RestOn(FControl);
  LetPaint();
  EXPECT_FALSE(FWindow->isVisible());
}

}  // namespace
