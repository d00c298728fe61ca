#pragma once
// The print preview window of the report panel: Qt's preview widget with a tool bar, a page list
// on the left and a status bar. Like every window of the system it is scaled and keeps its
// placement in the settings store (restored when made, stored when closed).
//
// The left panel holds the page list and, below it, a search bar over the list (named after the
// preview widget followed by "frPreviewrhSearchBox1"); a hit shows its page.

#include <functional>

#include "base/ui/Dlg_Zolm_Allgemein.h"

class QAction;
class QListWidget;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;
class TStatusBar;
class TrhSearchBox;

class TPrintPreviewForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Made with CreateForm<TPrintPreviewForm>(MainForm, Printer); Printer is the caller's.
  TPrintPreviewForm(QWidget* MainForm, QPrinter* Printer);
  ~TPrintPreviewForm() override;

  // Status bar 24 high above 96 pixels per inch, then the base form's part (scaling, placement).
  void FormCreate() override;
  // Stores the placement, then the base form's closing.
  void FormClose() override;

  // Paints the pages onto the printer (the preview asks for it whenever it renders).
  std::function<void(QPrinter* Printer)> OnPaintRequested;

  // Renders the pages again and lists them.
  void UpdatePreview();
  // Shows a preview of what Paint draws, modally, and frees it afterwards.
  static void Execute(QWidget* MainForm, QPrinter* Printer,
                      std::function<void(QPrinter* Printer)> Paint);

  QToolBar* ToolBar = nullptr;
  QWidget* OutlinePanel = nullptr;
  QListWidget* Outline = nullptr;
  TrhSearchBox* SearchBox = nullptr;
  QPrintPreviewWidget* Preview = nullptr;
  TStatusBar* StatusBar = nullptr;
  QAction* actPrint = nullptr;

 private:
  void FillOutline();
  QPrinter* FPrinter = nullptr;
};
