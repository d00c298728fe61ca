// The service's connections under load and attack: replies held for clients that do not read
// are kept within one budget, connections from one address are capped, accepted sockets probe a
// silent peer, a client that half-closes still gets its replies, the register lock is not held
// while replies are written, and a burst of connections waits in the system's queue and is taken
// a part at a time.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/core/juxDBGlob.h"
#include "platform/system/TcpSockets.h"
#include "service/RechnerModulContainer.h"
#include "service/SocketServerJUX.h"
#include "tests/service/ServiceTestUtil.h"

using namespace std::chrono_literals;
using svctest::ServiceTest;
using svctest::TRawClient;

namespace {

// The port of a socket's own end (Peer: of the other end); 0 when it has none. IPv4 or IPv6: the
// service listens on both.
uint16_t PortOf(int Fd, bool Peer = false) {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  auto* any = reinterpret_cast<sockaddr*>(&a);
  if ((Peer ? ::getpeername(Fd, any, &n) : ::getsockname(Fd, any, &n)) != 0) return 0;
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return 0;
}

// A client on a plain socket, for what Qt cannot do: bind to another loopback address, keep its
// receive buffer small, half-close. Its socket does not block; reading happens in Poll, which
// the waits below call while the service (in this thread) runs.
class TPlainClient {
 public:
  TPlainClient(uint16_t Port, const char* From = "127.0.0.1", int ReceiveBuffer = 0) {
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
    EXPECT_TRUE(FConnected) << "cannot connect from " << From << " to port " << Port;
    ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) | O_NONBLOCK);
  }
  ~TPlainClient() {
    if (FFd >= 0) ::close(FFd);
  }
  TPlainClient(const TPlainClient&) = delete;
  TPlainClient& operator=(const TPlainClient&) = delete;

  void Send(const TBytes& Bytes) {
    std::size_t sent = 0;
    testkit::WaitFor([&] {
      const ssize_t n = ::send(FFd, Bytes.data() + sent, Bytes.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
      return sent == Bytes.size() || (n < 0 && errno != EAGAIN);
    });
    EXPECT_EQ(sent, Bytes.size());
  }
  void SendRequests(const std::vector<TRequest>& Requests) {
    TBytes all;
    for (const TRequest& r : Requests) {
      const TBytes frame = BuildRequestFrame(RequestIDFromToken(FNextToken++), r);
      all.insert(all.end(), frame.begin(), frame.end());
    }
    Send(all);
  }
  // Sends what the socket takes now, without waiting.
  void SendSome(const TBytes& Bytes) {
    ::send(FFd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  void EndSending() { ::shutdown(FFd, SHUT_WR); }
  void Close() {
    ::close(FFd);
    FFd = -1;
  }

  // Reads what has arrived; true once the service has ended the connection.
  bool Poll() {
    uint8_t buf[65536];
    for (;;) {
      const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
      if (n > 0) {
        Received += static_cast<std::size_t>(n);
        FAssembler.Feed(std::span<const uint8_t>(buf, static_cast<std::size_t>(n)));
        while (auto f = FAssembler.Next()) {
          Tokens.push_back(TokenOfRequestID(f->RequestID));
          Results.push_back(f->iError);
        }
        continue;
      }
      if (n == 0 || errno != EAGAIN) FEnded = true;  // end of stream or reset
      if (n < 0 && errno == ECONNRESET) FReset = true;
      return FEnded;
    }
  }
  bool WaitReplies(std::size_t Count) {
    return testkit::WaitFor([&] { return Poll() || Tokens.size() >= Count; }) &&
           Tokens.size() >= Count;
  }
  bool WaitEnded() {
    return testkit::WaitFor([&] { return Poll(); });
  }
  bool Connected() const { return FConnected; }
  bool Ended() const { return FEnded; }
  // Whether the connection ended with a reset rather than the end of the stream.
  bool WasReset() const { return FReset; }
  uint16_t LocalPort() const { return PortOf(FFd); }
  // Bytes sent that the service's system has not acknowledged yet.
  int64_t Unacknowledged() const { return UnacknowledgedBytes(FFd); }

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

// The service's end of the connection whose client end has the local port ClientPort (the
// service runs in this process, so its sockets are ours to look at); -1 when there is none.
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

// Bytes that have come on the socket and are not read yet.
int Unread(int Fd) {
  int n = -1;
  return ::ioctl(Fd, FIONREAD, &n) == 0 ? n : -1;
}

// Whether the system would take more bytes to send on the socket now.
bool Writable(int Fd) {
  pollfd p{Fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

// The service's end of the connection whose client end has the local port ClientPort, as the
// system lists it (whether the service still holds it or not): its state (1 established, 4 closed
// and delivering what is left, ...) and the bytes it still has to send. None when the system keeps
// no such socket.
struct TSystemSocket {
  int State;
  long Unsent;
};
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

int IntOption(int Fd, int Level, int Name) {
  int value = -1;
  socklen_t n = sizeof value;
  return ::getsockopt(Fd, Level, Name, &value, &n) == 0 ? value : -1;
}

// The register filled directly with Count workstations of one long name, so that the list reply
// is about Count * 215 bytes.
void FillRegister(TjuxA& Service, int Count) {
  const std::string name(200, 'L');
  const auto reg = Service.LockRegister();
  for (int h = 1; h <= Count; ++h)
    reg->RMC->AddRechner(name, h);
}

std::size_t ListReplyBytes(TjuxA& Service) {
  std::string list;
  Service.GetListeRechner(list);
  return ReplyHeaderSize + 4 + list.size();
}

}  // namespace

TEST_F(ServiceTest, AcceptedSocketsProbeASilentPeerWithinMinutes) {
  auto client = Connect();
  ASSERT_EQ(client->Request(TGetListeRechnerRequest{}).iError, seOK);  // accepted by now
  const int fd = ServiceSideSocket(FPort, client->Socket().localPort());
  ASSERT_GE(fd, 0) << "the service's end of the connection";
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  const int idle = IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE);
  const int interval = IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL);
  const int count = IntOption(fd, IPPROTO_TCP, TCP_KEEPCNT);
  const int userTimeoutMs = IntOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT);
  ASSERT_GT(idle, 0);
  ASSERT_GT(interval, 0);
  ASSERT_GT(count, 0);
  // the system's defaults would take more than two hours
  EXPECT_LE(idle + interval * count, 300)
      << idle << " s idle, " << count << " probes every " << interval << " s";
  // and unacknowledged replies are not retried for a quarter of an hour either
  EXPECT_GT(userTimeoutMs, 0);
  EXPECT_LE(userTimeoutMs, 300000);
}

TEST_F(ServiceTest, AClientThatHalfClosesGetsTheRepliesToEverythingItSent) {
  FillRegister(*FService, 10000);
  ASSERT_GT(ListReplyBytes(*FService), 2000000u);
  const TBytes incomplete = BuildRequestFrame(RequestIDFromToken(999), TPingRequest{"HALB", 1});
  const struct {
    const char* what;
    std::vector<TRequest> requests;
    TBytes tail;  // sent behind them: never answered
  } cases[] = {
      {"one request", {TPingRequest{"HALB", 1}}, {}},
      {"several requests and an incomplete one",
       {TMeldeRechnerRequest{"HALB", 1, true}, TPingRequest{"HALB", 1},
        TGetDataFromRechnerRequest{"HALB", 1}, TMeldeRechnerRequest{"HALB", 1, false}},
       TBytes(incomplete.begin(), incomplete.begin() + 20)},
      {"a reply larger than the socket buffers", {TGetListeRechnerRequest{}}, {}},
      {"more requests than one turn answers",
       std::vector<TRequest>(50, TPingRequest{"HALB", 1}),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPlainClient client(FPort, "127.0.0.1", 8192);
    client.SendRequests(c.requests);
    if (!c.tail.empty()) client.Send(c.tail);
    client.EndSending();
    EXPECT_TRUE(client.WaitEnded()) << "the service closes the connection";
    std::vector<uint32_t> expected;
    for (uint32_t t = 1; t <= c.requests.size(); ++t)
      expected.push_back(t);
    EXPECT_EQ(client.Tokens, expected) << "each request answered, in order";
    for (uint8_t result : client.Results)
      EXPECT_EQ(result, seOK);
  }
  EXPECT_TRUE(testkit::WaitFor([&] { return FService->SocketServer()->ConnectionCount() == 0; }));
}

// A client that ends its sending while most of what it sent still waits for its turns, with no
// reply on its way out (requests with a reserved id are consumed without a reply, a turn at a
// time): what it sent after them is answered all the same before the connection closes.
TEST_F(ServiceTest, AClientThatEndsItsSendingWhileItsRequestsWaitForTheirTurnsGetsEveryReply) {
  TBytes all;
  for (uint32_t t = 1; t <= 40; ++t) {
    TBytes reserved = BuildRequestFrame(RequestIDFromToken(1000 + t), TPingRequest{"ENDE", 1});
    reserved[8] = 3;  // a reserved id
    all.insert(all.end(), reserved.begin(), reserved.end());
  }
  for (uint32_t t = 1; t <= 10; ++t) {
    const TBytes ping = BuildRequestFrame(RequestIDFromToken(t), TPingRequest{"ENDE", 1});
    all.insert(all.end(), ping.begin(), ping.end());
  }
  TPlainClient client(FPort);
  client.Send(all);
  client.EndSending();
  EXPECT_TRUE(client.WaitEnded()) << "the service closes the connection";
  EXPECT_EQ(client.Tokens, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// The service stops: a connection waiting between requests is closed in order; one with replies
// left (its client reads none) is reset, so that the system does not go on trying to deliver them
// after the service has gone.
TEST_F(ServiceTest, AtTheStopAConnectionWithRepliesLeftIsResetTheOthersAreClosedInOrder) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  TPlainClient idle(FPort);
  idle.SendRequests({TPingRequest{"STOPP", 1}});
  ASSERT_TRUE(idle.WaitReplies(1));
  TPlainClient nonReader(FPort, "127.0.0.1", 4096);
  std::vector<TRequest> requests(5, TGetListeRechnerRequest{});
  requests.push_back(TPingRequest{"STUMM", 2});  // its log line: all replies are written
  nonReader.SendRequests(requests);
  ASSERT_TRUE(testkit::WaitFor([&] {
    const std::vector<std::string> lines = FLog.Take();
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.find("STUMM") != std::string::npos; });
  }));
  ASSERT_TRUE(ServiceSideInSystem(FPort, nonReader.LocalPort()));

  StopService();
  EXPECT_TRUE(idle.WaitEnded());
  EXPECT_FALSE(idle.WasReset()) << "the end of the stream";
  EXPECT_TRUE(nonReader.WaitEnded());
  EXPECT_TRUE(nonReader.WasReset());
  EXPECT_FALSE(ServiceSideInSystem(FPort, nonReader.LocalPort()))
      << "the system still delivers its replies";
}

namespace {

// The service with a cap of three connections per address.
class ServiceCapTest : public ServiceTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.MaxConnectionsPerAddress = 3;
    StartService(options);
  }

  std::size_t Connections() { return FService->SocketServer()->ConnectionCount(); }
  bool Answered(TPlainClient& Client) {
    const std::size_t before = Client.Tokens.size();
    Client.SendRequests({TGetListeRechnerRequest{}});
    return Client.WaitReplies(before + 1);
  }
};

}  // namespace

