// The RxLib stand-ins: the calculator's arithmetic, its keys and buttons, the calculator edit's
// value, text, limits, key filter and drop-down, the spin edit's limits, the combo edit's button.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "controls/rxedit/RxCalcEdit.h"
#include "controls/rxedit/RxCalculator.h"
#include "controls/rxedit/RxSpinEdit.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// Each test of these fixtures runs with German format settings, so texts use ',' for decimals and
// '.' for thousands (for example "1.234.567,50"); TearDown removes the provider so later tests see
// the default formats.
class GermanFormats : public ::testing::Test {
 protected:
  void SetUp() override { SetFormatSettingsProvider(&GermanFormatSettings); }
  void TearDown() override { SetFormatSettingsProvider(nullptr); }
};

using CalculatorEngine = GermanFormats;
using CalcEdit = GermanFormats;

// Keys are single characters fed one by one; the cases show left-to-right evaluation with no
// precedence, so "2+3*4=" gives (2+3)*4 = 20, not 14.
TEST_F(CalculatorEngine, WorksFromLeftToRight) {
  const struct {
    const char* Keys;
    const char* Display;
    double Value;
  } cases[] = {
      {"", "0", 0},
      {"12", "12", 12},
      {"007", "7", 7},
      {"2+3*4=", "20", 20},
      {"2+3*", "5", 5},
      {"2+*3=", "6", 6},  // the second operator replaces the first
      {"1,5+1.25=", "2,75", 2.75},
      {"1,,5", "1,5", 1.5},
      {",5", "0,5", 0.5},
      {"10-4~=", "14", 14},
      {"123<<", "1", 1},
      {"1<<", "0", 0},
      {"9/0=", "Fehler", 0},
      {"9/0=5+", "Fehler", 0},  // only a clear ends an error
      {"9/0=C4", "4", 4},
      {"7/2=*2=", "7", 7},
      {"12345678901234567890", "1234567890123456", 1234567890123456.0},
      {"x5?", "5", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    // Each case builds a fresh engine with ',' as its decimal separator; "1,5+1.25=" giving 2,75
    // shows that '.' is taken as a decimal point too.
    TCalculatorEngine e(',');
    for (const char* k = c.Keys; *k; ++k)
      e.Key(*k);
    EXPECT_EQ(e.Display(), c.Display);
    EXPECT_DOUBLE_EQ(e.Value(), c.Value);
    // Error() must be true exactly when the display reads "Fehler", and the value is 0 in that
    // state.
    EXPECT_EQ(e.Error(), std::string(c.Display) == "Fehler");
  }
}

TEST_F(CalcEdit, ValueAndTextFollowTheFormat) {
  const struct {
    double Value;
    int Decimals;
    const char* Format;
    bool ZeroEmpty;
    const char* Text;
    double Kept;
  } cases[] = {
      {2.5, 2, "", true, "2,5", 2.5},
      {2.555, 2, "", true, "2,56", 2.56},
      {2.5, 2, "#0.00", true, "2,50", 2.5},
      {1234567.5, 2, "#,##0.00", true, "1.234.567,50", 1234567.5},
      {-1234.5, 2, "#,##0.00", true, "-1.234,50", -1234.5},
      {0, 2, "#0.00", true, "", 0},
      {0, 2, "#0.00", false, "0,00", 0},
      {1.0 / 3, 15, "#0.,000000", true, "0,333333333333333", 0.333333333333333},
      {3, 0, "", true, "3", 3},
      {2.5, 0, "", true, "3", 3},
  };
  // SetValue rounds to the decimal places, so 2.555 at 2 places shows "2,56" and keeps 2.56; at 0
  // places 2.5 becomes 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TRxCalcEdit e;
    e.SetDecimalPlaces(c.Decimals);
    e.SetDisplayFormat(c.Format);
    e.SetZeroEmpty(c.ZeroEmpty);
    e.SetValue(c.Value);
    EXPECT_EQ(e.text().toStdString(), c.Text);
    EXPECT_DOUBLE_EQ(e.Value(), c.Kept);
    // Read back as typed text.
    e.SetValue(99);
    // The value is set to 99 first so that the check proves CheckValue parses the text instead of
    // keeping the old value; the empty zero-empty text reads back as 0.
    e.setText(QString::fromUtf8(c.Text));
    e.CheckValue();
    EXPECT_DOUBLE_EQ(e.Value(), c.Kept);
  }
}

// Min and Max both 0 mean no limit; otherwise Return clamps, so 25 with 0..10 gives 10 and 1 with
// 5..10 gives 5, and letters are dropped ("-3a" gives -3).
TEST_F(CalcEdit, LimitsAndTypedKeys) {
  const struct {
    double Min, Max;
    const char* Keys;
    double Value;
  } cases[] = {
      {0, 0, "12.5", 12.5}, {0, 0, "1,25", 1.25}, {0, 0, "-3a", -3},
      {0, 10, "25", 10},    {5, 10, "1", 5},      {0, 0, "abc", 0},
  };
  QWidget window;
  auto* e = new TRxCalcEdit(&window);
  window.show();
  // The window is made active so that the key clicks reach the focused edit.
  QApplication::setActiveWindow(&window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    e->SetMinValue(c.Min);
    e->SetMaxValue(c.Max);
    // The text is cleared for each case so the typed keys start from an empty edit.
    e->setText(QString());
    e->setFocus();
    QTest::keyClicks(e, QString::fromUtf8(c.Keys));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(e->Value(), c.Value);
  }
}

