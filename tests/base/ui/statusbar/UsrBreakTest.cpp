// The temporary cancel button: what it takes over and gives back, nested frames, ESC, and the
// event pump that lets only the cancel button and ESC through.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string>

#include "base/core/SelfRegistry.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/SkinSettings.h"
#include "base/ui/TBUsrBreak.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/RegistryFixture.h"

// A form with an edit and a button of its own that counts its clicks.
class TBreakForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Edit and Other sit on the form's Panel; OtherClicks lets a test see whether a click got
  // through to the form.
  explicit TBreakForm(QWidget* Main) : TZolm_Allgemein(Main) {
    Edit = new QLineEdit(Panel);
    SetBounds(Edit, 8, 8, 120, 21);
    Other = new QPushButton(QStringLiteral("Neu"), Panel);
    SetBounds(Other, 8, 40, 75, 25);
    connect(Other, &QPushButton::clicked, this, [this] { ++OtherClicks; });
  }

  QLineEdit* Edit = nullptr;
  QPushButton* Other = nullptr;
  int OtherClicks = 0;
};

namespace {

class UsrBreak : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Created after the registry setup and reset before its teardown, so message boxes are caught
    // only for the span of each test.
    FBoxes.emplace();
    // The test folder holds no skin file, so the forms are built without one.
    SetSkinFileFolder(Dir().string());  // no skin file there
    SelfRegInit("juxAdminGUI");
  }
  void TearDown() override {
    // An open frame fails the test but is still closed, so the next test starts at depth 0.
    EXPECT_EQ(UsrBreakDepth(), 0) << "the test left a frame";
    while (UsrBreakDepth() > 0)
      UsrBreakEnd();
    SelfRegDone();
    SetSkinFileFolder("");
    FBoxes.reset();
    RegistryTest::TearDown();
  }

  static TFormPtr<TBreakForm> ShownForm() {
    TFormPtr<TBreakForm> form(CreateForm<TBreakForm>(nullptr));
    form->show();
    // Active window and focus in the edit, so typed keys and ESC go to the edit.
    QApplication::setActiveWindow(form.get());
    form->Edit->setFocus();
    return form;
  }

 private:
  std::optional<TBoxCapture> FBoxes;
};

// A user's click, queued as the window system would queue it.
void PostClick(QWidget* Widget) {
  // Posted, not sent: the events wait in the queue until something runs it, which lets a test see
  // what the break pump lets through.
  const QPointF pos(Widget->width() / 2.0, Widget->height() / 2.0);
  const QPointF global = Widget->mapToGlobal(pos);
  QCoreApplication::postEvent(
      Widget, new QMouseEvent(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier));
  QCoreApplication::postEvent(
      Widget, new QMouseEvent(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier));
}

void PostKey(QWidget* Widget, Qt::Key Key) {
  QCoreApplication::postEvent(Widget, new QKeyEvent(QEvent::KeyPress, Key, Qt::NoModifier));
  QCoreApplication::postEvent(Widget, new QKeyEvent(QEvent::KeyRelease, Key, Qt::NoModifier));
}

