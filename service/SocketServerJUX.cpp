#include "service/SocketServerJUX.h"

#include <QEvent>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "base/core/juxDBGlob.h"
#include "base/sink/ErrorSink.h"
#include "client/hostconfig/HostConfig.h"
#include "client/protocol/FrameAssembler.h"
#include "client/protocol/SocketDataObjGlob.h"
#include "platform/system/TcpSockets.h"
#include "service/DSSCK.h"
#include "service/ServiceLog.h"

namespace {

constexpr const char* kReadWhere = "TSocketServerJUX.ServerSocket1ClientRead";
constexpr const char* kConnectWhere = "TSocketServerJUX.ServerSocket1ClientConnect";
// A peer silent for a minute is probed every 10 s and dropped after 6 probes go unanswered: a
// workstation that vanished (power cut, cable) frees its connection after two minutes.
constexpr TKeepAliveTimes kKeepAlive{60, 10, 6};

// --- log lines: "[" + result text + 18-character tag + the rest ---

constexpr std::string_view kTagPing = "]Ping            -";
constexpr std::string_view kTagModulOk = "]Modul ok        -";
constexpr std::string_view kTagRechnerAn = "]Workst register -";
constexpr std::string_view kTagRechnerAb = "]Workst unregist -";
constexpr std::string_view kTagModulData = "]Modul data      -";
constexpr std::string_view kTagModulAn = "]Modul register  -";
constexpr std::string_view kTagModulAb = "]Modul unregist  -";

// "%-<Width>.<Width>s" in characters: cut without splitting a UTF-8 sequence, then padded.
// The text comes from a client: control characters become "?", so that no client can break a
// log line or forge one.
std::string Column(const std::string& Text, std::size_t Width) {
  std::string cut = Utf8Left(Text, Width);
  for (char& c : cut)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::size_t chars = 0;
  for (char c : cut)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  if (chars < Width) cut.append(Width - chars, ' ');
  return cut;
}

// The catalogue's tables end at module 53 and version 17; a number beyond them (only an invalid
// request carries one) is shown as its decimal number, so the line still says what was asked.
std::string ModulText(uint8_t iModul) {
  return iModul < cjuxModulCount ? std::string(cjuxModule[iModul].sModulKuerzel)
                                 : std::to_string(iModul);
}

std::string VersionText(uint8_t iVersion) {
  return iVersion < cjuxVersionCount ? std::string(cjuxVersionStrings[iVersion])
                                     : std::to_string(iVersion);
}

std::string LogLine(TSocketErrorCode Result, std::string_view Tag, const std::string& Rest) {
  std::string line = "[";
  line += SocketErrorCodeText(Result);
  line += Tag;
  line += Rest;
  return line;
}

std::string RechnerRest(const std::string& sRechnerName, int64_t ApplHandle) {
  return " WS: " + Column(sRechnerName, 12) + " Handle: " + std::to_string(ApplHandle);
}

std::string ModulRest(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                      uint8_t iVersion) {
  return RechnerRest(sRechnerName, ApplHandle) + " Modul: " + Column(ModulText(iModul), 18) +
         " Version: " + VersionText(iVersion);
}

// What one request gives: the reply's result byte and payload, and the log line ("" for none).
struct TAnswer {
  TSocketErrorCode iError = seNotOK;
  TReply Reply;
  std::string Line;
};

// Nothing the dispatcher meets may stop the service thread.
template <typename F>
auto Guarded(const char* Where, F&& Body) {
  return RunReported(Where, std::forward<F>(Body), true);
}

// Calls the handler of each request under the one guard: a failure in the handler is reported
// under the innermost routine it left, and the request is still answered, with the guard's
// result 2 and empty payload, and logged. The register below catches its own failures and says
// false: whatever the handler had built by then is not sent either.
struct TDispatch {
  TjuxA& S;

  template <class TRequestPayload, class TReplyPayload>
  THandlerReply<TReplyPayload> Call(THandlerReply<TReplyPayload> (TjuxA::*Handler)(
                                        const TjuxARegisterAccess&, const TRequestPayload&),
                                    const TRequestPayload& Request) const {
    // The register lock covers the handler alone: the access ends with the call, and on a failure
    // before the guard reports it, so no log write waits under the lock.
    auto answer = Guarded(kReadWhere, [&] { return (S.*Handler)(S.LockRegister(), Request); });
    if (answer.iError != seOK) answer.Reply = {};
    return answer;
  }

