// juxAdminGUI: the administration program. Its one window at start is the main window; the client
// library is loaded at run time, from the program's own folder first.
//
//   juxAdminGUI                     the program
//   juxAdminGUI --screenshot FILE   shows the window, waits until it is connected (at most 20 s),
//                                   writes it as a PNG to FILE and ends (for machines without a
//                                   display, under QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QStringList>

#include <memory>

#include "admin/binding/JUXClientIFC.h"
#include "admin/mainwindow/DlgMain.h"
#include "apps/juxAdminGUI/Screenshot.h"
#include "base/ui/AppStyle.h"
#include "base/ui/CrashReporter.h"
#include "base/ui/QtTranslations.h"
#include "base/ui/WidgetMessageBox.h"

int main(int argc, char** argv) {
  PrepareApplication();
  auto app = std::make_unique<QApplication>(argc, argv);
  InitApplicationStyle();
  // Qt's own dialogs (file, colour, print) in the user's language, German under C/POSIX
  InstallQtTranslations();
  InstallWidgetMessageBox();
  InstallProgramCrashReporter();

  const QStringList args = QApplication::arguments();
  const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));

  TMainForm* form = CreateForm<TMainForm>(nullptr);
  form->show();
  const int rc = shot > 0 && shot + 1 < args.size()
                     ? WriteConnectedScreenshot(*form, args.at(shot + 1), 20000)
                     : app->exec();
  FreeForm(form);
  // The library keeps its state up to the end of the application object (it hangs on to it), so
  // it is unloaded after that, last of all.
  app.reset();
  FreeLibraryClientK();
  return rc;
}
