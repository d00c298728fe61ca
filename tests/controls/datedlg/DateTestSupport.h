#pragma once
// What the date tests share: a host form with a calendar edit (as a data-entry form of a host
// program would have), and the modal-dialog hook that lets a test act in the date dialog.

#include <QCalendarWidget>
#include <QDate>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "controls/datedlg/CalendarComboEdit.h"
#include "controls/datedlg/DlgGetDate.h"
#include "tests/base/ui/form/FormTestSupport.h"

// A host's form: one calendar edit for a delivery date; it records what the edit tells it.
class TDateHost : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TDateHost(QWidget* Main) : TZolm_Allgemein(Main) {
    SetBounds(this, 100, 100, 240, 60);
    Label = new QLabel(QStringLiteral("Liefertermin:"), Panel);
    SetBounds(Label, 8, 12, 80, 21);
    Edit = new TCalendarComboEdit(Panel);
    Edit->setObjectName(QStringLiteral("EditLiefertermin"));
    SetBounds(Edit, 92, 12, 120, 21);
    Edit->OnChange = [this](QObject*) { Changes.push_back(Edit->Text()); };
    Edit->OnAfterDialog = [this](QObject*) { ++AfterDialog; };
  }
  QLabel* Label = nullptr;
  TCalendarComboEdit* Edit = nullptr;
  std::vector<std::string> Changes;
  int AfterDialog = 0;
};

// While it lives, each modal date dialog runs Act (in place of the user) instead of waiting.
class TDateDialogScript {
 public:
  using TAct = std::function<void(T_GetDate& Dialog)>;
  explicit TDateDialogScript(TAct Act) : FAct(std::move(Act)) {
    FPrevious = SetShowModalHook([this](QDialog* Dialog) {
      auto* dlg = qobject_cast<T_GetDate*>(Dialog);
      if (!dlg) return int(QDialog::Rejected);
      ++Shown;
      Caption = dlg->windowTitle().toStdString();
      dlg->show();
      StartDate = dlg->MonthCalendar->selectedDate();
      FAct(*dlg);
      const int result = dlg->result();
      dlg->hide();
      return result;
    });
  }
  ~TDateDialogScript() { SetShowModalHook(FPrevious); }
  TDateDialogScript(const TDateDialogScript&) = delete;
  TDateDialogScript& operator=(const TDateDialogScript&) = delete;

  int Shown = 0;
  std::string Caption;
  QDate StartDate;

 private:
  TAct FAct;
  TShowModalHook FPrevious;
};

// Picks Date in the calendar and confirms.
inline TDateDialogScript::TAct Pick(QDate Date) {
  return [Date](T_GetDate& d) {
    d.MonthCalendar->setSelectedDate(Date);
    d.OKBtn->click();
  };
}

// Pins the German format settings for a test (and restores the user's afterwards).
class TGermanFormats {
 public:
  TGermanFormats() { SetFormatSettingsProvider(&GermanFormatSettings); }
  ~TGermanFormats() { SetFormatSettingsProvider(nullptr); }
};

// Date texts and the date the calendar starts on for them, wherever the dialog opens.
struct TStartCase {
  const char* Text;
  QDate Start;
};
inline std::vector<TStartCase> StartCases() {
  const QDate today = QDate::currentDate();
  return {{"", today},
          {"00.00.0000", today},
          {"0", today},
          {"...", today},
          {"kein Datum", today},
          {"31.02.2024", today},
          {"05.03.2024", QDate(2024, 3, 5)},
          {"5.3.24", QDate(2024, 3, 5)},
          {"2024-03-05", QDate(2024, 3, 5)},
          {"29.02.2024", QDate(2024, 2, 29)},
          {"01.01.0001", QDate(1, 1, 1)},
          {"31.12.9999", QDate(9999, 12, 31)}};
}

inline std::string Dmy(const QDate& D) {
  return D.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
}
