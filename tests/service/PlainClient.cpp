/*
 * A raw TCP client for service tests, plus helpers that inspect the service's side of a connection
 * from outside. TPlainClient binds a chosen source address, connects to the service on loopback
 * and then switches to non-blocking mode. Send and SendRequests push whole frames, with FNextToken
 * giving each request its own token. Poll drains whatever has arrived into FAssembler and records
 * each reply's token and error code, and WaitReplies and WaitEnded repeat Poll until a condition
 * holds. The free functions find the service's descriptor in /proc/self/fd, read kernel queue
 * state from /proc/net/tcp and /proc/net/tcp6, and build requests, faulty frames and expected log
 * lines.
 */
#include "tests/service/PlainClient.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>

#include "platform/system/TcpSockets.h"
#include "service/DSSCK.h"
#include "service/RechnerModulContainer.h"
#include "tests/support/EventWait.h"

namespace svctest {

// Returns the local or peer port in host order, or 0 if the call fails or the family is not IP; a
// descriptor that is not a socket therefore never matches a real port.
uint16_t PortOf(int Fd, bool Peer) {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  auto* any = reinterpret_cast<sockaddr*>(&a);
  if ((Peer ? ::getpeername(Fd, any, &n) : ::getsockname(Fd, any, &n)) != 0) return 0;
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return 0;
}

// The receive buffer is set before connect because TCP settles its window size when the connection
// is made; the source port is left at 0 for the kernel to pick.
TPlainClient::TPlainClient(uint16_t Port, const char* From, int ReceiveBuffer) {
  FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (ReceiveBuffer > 0)
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &ReceiveBuffer, sizeof ReceiveBuffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, From, &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(Port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // on loopback the kernel completes the connection before the service accepts it
  FConnected = ::bind(FFd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
               ::connect(FFd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  // A failed connect is reported but does not stop the test; callers can check FConnected. The
  // switch to non-blocking comes after connect so that connect itself completes first.
  EXPECT_TRUE(FConnected) << "cannot connect from " << From << " to port " << Port;
  ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) | O_NONBLOCK);
}

TPlainClient::~TPlainClient() {
  if (FFd >= 0) ::close(FFd);
}

// Retries under WaitFor while the send buffer is full (EAGAIN) and stops on any other error;
// MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would kill the test.
void TPlainClient::Send(const TBytes& Bytes) {
  std::size_t sent = 0;
  testkit::WaitFor([&] {
    const ssize_t n = ::send(FFd, Bytes.data() + sent, Bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) sent += static_cast<std::size_t>(n);
    return sent == Bytes.size() || (n < 0 && errno != EAGAIN);
  });
  EXPECT_EQ(sent, Bytes.size());
}

// All frames go out in one buffer, so the service can receive them as one pipeline.
void TPlainClient::SendRequests(const std::vector<TRequest>& Requests) {
  TBytes all;
  for (const TRequest& r : Requests) {
    const TBytes frame = BuildRequestFrame(RequestIDFromToken(FNextToken++), r);
    all.insert(all.end(), frame.begin(), frame.end());
  }
  Send(all);
}

// One non-blocking attempt whose result is ignored: it may send part of the bytes or none.
void TPlainClient::SendSome(const TBytes& Bytes) {
  ::send(FFd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// A half-close: the service sees end of stream while this client can still read its replies.
void TPlainClient::EndSending() {
  ::shutdown(FFd, SHUT_WR);
}

void TPlainClient::Close() {
  ::close(FFd);
  FFd = -1;
}

// Linger on with a zero timeout makes close send a reset instead of a normal close.
void TPlainClient::Reset() {
  const linger now{1, 0};
  ::setsockopt(FFd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  Close();
}

// Limit 0 reads until nothing more is waiting; otherwise at most Limit bytes are read, e.g. with
// Limit 100000 it asks for 65536, then 34464. Each chunk is fed to the assembler and every
// complete frame is taken out at once.
bool TPlainClient::Poll(std::size_t Limit) {
  uint8_t buf[65536];
  std::size_t read = 0;
  while (Limit == 0 || read < Limit) {
    const std::size_t ask = Limit == 0 ? sizeof buf : std::min(sizeof buf, Limit - read);
    const ssize_t n = ::recv(FFd, buf, ask, 0);
    if (n > 0) {
      read += static_cast<std::size_t>(n);
      Received += static_cast<std::size_t>(n);
      FAssembler.Feed(std::span<const uint8_t>(buf, static_cast<std::size_t>(n)));
      while (auto f = FAssembler.Next()) {
        Tokens.push_back(TokenOfRequestID(f->RequestID));
        Results.push_back(f->iError);
      }
      continue;
    }
    // EAGAIN only means nothing is waiting now; end of stream and any other error end the
    // connection, and a reset is also flagged.
    if (n == 0 || errno != EAGAIN) FEnded = true;  // end of stream or reset
    if (n < 0 && errno == ECONNRESET) FReset = true;
    break;
  }
  return FEnded;
}

// An ended stream stops the wait early, but the result is true only if enough replies arrived.
bool TPlainClient::WaitReplies(std::size_t Count) {
  return testkit::WaitFor([&] { return Poll() || Tokens.size() >= Count; }) &&
         Tokens.size() >= Count;
}

bool TPlainClient::WaitEnded() {
  return testkit::WaitFor([&] { return Poll(); });
}

int64_t TPlainClient::Unacknowledged() const {
  return UnacknowledgedBytes(FFd);
}

// Works only because the service runs in this process, so its sockets are among our own
// descriptors; "." and ".." are skipped, and with several matches the last one wins.
int ServiceSideSocket(uint16_t ServicePort, uint16_t ClientPort) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (const dirent* e = ::readdir(dir)) {
    const int fd = std::atoi(e->d_name);
    if (e->d_name[0] != '.' && PortOf(fd, true) == ClientPort && PortOf(fd) == ServicePort)
      found = fd;
  }
  ::closedir(dir);
  return found;
}

// Bytes waiting in the receive queue, or -1 if the query fails.
int Unread(int Fd) {
  int n = -1;
  return ::ioctl(Fd, FIONREAD, &n) == 0 ? n : -1;
}

// A zero timeout makes this a snapshot: true only if a write would not block now.
bool Writable(int Fd) {
  pollfd p{Fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

// Each table row holds the slot, the local and remote address:port in hex, the state in hex and
// "tx:rx" queue sizes in hex; the first queue is returned with the state. For example,
// "0100007F:2189" has port 0x2189 = 8585.
std::optional<TSystemSocket> ServiceSideInSystem(uint16_t ServicePort, uint16_t ClientPort) {
  const auto port = [](const std::string& Address) {
    return std::stoul(Address.substr(Address.rfind(':') + 1), nullptr, 16);
  };
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {  // the service takes both
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      if (!(fields >> slot >> local >> remote >> state >> queues)) continue;
      if (port(local) == ServicePort && port(remote) == ClientPort)
        return TSystemSocket{
            static_cast<int>(std::stoul(state, nullptr, 16)),
            static_cast<long>(std::stoul(queues.substr(0, queues.find(':')), nullptr, 16))};
    }
  }
  return std::nullopt;
}

// Returns -1 if the option cannot be read.
int IntOption(int Fd, int Level, int Name) {
  int value = -1;
  socklen_t n = sizeof value;
  return ::getsockopt(Fd, Level, Name, &value, &n) == 0 ? value : -1;
}

// Asking for a receive buffer of 0 makes the kernel raise it to its minimum, which reading it back
// reveals.
int LeastReceiveBuffer() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int none = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &none, sizeof none);
  const int least = IntOption(fd, SOL_SOCKET, SO_RCVBUF);
  ::close(fd);
  return least;
}

// Holds the register lock for the whole loop; the 200-byte names make list replies large.
void FillRegister(TjuxA& Service, int Count) {
  const std::string name(200, 'L');
  const auto reg = Service.LockRegister();
  for (int h = 1; h <= Count; ++h)
    reg->RMC->AddRechner(name, h);
}

// The expected reply size: the header, four more bytes and the list text.
std::size_t ListReplyBytes(TjuxA& Service) {
  std::string list;
  Service.GetListeRechner(list);
  return ReplyHeaderSize + 4 + list.size();
}

// True only once the value has changed at least once and then stayed the same for 100 ms; a value
// that never moves never counts as settled.
bool Settled(const std::function<int64_t()>& Value) {
  int64_t last = Value();
  bool moved = false;
  auto since = std::chrono::steady_clock::now();
  return testkit::WaitFor([&] {
    const int64_t now = Value();
    if (now != last) {
      last = now;
      moved = true;
      since = std::chrono::steady_clock::now();
    }
    return moved && std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(100);
  });
}

bool EndsWith(const std::string& Line, const std::string& Tail) {
  return Line.size() >= Tail.size() &&
         Line.compare(Line.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Each list request follows the registration of a new name, so no two list replies have the same
// content.
std::vector<TRequest> DistinctLists(const std::string& Name, int Count) {
  std::vector<TRequest> requests;
  for (int k = 0; k < Count; ++k) {
    requests.push_back(TMeldeRechnerRequest{Name + "-" + std::to_string(k), 1, true});
    requests.push_back(TGetListeRechnerRequest{});
  }
  return requests;
}

// Tail bytes of 'A' can follow the header, so a test can send trailing data after the faulty
// header.
TBytes BrokenFrame(std::size_t Tail) {
  TBytes frame = BuildRequestHeader(RequestIDFromToken(999), smPing, -5);
  frame.insert(frame.end(), Tail, 0x41);
  return frame;
}

// The expected line is built from the codec's own error on the same frame, so the test follows the
// codec's wording.
std::string BrokenFrameLine() {
  TFrameAssembler probe(TFrameKind::Request);  // the codec's own words for the fault
  probe.Feed(BrokenFrame(0));
  EXPECT_FALSE(probe.Next());
  return "TSocketServerJUX.ServerSocket1ClientRead: " + probe.Error();
}

// Matches a line only if it starts with the read handler's prefix and contains both fragments.
bool IsNotReadLine(const std::string& Line) {
  return Line.rfind("TSocketServerJUX.ServerSocket1ClientRead: ", 0) == 0 &&
         Line.find(" Bytes an Antworten vom Client nicht gelesen") != std::string::npos &&
         Line.find("Verbindung geschlossen") != std::string::npos;
}

// Reads the number that follows the first ": ", e.g. "…ClientRead: 1000 Bytes an …" gives 1000;
// std::stoll throws if no number is there.
int64_t NotReadBytes(const std::string& Line) {
  return std::stoll(Line.substr(Line.find(": ") + 2));
}

}  // namespace svctest
