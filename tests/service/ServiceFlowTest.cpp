// How the service's connections carry their replies and how they are let go: a client that reads
// gets every reply, however slowly it reads and however long its pipeline; a client that reads
// nothing is held back, and reset only when the budget or the systems' share needs what it holds;
// many readers of one list past the budget wait their turn and all finish; a client that ends its
// sending or breaks its stream is answered, counted until its client has acknowledged everything,
// and then closed in order, or reset when it stops making progress; and at the stop, replies on
// their way get a grace to reach clients that read.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/TcpSockets.h"
#include "service/SocketServerJUX.h"
#include "tests/service/PlainClient.h"
#include "tests/service/ServiceTestUtil.h"

using namespace std::chrono_literals;
using svctest::BrokenFrame;
using svctest::BrokenFrameLine;
using svctest::DistinctLists;
using svctest::EndsWith;
using svctest::FillRegister;
using svctest::IntOption;
using svctest::IsNotReadLine;
using svctest::ListReplyBytes;
using svctest::NotReadBytes;
using svctest::ServiceSideInSystem;
using svctest::ServiceSideSocket;
using svctest::ServiceTest;
using svctest::Settled;
using svctest::TPlainClient;
using svctest::TRawClient;
using svctest::Unread;
using svctest::Writable;

// --- ending the sending, and the stop ---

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
      // held back while it reads: what it sent waits unread behind its end
      {"more replies than its connection may pile up",
       std::vector<TRequest>(8, TGetListeRechnerRequest{}),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPlainClient client(FPort, "127.0.0.1", 8192);
    client.SendRequests(c.requests);
    if (!c.tail.empty()) client.Send(c.tail);
    client.EndSending();
    EXPECT_TRUE(client.WaitEnded()) << "the service closes the connection";
    EXPECT_FALSE(client.WasReset()) << "in order, once everything has come";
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

// A client that ends its sending, asks for a list larger than its system takes and reads nothing:
// the service answers, hands its system what it takes and keeps the connection, counted, for as
// long as the client acknowledges something; when it has acknowledged nothing for the stall time,
// the connection is reset with a log line, and the system keeps nothing of it. Closed in order
// before, the system would go on offering the reply to a shut window for minutes, as an orphan
// outside every count.
TEST_F(ServiceTest, AClientThatEndsItsSendingAndReadsNothingIsCountedUntilItIsReset) {
  FService->SocketServer()->SetClock(FClock);
  const auto stall = TjuxAOptions{}.ReplyStallTimeout;
  FillRegister(*FService, 850);  // lists of about 180 KB
  TPlainClient client(FPort, "127.0.0.1", 4096);
  client.SendRequests({TGetListeRechnerRequest{}, TPingRequest{"HALBZU", 1}});
  client.EndSending();
  TSocketServerJUX& server = *FService->SocketServer();
  // the reply is answered and handed over, and what the client's system takes has come
  ASSERT_TRUE(Settled([&] {
    const auto s = ServiceSideInSystem(FPort, client.LocalPort());
    return s ? s->Unsent : -1;
  }));
  const auto held = ServiceSideInSystem(FPort, client.LocalPort());
  ASSERT_TRUE(held);
  EXPECT_EQ(held->State, svctest::kTcpCloseWait) << "the service holds its end";
  EXPECT_GT(held->Unsent, 100000) << "most of the reply waits in the service's system";
  EXPECT_EQ(server.ConnectionCount(), 1u);
  EXPECT_GE(server.SystemHeldBytes(), held->Unsent) << "counted";
  EXPECT_GE(server.PendingReplyBytes(), held->Unsent);

  FClock.Advance(stall - 1ms);
  server.CheckTimes();
  EXPECT_EQ(server.ConnectionCount(), 1u) << "reset before the stall time";
  FClock.Advance(1ms);
  server.CheckTimes();
  EXPECT_EQ(server.ConnectionCount(), 0u);
  std::vector<std::string> lines;
  for (std::string& l : FLog.Take())
    if (l.rfind("[OK ]", 0) != 0) lines.push_back(std::move(l));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(IsNotReadLine(lines[0])) << lines[0];
  EXPECT_TRUE(EndsWith(lines[0], "(Senden vom Client beendet)")) << lines[0];
  EXPECT_GE(NotReadBytes(lines[0]), held->Unsent);
  EXPECT_FALSE(ServiceSideInSystem(FPort, client.LocalPort())) << "nothing left in the system";
  EXPECT_TRUE(client.WaitEnded());
  EXPECT_TRUE(client.WasReset()) << "its reply dropped at once";
}

namespace {

// A client in a thread of its own, so that it reads while the service's thread is busy stopping:
// it sends Requests and reads Step bytes every millisecond until the connection ends.
class TThreadReader {
 public:
  TThreadReader(uint16_t Port, std::vector<TRequest> Requests, std::size_t Step)
      : FThread([this, Port, Requests = std::move(Requests), Step] { Run(Port, Requests, Step); }) {
  }
  ~TThreadReader() { Join(); }
  void Join() {
    if (FThread.joinable()) FThread.join();
  }
  std::atomic<std::size_t> Replies{0};
  std::atomic<bool> Started{false};
  std::atomic<bool> Ended{false};
  std::atomic<bool> Reset{false};

 private:
  void Run(uint16_t Port, const std::vector<TRequest>& Requests, std::size_t Step) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      Ended = true;
      return;
    }
    TBytes all;
    uint32_t token = 1;
    for (const TRequest& r : Requests) {
      const TBytes f = BuildRequestFrame(RequestIDFromToken(token++), r);
      all.insert(all.end(), f.begin(), f.end());
    }
    ::send(fd, all.data(), all.size(), MSG_NOSIGNAL);
    Started = true;
    TFrameAssembler replies(TFrameKind::Reply);
    std::vector<uint8_t> buf(Step);
    for (const auto until = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < until;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
      if (n <= 0) {
        Reset = n < 0 && errno == ECONNRESET;
        break;
      }
      replies.Feed(std::span<const uint8_t>(buf.data(), static_cast<std::size_t>(n)));
      while (replies.Next())
        ++Replies;
      std::this_thread::sleep_for(1ms);
    }
    Ended = true;
    ::close(fd);
  }
  std::thread FThread;
};

}  // namespace

