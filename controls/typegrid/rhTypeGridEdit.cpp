// In-place editing of the typed grid: the editors over the cells, their commits, the dialogs.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "base/core/FormatSettings.h"
#include "base/core/TBConvert.h"
#include "base/ui/ColorComboEdit.h"
#include "base/ui/ComboEdit.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "controls/attrtype/AttributTypeControl.h"
#include "controls/attrwindow/AttributComboEdit.h"
#include "controls/checkcombo/CheckCombo.h"
#include "controls/datedlg/DlgGetDate.h"
#include "controls/mydropdown/MyDropDown.h"
#include "controls/typegrid/rhTypeGrid.h"

namespace {

// Both the main Return key and the keypad Enter key count as Enter.
bool IsEnterKey(int Key) {
  return Key == Qt::Key_Return || Key == Qt::Key_Enter;
}

// True when W is Outer itself or any widget below it; a null W counts as outside, so a focus
// change to or from nothing is never inside.
bool Inside(const QWidget* Outer, const QWidget* W) {
  return W && (W == Outer || Outer->isAncestorOf(W));
}

std::string CellText(const TrhTypeGrid* Grid, int iCol, int iRow) {
  return Grid->Cells(iCol, iRow).toStdString();
}

// "%.*f" with the program's decimal separator.
std::string FormatFixed(double Value, int Decimals) {
  // The buffer holds the widest "%.*f" of a double, about 309 integer digits plus at most 15
  // decimals. Decimals are clamped to 0..15, and the '.' that printf writes is swapped for the
  // separator. For example, FormatFixed(2.5, 2) with ',' as separator gives "2,50".
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(Decimals, 0, 15), Value);
  std::string s = buf;
  std::replace(s.begin(), s.end(), '.', FormatSettings().DecimalSeparator);
  return s;
}

// A cell text as an integer editor starts from it: a whole number (blanks around it allowed),
// else 0. A number with decimals is no integer here, so it does not start rounded.
int32_t IntegerOrZero(const QString& Text) {
  // toInt also fails on a value outside the 32-bit range. For example, " 42 " gives 42, while
  // "2,5", "abc", "" and "99999999999" all give 0.
  bool ok = false;
  const int32_t v = Text.trimmed().toInt(&ok, 10);
  return ok ? v : 0;
}

// A glyph of the list for a button: its key colour (the bottom-left pixel) becomes transparent,
// as the cells draw it.
QImage ButtonGlyph(int Index) {
  // The glyph is converted to ARGB32 first, so that setPixel can store a zero alpha. A null glyph
  // is returned unchanged rather than read.
  QImage glyph = TypeGridGlyph(Index).convertToFormat(QImage::Format_ARGB32);
  if (glyph.isNull()) return glyph;
  const QRgb key = glyph.pixel(0, glyph.height() - 1);
  for (int y = 0; y < glyph.height(); ++y)
    for (int x = 0; x < glyph.width(); ++x)
      if (glyph.pixel(x, y) == key) glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
  return glyph;
}

// V + Step, held within the 32-bit range.
int32_t StepInteger(int32_t V, int Step) {
  // The sum is taken in 64 bits, so INT32_MAX + 1 stays INT32_MAX and INT32_MIN - 1 stays
  // INT32_MIN instead of wrapping.
  return int32_t(std::clamp<int64_t>(int64_t(V) + Step, INT32_MIN, INT32_MAX));
}

}  // namespace

// Every editor is made once over EditorParent and starts hidden; later edits only move, fill and
// show them. The grid filters their events so that Enter and Escape end an edit (see eventFilter).
// An application-wide focus signal lets a focus move out of the open editor commit it. The lambdas
// keep the commit path the same for each editor: CloseUp, OnAttrCloseUp and OnAttrTypeChange.
void TrhTypeGrid::CreateEditors() {
  QWidget* host = EditorParent();
  FEdit = new QLineEdit(host);
  FComboEdit = new TComboEdit(host);
  FComboEdit->SetGlyph(ButtonGlyph(tgiBearbeiten2));
  FComboEdit->SetButtonWidth(DpiScale(16));
  FComboEdit->OnButtonClick = [this](QObject*) { OnComboButtonClick(); };
  FRxCalcEdit = new TRxCalcEditForHiding(host);
  FRxCalcEdit->SetDecimalPlaces(15);
  FRxSpinEdit = new TRxSpinEditForHiding(host);
  FRxSpinEdit->SetButtonKind(bkStandard);
  FCombobox = new QComboBox(host);
  FCombobox->setEditable(false);
  FCombobox->setMaxVisibleItems(16);
  // activated fires only on a user choice. CloseUp commits it only while this list is the open
  // editor.
  connect(FCombobox, &QComboBox::activated, this, [this] { CloseUp(FCombobox); });
  // The list's popup window: its closing without a choice is seen there.
  FCombobox->view()->parentWidget()->installEventFilter(this);
  FCheckedComboBox = new TCheckedComboBox(host);
  FCheckedComboBox->OnCloseUp = [this](QObject*) { CloseUp(FCheckedComboBox); };
  FAttrComboEdit = new TAttributComboEdit(host);
  SetFontColor(FAttrComboEdit, clRed);
  FAttrComboEdit->setText(QString());
  FAttrComboEdit->OnCloseUp = [this](QObject*) { OnAttrCloseUp(); };
  FAttrTypeControlRead = new TAttributTypeControl(host);
  FAttrTypeControlRead->OnTextChange = [this](QObject* Sender) { OnAttrTypeChange(Sender); };
  // The checked list is watched through its inner edit, where its keys arrive. The two attribute
  // editors are left out, so Enter and Escape inside them stay with those controls.
  for (QWidget* e : std::initializer_list<QWidget*>{FEdit, FComboEdit, FRxCalcEdit, FRxSpinEdit,
                                                    FCombobox, FCheckedComboBox->Edit()})
    e->installEventFilter(this);
  for (QWidget* e : Editors())
    e->hide();
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });
}

// --- the one way an edit ends ---