TEST_F(ServiceCapTest, OneConnectionMoreFromAnAddressIsClosedAtOnce) {
  const std::string refused =
      "TSocketServerJUX.ServerSocket1ClientConnect: Verbindungen von 127.0.0.1 schon offen: 3, "
      "Verbindung geschlossen";
  std::vector<std::unique_ptr<TPlainClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<TPlainClient>(FPort));
    EXPECT_TRUE(Answered(*clients.back())) << "connection " << i + 1;
  }
  TPlainClient over(FPort);
  ASSERT_TRUE(over.Connected());
  EXPECT_TRUE(over.WaitEnded()) << "the fourth is closed";
  EXPECT_TRUE(over.Tokens.empty());
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{refused});

  for (auto& c : clients)
    EXPECT_TRUE(Answered(*c)) << "the three go on";
  TPlainClient elsewhere(FPort, "127.0.0.2");
  EXPECT_TRUE(Answered(elsewhere)) << "another address has a count of its own";

  clients.pop_back();  // one of the three goes
  ASSERT_TRUE(testkit::WaitFor([&] { return Connections() == 3; }));
  TPlainClient again(FPort);
  EXPECT_TRUE(Answered(again)) << "room again for one from 127.0.0.1";
  TPlainClient over2(FPort);
  EXPECT_TRUE(over2.WaitEnded()) << "and no more";
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{refused});
}

// A handler-free check that needs the register lock, the time-out check, is run in another
// thread at the moment the dispatcher writes a reply: it finishes while the dispatcher waits
// there only if the dispatcher does not hold the lock.
TEST_F(ServiceTest, TheRegisterIsNotLockedWhileAReplyIsWritten) {
  std::vector<bool> checked;
  std::vector<std::thread> checks;
  FService->SocketServer()->SetBeforeReplyWrite([&] {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    checks.emplace_back([this, done] {
      FService->CheckTimerOutForRechnerPingTime();
      done->set_value();
    });
    checked.push_back(finished.wait_for(10s) == std::future_status::ready);
  });
  auto client = Connect();
  const TRequest requests[] = {TMeldeRechnerRequest{"SCHREIB", 1, true}, TPingRequest{"SCHREIB", 1},
                               TGetListeRechnerRequest{}};
  for (const TRequest& r : requests)
    EXPECT_EQ(client->Request(r).iError, seOK);
  FService->SocketServer()->SetBeforeReplyWrite({});
  for (std::thread& t : checks)  // under a held lock they finish once the dispatcher is done
    t.join();
  EXPECT_EQ(checked, std::vector<bool>(std::size(requests), true));
}

namespace {

// The service with a small reply budget: 32 list replies of about 1 MB each. Its clients do not
// read: replies that stand still for a moment mark them so, and they are not held back further.
class ServiceBudgetTest : public ServiceTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.ReplyBudget = 32 * kListBytes;
    options.ReplyStallTimeout = 100ms;
    StartService(options);
    FillRegister(*FService, kWorkstations);
    ASSERT_NEAR(static_cast<double>(ListReplyBytes(*FService)), kListBytes, kListBytes * 0.05);
  }

  static constexpr int kWorkstations = 4880;
  static constexpr int64_t kListBytes = 1 << 20;
};

