#pragma once
// Qt's own dialogs (file, colour, print, the standard buttons) in the user's language, like the
// rest of the program: Qt's translations (Debian's qt6-translations-l10n) for the user's locale.
// Under the C/POSIX locale German applies, as for the format settings.

#include <QLocale>
#include <QString>

// The locale whose translations Qt's dialogs get: System, or German when System is C/POSIX.
QLocale QtDialogLocale(const QLocale& System = QLocale::system());

// Loads Qt's translations for Locale from Folder ("": Qt's translation folder) and installs them
// in the application, in place of those installed by an earlier call. False, and none installed,
// when there is no application object or no translation for that locale.
bool InstallQtTranslations(const QLocale& Locale = QtDialogLocale(), const QString& Folder = {});
