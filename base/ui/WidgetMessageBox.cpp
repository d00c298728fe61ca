#include "base/ui/WidgetMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

#include "base/core/MessageBox.h"

void WidgetMessageBox(const QString& Text) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), Text,
                    QMessageBox::Ok);
    box.exec();
    return;
  }
  std::fprintf(stderr, "%s\n", Text.toUtf8().constData());
  std::fflush(stderr);
}

void InstallWidgetMessageBox() {
  SetMessageBoxHook(&WidgetMessageBox);
}