std::string PingLine(const std::string& Name) {
  return "[OK ]Ping            - WS: " + Name + std::string(12 - Name.size(), ' ') + " Handle: 1";
}

}  // namespace

// Clients that ask for lists and read nothing, the biggest first. Each list is another one (a
// workstation logs on before it), so no two replies share their bytes. The system's socket
// buffers take up to 4 MB of each client's replies; the rest waits in the service. Whenever the
// total goes over the budget, the connection holding most is closed: that is always an earlier
// client, never the one whose replies went over, so the two biggest go and the three smaller
// ones keep everything.
TEST_F(ServiceBudgetTest, TheConnectionsHoldingMostAreClosedWhenAllTogetherHoldTooMuch) {
  const int lists[] = {25, 20, 15, 10, 5};
  std::vector<std::unique_ptr<TPlainClient>> clients;
  std::vector<std::string> lines;
  // what the connections hold before each reply is written: the total after the one before
  int64_t mostHeld = 0;
  FService->SocketServer()->SetBeforeReplyWrite(
      [&] { mostHeld = std::max(mostHeld, FService->SocketServer()->PendingReplyBytes()); });
  for (std::size_t i = 0; i < std::size(lists); ++i) {
    const std::string name = "BUDGET" + std::to_string(i);
    // a tiny receive buffer: the client's system takes almost nothing off the service
    clients.push_back(std::make_unique<TPlainClient>(FPort, "127.0.0.1", 4096));
    std::vector<TRequest> requests;
    for (int k = 0; k < lists[i]; ++k) {
      requests.push_back(TMeldeRechnerRequest{name + "-" + std::to_string(k), 1, true});
      requests.push_back(TGetListeRechnerRequest{});
    }
    requests.push_back(TPingRequest{name, 1});  // its log line: all replies are written
    clients.back()->SendRequests(requests);
    ASSERT_TRUE(testkit::WaitFor([&] {
      for (std::string& l : FLog.Take())
        lines.push_back(std::move(l));
      return !lines.empty() && lines.back() == PingLine(name);
    })) << name;
  }
  FService->SocketServer()->SetBeforeReplyWrite({});
  EXPECT_LE(FService->SocketServer()->PendingReplyBytes(), 32 * kListBytes);
  EXPECT_LE(mostHeld, 32 * kListBytes) << "never more than the budget between two replies";
  EXPECT_GT(mostHeld, 16 * kListBytes) << "the budget was put to use";

  const std::string prefix = "TSocketServerJUX.ServerSocket1ClientRead: ";
  const std::string suffix =
      " Bytes an Antworten vom Client nicht gelesen, Verbindung geschlossen (wartende Antworten "
      "aller Verbindungen zusammen über " +
      std::to_string(32 * kListBytes) + " Bytes)";
  std::vector<int64_t> closed;  // what each closed connection held, in the order of the lines
  for (const std::string& l : lines) {
    if (l.rfind("[OK ]", 0) == 0) continue;  // pings and log-ons
    ASSERT_EQ(l.rfind(prefix, 0), 0u) << l;
    ASSERT_GT(l.size(), prefix.size() + suffix.size()) << l;
    ASSERT_EQ(l.substr(l.size() - suffix.size()), suffix) << l;
    closed.push_back(std::stoll(l.substr(prefix.size(), l.size() - prefix.size() - suffix.size())));
  }
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_GT(closed[0], closed[1]);
  EXPECT_GT(closed[1], 15 * kListBytes) << "each held more than any client left";

  for (std::size_t i = 0; i < std::size(lists); ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    TPlainClient& c = *clients[i];
    if (i < 2) {
      EXPECT_TRUE(c.WaitEnded()) << "closed";
      EXPECT_TRUE(c.WasReset()) << "its replies dropped at once";
      continue;
    }
    const auto all = 2 * static_cast<std::size_t>(lists[i]) + 1;
    EXPECT_TRUE(c.WaitReplies(all)) << "still there, with every reply";
    EXPECT_EQ(c.Tokens.size(), all);
  }
  auto reader = Connect();
  EXPECT_EQ(reader->Request(TGetListeRechnerRequest{}).iError, seOK) << "others are served";
}

// The same list for everyone: its bytes are made once and shared by every reply, so clients that
// ask for it many times and read nothing hold it once, and nobody is closed for it; beside it, each
// connection's system holds a copy of what it took, up to its send buffer. Counted per reply,
// 5 clients x 25 lists of 1 MB would be four times the budget.
TEST_F(ServiceBudgetTest, TheSameListHeldByManyIsCountedOnce) {
  std::vector<std::unique_ptr<TPlainClient>> clients;
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "TEILEN" + std::to_string(i);
    clients.push_back(std::make_unique<TPlainClient>(FPort, "127.0.0.1", 4096));
    std::vector<TRequest> requests(25, TGetListeRechnerRequest{});
    requests.push_back(TPingRequest{name, 1});
    clients.back()->SendRequests(requests);
    ASSERT_TRUE(testkit::WaitFor([&] {
      for (std::string& l : FLog.Take())
        lines.push_back(std::move(l));
      return !lines.empty() && lines.back() == PingLine(name);
    })) << name;
  }
  EXPECT_EQ(lines.size(), 5u) << "nothing but the pings: nobody closed";
  EXPECT_LT(FService->SocketServer()->PendingReplyBytes(),
            2 * kListBytes + 5 * (2 * SocketServerSendBuffer + 64 * 1024));
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 5u);
  for (auto& c : clients)
    EXPECT_TRUE(c->WaitReplies(26)) << "every reply comes when the client reads";
}

// A list asked for after the register changed is the new one, not the one shared before.
TEST_F(ServiceTest, ASharedListIsMadeAgainWhenTheRegisterChanges) {
  auto client = Connect();
  EXPECT_EQ(ListeRechner(*client), "");
  ASSERT_EQ(client->Request(TMeldeRechnerRequest{"NEU", 5, true}).iError, seOK);
  EXPECT_EQ(ListeRechner(*client), "NEU@@5");
  EXPECT_EQ(ListeRechner(*client), "NEU@@5");
  ASSERT_EQ(client->Request(TPingRequest{"NEU", 5}).iError, seOK);  // changes no list
  ASSERT_EQ(client->Request(TMeldeModulAnRequest{"ZWEI", 6, cmlGrundriss, cmv2024, true}).iError,
            seOK);
  EXPECT_EQ(ListeRechner(*client), "NEU@@5\r\nZWEI@@6");
  const auto modul = [&] {
    const TReply r =
        client->Request(TGetDataFromModulRequest{cjuxModule[cmlGrundriss].sModulKuerzel, cmv2024})
            .Decoded();
    return std::get<TGetDataFromModulReply>(r).sListeRechner;
  };
  EXPECT_EQ(modul(), "ZWEI@@6");
  ASSERT_EQ(client->Request(TMeldeModulAnRequest{"DREI", 7, cmlGrundriss, cmv2024, true}).iError,
            seOK);
  EXPECT_EQ(modul(), "ZWEI@@6\r\nDREI@@7");
  ASSERT_EQ(client->Request(TMeldeRechnerRequest{"ZWEI", 6, false}).iError, seOK);
  EXPECT_EQ(ListeRechner(*client), "NEU@@5\r\nDREI@@7");
  EXPECT_EQ(modul(), "DREI@@7");
  // the check removes from the list too
  FClock.Advance(std::chrono::minutes(2));
  FService->CheckTimerOutForRechnerPingTime();
  EXPECT_EQ(ListeRechner(*client), "DREI@@7");
}