// The service stops while replies are on their way. A client that reads gets all of them within
// the stop's grace and then the end of the stream, as a module's library does (a reset would stop
// its reconnects for good); one that reads nothing is reset when the grace is over, and the system
// keeps nothing of it; one waiting between requests is closed in order at once. No request is
// taken after the stop.
TEST_F(ServiceTest, AtTheStopRepliesOnTheirWayGetAGraceReadersFinishNonReadersAreReset) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  TPlainClient idle(FPort);
  idle.SendRequests({TPingRequest{"STOPP", 1}});
  ASSERT_TRUE(idle.WaitReplies(1));
  TPlainClient nonReader(FPort, "127.0.0.1", 4096);
  nonReader.SendRequests({TGetListeRechnerRequest{}, TGetListeRechnerRequest{},
                          TGetListeRechnerRequest{}, TPingRequest{"STUMM", 2}});
  // two lists, about 360 KB, read 2 KB a millisecond: a fifth of a second, more than the
  // service's system holds at once
  TThreadReader reader(
      FPort, {TGetListeRechnerRequest{}, TGetListeRechnerRequest{}, TPingRequest{"LESER", 3}},
      2048);
  bool readerAnswered = false, nonReaderAnswered = false;
  ASSERT_TRUE(testkit::WaitFor([&] {
    for (const std::string& l : FLog.Take()) {
      readerAnswered |= l.find("LESER") != std::string::npos;
      nonReaderAnswered |= l.find("STUMM") != std::string::npos;
    }
    return readerAnswered && nonReaderAnswered;
  })) << "every request answered";
  ASSERT_LT(reader.Replies.load(), 3u) << "the reader is still reading";
  ASSERT_TRUE(ServiceSideInSystem(FPort, nonReader.LocalPort()));

  const auto t0 = std::chrono::steady_clock::now();
  StopService();
  const auto took = std::chrono::steady_clock::now() - t0;
  reader.Join();
  EXPECT_EQ(reader.Replies.load(), 3u) << "every reply reached the reader";
  EXPECT_FALSE(reader.Reset.load()) << "the end of the stream, not a reset";
  EXPECT_TRUE(idle.WaitEnded());
  EXPECT_FALSE(idle.WasReset()) << "the end of the stream";
  EXPECT_TRUE(nonReader.WaitEnded());
  EXPECT_TRUE(nonReader.WasReset());
  EXPECT_FALSE(ServiceSideInSystem(FPort, nonReader.LocalPort()))
      << "the system still delivers its replies";
  const auto grace = TjuxAOptions{}.StopGrace;
  EXPECT_GE(took, grace - 50ms) << "the non-reader had the grace";
  EXPECT_LT(took, grace + 2s) << "and no more";
}

