// What leaves the report panel: the protocol file through the save dialog, the printout (to PDF
// files) with the chosen line kinds, and the panel itself rendered to a PNG.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TestFiles.h"
#include "views/printsetup/DlgPrinterSetup.h"
#include "views/reportpanel/ReportPanel.h"

namespace {

// Answers every file dialog with Answer and keeps the requests.
class TScriptedFileDialog {
 public:
  // Every file dialog request is stored in Requests and answered with Answer as it is at call
  // time. Tests can therefore change Answer between clicks.
  TScriptedFileDialog() {
    FPrevious = SetFileDialogHook([this](const TFileDialogRequest& Request) {
      Requests.push_back(Request);
      return Answer;
    });
  }
  ~TScriptedFileDialog() { SetFileDialogHook(FPrevious); }
  // Copying is deleted: the hook holds this, and two destructors would each restore FPrevious.
  TScriptedFileDialog(const TScriptedFileDialog&) = delete;
  TScriptedFileDialog& operator=(const TScriptedFileDialog&) = delete;

  std::vector<TFileDialogRequest> Requests;
  TFileDialogAnswer Answer;

 private:
  TFileDialogHook FPrevious;
};

// Every print goes into a new PDF file of the sandbox; the printer names asked for are kept.
class TPdfPrinters {
 public:
  // Each printer request is logged in Asked. Unless NoPrinter is set, it gets a new
  // high-resolution PDF printer writing to druckN.pdf, where N is the number of files made before.
  // Any old file of that name is removed first, so size and page checks see only this print.
  TPdfPrinters() {
    FPrevious = SetReportPrinterHook([this](const QString& Name) {
      Asked.push_back(Name);
      // An empty pointer means no printer. The tests with NoPrinter expect the panel to ask for a
      // PDF file instead.
      if (NoPrinter) return std::unique_ptr<QPrinter>();
      auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      Files.push_back(SandboxFile(("druck" + std::to_string(Files.size()) + ".pdf").c_str()));
      QFile::remove(Files.back());
      printer->setOutputFileName(Files.back());
      return printer;
    });
  }
  ~TPdfPrinters() { SetReportPrinterHook(FPrevious); }
  TPdfPrinters(const TPdfPrinters&) = delete;
  TPdfPrinters& operator=(const TPdfPrinters&) = delete;

  bool NoPrinter = false;
  std::vector<QString> Asked;
  std::vector<QString> Files;

 private:
  TReportPrinterHook FPrevious;
};

// The pages of a PDF file as Qt writes them: one page object each.
int PdfPages(const QString& File) {
  // Returns -1 when the file cannot be opened.
  QFile f(File);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pdf = f.readAll();
  // The character after "/Page" must not be 's', so the "/Pages" tree node is not counted.
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
  int pages = 0;
  // Latin-1 turns every byte into one character, so binary streams between the page objects cannot
  // break the matching.
  for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
    ++pages;
  return pages;
}

class ReportPanelOutput : public ::testing::Test {
 protected:
  // No reports may be left captured after a test; front() is streamed only when the check fails,
  // that is, when the list is not empty.
  void SetUp() override { ClearCapturedReports(); }
  void TearDown() override { EXPECT_TRUE(CapturedTexts().empty()) << CapturedTexts().front(); }

