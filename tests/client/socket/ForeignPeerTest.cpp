// A host whose port answers with bytes that are not the service's (another program on the port,
// a broken peer): a protocol error of that connection. The main connection reports it once per
// host in the protocol, closes and lets the keeper retry; the host probe lists the host and says
// nothing. Neither road reaches the error sink's crash report or a box.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "client/include/JUXkClient_32.h"
#include "client/lib/HilfObj.h"
#include "client/socket/SocketClientJUX.h"
#include "tests/client/socket/ClientTestSupport.h"
#include "tests/support/CaptureSink.h"

using namespace clienttest;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

using TIncoming = TFakeService::TIncoming;

QByteArray Header(const TIncoming& In, uint8_t iID, int32_t Length) {
  QByteArray h(reinterpret_cast<const char*>(In.Id.data()), 8);
  h.append(static_cast<char>(iID));
  h.append(static_cast<char>(seOK));
  for (int i = 0; i < 4; ++i)
    h.append(static_cast<char>(static_cast<uint32_t>(Length) >> (8 * i)));
  return h;
}

// 256 bytes of noise, the same in every run; its length field (bytes 10 to 13) lies outside
// 0 .. the cap, as nearly all noise does (checked in the test).
QByteArray Noise() {
  std::mt19937 gen(22);
  QByteArray bytes;
  for (int i = 0; i < 256; ++i)
    bytes.append(static_cast<char>(gen() & 0xFF));
  return bytes;
}

// One kind of foreign answer to a request.
struct TBadReply {
  const char* Name;
  std::function<QByteArray(const TIncoming&)> Bytes;
  bool bCloseAfter;   // the peer closes after answering, as a web server does after a 400
  const char* Fault;  // what the line says about it after the host
};

const std::vector<TBadReply>& BadReplies() {
  static const std::vector<TBadReply> replies = {
      {"web server",
       [](const TIncoming&) {
         return QByteArray(
             "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 11\r\n"
             "Connection: close\r\n\r\nBad Request");
       },
       true, "Antwortrahmen: Länge 1109405744 über der Grenze von 16777216"},
      {"random bytes", [](const TIncoming&) { return Noise(); }, false, "Antwortrahmen: "},
      {"length above the cap",
       [](const TIncoming& In) { return Header(In, In.iID, ReplySizeCap + 1); }, false,
       "Antwortrahmen: Länge 16777217 über der Grenze von 16777216"},
      {"negative length", [](const TIncoming& In) { return Header(In, In.iID, INT32_MIN); }, false,
       "Antwortrahmen: negative Länge -2147483648"},
      {"reply to another message",
       [](const TIncoming& In) { return TFakeService::Frame(In, seOK, TMeldeRechnerReply{}); },
       false, "Antwort smMeldeRechner auf eine smPing-Anfrage"},
  };
  return replies;
}

const char* const kLinePrefix = "Client Error:  Protokollfehler, ";

std::string Line(const std::string& Host, const std::string& Fault) {
  return kLinePrefix + Host + " antwortet nicht wie ein juxAdmin-Dienst: " + Fault;
}

// The lines reported with the error flag.
std::vector<std::string> ErrorLines(const TRecorder& Rec) {
  std::vector<std::string> lines;
  for (const auto& r : Rec.Reports)
    if (r.bError) lines.push_back(r.Text);
  return lines;
}

// Ping and retry intervals short, so that a test sees several reconnects quickly.
TClientTimings Timings() {
  TClientTimings t = SmallTimings();
  t.iPingMs = 300;
  t.iRetryMs = 50;
  return t;
}