// The service goes without its stop (its object destroyed while connections are open): a
// connection with replies its client has not taken is reset, so that the system keeps nothing of
// it; one between requests is closed in order.
TEST_F(ServiceTest, WhatIsLeftWhenTheServiceGoesWithoutItsStopIsResetIfRepliesWait) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  TPlainClient idle(FPort);
  idle.SendRequests({TPingRequest{"RUHIG", 1}});
  ASSERT_TRUE(idle.WaitReplies(1));
  TPlainClient nonReader(FPort, "127.0.0.1", 4096);
  nonReader.SendRequests({TGetListeRechnerRequest{}, TGetListeRechnerRequest{}});
  ASSERT_TRUE(Settled([&] { return FService->SocketServer()->PendingReplyBytes(); }));
  ASSERT_TRUE(ServiceSideInSystem(FPort, nonReader.LocalPort()));
  FService->ServiceDestroy();
  FService.reset();
  EXPECT_TRUE(nonReader.WaitEnded());
  EXPECT_TRUE(nonReader.WasReset());
  EXPECT_FALSE(ServiceSideInSystem(FPort, nonReader.LocalPort()))
      << "the system still delivers its replies";
  EXPECT_TRUE(idle.WaitEnded());
  EXPECT_FALSE(idle.WasReset());
}

// --- holding back, the budget and the systems' share ---

namespace {

// The service with a small cap per connection, so that a pipeline of list replies is many times
// what a connection may hold (a quarter of it is the high-water mark), and a short stall time.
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

}  // namespace

// 1,000 list requests in one go are some twenty times what the connection may hold: a client that
// reads gets them all, in order, because its requests wait while its replies pile up. One that
// does not read is held back the same way, for as long as it likes: it holds less than the cap,
// nobody closes it (the budget has room), and the others are served meanwhile.
TEST_F(ServicePipelineTest, AReadingClientGetsEveryReplyOfALongPipelineANonReaderIsHeldBack) {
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
  TSocketServerJUX& server = *FService->SocketServer();
  ASSERT_TRUE(Settled([&] { return server.PendingReplyBytes(); }));
  testkit::RunEventsFor(500ms);  // five stall times
  EXPECT_LT(server.PendingReplyBytes(), kCap) << "held back below the cap";
  EXPECT_GT(server.PendingReplyBytes(), ListReplyBytes(*FService)) << "its replies piled up";
  EXPECT_TRUE(FLog.Take().empty()) << "nobody closed";
  EXPECT_FALSE(nonReader.Poll()) << "still connected";
  auto other = Connect();
  EXPECT_EQ(other->Request(TPingRequest{"ANDERER", 2}).iError, seOK) << "others are served";
  EXPECT_EQ(server.ConnectionCount(), 3u);
}

