#pragma once
// The print preview window of the report panel: Qt's preview widget with a tool bar, a page list
// on the left and a status bar. Like every window of the system it is scaled and keeps its
// placement in the settings store (restored when made, stored when closed).
//
// The left panel holds the page list and, below it, the place of the search bar
// (`SearchBarPlace`, empty and hidden until the search bar is set into it).

#include <functional>

#include "base/ui/Dlg_Zolm_Allgemein.h"

class QAction;
class QListWidget;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;
class TStatusBar;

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
  QWidget* SearchBarPlace = nullptr;
  QPrintPreviewWidget* Preview = nullptr;
  TStatusBar* StatusBar = nullptr;
  QAction* actPrint = nullptr;

 private:
  void FillOutline();
  QPrinter* FPrinter = nullptr;
};
