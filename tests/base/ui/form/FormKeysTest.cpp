// Keys of the base form: ESC (break handler, undo, close, a child that keeps ESC), ENTER (the
// next editable field with the same parent), Insert/Delete (no shortcuts in editable fields),
// and the one application-wide route of keys to the form.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "base/ui/VclControl.h"
#include "base/ui/ZolmKeyFilter.h"
#include "tests/base/ui/form/FormTestSupport.h"

using ::testing::ElementsAre;

// A line edit that keeps ESC to itself the Qt way (as an item view's editor does).
class TEscKeeper : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
  int EscPresses = 0;

 protected:
  bool event(QEvent* Event) override {
    if (Event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
      Event->accept();
      return true;
    }
    return QLineEdit::event(Event);
  }
  void keyPressEvent(QKeyEvent* Event) override {
    if (Event->key() == Qt::Key_Escape) {
      ++EscPresses;
      Event->accept();
      return;
    }
    QLineEdit::keyPressEvent(Event);
  }
};

// Fields on a named panel, in this tab order: First, (label), Button, Disabled, ReadOnly,
// OtherEdit (on another panel), Last, Memo, Check, Spin, UnnamedA and UnnamedB (on a panel
// without a name), Keeper. The form records the keys it previews.
class TKeyForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TKeyForm(QWidget* Main) : TZolm_Allgemein(Main) {
    Inputs = NamedPanel(Panel, "PanelInputs", {0, 0, 490, 200});
    First = Edit(Inputs, "EditFirst", 10);
    Label = new QLabel(QStringLiteral("Beschriftung"), Inputs);
    SetBounds(Label, 200, 10, 80, 20);
    Button = new QPushButton(QStringLiteral("OK"), Inputs);
    Button->setObjectName(QStringLiteral("Button"));
    Button->setDefault(true);  // what QDialog would press on Enter
    SetBounds(Button, 300, 10, 80, 24);
    Disabled = Edit(Inputs, "EditDisabled", 40);
    Disabled->setEnabled(false);
    ReadOnly = Edit(Inputs, "EditReadOnly", 70);
    ReadOnly->setReadOnly(true);
    Other = NamedPanel(Panel, "PanelOther", {0, 200, 490, 40});
    OtherEdit = Edit(Other, "EditOther", 5);
    Last = Edit(Inputs, "EditLast", 100);
    Memo = new QPlainTextEdit(Inputs);
    Memo->setObjectName(QStringLiteral("Memo"));
    SetBounds(Memo, 200, 40, 150, 60);
    Check = new QCheckBox(QStringLiteral("Aktiv"), Inputs);
    Check->setObjectName(QStringLiteral("Check"));
    SetBounds(Check, 200, 110, 80, 20);
    Spin = new QSpinBox(Inputs);
    Spin->setObjectName(QStringLiteral("Spin"));
    SetBounds(Spin, 300, 110, 60, 22);
    Unnamed = new TPanel(Panel);
    SetBounds(Unnamed, 0, 240, 490, 40);
    UnnamedA = Edit(Unnamed, "EditUnnamedA", 5);
    UnnamedB = Edit(Unnamed, "EditUnnamedB", 5);
    SetLeft(UnnamedB, 150);
    Keeper = new TEscKeeper(Inputs);
    Keeper->setObjectName(QStringLiteral("Keeper"));
    SetBounds(Keeper, 10, 160, 120, 22);
    connect(Button, &QPushButton::clicked, this, [this] { ++ButtonClicks; });
  }

  void FormKeyDown(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift) override {
    Downs.emplace_back(Sender, Key);
    TZolm_Allgemein::FormKeyDown(Sender, Key, Shift);
  }
  void FormKeyUp(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift) override {
    Ups.emplace_back(Sender, Key);
    TZolm_Allgemein::FormKeyUp(Sender, Key, Shift);
  }

  TPanel *Inputs, *Other, *Unnamed;
  QLineEdit *First, *Disabled, *ReadOnly, *OtherEdit, *Last, *UnnamedA, *UnnamedB;
  QLabel* Label;
  QPushButton* Button;
  QPlainTextEdit* Memo;
  QCheckBox* Check;
  QSpinBox* Spin;
  TEscKeeper* Keeper;
  int ButtonClicks = 0;
  std::vector<std::pair<QWidget*, uint16_t>> Downs;
  std::vector<std::pair<QWidget*, uint16_t>> Ups;

 private:
  static TPanel* NamedPanel(QWidget* Parent, const char* Name, TBounds b) {
    auto* p = new TPanel(Parent);
    p->setObjectName(QString::fromLatin1(Name));
    SetBounds(p, b.Left, b.Top, b.Width, b.Height);
    return p;
  }
  static QLineEdit* Edit(QWidget* Parent, const char* Name, int Top) {
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    SetBounds(e, 10, Top, 120, 22);
    return e;
  }
};