// Replies that wait for a client that reads nothing stay in the connection's queue: its system is
// handed what it takes, which its buffer bounds, and no more.
TEST_F(ServicePipelineTest, ANonReadersSystemHoldsNoMoreThanItsBuffer) {
  const auto listBytes = static_cast<int64_t>(ListReplyBytes(*FService));
  TSocketServerJUX& server = *FService->SocketServer();
  int64_t mostPending = 0, mostInSystem = 0;
  server.SetBeforeReplyWrite([&] {
    mostPending = std::max(mostPending, server.PendingReplyBytes());
    mostInSystem = std::max(mostInSystem, server.SystemHeldBytes());
  });
  TPlainClient nonReader(FPort, "127.0.0.1", 4096);
  nonReader.SendRequests(DistinctLists("FENSTER", 200));
  ASSERT_TRUE(Settled([&] { return server.PendingReplyBytes(); }));
  server.SetBeforeReplyWrite({});
  const int fd = ServiceSideSocket(FPort, nonReader.LocalPort());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_SNDBUF), 2 * SocketServerSendBuffer);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_RCVBUF), svctest::LeastReceiveBuffer());
  EXPECT_FALSE(Writable(fd)) << "its system takes no more";
  // the system's figure doubled, and a last piece of up to a packet (64 KB on loopback)
  EXPECT_LE(mostInSystem, 2 * SocketServerSendBuffer + 64 * 1024);
  EXPECT_GT(mostPending, kCap / 4) << "replies piled up";
  EXPECT_LE(mostPending, kCap / 4 + listBytes + 2 * SocketServerSendBuffer + 64 * 1024);
  EXPECT_TRUE(FLog.Take().size() < 400u) << "held back: not every request answered";
}

namespace {

// The service whose connections' times (request deadline, stall rule, the close after a broken
// frame) run on the test's clock; a connection may hold 4 MiB (its high-water mark is 1 MiB), all
// together 2 MiB, each shared list counted once, of it 1 MiB in the systems.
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
    return testkit::WaitFor([&] {
      return Client.Poll(until - std::min(until, Client.Received)) ||
             Client.Tokens.size() >= Total || Client.Received >= until;
    });
  }
  TSocketServerJUX& Server() { return *FService->SocketServer(); }

  static constexpr int64_t kCap = 4 << 20;
  static constexpr int64_t kBudget = 2 << 20;
  static constexpr std::size_t kStep = 64 * 1024;  // what a slow client reads between two ticks
  // Small replies and the headers of large ones go to the systems whatever their share.
  static constexpr int64_t kSmallPieces = 16 * 1024;
  const std::chrono::milliseconds kStall = TjuxAOptions{}.ReplyStallTimeout;
  const std::chrono::milliseconds kNotReading = TjuxAOptions{}.NotReadingTimeout;
};

}  // namespace

