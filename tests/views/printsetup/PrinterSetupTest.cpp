// The printer setup pop-up: the choice of line kinds from the set passed in, "&Drucken" and the
// close button, the printer list with and without printers; and the print preview window: its
// status bar, its placement, its pages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <functional>

#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStatusBar.h"
#include "controls/search/rhSearchBox.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "views/printsetup/DlgPrinterSetup.h"
#include "views/printsetup/PrintPreviewForm.h"

namespace {

// Runs Script on the pop-up in place of the modal loop.
class TScriptedModal {
 public:
  // Installs a show-modal hook for as long as this object lives and keeps the hook that was there
  // before in FPrevious. The destructor puts FPrevious back, so the scripting covers only the
  // enclosing block or loop pass. The lambda captures this so that it can count into Shown.
  explicit TScriptedModal(std::function<void(T_PrinterSetup&)> Script)
      : FPrevious(SetShowModalHook([this, Script](QDialog* Dialog) {
          // A dialog of any other type is answered with Rejected: it is not counted and Script
          // does not run on it.
          auto* form = qobject_cast<T_PrinterSetup*>(Dialog);
          if (!form) return int(QDialog::Rejected);
          ++Shown;
          // No modal loop runs, so the pop-up is shown here and Script then clicks inside it.
          // Whatever result those clicks left on the dialog is returned as the result of the modal
          // call.
          Dialog->show();
          Script(*form);
          return Dialog->result();
        })) {}
  ~TScriptedModal() { SetShowModalHook(FPrevious); }
  // Counts only the printer setup pop-ups that the hook handled. Tests expect 1 to show that Dlg
  // opened exactly one pop-up.
  int Shown = 0;

 private:
  TShowModalHook FPrevious;
};

// Makes the printer list hook return a fixed List until this object is destroyed, then restores
// the previous hook. A TPrinters declared inside a test replaces the fixture's list for that
// scope. Being destroyed first, it restores the fixture's list on the way out.
class TPrinters {
 public:
  // List is captured by value, so the hook does not depend on the constructor argument staying
  // alive.
  explicit TPrinters(TPrinterList List) : FPrevious(SetPrinterListHook([List] { return List; })) {}
  ~TPrinters() { SetPrinterListHook(FPrevious); }

 private:
  TPrinterListHook FPrevious;
};

// Every test gets a shown Host widget with a line edit, Anchor, filling it; Anchor is passed to
// Dlg and CreateForm. The Printers member gives every test two printers unless the test sets its
// own list.
class PrinterSetup : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Host.setGeometry(60, 80, 120, 24);
    Anchor = new QLineEdit(&Host);
    Anchor->setGeometry(0, 0, 120, 24);
    Host.show();
  }
  QWidget Host;
  QLineEdit* Anchor = nullptr;
  // Two printers with "Keller" as the default. The tests expect the combo box to start on "Keller"
  // while index 0 holds "Büro".
  TPrinters Printers{
      {{QStringLiteral("Büro"), QStringLiteral("Keller")}, QStringLiteral("Keller")}};
};

// Includes each given type in a fresh set. An empty list gives the empty set used in
// BoxesStartFromTheSetPassedIn.
TPrintTypeSet Set(std::initializer_list<TPrintType> Types) {
  TPrintTypeSet s;
  for (TPrintType t : Types)
    s.Include(t);
  return s;
}

// The close button makes Dlg return false and leaves the set passed in untouched.
TEST_F(PrinterSetup, CloseButtonLeavesTheSetAlone) {
  TScriptedModal modal([](T_PrinterSetup& f) { f.sbntClose->click(); });
  TPrintTypeSet choice = Set({pcWarning});
  EXPECT_FALSE(T_PrinterSetup::Dlg(Anchor, choice));
  EXPECT_EQ(modal.Shown, 1);
  EXPECT_EQ(choice, Set({pcWarning}));
}

// Starting from All, one click on the warning box followed by print leaves only info and error.
TEST_F(PrinterSetup, UntickWarningsAndPrint) {
  TScriptedModal modal([](T_PrinterSetup& f) {
    f.chbWarning->click();
    f.btnPrint->click();
  });
  TPrintTypeSet choice = TPrintTypeSet::All();
  EXPECT_TRUE(T_PrinterSetup::Dlg(Anchor, choice));
  EXPECT_EQ(choice, Set({pcInfo, pcError}));
}