// One connection's long pipeline is answered a few requests at a time, in turns with the thread's
// other events, not all in one go: the replies written without the event loop getting a turn in
// between stay few. Every request is answered all the same, in order, though the pipeline is
// larger than what the service takes off a socket at once.
TEST_F(ServiceTest, ALongPipelineIsAnsweredInTurnsAndWhole) {
  constexpr std::size_t kPings = 6000;  // more than the service takes off a socket at once
  int tick = 0, runTick = -1, run = 0, longestRun = 0;
  QTimer ticker;  // fires once per turn of the event loop
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++tick; });
  ticker.start(0);
  FService->SocketServer()->SetBeforeReplyWrite([&] {
    run = tick == runTick ? run + 1 : 1;
    runTick = tick;
    longestRun = std::max(longestRun, run);
  });
  TPlainClient flood(FPort);
  flood.SendRequests(std::vector<TRequest>(kPings, TPingRequest{"FLUT", 1}));
  auto other = Connect();
  EXPECT_EQ(other->Request(TPingRequest{"ANDERER", 2}).iError, seOK);
  // a slow (sanitizer) build takes its time over so many requests and their log lines
  ASSERT_TRUE(testkit::WaitFor([&] { return flood.Poll() || flood.Tokens.size() >= kPings; }, 60s));
  FService->SocketServer()->SetBeforeReplyWrite({});
  ticker.stop();
  EXPECT_LT(longestRun, 100) << "replies written in one go";
  ASSERT_EQ(flood.Tokens.size(), kPings);
  for (std::size_t i = 0; i < kPings; ++i)
    ASSERT_EQ(flood.Tokens[i], i + 1) << "in order";
}

namespace {

// The service with a deadline of 300 ms for a request once its first byte has come.
class ServiceDeadlineTest : public ServiceTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.FrameTimeout = 300ms;
    StartService(options);
  }
  bool Answered(TPlainClient& Client) {
    const std::size_t before = Client.Tokens.size();
    Client.SendRequests({TPingRequest{"DA", 1}});
    return Client.WaitReplies(before + 1);
  }
};

std::string LateLine(std::size_t Bytes) {
  return "TSocketServerJUX.ServerSocket1ClientRead: Anfrage nicht innerhalb von 300 ms "
         "vollständig (" +
         std::to_string(Bytes) + " Bytes empfangen), Verbindung geschlossen";
}

}  // namespace

// Five bytes of a header, or a header and most of its payload, and then nothing: reset after the
// deadline, each with a log line. A connection that sends nothing, or that sent whole requests
// long ago, is not inside a request: it stays, however long it lives.
TEST_F(ServiceDeadlineTest, ARequestNotCompleteWithinTheDeadlineClosesItsConnection) {
  TPlainClient idle(FPort);
  TPlainClient before(FPort);
  EXPECT_TRUE(Answered(before));
  FLog.Take();  // its ping
  const TBytes request =
      BuildRequestFrame(RequestIDFromToken(1), TPingRequest{std::string(2000, 'L'), 1});
  TPlainClient header(FPort);
  header.Send(TBytes(request.begin(), request.begin() + 5));
  TPlainClient body(FPort);
  body.Send(TBytes(request.begin(), request.end() - 3));
  EXPECT_TRUE(header.WaitEnded()) << "closed";
  EXPECT_TRUE(body.WaitEnded()) << "closed";
  EXPECT_TRUE(header.WasReset());
  EXPECT_TRUE(body.WasReset());
  std::vector<std::string> lines = FLog.Take();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{LateLine(request.size() - 3), LateLine(5)}));
  EXPECT_TRUE(Answered(idle)) << "a connection that sent nothing stays";
  EXPECT_TRUE(Answered(before)) << "one that sent whole requests before stays";
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 2u);
}

namespace {

// The service with a small budget, against which requests not yet answered count as well.
class ServiceRequestBudgetTest : public ServiceTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.ReplyBudget = kBudget;
    StartService(options);
  }
  static constexpr int64_t kBudget = 1 << 20;
};

}  // namespace

// Twenty clients each stop 4 KB short of a 64 KB request: together they would hold more than the
// budget, so the ones holding most are closed until the rest fit, each with a log line. The
// others finish their requests and are answered.
TEST_F(ServiceRequestBudgetTest, RequestsNotYetAnsweredCountAgainstTheBudget) {
  const TBytes request = BuildRequestFrame(RequestIDFromToken(1),
                                           TPingRequest{std::string(RequestSizeCap - 12, 'R'), 1});
  ASSERT_EQ(request.size(), static_cast<std::size_t>(RequestSizeCap) + 13);
  const std::size_t sent = request.size() - 4096;
  std::vector<std::unique_ptr<TPlainClient>> clients;
  for (int i = 0; i < 20; ++i) {
    clients.push_back(std::make_unique<TPlainClient>(FPort));
    clients.back()->Send(
        TBytes(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(sent)));
  }
  const std::size_t fit = static_cast<std::size_t>(kBudget / static_cast<int64_t>(sent));
  ASSERT_EQ(fit, 17u);
  // Done once every client's bytes are in: those that fit are held, the others closed and
  // logged, in whatever order the service takes the connections.
  std::vector<std::string> lines;
  ASSERT_TRUE(testkit::WaitFor([&] {
    for (std::string& l : FLog.Take())
      lines.push_back(std::move(l));
    return lines.size() >= 20 - fit && FService->SocketServer()->ConnectionCount() == fit &&
           FService->SocketServer()->PendingRequestBytes() >= static_cast<int64_t>(fit * sent);
  })) << "what the service read of them; "
      << lines.size() << " closed";
  EXPECT_LE(FService->SocketServer()->PendingReplyBytes(), kBudget);
  const std::string closed = "TSocketServerJUX.ServerSocket1ClientRead: " + std::to_string(sent) +
                             " Bytes an Anfragen nicht beantwortet, Verbindung geschlossen "
                             "(Antworten und Anfragen aller Verbindungen zusammen über " +
                             std::to_string(kBudget) + " Bytes)";
  for (std::string& l : FLog.Take())
    lines.push_back(std::move(l));
  EXPECT_EQ(lines.size(), 20 - fit);
  ASSERT_TRUE(testkit::WaitFor([&] {
    return std::count_if(clients.begin(), clients.end(), [](auto& c) { return c->Poll(); }) ==
           static_cast<std::ptrdiff_t>(20 - fit);
  })) << "the clients see their connections closed";
  for (const std::string& l : lines)
    EXPECT_EQ(l, closed);
  std::size_t answered = 0;
  for (auto& c : clients) {
    if (c->Poll()) continue;  // closed
    c->Send(TBytes(request.begin() + static_cast<std::ptrdiff_t>(sent), request.end()));
    EXPECT_TRUE(c->WaitReplies(1));
    ++answered;
  }
  EXPECT_EQ(answered, fit);
}