namespace {

using FormKeys = FormTest;

TFormPtr<TKeyForm> ShownKeyForm() {
  TFormPtr<TKeyForm> form(CreateForm<TKeyForm>(nullptr));
  ShowActive(form.get());
  return form;
}

// A typed change the edit can undo.
void Type(QWidget* Edit, const char* Text) {
  Edit->setFocus();
  QTest::keyClicks(Edit, QString::fromUtf8(Text));
}

TEST_F(FormKeys, EscCallsTheBreakHandlerAndNothingElse) {
  TFormPtr<TKeyForm> form = ShownKeyForm();
  form->First->setText(QStringLiteral("abc"));
  Type(form->First, "x");
  int breaks = 0;
  form->SetESCusrBreak([&breaks] { ++breaks; });
  QTest::keyClick(form->First, Qt::Key_Escape);
  EXPECT_EQ(breaks, 1);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->First->text(), QStringLiteral("abcx"));  // not undone
  form->SetESCusrBreak(nullptr);
  EXPECT_FALSE(form->HasESCusrBreak());
  form->hide();
}

TEST_F(FormKeys, EscUndoesAnUndoableEditThenClosesTheForm) {
  struct {
    const char* what;
    bool memo;
  } const cases[] = {{"edit", false}, {"memo", true}};
  for (const auto& c : cases) {
    TFormPtr<TKeyForm> form = ShownKeyForm();
    QWidget* field = c.memo ? static_cast<QWidget*>(form->Memo) : form->First;
    if (c.memo)
      form->Memo->setPlainText(QStringLiteral("abc"));
    else
      form->First->setText(QStringLiteral("abc"));
    Type(field, "x");
    ASSERT_EQ(Text(field).size(), 4) << c.what;
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(Text(field), QStringLiteral("abc")) << c.what;  // the change undone
    EXPECT_TRUE(form->isVisible()) << c.what;
    EXPECT_FALSE(form->IsClosing()) << c.what;
    // The undo history is forgotten: the second ESC closes.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(Text(field), QStringLiteral("abc")) << c.what;
    EXPECT_FALSE(form->isVisible()) << c.what;
    EXPECT_TRUE(form->IsClosing()) << c.what;
  }
}

TEST_F(FormKeys, EscWithoutAnythingToUndoClosesTheForm) {
  struct {
    const char* what;
    QWidget* (*focus)(TKeyForm&);
  } const cases[] = {{"unchanged edit", [](TKeyForm& f) -> QWidget* { return f.First; }},
                     {"check box", [](TKeyForm& f) -> QWidget* { return f.Check; }},
                     {"the form itself", [](TKeyForm& f) -> QWidget* { return &f; }}};
  for (const auto& c : cases) {
    TFormPtr<TKeyForm> form = ShownKeyForm();
    form->First->setText(QStringLiteral("abc"));
    QWidget* target = c.focus(*form);
    if (target != form.get()) target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible()) << c.what;
    EXPECT_TRUE(form->IsClosing()) << c.what;
  }
}

TEST_F(FormKeys, AChildThatKeepsEscGetsIt) {
  TFormPtr<TKeyForm> form = ShownKeyForm();
  int breaks = 0;
  form->Keeper->setFocus();
  QTest::keyClick(form->Keeper, Qt::Key_Escape);
  form->SetESCusrBreak([&breaks] { ++breaks; });
  QTest::keyClick(form->Keeper, Qt::Key_Escape);
  EXPECT_EQ(form->Keeper->EscPresses, 2);
  EXPECT_EQ(breaks, 0);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->IsClosing());
  form->hide();
}