bool TrhTypeGrid::EditCellValid() const {
  // The stored cell is checked against both the column definitions and the grid's present size,
  // because callbacks run while an editor is open can change either. An edit cell that has gone
  // out of range is never written.
  return iGridColGlob >= 0 && iGridColGlob < int(FaCols.size()) && iGridColGlob < ColCount() &&
         iGridRowGlob >= 0 && iGridRowGlob < RowCount();
}

void TrhTypeGrid::HideEditor(QWidget* Editor) {
  // Focus is read before hide, because hiding moves it away. Lists were moved onto the grid's
  // parent by BeginListEdit and are put back here. The grid takes the focus only if the editor had
  // it, so hiding an idle editor never steals focus from elsewhere.
  const bool hadFocus = Inside(Editor, QApplication::focusWidget());
  Editor->hide();
  if (Editor->parentWidget() != EditorParent()) Editor->setParent(EditorParent());
  if (hadFocus && !hasFocus() && focusPolicy() != Qt::NoFocus && isEnabled()) setFocus();
}

void TrhTypeGrid::EndEdit(TEditEnd How) {
  QWidget* e = FOpenEditor;
  if (!e) return;
  // Cleared first: hiding moves the focus, which must not end this edit a second time.
  FOpenEditor = nullptr;
  // The guard hides the editor on every way out, including an early return or a throwing commit.
  // It runs after the commit handler, so each handler still reads the editor's value while it is
  // set.
  const auto hide = qScopeGuard([&] { HideEditor(e); });
  // A cancel, or a cell that is no longer valid, only hides the editor; the cell keeps its text.
  if (How != eeCommit || !EditCellValid()) return;
  if (e == FEdit || e == FComboEdit) {
    OnEditExit();
  } else if (e == FRxCalcEdit) {
    OnDoubleExit();
  } else if (e == FRxSpinEdit) {
    OnIntegerExit();
  } else if (e == FCombobox) {
    OnListCloseUp();
  } else if (e == FCheckedComboBox) {
    OnCheckedListCloseUp();
  }
  // The attribute editors wrote every change already.
}

// Any edit still open is committed first, so clicking from one cell to another saves the first.
// tgControl records which editor this column used; OnEditExit reads it to tell the plain edit from
// the button edit. FEditSerial marks each new edit, so a delayed callback from an earlier edit can
// see it is stale. FOpenEditor is only set later, by PlaceEditor, so a throw between the two
// leaves no edit open.
bool TrhTypeGrid::BeginEdit(QWidget* Editor, int iCol, int iRow) {
  EndEdit(eeCommit);
  if (iCol < 0 || iCol >= int(FaCols.size()) || iRow < 0 || iRow >= RowCount()) return false;
  iGridColGlob = iCol;
  iGridRowGlob = iRow;
  FaCols[size_t(iCol)].tgControl = Editor;
  ++FEditSerial;
  return true;
}

// For example, with a host 500 wide, a rectangle whose right edge is 503 is cut to end at 499.
void TrhTypeGrid::PlaceEditor(QWidget* Editor, const QRect& R) {
  QRect place = R;
  // The extra width of the last column would reach under the scroll bar or past the frame.
  const QWidget* host = Editor->parentWidget();
  if (host && place.right() >= host->width()) place.setRight(host->width() - 1);
  Editor->setGeometry(place);
  Editor->show();
  Editor->raise();
  // FOpenEditor is set before the focus moves in. That focus change starts outside the editor, so
  // FocusChanged ignores it.
  FOpenEditor = Editor;
  if (Editor->isEnabled() && Editor->focusPolicy() != Qt::NoFocus) Editor->setFocus();
}

void TrhTypeGrid::FocusChanged(QWidget* Old, QWidget* Now) {
  QWidget* e = FOpenEditor;
  // Only a move within the window leaves the editor: its own drop-downs are windows of their own.
  if (!e || !Inside(e, Old) || !Now || Inside(e, Now) || Now->window() != e->window()) return;
  // The attribute editors write their own changes as they happen (OnAttrChange, OnAttrTypeChange).
  // Leaving one only runs the mark check; it is not ended here.
  if (e == FAttrComboEdit || e == FAttrTypeControlRead) {
    OnAttrTypeComboExit();
    return;
  }
  // A null Now, as when the application loses activation, keeps the edit open.
  RunReported("TrhTypeGrid.OnEditExit", [&] { EndEdit(eeCommit); });
}

void TrhTypeGrid::CloseUp(QWidget* Editor) {
  // A list closes up on every choice; only the one open over the edit cell commits.
  if (FOpenEditor == Editor) RunReported("TrhTypeGrid.OnListCloseUp", [&] { EndEdit(eeCommit); });
}

// Every editor is hidden, not just the open one, and nothing open is written.
void TrhTypeGrid::DeActivate() {
  RunReported("TrhTypeGrid.DeActivate", [&] {
    EndEdit(eeCancel);
    for (QWidget* e : Editors())
      HideEditor(e);
  });
}

void TrhTypeGrid::Finish() {
  RunReported("TrhTypeGrid.Finish", [&] { EndEdit(eeCommit); });
}

// The base class moves the current cell first; then the open edit is committed, and any editor
// still showing is hidden.
void TrhTypeGrid::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  TStringGrid::currentChanged(Current, Previous);
  RunReported("TrhTypeGrid.SelectCell", [&] {
    EndEdit(eeCommit);
    for (QWidget* e : Editors())
      if (e->isVisible()) HideEditor(e);
  });
}