  TAnswer operator()(const TPingRequest& r) const {
    const auto a = Call(&TjuxA::GotPing, r);
    // a ping is always answered as successful
    return {seOK, a.Reply, LogLine(seOK, kTagPing, RechnerRest(r.sRechnerName, r.ApplHandle))};
  }

  TAnswer operator()(const TPingModulIsOkRequest& r) const {
    const auto a = Call(&TjuxA::GetPingModulIsOK, r);
    return {a.iError, a.Reply,
            LogLine(a.iError, kTagModulOk,
                    ModulRest(r.sRechnerName, r.ApplHandle, r.iModul, r.iVersion))};
  }

  TAnswer operator()(const TMeldeRechnerRequest& r) const {
    const auto a = Call(r.bAnmelden ? &TjuxA::MeldeRechnerAn : &TjuxA::MeldeRechnerAb, r);
    return {a.iError, a.Reply,
            LogLine(a.iError, r.bAnmelden ? kTagRechnerAn : kTagRechnerAb,
                    RechnerRest(r.sRechnerName, r.ApplHandle))};
  }

  TAnswer operator()(const TGetDataFromRechnerRequest& r) const {
    auto a = Call(&TjuxA::GetDataFromRechner, r);
    return {a.iError, std::move(a.Reply), {}};
  }

  TAnswer operator()(const TGetDataFromModulRequest& r) const {
    auto a = Call(&TjuxA::GetDataFromModul, r);
    std::string rest = " Modul: " + Column(r.sModulKuerzel, 18) +
                       " Version: " + VersionText(r.iVersion) +
                       " Used: " + std::to_string(a.Reply.iAnzahlVerwendet);
    return {a.iError, std::move(a.Reply), LogLine(a.iError, kTagModulData, rest)};
  }

  TAnswer operator()(const TMeldeModulAnRequest& r) const {
    const auto a = Call(&TjuxA::MeldeModulAn, r);
    return {a.iError, a.Reply,
            LogLine(a.iError, kTagModulAn,
                    ModulRest(r.sRechnerName, r.ApplHandle, r.iModul, r.iVersion))};
  }

  TAnswer operator()(const TMeldeModulAbRequest& r) const {
    const auto a = Call(&TjuxA::MeldeModulAb, r);
    return {a.iError, a.Reply,
            LogLine(a.iError, kTagModulAb,
                    ModulRest(r.sRechnerName, r.ApplHandle, r.iModul, r.iVersion))};
  }

  TAnswer operator()(const TGetListeRechnerRequest& r) const {
    auto a = Call(&TjuxA::GetListeRechner, r);
    return {a.iError, std::move(a.Reply), {}};
  }
};

// Answers one request frame: handler, log line; gives the reply frame to send, none when the
// frame is not answered.
std::optional<TBytes> AnswerFrame(TjuxA& Service, const TFrameView& Frame) {
  // id 0, reserved ids and ids above 14: consumed whole, neither answered nor logged
  if (!IsKeptMessageID(Frame.iID)) return std::nullopt;
  return Guarded(kReadWhere, [&]() -> std::optional<TBytes> {
    TDecodeResult<TRequest> request = ParseRequestPayload(Frame.iID, Frame.Payload);
    if (!request) {
      ShowMessagePChar((std::string(kReadWhere) + ": " + request.Error).c_str());
      return std::nullopt;
    }
    const TAnswer answer = std::visit(TDispatch{Service}, *request.Value);
    TBytes reply = BuildReplyFrame(Frame.RequestID, answer.iError, answer.Reply);
    if (!answer.Line.empty()) ReportToFile(answer.Line.c_str());
    return reply;
  });
}

// The peer address as the connections are counted by it: an IPv4 peer of a dual-stack socket
// counts as its IPv4 address.
std::string PeerKey(const QTcpSocket& Socket) {
  const QHostAddress peer = Socket.peerAddress();
  bool v4 = false;
  const quint32 ip4 = peer.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip4) : peer).toString().toStdString();
}

}  // namespace

// Per connection: the bytes of frames not yet complete, the peer address it counts for and the
// bytes of replies it held at the last look.
struct TSocketServerJUX::TConnection {
  TFrameAssembler Assembler{TFrameKind::Request};
  std::string Peer;
  int64_t Pending = 0;
};

// Qt closes a socket as soon as it reads the end of the stream, and the replies it has not sent
// yet are lost with it. So each read notification is looked at first: when the client has ended
// its sending while replies still wait, whatever it sent is answered and the socket handed to
// disconnectFromHost, which stops reading and closes once the replies are out. Without waiting
// replies Qt's own close loses nothing.
class TSocketServerJUX::TEndOfStreamWatch : public QObject {
 public:
  TEndOfStreamWatch(TSocketServerJUX& Server, QTcpSocket& Socket)
      : QObject(&Socket), FServer(Server), FSocket(Socket) {}