TEST_F(FormKeys, EnterMovesToTheNextEditableFieldWithTheSameParent) {
  struct {
    QWidget* (*from)(TKeyForm&);
    QWidget* (*to)(TKeyForm&);
  } const cases[] = {
      // Past the label, the button, the disabled and the read-only field and the edit of the
      // other panel.
      {[](TKeyForm& f) -> QWidget* { return f.First; },
       [](TKeyForm& f) -> QWidget* { return f.Last; }},
      {[](TKeyForm& f) -> QWidget* { return f.Last; },
       [](TKeyForm& f) -> QWidget* { return f.Memo; }},
      {[](TKeyForm& f) -> QWidget* { return f.Check; },
       [](TKeyForm& f) -> QWidget* { return f.Spin; }},
      // Past the fields of the panel without a name, and around to the start.
      {[](TKeyForm& f) -> QWidget* { return f.Spin; },
       [](TKeyForm& f) -> QWidget* { return f.Keeper; }},
      {[](TKeyForm& f) -> QWidget* { return f.Keeper; },
       [](TKeyForm& f) -> QWidget* { return f.First; }},
      // Nothing happens: a memo, a read-only field, a parent without a name, no other field.
      {[](TKeyForm& f) -> QWidget* { return f.Memo; },
       [](TKeyForm& f) -> QWidget* { return f.Memo; }},
      {[](TKeyForm& f) -> QWidget* { return f.ReadOnly; },
       [](TKeyForm& f) -> QWidget* { return f.ReadOnly; }},
      {[](TKeyForm& f) -> QWidget* { return f.UnnamedA; },
       [](TKeyForm& f) -> QWidget* { return f.UnnamedA; }},
      {[](TKeyForm& f) -> QWidget* { return f.OtherEdit; },
       [](TKeyForm& f) -> QWidget* { return f.OtherEdit; }},
  };
  TFormPtr<TKeyForm> form = ShownKeyForm();
  for (const auto& c : cases) {
    QWidget* from = c.from(*form);
    QWidget* to = c.to(*form);
    from->setFocus();
    ASSERT_EQ(form->ActiveControl(), from);
    QTest::keyClick(from, Qt::Key_Return);
    EXPECT_EQ(form->ActiveControl(), to)
        << from->objectName().toStdString() << " -> " << to->objectName().toStdString();
  }
  // QDialog's default button was never pressed, and the form stayed open.
  EXPECT_EQ(form->ButtonClicks, 0);
  EXPECT_TRUE(form->isVisible());
  form->hide();
}

TEST_F(FormKeys, EnterActsOnTheReleaseAfterItsPressOnly) {
  TFormPtr<TKeyForm> form = ShownKeyForm();
  form->First->setFocus();
  QTest::keyRelease(form->First, Qt::Key_Return);  // no press before it
  EXPECT_EQ(form->ActiveControl(), form->First);
  QTest::keyPress(form->First, Qt::Key_Enter);  // the keypad's Enter is ENTER too
  EXPECT_EQ(form->ActiveControl(), form->First);
  QTest::keyRelease(form->First, Qt::Key_Enter);
  EXPECT_EQ(form->ActiveControl(), form->Last);
  // Auto-repeat releases while the key is held do not move on.
  QTest::keyPress(form->Last, Qt::Key_Return);
  QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(form->Last, &repeat);
  EXPECT_EQ(form->ActiveControl(), form->Last);
  QTest::keyRelease(form->Last, Qt::Key_Return);
  EXPECT_EQ(form->ActiveControl(), form->Memo);
  form->hide();
}