bool TrhTypeGrid::eventFilter(QObject* Watched, QEvent* Event) {
  QWidget* e = FOpenEditor;
  const QEvent::Type t = Event->type();
  // The 0 ms timer lets a choice that follows the popup's hide reach CloseUp first. That commit
  // clears FOpenEditor, so the timer then does nothing. The serial stops the timer from ending a
  // newer edit of the same list that opened in between.
  if (e == FCombobox && t == QEvent::Hide && Watched == FCombobox->view()->parentWidget()) {
    // A choice arrives right after the popup closed; without one the list closes up with the
    // entry it has, the preselected one.
    const unsigned serial = FEditSerial;
    QTimer::singleShot(0, this, [this, serial] {
      if (FOpenEditor == FCombobox && FEditSerial == serial)
        RunReported("TrhTypeGrid.OnListCloseUp", [&] { EndEdit(eeCommit); });
    });
  }
  // Only keys inside the open editor are taken. ShortcutOverride is accepted so that no shortcut
  // claims Enter or Escape first, but only the KeyPress ends the edit. Returning true keeps the
  // key from both the editor and the grid. For example, Escape cancels the edit and leaves the
  // cell unchanged.
  if (e && (t == QEvent::KeyPress || t == QEvent::ShortcutOverride) && Watched->isWidgetType() &&
      Inside(e, static_cast<QWidget*>(Watched))) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (IsEnterKey(key) || key == Qt::Key_Escape) {
      Event->accept();
      if (t == QEvent::KeyPress)
        RunReported("TrhTypeGrid.OnEditKeyDown",
                    [&] { EndEdit(key == Qt::Key_Escape ? eeCancel : eeCommit); });
      return true;
    }
  }
  return TStringGrid::eventFilter(Watched, Event);
}

// --- commits ---

void TrhTypeGrid::WriteCellText(int iCol, int iRow, const std::string& Text) {
  // The old text is read before the write, so CallBackString gets both the old and the new text.
  // It is called only after the cell already holds the new text, and a column without it is just
  // written.
  const std::string old = CellText(this, iCol, iRow);
  SetCells(iCol, iRow, QString::fromStdString(Text));
  const TColDef& d = FaCols[size_t(iCol)];
  if (d.CallBackString) d.CallBackString(iCol, iRow, old, Text);
}

void TrhTypeGrid::OnEditExit() {
  RunReported("TrhTypeGrid.OnEditExit", [&] {
    const TColDef& d = FaCols[size_t(iGridColGlob)];
    // tgControl, set in BeginEdit, tells which of the two line edits this column opened.
    auto* edit = static_cast<QLineEdit*>(d.tgControl == FComboEdit ? FComboEdit : FEdit);
    const std::string text = edit->text().toStdString();
    // In a column marked bTextNotEmpty, an empty entry is dropped: the cell keeps its text and no
    // mark check runs.
    if (text.empty() && d.bTextNotEmpty) return;
    WriteCellText(iGridColGlob, iGridRowGlob, text);
    PerformWarmMarkCheck(iGridColGlob, iGridRowGlob);
  });
}

void TrhTypeGrid::OnDoubleExit() {
  RunReported("TrhTypeGrid.OnDoubleExit", [&] {
    const TColDef& d = FaCols[size_t(iGridColGlob)];
    // CheckValue comes before Value, so the text in the edit is what gets read.
    FRxCalcEdit->CheckValue();
    double v = FRxCalcEdit->Value();
    // Reversed limits are no range: they leave the value alone.
    if (std::fabs(d.dMin) >= 1e-10 && std::fabs(d.dMax) >= 1e-10 && d.dMin <= d.dMax)
      v = std::min(std::max(v, d.dMin), d.dMax);
    // The cell is set directly, without CallBackString. CallBackDouble gets the clamped number,
    // not the text. For example, 3.14159 with iNachkomma 2 and ',' as separator becomes "3,14".
    SetCells(iGridColGlob, iGridRowGlob, QString::fromStdString(FormatFixed(v, d.iNachkomma)));
    if (d.CallBackDouble) d.CallBackDouble(iGridColGlob, iGridRowGlob, v);
    PerformWarmMarkCheck(iGridColGlob, iGridRowGlob);
  });
}

void TrhTypeGrid::OnIntegerExit() {
  RunReported("TrhTypeGrid.OnIntegerExit", [&] {
    const TColDef& d = FaCols[size_t(iGridColGlob)];
    FRxSpinEdit->interpretText();
    int v = FRxSpinEdit->Value();
    // Unlike the double case, one nonzero limit is enough to clamp. For example, limits 0..100
    // turn 150 into 100, and only 0..0 or reversed limits leave the value alone.
    if ((d.iMin != 0 || d.iMax != 0) && d.iMin <= d.iMax) v = std::min(std::max(v, d.iMin), d.iMax);
    SetCells(iGridColGlob, iGridRowGlob, QString::number(v));
    if (d.CallBackInteger) d.CallBackInteger(iGridColGlob, iGridRowGlob, v);
    PerformWarmMarkCheck(iGridColGlob, iGridRowGlob);
  });
}

void TrhTypeGrid::OnListCloseUp() {
  RunReported("TrhTypeGrid.OnListCloseUp", [&] {
    // The guard empties the list and runs the mark check whether or not a value is written, so the
    // next open starts from an empty list.
    const auto done = qScopeGuard([&] {
      FCombobox->clear();
      PerformWarmMarkCheck(iGridColGlob, iGridRowGlob);
    });
    // An index of -1 means that no entry matched the cell when the list opened and none was
    // chosen; the cell then keeps its text.
    if (FCombobox->currentIndex() < 0) return;
    WriteCellText(iGridColGlob, iGridRowGlob, FCombobox->currentText().toStdString());
  });
}

void TrhTypeGrid::OnCheckedListCloseUp() {
  RunReported("TrhTypeGrid.OnCheckedListCloseUp", [&] {
    const auto done = qScopeGuard([&] {
      FCheckedComboBox->Clear();
      PerformWarmMarkCheck(iGridColGlob, iGridRowGlob);
    });
    // The control joins the checked entries with CRLF, while the cell keeps them separated by ';'.
    // For example, "a\r\nb" becomes "a;b".
    const std::string text = QString::fromStdString(FCheckedComboBox->GetCheckedList())
                                 .replace(QLatin1String("\r\n"), QLatin1String(";"))
                                 .toStdString();
    // An unchanged selection writes nothing, so CallBackString is not called for it.
    if (text != CellText(this, iGridColGlob, iGridRowGlob))
      WriteCellText(iGridColGlob, iGridRowGlob, text);
  });
}