// A service on 127.0.0.1 and two foreign peers on 127.0.0.2 and 127.0.0.3, one port.
class ForeignPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }
  void SetUp() override {
    ClearCapturedReports();
    Held = testkit::StartOnFreePort("the fake peers", [&](uint16_t Port) {
      Good = std::make_unique<TFakeService>(QHostAddress("127.0.0.1"), Port);
      Foreign = std::make_unique<TFakeService>(QHostAddress("127.0.0.2"), Port);
      Other = std::make_unique<TFakeService>(QHostAddress("127.0.0.3"), Port);
      return Good->Listening() && Foreign->Listening() && Other->Listening()
                 ? testkit::TStartResult::Started
                 : testkit::TStartResult::PortTaken;
    });
    ASSERT_NE(Held.Port(), 0);
    SetEnvVar("JUX_ADMIN_PORT", std::to_string(Good->Port()));
  }
  void TearDown() override {
    if (Hilf) Hilf->FClientSocket = nullptr;
    Client.reset();
    Hilf.reset();
    ::unsetenv("JUX_ADMIN_PORT");
  }

  // A keeper with its client, wired as the library wires them; the recorder gets the client's
  // and the keeper's lines unless bWithReport is false.
  void Make(bool bWithReport = true) {
    Hilf = std::make_unique<THilfObj>([](TModulPingItem&) {}, Timings());
    Hilf->FsComputerName = "ws-foreign";
    Client = std::make_unique<TSocketClientJUX>(Hilf.get(), Timings());
    Hilf->FClientSocket = Client.get();
    Rec.Attach(*Client);
    if (bWithReport)
      Hilf->FReport = Rec.Report();
    else
      Client->FCB_Report = {};
  }

  static void Answer(TFakeService& Peer, const TBadReply& Bad) {
    Peer.OnRequest = [&Bad](TFakeService& F, const TIncoming& In) {
      F.SendRaw(In.Conn, Bad.Bytes(In));
      if (Bad.bCloseAfter) In.Conn->disconnectFromHost();
    };
  }

  testkit::THeldPort Held = testkit::THeldPort::None();
  std::unique_ptr<TFakeService> Good, Foreign, Other;
  std::unique_ptr<THilfObj> Hilf;
  std::unique_ptr<TSocketClientJUX> Client;
  TRecorder Rec;
};

TEST_F(ForeignPeerTest, TheNoiseHasALengthFieldOutsideTheFrameLimits) {
  const QByteArray noise = Noise();
  int32_t length = 0;
  std::memcpy(&length, noise.constData() + 10, 4);
  EXPECT_TRUE(length < 0 || length > ReplySizeCap) << length;
}