TEST_F(FormKeys, KeysOfAnyWidgetReachItsFormOnceWithVirtualKeyCodes) {
  TFormPtr<TKeyForm> form = ShownKeyForm();
  TFormPtr<TKeyForm> second(CreateForm<TKeyForm>(nullptr));
  form->First->setFocus();
  // F5 is ignored by the edit and travels up to the form: the form previews it once.
  QTest::keyClick(form->First, Qt::Key_F5);
  QTest::keyClick(form->Spin, Qt::Key_A);
  EXPECT_THAT(form->Downs,
              ElementsAre(std::make_pair(static_cast<QWidget*>(form->First), uint16_t(0x74)),
                          std::make_pair(static_cast<QWidget*>(form->Spin), uint16_t('A'))));
  EXPECT_THAT(form->Ups,
              ElementsAre(std::make_pair(static_cast<QWidget*>(form->First), uint16_t(0x74)),
                          std::make_pair(static_cast<QWidget*>(form->Spin), uint16_t('A'))));
  EXPECT_TRUE(second->Downs.empty());

  // Without key preview the form sees nothing; a plain dialog's keys go nowhere else.
  form->Downs.clear();
  form->SetKeyPreview(false);
  QTest::keyClick(form->First, Qt::Key_F5);
  EXPECT_TRUE(form->Downs.empty());
  QDialog plain;
  auto* edit = new QLineEdit(&plain);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_TRUE(form->Downs.empty());
  EXPECT_TRUE(second->Downs.empty());
  form->hide();

  EXPECT_EQ(VclKeyFromQt(Qt::Key_Escape), VK_ESCAPE);
  EXPECT_EQ(VclKeyFromQt(Qt::Key_Return), VK_RETURN);
  EXPECT_EQ(VclKeyFromQt(Qt::Key_Enter), VK_RETURN);
  EXPECT_EQ(VclKeyFromQt(Qt::Key_Insert), VK_INSERT);
  EXPECT_EQ(VclKeyFromQt(Qt::Key_Delete), VK_DELETE);
  EXPECT_EQ(VclKeyFromQt(Qt::Key_F12), 0x7B);
  EXPECT_EQ(VclKeyFromQt(Qt::Key_Z), 'Z');
  EXPECT_EQ(VclKeyFromQt(Qt::Key_Eacute), 0);
}

TEST_F(FormKeys, InsertAndDeleteAreNoShortcutsInEditableFields) {
  TFormPtr<TKeyForm> form = ShownKeyForm();
  struct {
    QWidget* (*active)(TKeyForm&);
    uint16_t key;
    Qt::KeyboardModifiers shift;
    bool handled;
  } const cases[] = {
      {[](TKeyForm& f) -> QWidget* { return f.First; }, VK_DELETE, Qt::NoModifier, true},
      {[](TKeyForm& f) -> QWidget* { return f.First; }, VK_INSERT, Qt::NoModifier, true},
      {[](TKeyForm& f) -> QWidget* { return f.Check; }, VK_DELETE, Qt::NoModifier, true},
      {[](TKeyForm& f) -> QWidget* { return f.Spin; }, VK_INSERT, Qt::NoModifier, true},
      {[](TKeyForm& f) -> QWidget* { return f.Memo; }, VK_DELETE, Qt::NoModifier, true},
      {[](TKeyForm& f) -> QWidget* { return f.First; }, VK_DELETE, Qt::ShiftModifier, false},
      {[](TKeyForm& f) -> QWidget* { return f.First; }, VK_INSERT, Qt::ControlModifier, false},
      {[](TKeyForm& f) -> QWidget* { return f.First; }, VK_DELETE, Qt::AltModifier, false},
      {[](TKeyForm& f) -> QWidget* { return f.First; }, 'A', Qt::NoModifier, false},
      {[](TKeyForm& f) -> QWidget* { return f.ReadOnly; }, VK_DELETE, Qt::NoModifier, false},
      {[](TKeyForm& f) -> QWidget* { return f.Button; }, VK_DELETE, Qt::NoModifier, false},
  };
  for (const auto& c : cases) {
    QWidget* active = c.active(*form);
    active->setFocus();
    bool handled = false;
    form->FormShortCut(c.key, c.shift, handled);
    EXPECT_EQ(handled, c.handled) << active->objectName().toStdString() << " " << c.key;
  }

  // End to end: a Delete shortcut of the form fires over a button, not in a check box or edit,
  // where the key goes to the field.
  int fired = 0;
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Delete), form.get());
  QObject::connect(shortcut, &QShortcut::activated, [&fired] { ++fired; });
  form->Button->setFocus();
  QTest::keyClick(form->Button, Qt::Key_Delete);
  EXPECT_EQ(fired, 1);
  form->Check->setFocus();
  QTest::keyClick(form->Check, Qt::Key_Delete);
  EXPECT_EQ(fired, 1);
  form->First->setText(QStringLiteral("abc"));
  form->First->setFocus();
  form->First->setCursorPosition(0);
  QTest::keyClick(form->First, Qt::Key_Delete);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(form->First->text(), QStringLiteral("bc"));
  form->hide();
}

}  // namespace

#include "FormKeysTest.moc"