void TrhTypeGrid::OnAttrChange() {
  RunReported("TrhTypeGrid.OnAttrChange", [&] {
    // FOpenEditor is cleared before hiding, so the focus move caused by the hide does not reach
    // this editor again. The guards run in reverse order: the mark check first, then the hide,
    // even if WriteCellText throws. A change while this editor is not the open one only hides it.
    const bool open = FOpenEditor == FAttrComboEdit;
    FOpenEditor = nullptr;
    const auto hide = qScopeGuard([&] { HideEditor(FAttrComboEdit); });
    if (!open || !EditCellValid()) return;
    const std::string text = FAttrComboEdit->text().toStdString();
    const auto check = qScopeGuard([&] { PerformWarmMarkCheck(iGridColGlob, iGridRowGlob); });
    WriteCellText(iGridColGlob, iGridRowGlob, text);
  });
}

void TrhTypeGrid::OnAttrCloseUp() {
  RunReported("TrhTypeGrid.OnAttrCloseUp", [&] {
    // Closing the attribute window writes nothing, since OnAttrChange already wrote each change.
    // It only hides the editor and runs the mark check, and only while the edit cell is valid.
    if (!EditCellValid()) return;
    if (FOpenEditor == FAttrComboEdit) FOpenEditor = nullptr;
    HideEditor(FAttrComboEdit);
    PerformWarmMarkCheck(iGridColGlob, iGridRowGlob);
  });
}

void TrhTypeGrid::OnAttrTypeComboExit() {
  RunReported("TrhTypeGrid.OnAttrTypeComboExit",
              [&] { PerformWarmMarkCheck(iGridColGlob, iGridRowGlob); });
}

// Each text change of the type control is written to the cell at once. A sender of another type
// throws, and the error goes to RunReported.
void TrhTypeGrid::OnAttrTypeChange(QObject* Sender) {
  RunReported("TrhTypeGrid.OnAttrTypeChange", [&] {
    if (!EditCellValid()) return;
    auto* control = qobject_cast<TAttributTypeControl*>(Sender);
    if (!control) throw std::runtime_error("not (Sender is TAttributTypeControl)");
    WriteCellText(iGridColGlob, iGridRowGlob, control->Text());
    PerformWarmMarkCheck(iGridColGlob, iGridRowGlob);
  });
}

void TrhTypeGrid::OnComboButtonClick() {
  RunReported("TrhTypeGrid.OnComboButtonClick", [&] {
    // The button belongs to the edit cell's editor; other columns may have used it before.
    if (!EditCellValid()) return;
    const TColDef& d = FaCols[size_t(iGridColGlob)];
    // Only a column that opened the button edit, and that has a work callback, reacts to the
    // button.
    if (d.tgControl != FComboEdit || !d.CallBackWorkClick) return;
    // A copy: the owner may redeclare the columns from its callback.
    const tgCallBackWorkClick work = d.CallBackWorkClick;
    work(iGridColGlob, iGridRowGlob);
    // The owner may have changed the cell.
    if (EditCellValid()) FComboEdit->setText(Cells(iGridColGlob, iGridRowGlob));
  });
}

void TrhTypeGrid::OnEditChange(QWidget* Sender) {
  RunReported("TrhTypeGrid.OnEditChange", [&] {
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    if (!edit || !EditCellValid()) return;
    // A negative iMaxLength means there is no limit. For example, with a limit of 10, a
    // 12-character text turns the edit red, and deleting back to 10 turns it back to the window
    // colour.
    const int limit = FaCols[size_t(iGridColGlob)].iMaxLength;
    SetColor(edit, limit >= 0 && edit->text().size() > limit ? clRed : clWindow);
  });
}

// --- opening the editors ---

void TrhTypeGrid::ShowEditColControl(int iCol, int iRow) {
  RunReported("TrhTypeGrid.ShowEditColControl", [&] {
    // A column with a work callback gets the edit with a button, whose click calls that callback
    // (OnComboButtonClick).
    const bool combo =
        iCol >= 0 && iCol < int(FaCols.size()) && bool(FaCols[size_t(iCol)].CallBackWorkClick);
    QLineEdit* edit = combo ? static_cast<QLineEdit*>(FComboEdit) : FEdit;
    if (!BeginEdit(edit, iCol, iRow)) return;
    const TColDef& d = FaCols[size_t(iCol)];
    // 32767 is QLineEdit's own default maximum length, so an iMaxLength of 0 or below sets no
    // tighter limit. The button edit gets no limit here; OnEditChange only colours it.
    if (!combo) FEdit->setMaxLength(d.iMaxLength > 0 ? d.iMaxLength : 32767);
    const QRect r = CellRect(iCol, iRow);
    edit->setText(Cells(iCol, iRow));
    // The editor starts one scaled pixel above the cell and is two scaled pixels taller than it,
    // covering the cell's grid lines.
    PlaceEditor(edit, QRect(r.x(), r.y() - DpiScale(1), r.width() + (combo ? 4 : 0),
                            r.height() + DpiScale(2)));
  });
}

void TrhTypeGrid::ShowDoubleColControl(int iCol, int iRow, bool bDrop) {
  RunReported("TrhTypeGrid.ShowDoubleColControl", [&] {
    if (!BeginEdit(FRxCalcEdit, iCol, iRow)) return;
    const TColDef& d = FaCols[size_t(iCol)];
    // chk leaves room for the check box at the cell's left.
    const int chk = d.CallBackIsChecked ? DpiScale(16) : 0;
    const QRect r = CellRect(iCol, iRow);
    const bool range = d.dMin <= d.dMax;
    FRxCalcEdit->SetMinValue(range ? d.dMin : 0);
    FRxCalcEdit->SetMaxValue(range ? d.dMax : 0);
    FRxCalcEdit->SetValue(ParseFloatValue(Cells(iCol, iRow).toStdString().c_str()));
    // The width leaves out the other glyph slots to the right. For example, with DpiScale leaving
    // 16 as 16, a 100-wide cell with a check box and iAnzBmpRechts 2 gives 100 - 16 - 16 + 4 = 72.
    PlaceEditor(FRxCalcEdit, QRect(r.x() + chk, r.y() - DpiScale(1),
                                   r.width() - DpiScale(16) * (d.iAnzBmpRechts - 1) - chk + 4,
                                   r.height() + DpiScale(2)));
    // bDrop is set for a click on the cell's button slot, and it opens the edit's drop-down
    // straight away.
    if (bDrop) FRxCalcEdit->DropDown();
  });
}