// A client that reads slowly but keeps reading, through a small buffer, a pipeline many times what
// its connection may hold: its replies pile up and it is held back again and again, and between
// two of its reads more than the stall time passes, as when a client's window opens only now and
// then. It is a client that reads: it is never closed, and gets every reply in order.
TEST_F(ServiceClockTest, ASlowReaderThatKeepsReadingIsNeverClosed) {
  FillRegister(*FService, 100);  // lists of about 21 KB
  // each list another one (a log-on before it), so that the replies waiting count in full
  constexpr std::size_t kLists = 400;
  ASSERT_GT(static_cast<int64_t>(kLists * ListReplyBytes(*FService)), kCap * 3 / 2);
  std::vector<TRequest> requests;
  for (std::size_t k = 0; k < kLists; ++k) {
    requests.push_back(TMeldeRechnerRequest{"LANGSAM-" + std::to_string(k), 1, true});
    requests.emplace_back(std::in_place_type<TGetListeRechnerRequest>);
  }
  auto client = SlowClient();
  client->SendRequests(requests);
  int64_t mostPending = 0;
  int ticks = 0;
  while (client->Tokens.size() < requests.size()) {
    ASSERT_TRUE(ReadStep(*client, kStep, requests.size()));
    ASSERT_FALSE(client->Ended()) << "closed after " << ticks << " ticks";
    mostPending = std::max(mostPending, Server().PendingReplyBytes());
    // longer than the stall time between two of its reads
    FClock.Advance(kStall * 2);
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

// A client that asks for many lists and reads nothing is held back: its system holds what its
// buffer takes, its queue up to the high-water mark, and however long it stands still, it stays
// while the budget has room. A second client, one that reads, comes and asks for more than the
// budget leaves: its requests wait whenever it holds replies past the budget. The one that reads
// nothing is kept for as long as it might be a slow reader whose window opens only now and then
// (the not-reading time, far longer than the stall time); then it is reset (though the reader
// holds more), with a log line, and the reader gets every reply.
TEST_F(ServiceClockTest, OverTheBudgetAClientThatDoesNotReadIsResetNotOneThatReads) {
  // a high-water mark of 512 KiB and a budget of 1 MiB: the reader and the non-reader together
  // hold more than it
  StopService();
  TjuxAOptions options;
  options.ReplyCapPerConnection = 2 << 20;
  options.ReplyBudget = 1 << 20;
  StartService(options);
  Server().SetClock(FClock);
  FillRegister(*FService, 850);  // lists of about 180 KB
  const auto listBytes = static_cast<int64_t>(ListReplyBytes(*FService));

  auto nonReader = SlowClient();  // its system holds little: the systems' share has room
  nonReader->SendRequests(DistinctLists("STUMM", 3));
  ASSERT_TRUE(Settled([&] { return Server().PendingReplyBytes(); }));
  EXPECT_GT(Server().PendingReplyBytes(), 2 * listBytes) << "its lists";
  auto stood = 0ms;  // since the non-reader's last progress
  for (; stood < kNotReading - 2 * kStall; stood += kStall) {
    FClock.Advance(kStall);
    Server().CheckTimes();
  }
  EXPECT_EQ(Server().ConnectionCount(), 1u) << "kept while the budget has room";
  for (const std::string& l : FLog.Take())
    EXPECT_EQ(l.rfind("[OK ]Workst register", 0), 0u) << "its log-ons, nothing else: " << l;

  TPlainClient reader(FPort, "127.0.0.1", 4096);
  const std::vector<TRequest> requests = DistinctLists("LESER", 30);
  int64_t readerMost = 0;  // once it is alone
  Server().SetBeforeReplyWrite([&] {
    if (Server().ConnectionCount() == 1)
      readerMost = std::max(readerMost, Server().PendingReplyBytes());
  });
  reader.SendRequests(requests);
  bool waited = false;  // the reader's requests waited for the budget
  while (reader.Tokens.size() < requests.size()) {
    ASSERT_TRUE(ReadStep(reader, kStep, requests.size()));
    ASSERT_FALSE(reader.Ended()) << "the reader was closed";
    waited |= Server().WaitingForBudget() > 0;
    FClock.Advance(kStall + 1ms);
    stood += kStall + 1ms;
    Server().CheckTimes();
    if (stood < kNotReading) {
      ASSERT_EQ(Server().ConnectionCount(), 2u) << "reset before the not-reading time";
    }
  }
  Server().SetBeforeReplyWrite({});
  EXPECT_TRUE(waited) << "the reader held replies past the budget";
  for (std::size_t i = 0; i < requests.size(); ++i)
    ASSERT_EQ(reader.Tokens[i], i + 1) << "in order";
  std::vector<std::string> lines;
  for (std::string& l : FLog.Take())
    if (l.rfind("[OK ]", 0) != 0) lines.push_back(std::move(l));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(IsNotReadLine(lines[0])) << lines[0];
  EXPECT_TRUE(EndsWith(lines[0], "(wartende Antworten aller Verbindungen zusammen über " +
                                     std::to_string(options.ReplyBudget) + " Bytes)"))
      << lines[0];
  EXPECT_GT(readerMost, NotReadBytes(lines[0])) << "the reader held more than the one reset";
  EXPECT_TRUE(nonReader->WaitEnded());
  EXPECT_TRUE(nonReader->WasReset()) << "its replies dropped at once";
  EXPECT_FALSE(ServiceSideInSystem(FPort, nonReader->LocalPort()));
  EXPECT_EQ(Server().ConnectionCount(), 1u);
}

// A client that ends its sending and reads its replies slowly, with more than half the stall time
// between two of its reads: each read is acknowledged, and what its client acknowledges is
// progress, however long ago bytes last went out. It is kept, gets every reply and then the end
// of the stream.
TEST_F(ServiceClockTest, AClientThatEndsItsSendingAndReadsSlowlyIsKeptWhileItAcknowledges) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  constexpr std::size_t kLists = 5;
  auto client = SlowClient();
  // The service's system holds more than the client reads in a step: bytes rarely go out to a
  // client that has all the others, what it acknowledges is its only sign of progress.
  const int room = 64 * 1024;
  ASSERT_EQ(::setsockopt(ServiceSideSocket(FPort, client->LocalPort()), SOL_SOCKET, SO_SNDBUF,
                         &room, sizeof room),
            0);
  client->SendRequests(std::vector<TRequest>(kLists, TGetListeRechnerRequest{}));
  client->EndSending();
  int steps = 0;
  while (client->Tokens.size() < kLists) {
    ASSERT_TRUE(ReadStep(*client, 16 * 1024, kLists));
    ASSERT_FALSE(client->Ended()) << "closed after " << steps << " steps";
    FClock.Advance(kStall * 3 / 5);
    Server().CheckTimes();
    ++steps;
  }
  EXPECT_GT(steps, 10) << "read slowly";
  EXPECT_TRUE(client->WaitEnded());
  EXPECT_FALSE(client->WasReset()) << "the end of the stream, once it has everything";
  for (const std::string& l : FLog.Take())
    EXPECT_EQ(l.rfind("[OK ]", 0), 0u) << "nobody reset: " << l;
}

// Many clients ask for the same list at once and read it, each through a small buffer, slowly:
// what their systems would hold of it together is more than the budget. The list is held once,
// and the systems are handed no more than their share (half the budget) at a time: the clients
// wait their turn, none is closed, and each gets the list whole.
TEST_F(ServiceClockTest, ReadersOfOneListPastTheBudgetAllGetItWhole) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  const auto listBytes = static_cast<int64_t>(ListReplyBytes(*FService));
  constexpr int kReaders = 30;
  ASSERT_GT(kReaders * listBytes, 2 * kBudget);
  std::vector<std::unique_ptr<TPlainClient>> readers;
  for (int i = 0; i < kReaders; ++i)
    readers.push_back(std::make_unique<TPlainClient>(FPort, "127.0.0.1", 4096));
  ASSERT_TRUE(testkit::WaitFor([&] { return Server().ConnectionCount() == kReaders; }));
  int64_t mostInSystem = 0, mostPending = 0;
  const auto look = [&] {
    mostInSystem = std::max(mostInSystem, Server().SystemHeldBytes());
    mostPending = std::max(mostPending, Server().PendingReplyBytes());
  };
  Server().SetBeforeReplyWrite(look);
  for (auto& r : readers)
    r->SendRequests({TGetListeRechnerRequest{}});
  // each reads 2 KB at a time, in turns, while the service runs
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        look();
        int done = 0;
        for (auto& r : readers) {
          r->Poll(2048);
          done += r->Tokens.size() == 1 || r->Ended() ? 1 : 0;
        }
        return done == kReaders;
      },
      60s));
  Server().SetBeforeReplyWrite({});
  for (auto& r : readers) {
    EXPECT_FALSE(r->Ended()) << "closed";
    EXPECT_EQ(r->Tokens, std::vector<uint32_t>{1});
    EXPECT_EQ(static_cast<int64_t>(r->Received), listBytes);
  }
  EXPECT_TRUE(FLog.Take().empty()) << "nobody closed";
  // small pieces (the replies' headers) go whatever the share
  EXPECT_LE(mostInSystem, kBudget / 2 + kSmallPieces) << "the systems' share";
  EXPECT_LE(mostPending, kBudget + kSmallPieces);
}