  bool eventFilter(QObject* /*Notifier*/, QEvent* Event) override {
    if (Event->type() != QEvent::SockAct || FSocket.bytesToWrite() == 0 ||
        !PeerEndedSending(FSocket.socketDescriptor()))
      return false;
    if (FSocket.bytesAvailable() > 0) FServer.ServerSocket1ClientRead(&FSocket);
    if (FSocket.state() == QAbstractSocket::ConnectedState) FSocket.disconnectFromHost();
    return true;
  }

 private:
  TSocketServerJUX& FServer;
  QTcpSocket& FSocket;
};

TSocketServerJUX::TSocketServerJUX(TjuxA& Service1, std::optional<uint16_t> Port,
                                   std::string ListenAddress, TSocketServerLimits Limits)
    : FObjMain(Service1), FPort(0), FListenAddress(std::move(ListenAddress)), FLimits(Limits) {
  Guarded("TSocketServerJUX.create", [&] {
    FPort = Port ? *Port : static_cast<uint16_t>(GetSocketPort());
    ReportToFile(("Port:  " + std::to_string(FPort)).c_str());
  });
}

TSocketServerJUX::~TSocketServerJUX() {
  CloseConnections();
  delete FSocket;
}

bool TSocketServerJUX::Start() {
  bool listening = false;
  Guarded("TSocketServerJUX.Start", [&] {
    if (FSocket && FSocket->isListening()) Stop();
    if (!FSocket) {
      FSocket = new QTcpServer;
      QObject::connect(FSocket, &QTcpServer::newConnection, FSocket,
                       [this] { ServerSocket1ClientConnect(); });
    }
    const QHostAddress address = FListenAddress.empty()
                                     ? QHostAddress(QHostAddress::Any)
                                     : QHostAddress(QString::fromStdString(FListenAddress));
    if (FSocket->listen(address, FPort)) {
      FLogBatches = CloseServiceLogBatchesWhenIdle();
      listening = true;
      return;
    }
    ReportToFile(("TSocketServerJUX.Start: " + FSocket->errorString().toStdString()).c_str());
    // nothing of a failed start stays behind in this thread
    delete FSocket;
    FSocket = nullptr;
  });
  return listening;
}

void TSocketServerJUX::Stop() {
  Guarded("TSocketServerJUX.Stop", [&] {
    CloseConnections();
    delete FSocket;
    FSocket = nullptr;
    FLogBatches.Release();
  });
}

bool TSocketServerJUX::Active() const {
  return FSocket && FSocket->isListening();
}

uint16_t TSocketServerJUX::ServerPort() const {
  return Active() ? FSocket->serverPort() : 0;
}

void TSocketServerJUX::CloseConnections() {
  while (!FClients.empty())
    DropConnection(FClients.begin()->first, true);
}

void TSocketServerJUX::DropConnection(QTcpSocket* Socket, bool Abort) {
  const auto it = FClients.find(Socket);
  if (it == FClients.end()) return;
  const std::shared_ptr<TConnection> connection = it->second;
  FClients.erase(it);
  FPendingReplyBytes -= connection->Pending;
  if (const auto open = FConnectionsPerAddress.find(connection->Peer);
      open != FConnectionsPerAddress.end() && --open->second <= 0)
    FConnectionsPerAddress.erase(open);
  if (Abort) {
    Socket->disconnect();  // no callbacks from a connection being torn down
    Socket->abort();
  }
  Socket->deleteLater();
}

