// The service past its budget and with clients at the edges of reading: a client that holds
// nothing is answered at once while the clients that hold the budget wait (many such clients
// cannot fill it again with lists); a slow reader whose window opens only now and then is never
// taken for one that does not read; a connection that is not read holds little of what its client
// sends, counted, and the end of its client's sending is seen all the same; a peer that answers
// nothing at all is let go, one that keeps answering however slowly it reads is not.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/core/juxDBGlob.h"
#include "platform/system/TcpSockets.h"
#include "service/SocketServerJUX.h"
#include "tests/service/PlainClient.h"
#include "tests/service/ServiceTestUtil.h"
#include "tests/support/TestSockets.h"

using namespace std::chrono_literals;
using svctest::DistinctLists;
using svctest::EndsWith;
using svctest::FillRegister;
using svctest::IntOption;
using svctest::IsNotReadLine;
using svctest::LeastReceiveBuffer;
using svctest::ListReplyBytes;
using svctest::ServiceSideInSystem;
using svctest::ServiceSideSocket;
using svctest::ServiceTest;
using svctest::Settled;
using svctest::TPlainClient;
using svctest::Unread;

namespace {

// The service on the test's clock with a budget of 2 MiB (of it 1 MiB in the systems) and a cap
// of 4 MiB per connection (a high-water mark of 1 MiB), a register whose lists are about 180 KB.
class ServicePressureTest : public ServiceTest {
 protected:
  void SetUp() override { Start({}); }
  void Start(TjuxAOptions Options) {
    Options.ReplyCapPerConnection = 4 << 20;
    Options.ReplyBudget = kBudget;
    StartService(Options);
    Server().SetClock(FClock);
    FillRegister(*FService, 850);
  }
  TSocketServerJUX& Server() { return *FService->SocketServer(); }

  // Clients from 127.0.0.10 and on, each with a small receive buffer, that each ask for Lists
  // lists of their own and read nothing: together they hold the budget.
  std::vector<std::unique_ptr<TPlainClient>> Holders(int Count, int Lists) {
    std::vector<std::unique_ptr<TPlainClient>> holders;
    for (int i = 0; i < Count; ++i) {
      const std::string from = "127.0.0." + std::to_string(10 + i);
      holders.push_back(std::make_unique<TPlainClient>(FPort, from.c_str(), 4096));
      holders.back()->SendRequests(DistinctLists("HALTER" + std::to_string(i), Lists));
    }
    EXPECT_TRUE(Settled([&] { return Server().PendingReplyBytes(); }));
    return holders;
  }

  // The log's lines other than the answered requests'.
  std::vector<std::string> OtherLines() {
    std::vector<std::string> lines;
    for (std::string& l : FLog.Take())
      if (l.rfind("[OK ]", 0) != 0) lines.push_back(std::move(l));
    return lines;
  }

  // A connection that is done and acknowledges nothing: kept until the stall time, then reset
  // with a line.
  void ExpectResetAtTheStallTime() {
    FClock.Advance(kStall - 1ms);
    Server().CheckTimes();
    EXPECT_EQ(Server().ConnectionCount(), 1u) << "reset before the stall time";
    FClock.Advance(1ms);
    Server().CheckTimes();
    EXPECT_EQ(Server().ConnectionCount(), 0u);
    const std::vector<std::string> lines = OtherLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsNotReadLine(lines[0])) << lines[0];
    EXPECT_TRUE(EndsWith(lines[0], "(Senden vom Client beendet)")) << lines[0];
  }

  static constexpr int64_t kBudget = 2 << 20;
  const std::chrono::milliseconds kStall = TjuxAOptions{}.ReplyStallTimeout;
  const std::chrono::milliseconds kNotReading = TjuxAOptions{}.NotReadingTimeout;
};

}  // namespace