void TrhTypeGrid::ShowIntegerColControl(int iCol, int iRow, int Step) {
  RunReported("TrhTypeGrid.ShowIntegerColControl", [&] {
    if (!BeginEdit(FRxSpinEdit, iCol, iRow)) return;
    const TColDef& d = FaCols[size_t(iCol)];
    const int chk = d.CallBackIsChecked ? DpiScale(16) : 0;
    const QRect r = CellRect(iCol, iRow);
    const bool range = d.iMin <= d.iMax;
    FRxSpinEdit->SetMinValue(range ? d.iMin : 0);
    FRxSpinEdit->SetMaxValue(range ? d.iMax : 0);
    // Step comes from the click: +1 in the upper half of the button slot, -1 in the lower half,
    // and 0 in the text area. For example, a cell "7" clicked in the upper half opens showing 8,
    // and committing writes 8.
    FRxSpinEdit->SetValue(StepInteger(IntegerOrZero(Cells(iCol, iRow)), Step));
    PlaceEditor(FRxSpinEdit,
                QRect(r.x() + chk, r.y() - DpiScale(1),
                      r.width() - DpiScale(16) * (d.iAnzBmpRechts - 1) - chk - DpiScale(2) + 4,
                      r.height() + DpiScale(2)));
  });
}

// The list editors sit on the grid's parent, so that their drop-down is not clipped.
static QRect ListEditorRect(const TrhTypeGrid* Grid, QWidget* Host, const TColDef& Def,
                            const QRect& R) {
  const int chk = Def.CallBackIsChecked ? DpiScale(16) : 0;
  // The cell rectangle is relative to the viewport, but these editors live on Host, so its corner
  // is mapped into Host's coordinates.
  const QPoint at = Grid->viewport()->mapTo(Host, R.topLeft());
  return {at.x() + chk, at.y(), R.width() - DpiScale(16) * (Def.iAnzBmpRechts - 1) - chk + 4,
          R.height() + DpiScale(2)};
}

QWidget* TrhTypeGrid::BeginListEdit(QWidget* Editor, int iCol, int iRow) {
  if (!BeginEdit(Editor, iCol, iRow)) return nullptr;
  // Returns the host the editor now sits on, or null when the cell is out of range and no edit
  // began.
  QWidget* host = parentWidget() ? parentWidget() : EditorParent();
  Editor->setParent(host);
  return host;
}

std::vector<std::string> TrhTypeGrid::ListEntries(const TColDef& Def, int iCol, int iRow) {
  std::vector<std::string> sl;
  // Without a fill callback the list is empty.
  if (Def.CallBackFillList) Def.CallBackFillList(iCol, iRow, sl);
  return sl;
}

