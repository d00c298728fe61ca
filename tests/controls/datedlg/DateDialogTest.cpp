// The date dialog: where the calendar starts, picking, cancelling, the remembered "LastDate",
// double clicks on the title and on a day, the data state of the calling form, formats of other
// locales, and its layout rendered to PNG.

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

#include "base/ui/VclActions.h"
#include "tests/controls/datedlg/DateTestSupport.h"

namespace {

// Fixture for calling T_GetDate::Dlg directly, with helpers that read the value the dialog stores.
class DateDialog : public FormTest {
 protected:
  std::string LastDateKey() const {
    // The registry path is built from kAppKey and the form key of T_GetDate, with a trailing
    // backslash; LastDate is stored there.
    return std::string(kAppKey) + SelfRegFormKeyOfClass("T_GetDate") + "\\";
  }
  std::optional<std::string> StoredLastDate() const {
    TRegistry reg(KEY_READ);
    // Gives nullopt when either the key or the value is missing, so "never stored" can be told
    // apart from any stored string.
    if (!reg.OpenKeyReadOnly(LastDateKey()) || !reg.ValueExists("LastDate")) return std::nullopt;
    return reg.ReadString("LastDate");
  }
  TGermanFormats FFormats;
};

TEST_F(DateDialog, StartsOnTheGivenDateOrToday) {
  for (const TStartCase& c : StartCases()) {
    SCOPED_TRACE(c.Text);
    TDateDialogScript script([](T_GetDate& d) { d.OKBtn->click(); });
    std::string date = c.Text;
    // The cast null form pointer calls Dlg with no owning form.
    EXPECT_TRUE(T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", date));
    EXPECT_EQ(script.StartDate, c.Start);
    // Confirmed unchanged: the start date comes back in the short date format.
    EXPECT_EQ(date, Dmy(c.Start));
  }
}

TEST_F(DateDialog, PickingRemembersTheDateForTheNextCallWithoutOne) {
  std::string date;
  {
    // The block ends this script before the loop below installs its own scripts.
    TDateDialogScript script(Pick(QDate(2023, 11, 7)));
    EXPECT_TRUE(T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", date));
    EXPECT_EQ(script.StartDate, QDate::currentDate()) << "no LastDate yet";
  }
  EXPECT_EQ(date, "07.11.2023");
  EXPECT_EQ(StoredLastDate(), "07.11.2023");

  // An empty text starts on the last pick; a given text wins over it.
  const struct {
    const char* Text;
    QDate Start;
  } next[] = {{"", QDate(2023, 11, 7)}, {"01.06.2022", QDate(2022, 6, 1)}};
  for (const auto& c : next) {
    TDateDialogScript script([](T_GetDate& d) { d.reject(); });
    std::string text = c.Text;
    // A rejected dialog returns false.
    EXPECT_FALSE(T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", text));
    EXPECT_EQ(script.StartDate, c.Start) << c.Text;
  }
}

TEST_F(DateDialog, CancellingLeavesDateAndLastDateAlone) {
  // LastDate is preset. Each way of cancelling follows a selection change to 1.1.2030, and neither
  // the caller's text nor LastDate may change.
  StoreText(LastDateKey(), "LastDate", "24.12.2020");
  const std::pair<const char*, TDateDialogScript::TAct> cases[] = {
      {"Abbrechen", [](T_GetDate& d) { d.CancelBtn->click(); }},
      {"ESC",
       [](T_GetDate& d) {
         d.MonthCalendar->setFocus();
         QTest::keyClick(d.MonthCalendar, Qt::Key_Escape);
       }},
      {"closed", [](T_GetDate& d) { d.close(); }},
  };
  for (const auto& [what, act] : cases) {
    SCOPED_TRACE(what);
    // The action is copied through an init-capture because, before C++20, a lambda cannot capture
    // a structured binding by name.
    TDateDialogScript script([act = act](T_GetDate& d) {
      d.MonthCalendar->setSelectedDate(QDate(2030, 1, 1));
      act(d);
    });
    std::string date = "15.08.2021";
    EXPECT_FALSE(T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", date));
    EXPECT_EQ(script.Shown, 1);
    EXPECT_EQ(date, "15.08.2021");
    EXPECT_EQ(StoredLastDate(), "24.12.2020");
  }
}

TEST_F(DateDialog, EnterAndTheButtonPick) {
  const std::pair<const char*, TDateDialogScript::TAct> cases[] = {
      {"Übernehmen", [](T_GetDate& d) { QTest::mouseClick(d.OKBtn, Qt::LeftButton); }},
      {"Enter",
       [](T_GetDate& d) {
         d.MonthCalendar->setFocus();
         QTest::keyClick(d.MonthCalendar, Qt::Key_Return);
       }},
  };
  for (const auto& [what, act] : cases) {
    SCOPED_TRACE(what);
    TDateDialogScript script([act = act](T_GetDate& d) {
      // Makes the dialog the active window before the mouse and key input are sent.
      QApplication::setActiveWindow(&d);
      d.MonthCalendar->setSelectedDate(QDate(2025, 4, 30));
      act(d);
    });
    std::string date = "01.01.2025";
    EXPECT_TRUE(T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", date));
    EXPECT_EQ(date, "30.04.2025");
  }
}

// The calendar's inner widgets: the title bar (month and year) and the table of days.
QWidget* TitleBar(QCalendarWidget* Cal) {
  // Looks the widget up by an internal object name of Qt's calendar; findChild returns nullptr
  // when it is absent, which the ASSERT_NE below catches.
  return Cal->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
}
QTableView* DayTable(QCalendarWidget* Cal) {
  return Cal->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

// A double click on a day accepts the dialog, while one on the title does not. The click's y
// position, mapped into calendar coordinates, must lie below 30 for a day and above it for the
// title.
TEST_F(DateDialog, DoubleClickPicksOnADayButNotOnTheTitle) {
  const struct {
    const char* What;
    bool OnTitle;
    bool Picked;
  } cases[] = {{"title", true, false}, {"day", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    int yInCalendar = -1;
    bool closedByClick = false;
    TDateDialogScript script([&](T_GetDate& d) {
      d.MonthCalendar->setSelectedDate(QDate(2024, 7, 10));
      QWidget* target = nullptr;
      QPoint at;
      if (c.OnTitle) {
        target = TitleBar(d.MonthCalendar);
        at = QPoint(4, target->height() / 2);
      } else {
        QTableView* view = DayTable(d.MonthCalendar);
        target = view->viewport();
        // The cell of the 10th: the middle of the table's third row is a day of that month.
        const QModelIndex cell =
            view->indexAt(QPoint(view->viewport()->width() / 2, view->rowViewportPosition(3) + 2));
        at = view->visualRect(cell).center();
      }
      ASSERT_NE(target, nullptr);
      yInCalendar = target->mapTo(d.MonthCalendar, at).y();
      QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
      // The result is read right after the double click. When it did not accept, the script
      // rejects so that Dlg returns.
      closedByClick = d.result() == QDialog::Accepted;
      if (!closedByClick) d.reject();
    });
    std::string date = "10.07.2024";
    const bool picked = T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", date);
    EXPECT_EQ(picked, c.Picked);
    EXPECT_EQ(closedByClick, c.Picked);
    EXPECT_EQ(yInCalendar >= 30, !c.OnTitle) << yInCalendar;
  }
  // The rule itself, at the border of the title area.
  TFormPtr<T_GetDate> d(CreateForm<T_GetDate>(nullptr));
  // Calls the handler directly on each side of the border: y 29 leaves the dialog rejected and y
  // 30 accepts it. The result is reset before each call so an earlier accept does not carry over.
  for (const auto& [y, accepted] : {std::pair{29, false}, std::pair{30, true}}) {
    d->setResult(QDialog::Rejected);
    d->MonthCalendarDblClick(y);
    EXPECT_EQ(d->result() == QDialog::Accepted, accepted) << y;
  }
}

// While the dialog is open the calling form is in dsOutside, whatever its state was before;
// afterwards that earlier state comes back.
TEST_F(DateDialog, MarksTheCallingFormOutsideWhileOpen) {
  TFormPtr<TDateHost> host(CreateForm<TDateHost>(nullptr));
  const struct {
    const char* What;
    bool AlreadyOutside;
  } cases[] = {{"not marked before", false}, {"marked before", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.AlreadyOutside)
      host->IncludeDataState(dsOutside);
    else
      host->ExcludeDataState(dsOutside);
    bool outsideWhileOpen = false;
    QWidget* owner = nullptr;
    TDateDialogScript script([&](T_GetDate& d) {
      outsideWhileOpen = host->IsInDataState(dsOutside);
      owner = d.MainForm();
      d.reject();
    });
    std::string date;
    T_GetDate::Dlg(host->Edit, "", date);
    EXPECT_TRUE(outsideWhileOpen);
    EXPECT_EQ(owner, host.get()) << "the edit's form is the dialog's main form";
    EXPECT_EQ(host->IsInDataState(dsOutside), c.AlreadyOutside);
  }
  // A failure inside reaches the caller after the mark is gone.
  host->ExcludeDataState(dsOutside);
  // The modal hook is swapped for one that throws and is restored afterwards so later code uses
  // the previous hook. Even after the exception, the dsOutside mark must be cleared.
  const TShowModalHook previous =
      SetShowModalHook([](QDialog*) -> int { throw std::runtime_error("kaputt"); });
  std::string date;
  EXPECT_THROW(T_GetDate::Dlg(host.get(), "", date), std::runtime_error);
  SetShowModalHook(previous);
  EXPECT_FALSE(host->IsInDataState(dsOutside));

  // A control that is not on a base form: no form, nothing marked.
  QWidget plain;
  // The edit is owned by plain and is deleted with it.
  QLineEdit* onPlain = new QLineEdit(&plain);
  TDateDialogScript script([&](T_GetDate& d) {
    EXPECT_EQ(d.MainForm(), nullptr);
    d.reject();
  });
  T_GetDate::Dlg(static_cast<QWidget*>(onPlain), "", date);
  EXPECT_EQ(script.Shown, 1);
}

TEST_F(DateDialog, CaptionGivenOrDefault) {
  // An empty caption falls back to the default one.
  const std::pair<const char*, const char*> cases[] = {{"", "Datumsauswahl"},
                                                       {"Liefertermin", "Liefertermin"}};
  for (const auto& [given, shown] : cases) {
    TDateDialogScript script([](T_GetDate& d) { d.reject(); });
    std::string date;
    T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), given, date);
    EXPECT_EQ(script.Caption, shown);
  }
}

TFormatSettings UsSettings() {
  return FormatSettingsForLocale("en_US");
}

// The ASSERT makes sure the en_US short date format differs from the German one, so a passing read
// and write proves the active format is used. The German provider is set again at the end.
TEST_F(DateDialog, OtherLocaleFormatsReadAndWrite) {
  SetFormatSettingsProvider(&UsSettings);
  const std::string format = FormatSettings().ShortDateFormat;
  ASSERT_NE(format, "dd.MM.yyyy");
  const QDate march5(2024, 3, 5);
  const std::string us = march5.toString(QString::fromStdString(format)).toStdString();
  {
    TDateDialogScript script([](T_GetDate& d) { d.OKBtn->click(); });
    std::string date = us;
    EXPECT_TRUE(T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", date));
    EXPECT_EQ(script.StartDate, march5) << us;
    EXPECT_EQ(date, us);
  }
  TDateDialogScript script(Pick(QDate(2024, 12, 1)));
  std::string date;
  EXPECT_TRUE(T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", date));
  EXPECT_EQ(date, QDate(2024, 12, 1).toString(QString::fromStdString(format)).toStdString());
  SetFormatSettingsProvider(&GermanFormatSettings);
}

TEST_F(DateDialog, LayoutShowsEverythingAndRendersToPng) {
  TDateDialogScript script([](T_GetDate& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Datumsauswahl"));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_GE(d.width(), 181);
    EXPECT_GE(d.height(), 193);
    // The dialog opens at its minimum size.
    EXPECT_EQ(d.minimumSize(), d.size());
    EXPECT_EQ(d.OKBtn->text(), QString::fromUtf8("&Übernehmen"));
    EXPECT_EQ(d.CancelBtn->text(), QStringLiteral("&Abbrechen"));
    EXPECT_TRUE(d.OKBtn->isDefault());
    EXPECT_EQ(Hint(d.MonthCalendar),
              QString::fromUtf8("Auswahl des Datums.\nDurch Anklicken der Titelleiste kann\n"
                                "Monat und Jahr geändert werden."));
    // The calendar has the room it asks for, and the buttons sit below it without overlap.
    EXPECT_GE(d.MonthCalendar->width(), d.MonthCalendar->minimumSizeHint().width());
    EXPECT_GE(d.MonthCalendar->height(), d.MonthCalendar->minimumSizeHint().height());
    for (TBitBtn* b : {d.OKBtn, d.CancelBtn}) {
      EXPECT_GT(b->geometry().top(), d.MonthCalendar->geometry().bottom());
      EXPECT_LE(b->geometry().bottom(), d.Panel->height());
      // Each button is at least as wide as "Übernehmen" plus 8 pixels.
      EXPECT_GE(b->width(),
                QFontMetrics(b->font()).horizontalAdvance(QStringLiteral("Übernehmen")) + 8);
    }
    EXPECT_LT(d.CancelBtn->geometry().right(), d.OKBtn->geometry().left());
    EXPECT_TRUE(d.grab().save(SandboxFile("datedlg.png")));
    // Larger: the calendar grows, the buttons keep to the bottom edge.
    const int gap = d.Panel->height() - d.OKBtn->geometry().bottom();
    d.resize(d.width() + 60, d.height() + 40);
    QApplication::processEvents();
    EXPECT_EQ(d.Panel->height() - d.OKBtn->geometry().bottom(), gap);
    EXPECT_LT(d.MonthCalendar->geometry().bottom(), d.OKBtn->geometry().top());
    d.reject();
  });
  // Given so the calendar shows a set date in the rendered image.
  std::string date = "14.02.2024";
  T_GetDate::Dlg(static_cast<TZolm_Allgemein*>(nullptr), "", date);
  EXPECT_EQ(script.Shown, 1);
}

}  // namespace
