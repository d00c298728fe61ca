/*
 * Shows a modal month calendar and returns the picked day as text. Dlg seeds gsDate from the
 * caller's text, or from the stored "LastDate". FormShow turns gsDate into the calendar's
 * selection through StartDate. The OK button, Enter and a double click below the title all go to
 * OKBtnClick, which writes the selection back into gsDate and accepts. Dlg then hands gsDate to
 * the caller and stores it. While the dialog lives, TOutsideMark keeps the caller's form marked
 * dsOutside.
 */
#include "controls/datedlg/DlgGetDate.h"

#include <QCalendarWidget>
#include <QDate>
#include <QLocale>
#include <QMouseEvent>
#include <QTableView>

#include <cmath>

#include "base/core/FormatSettings.h"
#include "base/core/JuxDateTime.h"
#include "base/core/TBConvert.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"

namespace {

const char* const kLastDate = "LastDate";
// The title area of the calendar (month and year) ends here; not scaled.
constexpr int kTitleHeight = 30;

QDate Today() {
  return DateTimeToQDateTime(SystemClock().Now()).date();
}

QDate ToQDate(TDateTime Dt) {
  // Counts days from 30.12.1899, and floor drops the time: 1.75 gives 31.12.1899 and -1.5 gives
  // 28.12.1899.
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(Dt)));
}

// The date a text names; today for an empty, zero or unreadable text.
QDate StartDate(const std::string& Text) {
  TDateTime dt = 0;
  if (!ParseDateRobust(Text.c_str(), dt) || dt <= EmptyDate) return Today();
  const QDate d = ToQDate(dt);
  // A day count outside QDate's range gives an invalid date, which also falls back to today.
  return d.isValid() ? d : Today();
}

// Marks Form with dsOutside for its life, unless it was marked already.
class TOutsideMark {
 public:
  // The mark is cleared only by the object that set it, so a nested dialog leaves an outer mark in
  // place.
  explicit TOutsideMark(TZolm_Allgemein* Form) {
    if (Form && !Form->IsInDataState(dsOutside)) {
      FForm = Form;
      Form->IncludeDataState(dsOutside);
    }
  }
  ~TOutsideMark() {
    if (FForm) FForm->ExcludeDataState(dsOutside);
  }
  TOutsideMark(const TOutsideMark&) = delete;
  TOutsideMark& operator=(const TOutsideMark&) = delete;

 private:
  // QPointer becomes null if the form is destroyed first, and the destructor then touches nothing.
  QPointer<TZolm_Allgemein> FForm;
};

template <class T>
T* Named(T* Control, const char* Name) {
  // Returns Control so that creation and naming fit in one expression.
  Control->setObjectName(QString::fromLatin1(Name));
  return Control;
}

}  // namespace

