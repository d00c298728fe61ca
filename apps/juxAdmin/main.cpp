// juxAdmin: the service. Without options it runs as a daemon until SIGTERM or SIGINT;
// --install / --uninstall write or remove its systemd unit.

#include <QCoreApplication>

#include "platform/daemon/Daemon.h"
#include "service/DSSCK.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TjuxA service(SystemClock(), juxAOptionsFromEnvironment());
  return RunDaemon(service, QCoreApplication::arguments());
}
