// juxAdmin: the service. Without options it runs as a daemon until SIGTERM, SIGINT or SIGHUP;
// --install / --uninstall write or remove its systemd unit.

#include <malloc.h>

#include <QCoreApplication>

#include <functional>

#include "platform/daemon/Daemon.h"
#include "service/DSSCK.h"

int main(int argc, char** argv) {
  // The stop signals are caught from the first moment: a stop while the program starts up stops
  // the service as soon as it runs, instead of killing it before it has said anything.
  TDaemonSignals signals;
  // Blocks of 128 KiB and more (the lists and the replies that carry them) come from the system
  // and go back to it when freed: lists that grow a little with every log-on would otherwise
  // leave holes in the heap that no later list fits.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  QCoreApplication app(argc, argv);
  // the settings are read when it runs as the service, with the signals caught
  TjuxA service(SystemClock(), std::function<TjuxAOptions()>(juxAOptionsFromEnvironment));
  return RunDaemon(service, QCoreApplication::arguments(), signals);
}