// Clients that ask for the same list and read nothing fill the systems' share; more of them, and
// a client that reads, wait for it. Once the first have stood still for the not-reading time,
// they give up the share the waiting ones want, all at once, not a connection a look (a share
// dripped out a few bytes at a time keeps the waiting ones waiting), and the reader gets its list
// whole.
TEST_F(ServiceClockTest, ClientsThatDoNotReadGiveUpTheSystemsShareToThoseWaitingForIt) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  const auto listBytes = static_cast<int64_t>(ListReplyBytes(*FService));
  constexpr int kNonReaders = 8;
  std::vector<std::unique_ptr<TPlainClient>> nonReaders;
  for (int i = 0; i < kNonReaders; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i);
    nonReaders.push_back(std::make_unique<TPlainClient>(FPort, from.c_str(), 4096));
    nonReaders.back()->SendRequests({TGetListeRechnerRequest{}, TGetListeRechnerRequest{}});
  }
  // what their systems took has been acknowledged as far as it goes, and seen so
  ASSERT_TRUE(Settled([&] { return Server().SystemHeldBytes(); }));
  ASSERT_GE(Server().SystemHeldBytes(), kBudget / 2) << "the share is full";
  TPlainClient reader(FPort, "127.0.0.200", 4096);
  reader.SendRequests({TGetListeRechnerRequest{}});
  testkit::RunEventsFor(50ms);
  EXPECT_TRUE(reader.Tokens.empty()) << "the reader waits for the share";
  FClock.Advance(kNotReading - kStall);
  Server().CheckTimes();
  testkit::RunEventsFor(50ms);
  EXPECT_TRUE(reader.Tokens.empty()) << "a share held for less than the not-reading time stays";
  EXPECT_EQ(Server().ConnectionCount(), static_cast<std::size_t>(kNonReaders + 1));
  int looks = 0;
  for (; looks < kNonReaders && reader.Tokens.empty(); ++looks) {
    FClock.Advance(kStall + 1ms);
    Server().CheckTimes();
    // the reader reads what comes meanwhile
    testkit::WaitFor([&] { return reader.Poll() || reader.Tokens.size() == 1; }, 300ms);
    ASSERT_FALSE(reader.Ended());
  }
  EXPECT_EQ(reader.Tokens, std::vector<uint32_t>{1}) << "the reader got its list";
  EXPECT_EQ(static_cast<int64_t>(reader.Received), listBytes);
  EXPECT_EQ(looks, 1) << "the first look past the stall time made all the room that was wanted";
  EXPECT_LE(Server().SystemHeldBytes(), kBudget / 2 + kSmallPieces);
  std::size_t reset = 0;
  for (auto& n : nonReaders) {
    n->Poll();
    reset += n->WasReset() ? 1 : 0;
  }
  EXPECT_GT(reset, 1u) << "more than one gave up its share at that look";
  for (const std::string& l : FLog.Take())
    EXPECT_TRUE(EndsWith(l, "(Antworten im System aller Verbindungen zusammen über " +
                                std::to_string(kBudget / 2) + " Bytes)"))
        << l;
}

