/*
 * Drives the main window's event loop in 100 ms slices until the window shows a connection or the
 * deadline passes, then grabs the window as a PNG. Connected reads only the state the window
 * itself displays.
 */
#include "apps/juxAdminGUI/Screenshot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include "admin/mainwindow/DlgMain.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"

namespace {

bool Connected(const TMainForm& Form) {
  // Both parts are needed: the panel's connected colour and a version caption starting with
  // "Admin-Version ".
  return Color(Form.PanelVerbindungVorhanden) == ConnectedColor() &&
         Form.PanelAdminVers->Caption().startsWith(QStringLiteral("Admin-Version "));
}

void RunEventsFor(int Ms) {
  QEventLoop loop;
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int WriteConnectedScreenshot(TMainForm& Form, const QString& File, int TimeoutMs) {
  const QDeadlineTimer deadline(TimeoutMs);
  while (!Connected(Form) && !deadline.hasExpired())
    RunEventsFor(100);
  const bool connected = Connected(Form);
  // One more tick of the window's timers, so the protocol shows what came with the connection.
  RunEventsFor(connected ? 1200 : 0);
  QDir().mkpath(QFileInfo(File).absolutePath());
  // A failed save returns 2, whether or not the window connected.
  if (!Form.grab().save(File, "PNG")) return 2;
  return connected ? 0 : 1;
}
