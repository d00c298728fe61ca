/*
 * A held port binds a socket to port 0 on every address, lets the kernel pick the number and reads
 * it back with getsockname. Moves hand over descriptor and number and leave the source at -1 and
 * 0, so only one object closes the socket. StartOnFreePort takes a new held port for each attempt
 * and returns the one whose Start succeeded, still bound.
 */
#include "tests/support/TestPorts.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace testkit {

THeldPort::THeldPort(TUse Use) {
  // Not inherited by the processes a test starts: they would hold the port after Release.
  FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FFd < 0) return;
  const int reuse = Use == TUse::Server ? 1 : 0;
  ::setsockopt(FFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof address;
  if (::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // FPort stays 0 here, the value Port reports when no port could be had.
    Release();
    return;
  }
  FPort = ntohs(address.sin_port);
}

THeldPort::~THeldPort() {
  Release();
}

THeldPort::THeldPort(THeldPort&& Other) noexcept
    : FFd(std::exchange(Other.FFd, -1)), FPort(std::exchange(Other.FPort, 0)) {}

THeldPort& THeldPort::operator=(THeldPort&& Other) noexcept {
  if (this != &Other) {
    Release();
    FFd = std::exchange(Other.FFd, -1);
    FPort = std::exchange(Other.FPort, 0);
  }
  return *this;
}

void THeldPort::Release() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

THeldPort StartOnFreePort(const std::string& What,
                          const std::function<TStartResult(uint16_t Port)>& Start, int Tries) {
  std::string tried;
  for (int attempt = 0; attempt < Tries; ++attempt) {
    // On PortTaken the loop continues and this held port is destroyed, freeing its number before
    // the next one is taken.
    THeldPort held;
    if (held.Port() == 0) {
      ADD_FAILURE() << What << ": no free port to be had";
      return THeldPort::None();
    }
    // Collected for the final message, e.g. 40001, 40002.
    tried += (tried.empty() ? "" : ", ") + std::to_string(held.Port());
    switch (Start(held.Port())) {
      case TStartResult::Started:
        return held;
      case TStartResult::PortTaken:
        continue;
      case TStartResult::Failed:
        ADD_FAILURE() << What << " did not start on port " << held.Port()
                      << " (not for a taken port)";
        return THeldPort::None();
    }
  }
  ADD_FAILURE() << What << " did not start: every port tried was taken (" << tried << ")";
  return THeldPort::None();
}

}  // namespace testkit