// Clients that hold replies fill the budget; their further requests wait. A fresh client that
// holds nothing is answered at once: its ping, and a module's whole round of log-ons and
// keep-alives. A list it asks for past the budget's headroom waits, however many such clients
// ask (they cannot fill the budget again), and comes once the others have read.
TEST_F(ServicePressureTest, PastTheBudgetAClientThatHoldsNothingIsAnsweredTheOthersWait) {
  const auto listBytes = static_cast<int64_t>(ListReplyBytes(*FService));
  auto holders = Holders(4, 8);
  ASSERT_GT(Server().PendingReplyBytes(), kBudget) << "the budget is full";
  ASSERT_GT(Server().WaitingForBudget(), 0u) << "requests wait for it";

  auto fresh = Connect();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(fresh->Request(TPingRequest{"FRISCH", 1}).iError, seOK);
  const uint8_t M = cmlGrundriss, V = cmv2024;
  const std::vector<TRequest> round = {
      TMeldeRechnerRequest{"MODUL", 7, true},  TMeldeModulAnRequest{"MODUL", 7, M, V, true},
      TPingModulIsOkRequest{"MODUL", 7, M, V}, TMeldeModulAnRequest{"MODUL", 7, M, V, false},
      TMeldeModulAbRequest{"MODUL", 7, M, V},  TMeldeRechnerRequest{"MODUL", 7, false}};
  for (const TRequest& r : round)
    EXPECT_EQ(fresh->Request(r).iError, seOK);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s) << "answered at once";

  // lists of their own, asked for past the headroom: they wait
  const int64_t before = Server().PendingReplyBytes();
  std::vector<std::unique_ptr<TPlainClient>> askers;
  for (int i = 0; i < 20; ++i) {
    const std::string from = "127.0.0." + std::to_string(100 + i);
    askers.push_back(std::make_unique<TPlainClient>(FPort, from.c_str()));
    askers.back()->SendRequests(
        {TMeldeRechnerRequest{"FRAGER" + std::to_string(i), 1, true}, TGetListeRechnerRequest{}});
  }
  ASSERT_TRUE(testkit::WaitFor([&] {
    for (auto& a : askers)
      if (a->Poll() || a->Tokens.empty()) return false;
    return true;
  })) << "each one's log-on is answered";
  testkit::RunEventsFor(200ms);
  for (auto& a : askers) {
    a->Poll();
    EXPECT_EQ(a->Tokens, std::vector<uint32_t>{1}) << "its list waits";
  }
  EXPECT_LE(Server().PendingReplyBytes(), before + 20 * 1024) << "they added no list";

  // the holders read: every request is answered, nobody was reset
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        bool all = true;
        for (auto& h : holders)
          all = !h->Poll() && h->Tokens.size() == 16 && all;
        for (auto& a : askers)
          all = !a->Poll() && a->Tokens.size() == 2 && all;
        return all;
      },
      30s));
  for (auto& a : askers)
    EXPECT_GT(static_cast<int64_t>(a->Received), listBytes - 2048) << "a list whole";
  EXPECT_TRUE(OtherLines().empty()) << "nobody reset";
}

