#pragma once
// T_GetDate: the small modal dialog with a month calendar that picks one date. Dates travel as
// texts in the program's short date format; the last picked date is kept per user under the
// dialog's form key as "LastDate" and is where the next call without a date starts.
//
// A date text that is empty, zero (00.00.0000) or no date starts the calendar on today. The
// calendar covers every date the date parser reads (years 1 to 9999).

#include <string>

#include "base/ui/Dlg_Zolm_Allgemein.h"

class QCalendarWidget;
class QDate;
class TBitBtn;

class T_GetDate : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Use CreateForm or Dlg.
  explicit T_GetDate(QWidget* AMainForm = nullptr);
  ~T_GetDate() override;

  // Shows the dialog modally with Form as its main form (Form marked dsOutside meanwhile); a
  // non-empty Caption replaces the dialog's. True when a date was picked: Date is then that date
  // and it is stored as "LastDate"; false leaves both alone.
  static bool Dlg(TZolm_Allgemein* Form, const std::string& Caption, std::string& Date);
  // The same with the form Control sits on (when that is a base form) as Form.
  static bool Dlg(QWidget* Control, const std::string& Caption, std::string& Date);

  void FormShow() override;
  void FormKeyDown(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift) override;
  void OKBtnClick();
  // Y: the mouse's row in calendar coordinates; below the title area it is OKBtnClick.
  void MonthCalendarDblClick(int Y);

  // The calendar's date in the short date format.
  static std::string DateText(const QDate& Date);

  const std::string& Date() const { return gsDate; }

  QCalendarWidget* MonthCalendar = nullptr;
  TBitBtn* CancelBtn = nullptr;
  TBitBtn* OKBtn = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  std::string gsDate;
};
