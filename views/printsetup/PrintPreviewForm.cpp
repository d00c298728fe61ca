/*
 * Puts QPrintPreviewWidget into a window with a zoom and print tool bar, a page list with a search
 * bar on the left, and a status bar with the page count. The preview asks for its pages through
 * paintRequested, which the form passes on to OnPaintRequested. Each previewChanged rebuilds the
 * page list, and picking a list row turns the preview to that page. Execute assigns the painter
 * before the first UpdatePreview and then shows the form modally.
 */
#include "views/printsetup/PrintPreviewForm.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include "base/ui/DialogProvider.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/SelfRegistryForms.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStatusBar.h"
#include "controls/search/rhSearchBox.h"
#include "platform/sink/ErrorSink.h"

TPrintPreviewForm::TPrintPreviewForm(QWidget* MainForm, QPrinter* Printer)
    : TZolm_Allgemein(MainForm), FPrinter(Printer) {
  setWindowTitle(QStringLiteral("Vorschau"));
  setWindowFlags(Qt::Window);
  SetBounds(this, 0, 0, 700, 560);

  ToolBar = new QToolBar(Panel);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  SetBounds(ToolBar, 0, 0, 700, 26);
  SetAlign(ToolBar, alTop);

  StatusBar = new TStatusBar(Panel);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->SetSimplePanel(true);

  auto* left = new TPanel(Panel);
  left->setObjectName(QStringLiteral("OutlinePanel"));
  left->SetBevelOuter(bvNone);
  SetParentColor(left, true);
  // wide enough for the search bar's edit to show a page's name and the hit count beside it
  SetBounds(left, 0, 26, 180, 515);
  SetAlign(left, alLeft);
  OutlinePanel = left;

  Outline = new QListWidget(left);
  Outline->setObjectName(QStringLiteral("Outline"));
  SetAlign(Outline, alClient);

  Preview = new QPrintPreviewWidget(FPrinter, Panel);
  Preview->setObjectName(QStringLiteral("Preview"));
  SetAlign(Preview, alClient);

  // with a font of its own, not the panel's
  SearchBox = new TrhSearchBox(left);
  SearchBox->setFont(QApplication::font());
  SetAlign(SearchBox, alBottom);
  // Run once here and again on each renaming of the preview, so the search bar's name stays in
  // step with it.
  const auto name = [this] {
    SearchBox->setObjectName(Preview->objectName() + QStringLiteral("frPreviewrhSearchBox1"));
  };
  name();
  connect(Preview, &QObject::objectNameChanged, this, name);
  SearchBox->Set_SearchInObj(Outline);
  connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* Target) {
    // With no painter assigned nothing is drawn, and the pages stay blank.
    if (OnPaintRequested) OnPaintRequested(Target);
  });
  connect(Preview, &QPrintPreviewWidget::previewChanged, this, [this] { FillOutline(); });
  connect(Outline, &QListWidget::currentRowChanged, this, [this](int Row) {
    // List rows count from 0 and preview pages from 1, so row 2 shows page 3. Row -1, which comes
    // from clearing the list, is ignored.
    if (Row >= 0) Preview->setCurrentPage(Row + 1);
  });

  ToolBar->addAction(QStringLiteral("Ganze Seite"), Preview, &QPrintPreviewWidget::fitInView);
  ToolBar->addAction(QStringLiteral("Seitenbreite"), Preview, &QPrintPreviewWidget::fitToWidth);
  // These use the preview's default zoom step. Preview as context object ends the connection when
  // the preview is destroyed.
  ToolBar->addAction(QStringLiteral("Vergrößern"), Preview, [this] { Preview->zoomIn(); });
  ToolBar->addAction(QStringLiteral("Verkleinern"), Preview, [this] { Preview->zoomOut(); });
  ToolBar->addSeparator();
  actPrint = ToolBar->addAction(QStringLiteral("Drucken"), Preview, &QPrintPreviewWidget::print);
  ToolBar->addAction(QStringLiteral("Schließen"), this, &QWidget::close);
}

TPrintPreviewForm::~TPrintPreviewForm() {
  // the search bar must not reach the list while both go
  if (SearchBox) SearchBox->Set_SearchInObj(nullptr);
}

void TPrintPreviewForm::FormCreate() {
  RunReported("TPrintPreviewForm.FormCreate", [&] {
    if (ScreenPpi() > LayoutPpi) SetHeight(StatusBar, 24);
  });
  TZolm_Allgemein::FormCreate();
}

void TPrintPreviewForm::FormClose() {
  RunReported("TPrintPreviewForm.FormClose", [&] { SelfRegSetForm(this); });
  TZolm_Allgemein::FormClose();
}

void TPrintPreviewForm::UpdatePreview() {
  // FillOutline is also called directly here; it returns early if previewChanged has already
  // listed the same number of pages.
  Preview->updatePreview();
  FillOutline();
}

void TPrintPreviewForm::FillOutline() {
  const int pages = Preview->pageCount();
  // Only the page count is compared: with 3 pages and 3 rows nothing is rebuilt, and the status
  // text stays as it was.
  if (Outline->count() == pages) return;
  Outline->clear();
  for (int page = 1; page <= pages; ++page)
    Outline->addItem(QStringLiteral("Seite %1").arg(page));
  StatusBar->SetSimpleText(QStringLiteral("%1 Seiten").arg(pages));
}

void TPrintPreviewForm::Execute(QWidget* MainForm, QPrinter* Printer,
                                std::function<void(QPrinter* Printer)> Paint) {
  RunReported("TPrintPreviewForm.Execute", [&] {
    TFormPtr<TPrintPreviewForm> form(CreateForm<TPrintPreviewForm>(MainForm, Printer));
    // Assigned before UpdatePreview, because rendering asks for the pages at once.
    form->OnPaintRequested = std::move(Paint);
    form->UpdatePreview();
    ShowModalDialog(form.get());
  });
}