// Readers with the system's own (large) receive buffers read their lists slowly: on loopback
// their window opens only once they have read a good part of it, so between two acknowledgements
// more than the stall time passes. Together they hold more than the budget, so their requests
// wait again and again; none of them is taken for a client that does not read, and each gets
// every reply in order.
TEST_F(ServicePressureTest, PastTheBudgetReadersWhoseWindowOpensOnlyNowAndThenAreNotReset) {
  constexpr int kReaders = 3;
  constexpr int kLists = 8;
  std::vector<std::unique_ptr<TPlainClient>> readers;
  std::vector<int> serviceEnds;
  for (int i = 0; i < kReaders; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i);
    readers.push_back(std::make_unique<TPlainClient>(FPort, from.c_str()));
    ASSERT_TRUE(testkit::WaitFor(
        [&] { return Server().ConnectionCount() == static_cast<std::size_t>(i + 1); }));
    serviceEnds.push_back(ServiceSideSocket(FPort, readers.back()->LocalPort()));
    readers.back()->SendRequests(DistinctLists("LANGSAM" + std::to_string(i), kLists));
  }
  ASSERT_TRUE(Settled([&] { return Server().PendingReplyBytes(); }));
  ASSERT_GT(Server().PendingReplyBytes(), kBudget) << "past the budget";
  int stillSteps = 0;  // steps longer than the stall time in which a reader acknowledged nothing
  int waits = 0;       // steps in which requests waited for the budget
  std::vector<int64_t> unacknowledged(kReaders, -1);
  for (int step = 0; step < 400; ++step) {
    bool done = true;
    for (int i = 0; i < kReaders; ++i) {
      TPlainClient& r = *readers[static_cast<std::size_t>(i)];
      ASSERT_FALSE(r.Poll(16 * 1024)) << "reader " << i << " was closed at step " << step;
      done = done && r.Tokens.size() == 2 * kLists;
      const int64_t now = UnacknowledgedBytes(serviceEnds[static_cast<std::size_t>(i)]);
      stillSteps += now > 0 && now == unacknowledged[static_cast<std::size_t>(i)] ? 1 : 0;
      unacknowledged[static_cast<std::size_t>(i)] = now;
    }
    if (done) break;
    waits += Server().WaitingForBudget() > 0 ? 1 : 0;
    testkit::RunEventsFor(5ms);
    FClock.Advance(kStall + 1s);
    Server().CheckTimes();
  }
  EXPECT_GT(stillSteps, 0) << "a reader's window stayed shut longer than the stall time";
  EXPECT_GT(waits, 0) << "the budget held requests back";
  for (auto& r : readers) {
    ASSERT_EQ(r->Tokens.size(), 2u * kLists);
    for (std::size_t t = 0; t < r->Tokens.size(); ++t)
      EXPECT_EQ(r->Tokens[t], t + 1) << "in order";
  }
  EXPECT_TRUE(OtherLines().empty()) << "nobody reset";
}

// A client held back (its replies pile up and it reads nothing) keeps sending requests: the
// service does not read them, and what its least receive buffer holds of them is all the
// service's system holds; the rest waits in the client's own system. What the
// service's system holds is counted as the connection's. Once the client reads, every request is
// answered, in order.
TEST_F(ServicePressureTest, AConnectionNotReadHoldsLittleOfWhatItsClientSendsAndCountsIt) {
  TPlainClient client(FPort, "127.0.0.2", 4096);
  ASSERT_TRUE(testkit::WaitFor([&] { return Server().ConnectionCount() == 1; }));
  const int fd = ServiceSideSocket(FPort, client.LocalPort());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_RCVBUF), LeastReceiveBuffer()) << "the system's least";
  client.SendRequests(DistinctLists("DRAENGLER", 8));
  ASSERT_TRUE(Settled([&] { return Server().PendingReplyBytes(); }));
  // small requests as long as its system takes them (its send buffer kept small, so that it
  // fills); requests the service answers without a log line
  const int sendBuffer = 64 * 1024;
  ASSERT_EQ(::setsockopt(client.Fd(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
  const std::vector<TRequest> pings(20000, TGetDataFromRechnerRequest{"NIEMAND", 1});
  TBytes all;
  uint32_t token = 17;
  for (const TRequest& p : pings) {
    const TBytes f = BuildRequestFrame(RequestIDFromToken(token++), p);
    all.insert(all.end(), f.begin(), f.end());
  }
  std::size_t sent = 0;
  const auto sendSome = [&] {
    const ssize_t n =
        ::send(client.Fd(), all.data() + sent, all.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent += static_cast<std::size_t>(n);
  };
  for (int i = 0; i < 100 && sent < all.size(); ++i) {
    sendSome();
    testkit::RunEventsFor(5ms);
  }
  ASSERT_LT(sent, all.size()) << "the client's system holds the rest";
  EXPECT_GT(client.Unacknowledged(), 16 * 1024) << "they wait in the client's system";
  const int unread = Unread(fd);
  // what its receive buffer holds in the system (it was 128 KiB, and grew to megabytes when left
  // to itself)
  EXPECT_LE(unread, LeastReceiveBuffer()) << "the service's system holds little of them";
  // counted, with the request waiting for its turn and what was read behind it
  Server().CheckTimes();
  EXPECT_GE(Server().PendingRequestBytes(), unread) << "counted";
  EXPECT_LE(Server().PendingRequestBytes(), unread + LeastReceiveBuffer());

  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        if (sent < all.size()) sendSome();
        return client.Poll() || client.Tokens.size() == 16 + pings.size();
      },
      30s));
  ASSERT_EQ(client.Tokens.size(), 16 + pings.size()) << "every request answered";
  for (std::size_t t = 0; t < client.Tokens.size(); ++t)
    ASSERT_EQ(client.Tokens[t], t + 1) << "in order";
  EXPECT_EQ(Server().PendingRequestBytes(), 0);
  EXPECT_TRUE(OtherLines().empty());
}

