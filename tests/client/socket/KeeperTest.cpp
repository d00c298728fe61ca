#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

#include "client/lib/HilfObj.h"
#include "client/socket/SocketClientJUX.h"
#include "tests/client/socket/ClientTestSupport.h"
#include "tests/support/CaptureSink.h"

using namespace clienttest;

namespace {

// Ping and retry intervals far apart, so that a test sees which of them the timer runs with.
TClientTimings KeeperTimings() {
  TClientTimings t = SmallTimings();
  t.iPingMs = 400;
  t.iRetryMs = 60;
  return t;
}

// A keeper with its client, wired as the library wires them.
class KeeperTest : public FakeServiceTest {
 protected:
  void SetUp() override {
    FakeServiceTest::SetUp();
    ClearCapturedReports();
  }
  void TearDown() override {
    if (Hilf) Hilf->FClientSocket = nullptr;
    Client.reset();
    Hilf.reset();
    FakeServiceTest::TearDown();
  }

  void Make(const TClientTimings& Timings = KeeperTimings()) {
    Hilf = std::make_unique<THilfObj>(
        [this](TModulPingItem& Item) {
          ++KeepAlives;
          Item.bOK = Client && Client->PingModulIsOk(Item.sRechnerName,
                                                     HandleFromWindowHandle(Item.ApplHandle),
                                                     Item.iModul, Item.iVersion);
        },
        Timings);
    Hilf->FsComputerName = "ws-keeper";
    Hilf->FApplHandle = 4000000000u;
    Client = std::make_unique<TSocketClientJUX>(Hilf.get(), Timings);
    Hilf->FClientSocket = Client.get();
    Hilf->FReport = Rec.Report();
    Rec.Attach(*Client);
  }

  // Kinds of the requests the fake got, in order: 'P' ping, 'K' module keep-alive, '?' other.
  std::string Sequence() const {
    std::string s;
    for (const auto& in : Fake->Requests)
      s += in.iID == smPing ? 'P' : in.iID == smPingModulIsOk ? 'K' : '?';
    return s;
  }

  std::unique_ptr<THilfObj> Hilf;
  std::unique_ptr<TSocketClientJUX> Client;
  TRecorder Rec;
  int KeepAlives = 0;
};

TEST_F(KeeperTest, RefusedServiceIsRetriedAndReported) {
  const auto refusing = RefusingPort();
  ::setenv("JUX_ADMIN_PORT", std::to_string(refusing.Port()).c_str(), 1);
  Make();
  EXPECT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));  // true without a connection too
  const std::string attempt = "Versuche zu verbinden mit:  \\\\127.0.0.1";
  ASSERT_NE(Rec.Find(attempt), nullptr);
  EXPECT_FALSE(Rec.Find(attempt)->bError);
  // the ticks go on trying
  ASSERT_TRUE(WaitFor([&] { return Rec.Count(attempt) >= 3; }));
  EXPECT_EQ(Hilf->TimerInterval(), KeeperTimings().iRetryMs) << "a failed connect: retry interval";
  const auto* error =
      Rec.Find("Client Error:  10061  Server nicht gefunden, oder Verbindung nicht akzeptiert!");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->bError);
  EXPECT_FALSE(Hilf->FPing.bOK);
  EXPECT_TRUE(Hilf->TimerEnabled());
  EXPECT_EQ(Hilf->FsAkt_Host, "\\\\127.0.0.1");
  EXPECT_EQ(Client->Host(), "127.0.0.1");
}

TEST_F(KeeperTest, ConnectPingsAndEveryTickKeepsTheModulesAlive) {
  Make();
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_TRUE(Client->Active());
  EXPECT_NE(Rec.Find("Versuche zu verbinden mit:  \\\\127.0.0.1"), nullptr);
  // the tick right after the connect pinged with the computer name and the library's handle
  ASSERT_FALSE(Fake->RequestsOf<TPingRequest>().empty());
  EXPECT_EQ(Fake->RequestsOf<TPingRequest>().front(),
            (TPingRequest{"ws-keeper", HandleFromWindowHandle(4000000000u)}));
  EXPECT_TRUE(Hilf->FPing.bOK);
  EXPECT_EQ(Hilf->FPing.V3, 3u);
  EXPECT_TRUE(WaitFor([&] { return Rec.Find("Verbunden mit:  \\\\127.0.0.1") != nullptr; }));

  TModulPingItem* item = Hilf->AddModulPingItem("ws-keeper", 77, 12, 3);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->bOK);  // kept alive at once
  const std::size_t added = Fake->Requests.size();
  ASSERT_TRUE(WaitFor([&] { return Fake->RequestsOf<TPingRequest>().size() >= 4; }));
  Hilf->SetTimerEnabled(false);
  WaitFor([&] { return Fake->Requests.size() > added && Sequence().back() == 'K'; }, 2s);

  // after the item came: every ping is followed by the item's keep-alive
  const std::string after = Sequence().substr(added);
  ASSERT_GE(after.size(), 4u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != 'P') continue;
    ASSERT_LT(i + 1, after.size()) << after;
    EXPECT_EQ(after[i + 1], 'K') << after;
  }
  for (const auto& k : Fake->RequestsOf<TPingModulIsOkRequest>())
    EXPECT_EQ(k, (TPingModulIsOkRequest{"ws-keeper", 77, 12, 3}));
  EXPECT_GE(Rec.Starts, 2);
}

