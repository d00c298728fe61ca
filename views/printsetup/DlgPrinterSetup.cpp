/*
 * Builds and runs the pop-up where the user picks which kinds of protocol lines to print and on
 * which printer. The static Dlg creates the form and shows the passed set on the three check
 * boxes. It fills the printer combo box with a name to preselect and runs the form modally.
 * Afterwards it copies the form's set back, and only when the print button closed the form it
 * writes the chosen printer to the caller and to a process-wide store. The one-argument Dlg and
 * ChosenPrinter read that store. The printer list comes from QPrinterInfo unless
 * SetPrinterListHook installed a hook.
 */
#include "views/printsetup/DlgPrinterSetup.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QPrinterInfo>
#include <QScrollBar>

#include <algorithm>
#include <utility>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "platform/sink/ErrorSink.h"

namespace {

// Function-local static, so there is one hook for the whole process; it stays empty until
// SetPrinterListHook installs one.
TPrinterListHook& PrinterHook() {
  static TPrinterListHook hook;
  return hook;
}

// Holds the printer of the last Dlg that ended with printing; both Dlg overloads and ChosenPrinter
// share it.
QString& LastPrinter() {
  static QString name;
  return name;
}

// Every box starts checked, at left 7 and width 134; the caller gives the top, so the three boxes
// stack 25 apart (18, 43, 68).
QCheckBox* MakeCheckBox(QWidget* Parent, const char* Name, const char* Caption, int Top) {
  auto* box = new QCheckBox(QString::fromUtf8(Caption), Parent);
  box->setObjectName(QString::fromLatin1(Name));
  box->setChecked(true);
  SetBounds(box, 7, Top, 134, 17);
  return box;
}

}  // namespace