namespace {

// The service with room for three connections.
class ServiceMaxConnectionsTest : public ServiceTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.MaxConnections = 3;
    StartService(options);
  }
};

}  // namespace

// While as many connections are open as allowed, no more are accepted: the ones that come wait
// (the system holds them) and are taken, and answered, as soon as one closes. The spell is
// logged once, however often it fills up again, and its end once, when half are free.
TEST_F(ServiceMaxConnectionsTest, AcceptingWaitsWhileEveryConnectionAllowedIsOpen) {
  std::vector<std::string> lines;  // the lines about accepting
  const auto takeLines = [&] {
    for (std::string& l : FLog.Take())
      if (l.rfind("TSocketServerJUX.ServerSocket1ClientConnect", 0) == 0)
        lines.push_back(std::move(l));
  };
  std::vector<std::unique_ptr<TPlainClient>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<TPlainClient>(FPort));
    open.back()->SendRequests({TPingRequest{"VOLL", 1}});
    ASSERT_TRUE(open.back()->WaitReplies(1));
  }
  TPlainClient fourth(FPort), fifth(FPort);
  fourth.SendRequests({TPingRequest{"VIERTER", 4}});
  fifth.SendRequests({TPingRequest{"FUENFTER", 5}});
  const std::string full =
      "TSocketServerJUX.ServerSocket1ClientConnect: Verbindungen offen: 3, so viele wie die "
      "Deskriptoren erlauben, neue Verbindungen warten";
  ASSERT_TRUE(testkit::WaitFor([&] {
    takeLines();
    return FService->SocketServer()->AcceptPaused() && !lines.empty();
  }));
  EXPECT_EQ(lines, std::vector<std::string>{full});
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 3u);
  EXPECT_TRUE(fourth.Tokens.empty());

  open.erase(open.begin());
  EXPECT_TRUE(fourth.WaitReplies(1)) << "taken once one closed";
  open.erase(open.begin());
  EXPECT_TRUE(fifth.WaitReplies(1));
  TPlainClient sixth(FPort);
  sixth.SendRequests({TPingRequest{"SECHSTER", 6}});
  open.erase(open.begin());
  EXPECT_TRUE(sixth.WaitReplies(1)) << "full again, and taken again";
  takeLines();
  EXPECT_EQ(lines, std::vector<std::string>{full}) << "one line for the spell";
  fourth.Close();
  fifth.Close();
  ASSERT_TRUE(testkit::WaitFor([&] {
    takeLines();
    return lines.size() > 1;
  }));
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          full,
          "TSocketServerJUX.ServerSocket1ClientConnect: Verbindungen werden wieder angenommen"}));
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 1u) << "the sixth is left";
}

namespace {

// The most connections the system lets a listening socket's queue hold (net.core.somaxconn); 0
// when unknown.
int SystemListenQueueMaximum() {
  std::ifstream in("/proc/sys/net/core/somaxconn");
  int most = 0;
  return in >> most ? most : 0;
}

// The service's listening socket on Port (the service runs in this process); -1 when none.
int ListeningSocket(uint16_t Port) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (const dirent* e = ::readdir(dir)) {
    const int fd = std::atoi(e->d_name);
    if (e->d_name[0] != '.' && IntOption(fd, SOL_SOCKET, SO_ACCEPTCONN) == 1 && PortOf(fd) == Port)
      found = fd;
  }
  ::closedir(dir);
  return found;
}

// Client sockets that do not block, closed at the end.
struct TOpenSockets {
  std::vector<int> Fds;
  ~TOpenSockets() {
    for (int fd : Fds)
      ::close(fd);
  }
};

// Count connections to Port, all started at once; the connections the system has made within
// five seconds, without this thread handling any event meanwhile (the service's thread, when the
// service runs in it, takes none of them).
int OpenBurst(uint16_t Port, int Count, TOpenSockets& Clients) {
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(Port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<pollfd> polls;
  for (int i = 0; i < Count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    Clients.Fds.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 &&
        errno != EINPROGRESS)
      break;
    polls.push_back({fd, POLLOUT, 0});
  }
  int made = 0;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (made < Count && std::chrono::steady_clock::now() < until) {
    if (::poll(polls.data(), polls.size(), 100) <= 0) continue;
    for (pollfd& p : polls)
      if (p.fd >= 0 && p.revents != 0) {
        made += IntOption(p.fd, SOL_SOCKET, SO_ERROR) == 0 ? 1 : 0;
        p.fd = -1;
      }
  }
  return made;
}

}  // namespace

// A burst of connections that comes while the service is busy waits in the system's queue, as
// many as the system lets a queue hold, and each is taken and answered once the service is free
// again. One that a full queue dropped would be sent again by its client's system only a second
// later.
TEST_F(ServiceTest, ABurstOfConnectionsWaitsInTheSystemsQueueWhileTheServiceIsBusy) {
  const int most = SystemListenQueueMaximum();
  ASSERT_GT(most, 0) << "net.core.somaxconn";
  const int listener = ListeningSocket(FPort);
  ASSERT_GE(listener, 0) << "the service's listening socket";
  tcp_info info{};
  socklen_t size = sizeof info;
  ASSERT_EQ(::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
  // of a listening socket, the system gives the length of its queue here
  EXPECT_EQ(info.tcpi_sacked, static_cast<uint32_t>(most));

  // This thread, the service's, handles no events until every connection is made: the system
  // alone makes them, as many as the queue holds (with Qt's default queue 51).
  const int burst = std::min(most, 200);
  TOpenSockets clients;
  ASSERT_EQ(OpenBurst(FPort, burst, clients), burst)
      << "connections made while the service handled no events";

  const TBytes ping = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"SCHWALL", 1});
  for (int fd : clients.Fds)
    ASSERT_EQ(::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(ping.size()));
  std::vector<TFrameAssembler> replies(clients.Fds.size(), TFrameAssembler(TFrameKind::Reply));
  std::vector<bool> answered(clients.Fds.size(), false);
  int answers = 0;
  EXPECT_TRUE(testkit::WaitFor([&] {
    for (std::size_t i = 0; i < clients.Fds.size(); ++i) {
      uint8_t buf[4096];
      const ssize_t n = answered[i] ? 0 : ::recv(clients.Fds[i], buf, sizeof buf, 0);
      if (n <= 0) continue;
      replies[i].Feed(std::span<const uint8_t>(buf, static_cast<std::size_t>(n)));
      if (const auto frame = replies[i].Next()) {
        EXPECT_EQ(frame->iError, seOK);
        answered[i] = true;
        ++answers;
      }
    }
    return answers == burst;
  })) << answers
      << " of " << burst << " answered";
}

