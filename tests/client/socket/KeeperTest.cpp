#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

#include "client/lib/HilfObj.h"
#include "client/socket/IdleObj.h"
#include "client/socket/SocketClientJUX.h"
#include "tests/client/socket/ClientTestSupport.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeClock.h"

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

  void Make(const TClientTimings& Timings = KeeperTimings(),
            const TJuxClock& Clock = SystemClock()) {
    if (Hilf) Hilf->FClientSocket = nullptr;
    Client.reset();
    Hilf = std::make_unique<THilfObj>(
        [this](TModulPingItem& Item) {
          ++KeepAlives;
          Item.bOK = Client && Client->PingModulIsOk(Item.sRechnerName,
                                                     HandleFromWindowHandle(Item.ApplHandle),
                                                     Item.iModul, Item.iVersion);
        },
        Timings, Clock);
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

// --- the tick a host without an event loop is owed ---

// Real intervals far beyond any test's run, so the timer never ticks by itself: only the fake
// clock makes a tick owed, and only RunOverdueTick runs it, as in a host without an event loop.
TClientTimings TurnTimings() {
  TClientTimings t = SmallTimings();
  t.iConnectMs = 200;
  t.iPingMs = 600000;
  t.iRetryMs = 120000;
  return t;
}

class KeeperTurnTest : public KeeperTest {
 protected:
  void MakeTurning() { Make(TurnTimings(), Clock); }
  // One case of a table from nothing: a fresh fake service, the port set to it, the recorder
  // emptied and a keeper made anew.
  void MakeTurningAgainstAFreshService() {
    Fake = std::make_unique<TFakeService>();
    ASSERT_TRUE(Fake->Listening());
    SetEnvVar("JUX_ADMIN_PORT", std::to_string(Fake->Port()));
    Rec = TRecorder{};
    MakeTurning();
  }
  int Attempts() const { return Rec.Count("Versuche zu verbinden mit:  \\\\127.0.0.1"); }
  // Connected to the fake, then closed by it; the client has seen the close.
  void ConnectedThenClosed() {
    ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
    ASSERT_TRUE(Client->Active());
    ASSERT_TRUE(Hilf->FPing.bOK);
    Fake->CloseConnections();
    ASSERT_TRUE(WaitFor([&] { return !Client->Active(); }));
  }

  TFakeClock Clock;
};

// While the service refuses, a connect attempt comes at most once per retry interval, counted
// from the end of the last one, however often the module calls.
TEST_F(KeeperTurnTest, AtMostOneConnectAttemptPerRetryInterval) {
  const auto refusing = RefusingPort();
  SetEnvVar("JUX_ADMIN_PORT", std::to_string(refusing.Port()));
  MakeTurning();
  const auto retry = std::chrono::milliseconds(TurnTimings().iRetryMs);
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_FALSE(Client->Active());
  ASSERT_EQ(Attempts(), 1);

  struct TStep {
    const char* Name;
    std::chrono::milliseconds Advance;
    bool Runs;
  };
  const std::vector<TStep> steps = {
      {"at once after the connect (its quick tick is due already)", 0ms, false},
      {"a millisecond short of the retry interval", retry - 1ms, false},
      {"the retry interval after the connect", 1ms, true},
      {"at once after that attempt", 0ms, false},
      {"half a retry interval after it", retry / 2, false},
      {"a retry interval after it", retry / 2, true},
      {"another retry interval on", retry, true},
  };
  int attempts = Attempts();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    Clock.Advance(step.Advance);
    EXPECT_EQ(Hilf->RunOverdueTick(), step.Runs);
    if (step.Runs) ++attempts;
    EXPECT_EQ(Attempts(), attempts);
    EXPECT_FALSE(Client->Active());
    EXPECT_FALSE(Hilf->FPing.bOK);
  }
  EXPECT_TRUE(Hilf->TimerEnabled());
  EXPECT_EQ(Hilf->TimerInterval(), TurnTimings().iRetryMs);
}

