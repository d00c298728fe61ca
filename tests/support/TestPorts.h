#pragma once
// Ports of the tests. Test programs run in parallel, so a port found free can be taken by
// another one before the test's server binds it. A held port narrows that window: the kernel
// gives it to no other bind to port 0 and to no outgoing connection while it is held. What is
// left (another program binding that very number) is met by starting again on another port.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace testkit {

// A TCP port held by a socket bound on every address that never listens.
class THeldPort {
 public:
  enum class TUse {
    // Bound with SO_REUSEADDR: a server that sets it too (QTcpServer does, so juxAdmin does)
    // can listen on the port while it is held.
    Server,
    // Bound without it: no server can listen there, connections to it are refused.
    Refused,
  };

  explicit THeldPort(TUse Use = TUse::Server);
  ~THeldPort();
  THeldPort(THeldPort&& Other) noexcept;
  THeldPort& operator=(THeldPort&& Other) noexcept;
  THeldPort(const THeldPort&) = delete;
  THeldPort& operator=(const THeldPort&) = delete;

  // 0 when no port could be had.
  uint16_t Port() const { return FPort; }
  // Lets the port go (the number stays readable).
  void Release();
  // Holds nothing, port 0.
  static THeldPort None() { return THeldPort(nullptr); }

 private:
  explicit THeldPort(std::nullptr_t) {}

  int FFd = -1;
  uint16_t FPort = 0;
};

enum class TStartResult {
  Started,
  PortTaken,  // someone else listens there: another port may do
  Failed,     // anything else: another port would not help
};

// Starts something on a free port: Start is called with the port of a fresh held port (kept
// while Start runs) until it answers Started, at most Tries times while it answers PortTaken.
// Returns the held port that started, for a caller that restarts on the same port later; when
// nothing started, the test has failed with a message naming What and the ports tried, and the
// result holds port 0.
THeldPort StartOnFreePort(const std::string& What,
                          const std::function<TStartResult(uint16_t Port)>& Start, int Tries = 5);

}  // namespace testkit
