#include "tests/service/ServiceTestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "service/ServiceLog.h"
#include "service/SocketServerJUX.h"
#include "tests/support/QtTestApp.h"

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
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

[[maybe_unused]] ::testing::Environment* const gQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

std::string ReadFrom(const std::string& File, std::size_t Offset) {
  std::ifstream in(File, std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(Offset));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t FileSize(const std::string& File) {
  std::error_code ec;
  auto size = std::filesystem::file_size(File, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

}  // namespace

bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer elapsed;
  elapsed.start();
  QTimer tick;  // wakes the wait below, so the deadline is seen without other events
  tick.start(5);
  while (!Done()) {
    if (elapsed.elapsed() > TimeoutMs) return Done();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

uint16_t FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::Any, 0)) return 0;
  return probe.serverPort();
}

void TLogReader::Mark() {
  // Far below the log's size limit, so no trim shifts the entries under the mark (the log
  // reopens its file for every entry, so a removed file is simply started again).
  if (FileSize(ServiceLogFileName()) > 256 * 1024) std::filesystem::remove(ServiceLogFileName());
  FOffset = FileSize(ServiceLogFileName());
}

std::vector<std::string> TLogReader::Take() {
  const std::string added = ReadFrom(ServiceLogFileName(), FOffset);
  FOffset += added.size();
  // every entry is CR LF, the date-time text, " - " and the text
  std::vector<std::string> texts;
  std::size_t pos = 0;
  while (pos < added.size()) {
    EXPECT_EQ(added.compare(pos, 2, "\r\n"), 0) << "an entry starts with CR LF";
    pos += 2;
    std::size_t next = added.find("\r\n", pos);
    if (next == std::string::npos) next = added.size();
    const std::string entry = added.substr(pos, next - pos);
    const std::size_t dash = entry.find(" - ");
    EXPECT_NE(dash, std::string::npos) << entry;
    texts.push_back(dash == std::string::npos ? entry : entry.substr(dash + 3));
    pos = next;
  }
  return texts;
}

TReply TReplyFrame::Decoded() const {
  auto r = ParseReplyPayload(iID, Payload);
  EXPECT_TRUE(r) << r.Error;
  return r ? *r.Value : TReply{};
}

TRawClient::TRawClient(uint16_t Port) {
  QObject::connect(&FSocket, &QTcpSocket::readyRead, &FSocket, [this] { OnRead(); });
  FSocket.connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
  EXPECT_TRUE(PumpUntil([this] { return Connected(); })) << "cannot connect to port " << Port;
}

void TRawClient::Send(const TBytes& Bytes) {
  FSocket.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<qint64>(Bytes.size()));
  PumpUntil([this] { return FSocket.bytesToWrite() == 0 || !Connected(); });
}

TReplyFrame TRawClient::Request(const TRequest& Request) {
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

bool TRawClient::WaitReplies(std::size_t Count, int TimeoutMs) {
  return PumpUntil([&] { return Replies.size() >= Count; }, TimeoutMs);
}

bool TRawClient::WaitClosed(int TimeoutMs) {
  return PumpUntil([this] { return FSocket.state() == QAbstractSocket::UnconnectedState; },
                   TimeoutMs);
}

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
  // Another program may take the free port before the service does: try a few.
  for (int attempt = 0; attempt < 5 && !FService; ++attempt) {
    FPort = FreePort();
    ASSERT_NE(FPort, 0);
    Options.Port = FPort;
    FLog.Mark();
    auto service = std::make_unique<TjuxA>(FClock, Options);
    ASSERT_TRUE(service->ServiceCreate());
    if (!service->ServiceStart()) {
      service->ServiceDestroy();
      continue;
    }
    EXPECT_EQ(FLog.Take(),
              (std::vector<std::string>{"Port:  " + std::to_string(FPort), "Dienst gestartet."}));
    FService = std::move(service);
  }
  ASSERT_TRUE(FService) << "the service could not listen on a free port";
  ASSERT_TRUE(FService->SocketServer()->Active());
  ASSERT_EQ(FService->SocketServer()->ServerPort(), FPort);
}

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
  return list ? list->sListeRechner : std::string("<no list>");
}

}  // namespace svctest