  // A panel with Infos information lines, Warnings warnings and Errors errors.
  static void Fill(TReportPanel& Panel, int Infos, int Warnings, int Errors) {
    // Lines are written in the order info, warning, error, each numbered from 0, for example
    // "Warnung 0".
    for (int i = 0; i < Infos; ++i)
      Panel.Write_Text("Information " + std::to_string(i), rpInfo);
    for (int i = 0; i < Warnings; ++i)
      Panel.Write_Text("Warnung " + std::to_string(i), rpWarning);
    for (int i = 0; i < Errors; ++i)
      Panel.Write_Text("Fehler " + std::to_string(i), rpError);
  }
};

// The first click is cancelled and must write nothing. The second is accepted and writes the file.
TEST_F(ReportPanelOutput, SaveButtonAsksForTheFileThenWritesIt) {
  TReportPanel panel;
  panel.SetProtocolTitle("Lauf");
  panel.Write_Text("gespeichert", rpInfo);
  const QString file = SandboxFile("dialog.txt");
  QFile::remove(file);

  TScriptedFileDialog dialog;
  dialog.Answer.Accepted = false;
  panel.SaveBtn()->click();
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_TRUE(dialog.Requests[0].Save);
  EXPECT_EQ(dialog.Requests[0].Title, QStringLiteral("Protokoll speichern"));
  EXPECT_TRUE(dialog.Requests[0].FileName.endsWith(QStringLiteral("Lauf")))
      << dialog.Requests[0].FileName.toStdString();
  EXPECT_EQ(dialog.Requests[0].DefaultSuffix, QStringLiteral("txt"));
  EXPECT_FALSE(QFile::exists(file)) << "cancelled";

  // An accepted answer whose only file is the target.
  dialog.Answer = {true, {file}, 1};
  panel.SaveBtn()->click();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Exact bytes: CRLF line ends, tab-separated columns, and the info line tagged [INFO].
  EXPECT_EQ(f.readAll(), QByteArray("\tProtokoll\r\n \r\n\t \r\n[INFO]\tgespeichert\r\n"));
}

// Six lines fit on one page. The empty QString asked for means the default printer.
TEST_F(ReportPanelOutput, PrintButtonPrintsEveryKind) {
  TReportPanel panel;
  panel.SetBemerkung("Bemerkung zum Lauf");
  Fill(panel, 2, 2, 2);
  TPdfPrinters printers;
  panel.PrintBtn()->click();
  ASSERT_EQ(printers.Files.size(), 1u);
  EXPECT_EQ(printers.Asked, std::vector<QString>{QString()}) << "the default printer";
  EXPECT_TRUE(QFileInfo(printers.Files[0]).size() > 0);
  EXPECT_EQ(PdfPages(printers.Files[0]), 1);
}

TEST_F(ReportPanelOutput, PrintsOnlyTheChosenKindsOnPages) {
  TReportPanel panel;
  // 300 warnings fill several pages. Without them the six other lines take one page, and the
  // warnings alone take as many pages as everything together.
  Fill(panel, 3, 300, 3);
  TPdfPrinters printers;
  EXPECT_TRUE(panel.Print(TPrintTypeSet::All()));
  TPrintTypeSet noWarnings = TPrintTypeSet::All();
  noWarnings.Exclude(pcWarning);
  EXPECT_TRUE(panel.Print(noWarnings));
  TPrintTypeSet onlyWarnings;
  onlyWarnings.Include(pcWarning);
  EXPECT_TRUE(panel.Print(onlyWarnings));
  ASSERT_EQ(printers.Files.size(), 3u);
  const int all = PdfPages(printers.Files[0]);
  EXPECT_GT(all, 3) << "300 lines take several pages";
  EXPECT_EQ(PdfPages(printers.Files[1]), 1);
  EXPECT_EQ(PdfPages(printers.Files[2]), all);
}

// The text of a PDF file as pdftotext reads it (scripts/setup.sh installs poppler-utils).
QString PdfText(const QString& File) {
  // Runs pdftotext with -layout and "-" as the output, so the text arrives on standard output.
  // After 30 s, or on an abnormal or non-zero exit, a marker string is returned instead, and the
  // text checks then fail with it printed.
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("<pdftotext failed: %1>").arg(p.errorString());
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ReportPanelOutput, WithoutPrinterItPrintsIntoAPdfFile) {
  struct TCase {
    const char* What;
    std::string Title;
    bool Accept;
    QString Target;  // relative to the sandbox
    const char* AskedName;
    bool Printed;
    const char* Box;  // "" when none
  };
  // A title with a slash is offered as "Lauf 3_4.pdf", and an empty title as "Protokoll.pdf". A
  // cancel prints nothing. A missing folder prints nothing and shows one message box with the
  // target put in for %1.
  const TCase cases[] = {
      {"printed", "Lauf 7", true, "lauf7.pdf", "Lauf 7.pdf", true, ""},
      {"a title with a folder", "Lauf 3/4", true, "lauf34.pdf", "Lauf 3_4.pdf", true, ""},
      {"no title", "", true, "protokoll.pdf", "Protokoll.pdf", true, ""},
      {"cancelled", "Lauf 7", false, "nie.pdf", "Lauf 7.pdf", false, ""},
      {"a folder that is not there", "Lauf 7", true, "fehlt/x.pdf", "Lauf 7.pdf", false,
       "Datei <%1> kann nicht geöffnet werden!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TReportPanel panel;
    panel.SetProtocolTitle(c.Title);
    panel.SetBemerkung("Bemerkung zum Lauf");
    Fill(panel, 2, 1, 1);
    TPdfPrinters printers;
    // The printer hook now returns no printer, which sends Print to the save dialog.
    printers.NoPrinter = true;
    TScriptedFileDialog dialog;
    const QString target = SandboxFile(c.Target.toUtf8().constData());
    QFile::remove(target);
    dialog.Answer = {c.Accept, {target}, 1};
    TBoxCapture boxes;
    EXPECT_EQ(panel.Print(TPrintTypeSet::All()), c.Printed);
    ASSERT_EQ(dialog.Requests.size(), 1u);
    const TFileDialogRequest& r = dialog.Requests[0];
    EXPECT_TRUE(r.Save);
    EXPECT_TRUE(r.OverwritePrompt);
    EXPECT_EQ(r.Title.toStdString(), kPdfDialogTitleNoPrinter);
    EXPECT_EQ(r.FileName.toStdString(), c.AskedName);
    EXPECT_EQ(r.DefaultSuffix, QStringLiteral("pdf"));
    EXPECT_EQ(r.NameFilters, QStringList{QStringLiteral("PDF-Dateien (*.pdf)")});
    // An empty Box string means no message box is expected.
    if (*c.Box) {
      EXPECT_EQ(TBoxCapture::Texts(),
                std::vector<std::string>{QString::fromUtf8(c.Box).arg(target).toStdString()});
    } else {
      EXPECT_TRUE(TBoxCapture::Texts().empty());
    }
    if (!c.Printed) {
      EXPECT_FALSE(QFile::exists(target));
      continue;
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).toStdString();
    EXPECT_GT(pdf.size(), 2000);
    EXPECT_EQ(PdfPages(target), 1);
    const QString text = PdfText(target);
    // simplified collapses the spacing that -layout adds, so "[INFO] Information 0" matches
    // however wide the columns were laid out.
    for (const char* line : {"[INFO] Information 0", "[INFO] Information 1", "[WARN] Warnung 0",
                             "[FEHL] Fehler 0", "Bemerkung zum Lauf", "Seite 1"})
      EXPECT_TRUE(text.simplified().contains(QString::fromUtf8(line))) << line << " in:\n"
                                                                       << text.toStdString();
    EXPECT_TRUE(text.contains(c.Title.empty() ? QStringLiteral("Protokoll")
                                              : QString::fromStdString(c.Title)));
  }
}

// A PDF file is replaced only by a whole print: a print that fails on the way (the disk full)
// leaves the file that was there, and nothing beside it.
TEST_F(ReportPanelOutput, APrintIntoAPdfFileReplacesTheOldFileOnlyWhenItSucceeds) {
  struct TCase {
    const char* What;
    // A limit in bytes, held by testkit::TFileSizeLimit only while PrintToPdf runs. It is lifted
    // before the file is read back.
    rlim_t FileSizeLimit;  // 0: none
    bool Printed;
  };
  const TCase cases[] = {
      {"the disk fills up", 4096, false},
      {"printed", 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::filesystem::path dir = testkit::TestDir("pdfersatz");
    const std::filesystem::path target = dir / "protokoll.pdf";
    const std::string old = "%PDF-1.4 der Ausdruck von gestern\n%%EOF\n";
    testkit::WriteFile(target, old);
    TReportPanel panel;
    Fill(panel, 40, 5, 5);
    // Clears what Fill may have reported, so only PrintToPdf's reports are counted below.
    ClearCapturedReports();
    bool printed = false;
    {
      std::optional<testkit::TFileSizeLimit> limit;
      if (c.FileSizeLimit) limit.emplace(c.FileSizeLimit);
      printed = panel.PrintToPdf(TPrintTypeSet::All(), QString::fromStdString(target.string()));
    }
    EXPECT_EQ(printed, c.Printed);
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      entries.push_back(e.path().filename().string());
    // In both cases the folder holds only the target, so no temporary file may remain.
    EXPECT_EQ(entries, std::vector<std::string>{"protokoll.pdf"}) << "no temporary file stays";
    const std::string now = testkit::ReadFile(target);
    if (c.Printed) {
      EXPECT_TRUE(CapturedTexts().empty());
      EXPECT_TRUE(now.starts_with("%PDF-")) << now.substr(0, 16);
      EXPECT_NE(now, old);
      EXPECT_EQ(PdfPages(QString::fromStdString(target.string())), 1);
    } else {
      EXPECT_TRUE(now == old) << "the old file became " << now.size() << " other bytes";
      ASSERT_EQ(CapturedTexts().size(), 1u);
      // rfind from position 0 returning 0 checks that the report starts with this text.
      EXPECT_EQ(CapturedTexts()[0].rfind("TReportPanel.PrintToPdf: Datei <" + target.string() +
                                             "> kann nicht geschrieben werden",
                                         0),
                0u)
          << CapturedTexts()[0];
      // Cleared so that the check in TearDown passes.
      ClearCapturedReports();
    }
  }
}

// Two pop-ups, each unticking warnings and picking index 1, "Tinte". Only the first clicks print,
// so exactly one PDF is made, from the printer "Tinte" and without the warnings.
TEST_F(ReportPanelOutput, PrintSetupChoosesKindsAndPrinter) {
  TReportPanel panel;
  Fill(panel, 2, 300, 2);
  panel.resize(600, 150);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  TPdfPrinters printers;
  const TPrinterListHook previousList = SetPrinterListHook([] {
    return TPrinterList{{"Laser", "Tinte"}, "Laser"};
  });
  bool leaveWithPrint = true;
  int shown = 0;
  const TShowModalHook previousModal = SetShowModalHook([&](QDialog* Dialog) {
    auto* form = qobject_cast<T_PrinterSetup*>(Dialog);
    if (!form) return int(QDialog::Rejected);
    ++shown;
    // Checked in both pop-ups, so unticking in the first does not carry over to the second.
    EXPECT_TRUE(form->chbWarning->isChecked()) << "all three start ticked";
    form->chbWarning->click();
    form->cbPrinter->setCurrentIndex(1);
    if (leaveWithPrint) form->btnPrint->click();
    return Dialog->result();
  });

  panel.PrintSetupBtn()->click();
  leaveWithPrint = false;
  panel.PrintSetupBtn()->click();
  SetShowModalHook(previousModal);
  SetPrinterListHook(previousList);

  EXPECT_EQ(shown, 2);
  ASSERT_EQ(printers.Files.size(), 1u) << "the second pop-up was closed without printing";
  EXPECT_EQ(printers.Asked, std::vector<QString>{QStringLiteral("Tinte")});
  EXPECT_EQ(PdfPages(printers.Files[0]), 1) << "without the warnings";
}

// The last entry, the PDF file, is chosen in the pop-up. The print then goes through the file
// dialog rather than the printer hook. The print button afterwards keeps that choice, which leads
// to a second request that opens in the first file's folder.
TEST_F(ReportPanelOutput, PdfFileChosenInThePrintSetupBesideRealPrinters) {
  TReportPanel panel;
  panel.SetProtocolTitle("Wochenlauf");
  Fill(panel, 1, 1, 1);
  TPdfPrinters printers;
  const TPrinterListHook previousList = SetPrinterListHook([] {
    return TPrinterList{{"Laser", "Tinte"}, "Laser"};
  });
  QStringList offered;
  const TShowModalHook previousModal = SetShowModalHook([&](QDialog* Dialog) {
    auto* form = qobject_cast<T_PrinterSetup*>(Dialog);
    if (!form) return int(QDialog::Rejected);
    for (int i = 0; i < form->cbPrinter->count(); ++i)
      offered << form->cbPrinter->itemText(i);
    form->cbPrinter->setCurrentIndex(form->cbPrinter->count() - 1);
    form->btnPrint->click();
    return Dialog->result();
  });
  TScriptedFileDialog dialog;
  const QString target = SandboxFile("wahl.pdf");
  QFile::remove(target);
  dialog.Answer = {true, {target}, 1};

  panel.PrintSetupBtn()->click();
  // the print button keeps the choice
  panel.PrintBtn()->click();
  SetShowModalHook(previousModal);
  SetPrinterListHook(previousList);

  EXPECT_EQ(offered, (QStringList{"Laser", "Tinte", QString::fromUtf8(kPdfFileEntry)}));
  EXPECT_TRUE(printers.Asked.empty()) << "no real printer asked for";
  ASSERT_EQ(dialog.Requests.size(), 2u);
  EXPECT_EQ(dialog.Requests[0].Title.toStdString(), kPdfDialogTitle);
  EXPECT_EQ(dialog.Requests[0].FileName, QStringLiteral("Wochenlauf.pdf"));
  EXPECT_EQ(dialog.Requests[1].InitialDir, QFileInfo(target).absolutePath())
      << "the next PDF file is asked for in the same folder";
  EXPECT_EQ(PdfPages(target), 1);
  EXPECT_TRUE(PdfText(target).contains(QStringLiteral("Wochenlauf")));
}

// A 760 by 260 window; the grabbed image must be 760 times the device pixel ratio wide, rounded.
TEST_F(ReportPanelOutput, RenderedToPng) {
  QWidget window;
  window.resize(760, 260);
  TReportPanel* panel = new TReportPanel(&window);
  panel->setObjectName(QStringLiteral("ReportPanel1"));
  panel->setGeometry(0, 0, 760, 260);
  panel->SetBemerkung("Wochenlauf");
  panel->SetOnGetObjHandle([](QObject*, int32_t) {});
  panel->Write_Text("Verbindung zu juxAdmin auf localhost:8585 hergestellt", rpInfo);
  panel->Write_Text("Dienst-Version 3.3.0.0 ist älter als die Programm-Version", rpWarning);
  panel->Write_Text("Rechner WS-17 antwortet nicht", rpError);
  panel->Write_Text("Kanal 4711: Haltung geprüft", rpISY);
  panel->Write_Text("  einfache Zeile", rpText);
  panel->Write_Text(
      "Eine lange Zeile, die über den rechten Rand hinaus geht und deshalb den Baum "
      "waagerecht rollen lässt: Modul 12 auf WS-17, WS-18, WS-19 und WS-20",
      rpInfo);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const qreal dpr = window.devicePixelRatioF();
  const QImage img = window.grab().toImage();
  const QString file = SandboxFile(dpr > 1 ? "report_panel_125.png" : "report_panel_100.png");
  ASSERT_TRUE(img.save(file, "PNG"));
  EXPECT_EQ(img.width(), qRound(760 * dpr));

  // Nothing of the tool bar lies outside it or on another part.
  const QRect bar = panel->ToolBar()->rect();
  // Only direct, non-hidden children of the tool bar must lie inside it.
  for (QWidget* w : panel->ToolBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isHidden()) continue;
    EXPECT_TRUE(bar.contains(w->geometry())) << w->objectName().toStdString();
  }
  // From top to bottom: the tool bar, then the comment panel, then the tree view, with none
  // overlapping the next.
  EXPECT_GE(panel->CommentPanel()->y(), panel->ToolBar()->geometry().bottom());
  EXPECT_GE(panel->TreeView()->mapTo(panel, QPoint(0, 0)).y(),
            panel->CommentPanel()->geometry().bottom());
}

}  // namespace
