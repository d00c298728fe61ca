#pragma once
// Helpers of the client tests: a scriptable fake service on loopback (a QTcpServer speaking the
// codec, in the test's own thread), a recorder for the host callbacks and a fake keeper link.
// Waits and ports come from the harness (tests/support).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/socket/ClientCallbacks.h"
#include "client/socket/ClientTimings.h"
#include "client/socket/SocketClientJUX.h"
#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestPorts.h"

namespace clienttest {

using namespace std::chrono_literals;
using testkit::RunEventsFor;
using testkit::WaitFor;

inline void SetEnvVar(const char* Name, const std::string& Value) {
  ::setenv(Name, Value.c_str(), 1);
}

// A port where connections are refused, held so that no server takes it meanwhile.
inline testkit::THeldPort RefusingPort() {
  return testkit::THeldPort(testkit::THeldPort::TUse::Refused);
}

inline TClientTimings SmallTimings() {
  TClientTimings t;
  t.iReplyMs = 400;
  t.iConnectMs = 400;
  t.iProbeMs = 400;
  t.iPingMs = 100;
  t.iRetryMs = 100;
  return t;
}

// --- the fake service ---

class TFakeService {
 public:
  struct TIncoming {
    QPointer<QTcpSocket> Conn;
    TRequestID Id{};
    uint8_t iID = 0;
    TRequest Request;
  };
  using THandler = std::function<void(TFakeService&, const TIncoming&)>;