// A burst waiting in the system's queue is taken a part in each turn of the service's events:
// a connection already open is answered in between, not only once the whole burst is taken.
TEST_F(ServiceTest, AConnectionAlreadyOpenIsAnsweredWhileABurstIsTaken) {
  constexpr int kBurst = 200;
  if (SystemListenQueueMaximum() < kBurst) GTEST_SKIP() << "the system's queue is shorter";
  TPlainClient open(FPort);
  open.SendRequests({TPingRequest{"OFFEN", 1}});
  ASSERT_TRUE(open.WaitReplies(1));
  TOpenSockets burst;
  ASSERT_EQ(OpenBurst(FPort, kBurst, burst), kBurst);
  // sent while the service handles no events: it is there when the burst is
  open.SendSome(BuildRequestFrame(RequestIDFromToken(2), TPingRequest{"OFFEN", 1}));
  std::size_t takenWhenAnswered = 0;
  ASSERT_TRUE(testkit::WaitFor([&] {
    takenWhenAnswered = FService->SocketServer()->ConnectionCount();
    return open.Poll() || open.Tokens.size() == 2;
  }));
  ASSERT_EQ(open.Tokens.size(), 2u);
  EXPECT_LT(takenWhenAnswered, static_cast<std::size_t>(1 + kBurst))
      << "connections taken when the open one was answered";
  EXPECT_TRUE(testkit::WaitFor([&] {
    return FService->SocketServer()->ConnectionCount() == static_cast<std::size_t>(1 + kBurst);
  })) << "the whole burst taken in the end";
}

namespace {

// The service with a small cap per connection, so that a pipeline of list replies is many times
// what a connection may hold (a quarter of it is the high-water mark), and replies that stand
// still for a moment mark a client that does not read.
class ServicePipelineTest : public ServiceTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.ReplyCapPerConnection = kCap;
    options.ReplyStallTimeout = 100ms;
    StartService(options);
    FillRegister(*FService, 100);  // lists of about 21 KB
  }

  static constexpr int64_t kCap = 1 << 20;
};

bool IsCapLine(const std::string& Line) {
  return Line.rfind("TSocketServerJUX.ServerSocket1ClientRead: ", 0) == 0 &&
         Line.find(" Bytes an Antworten vom Client nicht gelesen, Verbindung geschlossen") !=
             std::string::npos;
}

}  // namespace

// 1,000 list requests in one go are some twenty times what the connection may hold: a client that
// reads gets them all, in order, because its requests wait while its replies pile up; one that
// does not read still runs into the cap.
TEST_F(ServicePipelineTest, AReadingClientGetsEveryReplyOfALongPipelineANonReaderMeetsTheCap) {
  constexpr std::size_t kLists = 1000;
  ASSERT_GT(static_cast<int64_t>(kLists * ListReplyBytes(*FService)), 16 * kCap);
  const std::vector<TRequest> lists(kLists, TGetListeRechnerRequest{});

  TPlainClient reader(FPort);
  reader.SendRequests(lists);
  ASSERT_TRUE(
      testkit::WaitFor([&] { return reader.Poll() || reader.Tokens.size() >= kLists; }, 60s));
  ASSERT_EQ(reader.Tokens.size(), kLists) << "not closed";
  for (std::size_t i = 0; i < kLists; ++i)
    ASSERT_EQ(reader.Tokens[i], i + 1) << "in order";
  EXPECT_TRUE(FLog.Take().empty()) << "no connection closed";

  TPlainClient nonReader(FPort, "127.0.0.1", 4096);
  nonReader.SendRequests(lists);
  std::vector<std::string> lines;
  ASSERT_TRUE(testkit::WaitFor([&] {
    for (std::string& l : FLog.Take())
      lines.push_back(std::move(l));
    return !lines.empty();
  })) << "closed at the cap";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(IsCapLine(lines[0])) << lines[0];
  EXPECT_GT(std::stoll(lines[0].substr(lines[0].find(": ") + 2)), kCap);
  EXPECT_TRUE(testkit::WaitFor([&] { return FService->SocketServer()->ConnectionCount() == 1; }))
      << "the reader stays";
}

// Replies that wait for a client hold their bytes once, in the connection's queue: the socket is
// handed a window of them at a time, not all, so that its own buffer (which would add chunks of
// its own around the shared lists) stays small.
TEST_F(ServicePipelineTest, TheSocketsHoldAWindowOfTheRepliesNotAll) {
  // each list another one (a log-on before it), so that no reply shares another's bytes
  std::vector<TRequest> requests;
  for (int k = 0; k < 200; ++k) {
    requests.push_back(TMeldeRechnerRequest{"FENSTER-" + std::to_string(k), 1, true});
    requests.push_back(TGetListeRechnerRequest{});
  }
  const auto listBytes = static_cast<int64_t>(ListReplyBytes(*FService));
  int64_t mostPending = 0, mostInSockets = 0;
  FService->SocketServer()->SetBeforeReplyWrite([&] {
    mostPending = std::max(mostPending, FService->SocketServer()->PendingReplyBytes());
    mostInSockets = std::max(mostInSockets, FService->SocketServer()->SocketBufferedBytes());
  });
  TPlainClient nonReader(FPort, "127.0.0.1", 4096);
  nonReader.SendRequests(requests);
  std::vector<std::string> lines;
  ASSERT_TRUE(testkit::WaitFor([&] {
    for (std::string& l : FLog.Take())
      if (l.rfind("[OK ]", 0) != 0) lines.push_back(std::move(l));
    return !lines.empty();
  })) << "closed at the cap";
  FService->SocketServer()->SetBeforeReplyWrite({});
  EXPECT_TRUE(IsCapLine(lines[0])) << lines[0];
  EXPECT_GT(mostPending, kCap / 2) << "replies piled up";
  EXPECT_LE(mostInSockets, SocketServerWriteWindow + 2 * listBytes);
}

namespace {

// The service whose connections' times (request deadline, stall rule, the close after a broken
// frame) run on the test's clock; a connection may hold 4 MiB (its high-water mark is 1 MiB), all
// together 2 MiB, each shared list counted once.
class ServiceClockTest : public ServiceTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.ReplyCapPerConnection = kCap;
    options.ReplyBudget = kBudget;
    StartService(options);
    FService->SocketServer()->SetClock(FClock);
  }

  // A client with a small receive buffer, whose connection's end in the service keeps little in
  // the system's send buffer: what the client reads beyond some 20 KB has left the service's own
  // buffers while it read.
  std::unique_ptr<TPlainClient> SlowClient() {
    auto client = std::make_unique<TPlainClient>(FPort, "127.0.0.1", 4096);
    const std::size_t open = FService->SocketServer()->ConnectionCount() + 1;
    EXPECT_TRUE(
        testkit::WaitFor([&] { return FService->SocketServer()->ConnectionCount() == open; }));
    const int fd = ServiceSideSocket(FPort, client->LocalPort());
    EXPECT_GE(fd, 0) << "the service's end of the connection";
    const int small = 4096;
    EXPECT_EQ(::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    return client;
  }
  // Reads until Bytes more have come, or Total replies, or the connection has ended.
  static bool ReadStep(TPlainClient& Client, std::size_t Bytes, std::size_t Total) {
    const std::size_t until = Client.Received + Bytes;
    return testkit::WaitFor(
        [&] { return Client.Poll() || Client.Tokens.size() >= Total || Client.Received >= until; });
  }
  TSocketServerJUX& Server() { return *FService->SocketServer(); }

  static constexpr int64_t kCap = 4 << 20;
  static constexpr int64_t kBudget = 2 << 20;
  static constexpr std::size_t kStep = 64 * 1024;  // what a slow client reads between two ticks
  const std::chrono::milliseconds kStall = TjuxAOptions{}.ReplyStallTimeout;
};

// A frame with a broken length (-5) and Tail bytes behind it.
TBytes BrokenFrame(std::size_t Tail) {
  TBytes frame = BuildRequestHeader(RequestIDFromToken(999), smPing, -5);
  frame.insert(frame.end(), Tail, 0x41);
  return frame;
}

