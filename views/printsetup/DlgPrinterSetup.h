#pragma once
// The pop-up in which the user of a report panel chooses which kinds of protocol lines to print
// (information, warnings, error messages) and on which printer, and starts printing.
//
// A drop-down window of fixed size below the control it is opened from. The check boxes start
// from the set passed in; each click sets or clears its own class. Below them a list of the
// printers the system knows (the default one chosen) and, last, the PDF file, which needs no
// printer: it is chosen when there is none (the list's hint says "Kein Drucker vorhanden"). Then
// "&Drucken". The chosen printer comes back with the choice.

#include <QString>
#include <QStringList>

#include <functional>

#include "base/stream/ReportPanel_GLOB.h"
#include "controls/popup/DlgWindowPopup.h"

class QCheckBox;
class QComboBox;
class TBitBtn;
class TGroupBox;

// The entry of the printer list that prints into a PDF file. No printer is called so: printer
// names have no blanks.
inline constexpr const char* kPdfFileEntry = "In PDF-Datei";
// The printer list's hint when the system knows no printer.
inline constexpr const char* kNoPrinter = "Kein Drucker vorhanden";

// The printers to offer: their names and the system's default (empty: none).
struct TPrinterList {
  QStringList Names;
  QString DefaultName;
};
// QPrinterInfo by default; tests give their own list.
using TPrinterListHook = std::function<TPrinterList()>;
TPrinterList AvailablePrinters();
// Installs Hook (an empty one restores the default) and returns the previous one.
TPrinterListHook SetPrinterListHook(TPrinterListHook Hook);

class T_PrinterSetup : public TWindowPopup {
  Q_OBJECT

 public:
  // Made with CreateForm<T_PrinterSetup>(BezComp).
  explicit T_PrinterSetup(QWidget* BezComp);
  ~T_PrinterSetup() override;

  void FormCreate() override;

  // Shows the pop-up modally below BezComp; true when the user left it with "&Drucken".
  // printChoise comes back as the chosen set (unchanged when closed otherwise).
  static bool Dlg(QWidget* BezComp, TPrintTypeSet& printChoise);
  // The same; PrinterName in: the printer to preselect (empty: the default), out: the chosen one.
  static bool Dlg(QWidget* BezComp, TPrintTypeSet& printChoise, QString& PrinterName);
  // The printer of the last Dlg left with "&Drucken" (empty: none chosen yet).
  static QString ChosenPrinter();

  void chbInfoClick();
  void chbWarningClick();
  void chbErrorClick();
  void btnPrintClick();
  void sbntCloseClick() override;

  // Shows the set on the check boxes.
  void ShowChoice(TPrintTypeSet Choice);
  // Fills the printer list (the printers, then the PDF file) and selects Preferred (else the
  // default, else the first).
  void FillPrinters(const QString& Preferred);
  QString SelectedPrinter() const;

  bool bPrint = false;
  TPrintTypeSet _printChoise;

  TGroupBox* gbAuswahl = nullptr;
  QCheckBox* chbInfo = nullptr;
  QCheckBox* chbWarning = nullptr;
  QCheckBox* chbError = nullptr;
  QComboBox* cbPrinter = nullptr;
  TBitBtn* btnPrint = nullptr;

 private:
  void ToggleBit(QCheckBox* Box, TPrintType Bit);
};
