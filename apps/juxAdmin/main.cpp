// juxAdmin: the service. Without options it runs as a daemon until SIGTERM or SIGINT;
// --install / --uninstall write or remove its systemd unit.

#include <malloc.h>

#include <QCoreApplication>

#include "platform/daemon/Daemon.h"
#include "service/DSSCK.h"

int main(int argc, char** argv) {
  // Blocks of 128 KiB and more (the lists and the replies that carry them) come from the system
  // and go back to it when freed: lists that grow a little with every log-on would otherwise
  // leave holes in the heap that no later list fits.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  QCoreApplication app(argc, argv);
  TjuxA service(SystemClock(), juxAOptionsFromEnvironment());
  return RunDaemon(service, QCoreApplication::arguments());
}
