#include "views/printsetup/PrintPreviewForm.h"

#include <QAction>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include "base/sink/ErrorSink.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/SelfRegistryForms.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStatusBar.h"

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
  SetBounds(left, 0, 26, 140, 515);
  SetAlign(left, alLeft);
  OutlinePanel = left;

  Outline = new QListWidget(left);
  Outline->setObjectName(QStringLiteral("Outline"));
  SetAlign(Outline, alClient);

  SearchBarPlace = new TPanel(left);
  SearchBarPlace->setObjectName(QStringLiteral("SearchBarPlace"));
  SetBounds(SearchBarPlace, 0, 515, 140, 0);
  SetAlign(SearchBarPlace, alBottom);
  SetVisible(SearchBarPlace, false);

  Preview = new QPrintPreviewWidget(FPrinter, Panel);
  Preview->setObjectName(QStringLiteral("Preview"));
  SetAlign(Preview, alClient);
  connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* Target) {
    if (OnPaintRequested) OnPaintRequested(Target);
  });
  connect(Preview, &QPrintPreviewWidget::previewChanged, this, [this] { FillOutline(); });
  connect(Outline, &QListWidget::currentRowChanged, this, [this](int Row) {
    if (Row >= 0) Preview->setCurrentPage(Row + 1);
  });

  ToolBar->addAction(QStringLiteral("Ganze Seite"), Preview, &QPrintPreviewWidget::fitInView);
  ToolBar->addAction(QStringLiteral("Seitenbreite"), Preview, &QPrintPreviewWidget::fitToWidth);
  ToolBar->addAction(QStringLiteral("Vergrößern"), Preview, [this] { Preview->zoomIn(); });
  ToolBar->addAction(QStringLiteral("Verkleinern"), Preview, [this] { Preview->zoomOut(); });
  ToolBar->addSeparator();
  actPrint = ToolBar->addAction(QStringLiteral("Drucken"), Preview, &QPrintPreviewWidget::print);
  ToolBar->addAction(QStringLiteral("Schließen"), this, &QWidget::close);
}

TPrintPreviewForm::~TPrintPreviewForm() = default;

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
  Preview->updatePreview();
  FillOutline();
}

void TPrintPreviewForm::FillOutline() {
  const int pages = Preview->pageCount();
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
    form->OnPaintRequested = std::move(Paint);
    form->UpdatePreview();
    ShowModalDialog(form.get());
  });
}