// A closed connection is taken up again with the tick the timer owes: a ping interval after the
// last ping, not earlier. That tick connects, pings, and keeps the retry interval once more.
TEST_F(KeeperTurnTest, TheConnectionComesBackWithTheOwedTick) {
  MakeTurning();
  ConnectedThenClosed();
  const TClientTimings t = TurnTimings();
  const int startsBefore = Rec.Starts;
  Clock.Advance(std::chrono::milliseconds(t.iRetryMs));
  EXPECT_FALSE(Hilf->RunOverdueTick()) << "the timer runs with the ping interval";
  Clock.Advance(std::chrono::milliseconds(t.iPingMs - t.iRetryMs) - 1ms);
  EXPECT_FALSE(Hilf->RunOverdueTick());
  EXPECT_EQ(Fake->Connections, 1);
  EXPECT_EQ(Attempts(), 1);

  Clock.Advance(1ms);
  EXPECT_TRUE(Hilf->RunOverdueTick());
  EXPECT_TRUE(Client->Active());
  EXPECT_TRUE(Hilf->FPing.bOK);
  EXPECT_EQ(Fake->Connections, 2);
  EXPECT_EQ(Attempts(), 2);
  EXPECT_GT(Rec.Starts, startsBefore);
  EXPECT_EQ(Hilf->TimerInterval(), t.iRetryMs);
  EXPECT_TRUE(Hilf->TimerEnabled());
}