void TrhTypeGrid::SetListDropWidth() {
  int widest = 0;
  const QFontMetrics fm(FCombobox->view()->font());
  for (int i = 0; i < FCombobox->count(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(FCombobox->itemText(i)));
  // 21 scaled pixels are added to the widest text. A popup wider than the box gets 8 more, and 21
  // more again when more entries than the visible 16 bring a scroll bar. For example, with
  // DpiScale leaving numbers as they are: widest 150 and a box 120 wide give 171, then 179, then
  // 200 for 20 entries.
  int w = std::max(widest + DpiScale(21), 0);
  if (w > FCombobox->width()) {
    w += DpiScale(8);
    if (FCombobox->count() > FCombobox->maxVisibleItems()) w += DpiScale(21);
  }
  FCombobox->view()->setMinimumWidth(w);
}

void TrhTypeGrid::ShowListColControl(int iCol, int iRow) {
  RunReported("TrhTypeGrid.ShowListColControl", [&] {
    QWidget* host = BeginListEdit(FCombobox, iCol, iRow);
    if (!host) return;
    const TColDef& d = FaCols[size_t(iCol)];
    FCombobox->clear();
    std::vector<std::string> sl = ListEntries(d, iCol, iRow);
    // The order of the check-list editor's sorted entries.
    if (d.bSortedList) std::stable_sort(sl.begin(), sl.end(), CheckComboText::ItemLess);
    for (const std::string& s : sl)
      FCombobox->addItem(QString::fromStdString(s));
    // The entry of the cell text, else the first that differs from it in case only.
    const QString cell = Cells(iCol, iRow);
    // For example, a cell "abc" finds no exact entry but then selects "ABC", because
    // MatchFixedString ignores case. With no match at all the index stays -1, and nothing is
    // written unless the user picks an entry.
    int at = FCombobox->findText(cell, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) at = FCombobox->findText(cell, Qt::MatchFixedString);
    FCombobox->setCurrentIndex(at);
    PlaceEditor(FCombobox, ListEditorRect(this, host, d, CellRect(iCol, iRow)));
    if (d.CallBackFillList) SetListDropWidth();
    // The popup's hide is caught in eventFilter, which commits the list when it closes without a
    // choice.
    FCombobox->showPopup();
  });
}

void TrhTypeGrid::ShowCheckedListColControl(int iCol, int iRow) {
  RunReported("TrhTypeGrid.ShowCheckedListColControl", [&] {
    QWidget* host = BeginListEdit(FCheckedComboBox, iCol, iRow);
    if (!host) return;
    const TColDef& d = FaCols[size_t(iCol)];
    FCheckedComboBox->Clear();
    // SetSorted comes before SetItems, so the entries arrive in the order the column asks for.
    if (d.CallBackFillList) {
      FCheckedComboBox->SetSorted(d.bSortedList);
      FCheckedComboBox->SetItems(ListEntries(d, iCol, iRow));
    }
    // The cell's ';'-separated text is turned into the CRLF form the control uses for its checked
    // entries.
    FCheckedComboBox->SetCheckedList(
        Cells(iCol, iRow).replace(QLatin1String(";"), QLatin1String("\r\n")).toStdString());
    PlaceEditor(FCheckedComboBox, ListEditorRect(this, host, d, CellRect(iCol, iRow)));
    FCheckedComboBox->DropDown(true);
  });
}

void TrhTypeGrid::ShowWorkColControl(int iCol, int iRow, bool bDrop) {
  RunReported("TrhTypeGrid.ShowWorkColControl", [&] {
    // Only a column with CallBackString opens the attribute editor; any other leaves the cell as
    // it is.
    if (iCol < 0 || iCol >= int(FaCols.size()) || !FaCols[size_t(iCol)].CallBackString) return;
    if (!BeginEdit(FAttrComboEdit, iCol, iRow)) return;
    const TColDef& d = FaCols[size_t(iCol)];
    const int chk = d.CallBackIsChecked ? DpiScale(16) : 0;
    if (d.CallBackBeforeAttrShow) {
      DynTPropsArray props;
      TAttributTyp types;
      int width = 0;
      // The callback fills the property list, the attribute type and the popup width. A width of 0
      // means 200 scaled pixels.
      d.CallBackBeforeAttrShow(iCol, iRow, props, types, width);
      FAttrComboEdit->PropList = std::move(props);
      FAttrComboEdit->SetAttributTyp(types);
      FAttrComboEdit->SetAWidthPopup(width != 0 ? width : DpiScale(200));
    } else {
      FAttrComboEdit->PropList.clear();
      FAttrComboEdit->SetAttributTyp(TAttributTyp());
    }
    // OnChange is detached while the cell's own text is loaded, so that loading is not taken for a
    // change and written back through OnAttrChange.
    FAttrComboEdit->OnChange = nullptr;
    FAttrComboEdit->setText(Cells(iCol, iRow));
    FAttrComboEdit->OnChange = [this](QObject*) { OnAttrChange(); };
    const QRect r = CellRect(iCol, iRow);
    PlaceEditor(FAttrComboEdit, QRect(r.x() + chk, r.y() - DpiScale(1),
                                      r.width() - DpiScale(16) * (d.iAnzBmpRechts - 1) - chk + 4,
                                      r.height() + DpiScale(2)));
    if (bDrop) FAttrComboEdit->AttrWindowDropDown();
  });
}

void TrhTypeGrid::ShowAttrTypeControl(int iCol, int iRow, int Step, int Mode) {
  RunReported("TrhTypeGrid.ShowAttrTypeControl", [&] {
    // Mode 1 presses the suggestion button, mode 2 opens the text drop-down with a stepped
    // integer, and mode -1 only gives the control the focus.
    if (!BeginEdit(FAttrTypeControlRead, iCol, iRow)) return;
    const TColDef& d = FaCols[size_t(iCol)];
    TAttributTypeControl* control = FAttrTypeControlRead;
    control->SetA_WorkType(d.iRWC);
    const QRect r = CellRect(iCol, iRow);
    control->setGeometry(r.x(), r.y() - DpiScale(1), r.width() + 4, r.height() + DpiScale(2));
    if (ScreenPpi() != 96) control->ABtnWaehlen->setFixedWidth(DpiScale(16));
    const QString saved = Cells(iCol, iRow);
    control->OnTextChange = nullptr;
    {
      // The init callbacks can change both the cell and the control's text. The guard puts the
      // saved text back in both, even if the init throws. OnTextChange stays detached until then,
      // so none of these changes is written.
      const auto restore = qScopeGuard([&] {
        SetCells(iCol, iRow, saved);
        control->SetText(saved.toStdString());
        control->OnTextChange = [this](QObject* Sender) { OnAttrTypeChange(Sender); };
      });
      TModelHandle model = FModel;
      QWidget* mainForm = window();
      TStatusBar* statusBar = nullptr;
      TsSelect select = tsAll;
      if (d.CallBackAttrTypeControl1) {
        TAttrControl_InitVal1* init = nullptr;
        d.CallBackAttrTypeControl1(iCol, iRow, model, mainForm, statusBar, select, init);
        // Without an init value the throw leaves the editor unplaced: BeginEdit has run, but
        // FOpenEditor stays null.
        if (!init) throw std::runtime_error("keine Init-Callback übergeben");
        control->Set_InitValues(model, mainForm, statusBar, select, *init);
      } else if (d.CallBackAttrTypeControl2) {
        TAttrControl_InitVal2* init = nullptr;
        d.CallBackAttrTypeControl2(iCol, iRow, model, mainForm, statusBar, select, init);
        if (!init) throw std::runtime_error("keine Init-Callback übergeben");
        control->Set_InitValues(model, mainForm, statusBar, select, *init);
      } else {
        throw std::runtime_error("keine Init-Callback übergeben");
      }
    }
    // The geometry set before the init is reused, so the editor is placed where it was laid out.
    PlaceEditor(control, control->geometry());
    if (Mode == 1) {
      control->BtnVorschlagClick();
      // The suggestion may have changed the cell through OnTextChange, so the grid is redrawn.
      viewport()->update();
    } else if (Mode == 2) {
      if (d.CallBackGetACkind && d.CallBackGetACkind(iCol, iRow) == acInteger) {
        // From the text it was given: its integer editor would show "2,5" as 2 already.
        control->SetText(std::to_string(StepInteger(IntegerOrZero(saved), Step)));
      }
      control->TextDropDown();
    } else if (Mode == -1) {
      control->SetFocus();
    }
  });
}

// --- mouse ---

bool TrhTypeGrid::CellDisabled(const TColDef& Def, int iCol, int iRow) const {
  // A column without the callback counts as enabled in every cell.
  return Def.CallBackIsDisabled && Def.CallBackIsDisabled(iCol, iRow);
}

void TrhTypeGrid::CheckClick(const TColDef& Def, int iCol, int iRow) {
  // The row is repainted even without a callback, so the check box is redrawn at once.
  if (Def.CallBackCheckClick) Def.CallBackCheckClick(iCol, iRow);
  RepaintZeile(iRow);
}

void TrhTypeGrid::ListCellClick(const TColDef& Def, int iCol, int iRow, const QRect& R, int X,
                                void (TrhTypeGrid::*Open)(int, int)) {
  // Open is a member pointer, so both list column types share this click logic.
  const bool disabled = CellDisabled(Def, iCol, iRow);
  int chk = 0;
  // The check area is only live once data exists, in an enabled cell of a column with a check box.
  // Its width is then kept out of the list's click area.
  if (!FNoDataYet && !disabled && Def.CallBackIsChecked) {
    chk = DpiScale(16);
    if (InCheckArea(R, X)) CheckClick(Def, iCol, iRow);
  }
  const int right = R.x() + R.width();
  if (Def.CallBackFillList) {
    // A click between the check box and the other glyph slots opens the list, while a disabled
    // cell ignores it. Either way the click ends here.
    if (X >= R.x() + chk && X <= right - DpiScale(16) * (Def.iAnzBmpRechts - 1)) {
      if (!disabled) (this->*Open)(iCol, iRow);
      return;
    }
  }
  // others counts the glyph slots besides the list's own button. For example, iAnzBmpRechts 3 with
  // a fill callback gives 2: the last slot is the tip, and the one before it shows.
  const int others = Def.iAnzBmpRechts - (Def.CallBackFillList ? 1 : 0);
  // bShowAlwaysEnabled lets the show button work in a disabled cell; the tip button never does.
  const bool showOk = Def.CallBackShowClick && !FNoDataYet && (!disabled || Def.bShowAlwaysEnabled);
  const bool tipOk = Def.CallBackTippClick && !FNoDataYet && !disabled;
  if (others == 1 && InLastSlot(R, X)) {
    // With one slot, a column that has a tip callback uses it for that slot. A disabled cell then
    // does nothing, even if a show callback exists.
    if (Def.CallBackTippClick) {
      if (tipOk) Def.CallBackTippClick(iCol, iRow);
    } else if (showOk) {
      Def.CallBackShowClick(iCol, iRow);
    }
  } else if (others == 2) {
    if (InLastSlot(R, X)) {
      if (tipOk) Def.CallBackTippClick(iCol, iRow);
    } else if (InSlotBeforeLast(R, X) && showOk) {
      Def.CallBackShowClick(iCol, iRow);
    }
  }
}

void TrhTypeGrid::CellClick(const TColDef& Def, int iCol, int iRow, const QRect& R, int X, int Y) {
  // upper tells which half of the cell was clicked, for the ±1 step of the integer and type
  // columns.
  const bool disabled = CellDisabled(Def, iCol, iRow);
  const bool enabled = isEnabled();
  const bool upper = Y < R.y() + R.height() / 2;
  switch (Def.ColType) {
    case ctEdit:
      if (disabled) return;
      // One slot: a text column opens the editor, and otherwise the slot runs the work callback.
      // Two slots: the slot before last prefers work over show, and the last slot only shows.
      if (Def.iAnzBmpRechts == 1) {
        if (Def.CallBackString) {
          ShowEditColControl(iCol, iRow);
        } else if (Def.CallBackWorkClick) {
          Def.CallBackWorkClick(iCol, iRow);
        }
      } else if (Def.iAnzBmpRechts == 2) {
        if (InSlotBeforeLast(R, X)) {
          if (Def.CallBackWorkClick) {
            Def.CallBackWorkClick(iCol, iRow);
          } else if (Def.CallBackShowClick) {
            Def.CallBackShowClick(iCol, iRow);
          }
        } else if (InLastSlot(R, X) && Def.CallBackShowClick) {
          Def.CallBackShowClick(iCol, iRow);
        }
      }
      return;
    case ctInteger:
    case ctDouble:
      // The check box still works in a disabled cell whose column has NUREingabeDisabled set. A
      // check-box click never opens the editor.
      if (!(disabled && !Def.NUREingabeDisabled) && enabled && Def.CallBackIsChecked &&
          InCheckArea(R, X)) {
        CheckClick(Def, iCol, iRow);
        return;
      }
      if (disabled || !enabled) return;
      // Left of the first glyph slot, the editor opens without a step or a drop-down. On the slot,
      // an integer steps by ±1 and a double opens its calculator.
      if (X < SlotLeft(R, Def.iAnzBmpRechts, 0)) {
        if (Def.ColType == ctInteger) {
          ShowIntegerColControl(iCol, iRow, 0);
        } else {
          ShowDoubleColControl(iCol, iRow, false);
        }
      } else if (Def.ColType == ctInteger) {
        ShowIntegerColControl(iCol, iRow, upper ? 1 : -1);
      } else {
        ShowDoubleColControl(iCol, iRow, true);
      }
      return;
    case ctList:
      ListCellClick(Def, iCol, iRow, R, X, &TrhTypeGrid::ShowListColControl);
      return;
    case ctCheckedList:
      ListCellClick(Def, iCol, iRow, R, X, &TrhTypeGrid::ShowCheckedListColControl);
      return;
    case ctWork:
      // This check box asks CallBackCheckIsDisabled, not CallBackIsDisabled. The click still goes
      // on, and only a click in the last slot opens the editor or runs the work callback.
      if (!(Def.CallBackCheckIsDisabled && Def.CallBackCheckIsDisabled(iCol, iRow)) && enabled &&
          Def.CallBackIsChecked && InCheckArea(R, X)) {
        if (Def.CallBackCheckClick && !FNoDataYet) Def.CallBackCheckClick(iCol, iRow);
        RepaintZeile(iRow);
      }
      if (disabled || !enabled || !InLastSlot(R, X)) return;
      if (Def.CallBackString) {
        ShowWorkColControl(iCol, iRow, true);
      } else if (Def.CallBackWorkClick) {
        Def.CallBackWorkClick(iCol, iRow);
      }
      return;
    case ctColor:
    case ctDate:
      // A colour column needs CallBackColor and a date column needs CallBackString; without it the
      // click is ignored.
      if (Def.ColType == ctColor ? !Def.CallBackColor : !Def.CallBackString) return;
      if (disabled || !enabled) return;
      if (InLastSlot(R, X) && Def.CallBackWorkClick) Def.CallBackWorkClick(iCol, iRow);
      return;
    case ctAttrTypeControl:
      if (disabled || !enabled) return;
      // In the slot before last, the drop-down opens only for a kind that Get_IdxFromActiveComp
      // finds. Any other click just focuses the control.
      if (InLastSlot(R, X)) {
        ShowAttrTypeControl(iCol, iRow, 0, 1);
      } else if (Def.CallBackGetACkind &&
                 Get_IdxFromActiveComp(Def.CallBackGetACkind(iCol, iRow), false) >= 0 &&
                 InSlotBeforeLast(R, X)) {
        ShowAttrTypeControl(iCol, iRow, upper ? 1 : -1, 2);
      } else {
        ShowAttrTypeControl(iCol, iRow, 0, -1);
      }
      return;
    case ctWarning:
    case ctNone:
      return;
  }
}

void TrhTypeGrid::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  RunReported("TrhTypeGrid.rhTypeGridMouseUp", [&] {
    // ExternalMouseUp is called on every path after the grid's own handling, also when no cell was
    // hit.
    const auto external = [&] {
      if (ExternalMouseUp) ExternalMouseUp(this, Button, Shift, X, Y);
    };
    int c = -1;
    int r = -1;
    if (FNoDataYet || !GetCellByXY(QPoint(X, Y), c, r)) return external();
    // Each click on the top-left cell toggles FOwnResize; switching it on fits the columns at
    // once. Both the cells and the header are redrawn.
    if (c == 0 && r == 0) {
      FOwnResize = !FOwnResize;
      if (FOwnResize) {
        FDoColCachange = true;
        MainFitCols(1, -1);
      }
      viewport()->update();
      horizontalHeader()->viewport()->update();
      return external();
    }
    if (r < FFixedRows) {
      int under = -1;
      int dummy = -1;
      // With own resize on, a click in the header row fits the column found 10 scaled pixels left
      // of the click and stores the setting.
      if (r == 0 && FOwnResize && GetCellByXY(QPoint(X - DpiScale(10), Y), under, dummy)) {
        MainFitCols(1, under);
        WriteOwnResize(true);
      }
      return external();
    }
    if (c < FFixedCols) {
      SetRow(r);
      return external();
    }
    // Clicks past the defined columns reach only the external handler.
    if (c >= int(FaCols.size())) return external();
    // The guard runs the external handler and the mark check even when the cell click throws.
    const auto after = qScopeGuard([&] {
      external();
      PerformWarmMarkCheck(c, r);
    });
    CellClick(FaCols[size_t(c)], c, r, CellRect(c, r), X, Y);
  });
}