// The least receive buffer holds from a connection's first segment on: a request of the largest
// size, sent in one write once the service has taken the connection, comes in without the client's
// system having to send anything twice (a buffer cut below the window offered at the start drops
// what comes, and the client's system retries after its time-outs).
TEST_F(ServicePressureTest, ARequestOfTheLargestSizeComesInWithoutRetransmissions) {
  for (int i = 0; i < 3; ++i) {
    TPlainClient client(FPort, "127.0.0.2");
    ASSERT_TRUE(testkit::WaitFor([&] { return Server().ConnectionCount() == 1; })) << "taken";
    client.SendRequests({TPingRequest{std::string(RequestSizeCap - 12, 'G'), 1}});
    ASSERT_TRUE(client.WaitReplies(1));
    tcp_info info{};
    socklen_t n = sizeof info;
    ASSERT_EQ(::getsockopt(client.Fd(), IPPROTO_TCP, TCP_INFO, &info, &n), 0);
    EXPECT_EQ(info.tcpi_total_retrans, 0u) << "connection " << i;
    client.Close();
    ASSERT_TRUE(testkit::WaitFor([&] { return Server().ConnectionCount() == 0; }));
  }
}

// A client held back ends its sending and reads nothing: the service sees the end without reading
// its requests, and lets the connection go as any that is done: reset once it has acknowledged
// nothing for the stall time, with a log line.
TEST_F(ServicePressureTest, AHeldBackClientThatEndsItsSendingIsLetGoLikeAnyOther) {
  TPlainClient client(FPort, "127.0.0.2", 4096);
  client.SendRequests(DistinctLists("HALBZU", 20));
  ASSERT_TRUE(Settled([&] { return Server().PendingReplyBytes(); }));
  EXPECT_GT(Server().PendingReplyBytes(), SocketServerReplyHighWater) << "held back";
  client.EndSending();
  ASSERT_TRUE(testkit::WaitFor([&] {
    const auto s = ServiceSideInSystem(FPort, client.LocalPort());
    return s && s->State == svctest::kTcpCloseWait;
  }));
  testkit::RunEventsFor(50ms);  // the service's turn to see it
  ExpectResetAtTheStallTime();
  EXPECT_TRUE(client.WaitEnded());
  EXPECT_TRUE(client.WasReset());
  EXPECT_FALSE(ServiceSideInSystem(FPort, client.LocalPort())) << "nothing left in the system";
}

// A client that had every reply acknowledged long ago asks for a list, ends its sending and then
// answers nothing at all: the stall time runs from the moment the reply is on its way, not from
// its progress before.
TEST_F(ServicePressureTest, TheStallRunsFromTheReplyOnItsWayToAClientThatHadAllTheOthers) {
  TPlainClient client(FPort, "127.0.0.2", 4096);
  client.SendRequests({TPingRequest{"WARTET", 1}});
  ASSERT_TRUE(client.WaitReplies(1));
  ASSERT_TRUE(testkit::WaitFor([&] {
    const auto s = ServiceSideInSystem(FPort, client.LocalPort());
    return s && s->Unsent == 0;
  })) << "the reply acknowledged";
  Server().CheckTimes();  // the service asks: its client has everything
  FClock.Advance(1h);
  ASSERT_TRUE(testkit::DropEverythingComingTo(client.Fd()));
  client.SendRequests({TGetListeRechnerRequest{}});
  client.EndSending();
  ASSERT_TRUE(testkit::WaitFor([&] {
    const auto s = ServiceSideInSystem(FPort, client.LocalPort());
    return s && s->State == svctest::kTcpCloseWait && s->Unsent > 0;
  })) << "the reply on its way, the end of the sending with the service's system";
  testkit::RunEventsFor(50ms);  // the service's turn to see the end
  ExpectResetAtTheStallTime();
}