// Four starting sets, from the empty set to All. Each pass checks that every box mirrors its bit,
// and that printing at once returns the set unchanged.
TEST_F(PrinterSetup, BoxesStartFromTheSetPassedIn) {
  const TPrintTypeSet sets[] = {Set({}), Set({pcInfo}), Set({pcWarning, pcError}),
                                TPrintTypeSet::All()};
  for (const TPrintTypeSet& given : sets) {
    bool info = false, warning = false, error = false;
    // Each pass builds its own TScriptedModal. It is destroyed at the end of the pass, so the
    // hooks never stack up.
    TScriptedModal modal([&](T_PrinterSetup& f) {
      info = f.chbInfo->isChecked();
      warning = f.chbWarning->isChecked();
      error = f.chbError->isChecked();
      f.btnPrint->click();
    });
    TPrintTypeSet choice = given;
    EXPECT_TRUE(T_PrinterSetup::Dlg(Anchor, choice));
    EXPECT_EQ(choice, given) << "printing at once prints what was passed in";
    EXPECT_EQ(info, given.Contains(pcInfo));
    EXPECT_EQ(warning, given.Contains(pcWarning));
    EXPECT_EQ(error, given.Contains(pcError));
  }
}

TEST_F(PrinterSetup, EachBoxSwitchesItsOwnClass) {
  // A table of pointers to members pairs each box with its bit, so one loop checks all three
  // boxes.
  const struct {
    QCheckBox* T_PrinterSetup::*box;
    TPrintType bit;
  } boxes[] = {{&T_PrinterSetup::chbInfo, pcInfo},
               {&T_PrinterSetup::chbWarning, pcWarning},
               {&T_PrinterSetup::chbError, pcError}};
  for (const auto& b : boxes) {
    TScriptedModal modal([&](T_PrinterSetup& f) {
      (f.*b.box)->click();  // on
      f.btnPrint->click();
    });
    // Default-constructed set. Expecting Set({b.bit}) afterwards means a single click turns on
    // exactly that box's bit.
    TPrintTypeSet choice;
    EXPECT_TRUE(T_PrinterSetup::Dlg(Anchor, choice));
    EXPECT_EQ(choice, Set({b.bit}));
  }
}

// Dlg runs twice, and chosen holds the text shown when each pop-up opens. The script then picks
// index 0, "Büro", and prints.
TEST_F(PrinterSetup, PrinterListAndChoice) {
  QString chosen;
  TScriptedModal modal([&](T_PrinterSetup& f) {
    chosen = f.cbPrinter->currentText();
    f.cbPrinter->setCurrentIndex(0);
    f.btnPrint->click();
  });
  TPrintTypeSet choice = TPrintTypeSet::All();
  QString printer;
  EXPECT_TRUE(T_PrinterSetup::Dlg(Anchor, choice, printer));
  EXPECT_EQ(chosen, QStringLiteral("Keller")) << "the default printer first";
  EXPECT_EQ(printer, QStringLiteral("Büro"));
  // ChosenPrinter is static, so the choice outlives the pop-up.
  EXPECT_EQ(T_PrinterSetup::ChosenPrinter(), QStringLiteral("Büro"));

  // The printer chosen last is offered next time.
  EXPECT_TRUE(T_PrinterSetup::Dlg(Anchor, choice));
  // The second pop-up opens on "Büro", not on the default "Keller", because the last choice is
  // remembered.
  EXPECT_EQ(chosen, QStringLiteral("Büro"));
}

