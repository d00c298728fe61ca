/*
 * Keeps one date both as text (CsDate) and as a value (CdDate) behind a button edit. Every write
 * ends in SetText, which sets both fields and the shown text. SetDate formats the value with the
 * short date format and passes it through SetDateString to SetText. The first showing runs
 * CreateWnd once, which fills in today only when nothing was ever written. ButtonClick picks a
 * start date, runs T_GetDate::Dlg and writes the picked text back through SetText.
 */
#include "controls/datedlg/CalendarComboEdit.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "base/core/FormatSettings.h"
#include "base/core/TBConvert.h"
#include "controls/datedlg/DlgGetDate.h"
#include "platform/sink/ErrorSink.h"

namespace {

TDateTime ParsedDate(const std::string& Text) {
  TDateTime dt = EmptyDate;
  // Whatever the parser left in dt, a reported failure yields EmptyDate.
  if (!ParseDateRobust(Text.c_str(), dt)) dt = EmptyDate;
  return dt;
}

std::string ShortDate(TDateTime Dt) {
  return FormatDateTimeQt(FormatSettings().ShortDateFormat, Dt);
}

}  // namespace

TCalendarComboEdit::TCalendarComboEdit(QWidget* Parent) : TComboEdit(Parent) {
  RunReported("TCalendarComboEdit.Create", [&] {
    SetGlyph(QImage(QStringLiteral(":/controls_datedlg/DATEDIALOG.xpm")));
    // The classic edit is exactly 21 pixels high, whatever the density.
    setMinimumHeight(21);
    setMaximumHeight(21);
    SetDirectInput(false);
  });
}

TCalendarComboEdit::~TCalendarComboEdit() = default;

std::string TCalendarComboEdit::Text() const {
  return text().toStdString();
}

void TCalendarComboEdit::SetText(const std::string& Value) {
  // Set by every write, typed text included, so a later first showing keeps the date.
  FDateGiven = true;
  const QString old = text();
  const QString value = QString::fromStdString(Value);
  CsDate = Value;
  CdDate = ParsedDate(Value);
  setText(value);
  // An unchanged text raises no change of the edit: OnChange comes from here instead.
  if (text() == old && OnChange) OnChange(this);
}

void TCalendarComboEdit::Change() {
  RunReported("TCalendarComboEdit.Change", [&] {
    TComboEdit::Change();
    // Feeds the edit's own text back through SetText so that CsDate and CdDate follow what was
    // typed.
    SetText(Text());
  });
}

void TCalendarComboEdit::SetDateString(const std::string& Value) {
  CsDate = Value;
  SetText(Value);
  CdDate = ParsedDate(Value);
}

void TCalendarComboEdit::SetDate(TDateTime Value) {
  CdDate = Value;
  // CdDate ends as what the short-date text parses back to, not as Value itself.
  SetDateString(ShortDate(Value));
}

void TCalendarComboEdit::CreateWnd() {
  RunReported("TCalendarComboEdit.CreateWnd", [&] {
    // floor drops the time of day, so a Now of 45000.6 becomes 45000.
    if (!FDateGiven) SetDate(std::floor(SystemClock().Now()));
  });
}

void TCalendarComboEdit::showEvent(QShowEvent* Event) {
  TComboEdit::showEvent(Event);
  // CreateWnd must run only on the first showing; later shows stop here.
  if (FWndCreated) return;
  FWndCreated = true;
  CreateWnd();
}

void TCalendarComboEdit::ButtonClick() {
  RunReported("TCalendarComboEdit.ButtonClick", [&] {
    TComboEdit::ButtonClick();
    const std::string caption = CsDialogCaption.empty() ? "Datumsauswahl" : CsDialogCaption;
    // The dialog opens on today for no date, a zero date and a text that is no date.
    std::string start = ShortDate(std::floor(SystemClock().Now()));
    // Stripping every '.' and '0' turns "00.00.0000" into "", so it opens on today; "01.02.2020"
    // leaves "1222".
    std::string digits = CsDate;
    digits.erase(
        std::remove_if(digits.begin(), digits.end(), [](char c) { return c == '.' || c == '0'; }),
        digits.end());
    TDateTime parsed = 0;
    if (!digits.empty() && ParseDateRobust(CsDate.c_str(), parsed) && parsed > EmptyDate)
      start = CsDate;
    if (!T_GetDate::Dlg(static_cast<QWidget*>(this), caption, start)) return;
    // SetText fires OnChange before OnAfterDialog runs.
    SetText(start);
    CsDate = start;
    if (OnAfterDialog) OnAfterDialog(this);
  });
}