void TrhTypeGrid::mouseReleaseEvent(QMouseEvent* Event) {
  // The base class handles the release first, so the grid's state is current before MouseUp runs
  // on it.
  TStringGrid::mouseReleaseEvent(Event);
  const QPoint at = Event->position().toPoint();
  MouseUp(Event->button(), Event->modifiers(), at.x(), at.y());
}

void TrhTypeGrid::mousePressEvent(QMouseEvent* Event) {
  TStringGrid::mousePressEvent(Event);
  RunReported("TrhTypeGrid.StringGrid1MouseDown", [&] {
    int c = -1;
    int r = -1;
    // A right click on a data row makes it the current row; the header rows are left alone.
    if (Event->button() == Qt::RightButton && GetCellByXY(Event->position().toPoint(), c, r) &&
        r >= FFixedRows)
      SetRow(r);
  });
}

void TrhTypeGrid::mouseDoubleClickEvent(QMouseEvent* Event) {
  int c = -1;
  int r = -1;
  // A double click on the header row never reaches the base class.
  if (GetCellByXY(Event->position().toPoint(), c, r) && r == 0) return;
  TStringGrid::mouseDoubleClickEvent(Event);
}

// --- work buttons and dialogs ---

void TrhTypeGrid::WorkButtonClick(int iCol, int iRow) {
  // The editor opens with its attribute window already dropped down.
  RunReported("TrhTypeGrid.WorkButtonClick", [&] { ShowWorkColControl(iCol, iRow, true); });
}