// The same list for everyone: its bytes are made once and shared by every reply, so clients that
// ask for it many times and read nothing hold it once, and nobody is closed for it; beside it, each
// connection's system holds a copy of what it took, up to its send buffer. Counted per reply,
// 5 clients x 25 lists of 180 KB would be ten times the budget. When they read, every reply comes.
TEST_F(ServiceClockTest, TheSameListHeldByManyIsCountedOnce) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  const auto listBytes = static_cast<int64_t>(ListReplyBytes(*FService));
  std::vector<std::unique_ptr<TPlainClient>> clients;
  for (int i = 0; i < 5; ++i) {
    clients.push_back(std::make_unique<TPlainClient>(FPort, "127.0.0.1", 4096));
    clients.back()->SendRequests(std::vector<TRequest>(25, TGetListeRechnerRequest{}));
  }
  ASSERT_GT(5 * 25 * listBytes, 10 * kBudget);
  ASSERT_TRUE(Settled([&] { return Server().PendingReplyBytes(); }));
  EXPECT_TRUE(FLog.Take().empty()) << "nobody closed";
  EXPECT_EQ(Server().ConnectionCount(), 5u);
  EXPECT_LT(Server().PendingReplyBytes(),
            listBytes + 5 * (2 * SocketServerSendBuffer + 64 * 1024 + 8 * 1024));
  for (auto& c : clients)
    EXPECT_TRUE(c->WaitReplies(25)) << "every reply comes when the client reads";
}