  explicit TFakeService(const QHostAddress& Address = QHostAddress::LocalHost, quint16 Port = 0) {
    FServer.listen(Address, Port);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] { Accept(); });
  }
  ~TFakeService() {
    for (auto& c : FConnections)
      if (c) c->abort();
  }

  bool Listening() const { return FServer.isListening(); }
  quint16 Port() const { return FServer.serverPort(); }

  // Scripted behaviour; without one every request is answered at once with the defaults.
  THandler OnRequest;
  // Runs for each accepted connection before anything is read from it (a peer that speaks first).
  std::function<void(TFakeService&, QTcpSocket*)> OnAccept;

  // Default replies.
  TPingReply PingReply{0, 0, 1, 2, 3, 4};
  TGetDataFromRechnerReply RechnerReply;
  TGetDataFromModulReply ModulReply;
  TGetListeRechnerReply ListeReply;
  TSocketErrorCode Result = seOK;

  static TReply DefaultReplyFor(const TFakeService& F, uint8_t iID) {
    switch (iID) {
      case smPing:
        return F.PingReply;
      case smPingModulIsOk:
        return TPingModulIsOkReply{};
      case smMeldeRechner:
        return TMeldeRechnerReply{};
      case smGetDataFromRechner:
        return F.RechnerReply;
      case smGetDataFromModul:
        return F.ModulReply;
      case smMeldeModulAn:
        return TMeldeModulAnReply{};
      case smMeldeModulAb:
        return TMeldeModulAbReply{};
      default:
        return F.ListeReply;
    }
  }

  void Answer(const TIncoming& In, TSocketErrorCode iError, const TReply& Reply) {
    TBytes frame = BuildReplyFrame(In.Id, iError, Reply);
    SendRaw(In.Conn, QByteArray(reinterpret_cast<const char*>(frame.data()),
                                static_cast<qsizetype>(frame.size())));
  }
  void AnswerDefault(const TIncoming& In) { Answer(In, Result, DefaultReplyFor(*this, In.iID)); }
  static QByteArray Frame(const TIncoming& In, TSocketErrorCode iError, const TReply& Reply) {
    TBytes frame = BuildReplyFrame(In.Id, iError, Reply);
    return QByteArray(reinterpret_cast<const char*>(frame.data()),
                      static_cast<qsizetype>(frame.size()));
  }
  void SendRaw(QTcpSocket* Conn, const QByteArray& Bytes) {
    if (!Conn || Conn->state() != QAbstractSocket::ConnectedState) return;
    Conn->write(Bytes);
    Conn->flush();
    ++RepliesSent;
  }
  void CloseConnections() {
    for (auto& c : FConnections)
      if (c && c->state() != QAbstractSocket::UnconnectedState) c->disconnectFromHost();
  }
  // Gives the client end of every open connection a socket error that is not a close: the
  // client's descriptor (found by the connection's ports) is replaced by an unconnected socket,
  // whose next read fails with ENOTCONN. Returns how many client ends it broke.
  int BreakClientEnds() {
    int broken = 0;
    for (const auto& c : FConnections)
      if (c && c->state() == QAbstractSocket::ConnectedState &&
          BreakSocket(c->peerPort(), c->localPort()))
        ++broken;
    return broken;
  }
  // Waits, without handling any event (as a host without an event loop), until the client end
  // of the connection accepted last has something to read: a reply, or the close of
  // CloseConnections. False when it has nothing within Limit.
  bool ClientEndReadable(std::chrono::milliseconds Limit = 5s) const {
    if (FEnds.empty()) return false;
    const int fd = FindSocket(FEnds.back().first, FEnds.back().second);
    if (fd < 0) return false;
    pollfd what{fd, POLLIN, 0};
    return ::poll(&what, 1, static_cast<int>(Limit.count())) == 1 &&
           (what.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
  int OpenConnections() const {
    int n = 0;
    for (const auto& c : FConnections)
      if (c && c->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
  }

  // Requests of one kind, in order of arrival.
  template <class T>
  std::vector<T> RequestsOf() const {
    std::vector<T> out;
    for (const auto& in : Requests)
      if (const T* r = std::get_if<T>(&in.Request)) out.push_back(*r);
    return out;
  }

  std::vector<TIncoming> Requests;
  int Connections = 0;
  int RepliesSent = 0;
  qint64 BytesReceived = 0;

 private:
  void Accept() {
    while (QTcpSocket* conn = FServer.nextPendingConnection()) {
      ++Connections;
      FConnections.emplace_back(conn);
      FEnds.emplace_back(conn->peerPort(), conn->localPort());
      FAssemblers.emplace(conn, TFrameAssembler(TFrameKind::Request));
      QObject::connect(conn, &QTcpSocket::readyRead, conn, [this, conn] { Read(conn); });
      if (OnAccept) OnAccept(*this, conn);
    }
  }

  void Read(QTcpSocket* Conn) {
    QByteArray bytes = Conn->readAll();
    BytesReceived += bytes.size();
    TFrameAssembler& assembler = FAssemblers.at(Conn);
    assembler.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::vector<TIncoming> batch;
    while (auto frame = assembler.Next()) {
      auto parsed = ParseRequestPayload(frame->iID, frame->Payload);
      if (!parsed) continue;
      batch.push_back(TIncoming{Conn, frame->RequestID, frame->iID, *parsed.Value});
    }
    for (const auto& in : batch) {
      Requests.push_back(in);
      if (OnRequest)
        OnRequest(*this, in);
      else
        AnswerDefault(in);
      if (Conn->state() != QAbstractSocket::ConnectedState) break;
    }
  }

  static uint16_t PortOf(const sockaddr_storage& Address) {
    if (Address.ss_family == AF_INET)
      return ntohs(reinterpret_cast<const sockaddr_in&>(Address).sin_port);
    if (Address.ss_family == AF_INET6)
      return ntohs(reinterpret_cast<const sockaddr_in6&>(Address).sin6_port);
    return 0;
  }
  // The descriptor of this process connected from LocalPort to PeerPort, or -1.
  static int FindSocket(quint16 LocalPort, quint16 PeerPort) {
    std::vector<int> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      fds.push_back(std::atoi(entry.path().filename().c_str()));
    for (int fd : fds) {
      sockaddr_storage local{}, peer{};
      socklen_t localLength = sizeof local, peerLength = sizeof peer;
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
          ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
          PortOf(local) == LocalPort && PortOf(peer) == PeerPort)
        return fd;
    }
    return -1;
  }
  // The descriptor of this process connected from LocalPort to PeerPort, replaced.
  static bool BreakSocket(quint16 LocalPort, quint16 PeerPort) {
    const int fd = FindSocket(LocalPort, PeerPort);
    if (fd < 0) return false;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return false;
    const int unconnected = ::socket(local.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool replaced = unconnected >= 0 && ::dup3(unconnected, fd, O_CLOEXEC) == fd;
    if (unconnected >= 0) ::close(unconnected);
    return replaced;
  }

  QTcpServer FServer;
  std::vector<QPointer<QTcpSocket>> FConnections;
  std::vector<std::pair<quint16, quint16>> FEnds;  // each client end: its port, the service's
  std::map<QTcpSocket*, TFrameAssembler> FAssemblers;
};

// --- host callbacks ---

struct TRecorder {
  struct TLine {
    std::string Text;
    bool bError = false;
  };
  std::vector<TLine> Reports;
  int Starts = 0;
  int Stops = 0;
  std::vector<void*> Senders;

  TCB_Report Report() { return {&OnReport, this}; }
  TNotifyEvent Start() { return {&OnStart, this}; }
  TNotifyEvent Stop() { return {&OnStop, this}; }

  int Count(const std::string& Text) const {
    int n = 0;
    for (const auto& r : Reports)
      if (r.Text == Text) ++n;
    return n;
  }
  int CountPrefix(const std::string& Prefix) const {
    int n = 0;
    for (const auto& r : Reports)
      if (r.Text.rfind(Prefix, 0) == 0) ++n;
    return n;
  }
  const TLine* Find(const std::string& Text) const {
    for (const auto& r : Reports)
      if (r.Text == Text) return &r;
    return nullptr;
  }
  void Attach(TSocketClientJUX& Client) {
    Client.FCB_Report = Report();
    Client.FCB_Start = Start();
    Client.FCB_Stop = Stop();
  }

 private:
  static void OnReport(void* Self, const char* Text, uint8_t bError) {
    static_cast<TRecorder*>(Self)->Reports.push_back({Text ? Text : "", bError != 0});
  }
  static void OnStart(void* Self, void* Sender) {
    auto* r = static_cast<TRecorder*>(Self);
    ++r->Starts;
    r->Senders.push_back(Sender);
  }
  static void OnStop(void* Self, void* Sender) {
    auto* r = static_cast<TRecorder*>(Self);
    ++r->Stops;
    r->Senders.push_back(Sender);
  }
};

// What the client tells its keeper, counted.
struct TFakeKeeper : TClientKeeperLink {
  int ConnectedCalls = 0;
  int ClearedCalls = 0;
  int TimerStops = 0;
  std::string Host = "\\\\127.0.0.1";
  void Connected() override { ++ConnectedCalls; }
  void ClearPingResult() override { ++ClearedCalls; }
  void StopPingTimer() override { ++TimerStops; }
  std::string CurrentHost() const override { return Host; }
};

// Base of the tests with a fake service: the client side reads the service's port from
// JUX_ADMIN_PORT, as in production.
class FakeServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }
  void SetUp() override {
    Fake = std::make_unique<TFakeService>();
    ASSERT_TRUE(Fake->Listening());
    SetEnvVar("JUX_ADMIN_PORT", std::to_string(Fake->Port()));
  }
  void TearDown() override {
    Fake.reset();
    ::unsetenv("JUX_ADMIN_PORT");
    ::unsetenv("JUX_ADMIN_HOST");
  }

  // A client connected to the fake (waits at most 5 s).
  std::unique_ptr<TSocketClientJUX> ConnectedClient(
      const TClientTimings& Timings = SmallTimings()) {
    auto client = std::make_unique<TSocketClientJUX>(&Keeper, Timings);
    client->SetHost("127.0.0.1");
    client->Start();
    EXPECT_TRUE(WaitFor([&] { return client->Active() && Fake->Connections > 0; }));
    return client;
  }

  std::unique_ptr<TFakeService> Fake;
  TFakeKeeper Keeper;
};

}  // namespace clienttest
