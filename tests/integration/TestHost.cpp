// A second application module for the end-to-end tests: loads the client library, logs a
// workstation and its modules on and exits without logging off.
//   jux_test_host NAME HANDLE MODULE VERSION [MODULE VERSION ...]
// Prints "an=<0|1> modul=<0|1>" (modul=1: every module); JUX_ADMIN_HOST and JUX_ADMIN_PORT name
// the service.

#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>
#include <cstdlib>

#include "client/include/JUXkClient_32.h"

int main(int argc, char** argv) {
  if (argc < 5 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: jux_test_host NAME HANDLE MODULE VERSION [MODULE VERSION ...]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  QLibrary lib(QStringLiteral(JUX_CLIENT_LIBRARY));
  auto an = reinterpret_cast<TMeldeRechnerAnFn>(lib.resolve("MeldeRechnerAn"));
  auto modul = reinterpret_cast<TMeldeModulAnFn>(lib.resolve("MeldeModulAn"));
  if (!an || !modul) {
    std::fprintf(stderr, "%s\n", lib.errorString().toUtf8().constData());
    return 2;
  }
  const auto handle = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
  const int on = an(argv[1], handle);
  int mod = on;
  for (int i = 3; mod && i + 1 < argc; i += 2) {
    const auto m = static_cast<uint8_t>(std::atoi(argv[i]));
    const auto v = static_cast<uint8_t>(std::atoi(argv[i + 1]));
    mod = modul(argv[1], handle, m, v, 1);
  }
  std::printf("an=%d modul=%d\n", on, mod);
  return 0;
}