std::string BrokenFrameLine() {
  TFrameAssembler probe(TFrameKind::Request);  // the codec's own words for the fault
  probe.Feed(BrokenFrame(0));
  EXPECT_FALSE(probe.Next());
  return "TSocketServerJUX.ServerSocket1ClientRead: " + probe.Error();
}

bool IsNonReaderAfterBrokenFrameLine(const std::string& Line) {
  return IsCapLine(Line) && Line.ends_with(" (nach fehlerhaftem Rahmen)");
}

}  // namespace

// A client that reads slowly but keeps reading, through a small buffer, a pipeline many times what
// its connection may hold: its replies pile up and it is held back again and again, each time for
// longer than replies may stand still, but as its replies keep leaving it is never taken for a
// client that does not read.
TEST_F(ServiceClockTest, ASlowReaderThatKeepsReadingIsNeverClosed) {
  FillRegister(*FService, 100);  // lists of about 21 KB
  // each list another one (a log-on before it), so that the replies waiting count in full
  constexpr std::size_t kLists = 400;
  ASSERT_GT(static_cast<int64_t>(kLists * ListReplyBytes(*FService)), kCap * 3 / 2);
  std::vector<TRequest> requests;
  for (std::size_t k = 0; k < kLists; ++k) {
    requests.push_back(TMeldeRechnerRequest{"LANGSAM-" + std::to_string(k), 1, true});
    requests.push_back(TGetListeRechnerRequest{});
  }
  auto client = SlowClient();
  client->SendRequests(requests);
  int64_t mostPending = 0;
  int ticks = 0;
  while (client->Tokens.size() < requests.size()) {
    ASSERT_TRUE(ReadStep(*client, kStep, requests.size()));
    ASSERT_FALSE(client->Ended()) << "closed after " << ticks << " ticks";
    mostPending = std::max(mostPending, Server().PendingReplyBytes());
    // more than half the stall time: two ticks of one hold-back are more than it
    FClock.Advance(kStall * 3 / 5);
    Server().CheckTimes();
    ++ticks;
  }
  EXPECT_GT(mostPending, SocketServerReplyHighWater / 2) << "its replies piled up";
  ASSERT_EQ(client->Tokens.size(), requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i)
    ASSERT_EQ(client->Tokens[i], i + 1) << "in order";
  for (const std::string& l : FLog.Take())
    EXPECT_EQ(l.rfind("[OK ]", 0), 0u) << "nobody closed: " << l;
  EXPECT_EQ(Server().ConnectionCount(), 1u);
}

// A client that asks for the same list many times and reads nothing, through a small buffer: the
// system's buffer of its connection is fixed, and takes no more than that of its replies; the rest
// waits in the service. Its replies stand still, so it is taken for a client that does not read,
// and the cap closes it, by a reset: the client reads what it had and then the reset, not the end
// of a stream, and the service's system keeps nothing of the connection (left to deliver the
// replies, it would hold them for minutes). What the cap's line counts as not read is what the
// system held as well: with what the client got, it makes whole replies (and what the client's
// system had taken without acknowledging it yet, counted on both sides).
TEST_F(ServiceClockTest, ANonReaderHasTheSystemHoldLittleOfItsRepliesAndIsResetAtTheCap) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  const auto listBytes = static_cast<int64_t>(ListReplyBytes(*FService));
  constexpr std::size_t kLists = 40;
  ASSERT_GT(static_cast<int64_t>(kLists) * listBytes, kCap + listBytes);
  TPlainClient client(FPort, "127.0.0.1", 4096);
  ASSERT_TRUE(testkit::WaitFor([&] { return Server().ConnectionCount() == 1; }));
  const int fd = ServiceSideSocket(FPort, client.LocalPort());
  ASSERT_GE(fd, 0) << "the service's end of the connection";
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_SNDBUF), 2 * SocketServerSendBuffer);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_RCVBUF), 2 * SocketServerReceiveBuffer);

  client.SendRequests(std::vector<TRequest>(kLists, TGetListeRechnerRequest{}));
  // the system takes no more of its replies, though the socket has more for it
  ASSERT_TRUE(testkit::WaitFor([&] { return Server().SocketBufferedBytes() > 0 && !Writable(fd); }))
      << "the system took " << UnacknowledgedBytes(fd) << " bytes";
  const int64_t inSystem = UnacknowledgedBytes(fd);
  EXPECT_GT(inSystem, 0);
  // the system's figure doubled, and a last piece of up to a packet (64 KB on loopback)
  EXPECT_LE(inSystem, 2 * SocketServerSendBuffer + 64 * 1024);
  const std::optional<TSystemSocket> open = ServiceSideInSystem(FPort, client.LocalPort());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->State, 1) << "established";

  // The client's system still acknowledges what it took before its window closed, at its own
  // pace: replies that moved since the last look start the stall anew. They stop moving soon.
  ASSERT_TRUE(testkit::WaitFor([&] {
    FClock.Advance(kStall + 1ms);
    Server().CheckTimes();
    return Server().ConnectionCount() == 0;
  })) << "closed at the cap";
  const std::vector<std::string> lines = FLog.Take();
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_TRUE(IsCapLine(lines[0])) << lines[0];
  const int64_t unread = std::stoll(lines[0].substr(lines[0].find(": ") + 2));
  EXPECT_GT(unread, kCap);
  EXPECT_FALSE(ServiceSideInSystem(FPort, client.LocalPort()))
      << "the system still holds the service's end, state " << open->State;
  EXPECT_TRUE(client.WaitEnded());
  EXPECT_TRUE(client.WasReset()) << "a reset, not the end of the stream";
  EXPECT_LT(client.Received, static_cast<std::size_t>(listBytes)) << "it read nothing";
  const int64_t made = unread + static_cast<int64_t>(client.Received);
  EXPECT_LE(made % listBytes, 2 * 4096) << made << " bytes of replies of " << listBytes;
}