void TSocketServerJUX::ServerSocket1ClientConnect() {
  while (QTcpSocket* socket = FSocket->nextPendingConnection()) {
    std::string peer = PeerKey(*socket);
    int& open = FConnectionsPerAddress[peer];
    if (open >= FLimits.MaxConnectionsPerAddress) {
      ShowMessagePChar((std::string(kConnectWhere) + ": " + std::to_string(open) +
                        " connections from " + peer + " open already, connection closed")
                           .c_str());
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++open;
    // replies go out at once, not held back until the previous one is acknowledged
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A vanished client is noticed within minutes instead of hours; should the system refuse the
    // times, its own keep-alive times still apply.
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    SetTcpKeepAliveTimes(socket->socketDescriptor(), kKeepAlive);
    auto connection = std::make_shared<TConnection>();
    connection->Peer = std::move(peer);
    FClients.emplace(socket, std::move(connection));
    auto* watch = new TEndOfStreamWatch(*this, *socket);  // owned by the socket
    for (QSocketNotifier* notifier : socket->findChildren<QSocketNotifier*>())
      if (notifier->type() == QSocketNotifier::Read) notifier->installEventFilter(watch);
    QPointer<QTcpSocket> guard(socket);
    QObject::connect(socket, &QTcpSocket::readyRead, FSocket,
                     [this, guard] { ServerSocket1ClientRead(guard.data()); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, FSocket, [this, guard] {
      const auto it = guard ? FClients.find(guard.data()) : FClients.end();
      if (it != FClients.end()) CountPending(*guard, *it->second);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, FSocket,
                     [this, guard] { ServerSocket1ClientDisconnect(guard.data()); });
    // Client errors are not connected: swallowed, the socket handles the broken connection.
    // bytes that arrived before the connections above were made raise no readyRead of their own
    if (socket->bytesAvailable() > 0)
      QMetaObject::invokeMethod(
          FSocket, [this, guard] { ServerSocket1ClientRead(guard.data()); }, Qt::QueuedConnection);
  }
}

void TSocketServerJUX::ServerSocket1ClientDisconnect(QTcpSocket* Socket) {
  // A closed connection logs nobody off; its entries time out as usual.
  if (Socket) DropConnection(Socket, false);
}

void TSocketServerJUX::CountPending(QTcpSocket& Socket, TConnection& Connection) {
  const int64_t now = Socket.bytesToWrite();
  FPendingReplyBytes += now - Connection.Pending;
  Connection.Pending = now;
}

bool TSocketServerJUX::SendReply(QTcpSocket& Socket, TConnection& Connection, const TBytes& Reply) {
  if (Socket.state() != QAbstractSocket::ConnectedState) return false;
  if (FBeforeReplyWrite) FBeforeReplyWrite();
  Socket.write(reinterpret_cast<const char*>(Reply.data()), static_cast<qint64>(Reply.size()));
  CountPending(Socket, Connection);
  // a client that sends requests but never reads the replies does not get to fill memory
  if (Socket.bytesToWrite() > FLimits.ReplyCapPerConnection) {
    ShowMessagePChar((std::string(kReadWhere) + ": " + std::to_string(Socket.bytesToWrite()) +
                      " bytes of replies not read by the client, connection closed")
                         .c_str());
    DropConnection(&Socket, true);
    return false;
  }
  // nor do many such clients together
  KeepWithinBudget();
  return Socket.state() == QAbstractSocket::ConnectedState;
}

void TSocketServerJUX::KeepWithinBudget() {
  if (FPendingReplyBytes <= FLimits.ReplyBudget) return;
  std::vector<std::pair<int64_t, QTcpSocket*>> holders;
  for (const auto& [socket, connection] : FClients)
    if (connection->Pending > 0) holders.emplace_back(connection->Pending, socket);
  std::sort(holders.begin(), holders.end(), std::greater<>());
  for (const auto& [bytes, socket] : holders) {
    if (FPendingReplyBytes <= FLimits.ReplyBudget) break;
    ShowMessagePChar((std::string(kReadWhere) + ": " + std::to_string(bytes) +
                      " bytes of replies not read by the client, connection closed (replies "
                      "waiting on all connections above " +
                      std::to_string(FLimits.ReplyBudget) + " bytes)")
                         .c_str());
    DropConnection(socket, true);
  }
}

// readyRead is not raised again while this runs, so every complete frame is handled here. The
// register lock is taken for each handler call alone (TDispatch), not for reading, logging or
// writing; replies go out in the order of the requests.
void TSocketServerJUX::ServerSocket1ClientRead(QTcpSocket* Socket) {
  Guarded(kReadWhere, [&] {
    auto it = Socket ? FClients.find(Socket) : FClients.end();
    if (it == FClients.end()) return;
    // kept alive even if the connection goes away while its frames are answered
    const std::shared_ptr<TConnection> connection = it->second;
    TFrameAssembler& assembler = connection->Assembler;
    const QByteArray bytes = Socket->readAll();
    if (assembler.Failed()) return;  // closing: the rest of the stream is not looked at
    assembler.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    while (auto frame = assembler.Next()) {
      const std::optional<TBytes> reply = AnswerFrame(FObjMain, *frame);
      // a connection closed for holding too much gets nothing more done for it
      if (reply && !SendReply(*Socket, *connection, *reply)) return;
    }
    if (assembler.Failed()) {
      ShowMessagePChar((std::string(kReadWhere) + ": " + assembler.Error()).c_str());
      Socket->disconnectFromHost();  // replies already written still go out first
    }
  });
}