// The keeper connects to the foreign host and reconnects again and again: one error line in all,
// nothing through the sink, the ping result false, the ticks still running; each connection is
// closed by the client.
TEST_F(ForeignPeerTest, MainConnectionReportsOnceAndTheKeeperRetries) {
  for (const auto& bad : BadReplies()) {
    SCOPED_TRACE(bad.Name);
    ClearCapturedReports();
    Rec = {};
    Make();
    Answer(*Foreign, bad);
    const int before = Foreign->Connections;
    EXPECT_TRUE(Hilf->ConnectToHost("\\\\127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return Foreign->Connections >= before + 3; }))
        << "the keeper reconnects";
    EXPECT_TRUE(Hilf->TimerEnabled());
    EXPECT_FALSE(Hilf->FPing.bOK);
    // "Stoppe Verbindungsversuche": no more connects; what is open closes
    Hilf->SetTimerEnabled(false);
    ASSERT_TRUE(WaitFor([&] { return !Client->Active() && Foreign->OpenConnections() == 0; }));
    const int after = Foreign->Connections;
    RunEventsFor(4 * std::chrono::milliseconds(Timings().iRetryMs));
    EXPECT_EQ(Foreign->Connections, after);

    EXPECT_THAT(ErrorLines(Rec), ElementsAre(StartsWith(Line("\\\\127.0.0.2", bad.Fault))));
    EXPECT_GE(Rec.Count("Verbindung wird beendet."), 3) << "each connection closed";
    EXPECT_GE(Rec.Stops, 3);
    EXPECT_EQ(Rec.Starts, 0);
    EXPECT_TRUE(CapturedReports().empty()) << "nothing through the sink: no box, no crash report";
    EXPECT_GE(Foreign->RequestsOf<TPingRequest>().size(), 3u);
    EXPECT_EQ(Client->OutstandingCount(), 0u);
    if (Hilf) Hilf->FClientSocket = nullptr;
    Client.reset();
    Hilf.reset();
  }
}

// The host probe keeps every host that accepted the connection and does not judge the reply:
// the foreign host stays listed, its reply raises nothing, and the probe's connection is closed.
TEST_F(ForeignPeerTest, HostProbeListsTheHostAndRaisesNothing) {
  Make();
  Hilf->ConnectToHost("\\\\127.0.0.1");  // the probe pings only while the client is connected
  ASSERT_TRUE(Client->Active());
  Hilf->SetTimerEnabled(false);
  for (const auto& bad : BadReplies()) {
    SCOPED_TRACE(bad.Name);
    ClearCapturedReports();
    Rec = {};
    Answer(*Foreign, bad);
    const std::size_t pings = Foreign->RequestsOf<TPingRequest>().size();
    for (int round = 0; round < 2; ++round) {
      std::vector<char> buffer(JUX_CLIENT_BUFFER_SIZE, '\0');
      const std::string input = "\\\\127.0.0.1\r\n\\\\127.0.0.2\r\n";
      std::memcpy(buffer.data(), input.data(), input.size());
      Client->SelectByDienst(buffer.data(), {}, {}, {});
      EXPECT_STREQ(buffer.data(), input.c_str());
    }
    EXPECT_EQ(Foreign->RequestsOf<TPingRequest>().size(), pings + 2) << "the probe pinged";
    EXPECT_TRUE(WaitFor([&] { return Foreign->OpenConnections() == 0; }));
    RunEventsFor(50ms);  // anything deferred has run
    EXPECT_TRUE(Rec.Reports.empty());
    EXPECT_EQ(Rec.Stops, 0);
    EXPECT_TRUE(CapturedReports().empty()) << "nothing through the sink: no box, no crash report";
    EXPECT_TRUE(Client->Active()) << "the client's own connection is not touched";
    EXPECT_EQ(Client->OutstandingCount(), 0u);
  }
}

// A peer that speaks first (a greeting on accept, as mail or SSH servers send): the probe lists
// it and says nothing; the main connection reports it as any other fault.
TEST_F(ForeignPeerTest, APeerThatSpeaksFirst) {
  Foreign->OnAccept = [](TFakeService& F, QTcpSocket* Conn) { F.SendRaw(Conn, Noise()); };
  Foreign->OnRequest = [](TFakeService&, const TIncoming&) {};
  Make();
  Hilf->ConnectToHost("\\\\127.0.0.1");
  ASSERT_TRUE(Client->Active());
  Hilf->SetTimerEnabled(false);
  RunEventsFor(50ms);
  Rec = {};
  for (int round = 0; round < 5; ++round) {
    std::vector<char> buffer(64, '\0');
    const std::string input = "\\\\127.0.0.2\r\n";
    std::memcpy(buffer.data(), input.data(), input.size());
    Client->SelectByDienst(buffer.data(), {}, {}, {});
    EXPECT_STREQ(buffer.data(), input.c_str());
  }
  EXPECT_TRUE(WaitFor([&] { return Foreign->OpenConnections() == 0; }));
  EXPECT_TRUE(Rec.Reports.empty());
  EXPECT_TRUE(CapturedReports().empty());

  Hilf->ConnectToHost("\\\\127.0.0.2");
  ASSERT_TRUE(WaitFor([&] { return ErrorLines(Rec).size() == 1; }));
  EXPECT_THAT(ErrorLines(Rec), ElementsAre(StartsWith(Line("\\\\127.0.0.2", "Antwortrahmen: "))));
  EXPECT_TRUE(WaitFor([&] { return !Client->Active() && Foreign->OpenConnections() == 0; }));
  EXPECT_TRUE(CapturedReports().empty());
}

// Bad bytes between the ticks (here unasked, on a connection whose pings were answered): the
// connection closes, and the ticks, left running, reconnect.
TEST_F(ForeignPeerTest, AFaultBetweenTheTicksLeavesTheKeeperRetrying) {
  Make();
  Hilf->ConnectToHost("\\\\127.0.0.2");
  ASSERT_TRUE(WaitFor([&] { return Rec.Starts >= 1 && Hilf->FPing.bOK; }));
  ASSERT_EQ(Foreign->Connections, 1);
  Answer(*Foreign, BadReplies()[1]);
  for (const auto& in : Foreign->Requests)
    Foreign->SendRaw(in.Conn, Noise());
  ASSERT_TRUE(WaitFor([&] { return ErrorLines(Rec).size() == 1; }));
  EXPECT_FALSE(Hilf->FPing.bOK);
  EXPECT_TRUE(Hilf->TimerEnabled());
  EXPECT_TRUE(WaitFor([&] { return Foreign->Connections >= 3; })) << "the keeper reconnects";
  EXPECT_EQ(ErrorLines(Rec).size(), 1u);
  EXPECT_TRUE(CapturedReports().empty());
}

// Once reported, the same host's fault is news again only after a good reply.
TEST_F(ForeignPeerTest, AGoodReplyMakesTheNextFaultNews) {
  const TBadReply& bad = BadReplies()[2];
  Make();
  Answer(*Foreign, bad);
  Hilf->ConnectToHost("\\\\127.0.0.2");
  ASSERT_TRUE(WaitFor([&] { return Foreign->Connections >= 3; }));
  EXPECT_EQ(ErrorLines(Rec).size(), 1u);

  Foreign->OnRequest = nullptr;  // the service is back
  ASSERT_TRUE(WaitFor([&] { return Rec.Starts >= 1; }));
  EXPECT_TRUE(Hilf->FPing.bOK);
  Answer(*Foreign, bad);  // and gone again, at the next ping
  ASSERT_TRUE(WaitFor([&] { return ErrorLines(Rec).size() == 2; }));
  const int connections = Foreign->Connections;
  ASSERT_TRUE(WaitFor([&] { return Foreign->Connections >= connections + 3; }));
  EXPECT_EQ(ErrorLines(Rec).size(), 2u);
  EXPECT_TRUE(CapturedReports().empty());
}

// Another host's fault is news; so is the first host's again once another came between.
TEST_F(ForeignPeerTest, AnotherHostsFaultIsNews) {
  const TBadReply& bad = BadReplies()[0];
  Make();
  Answer(*Foreign, bad);
  Answer(*Other, bad);
  Hilf->ConnectToHost("\\\\127.0.0.2");
  ASSERT_TRUE(WaitFor([&] { return Foreign->Connections >= 2; }));
  Hilf->ConnectToHost("\\\\127.0.0.3");
  ASSERT_TRUE(WaitFor([&] { return Other->Connections >= 2; }));
  Hilf->SetTimerEnabled(false);
  RunEventsFor(50ms);
  EXPECT_THAT(ErrorLines(Rec), ElementsAre(StartsWith(Line("\\\\127.0.0.2", bad.Fault)),
                                           StartsWith(Line("\\\\127.0.0.3", bad.Fault))));
}

// A host program that registered no report callback gets the line through the sink as a plain
// message, once, never as an exception (which would go to the crash reporter).
TEST_F(ForeignPeerTest, WithoutReportCallbackTheSinkSaysItOnce) {
  const TBadReply& bad = BadReplies()[0];
  Make(false);
  Answer(*Foreign, bad);
  Hilf->ConnectToHost("\\\\127.0.0.2");
  ASSERT_TRUE(WaitFor([&] { return Foreign->Connections >= 3; }));
  Hilf->SetTimerEnabled(false);
  RunEventsFor(50ms);
  const auto reports = CapturedReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Text, Line("\\\\127.0.0.2", bad.Fault));
  EXPECT_FALSE(reports[0].ViaReportException);
  EXPECT_TRUE(Rec.Reports.empty());
}

}  // namespace