namespace {

// The service that takes a peer for vanished once its system has answered nothing for a second,
// and probes a peer silent between requests after a second, twice, a second apart.
class ServiceSilenceTest : public ServicePressureTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.PeerSilenceTimeout = kSilence;
    options.KeepAlive = {1, 1, 2};
    Start(options);
  }
  static constexpr std::chrono::milliseconds kSilence{1000};
};

}  // namespace

// Two clients read lists through small windows. One goes on reading, slowly; the other vanishes
// (its system answers nothing any more). The one that vanished is reset once its system has
// answered nothing for the silence time, with a log line, and the system keeps nothing of it;
// the slow reader, whose system answers every probe of its window, is never cut, by the service
// or by the system, and gets every reply.
TEST_F(ServiceSilenceTest, APeerThatAnswersNothingIsResetOneThatReadsSlowlyIsNot) {
  TPlainClient reader(FPort, "127.0.0.2", 4096);
  TPlainClient vanishing(FPort, "127.0.0.3", 4096);
  reader.SendRequests(std::vector<TRequest>(3, TGetListeRechnerRequest{}));
  vanishing.SendRequests(std::vector<TRequest>(3, TGetListeRechnerRequest{}));
  ASSERT_TRUE(testkit::WaitFor([&] {
    vanishing.Poll(1024);
    return vanishing.Received >= 16 * 1024;
  }));
  ASSERT_TRUE(testkit::DropEverythingComingTo(vanishing.Fd()));
  // the service's count sees no progress for long; the system says the peer answered lately
  FClock.Advance(2 * kSilence);
  Server().CheckTimes();
  EXPECT_EQ(Server().ConnectionCount(), 2u) << "reset before its system was silent that long";
  const auto vanished = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration tookToGo{};
  for (auto until = vanished + 5 * kSilence; std::chrono::steady_clock::now() < until;) {
    ASSERT_FALSE(reader.Poll(1024)) << "the slow reader was cut";
    testkit::RunEventsFor(100ms);
    FClock.Advance(100ms);
    Server().CheckTimes();
    if (Server().ConnectionCount() == 1 && tookToGo == std::chrono::steady_clock::duration{})
      tookToGo = std::chrono::steady_clock::now() - vanished;
  }
  EXPECT_EQ(Server().ConnectionCount(), 1u) << "the vanished peer let go";
  // counted from its last answer, as its system says, not from when the service last asked
  EXPECT_GE(tookToGo, kSilence);
  EXPECT_LT(tookToGo, kSilence * 3 / 2);
  EXPECT_FALSE(ServiceSideInSystem(FPort, vanishing.LocalPort())) << "nothing left in the system";
  const std::vector<std::string> lines = OtherLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("TSocketServerJUX.ServerSocket1ClientRead: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" Bytes an Antworten unterwegs, Gegenstelle antwortet seit "),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(EndsWith(lines[0], " s nicht, Verbindung geschlossen")) << lines[0];
  ASSERT_TRUE(reader.WaitReplies(3)) << "the reader gets everything";
}

// A client silent between requests whose system then answers nothing: the system's probes go
// unanswered, it gives the connection up, and the service lets it go.
TEST_F(ServiceSilenceTest, APeerThatVanishedBetweenRequestsIsGivenUpByTheProbes) {
  TPlainClient client(FPort, "127.0.0.2");
  client.SendRequests({TPingRequest{"WEG", 1}});
  ASSERT_TRUE(client.WaitReplies(1));
  ASSERT_TRUE(testkit::DropEverythingComingTo(client.Fd()));
  EXPECT_TRUE(testkit::WaitFor([&] { return Server().ConnectionCount() == 0; }, 15s));
}