// Clients that ask for lists, read nothing, and then send a broken frame and more behind it: what
// they send after it is dropped as it comes, not kept by the service. Their replies wait for the
// systems' share; each one whose system has held its replies for the stall time without the client
// acknowledging any is reset, with a log line, and gives its share to the next; ten seconds after
// its broken frame each is gone, however long it waited.
TEST_F(ServiceClockTest, ClientsThatBreakTheirStreamAndReadNothingHoldLittleAndAreClosed) {
  FillRegister(*FService, 850);  // lists of about 180 KB
  constexpr std::size_t kClients = 40;
  constexpr std::size_t kTail = 100 * 1024;  // less than a socket reads at once
  ASSERT_GT(static_cast<int64_t>(kClients * kTail), kBudget);
  std::vector<std::unique_ptr<TPlainClient>> clients;
  std::vector<int> serviceEnds;
  for (std::size_t i = 0; i < kClients; ++i) {
    // each from an address of its own: the lines of one would be summed up after the first
    const std::string from = "127.0.0." + std::to_string(2 + i);
    clients.push_back(std::make_unique<TPlainClient>(FPort, from.c_str(), 4096));
    ASSERT_TRUE(testkit::WaitFor([&] { return Server().ConnectionCount() == i + 1; }));
    serviceEnds.push_back(ServiceSideSocket(FPort, clients.back()->LocalPort()));
    ASSERT_GE(serviceEnds.back(), 0);
  }
  int64_t mostInSystem = 0;
  Server().SetBeforeReplyWrite(
      [&] { mostInSystem = std::max(mostInSystem, Server().SystemHeldBytes()); });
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
  EXPECT_LE(Server().PendingReplyBytes(), kBudget);
  EXPECT_EQ(Server().PendingRequestBytes(), 0);
  EXPECT_EQ(FLog.Take(), std::vector<std::string>(kClients, BrokenFrameLine()));

  FClock.Advance(kStall - 1ms);
  Server().CheckTimes();
  EXPECT_EQ(Server().ConnectionCount(), kClients) << "closed before the stall time";
  std::size_t waves = 0;
  for (auto since = 0ms; Server().ConnectionCount() > 0 && since < 10s; since += kStall / 2) {
    FClock.Advance(kStall / 2);
    Server().CheckTimes();
    ++waves;
  }
  Server().SetBeforeReplyWrite({});
  EXPECT_EQ(Server().ConnectionCount(), 0u) << "all gone ten seconds after the broken frames";
  EXPECT_LE(mostInSystem, kBudget / 2 + kSmallPieces) << "the systems' share";
  const std::vector<std::string> lines = FLog.Take();
  EXPECT_EQ(lines.size(), kClients);
  for (const std::string& l : lines) {
    EXPECT_TRUE(IsNotReadLine(l)) << l;
    EXPECT_TRUE(EndsWith(l, " (nach fehlerhaftem Rahmen)")) << l;
  }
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
  EXPECT_TRUE(IsNotReadLine(lines[0]) && EndsWith(lines[0], " (nach fehlerhaftem Rahmen)"))
      << lines[0];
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