TPrinterList AvailablePrinters() {
  // A non-empty hook replaces the system query entirely, including the default name.
  if (PrinterHook()) return PrinterHook()();
  return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

TPrinterListHook SetPrinterListHook(TPrinterListHook Hook) {
  // std::exchange stores the new hook and hands back the old one, so a caller can put it back
  // afterwards.
  return std::exchange(PrinterHook(), std::move(Hook));
}

T_PrinterSetup::T_PrinterSetup(QWidget* BezComp) : TWindowPopup(BezComp, 162, nullptr) {
  setWindowTitle(QString::fromUtf8("Druck-Einstellungen"));
  Panel->SetBorderStyle(bsSingle);
  SetColor(Panel, clBtnFace);

  gbAuswahl = new TGroupBox(Panel);
  gbAuswahl->setObjectName(QStringLiteral("gbAuswahl"));
  gbAuswahl->SetCaption(QStringLiteral("Auswahl"));
  SetBounds(gbAuswahl, 7, 7, 148, 90);
  chbInfo = MakeCheckBox(gbAuswahl, "chbInfo", "Informationen", 18);
  chbWarning = MakeCheckBox(gbAuswahl, "chbWarning", "Warnungen", 43);
  chbError = MakeCheckBox(gbAuswahl, "chbError", "Fehlermeldungen", 68);
  // Connected to clicked and not to toggled: clicked fires on user clicks only, so ShowChoice
  // setting the boxes leaves _printChoise alone.
  connect(chbInfo, &QCheckBox::clicked, this, [this] { chbInfoClick(); });
  connect(chbWarning, &QCheckBox::clicked, this, [this] { chbWarningClick(); });
  connect(chbError, &QCheckBox::clicked, this, [this] { chbErrorClick(); });

  // The captions' font is wider than the classic one: the box and its check boxes use the width
  // of the pop-up. The printer list sits between the choice and the button, which moves down by
  // its height.
  cbPrinter = new QComboBox(Panel);
  cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
  SetBounds(cbPrinter, 7, 103, 148, 21);
  // a long printer name shows whole in the hint and in the opened list
  connect(cbPrinter, &QComboBox::currentTextChanged, cbPrinter, &QWidget::setToolTip);

  btnPrint = new TBitBtn(Panel);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnPrint->SetCaption(QString::fromUtf8("&Drucken"));
  btnPrint->SetGlyph(QImage(QStringLiteral(":/views_printsetup/PRINTGLYPH.xpm")));
  SetBounds(btnPrint, 65, 130, 90, 20);
  connect(btnPrint, &TBitBtn::clicked, this, [this] { btnPrintClick(); });
}

T_PrinterSetup::~T_PrinterSetup() = default;

void T_PrinterSetup::FormCreate() {
  TWindowPopup::FormCreate();
  SetBounds(this, x(), y(), 162, 190);
  SetConstraints(this, {162, height(), 162, height()});
  // Within the limits just set: the pop-up keeps its size.
  SetHeight(this, 163);
}

bool T_PrinterSetup::Dlg(QWidget* BezComp, TPrintTypeSet& printChoise) {
  // A copy, so the store changes only through the three-argument Dlg, and there only when
  // printing.
  QString printer = LastPrinter();
  return Dlg(BezComp, printChoise, printer);
}

bool T_PrinterSetup::Dlg(QWidget* BezComp, TPrintTypeSet& printChoise, QString& PrinterName) {
  return RunReported("T_PrinterSetup.Dlg", [&] {
    TFormPtr<T_PrinterSetup> form(CreateForm<T_PrinterSetup>(BezComp));
    // bPrint starts false, so any way of closing other than btnPrintClick reports that nothing is
    // to be printed.
    form->_printChoise = printChoise;
    form->bPrint = false;
    form->ShowChoice(printChoise);
    form->FillPrinters(PrinterName);
    form->ShowModal();
    // Copied back after every close, printed or not, so check box clicks made before closing reach
    // the caller either way.
    printChoise = form->_printChoise;
    if (form->bPrint) {
      // Read from the combo box after ShowModal has returned; the form still exists at this point
      // inside the lambda.
      PrinterName = form->SelectedPrinter();
      LastPrinter() = PrinterName;
    }
    return form->bPrint;
  });
}

QString T_PrinterSetup::ChosenPrinter() {
  return LastPrinter();
}

void T_PrinterSetup::ShowChoice(TPrintTypeSet Choice) {
  chbInfo->setChecked(Choice.Contains(pcInfo));
  chbWarning->setChecked(Choice.Contains(pcWarning));
  chbError->setChecked(Choice.Contains(pcError));
}

void T_PrinterSetup::FillPrinters(const QString& Preferred) {
  const TPrinterList printers = AvailablePrinters();
  // Cleared first, so a refill never keeps entries from an earlier call.
  cbPrinter->clear();
  cbPrinter->addItems(printers.Names);
  const QString pdf = QString::fromUtf8(kPdfFileEntry);
  // The PDF entry always comes last, so the list has at least one entry even when there are no
  // printers.
  cbPrinter->addItem(pdf);
  cbPrinter->setEnabled(true);
  btnPrint->setEnabled(true);
  // Example: names {"A", "B"}, default "B". Preferred "A" gives 0. Preferred "" or "C" falls back
  // to indexOf("B") = 1. A default that is not in the list gives -1 and then entry 0. With no
  // printers at all, entry 0 is the PDF entry.
  int index = cbPrinter->findText(Preferred, Qt::MatchExactly);
  if (index < 0 || Preferred.isEmpty()) index = int(printers.Names.indexOf(printers.DefaultName));
  cbPrinter->setCurrentIndex(index < 0 ? 0 : index);
  // Set after setCurrentIndex, whose currentTextChanged has already put the current name into the
  // hint; with no printer the hint says so instead.
  cbPrinter->setToolTip(printers.Names.isEmpty() ? QString::fromUtf8(kNoPrinter)
                                                 : cbPrinter->currentText());
  int widest = 0;
  // The opened list draws with the view's font, so it is measured with that font and not the combo
  // box's own.
  const QFontMetrics fm(cbPrinter->view()->font());
  for (int i = 0; i < cbPrinter->count(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(cbPrinter->itemText(i)));
  // Both frame sides plus a scaled margin of 16. The scroll bar's width is added so that a
  // scrolled list does not cover the widest name. The list is never narrower than the closed combo
  // box.
  const int frame = 2 * cbPrinter->view()->frameWidth() + DpiScale(16);
  cbPrinter->view()->setMinimumWidth(
      std::max(cbPrinter->width(),
               widest + frame + cbPrinter->view()->verticalScrollBar()->sizeHint().width()));
}

QString T_PrinterSetup::SelectedPrinter() const {
  return cbPrinter->currentText();
}

void T_PrinterSetup::ToggleBit(QCheckBox* Box, TPrintType Bit) {
  // Reads the box after Qt has already toggled it, so the set follows what the user sees.
  if (Box->isChecked())
    _printChoise.Include(Bit);
  else
    _printChoise.Exclude(Bit);
}

void T_PrinterSetup::chbInfoClick() {
  ToggleBit(chbInfo, pcInfo);
}

void T_PrinterSetup::chbWarningClick() {
  ToggleBit(chbWarning, pcWarning);
}

void T_PrinterSetup::chbErrorClick() {
  ToggleBit(chbError, pcError);
}

void T_PrinterSetup::btnPrintClick() {
  RunReported("T_PrinterSetup.btnPrintClick", [&] {
    // Set before close(), so Dlg sees the request to print once ShowModal returns.
    bPrint = true;
    close();
  });
}

void T_PrinterSetup::sbntCloseClick() {
  RunReported("T_PrinterSetup.sbntCloseClick", [&] { TWindowPopup::sbntCloseClick(); });
}
