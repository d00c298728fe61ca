// The calendar edit on a host form: text and date follow each other, OnChange counts, the date
// survives the window's creation, the button opens the dialog on the right date, the dialog's
// pick comes back with OnAfterDialog, direct input, failures of the host's handler, rendering.

#include <QFontMetrics>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <stdexcept>

#include "base/core/TBConvert.h"
#include "tests/controls/datedlg/DateTestSupport.h"
#include "tests/support/CaptureSink.h"

namespace {

// Fixture: each test gets a fresh TDateHost form with no parent, whose Edit member is the control
// under test. FFormats is declared before Host, so it is constructed before the form member and
// destroyed after it.
class CalendarEdit : public FormTest {
 protected:
  // The base setup runs first so the form can be created. Captured reports are cleared after the
  // form exists, so reports from construction do not count against a test.
  void SetUp() override {
    FormTest::SetUp();
    Host.reset(CreateForm<TDateHost>(nullptr));
    ClearCapturedReports();
  }
  void TearDown() override {
    // The form is released before the base teardown so it is destroyed while the base fixture's
    // state still exists.
    Host.reset();
    FormTest::TearDown();
  }
  TCalendarComboEdit* Edit() const { return Host->Edit; }

  TGermanFormats FFormats;
  TFormPtr<TDateHost> Host;
};

// Turns a QDate into a day count from 30.12.1899 with no fraction, e.g. QDate(1900, 1, 1) gives
// 2.0, which is the form the Date() results are compared against.
TDateTime Days(const QDate& D) {
  return double(QDate(1899, 12, 30).daysTo(D));
}

// Each text is written once through SetText and once through SetDateString; both must read back
// unchanged. Date() parses valid texts and gives EmptyDate otherwise, e.g. "31.02.2024" is not a
// real day.
TEST_F(CalendarEdit, TextDateStringAndDateFollowEachOther) {
  const struct {
    const char* Text;
    TDateTime Date;
  } cases[] = {
      {"05.03.2024", Days(QDate(2024, 3, 5))},
      {"5.3.24", Days(QDate(2024, 3, 5))},
      {"31.12.9999", Days(QDate(9999, 12, 31))},
      {"", EmptyDate},
      {"00.00.0000", EmptyDate},
      {"kein Datum", EmptyDate},
      {"31.02.2024", EmptyDate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Edit()->SetText(c.Text);
    EXPECT_EQ(Edit()->Text(), c.Text);
    EXPECT_EQ(Edit()->DateString(), c.Text);
    EXPECT_EQ(Edit()->Date(), c.Date);
    // Resetting to a different text first makes SetDateString a real change rather than a rewrite
    // of the same value.
    Edit()->SetText("01.01.2000");
    Edit()->SetDateString(c.Text);
    // Reads Qt's own text(), showing that SetDateString writes through to the widget.
    EXPECT_EQ(Edit()->text().toStdString(), c.Text);
    EXPECT_EQ(Edit()->Date(), c.Date);
  }
  // A date is shown in the short date format; the time of day does not survive the text.
  const struct {
    TDateTime Date;
    const char* Text;
  } dates[] = {{Days(QDate(2024, 3, 5)), "05.03.2024"},
               {Days(QDate(2024, 3, 5)) + 0.75, "05.03.2024"},
               {Days(QDate(1, 1, 1)), "01.01.0001"}};
  for (const auto& d : dates) {
    Edit()->SetDate(d.Date);
    EXPECT_EQ(Edit()->Text(), d.Text);
    EXPECT_EQ(Edit()->DateString(), d.Text);
    // The fraction is dropped, e.g. a date plus 0.75 reads back as the whole day.
    EXPECT_EQ(Edit()->Date(), std::floor(d.Date));
  }
}

// A changed text is counted twice and an unchanged one once. Every call of the handler must
// already see the new text, however the write happens.
TEST_F(CalendarEdit, EveryWriteOfTheTextFiresOnChange) {
  ShowActive(Host.get());
  Edit()->SetText("05.03.2024");
  const struct {
    const char* What;
    std::function<void(TCalendarComboEdit&)> Write;
    size_t Changes;
    const char* Text;
  } cases[] = {
      {"a new text", [](TCalendarComboEdit& e) { e.SetText("06.03.2024"); }, 2, "06.03.2024"},
      {"the same text", [](TCalendarComboEdit& e) { e.SetText("05.03.2024"); }, 1, "05.03.2024"},
      {"a new date string", [](TCalendarComboEdit& e) { e.SetDateString("07.03.2024"); }, 2,
       "07.03.2024"},
      {"a new date", [](TCalendarComboEdit& e) { e.SetDate(Days(QDate(2024, 3, 8))); }, 2,
       "08.03.2024"},
      {"typed by the user",
       [](TCalendarComboEdit& e) {
         // Direct input has to be on for the key to edit anything. With the cursor at the end,
         // Backspace takes the last digit: "05.03.2024" becomes "05.03.202".
         e.SetDirectInput(true);
         e.setFocus();
         e.setCursorPosition(int(e.text().size()));
         QTest::keyClick(&e, Qt::Key_Backspace);
       },
       2, "05.03.202"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Reset before clearing Changes, so the reset's own notifications are not counted.
    Edit()->SetText("05.03.2024");
    Host->Changes.clear();
    c.Write(*Edit());
    EXPECT_EQ(Host->Changes.size(), c.Changes);
    for (const std::string& seen : Host->Changes)
      EXPECT_EQ(seen, c.Text) << "the handler sees the new text";
    EXPECT_EQ(Edit()->DateString(), c.Text) << "the date follows the text";
  }
}

TEST_F(CalendarEdit, WindowCreationKeepsAGivenDate) {
  const QDate today = QDate::currentDate();
  // Never given a date: today once the window exists.
  EXPECT_EQ(Edit()->Text(), "");
  // Before the window exists the text is empty. Showing it and processing events runs the window
  // creation, which fills in today.
  Host->show();
  QApplication::processEvents();
  EXPECT_EQ(Edit()->Text(), Dmy(today));
  EXPECT_EQ(Edit()->Date(), Days(today));

  const struct {
    const char* What;
    const char* Given;
  } cases[] = {{"a date", "24.12.2019"}, {"the empty date", ""}, {"no date", "irgendwann"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh form per case, because the shared Host has already been given today's date.
    TFormPtr<TDateHost> other(CreateForm<TDateHost>(nullptr));
    other->Edit->SetText(c.Given);
    other->show();
    QApplication::processEvents();
    EXPECT_EQ(other->Edit->Text(), c.Given);
    // Created again (the classic control recreates its window on some property changes).
    other->Edit->CreateWnd();
    EXPECT_EQ(other->Edit->Text(), c.Given);
  }
}

TEST_F(CalendarEdit, ButtonOpensTheDialogOnTheEditsDateOrToday) {
  ShowActive(Host.get());
  for (const TStartCase& c : StartCases()) {
    SCOPED_TRACE(c.Text);
    Edit()->SetText(c.Text);
    // The script rejects the dialog, so the text stays as it was and the OnAfterDialog counter
    // stays 0.
    TDateDialogScript script([](T_GetDate& d) { d.reject(); });
    QTest::mouseClick(Edit()->Button(), Qt::LeftButton);
    EXPECT_EQ(script.Shown, 1);
    EXPECT_EQ(script.StartDate, c.Start);
    EXPECT_EQ(Edit()->Text(), c.Text) << "cancelled: unchanged";
    EXPECT_EQ(Host->AfterDialog, 0);
  }
}

TEST_F(CalendarEdit, ThePickBecomesTheTextThenOnAfterDialog) {
  ShowActive(Host.get());
  Edit()->SetText("09.10.2024");
  bool outside = false;
  int hostButton = 0;
  // Counts the edit's own button handler, which has to run before the dialog opens.
  Edit()->OnButtonClick = [&](QObject*) { ++hostButton; };
  std::string textAtAfterDialog;
  // Captures the text at the moment OnAfterDialog runs, proving the pick is already written by
  // then.
  Edit()->OnAfterDialog = [&](QObject*) { textAtAfterDialog = Edit()->Text(); };
  TDateDialogScript script([&](T_GetDate& d) {
    // Records the host's data state while the dialog is open; after it closes, the mark must be
    // gone.
    outside = Host->IsInDataState(dsOutside);
    d.MonthCalendar->setSelectedDate(QDate(2024, 10, 31));
    d.OKBtn->click();
  });
  Host->Changes.clear();
  Edit()->ButtonClick();
  EXPECT_EQ(hostButton, 1) << "the combo edit's own click comes first";
  EXPECT_TRUE(outside);
  EXPECT_FALSE(Host->IsInDataState(dsOutside));
  // No caption was set on the edit, so the default caption is shown.
  EXPECT_EQ(script.Caption, "Datumsauswahl");
  EXPECT_EQ(Edit()->Text(), "31.10.2024");
  EXPECT_EQ(Edit()->Date(), Days(QDate(2024, 10, 31)));
  EXPECT_EQ(textAtAfterDialog, "31.10.2024");
  EXPECT_EQ(Host->Changes.size(), 2u);

  // The edit's own caption; Alt+Down opens the dialog too.
  Edit()->SetDialogCaption("Liefertermin");
  Edit()->setFocus();
  TDateDialogScript again([](T_GetDate& d) { d.reject(); });
  // Alt+Down is the keyboard path to the same dialog.
  QTest::keyClick(Edit(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(again.Shown, 1);
  EXPECT_EQ(again.Caption, "Liefertermin");
}

TEST_F(CalendarEdit, WithoutDirectInputTypingChangesNothing) {
  ShowActive(Host.get());
  Edit()->SetText("09.10.2024");
  Edit()->setFocus();
  ASSERT_FALSE(Edit()->DirectInput());
  // With the cursor at position 2, digits, deletion, the period and a paste are all ignored, while
  // Right still moves the cursor to 3.
  Edit()->setCursorPosition(2);
  for (const auto key : {Qt::Key_1, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Period})
    QTest::keyClick(Edit(), key);
  QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit()->Text(), "09.10.2024");
  QTest::keyClick(Edit(), Qt::Key_Right);
  EXPECT_EQ(Edit()->cursorPosition(), 3) << "moving in the text still works";
}

// An exception from a host handler is caught and reported as "Class.Method: message". A failing
// button handler also stops the dialog from opening, so Shown stays 0.
TEST_F(CalendarEdit, FailuresOfTheHostAreReportedWithTheOperation) {
  Edit()->SetText("01.01.2020");
  Edit()->OnChange = [](QObject*) { throw std::runtime_error("Host kaputt"); };
  // Qt's own setText is used here, and it still goes through the Change path.
  Edit()->setText(QStringLiteral("02.01.2020"));
  EXPECT_THAT(CapturedTexts(), ::testing::Contains("TCalendarComboEdit.Change: Host kaputt"));
  ClearCapturedReports();
  Edit()->OnButtonClick = [](QObject*) { throw std::runtime_error("Knopf kaputt"); };
  TDateDialogScript script([](T_GetDate& d) { d.reject(); });
  Edit()->ButtonClick();
  EXPECT_EQ(script.Shown, 0);
  // An exact list, because this failure must be the only report.
  EXPECT_EQ(CapturedTexts(),
            std::vector<std::string>{"TCalendarComboEdit.ButtonClick: Knopf kaputt"});
  ClearCapturedReports();
}

TEST_F(CalendarEdit, IsTwentyOnePixelsHighAndRendersToPng) {
  Edit()->SetText("24.12.2024");
  // The requested height is 30, but the edit ends up 21 pixels high.
  SetBounds(Edit(), 92, 12, 120, 30);
  ShowActive(Host.get());
  QApplication::processEvents();
  EXPECT_EQ(Edit()->height(), 21);
  const QRect button = Edit()->Button()->geometry();
  EXPECT_LE(button.right(), Edit()->width() - 1);
  EXPECT_GE(button.height(), 15);
  // The date is not hidden under the button.
  const int textWidth = QFontMetrics(Edit()->font()).horizontalAdvance(Edit()->text());
  // Leaves at least 4 pixels between the end of the drawn date and the button.
  EXPECT_LE(textWidth + 4, button.left());
  EXPECT_TRUE(Host->grab().save(SandboxFile("calendaredit.png")));
}

}  // namespace