// The inner empty list replaces the fixture's two printers. Only the PDF entry is offered, the
// hint says there is no printer, print stays enabled, and the out-parameter is overwritten from
// "alt" with the PDF entry.
TEST_F(PrinterSetup, WithoutPrintersThePdfFileIsOffered) {
  TPrinters none{{}};
  bool printEnabled = false;
  QStringList offered;
  QString hint;
  TScriptedModal modal([&](T_PrinterSetup& f) {
    printEnabled = f.btnPrint->isEnabled();
    for (int i = 0; i < f.cbPrinter->count(); ++i)
      offered << f.cbPrinter->itemText(i);
    hint = f.cbPrinter->toolTip();
    f.btnPrint->click();
  });
  TPrintTypeSet choice = TPrintTypeSet::All();
  QString printer = QStringLiteral("alt");
  EXPECT_TRUE(T_PrinterSetup::Dlg(Anchor, choice, printer));
  EXPECT_TRUE(printEnabled);
  EXPECT_EQ(offered, QStringList{QStringLiteral("In PDF-Datei")});
  EXPECT_EQ(hint, QStringLiteral("Kein Drucker vorhanden"));
  EXPECT_EQ(printer, QStringLiteral("In PDF-Datei"));
}

// With printers present, the PDF entry comes after them and the tooltip shows the current item,
// here the default "Keller".
TEST_F(PrinterSetup, PdfFileLastBesideThePrinters) {
  QStringList offered;
  QString hint;
  TScriptedModal modal([&](T_PrinterSetup& f) {
    for (int i = 0; i < f.cbPrinter->count(); ++i)
      offered << f.cbPrinter->itemText(i);
    hint = f.cbPrinter->toolTip();
    f.sbntClose->click();
  });
  TPrintTypeSet choice = TPrintTypeSet::All();
  QString printer;  // none chosen before: the default
  T_PrinterSetup::Dlg(Anchor, choice, printer);
  EXPECT_EQ(offered, (QStringList{"Büro", "Keller", "In PDF-Datei"}));
  EXPECT_EQ(hint, QStringLiteral("Keller")) << "the printer's name";
}

// Every entry of the printer list shows whole in the closed list's text field, a long printer
// name in the opened list and in the hint.
TEST_F(PrinterSetup, TextsFit) {
  // Three lists: none, two short names, and one long name that is allowed to be wider than the
  // closed field.
  const QString longName = QStringLiteral("HP_LaserJet_Professional_P1102w_Buero_2");
  const struct {
    TPrinterList List;
    bool Long;
  } cases[] = {
      {{}, false},
      {{{QStringLiteral("Keller"), QStringLiteral("Büro")}, QStringLiteral("Keller")}, false},
      {{{longName}, longName}, true}};
  for (const auto& c : cases) {
    TPrinters printers{c.List};
    TScriptedModal modal([&](T_PrinterSetup& f) {
      // Lets pending layout events run so that the widths measured below are final.
      QApplication::processEvents();
      QComboBox* cb = f.cbPrinter;
      const QFontMetrics fm(cb->font());
      for (int i = 0; i < cb->count(); ++i) {
        cb->setCurrentIndex(i);
        // Describes a closed, non-editable combo box with the current text, so the style reports
        // the text field rectangle. That width is compared with the text's advance width.
        QStyleOptionComboBox opt;
        opt.initFrom(cb);
        opt.editable = false;
        opt.currentText = cb->currentText();
        const QRect field = cb->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                        QStyle::SC_ComboBoxEditField, cb);
        const int needed = fm.horizontalAdvance(cb->itemText(i));
        EXPECT_EQ(cb->toolTip(), c.List.Names.isEmpty() ? QStringLiteral("Kein Drucker vorhanden")
                                                        : cb->itemText(i));
        // The long name only has to fit the opened list, whose minimum width must cover it. The
        // closed-field check is skipped for it.
        if (c.Long && cb->itemText(i) == longName) {
          EXPECT_GE(cb->view()->minimumWidth(), needed) << "the opened list shows it whole";
          continue;
        }
        EXPECT_LE(needed, field.width()) << cb->itemText(i).toStdString();
      }
      f.sbntClose->click();
    });
    TPrintTypeSet choice = TPrintTypeSet::All();
    T_PrinterSetup::Dlg(Anchor, choice);
    EXPECT_EQ(modal.Shown, 1);
  }
}

