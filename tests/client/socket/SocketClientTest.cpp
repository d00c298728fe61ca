/*
 * Exercises TSocketClientJUX end to end against a fake service: each request kind and its reply
 * fields, result bytes other than seOK, and replies matched by id while two requests are
 * outstanding. It also covers time-outs with late replies, and what pings, peer closes, socket
 * errors and malformed reply frames do to the connection. TRecorder watches the client's report,
 * start and stop events, the keeper fake counts its calls, and the capture sink collects texts
 * reported outside the report callback. Several tests re-enter the client from a QTimer that fires
 * while an earlier request waits, so that wait must keep the event loop running. The last two
 * tables pin the error-code texts and the mapping from Qt socket errors to WinSock numbers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QTimer>

#include "client/socket/ReplyChannel.h"
#include "client/socket/SocketClientJUX.h"
#include "client/socket/SocketDataObj.h"
#include "protocol/wire/RegisterLists.h"
#include "tests/client/socket/ClientTestSupport.h"
#include "tests/support/CaptureSink.h"

using namespace clienttest;
using ::testing::HasSubstr;

namespace {

class SocketClientTest : public FakeServiceTest {
 protected:
  void SetUp() override {
    FakeServiceTest::SetUp();
    ClearCapturedReports();
  }
  // True when any text captured by the sink contains Part.
  static bool SinkHas(const std::string& Part) {
    for (const auto& t : CapturedTexts())
      if (t.find(Part) != std::string::npos) return true;
    return false;
  }
};

// Read as a signed 32-bit value it would be -2147483647, so the assertion below catches a
// sign-extending conversion.
constexpr uint32_t kHandle = 0x80000001u;  // widened, it must read back as 2147483649

TEST_F(SocketClientTest, EachRequestKindEndToEnd) {
  auto client = ConnectedClient();
  const int64_t wide = HandleFromWindowHandle(kHandle);
  ASSERT_EQ(wide, 2147483649LL);

  Fake->RechnerReply.dtAnmeldeZeit = 45000.25;
  Fake->RechnerReply.dtTimeOut = 1.0 / 1440;
  // Two encoded records, so the module list that comes back must be exactly twice
  // RunningModulRecordSize long.
  Fake->RechnerReply.sListeModule =
      EncodeRunningModulRecords({{12, 45000.25, 0.5 / 1440, 3}, {7, 45000.5, 1.0 / 1440, 15}});
  Fake->ModulReply.iAnzahlVerwendet = 2;
  // 4294967295, the largest 32-bit value, must come back unchanged in the text.
  Fake->ModulReply.sListeRechner = "alpha@@1\r\nbeta@@4294967295";
  Fake->ModulReply.sListeAnmeldeZeiten = EncodeDateTimeList({45000.0, 45001.75});
  Fake->ListeReply.sListeRechner = "alpha@@1\r\nbeta@@2\r\ngamma@@3";

  struct Case {
    const char* Name;
    std::function<bool()> Call;
    TRequest Expected;
  };
  uint32_t v1 = 0, v2 = 0, v3 = 0, v4 = 0;
  TDateTime dtA = -1, dtB = -1;
  std::string modulListe, liste, zeiten, rechner;
  int32_t anzahl = -1;
  // Each case must send exactly one request equal to Expected and leave nothing outstanding; the
  // output variables it fills are checked after the loop.
  const std::vector<Case> cases = {
      {"MeldeRechner on", [&] { return client->MeldeRechner("ws-1", wide, true); },
       TMeldeRechnerRequest{"ws-1", wide, true}},
      {"MeldeRechner off", [&] { return client->MeldeRechner("ws-1", wide, false); },
       TMeldeRechnerRequest{"ws-1", wide, false}},
      {"MeldeModulAn", [&] { return client->MeldeModulAn("ws-1", wide, 12, 3, true); },
       TMeldeModulAnRequest{"ws-1", wide, 12, 3, true}},
      {"MeldeModulAb", [&] { return client->MeldeModulAb("ws-1", wide, 12, 3); },
       TMeldeModulAbRequest{"ws-1", wide, 12, 3}},
      {"PingModulIsOk", [&] { return client->PingModulIsOk("", wide, 52, 15); },
       TPingModulIsOkRequest{"", wide, 52, 15}},
      {"Ping", [&] { return client->Ping("ws-1", wide, v1, v2, v3, v4); },
       TPingRequest{"ws-1", wide}},
      {"GetDataFromRechner",
       [&] { return client->GetDataFromRechner("ws-1", wide, dtA, dtB, modulListe); },
       TGetDataFromRechnerRequest{"ws-1", wide}},
      {"GetDataFromModul",
       [&] { return client->GetDataFromModul("ALP", 2, anzahl, rechner, zeiten); },
       TGetDataFromModulRequest{"ALP", 2}},
      {"GetListeAngemeldeteteRechner", [&] { return client->GetListeAngemeldeteteRechner(liste); },
       TGetListeRechnerRequest{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::size_t before = Fake->Requests.size();
    EXPECT_TRUE(c.Call());
    ASSERT_EQ(Fake->Requests.size(), before + 1);
    EXPECT_EQ(Fake->Requests.back().Request, c.Expected);
    EXPECT_EQ(client->OutstandingCount(), 0u);
  }
  // The four values are those of the fake's ping reply.
  EXPECT_EQ((std::vector<uint32_t>{v1, v2, v3, v4}), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(dtA, 45000.25);
  EXPECT_EQ(dtB, 1.0 / 1440);
  EXPECT_EQ(modulListe, Fake->RechnerReply.sListeModule);
  EXPECT_EQ(modulListe.size(), 2 * RunningModulRecordSize);
  EXPECT_EQ(anzahl, 2);
  EXPECT_EQ(rechner, "alpha@@1\r\nbeta@@4294967295");
  EXPECT_EQ(zeiten, Fake->ModulReply.sListeAnmeldeZeiten);
  EXPECT_EQ(liste, "alpha@@1\r\nbeta@@2\r\ngamma@@3");
  // A run in which every reply is seOK reports nothing to the sink.
  EXPECT_THAT(CapturedTexts(), ::testing::IsEmpty());
}

TEST_F(SocketClientTest, ResultNotOkGivesFalseWithTheReplysOutputs) {
  auto client = ConnectedClient();
  Fake->Result = seNotOK;  // e.g. a workstation that is not registered
  TDateTime dtA = 7, dtB = 7;
  std::string modulListe = "old";
  // On seNotOK the reply's fields are still copied out, here zero and empty, overwriting the
  // caller's values, and the call returns false.
  EXPECT_FALSE(client->GetDataFromRechner("nobody", 1, dtA, dtB, modulListe));
  EXPECT_EQ(dtA, 0);
  EXPECT_EQ(dtB, 0);
  EXPECT_EQ(modulListe, "");
  EXPECT_FALSE(client->MeldeModulAn("ws", 1, 1, 1, true));
  // A not-OK result fails only that request; the connection stays up.
  EXPECT_TRUE(client->Active());
}

TEST_F(SocketClientTest, ExceptionResultFailsTheRequestWithAReport) {
  auto client = ConnectedClient();
  Fake->Result = seException;
  EXPECT_FALSE(client->MeldeRechner("ws", 1, true));
  // seException adds a sink report naming the failing method.
  EXPECT_THAT(CapturedTexts(), ::testing::Contains("TSocketClientJUX.MeldeRechner: Exception"));
}

// Two requests outstanding at once (the second started from a timer inside the first's wait)
// get their replies by id in either order, each with its own result byte.
TEST_F(SocketClientTest, TwoOutstandingRequestsMatchedByIdInEitherOrder) {
  for (bool outerFirst : {true, false}) {
    SCOPED_TRACE(outerFirst ? "outer reply first" : "inner reply first");
    Fake->Requests.clear();
    Fake->ListeReply.sListeRechner = "outer@@1";
    std::vector<TFakeService::TIncoming> held;
    // Holds the first request until the second arrives, then answers both in one write, so a
    // single read must be split into two frames and each routed by its id.
    Fake->OnRequest = [&](TFakeService& F, const TFakeService::TIncoming& In) {
      held.push_back(In);
      if (held.size() < 2) return;
      // held[0]: the outer list request (seOK); held[1]: the inner log-on (seNotOK)
      QByteArray outer = TFakeService::Frame(held[0], seOK, F.ListeReply);
      QByteArray inner = TFakeService::Frame(held[1], seNotOK, TMeldeRechnerReply{});
      F.SendRaw(In.Conn, outerFirst ? outer + inner : inner + outer);  // one read, two frames
    };
    auto client = ConnectedClient();
    bool innerResult = true;
    bool innerRan = false;
    // Fires while GetListeAngemeldeteteRechner is waiting, so a second request is outstanding
    // alongside the first.
    QTimer::singleShot(0, [&] {
      innerResult = client->MeldeRechner("inner", 2, true);
      innerRan = true;
    });
    std::string list;
    EXPECT_TRUE(client->GetListeAngemeldeteteRechner(list));
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(list, "outer@@1");
    ASSERT_EQ(held.size(), 2u);
    // Each request got its own id.
    EXPECT_NE(held[0].Id, held[1].Id);
    for (const auto& in : held)  // a 32-bit token, zero-extended
      EXPECT_EQ(in.Id[4] | in.Id[5] | in.Id[6] | in.Id[7], 0);
    EXPECT_EQ(client->OutstandingCount(), 0u);
  }
}

TEST_F(SocketClientTest, NoAnswerTimesOutAndTheLateReplyIsDropped) {
  const TClientTimings timings = SmallTimings();
  int seen = 0;
  Fake->OnRequest = [&](TFakeService& F, const TFakeService::TIncoming& In) {
    if (++seen == 1) {
      // answered only after the client gave up
      QTimer::singleShot(2 * timings.iReplyMs, [&F, In] { F.AnswerDefault(In); });
      return;
    }
    F.AnswerDefault(In);
  };
  auto client = ConnectedClient(timings);
  std::string list = "untouched";
  bool replied = true;
  // replied tells whether any reply arrived; on a time-out the list is cleared and the call
  // returns false.
  EXPECT_FALSE(client->GetListeAngemeldeteteRechner(list, &replied));
  EXPECT_FALSE(replied);
  EXPECT_EQ(list, "");
  EXPECT_EQ(client->OutstandingCount(), 0u);
  // The reply sent after the time-out finds no request and is counted as dropped, rather than
  // being taken as the reply to the next request.
  ASSERT_TRUE(WaitFor([&] { return client->DroppedReplies() == 1; }));
  // the stream is still in step: the next request gets its own reply
  Fake->ListeReply.sListeRechner = "next@@1";
  EXPECT_TRUE(client->GetListeAngemeldeteteRechner(list, &replied));
  EXPECT_TRUE(replied);
  EXPECT_EQ(list, "next@@1");
  EXPECT_TRUE(client->Active());
}

TEST_F(SocketClientTest, RequestWhileConnectingReturnsFalseWithoutSending) {
  TSocketClientJUX client(&Keeper, SmallTimings());
  client.SetHost("localhost");  // a name: the connection needs a lookup first
  client.Start();
  ASSERT_FALSE(client.Active());
  TDateTime dtA = 7, dtB = 8;
  std::string records = "kept";
  EXPECT_FALSE(client.MeldeRechner("ws", 1, true));
  EXPECT_FALSE(client.GetDataFromRechner("ws", 1, dtA, dtB, records));
  EXPECT_EQ(dtA, 7);  // not connected: outputs untouched
  EXPECT_EQ(dtB, 8);
  EXPECT_EQ(records, "kept");
  // Lets the connection finish, then runs events a little longer, to show that neither refused
  // request was sent later.
  WaitFor([&] { return client.Active(); }, 2s);
  RunEventsFor(50ms);
  EXPECT_EQ(Fake->BytesReceived, 0);
  EXPECT_EQ(client.OutstandingCount(), 0u);
}

TEST_F(SocketClientTest, FailingPingStopsTheConnection) {
  struct Case {
    const char* Name;
    TFakeService::THandler Behaviour;
  };
  const std::vector<Case> cases = {
      {"no answer", [](TFakeService&, const TFakeService::TIncoming&) {}},
      {"answer seNotOK",
       [](TFakeService& F, const TFakeService::TIncoming& In) {
         F.Answer(In, seNotOK, F.PingReply);
       }},
  };
  // A missing reply and a seNotOK reply both count as a failed ping.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Fake->OnRequest = c.Behaviour;
    auto client = ConnectedClient();
    TRecorder rec;
    rec.Attach(*client);
    uint32_t v1 = 9, v2 = 9, v3 = 9, v4 = 9;
    EXPECT_FALSE(client->Ping("ws", 1, v1, v2, v3, v4));
    // A failed ping stops the connection at once, with one stop event sent by this client and the
    // closing line reported as not an error.
    EXPECT_FALSE(client->Active());
    EXPECT_EQ(rec.Stops, 1);
    EXPECT_EQ(rec.Starts, 0);
    const auto* line = rec.Find("Verbindung wird beendet.");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->bError);
    ASSERT_EQ(rec.Senders.size(), 1u);
    EXPECT_EQ(rec.Senders[0], client.get());
    EXPECT_TRUE(WaitFor([&] { return Fake->OpenConnections() == 0; }));
    // PingIsUp turns false after the failed ping.
    EXPECT_FALSE(client->PingIsUp());
  }
}

TEST_F(SocketClientTest, SuccessfulPingCallsStart) {
  auto client = ConnectedClient();
  TRecorder rec;
  rec.Attach(*client);
  uint32_t v1 = 0, v2 = 0, v3 = 0, v4 = 0;
  EXPECT_TRUE(client->Ping("ws", 1, v1, v2, v3, v4));
  EXPECT_EQ(rec.Starts, 1);
  EXPECT_EQ(rec.Stops, 0);
  ASSERT_EQ(rec.Senders.size(), 1u);
  EXPECT_EQ(rec.Senders[0], client.get());
  EXPECT_EQ(v4, 4u);
  EXPECT_TRUE(client->Active());
}

TEST_F(SocketClientTest, PingWhileAnotherWaitsReturnsFalseAtOnce) {
  Fake->OnRequest = [](TFakeService& F, const TFakeService::TIncoming& In) {
    // Each reply is delayed 100 ms, so the outer ping is still waiting when the zero-delay timer
    // fires.
    QTimer::singleShot(100, [&F, In] { F.AnswerDefault(In); });
  };
  auto client = ConnectedClient();
  TRecorder rec;
  rec.Attach(*client);
  bool innerRan = false, innerResult = true;
  QTimer::singleShot(0, [&] {
    uint32_t a, b, c, d;
    innerResult = client->Ping("inner", 2, a, b, c, d);
    innerRan = true;
  });
  uint32_t v1, v2, v3, v4;
  EXPECT_TRUE(client->Ping("outer", 1, v1, v2, v3, v4));
  EXPECT_TRUE(innerRan);
  // The nested ping is refused before anything is sent, so only the outer ping reaches the fake.
  EXPECT_FALSE(innerResult);
  EXPECT_EQ(Fake->RequestsOf<TPingRequest>(), (std::vector<TPingRequest>{{"outer", 1}}));
  EXPECT_EQ(rec.Stops, 0);  // the refused nested ping does not stop the connection
  EXPECT_EQ(rec.Starts, 1);
  EXPECT_TRUE(client->Active());
}

TEST_F(SocketClientTest, ConnectionClosedByThePeerIsADisconnect) {
  auto client = ConnectedClient();
  TRecorder rec;
  rec.Attach(*client);
  // A close from the fake's side must count as a disconnect: the keeper is cleared and no client
  // error line is reported.
  Fake->CloseConnections();
  ASSERT_TRUE(WaitFor([&] { return !client->Active(); }));
  EXPECT_TRUE(WaitFor([&] { return rec.Stops == 1; }));
  EXPECT_GE(Keeper.ClearedCalls, 1);
  EXPECT_EQ(Keeper.TimerStops, 0);  // the keeper goes on reconnecting
  EXPECT_EQ(rec.CountPrefix("Client Error:"), 0);
  // a request after the close returns false without sending
  EXPECT_FALSE(client->MeldeRechner("ws", 1, true));
}

TEST_F(SocketClientTest, RefusedConnectionReportsClientError10061) {
  const auto refusing = RefusingPort();
  ::setenv("JUX_ADMIN_PORT", std::to_string(refusing.Port()).c_str(), 1);
  // Built after JUX_ADMIN_PORT names a port that refuses connections.
  TSocketClientJUX client(&Keeper, SmallTimings());
  TRecorder rec;
  rec.Attach(client);
  client.SetHost("127.0.0.1");
  client.Start();
  // The error line is "Client Error:", two spaces, then the TranslateErrorCode text for 10061.
  const std::string text =
      "Client Error:  10061  Server nicht gefunden, oder Verbindung nicht akzeptiert!";
  ASSERT_TRUE(WaitFor([&] { return rec.Find(text) != nullptr; }));
  EXPECT_TRUE(rec.Find(text)->bError);
  EXPECT_EQ(rec.Stops, 1);
  EXPECT_GE(Keeper.ClearedCalls, 1);
  EXPECT_EQ(Keeper.TimerStops, 0);  // an error while connecting leaves the ticks running
  EXPECT_EQ(Keeper.ConnectedCalls, 0);
  EXPECT_FALSE(client.Active());
}

// A socket error on the established connection, other than a close, ends the connection and
// tells the keeper to stop its ticks.
TEST_F(SocketClientTest, ErrorOnTheEstablishedConnectionStopsTheKeepersTimer) {
  auto client = ConnectedClient();
  TRecorder rec;
  rec.Attach(*client);
  // Exactly one client connection is broken; the error that follows is reported as 10050, the code
  // the mapping table gives a NetworkError reading "Broken pipe".
  ASSERT_EQ(Fake->BreakClientEnds(), 1);
  ASSERT_TRUE(WaitFor([&] { return !client->Active(); }));
  ASSERT_TRUE(WaitFor([&] { return rec.CountPrefix("Client Error:  ") == 1; }));
  const auto* error = rec.Find("Client Error:  10050  Netzwerk reagiert nicht!");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->bError);
  // Unlike a peer close or a refused connect, this error stops the keeper's timer, exactly once.
  EXPECT_EQ(Keeper.TimerStops, 1);
  EXPECT_GE(Keeper.ClearedCalls, 1);
  EXPECT_TRUE(WaitFor([&] { return rec.Find("Verbindung wird beendet.") != nullptr; }));
  EXPECT_TRUE(WaitFor([&] { return Fake->OpenConnections() == 0; }));
}

TEST_F(SocketClientTest, ConnectTellsTheKeeperAndReportsTheHost) {
  // The connect report names the keeper's Host, not the address given to SetHost.
  Keeper.Host = "\\\\my-host";
  auto client = std::make_unique<TSocketClientJUX>(&Keeper, SmallTimings());
  TRecorder rec;
  rec.Attach(*client);
  client->SetHost("127.0.0.1");
  client->Start();
  ASSERT_TRUE(WaitFor([&] { return rec.Find("Verbunden mit:  \\\\my-host") != nullptr; }));
  EXPECT_FALSE(rec.Find("Verbunden mit:  \\\\my-host")->bError);
  EXPECT_EQ(Keeper.ConnectedCalls, 1);
  EXPECT_TRUE(client->Active());
}

// A length field the assembler refuses is a protocol error of the connection: one error line
// through the report callback (never the sink), the connection closed, the keeper's ticks left
// running.
TEST_F(SocketClientTest, BadReplyLengthClosesTheConnection) {
  struct Case {
    const char* Name;
    int32_t Length;
    const char* Reported;
  };
  const std::vector<Case> cases = {
      {"negative", -1, "Antwortrahmen: negative Länge -1"},
      {"above the cap", ReplySizeCap + 1,
       "Antwortrahmen: Länge 16777217 über der Grenze von 16777216"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearCapturedReports();
    Fake->OnRequest = [&](TFakeService& F, const TFakeService::TIncoming& In) {
      // The hand-built header is the 8 id bytes, the message id byte, the result byte and the
      // length as 4 little-endian bytes: 14 bytes with no payload, and -1 goes out as four 0xFF
      // bytes.
      QByteArray header(reinterpret_cast<const char*>(In.Id.data()), 8);
      header.append(static_cast<char>(In.iID));
      header.append(static_cast<char>(seOK));
      for (int i = 0; i < 4; ++i)
        header.append(static_cast<char>(static_cast<uint32_t>(c.Length) >> (8 * i)));
      F.SendRaw(In.Conn, header);
    };
    auto client = ConnectedClient();
    TRecorder rec;
    rec.Attach(*client);
    const int timerStops = Keeper.TimerStops;
    std::string list;
    EXPECT_FALSE(client->GetListeAngemeldeteteRechner(list));
    ASSERT_TRUE(WaitFor([&] { return !client->Active(); }));
    ASSERT_TRUE(WaitFor([&] { return rec.Find("Verbindung wird beendet.") != nullptr; }));
    ASSERT_EQ(rec.CountPrefix("Client Error:  "), 1);
    for (const auto& line : rec.Reports)
      if (line.Text.rfind("Client Error:  ", 0) == 0) {
        EXPECT_THAT(line.Text, HasSubstr(c.Reported));
        EXPECT_TRUE(line.bError);
      }
    EXPECT_EQ(rec.Stops, 1);
    // The keeper's timer count must not change, unlike after an error on the socket itself.
    EXPECT_EQ(Keeper.TimerStops, timerStops);
    EXPECT_TRUE(CapturedReports().empty());
    EXPECT_TRUE(WaitFor([&] { return Fake->OpenConnections() == 0; }));
  }
}

// A reply frame that finds its request but cannot be used is a protocol error of the connection
// too: the request ends at once, the connection closes, one error line.
TEST_F(SocketClientTest, UnusableReplyEndsTheRequestAndTheConnection) {
  struct Case {
    const char* Name;
    std::function<QByteArray(const TFakeService::TIncoming&)> Reply;
  };
  const std::vector<Case> cases = {
      {"payload too short",
       [](const TFakeService::TIncoming& In) {
         QByteArray f = TFakeService::Frame(In, seOK, TGetListeRechnerReply{"a@@1"});
         f[10] = 2;  // L = 2: no room for the list's length field
         f[11] = f[12] = f[13] = 0;
         // Cut to the 14-byte header plus the 2 payload bytes that L announces.
         return f.left(14 + 2);
       }},
      {"other message id",
       [](const TFakeService::TIncoming& In) {
         // A MeldeRechner reply sent in answer to a list request.
         return TFakeService::Frame(In, seOK, TMeldeRechnerReply{});
       }},
      {"result byte 0",
       [](const TFakeService::TIncoming& In) {
         // seNone puts 0 in the result byte.
         return TFakeService::Frame(In, seNone, TGetListeRechnerReply{"a@@1"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearCapturedReports();
    Fake->OnRequest = [&](TFakeService& F, const TFakeService::TIncoming& In) {
      F.SendRaw(In.Conn, c.Reply(In));
    };
    auto client = ConnectedClient();
    TRecorder rec;
    rec.Attach(*client);
    std::string list = "x";
    bool replied = true;
    EXPECT_FALSE(client->GetListeAngemeldeteteRechner(list, &replied));
    EXPECT_FALSE(replied);
    // Active is already false when the call returns, without waiting for further events.
    EXPECT_FALSE(client->Active());
    ASSERT_TRUE(WaitFor([&] { return rec.Find("Verbindung wird beendet.") != nullptr; }));
    EXPECT_EQ(rec.CountPrefix("Client Error:  Protokollfehler, \\\\127.0.0.1 "), 1);
    EXPECT_TRUE(CapturedReports().empty());
    EXPECT_TRUE(WaitFor([&] { return Fake->OpenConnections() == 0; }));
  }
}

TEST_F(SocketClientTest, ReplyArrivingInPiecesIsAssembled) {
  Fake->ListeReply.sListeRechner = std::string(3000, 'r') + "@@1";
  Fake->OnRequest = [](TFakeService& F, const TFakeService::TIncoming& In) {
    QByteArray frame = TFakeService::Frame(In, seOK, F.ListeReply);
    // header split inside, payload in several writes on separate timer ticks
    const std::vector<qsizetype> cuts = {0, 5, 13, 100, 1500, frame.size()};
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      QByteArray part = frame.mid(cuts[i], cuts[i + 1] - cuts[i]);
      // Piece i goes out after 5 * i ms, 0 to 20 ms for the five pieces, so the 14-byte header
      // arrives split at bytes 5 and 13.
      QTimer::singleShot(static_cast<int>(5 * i), [&F, In, part] { F.SendRaw(In.Conn, part); });
    }
  };
  auto client = ConnectedClient();
  std::string list;
  EXPECT_TRUE(client->GetListeAngemeldeteteRechner(list));
  EXPECT_EQ(list, Fake->ListeReply.sListeRechner);
}

TEST_F(SocketClientTest, DeleteFromListOfAnUnknownRequestIsReported) {
  TSocketClientJUX client(&Keeper, SmallTimings());
  TSocketDataObj stranger(&client, smPing, 77, 100);
  // A request object that was never added to the client's list is reported with IndexOf -1.
  client.DeleteFromList(&stranger);
  EXPECT_THAT(
      CapturedTexts(),
      ::testing::ElementsAre(
          "TSocketClientJUX.DeleteFromList: FSocketDataObjList.IndexOf(SocketDataObj) = -1"));
}

TEST_F(SocketClientTest, RequestObjectBuildsItsFrameAndReportsAFailedSend) {
  TSocketClientJUX client(&Keeper, SmallTimings());
  TSocketDataObj obj(&client, smPing, 0x01020304u, 60000);
  // A parameter whose kind differs from the object's smPing is refused with std::invalid_argument.
  EXPECT_THROW(obj.AddParameter(TMeldeRechnerRequest{}), std::invalid_argument);
  obj.AddParameter(TPingRequest{"ws", 1});
  // The frame must equal BuildRequestFrame for the id made from the object's token.
  EXPECT_EQ(obj.Data(), BuildRequestFrame(RequestIDFromToken(0x01020304u), TPingRequest{"ws", 1}));
  EXPECT_EQ(obj.SizeOfData(), 2 + 12);

  // a channel that claims a connection its socket does not have: the write fails
  TReplyChannel channel;
  channel.Reset();
  channel.Socket = std::make_unique<QTcpSocket>();
  channel.bConnected = true;
  EXPECT_FALSE(
      obj.SendReceiveBuf(&channel, "TSocketDataObj.SendReceiveBuf: ", "error socket write days"));
  EXPECT_THAT(CapturedTexts(),
              ::testing::ElementsAre("TSocketDataObj.SendReceiveBuf: error socket write days"));
  // A failed send ends the object at once with seNotOK and does not count as a time-out.
  EXPECT_TRUE(obj.Done());
  EXPECT_FALSE(obj.TimedOut());
  EXPECT_EQ(obj.Result(), seNotOK);
}

TEST(TranslateErrorCodeTest, Table) {
  // Known codes give the number, two spaces and the text; any other code gives the number alone.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {10001, "10001  ."},
      {10004, "10004  Aufruf wurde abgebrochen!"},
      {10013, "10013  Zufriffsfehler!"},
      {10014, "10014  Falsche Parameter!"},
      {10038, "10038  Ungültiger Socket angegeben!"},
      {10039, "10039  Es wurde keine Zieladresse angegeben!"},
      {10048, "10048  IP-Adresse bzw. Port werden schon/noch benutzt!"},
      {10049, "10049  Port oder Adresse nicht verfügbar!"},
      {10050, "10050  Netzwerk reagiert nicht!"},
      {10051, "10051  Netzwerk ist nicht erreichbar!"},
      {10053, "10053  Verbindung wurde beendet."},
      {10054, "10054  Verbindung wurde getrennt!"},
      {10056, "10056  Socket schon verbunden!"},
      {10060, "10060  Aufruf dauert zu lange, daher Abbruch!"},
      {10061, "10061  Server nicht gefunden, oder Verbindung nicht akzeptiert!"},
      {11001, "11001  DNS-Server nicht gefunden!"},
      // codes without a text: the number alone
      {0, "0"},
      {10002, "10002"},
      {10055, "10055"},
      {11002, "11002"},
      {-1, "-1"},
  };
  for (const auto& [code, text] : cases)
    EXPECT_EQ(TSocketClientJUX::TranslateErrorCode(code), text) << code;
}

TEST(TranslateErrorCodeTest, QtSocketErrorsMapToWinSockNumbers) {
  struct Case {
    QAbstractSocket::SocketError Error;
    const char* Text;
    int32_t Code;
  };
  // NetworkError is told apart by its error text: the two unreachable texts give 10051 and "Broken
  // pipe" gives 10050; an unknown error gives -1.
  const std::vector<Case> cases = {
      {QAbstractSocket::ConnectionRefusedError, "", 10061},
      {QAbstractSocket::HostNotFoundError, "", 11001},
      {QAbstractSocket::SocketTimeoutError, "", 10060},
      {QAbstractSocket::NetworkError, "Network unreachable", 10051},
      {QAbstractSocket::NetworkError, "Host unreachable", 10051},
      {QAbstractSocket::NetworkError, "Broken pipe", 10050},
      {QAbstractSocket::SocketAccessError, "", 10013},
      {QAbstractSocket::AddressInUseError, "", 10048},
      {QAbstractSocket::SocketAddressNotAvailableError, "", 10049},
      {QAbstractSocket::RemoteHostClosedError, "", 10054},
      {QAbstractSocket::SocketResourceError, "", 10055},
      {QAbstractSocket::OperationError, "", 10022},
      {QAbstractSocket::UnknownSocketError, "", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TSocketClientJUX::WinSockErrorCode(c.Error, c.Text), c.Code) << c.Error << c.Text;
}

}  // namespace