TEST_F(CalcEdit, TheCalculatorDropsDownAndHandsItsResultBack) {
  QWidget window;
  window.setGeometry(100, 100, 200, 60);
  auto* e = new TRxCalcEdit(&window);
  e->setGeometry(10, 10, 120, 21);
  // Counts host button handlers; each of the three drop-downs below must call it once.
  int hostClicks = 0;
  e->OnButtonClick = [&](QObject*) { ++hostClicks; };
  window.show();
  QApplication::setActiveWindow(&window);
  e->SetValue(12);

  // Cases run in sequence on the same edit: 12*3 = 36 is taken, the cancelled +1 keeps 36, and the
  // division by zero ends in an error that is not taken.
  const struct {
    const char* What;
    const char* Keys;
    bool Accept;
    double Value;
  } cases[] = {
      {"buttons then OK", "*3", true, 36},
      {"cancelled", "+1", false, 36},
      {"error is not taken", "/0", true, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    // A QPointer is used because the calculator is gone after closing, and the pointer then reads
    // null.
    QPointer<TRxCalculator> calc = e->Calculator();
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(calc->isVisible());
    EXPECT_EQ(calc->DisplayText(), QString::fromStdString(e->FormatValue(e->Value())));
    // The calculator opens with the edit's formatted value and sits no higher than the edit's
    // bottom edge.
    EXPECT_GE(calc->geometry().top(), e->mapToGlobal(QPoint(0, e->height())).y());
    for (const char* k = c.Keys; *k; ++k)
      QTest::mouseClick(calc->KeyButton(*k), Qt::LeftButton);
    if (c.Accept)
      QTest::mouseClick(calc->KeyButton('\r'), Qt::LeftButton);
    else
      QTest::keyClick(calc, Qt::Key_Escape);
    QApplication::processEvents();
    // Closes a calculator that is still shown, so each case ends with no calculator left.
    if (calc && calc->isVisible()) calc->close();
    QApplication::processEvents();
    EXPECT_EQ(e->Calculator(), nullptr) << "closed and gone";
    EXPECT_DOUBLE_EQ(e->Value(), c.Value);
  }
  EXPECT_EQ(hostClicks, 3);

  // The keyboard: Alt+Down opens, Enter computes and takes it.
  e->setFocus();
  // From the value 36 the keyboard path types "-6", and Enter both computes and takes the result,
  // 30.
  QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(e->Calculator(), nullptr);
  QTest::keyClicks(e->Calculator(), QStringLiteral("-6"));
  QTest::keyClick(e->Calculator(), Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(e->Value(), 30);
}

TEST_F(CalcEdit, CalculatorRendersToPng) {
  QWidget window;
  window.setGeometry(100, 100, 200, 60);
  auto* e = new TRxCalcEdit(&window);
  e->setGeometry(10, 10, 120, 21);
  window.show();
  e->SetValue(1234.5);
  // ButtonClick opens the calculator without a mouse click; each button must be at least as wide
  // as its size hint so that its label fits.
  e->ButtonClick();
  TRxCalculator* calc = e->Calculator();
  ASSERT_NE(calc, nullptr);
  for (QToolButton* b : calc->findChildren<QToolButton*>())
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
  EXPECT_TRUE(calc->grab().save(SandboxFile("calculator.png")));
  EXPECT_TRUE(window.grab().save(SandboxFile("calcedit.png")));
  calc->close();
}

// 0..0 means no limit, so the full int range is accepted; per the table, with Min 7 above Max 3,
// setting 5 yields 3.
TEST(SpinEdit, LimitsZeroZeroMeanNone) {
  const struct {
    int Min, Max, Set, Value;
  } cases[] = {{0, 0, -5000000, -5000000},
               {0, 0, 2147483647, 2147483647},
               {1, 10, 20, 10},
               {1, 10, -3, 1},
               {-5, 0, 3, 0},
               {7, 3, 5, 3}};
  for (const auto& c : cases) {
    TRxSpinEdit e;
    e.SetMinValue(c.Min);
    e.SetMaxValue(c.Max);
    e.SetValue(c.Set);
    EXPECT_EQ(e.Value(), c.Value) << c.Min << ".." << c.Max << " <- " << c.Set;
  }
  // A new spin edit starts at 0, and one stepUp with increment 5 gives 5.
  TRxSpinEdit e;
  EXPECT_EQ(e.Value(), 0);
  e.SetIncrement(5);
  e.stepUp();
  EXPECT_EQ(e.Value(), 5);
}

}  // namespace
