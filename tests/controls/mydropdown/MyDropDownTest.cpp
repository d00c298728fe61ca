// The hiding editors: their own key handling runs first, then Enter or Escape hides them; the
// form around them neither closes nor moves the focus on those keys.

#include <QTest>

#include <functional>

#include "base/core/FormatSettings.h"
#include "controls/mydropdown/MyDropDown.h"
#include "tests/base/ui/form/FormTestSupport.h"

// A grid-like host form with both editors, shown in a cell's place.
class TCellHost : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Places both hiding editors and a plain line edit, Next, on the host's Panel, so the focus has
  // a third place it could move to.
  explicit TCellHost(QWidget* Main) : TZolm_Allgemein(Main) {
    SetBounds(this, 40, 40, 260, 90);
    Calc = new TRxCalcEditForHiding(Panel);
    Calc->setObjectName(QStringLiteral("Calc"));
    SetBounds(Calc, 8, 8, 120, 21);
    Spin = new TRxSpinEditForHiding(Panel);
    Spin->setObjectName(QStringLiteral("Spin"));
    SetBounds(Spin, 8, 36, 120, 21);
    Next = new QLineEdit(Panel);
    Next->setObjectName(QStringLiteral("Next"));
    SetBounds(Next, 136, 8, 100, 21);
  }
  TRxCalcEditForHiding* Calc = nullptr;
  TRxSpinEditForHiding* Spin = nullptr;
  QLineEdit* Next = nullptr;
};

namespace {

class HidingEditors : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Under these settings the test expects the number typed as "2.5" to come back as the text
    // "2,5", with a comma.
    SetFormatSettingsProvider(&GermanFormatSettings);
    Host.reset(CreateForm<TCellHost>(nullptr));
    ShowActive(Host.get());
  }
  void TearDown() override {
    Host.reset();
    // Undone in the reverse order of SetUp: the host goes first, then the format settings it was
    // created under.
    SetFormatSettingsProvider(nullptr);
    FormTest::TearDown();
  }
  TFormPtr<TCellHost> Host;
};

TEST_F(HidingEditors, EnterAndEscapeHideAfterTheEditorsOwnHandling) {
  // One row per key: a name for the trace, the key sent after the editor's own input, and whether
  // the editor must be hidden afterwards. Only Return, keypad Enter and Escape hide.
  const struct {
    const char* What;
    Qt::Key Key;
    bool Hidden;
  } keys[] = {{"Enter", Qt::Key_Return, true},
              {"keypad Enter", Qt::Key_Enter, true},
              {"Escape", Qt::Key_Escape, true},
              {"Tab", Qt::Key_Tab, false},
              {"a digit", Qt::Key_5, false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.What);
    // Every round restores a known value and shows and focuses the editor again, because the
    // previous round's key may have hidden it.
    Host->Calc->SetValue(0);
    Host->Calc->show();
    Host->Calc->setFocus();
    QTest::keyClicks(Host->Calc, QStringLiteral("2.5"));
    QTest::keyClick(Host->Calc, k.Key);
    EXPECT_EQ(Host->Calc->isHidden(), k.Hidden);
    // Only Enter and keypad Enter check the value: the calculator edit must have taken "2.5"
    // before it was hidden.
    if (k.Key == Qt::Key_Return || k.Key == Qt::Key_Enter) {
      // The calculator edit took the typed number first.
      EXPECT_DOUBLE_EQ(Host->Calc->Value(), 2.5);
      EXPECT_EQ(Host->Calc->text(), QStringLiteral("2,5"));
    }
    EXPECT_TRUE(Host->isVisible()) << "the form stays open";

    // The spin edit starts at 4 and one Up makes it 5.
    Host->Spin->SetValue(4);
    Host->Spin->show();
    Host->Spin->setFocus();
    QTest::keyClick(Host->Spin, Qt::Key_Up);
    QTest::keyClick(Host->Spin, k.Key);
    EXPECT_EQ(Host->Spin->isHidden(), k.Hidden);
    // Every key but the digit must leave 5 from the Up. The digit is typed into the spin edit and
    // may change its value, so it is not checked.
    if (k.Key != Qt::Key_5) {
      EXPECT_EQ(Host->Spin->Value(), 5);
    }
    EXPECT_TRUE(Host->isVisible());
  }
}

TEST_F(HidingEditors, DropDownOpensTheCalculator) {
  Host->Calc->SetValue(3);
  // The test expects DropDown to create the calculator popup and show it. The popup is closed
  // again at the end.
  Host->Calc->DropDown();
  ASSERT_NE(Host->Calc->Calculator(), nullptr);
  EXPECT_TRUE(Host->Calc->Calculator()->isVisible());
  Host->Calc->Calculator()->close();
}

}  // namespace

#include "MyDropDownTest.moc"