TEST_F(PrinterSetup, DesignAndFixedSize) {
  // CreateForm builds the pop-up without Dlg, so no modal hook is needed to look at its design.
  TFormPtr<T_PrinterSetup> form(CreateForm<T_PrinterSetup>(Anchor));
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Druck-Einstellungen"));
  EXPECT_EQ(form->gbAuswahl->title(), QStringLiteral("Auswahl"));
  EXPECT_EQ(form->chbInfo->text(), QStringLiteral("Informationen"));
  EXPECT_EQ(form->chbWarning->text(), QStringLiteral("Warnungen"));
  EXPECT_EQ(form->chbError->text(), QStringLiteral("Fehlermeldungen"));
  EXPECT_EQ(form->btnPrint->text(), QStringLiteral("&Drucken"));
  EXPECT_FALSE(form->btnPrint->Glyph().isNull());
  EXPECT_EQ(Bounds(form->gbAuswahl), (TBounds{7, 7, 148, 90}));
  EXPECT_EQ(Bounds(form->chbWarning), (TBounds{7, 43, 134, 17}));
  // No caption is cut: each fits its box (the indicator and its gap included).
  for (QCheckBox* box : {form->chbInfo, form->chbWarning, form->chbError})
    EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
  EXPECT_EQ(form->size(), QSize(162, 190));
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "cannot be resized";
  // Nothing overlaps the status bar.
  EXPECT_LE(form->btnPrint->mapTo(form.get(), QPoint(0, form->btnPrint->height())).y(),
            form->StatusBar->y());
}

TEST_F(PrinterSetup, Renders) {
  // Renders once with one printer and once with none, into differently named PNG files.
  for (const bool withPrinters : {true, false}) {
    TPrinters printers{withPrinters ? TPrinterList{{QStringLiteral("Büro")}, QStringLiteral("Büro")}
                                    : TPrinterList{}};
    TScriptedModal modal([&](T_PrinterSetup& f) {
      f.chbWarning->click();
      QApplication::processEvents();
      EXPECT_FALSE(f.SizeGrip->isVisible()) << "a pop-up of fixed size has no grip";
      // When the device pixel ratio is above 1, "_125" is added to the name so that scaled renders
      // do not overwrite unscaled ones.
      const QString suffix = f.devicePixelRatioF() > 1 ? QStringLiteral("_125") : QString();
      const QString name = withPrinters ? QStringLiteral("printer_setup")
                                        : QStringLiteral("printer_setup_no_printer");
      EXPECT_TRUE(f.grab().save(SandboxFile(name.toUtf8().constData()) + suffix + ".png", "PNG"));
      f.sbntClose->click();
    });
    TPrintTypeSet choice = TPrintTypeSet::All();
    T_PrinterSetup::Dlg(Anchor, choice);
    EXPECT_EQ(modal.Shown, 1);
  }
}

// --- the preview window ---

using PrintPreview = FormTest;

// Draws "Seite n" on each page with one painter. newPage is called before every page but the
// first, so Pages pages result: 3 gives "Seite 1" to "Seite 3".
void PaintPages(QPrinter* Printer, int Pages) {
  QPainter painter(Printer);
  for (int page = 0; page < Pages; ++page) {
    if (page) Printer->newPage();
    painter.drawText(100, 100, QStringLiteral("Seite %1").arg(page + 1));
  }
}

TEST_F(PrintPreview, StatusBarHigherAbove96Dpi) {
  const struct {
    int ppi;
    int height;
  } cases[] = {{96, 19}, {120, 24}, {144, 24}};
  for (const auto& c : cases) {
    SetScreenPpi(c.ppi);
    QPrinter printer;
    TFormPtr<TPrintPreviewForm> form(CreateForm<TPrintPreviewForm>(nullptr, &printer));
    EXPECT_EQ(Height(form->StatusBar), c.height) << c.ppi;
  }
}

TEST_F(PrintPreview, KeepsItsPlacement) {
  QPrinter printer;
  {
    // The inner block lets this form go before the second one is created, and the second reads the
    // stored placement back.
    TFormPtr<TPrintPreviewForm> form(CreateForm<TPrintPreviewForm>(nullptr, &printer));
    form->show();
    SetBounds(form.get(), 33, 44, 520, 410);
    form->close();
    // Stored on closing already, not only when the window goes.
    const std::string key = FormKey(form.get());
    EXPECT_EQ(StoredInt(key, "Left"), 33);
    EXPECT_EQ(StoredInt(key, "Width"), 520);
  }
  TFormPtr<TPrintPreviewForm> again(CreateForm<TPrintPreviewForm>(nullptr, &printer));
  EXPECT_EQ(Bounds(again.get()), (TBounds{33, 44, 520, 410}));
}

