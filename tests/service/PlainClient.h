#pragma once
// Clients of the service tests on plain sockets, for what Qt cannot do (bind to another loopback
// address, keep the receive buffer small, half-close, reset), and looks at the service's own end
// of a connection (the service runs in the test process, so its sockets are the test's to see).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"

class TjuxA;

namespace svctest {

// The port of a socket's own end (Peer: of the other end); 0 when it has none. IPv4 or IPv6: the
// service listens on both.
uint16_t PortOf(int Fd, bool Peer = false);

// A client whose socket does not block; reading happens in Poll, which the waits below call while
// the service (in this thread) runs.
class TPlainClient {
 public:
  // ReceiveBuffer: the system's receive buffer of the client, 0 for the system's own.
  TPlainClient(uint16_t Port, const char* From = "127.0.0.1", int ReceiveBuffer = 0);
  ~TPlainClient();
  TPlainClient(const TPlainClient&) = delete;
  TPlainClient& operator=(const TPlainClient&) = delete;

  void Send(const TBytes& Bytes);
  void SendRequests(const std::vector<TRequest>& Requests);
  // Sends what the socket takes now, without waiting.
  void SendSome(const TBytes& Bytes);
  void EndSending();
  void Close();
  // Closes with a reset: what the socket holds is dropped, the service sees a reset.
  void Reset();

  // Reads what has arrived (at most Limit bytes, 0: all); true once the service has ended the
  // connection.
  bool Poll(std::size_t Limit = 0);
  bool WaitReplies(std::size_t Count);
  bool WaitEnded();
  bool Connected() const { return FConnected; }
  bool Ended() const { return FEnded; }
  // Whether the connection ended with a reset rather than the end of the stream.
  bool WasReset() const { return FReset; }
  uint16_t LocalPort() const { return PortOf(FFd); }
  int Fd() const { return FFd; }
  // Bytes sent that the service's system has not acknowledged yet.
  int64_t Unacknowledged() const;

  std::vector<uint32_t> Tokens;  // of the replies, in order of arrival
  std::vector<uint8_t> Results;
  std::size_t Received = 0;  // bytes

 private:
  int FFd = -1;
  bool FConnected = false;
  bool FEnded = false;
  bool FReset = false;
  uint32_t FNextToken = 1;
  TFrameAssembler FAssembler{TFrameKind::Reply};
};

// The service's end of the connection whose client end has the local port ClientPort; -1 when
// there is none.
int ServiceSideSocket(uint16_t ServicePort, uint16_t ClientPort);

// Bytes that have come on the socket and are not read yet.
int Unread(int Fd);

// Whether the system would take more bytes to send on the socket now.
bool Writable(int Fd);

// The service's end of the connection whose client end has the local port ClientPort, as the
// system lists it (whether the service still holds it or not): its state (1 established, 8 the
// peer has closed, 9 closed and delivering what is left, ...) and the bytes it still has to send.
// None when the system keeps no such socket.
struct TSystemSocket {
  int State;
  long Unsent;
};
std::optional<TSystemSocket> ServiceSideInSystem(uint16_t ServicePort, uint16_t ClientPort);
inline constexpr int kTcpEstablished = 1;
inline constexpr int kTcpCloseWait = 8;

int IntOption(int Fd, int Level, int Name);

// The receive buffer the system gives a socket that asks for the least (as getsockopt says it).
int LeastReceiveBuffer();

// The register filled directly with Count workstations of one long name, so that the list reply
// is about Count * 215 bytes.
void FillRegister(TjuxA& Service, int Count);
std::size_t ListReplyBytes(TjuxA& Service);

// Waits until Value has moved from what it gives now and then gives the same for a tenth of a
// second (the service has done what it can; a service slow to start under load is not taken for
// one that has finished); false when it never settles within the usual wait.
bool Settled(const std::function<int64_t()>& Value);

bool EndsWith(const std::string& Line, const std::string& Tail);

// Requests that each make another list: a log-on before each list, so that no two replies share
// their bytes and each counts in full.
std::vector<TRequest> DistinctLists(const std::string& Name, int Count);

// A frame with a broken length (-5) and Tail bytes behind it; the line the service logs for it.
TBytes BrokenFrame(std::size_t Tail);
std::string BrokenFrameLine();

// A line of a connection let go for not reading its replies ("<n> Bytes an Antworten vom Client
// nicht gelesen, Verbindung geschlossen..."); the bytes it names.
bool IsNotReadLine(const std::string& Line);
int64_t NotReadBytes(const std::string& Line);

}  // namespace svctest