T_GetDate::T_GetDate(QWidget* AMainForm) : TZolm_Allgemein(AMainForm) {
  SetCaption(this, QStringLiteral("Datumsauswahl"));
  // Only the system menu: no minimise, maximise or help buttons.
  setWindowFlags(
      (windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)) |
      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Panel->SetBorderStyle(bsSingle);

  MonthCalendar = Named(new QCalendarWidget(Panel), "MonthCalendar");
  // German names, weeks starting on Monday and ISO week numbers in the left column.
  MonthCalendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
  MonthCalendar->setFirstDayOfWeek(Qt::Monday);
  MonthCalendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
  MonthCalendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  MonthCalendar->setGridVisible(false);
  MonthCalendar->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
  SetHint(MonthCalendar, QString::fromUtf8("Auswahl des Datums.\nDurch Anklicken der Titelleiste "
                                           "kann\nMonat und Jahr geändert werden."));
  SetShowHint(MonthCalendar, true);
  // Double clicks land on the calendar's inner widgets; the calendar decides by the row.
  for (QWidget* inner : MonthCalendar->findChildren<QWidget*>())
    inner->installEventFilter(this);

  CancelBtn = Named(new TBitBtn(Panel), "CancelBtn");
  CancelBtn->SetCaption(QStringLiteral("&Abbrechen"));
  CancelBtn->setAutoDefault(false);
  // Rejecting leaves gsDate as it was, so Dlg reports false and changes nothing.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

  OKBtn = Named(new TBitBtn(Panel), "OKBtn");
  OKBtn->SetCaption(QString::fromUtf8("&Übernehmen"));
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });

  // The calendar asks for more room than the classic one; the client grows to what it needs.
  const QSize cal = MonthCalendar->sizeHint();
  const int buttonHeight = 25;
  // For a calendar hint of 250x200: width 258 and height 239; the calendar gets 250x200, each
  // button 123x25 at top 208, and OK starts at x 130.
  const int width = std::max(181, cal.width() + 8);
  const int height = std::max(193, cal.height() + buttonHeight + 14);
  SetBounds(this, x(), y(), width, height);
  SetConstraints(this, {width, height, 0, 0});
  const int inner = width - 2;  // inside the single border
  SetBounds(MonthCalendar, 3, 3, inner - 6, height - 2 - buttonHeight - 12);
  SetAnchors(MonthCalendar, {akLeft, akTop, akRight, akBottom});
  const int buttonWidth = (inner - 6 - 4) / 2;
  const int buttonTop = height - 2 - buttonHeight - 4;
  SetBounds(CancelBtn, 3, buttonTop, buttonWidth, buttonHeight);
  SetAnchors(CancelBtn, {akLeft, akBottom});
  SetBounds(OKBtn, inner - 3 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  SetAnchors(OKBtn, {akRight, akBottom});
}

T_GetDate::~T_GetDate() = default;

std::string T_GetDate::DateText(const QDate& Date) {
  // The short date format is used as a Qt date pattern for QDate::toString.
  return Date.toString(QString::fromStdString(FormatSettings().ShortDateFormat)).toStdString();
}

void T_GetDate::FormShow() {
  TZolm_Allgemein::FormShow();
  MonthCalendar->setSelectedDate(StartDate(gsDate));
}

void T_GetDate::FormKeyDown(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift) {
  // Enter picks the date, as the default button does on a classic dialog.
  if (Key == 13) {
    // Zeroing the key keeps the base form from handling Enter a second time.
    Key = 0;
    OKBtnClick();
    return;
  }
  TZolm_Allgemein::FormKeyDown(Sender, Key, Shift);
}

void T_GetDate::OKBtnClick() {
  gsDate = DateText(MonthCalendar->selectedDate());
  done(QDialog::Accepted);
}

void T_GetDate::MonthCalendarDblClick(int Y) {
  // A double click on the month and year bar only navigates; rows at 30 or below it pick the date.
  if (Y >= kTitleHeight) OKBtnClick();
}

bool T_GetDate::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick && Watched->isWidgetType()) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    const QPoint at =
        static_cast<QWidget*>(Watched)->mapTo(MonthCalendar, mouse->position().toPoint());
    MonthCalendarDblClick(at.y());
  }
  // The event always goes on, so the calendar still handles the double click itself.
  return TZolm_Allgemein::eventFilter(Watched, Event);
}

bool T_GetDate::Dlg(TZolm_Allgemein* Form, const std::string& Caption, std::string& Date) {
  const TOutsideMark mark(Form);
  TFormPtr<T_GetDate> dlg(CreateForm<T_GetDate>(Form));
  if (!Caption.empty()) SetCaption(dlg.get(), QString::fromStdString(Caption));
  // An empty Date starts on the stored "LastDate", or on today's text when none is stored.
  dlg->gsDate = !Date.empty() ? Date : dlg->GetRegKey(kLastDate, DateText(Today()), true);
  // Any result other than Accepted leaves Date and the stored key as they were.
  if (ShowModalDialog(dlg.get()) != QDialog::Accepted) return false;
  Date = dlg->gsDate;
  dlg->SetRegKey(kLastDate, Date, true);
  return true;
}

bool T_GetDate::Dlg(QWidget* Control, const std::string& Caption, std::string& Date) {
  // When the control's window is not a base form, form is null and no form gets the dsOutside
  // mark.
  TZolm_Allgemein* form = Control ? qobject_cast<TZolm_Allgemein*>(Control->window()) : nullptr;
  return Dlg(form, Caption, Date);
}