TEST_F(KeeperTest, AddingTheSameModuleTwiceGivesOneItemAndOneKeepAlive) {
  Make();
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  Hilf->SetTimerEnabled(false);  // no ticks in between
  const int before = KeepAlives;
  TModulPingItem* first = Hilf->AddModulPingItem("ws", 1, 5, 2);
  TModulPingItem* second = Hilf->AddModulPingItem("ws", 1, 5, 2);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Hilf->Items().size(), 1u);
  EXPECT_EQ(KeepAlives - before, 1);
  EXPECT_EQ(Fake->RequestsOf<TPingModulIsOkRequest>().size(), 1u);
  // another name (case counts), handle, module or version is another item
  EXPECT_NE(Hilf->AddModulPingItem("WS", 1, 5, 2), first);
  EXPECT_NE(Hilf->AddModulPingItem("ws", 2, 5, 2), first);
  EXPECT_NE(Hilf->AddModulPingItem("ws", 1, 6, 2), first);
  EXPECT_NE(Hilf->AddModulPingItem("ws", 1, 5, 3), first);
  EXPECT_EQ(Hilf->Items().size(), 5u);
  EXPECT_EQ(Hilf->GetModulPingItem("ws", 1, 5, 2), first);
  EXPECT_EQ(Hilf->GetModulPingItem("ws", 9, 5, 2), nullptr);
}

TEST_F(KeeperTest, ReconnectsAfterThePeerClosed) {
  Make();
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_TRUE(Client->Active());
  const int startsBefore = Rec.Starts;
  Fake->CloseConnections();
  ASSERT_TRUE(WaitFor([&] { return !Client->Active(); }));
  // the ticks bring the connection back to the same host and ping again
  ASSERT_TRUE(WaitFor([&] { return Fake->Connections >= 2 && Client->Active(); }));
  EXPECT_TRUE(WaitFor([&] { return Rec.Starts > startsBefore && Hilf->FPing.bOK; }));
  EXPECT_GE(Rec.Count("Versuche zu verbinden mit:  \\\\127.0.0.1"), 2);
  EXPECT_EQ(Rec.CountPrefix("Client Error:"), 0);
  EXPECT_GE(Rec.Stops, 1);
}

// The last ping belongs to the connection a new connect closes: while the new one is being made
// (up to the connect wait when its host does not answer at all) nothing says it is up.
TEST_F(KeeperTest, ANewConnectForgetsTheLastPing) {
  Make();
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_TRUE(Hilf->FPing.bOK);
  Hilf->SetTimerEnabled(false);
  std::optional<bool> duringTheWait;
  QTimer::singleShot(0, [&] { duringTheWait = Hilf->FPing.bOK; });
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_TRUE(duringTheWait.has_value()) << "the connect waited in an event loop";
  EXPECT_FALSE(*duringTheWait);
  EXPECT_TRUE(Hilf->FPing.bOK) << "the new connection answered its first ping";
}

TEST_F(KeeperTest, FailedPingClearsThePingStateAndStopsTheClient) {
  Make();
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_TRUE(Hilf->FPing.bOK);
  Hilf->SetTimerEnabled(false);
  Fake->Result = seNotOK;
  Hilf->TimerTimeOutTimer();
  EXPECT_FALSE(Hilf->FPing.bOK);
  EXPECT_FALSE(Client->Active());
  EXPECT_EQ(Hilf->TimerInterval(), KeeperTimings().iPingMs)
      << "the reconnecting waits a ping interval";
  EXPECT_TRUE(Hilf->TimerEnabled());
  EXPECT_NE(Rec.Find("Verbindung wird beendet."), nullptr);
}