// Clients that ask for lists, read nothing, and then send a broken frame and more behind it: what
// they send after it is dropped as it comes, not kept by the service, and they are reset, each
// with a log line, once their replies have stood still as long as a non-reader's may.
TEST_F(ServiceClockTest, ClientsThatBreakTheirStreamAndReadNothingHoldLittleAndAreClosed) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  constexpr std::size_t kClients = 40;
  constexpr std::size_t kTail = 100 * 1024;  // less than a socket reads at once
  ASSERT_GT(static_cast<int64_t>(kClients * kTail), kBudget);
  std::vector<std::unique_ptr<TPlainClient>> clients;
  std::vector<int> serviceEnds;
  for (std::size_t i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<TPlainClient>(FPort, "127.0.0.1", 4096));
    ASSERT_TRUE(testkit::WaitFor([&] { return Server().ConnectionCount() == i + 1; }));
    serviceEnds.push_back(ServiceSideSocket(FPort, clients.back()->LocalPort()));
    ASSERT_GE(serviceEnds.back(), 0);
  }
  for (auto& c : clients)
    c->SendRequests(std::vector<TRequest>(5, TGetListeRechnerRequest{}));
  for (auto& c : clients)
    c->Send(BrokenFrame(kTail));
  // everything sent has come and been read by the service
  ASSERT_TRUE(testkit::WaitFor([&] {
    for (std::size_t i = 0; i < kClients; ++i)
      if (clients[i]->Unacknowledged() != 0 || Unread(serviceEnds[i]) != 0) return false;
    return true;
  }));
  EXPECT_EQ(Server().SocketReadBytes(), 0) << "bytes behind the broken frames kept";
  EXPECT_LE(Server().PendingReplyBytes() + Server().SocketReadBytes(), kBudget);
  EXPECT_EQ(Server().PendingRequestBytes(), 0);
  EXPECT_EQ(FLog.Take(), std::vector<std::string>(kClients, BrokenFrameLine()));

  FClock.Advance(kStall);
  Server().CheckTimes();
  EXPECT_EQ(Server().ConnectionCount(), kClients) << "closed before the stall time";
  FClock.Advance(1ms);
  Server().CheckTimes();
  EXPECT_EQ(Server().ConnectionCount(), 0u);
  const std::vector<std::string> lines = FLog.Take();
  EXPECT_EQ(lines.size(), kClients);
  for (const std::string& l : lines)
    EXPECT_TRUE(IsNonReaderAfterBrokenFrameLine(l)) << l;
  for (auto& c : clients) {
    EXPECT_TRUE(c->WaitEnded());
    EXPECT_TRUE(c->WasReset()) << "its replies dropped at once";
  }
}

// A client that breaks its stream while many replies wait for it, and reads them slowly: they
// move, so it is not taken for a non-reader, but ten seconds after the broken frame it is reset,
// with a log line, however many are left.
TEST_F(ServiceClockTest, AClientThatBreaksItsStreamIsClosedTenSecondsLaterWhateverIsLeft) {
  FillRegister(*FService, 850);      // lists of about 180 KB
  constexpr std::size_t kLists = 5;  // not enough to hold the connection back
  ASSERT_LT(static_cast<int64_t>(kLists * ListReplyBytes(*FService)), SocketServerReplyHighWater);
  auto client = SlowClient();
  client->SendRequests(std::vector<TRequest>(kLists, TGetListeRechnerRequest{}));
  client->Send(BrokenFrame(20));
  // the broken frame is seen now, on the test's clock
  std::vector<std::string> failed;
  ASSERT_TRUE(testkit::WaitFor([&] {
    for (std::string& l : FLog.Take())
      failed.push_back(std::move(l));
    return !failed.empty();
  }));
  EXPECT_EQ(failed, std::vector<std::string>{BrokenFrameLine()});
  for (const auto tick : {2500ms, 2500ms, 2500ms, 2499ms}) {
    ASSERT_TRUE(ReadStep(*client, kStep, kLists));
    ASSERT_FALSE(client->Ended());
    FClock.Advance(tick);
    Server().CheckTimes();
    ASSERT_EQ(Server().ConnectionCount(), 1u) << "closed before the ten seconds";
  }
  ASSERT_TRUE(ReadStep(*client, kStep, kLists));
  FClock.Advance(1ms);
  Server().CheckTimes();
  EXPECT_EQ(Server().ConnectionCount(), 0u);
  EXPECT_TRUE(client->WaitEnded());
  EXPECT_TRUE(client->WasReset()) << "the replies left dropped at once";
  EXPECT_LT(client->Tokens.size(), kLists) << "replies were left";
  const std::vector<std::string> lines = FLog.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(IsNonReaderAfterBrokenFrameLine(lines[0])) << lines[0];
}

// A client sends list requests, a frame with a broken length and then goes on sending, while it
// reads slowly through a small buffer. The replies made before the broken frame are many times
// what the systems' buffers take: they all arrive whole, and then the end of the stream, though
// the client's bytes keep coming (a close with input unread would reset the connection and drop
// the replies still on their way). The service keeps the connection and drops what still comes
// until everything is acknowledged and a second has passed (on the test's clock).
TEST_F(ServiceTest, RepliesBeforeABrokenFrameArriveWholeThoughTheClientGoesOnSending) {
  FService->SocketServer()->SetClock(FClock);
  FillRegister(*FService, 2000);  // lists of about 430 KB
  TBytes broken = BuildRequestFrame(RequestIDFromToken(99), TPingRequest{"KAPUTT", 1});
  for (std::size_t i = 9; i < 13; ++i)
    broken[i] = 0xFF;  // length -1
  const TBytes more(1024, 0x41);
  constexpr std::size_t kLists = 6;
  TPlainClient client(FPort, "127.0.0.1", 8192);
  client.SendRequests(std::vector<TRequest>(kLists, TGetListeRechnerRequest{}));
  client.Send(broken);
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        client.SendSome(more);
        return client.Poll();
      },
      30s))
      << "the service ends its sending";
  EXPECT_FALSE(client.WasReset()) << "the end of the stream, not a reset";
  std::vector<uint32_t> expected;
  for (uint32_t t = 1; t <= kLists; ++t)
    expected.push_back(t);
  EXPECT_EQ(client.Tokens, expected) << "every reply whole, in order";
  const std::vector<std::string> lines = FLog.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("TSocketServerJUX.ServerSocket1ClientRead: ", 0), 0u) << lines[0];

  // what the client sends now is taken and dropped
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 1u) << "closed before the second";
  client.Send(TBytes(256 * 1024, 0x42));
  EXPECT_TRUE(testkit::WaitFor([&] { return client.Unacknowledged() == 0; }));
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 1u);
  EXPECT_EQ(FService->SocketServer()->PendingRequestBytes(), 0);
  FClock.Advance(999ms);
  FService->SocketServer()->CheckTimes();
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 1u) << "closed before the second";
  FClock.Advance(1ms);
  EXPECT_TRUE(testkit::WaitFor([&] { return FService->SocketServer()->ConnectionCount() == 0; }));
  EXPECT_TRUE(FLog.Take().empty());
}

// A connection that has been answered and waits for its next request holds a few KB, not the
// blocks Qt's socket keeps for reading (16 KiB) and writing (32 KiB) once it has used them: with
// tens of thousands of workstations connected, those would be gigabytes.
TEST_F(ServiceTest, AConnectionBetweenRequestsHoldsAFewKilobytes) {
  if (::mallinfo2().arena == 0) GTEST_SKIP() << "no heap figures (sanitizer build)";
  constexpr std::size_t kConnections = 200;
  std::vector<std::unique_ptr<TPlainClient>> clients;
  while (clients.size() < kConnections) {  // no more at once than the listening queue takes
    for (int i = 0; i < 20; ++i)
      clients.push_back(std::make_unique<TPlainClient>(FPort));
    ASSERT_TRUE(testkit::WaitFor(
        [&] { return FService->SocketServer()->ConnectionCount() == clients.size(); }));
  }
  const std::size_t before = ::mallinfo2().uordblks;
  for (auto& c : clients)
    c->SendRequests({TGetListeRechnerRequest{}});
  for (auto& c : clients)
    ASSERT_TRUE(c->WaitReplies(1));
  testkit::RunEventsFor(50ms);  // what the requests left behind is gone
  const std::size_t after = ::mallinfo2().uordblks;
  const double perConnection =
      (static_cast<double>(after) - static_cast<double>(before)) / kConnections;
  EXPECT_LT(perConnection, 8 * 1024.0) << "bytes of heap per connection";
}
