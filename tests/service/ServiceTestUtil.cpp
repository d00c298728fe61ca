/*
 * Runs the service inside the test process for the service tests. A global gtest environment
 * creates the Qt application before any test runs. StartedService creates and starts the service
 * on candidate ports until one is not taken, and the fixture then checks the start log lines and
 * later stops and destroys the service. TRawClient writes request frames to a QTcpSocket and feeds
 * the bytes that arrive on readyRead to a reply assembler. Each payload is unscrambled and
 * appended to Replies, which Request matches by count, request ID and message ID.
 */
#include "tests/service/ServiceTestUtil.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <filesystem>

#include "service/SocketServerJUX.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestPorts.h"

namespace svctest {

namespace {

// One application object for the whole test program (sockets and timers need one).
class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TestCoreApplication();
    // before anything is logged: one failed write would end logging for the whole process
    if (const char* dir = std::getenv("JUX_ADMIN_LOG_DIR"))
      std::filesystem::create_directories(dir);
  }
  // Deletes the Qt objects that the last tests scheduled with deleteLater, since nothing else
  // processes those deferred deletions at the end of the run.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Registered at namespace scope, so the environment exists before the tests run; gtest owns the
// new object.
[[maybe_unused]] ::testing::Environment* const gQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace

std::unique_ptr<TjuxA> StartedService(const TJuxClock& Clock, TjuxAOptions& Options,
                                      TLogReader& Log, const std::function<bool(TjuxA&)>& Start) {
  std::unique_ptr<TjuxA> started;
  std::string why;
  // StartOnFreePort calls the lambda with candidate ports, and PortTaken makes it try another one.
  // why stays empty unless an attempt failed for another reason. A held port of zero means no
  // attempt started, and then null is returned.
  const testkit::THeldPort held = testkit::StartOnFreePort("the service", [&](uint16_t Port) {
    Options.Port = Port;
    // Marked before every attempt, so after a success Log points at the start of the attempt that
    // worked.
    Log.Mark();
    auto service = std::make_unique<TjuxA>(Clock, Options);
    if (!service->ServiceCreate()) {
      why = "ServiceCreate failed";
      return testkit::TStartResult::Failed;
    }
    // A caller-supplied Start replaces ServiceStart, and its false result counts as a failed
    // start.
    if (Start ? Start(*service) : service->ServiceStart()) {
      started = std::move(service);
      return testkit::TStartResult::Started;
    }
    service->ServiceDestroy();
    // Take runs on a copy, so Log itself keeps its mark.
    TLogReader since = Log;
    for (const std::string& text : since.Take())
      if (text.rfind("TSocketServerJUX.Start: ", 0) == 0) return testkit::TStartResult::PortTaken;
    why = "ServiceStart failed, not for a taken port";
    return testkit::TStartResult::Failed;
  });
  EXPECT_TRUE(why.empty()) << why;
  return held.Port() ? std::move(started) : nullptr;
}

// An unparsable payload fails the test and gives a default TReply.
TReply TReplyFrame::Decoded() const {
  auto r = ParseReplyPayload(iID, Payload);
  EXPECT_TRUE(r) << r.Error;
  return r ? *r.Value : TReply{};
}

TRawClient::TRawClient(uint16_t Port) {
  // Connected before connectToHost, so no readyRead can be missed.
  QObject::connect(&FSocket, &QTcpSocket::readyRead, &FSocket, [this] { OnRead(); });
  FSocket.connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
  EXPECT_TRUE(testkit::WaitFor([this] { return Connected(); }))
      << "cannot connect to port " << Port;
}

void TRawClient::Send(const TBytes& Bytes) {
  FSocket.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<qint64>(Bytes.size()));
  // Also ends when the connection drops, so a server that closes on the bytes does not hold the
  // test for the full limit.
  testkit::WaitFor([this] { return FSocket.bytesToWrite() == 0 || !Connected(); });
}

TReplyFrame TRawClient::Request(const TRequest& Request) {
  // The reply count is taken before sending, so this request's reply sits at index before. For
  // example, with 2 replies already collected it waits for 3 and checks Replies[2].
  const std::size_t before = Replies.size();
  const TRequestID id = NextRequestID();
  Send(BuildRequestFrame(id, Request));
  if (!WaitReplies(before + 1)) {
    ADD_FAILURE() << "no reply to " << MessageIDName(MessageIDOf(Request));
    return {};
  }
  EXPECT_EQ(Replies.size(), before + 1) << "more replies than requests";
  const TReplyFrame& reply = Replies[before];
  EXPECT_EQ(reply.RequestID, id);
  EXPECT_EQ(reply.iID, MessageIDOf(Request));
  return reply;
}

bool TRawClient::WaitReplies(std::size_t Count, std::chrono::milliseconds Limit) {
  return testkit::WaitFor([&] { return Replies.size() >= Count; }, Limit);
}

bool TRawClient::WaitClosed(std::chrono::milliseconds Limit) {
  return testkit::WaitFor([this] { return FSocket.state() == QAbstractSocket::UnconnectedState; },
                          Limit);
}

// One read can hold several frames or only part of one, so every complete frame is drained and the
// remainder stays in the assembler for the next read.
void TRawClient::OnRead() {
  const QByteArray bytes = FSocket.readAll();
  FAssembler.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  while (auto frame = FAssembler.Next()) {
    TReplyFrame r;
    r.RequestID = frame->RequestID;
    r.iID = frame->iID;
    r.iError = frame->iError;
    r.Payload.assign(frame->Payload.begin(), frame->Payload.end());
    XorReplyPayload(r.Payload);
    Replies.push_back(std::move(r));
  }
  EXPECT_FALSE(FAssembler.Failed()) << FAssembler.Error();
}

void ServiceTest::StartService(TjuxAOptions Options) {
  ASSERT_NE(std::getenv("JUX_ADMIN_LOG_DIR"), nullptr) << "the test needs JUX_ADMIN_LOG_DIR";
  FService = StartedService(FClock, Options, FLog);
  ASSERT_TRUE(FService);
  FPort = *Options.Port;
  // The log since the mark must hold exactly the port line and the started text, which leaves
  // FLog's mark behind them.
  EXPECT_EQ(FLog.Take(),
            (std::vector<std::string>{"Port:  " + std::to_string(FPort), "Dienst gestartet."}));
  ASSERT_TRUE(FService->SocketServer()->Active());
  ASSERT_EQ(FService->SocketServer()->ServerPort(), FPort);
}

// A second call does nothing. Deferred deletions are flushed so the service's Qt objects are gone
// before the next test.
void ServiceTest::StopService() {
  if (!FService) return;
  FService->ServiceStop();
  FService->ServiceDestroy();
  FService.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string ServiceTest::ListeRechner(TRawClient& Client) {
  const TReplyFrame reply = Client.Request(TGetListeRechnerRequest{});
  EXPECT_EQ(reply.iError, seOK);
  const TReply decoded = reply.Decoded();
  const auto* list = std::get_if<TGetListeRechnerReply>(&decoded);
  // A reply that does not decode to a workstation list gives "<no list>", so the test's comparison
  // fails visibly.
  return list ? list->sListeRechner : std::string("<no list>");
}

}  // namespace svctest