TEST_F(PrintPreview, ListsThePages) {
  QPrinter printer;
  int shown = 0;
  QStringList pages;
  // A plain hook is used here because TScriptedModal only accepts T_PrinterSetup. It rejects at
  // once without showing the window, so the page list and status text must already be filled when
  // the modal call starts.
  const TShowModalHook previous = SetShowModalHook([&](QDialog* Dialog) {
    auto* form = qobject_cast<TPrintPreviewForm*>(Dialog);
    ++shown;
    for (int i = 0; form && i < form->Outline->count(); ++i)
      pages << form->Outline->item(i)->text();
    EXPECT_EQ(form->StatusBar->SimpleText(), QStringLiteral("3 Seiten"));
    return int(QDialog::Rejected);
  });
  TPrintPreviewForm::Execute(nullptr, &printer, [](QPrinter* p) { PaintPages(p, 3); });
  // Restored by hand, since no RAII object holds the previous hook.
  SetShowModalHook(previous);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(pages, (QStringList{"Seite 1", "Seite 2", "Seite 3"}));
}

// The search bar under the page list: named after the preview, searching the list; a hit shows
// its page. Rendered at this run's scale for a look.
TEST_F(PrintPreview, SearchBarUnderThePageList) {
  QPrinter printer;
  int shown = 0;
  const TShowModalHook previous = SetShowModalHook([&](QDialog* Dialog) {
    auto* form = qobject_cast<TPrintPreviewForm*>(Dialog);
    if (!form) return int(QDialog::Rejected);
    ++shown;
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    // Without a search bar the test records a failure and leaves, rather than dereferencing null.
    TrhSearchBox* bar = form->SearchBox;
    if (!bar) {
      ADD_FAILURE() << "no search bar";
      return int(QDialog::Rejected);
    }
    // The name is built from the preview's object name; renaming the preview further down changes
    // it.
    EXPECT_EQ(bar->objectName(), QStringLiteral("PreviewfrPreviewrhSearchBox1"));
    EXPECT_EQ(bar->_SearchInObj(), form->Outline);
    EXPECT_EQ(bar->parentWidget(), form->OutlinePanel);
    // below the list, as wide as it, at the panel's bottom, whole
    const QRect list = form->Outline->geometry();
    const QRect box = bar->geometry();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(box.top(), list.bottom());
    EXPECT_EQ(box.bottom(), form->OutlinePanel->rect().bottom());
    EXPECT_EQ(box.width(), form->OutlinePanel->width());
    EXPECT_GE(box.height(), bar->Edit()->sizeHint().height());
    EXPECT_TRUE(
        bar->rect().contains(QRect(bar->Edit()->mapTo(bar, QPoint(0, 0)), bar->Edit()->size())))
        << "the edit lies inside the bar";
    EXPECT_TRUE(bar->isEnabled());

    // After the search stops, the hit "Seite 3" is in row 2, counting from 0, and the preview
    // shows page 3, counting from 1.
    bar->SetText(QStringLiteral("Seite 3"));
    bar->Stop();
    EXPECT_EQ(form->Outline->currentRow(), 2);
    EXPECT_EQ(form->Preview->currentPage(), 3) << "the hit's page is shown";
    QApplication::processEvents();
    const QString suffix = form->devicePixelRatioF() > 1 ? QStringLiteral("_125") : QString();
    EXPECT_TRUE(form->grab().save(SandboxFile("print_preview") + suffix + ".png", "PNG"));

    // a renamed preview renames its search bar
    form->Preview->setObjectName(QStringLiteral("Vorschau"));
    EXPECT_EQ(bar->objectName(), QStringLiteral("VorschaufrPreviewrhSearchBox1"));
    return int(QDialog::Rejected);
  });
  TPrintPreviewForm::Execute(nullptr, &printer, [](QPrinter* p) { PaintPages(p, 4); });
  SetShowModalHook(previous);
  EXPECT_EQ(shown, 1);
}

}  // namespace
