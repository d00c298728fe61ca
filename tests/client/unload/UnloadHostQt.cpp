// A Qt host: loads and unloads the client library and uses Qt between the rounds.
//   jux_unload_host_qt LIBRARY ROUNDS WARM [--own-app]
// With --own-app the host makes its QCoreApplication first; without it the host has none and
// uses the one the library makes.

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/client/unload/UnloadCycles.h"

namespace {

void QtStep() {
  if (!QCoreApplication::instance()) return;
  if (QCoreApplication::arguments().value(0).isEmpty()) {
    std::fprintf(stderr, "the application object has no program name\n");
    std::exit(3);
  }
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  const bool ownApp = argc == 5 && std::strcmp(argv[4], "--own-app") == 0;
  if (argc != 4 && !ownApp) {
    std::fprintf(stderr, "usage: jux_unload_host_qt LIBRARY ROUNDS WARM [--own-app]\n");
    return 2;
  }
  std::unique_ptr<QCoreApplication> app;
  if (ownApp) app = std::make_unique<QCoreApplication>(argc, argv);
  return RunUnloadCycles(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), &QtStep);
}
