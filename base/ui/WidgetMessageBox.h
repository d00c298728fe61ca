#pragma once
// The message box of programs with widgets: a QMessageBox when a QApplication exists, else the
// text on stderr (a library loaded into a host without a GUI).

class QString;

void WidgetMessageBox(const QString& Text);
// Makes WidgetMessageBox the program's message-box hook.
void InstallWidgetMessageBox();