TEST_F(UsrBreak, TheButtonTakesOverAndGetsEverythingBack) {
  struct {
    const char* kind;
    std::function<QWidget*(QWidget*)> make;
    bool takesCaption;  // the four button kinds; other controls are only enabled and shown
  } const cases[] = {
      {"button", [](QWidget* p) { return new QPushButton(p); }, true},
      {"bit button", [](QWidget* p) { return new TBitBtn(p); }, true},
      {"speed button", [](QWidget* p) { return new TSpeedButton(p); }, true},
      {"tool button", [](QWidget* p) { return new QToolButton(p); }, true},
      {"label", [](QWidget* p) { return new QLabel(p); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TFormPtr<TBreakForm> form = ShownForm();
    QWidget* control = c.make(form->Panel);
    SetBounds(control, 100, 40, 80, 25);
    SetCaption(control, QStringLiteral("Start"));
    control->setEnabled(false);
    SetVisible(control, false);
    int ownClicks = 0;
    if (auto* b = qobject_cast<QAbstractButton*>(control))
      QObject::connect(b, &QAbstractButton::clicked, [&ownClicks] { ++ownClicks; });

    // Set to true to show that the start resets the flag to false.
    bool stop = true;
    UsrBreakStart(form.get(), &stop, control, nullptr);
    EXPECT_FALSE(stop);  // the flag starts false
    EXPECT_TRUE(control->isEnabled());
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(Caption(control),
              c.takesCaption ? QStringLiteral("&Abbrechen") : QStringLiteral("Start"));
    QTest::mouseClick(control, Qt::LeftButton);
    // Only button kinds get the break click; while the frame runs, the button's own clicked
    // handler is not called.
    EXPECT_EQ(stop, c.takesCaption);  // the break click, not the button's own
    EXPECT_EQ(ownClicks, 0);

    UsrBreakEnd();
    // The end gives back the caption, the disabled state and the hidden state the control had
    // before.
    EXPECT_EQ(Caption(control), QStringLiteral("Start"));
    EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(Visible(control));
    // Its own click is back, the break click gone.
    stop = false;
    // Enabled and shown by hand because the end restored it disabled and hidden.
    control->setEnabled(true);
    SetVisible(control, true);
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_FALSE(stop);
    // A label has no click of its own to count.
    if (c.takesCaption) {
      EXPECT_EQ(ownClicks, 1);
    }
  }
}

TEST_F(UsrBreak, ACallerCaptionReplacesTheDefault) {
  TFormPtr<TBreakForm> form = ShownForm();
  auto* button = new QPushButton(QStringLiteral("Suchen"), form->Panel);
  bool stop = false;
  UsrBreakStart(form.get(), &stop, button, "Suche anhalten");
  EXPECT_EQ(button->text(), QStringLiteral("Suche anhalten"));
  // A click counts only while the button shows the break caption.
  button->setText(QStringLiteral("anders"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(stop);
  button->setText(QStringLiteral("Suche anhalten"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(stop);
  UsrBreakEnd();
  EXPECT_EQ(button->text(), QStringLiteral("Suchen"));
}

TEST_F(UsrBreak, EscBreaksTheInnermostFrameAndTheOuterOneAfterItsEnd) {
  TFormPtr<TBreakForm> form = ShownForm();
  auto* outerButton = new QPushButton(QStringLiteral("Laden"), form->Panel);
  auto* innerButton = new QPushButton(QStringLiteral("Prüfen"), form->Panel);
  bool outer = false;
  bool inner = false;
  UsrBreakStart(form.get(), &outer, outerButton, nullptr);
  UsrBreakStart(form.get(), &inner, innerButton, "Prüfung abbrechen");
  EXPECT_EQ(UsrBreakDepth(), 2);

  // ESC sets only the innermost frame's flag and does not close the form.
  QTest::keyClick(form->Edit, Qt::Key_Escape);
  EXPECT_TRUE(inner);
  EXPECT_FALSE(outer);
  EXPECT_TRUE(form->isVisible());  // ESC went to the break, not to closing

  UsrBreakEnd();
  // Ending the inner frame restores only its own button; the outer button keeps the break caption
  // and the form keeps an ESC handler for the outer frame.
  EXPECT_EQ(innerButton->text(), QStringLiteral("Prüfen"));
  EXPECT_EQ(outerButton->text(), QStringLiteral("&Abbrechen"));
  ASSERT_TRUE(form->HasESCusrBreak()) << "the outer frame lost its ESC handler";
  QTest::keyClick(form->Edit, Qt::Key_Escape);
  EXPECT_TRUE(outer);

  UsrBreakEnd();
  EXPECT_FALSE(form->HasESCusrBreak());
  EXPECT_EQ(outerButton->text(), QStringLiteral("Laden"));
  // An end with no frame open does nothing and keeps the depth at 0.
  UsrBreakEnd();  // nothing left: nothing happens
  EXPECT_EQ(UsrBreakDepth(), 0);
}

TEST_F(UsrBreak, EscWithoutAButtonChangesNothing) {
  TFormPtr<TBreakForm> form = ShownForm();
  form->Edit->setText(QStringLiteral("abc"));
  QTest::keyClicks(form->Edit, QStringLiteral("x"));
  bool stop = false;
  UsrBreakStart(form.get(), &stop, nullptr, nullptr);
  // A frame without a button takes no ESC: the flag stays false, the form stays open and the typed
  // x is not undone.
  QTest::keyClick(form->Edit, Qt::Key_Escape);
  EXPECT_FALSE(stop);
  EXPECT_FALSE(IsUsrBreak());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Edit->text(), QStringLiteral("abcx"));  // no undo either
  UsrBreakEnd();
}

TEST_F(UsrBreak, ThePumpDeliversOnlyTheCancelButtonAndEsc) {
  TFormPtr<TBreakForm> form = ShownForm();
  auto* cancel = new QPushButton(QStringLiteral("Start"), form->Panel);
  SetBounds(cancel, 100, 40, 80, 25);
  bool stop = false;
  UsrBreakStart(form.get(), &stop, cancel, nullptr);

  // Input for other controls is dropped while the operation runs.
  PostClick(form->Other);
  PostKey(form->Edit, Qt::Key_A);
  EXPECT_FALSE(IsUsrBreak());
  EXPECT_EQ(form->OtherClicks, 0);
  EXPECT_EQ(form->Edit->text(), QString());

  // A click on the cancel button does get through and sets the flag.
  PostClick(cancel);
  EXPECT_TRUE(IsUsrBreak());
  UsrBreakEnd();
  QApplication::processEvents();
  // Running the queue after the end delivers nothing more, so the click was dropped, not held
  // back.
  EXPECT_EQ(form->OtherClicks, 0);  // dropped, not delivered late

  // ESC reaches the form.
  UsrBreakStart(form.get(), &stop, cancel, nullptr);
  // A queued ESC also gets through the pump and breaks.
  PostKey(form->Edit, Qt::Key_Escape);
  EXPECT_TRUE(IsUsrBreak());
  UsrBreakEnd();

  // After the operation the form takes input again.
  PostClick(form->Other);
  QApplication::processEvents();
  EXPECT_EQ(form->OtherClicks, 1);
}

TEST_F(UsrBreak, ADestroyedButtonOrFormIsLeftAlone) {
  TFormPtr<TBreakForm> form = ShownForm();
  auto* cancel = new QPushButton(QStringLiteral("Start"), form->Panel);
  bool stop = false;
  UsrBreakStart(form.get(), &stop, cancel, nullptr);
  // The button is deleted while its frame is open; no break is seen, and after the form is gone
  // too the end still closes the frame.
  delete cancel;
  EXPECT_FALSE(IsUsrBreak());
  form.reset();
  UsrBreakEnd();
  EXPECT_EQ(UsrBreakDepth(), 0);
}

}  // namespace

#include "UsrBreakTest.moc"
