// Helper of the cross-process test: writes many values into shared keys of both roots.
//
//   platform_registry_writer <id> <count> [<busy time-out in ms>]
//
// Waits for end of input on stdin (the test's start signal, so all instances begin together),
// then for i in [0, count) opens or creates \Shared\K<j % 4>\Sub<j % 3> with j = i / 2 under the
// user root (even i) or the machine root (odd i) and writes "p<id>_<i>" = id * 100000 + i. Exits 0
// when every call succeeded and nothing was reported, 1 otherwise.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry/Registry.h"

namespace {
std::atomic<int> gReports{0};
}

void ShowMessagePChar(const char* Text) noexcept {
  ++gReports;
  std::fprintf(stderr, "report: %s\n", Text ? Text : "");
}

int main(int argc, char** argv) {
  const char* user = std::getenv("JUX_REGISTRY_USER");
  const char* machine = std::getenv("JUX_REGISTRY_MACHINE");
  if ((argc != 3 && argc != 4) || !user || !*user || !machine || !*machine) {
    std::fprintf(
        stderr,
        "usage: JUX_REGISTRY_USER=... JUX_REGISTRY_MACHINE=... %s <id> <count> [<busy ms>]\n",
        argv[0]);
    return 2;
  }
  const int id = std::atoi(argv[1]);
  const int count = std::atoi(argv[2]);
  if (argc == 4) SetRegistryBusyTimeout(std::chrono::milliseconds(std::atoi(argv[3])));

  char buffer[16];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }

  int failures = 0;
  for (int i = 0; i < count; ++i) {
    TRegistry reg;
    reg.SetRootKey(i % 2 == 0 ? TRegRoot::CurrentUser : TRegRoot::LocalMachine);
    const std::string key =
        "\\Shared\\K" + std::to_string(i / 2 % 4) + "\\Sub" + std::to_string(i / 2 % 3);
    const std::string name = "p" + std::to_string(id) + "_" + std::to_string(i);
    if (!reg.OpenKey(key, true) || !reg.WriteInteger(name, id * 100000 + i)) {
      std::fprintf(stderr, "writer %d: %s\\%s failed\n", id, key.c_str(), name.c_str());
      ++failures;
    }
  }
  return failures == 0 && gReports == 0 ? 0 : 1;
}
