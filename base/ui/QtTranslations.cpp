/*
 * Chooses the locale for Qt's dialog texts, and keeps at most one loaded qtbase translator
 * installed. That translator is tracked in a function-local static QPointer, so each call replaces
 * the previous one.
 */
#include "base/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

QPointer<QTranslator>& Installed() {
  // The QPointer turns null when the translator is deleted some other way, for example together
  // with the application object it is parented to.
  static QPointer<QTranslator> translator;
  return translator;
}

}  // namespace

QLocale QtDialogLocale(const QLocale& System) {
  if (System.language() == QLocale::C) return QLocale(QLocale::German, QLocale::Germany);
  return System;
}

bool InstallQtTranslations(const QLocale& Locale, const QString& Folder) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // The earlier translator is removed before the new one loads, so a failed load leaves no
  // translator installed.
  if (QTranslator* old = Installed()) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  const QString folder =
      Folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : Folder;
  auto* translator = new QTranslator(app);
  // qtbase holds the texts of the widgets' and the print support's dialogs
  if (!translator->load(Locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  Installed() = translator;
  return true;
}
