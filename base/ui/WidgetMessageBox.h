#pragma once
// The message box of programs with widgets: a QMessageBox when a QApplication exists, else the
// text on stderr (a library loaded into a host without a GUI).

#include "base/core/MessageBox.h"

class QString;

void WidgetMessageBox(const QString& Text);
// A QMessageBox of the request's kind and buttons (the default answer without a QApplication).
TModalResult WidgetMessageDlg(const TMessageDlgRequest& Request);
// Makes both the program's message-box hooks.
void InstallWidgetMessageBox();