// Where the timer owes no tick, a call gets no turn: nothing connects and nothing is sent. A
// stopped timer owes none however long it has been; a running one none before its tick is due.
TEST_F(KeeperTurnTest, NoTurnWhereTheTimerOwesNone) {
  const auto ping = std::chrono::milliseconds(TurnTimings().iPingMs);
  struct TCase {
    const char* Name;
    std::function<void()> Setup;
    std::chrono::milliseconds Advance;
  };
  const std::vector<TCase> cases = {
      {"before the first connect", [] {}, 10 * ping},
      {"after the pinging was stopped",
       [&] {
         ConnectedThenClosed();
         Hilf->SetTimerEnabled(false);
       },
       10 * ping},
      {"after a socket error on the connection",
       [&] {
         ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
         ASSERT_EQ(Fake->BreakClientEnds(), 1);
         ASSERT_TRUE(WaitFor([&] { return !Client->Active(); }));
         ASSERT_TRUE(WaitFor([&] { return Rec.CountPrefix("Client Error:  ") == 1; }));
       },
       10 * ping},
      {"while connected, a millisecond before its ping is due",
       [&] { ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1")); }, ping - 1ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(MakeTurningAgainstAFreshService());
    c.Setup();
    const int connections = Fake->Connections;
    const std::size_t requests = Fake->Requests.size();
    const int attempts = Attempts();
    Clock.Advance(c.Advance);
    EXPECT_FALSE(Hilf->RunOverdueTick());
    EXPECT_EQ(Fake->Connections, connections);
    EXPECT_EQ(Fake->Requests.size(), requests);
    EXPECT_EQ(Attempts(), attempts);
  }
}

// While connected, the tick owed is the keep-alive ping, run by the call as the timer would have
// run it: a ping interval after the last one. Answered, the connection stays; unanswered (a
// service that went away without closing), the ping's wait ends false, the connection is
// stopped, and the ticks go on to reconnect, as after a failed ping of the timer's.
TEST_F(KeeperTurnTest, WhileConnectedTheOwedTickPings) {
  const auto ping = std::chrono::milliseconds(TurnTimings().iPingMs);
  struct TCase {
    const char* Name;
    bool Answers;
  };
  for (const TCase& c :
       {TCase{"the service answers", true}, TCase{"the service is silent", false}}) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(MakeTurningAgainstAFreshService());
    ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
    ASSERT_TRUE(Hilf->FPing.bOK);
    if (!c.Answers) Fake->OnRequest = [](TFakeService&, const TFakeService::TIncoming&) {};
    const std::size_t pings = Fake->RequestsOf<TPingRequest>().size();

    Clock.Advance(ping);
    EXPECT_TRUE(Hilf->RunOverdueTick());
    EXPECT_EQ(Fake->RequestsOf<TPingRequest>().size(), pings + 1);
    EXPECT_EQ(Hilf->FPing.bOK, c.Answers);
    EXPECT_EQ(Client->Active(), c.Answers);
    EXPECT_TRUE(Hilf->TimerEnabled());
    EXPECT_EQ(Hilf->TimerInterval(), TurnTimings().iPingMs);
    EXPECT_FALSE(Hilf->RunOverdueTick()) << "the next is owed a ping interval later";
    EXPECT_EQ(Fake->Connections, 1);

    // the next tick owed: a ping again, or the reconnect
    Fake->OnRequest = nullptr;
    Clock.Advance(ping);
    EXPECT_TRUE(Hilf->RunOverdueTick());
    EXPECT_TRUE(Hilf->FPing.bOK);
    EXPECT_EQ(Fake->Connections, c.Answers ? 1 : 2);
  }
}

// A close by the peer, or an error on the connection, seen by a call's look at the socket (no
// event handled in between, as in a host without an event loop) leaves the keeper and the host
// where the event loop leaves them: after a close the ticks go on (the next one owed connects),
// after an error they stop until the next explicit connect.
TEST_F(KeeperTurnTest, ACallsLookAtTheSocketEndsWhereTheEventLoopEnds) {
  struct TOutcome {
    bool Active = true, PingOK = true, TimerEnabled = false;
    std::size_t Sent = 0;  // requests sent after the break
    int Attempts = 0;      // connect attempts after the break, up to the first tick owed
    int Stops = 0;
    std::vector<std::string> Reports;  // after the break
    bool ActiveAfterTick = false, PingOKAfterTick = false;
    bool operator==(const TOutcome&) const = default;
  };
  auto outcome = [&](bool Error, bool ByEventLoop) {
    TOutcome o;
    MakeTurningAgainstAFreshService();
    EXPECT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
    EXPECT_TRUE(Hilf->FPing.bOK);
    RunEventsFor(20ms);  // the connect's own reports
    const std::size_t requests = Fake->Requests.size();
    const std::size_t reports = Rec.Reports.size();
    const int attempts = Attempts();
    const int stops = Rec.Stops;
    if (Error) {
      EXPECT_EQ(Fake->BreakClientEnds(), 1);
    } else {
      Fake->CloseConnections();
      EXPECT_TRUE(Fake->ClientEndReadable());
    }
    if (ByEventLoop) {
      EXPECT_TRUE(WaitFor([&] { return !Client->Active(); }));
    } else {
      EXPECT_TRUE(Client->Active()) << "nothing seen before the call looks";
      Hilf->Turn();
    }
    o.Active = Client->Active();
    o.PingOK = Hilf->FPing.bOK;
    o.TimerEnabled = Hilf->TimerEnabled();
    o.Sent = Fake->Requests.size() - requests;
    RunEventsFor(20ms);  // the callbacks the client defers
    o.Stops = Rec.Stops - stops;
    for (std::size_t i = reports; i < Rec.Reports.size(); ++i)
      o.Reports.push_back(Rec.Reports[i].Text);
    Clock.Advance(std::chrono::milliseconds(TurnTimings().iPingMs));
    Hilf->Turn();
    o.Attempts = Attempts() - attempts;
    o.ActiveAfterTick = Client->Active();
    o.PingOKAfterTick = Hilf->FPing.bOK;
    return o;
  };
  for (const bool error : {false, true}) {
    SCOPED_TRACE(error ? "an error on the connection" : "a close by the peer");
    const TOutcome loop = outcome(error, true);
    const TOutcome call = outcome(error, false);
    EXPECT_TRUE(call == loop);
    EXPECT_EQ(call.Stops, loop.Stops);
    EXPECT_EQ(call.Reports, loop.Reports);
    EXPECT_FALSE(call.Active);
    EXPECT_FALSE(call.PingOK);
    EXPECT_EQ(call.Sent, 0u);
    EXPECT_GE(call.Stops, 1);
    EXPECT_EQ(call.TimerEnabled, !error);
    EXPECT_EQ(call.Attempts, error ? 0 : 1);
    EXPECT_EQ(call.ActiveAfterTick, !error);
    EXPECT_EQ(call.PingOKAfterTick, !error);
  }
}

// A tick of the timer's that falls into one of the library's waits (inside a host's call) does
// not run there: it stays owed, and the next call's turn runs it, pinging and leaving the module
// keep-alives owed, one to each later turn; without a connection those fail at once. Outside any
// wait (a host's event loop) the timer's tick runs the whole round, ping and every keep-alive.
TEST_F(KeeperTurnTest, ATimerTickInsideAWaitStaysOwed) {
  const auto ping = std::chrono::milliseconds(TurnTimings().iPingMs);
  MakeTurning();
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  ASSERT_NE(Hilf->AddModulPingItem("ws", 1, 5, 2), nullptr);
  ASSERT_NE(Hilf->AddModulPingItem("ws", 1, 6, 2), nullptr);
  Clock.Advance(ping);
  std::size_t before = Fake->Requests.size();
  TIdleObj wait(5000);
  QTimer::singleShot(0, [&] {
    Hilf->TimerFired();
    wait.StopIdle();
  });
  wait.StartIdle();
  EXPECT_FALSE(wait.bTimeOut);
  EXPECT_EQ(Fake->Requests.size(), before) << "nothing sent inside the wait";

  EXPECT_TRUE(Hilf->RunOverdueTick()) << "still owed";
  EXPECT_EQ(Sequence().substr(before), "P");
  EXPECT_EQ(Hilf->KeepAlivesOwed(), 2u);
  before = Fake->Requests.size();
  Hilf->Turn();
  EXPECT_EQ(Sequence().substr(before), "K") << "one keep-alive a turn";
  EXPECT_EQ(Hilf->KeepAlivesOwed(), 1u);

  // the connection goes: the keep-alive left fails at once, nothing sent
  Fake->CloseConnections();
  ASSERT_TRUE(Fake->ClientEndReadable());
  before = Fake->Requests.size();
  Hilf->Turn();
  EXPECT_FALSE(Client->Active());
  EXPECT_EQ(Fake->Requests.size(), before);
  EXPECT_EQ(Hilf->KeepAlivesOwed(), 0u);
  EXPECT_FALSE(Hilf->Items().back()->bOK);

  // at the top level the timer's tick is the whole round
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  before = Fake->Requests.size();
  Hilf->TimerFired();
  EXPECT_EQ(Sequence().substr(before), "PKK");
  EXPECT_EQ(Hilf->KeepAlivesOwed(), 0u);
}

// A call made from inside a connect (a callback of the host's, run during its wait) gets no turn
// of its own: the keeper's connects never nest.
TEST_F(KeeperTurnTest, NoTurnInsideAConnect) {
  const auto refusing = RefusingPort();
  SetEnvVar("JUX_ADMIN_PORT", std::to_string(refusing.Port()));
  MakeTurning();
  // the keeper's report "Versuche zu verbinden mit: ..." comes from inside each connect
  struct TNested {
    THilfObj* Hilf = nullptr;
    std::vector<bool> Turns;
  } nested{Hilf.get(), {}};
  Hilf->FReport = TCB_Report{[](void* Self, const char*, uint8_t) {
                               auto* n = static_cast<TNested*>(Self);
                               n->Turns.push_back(n->Hilf->RunOverdueTick());
                             },
                             &nested};
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  Hilf->TimerTimeOutTimer();  // as the log-on does: the timer then runs with the retry interval
  // owed by now: the timer runs, its tick and a retry interval are past
  Clock.Advance(std::chrono::milliseconds(TurnTimings().iRetryMs));
  ASSERT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.1"));
  Clock.Advance(std::chrono::milliseconds(TurnTimings().iRetryMs));
  EXPECT_TRUE(Hilf->RunOverdueTick());
  EXPECT_EQ(nested.Turns, (std::vector<bool>{false, false, false, false})) << "one per connect";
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