void TrhTypeGrid::ClickOnColor(int iCol, int iRow) {
  RunReported("TrhTypeGrid.ClickOnColor", [&] {
    if (iCol < 0 || iCol >= int(FaCols.size())) return;
    const TColDef& d = FaCols[size_t(iCol)];
    // The edit marks the form dsOutside while its dialog runs.
    auto edit = std::make_unique<TColorComboEdit>(this);
    edit->hide();
    edit->InitComponent(FModel);
    if (d.CallBackNeedColor) edit->SetColor(d.CallBackNeedColor(iCol, iRow));
    bool chosen = false;
    // chosen is set only through OnChange, which tells a confirmed colour from a closed dialog.
    edit->OnChange = [&chosen](QObject*) { chosen = true; };
    edit->ButtonClick();
    TColor color = edit->Color();
    // A negative colour becomes black before it reaches the owner.
    if (color < 0) color = clBlack;
    // A cancelled dialog chose nothing: the owner hears of no colour.
    if (chosen && d.CallBackColor) d.CallBackColor(iCol, iRow, color);
  });
}

void TrhTypeGrid::ClickOnDate(int iCol, int iRow) {
  RunReported("TrhTypeGrid.ClickOnDate", [&] {
    if (iCol < 0 || iCol >= int(FaCols.size()) || iRow < 0 || iRow >= RowCount()) return;
    std::string date = CellText(this, iCol, iRow);
    // The dialog edits the date string in place. A false result leaves the cell as it was.
    if (!T_GetDate::Dlg(static_cast<QWidget*>(this), "Datum auswählen", date)) return;
    // Writing through WriteCellText gives CallBackString both the old and the new date.
    WriteCellText(iCol, iRow, date);
  });
}