// While connected, the timer runs with the ping interval; while the service cannot be reached,
// with the retry interval; a reconnect keeps the retry interval for one more tick.
TEST_F(KeeperTest, PingIntervalWhileConnectedRetryIntervalWhileNot) {
  const TClientTimings t = KeeperTimings();
  // the fake's port stays held, so that it refuses while the fake is away and is free again
  const testkit::THeldPort held;
  ASSERT_NE(held.Port(), 0);
  Fake = std::make_unique<TFakeService>(QHostAddress::LocalHost, held.Port());
  ASSERT_TRUE(Fake->Listening());
  SetEnvVar("JUX_ADMIN_PORT", std::to_string(held.Port()));
  Make(t);
  std::vector<qint64> pingTimes;
  QElapsedTimer clock;
  clock.start();
  auto recordPings = [&] {
    Fake->OnRequest = [&](TFakeService& F, const TFakeService::TIncoming& In) {
      if (In.iID == smPing) pingTimes.push_back(clock.elapsed());
      F.AnswerDefault(In);
    };
  };
  recordPings();

  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_TRUE(Client->Active());
  EXPECT_EQ(Hilf->TimerInterval(), t.iPingMs);
  ASSERT_TRUE(WaitFor([&] { return pingTimes.size() >= 3; }));
  EXPECT_EQ(Hilf->TimerInterval(), t.iPingMs);
  for (std::size_t i = 1; i < pingTimes.size(); ++i)
    EXPECT_GE(pingTimes[i] - pingTimes[i - 1], t.iPingMs * 9 / 10) << "ping " << i;

  // the service goes away: the ticks try again at the retry interval
  Fake.reset();
  ASSERT_TRUE(WaitFor([&] {
    return Rec.Count(
               "Client Error:  10061  Server nicht gefunden, oder Verbindung nicht "
               "akzeptiert!") >= 2;
  }));
  EXPECT_FALSE(Client->Active());
  EXPECT_TRUE(Hilf->TimerEnabled());
  EXPECT_EQ(Hilf->TimerInterval(), t.iRetryMs);

  // back: the tick that reconnects pings and keeps the retry interval once more
  Fake = std::make_unique<TFakeService>(QHostAddress::LocalHost, held.Port());
  ASSERT_TRUE(Fake->Listening());
  pingTimes.clear();
  recordPings();
  ASSERT_TRUE(WaitFor([&] { return Client->Active() && pingTimes.size() == 1; }));
  EXPECT_EQ(Hilf->TimerInterval(), t.iRetryMs);
  ASSERT_TRUE(WaitFor([&] { return pingTimes.size() >= 2; }));
  EXPECT_EQ(Hilf->TimerInterval(), t.iPingMs);
}

// A socket error on the established connection (not a close) stops the ticks: nothing connects
// again until the next explicit connect.
TEST_F(KeeperTest, SocketErrorOnTheConnectionStopsTheTicks) {
  const TClientTimings t = KeeperTimings();
  Make(t);
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_TRUE(Client->Active());
  ASSERT_TRUE(Hilf->TimerEnabled());
  ASSERT_EQ(Fake->BreakClientEnds(), 1);
  ASSERT_TRUE(WaitFor([&] { return !Client->Active(); }));
  ASSERT_TRUE(WaitFor([&] { return Rec.CountPrefix("Client Error:  ") == 1; }));
  EXPECT_FALSE(Hilf->TimerEnabled());
  EXPECT_FALSE(Hilf->FPing.bOK);
  RunEventsFor(std::chrono::milliseconds(2 * (t.iPingMs + t.iRetryMs)));
  EXPECT_EQ(Fake->Connections, 1) << "no tick reconnected";
  EXPECT_EQ(Rec.Count("Versuche zu verbinden mit:  \\\\127.0.0.1"), 1);

  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  EXPECT_TRUE(Client->Active());
  EXPECT_TRUE(Hilf->TimerEnabled()) << "the next connect starts the ticks again";
  EXPECT_EQ(Fake->Connections, 2);
}

TEST_F(KeeperTest, ConnectWithoutClientIsReportedAndFalse) {
  Make();
  Hilf->FClientSocket = nullptr;
  EXPECT_FALSE(Hilf->ConnectToHost("\\\\somewhere"));
  const auto* line = Rec.Find("ConnectToHost: FClientSocket = nil");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->bError);
  EXPECT_EQ(Hilf->FsAkt_Host, "\\\\somewhere");
}

TEST(ReportClientErrorTest, CallbackWhenRegisteredElseTheSink) {
  ClearCapturedReports();
  TRecorder rec;
  auto error = std::make_exception_ptr(std::runtime_error("boom"));
  ReportClientError(rec.Report(), "X: ", error);
  ASSERT_EQ(rec.Reports.size(), 1u);
  EXPECT_EQ(rec.Reports[0].Text, "X: boom");
  EXPECT_TRUE(rec.Reports[0].bError);
  EXPECT_TRUE(CapturedTexts().empty());

  ReportClientError(TCB_Report{}, "Y: ", error);
  ReportClientError(TCB_Report{}, "Z: ", std::make_exception_ptr(42));  // not an exception
  EXPECT_THAT(CapturedTexts(), ::testing::ElementsAre("Y: boom", "Z: "));
}

}  // namespace
