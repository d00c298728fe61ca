// The service's connections under load and attack: connections from one address are capped and
// their refusals summed up in the log, accepted sockets probe a silent peer, the register lock is
// not held while replies are written, a pipeline is answered in turns, a request must come within
// its deadline, all connections together stay within the descriptors (and one that died in the
// system's queue is counted nowhere), a burst of connections waits in the system's queue and is
// taken a part at a time, and a connection between requests holds little.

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
#include "tests/service/PlainClient.h"
#include "tests/service/ServiceTestUtil.h"

using namespace std::chrono_literals;
using svctest::IntOption;
using svctest::PortOf;
using svctest::ServiceSideSocket;
using svctest::ServiceTest;
using svctest::TPlainClient;
using svctest::TRawClient;

TEST_F(ServiceTest, AcceptedSocketsProbeASilentPeerWithinMinutes) {
  auto client = Connect();
  ASSERT_EQ(client->Request(TGetListeRechnerRequest{}).iError, seOK);  // accepted by now
  const int fd = ServiceSideSocket(FPort, client->Socket().localPort());
  ASSERT_GE(fd, 0) << "the service's end of the connection";
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  const int idle = IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE);
  const int interval = IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL);
  const int count = IntOption(fd, IPPROTO_TCP, TCP_KEEPCNT);
  ASSERT_GT(idle, 0);
  ASSERT_GT(interval, 0);
  ASSERT_GT(count, 0);
  // the system's defaults would take more than two hours
  EXPECT_LE(idle + interval * count, 300)
      << idle << " s idle, " << count << " probes every " << interval << " s";
  // The system's own time-out for unacknowledged bytes stays off: it would also cut a client
  // that answers every probe but opens its window only now and then (a slow reader). A peer
  // that vanished with replies on their way is the service's to notice.
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 0);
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

// One connection more than the cap from an address is closed at once. The first such refusal is
// logged; the ones that follow are summed up a minute later in one line, so that a flood from one
// address does not push the log's history out; after a quiet minute the next is logged at once;
// what is counted when the service stops is written at the stop.
TEST_F(ServiceCapTest, OneConnectionMoreFromAnAddressIsClosedAtOnce) {
  FService->SocketServer()->SetClock(FClock);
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

  // more refusals within the minute: closed, not logged one by one
  for (int i = 0; i < 5; ++i) {
    TPlainClient more(FPort);
    EXPECT_TRUE(more.WaitEnded()) << "refused " << i;
  }
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{});
  FClock.Advance(59s);
  FService->SocketServer()->CheckTimes();
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{}) << "summed up after a minute";
  FClock.Advance(1s);
  FService->SocketServer()->CheckTimes();
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{
                             "TSocketServerJUX.ServerSocket1ClientConnect: 5 weitere Meldungen "
                             "dieser Art für Verbindungen von 127.0.0.1 seit der letzten (zu viele "
                             "Verbindungen von einer Adresse)"});
  FClock.Advance(60s);  // a quiet minute
  FService->SocketServer()->CheckTimes();
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{});

  clients.pop_back();  // one of the three goes
  ASSERT_TRUE(testkit::WaitFor([&] { return Connections() == 3; }));
  TPlainClient again(FPort);
  EXPECT_TRUE(Answered(again)) << "room again for one from 127.0.0.1";
  TPlainClient over2(FPort);
  EXPECT_TRUE(over2.WaitEnded()) << "and no more";
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{refused}) << "logged at once again";

  // what was counted when the service stops is written then, not lost
  for (int i = 0; i < 2; ++i) {
    TPlainClient more(FPort);
    EXPECT_TRUE(more.WaitEnded()) << "refused " << i;
  }
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{});
  StopService();
  EXPECT_EQ(FLog.Take(), (std::vector<std::string>{
                             "TSocketServerJUX.ServerSocket1ClientConnect: 2 weitere Meldungen "
                             "dieser Art für Verbindungen von 127.0.0.1 seit der letzten (zu viele "
                             "Verbindungen von einer Adresse)",
                             "Dienst gestoppt."}));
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
  // from two addresses: the lines of one would be summed up after the first
  TPlainClient header(FPort, "127.0.0.2");
  header.Send(TBytes(request.begin(), request.begin() + 5));
  TPlainClient body(FPort, "127.0.0.3");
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
// budget. Once their requests have not come on for the stall time (a request comes a window at a
// time), the ones holding most are closed until the rest fit, each with a log line. The others
// finish their requests and are answered.
TEST_F(ServiceRequestBudgetTest, RequestsNotYetAnsweredCountAgainstTheBudget) {
  FService->SocketServer()->SetClock(FClock);
  const TBytes request = BuildRequestFrame(RequestIDFromToken(1),
                                           TPingRequest{std::string(RequestSizeCap - 12, 'R'), 1});
  ASSERT_EQ(request.size(), static_cast<std::size_t>(RequestSizeCap) + 13);
  const std::size_t sent = request.size() - 4096;
  std::vector<std::unique_ptr<TPlainClient>> clients;
  for (int i = 0; i < 20; ++i) {
    // each from an address of its own: the lines of one would be summed up after the first
    const std::string from = "127.0.0." + std::to_string(2 + i);
    clients.push_back(std::make_unique<TPlainClient>(FPort, from.c_str()));
    clients.back()->Send(
        TBytes(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(sent)));
  }
  const std::size_t fit = static_cast<std::size_t>(kBudget / static_cast<int64_t>(sent));
  ASSERT_EQ(fit, 17u);
  ASSERT_TRUE(testkit::WaitFor([&] {
    return FService->SocketServer()->PendingRequestBytes() >= static_cast<int64_t>(20 * sent);
  })) << "every client's bytes are in";
  FService->SocketServer()->CheckTimes();
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 20u) << "closed while its bytes came";
  FClock.Advance(TjuxAOptions{}.ReplyStallTimeout);
  FService->SocketServer()->CheckTimes();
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

// Connections that come while the service is full and end again before it takes them (closed, or
// reset) wait in the system's queue all the same: once there is room they are taken and let go,
// counted nowhere, and the service takes a fresh client. Were one left as an entry, the service
// would stay full.
TEST_F(ServiceMaxConnectionsTest, ConnectionsThatEndedWhileTheServiceWasFullAreCountedNowhere) {
  std::vector<std::unique_ptr<TPlainClient>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<TPlainClient>(FPort));
    open.back()->SendRequests({TPingRequest{"VOLL", 1}});
    ASSERT_TRUE(open.back()->WaitReplies(1));
  }
  ASSERT_TRUE(testkit::WaitFor([&] { return FService->SocketServer()->AcceptPaused(); }));
  for (int i = 0; i < 6; ++i) {
    TPlainClient gone(FPort);
    gone.SendRequests({TPingRequest{"WEG", 1}});
    testkit::RunEventsFor(10ms);
    if (i % 2 == 0)
      gone.Reset();
    else
      gone.Close();
  }
  EXPECT_EQ(FService->SocketServer()->ConnectionCount(), 3u);
  open.clear();
  ASSERT_TRUE(testkit::WaitFor([&] { return FService->SocketServer()->ConnectionCount() == 0; }))
      << "the ended ones leave no entry";
  TPlainClient fresh(FPort);
  fresh.SendRequests({TPingRequest{"NEU", 1}});
  EXPECT_TRUE(fresh.WaitReplies(1)) << "a fresh client is taken and answered";
  EXPECT_FALSE(FService->SocketServer()->AcceptPaused());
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
