#include "service/SocketServerJUX.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <string_view>
#include <variant>

#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "base/core/juxDBGlob.h"
#include "base/sink/ErrorSink.h"
#include "client/hostconfig/HostConfig.h"
#include "client/protocol/FrameAssembler.h"
#include "client/protocol/SocketDataObjGlob.h"
#include "service/DSSCK.h"
#include "service/ServiceLog.h"

namespace {

constexpr const char* kReadWhere = "TSocketServerJUX.ServerSocket1ClientRead";
constexpr qint64 kMaxUnreadReplyBytes = 64 * 1024 * 1024;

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

// Calls the handler of each request under the one guard: a failure in the handler or in the
// register below it is reported under the innermost routine it left, and the request is still
// answered, with the guard's result 2 and empty payload, and logged.
struct TDispatch {
  TjuxA& S;
  const TjuxARegisterAccess& Register;

  template <class TRequestPayload, class TReplyPayload>
  THandlerReply<TReplyPayload> Call(THandlerReply<TReplyPayload> (TjuxA::*Handler)(
                                        const TjuxARegisterAccess&, const TRequestPayload&),
                                    const TRequestPayload& Request) const {
    return Guarded(kReadWhere, [&] { return (S.*Handler)(Register, Request); });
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

// Answers one request frame: handler, log line, reply.
void AnswerFrame(TjuxA& Service, const TjuxARegisterAccess& Register, QTcpSocket& Socket,
                 const TFrameView& Frame) {
  // id 0, reserved ids and ids above 14: consumed whole, neither answered nor logged
  if (!IsKeptMessageID(Frame.iID)) return;
  Guarded(kReadWhere, [&] {
    TDecodeResult<TRequest> request = ParseRequestPayload(Frame.iID, Frame.Payload);
    if (!request) {
      ShowMessagePChar((std::string(kReadWhere) + ": " + request.Error).c_str());
      return;
    }
    const TAnswer answer = std::visit(TDispatch{Service, Register}, *request.Value);
    const TBytes reply = BuildReplyFrame(Frame.RequestID, answer.iError, answer.Reply);
    if (!answer.Line.empty()) ReportToFile(answer.Line.c_str());
    if (Socket.state() != QAbstractSocket::ConnectedState) return;
    Socket.write(reinterpret_cast<const char*>(reply.data()), static_cast<qint64>(reply.size()));
    // a client that sends requests but never reads the replies does not get to fill memory
    if (Socket.bytesToWrite() > kMaxUnreadReplyBytes) {
      ShowMessagePChar((std::string(kReadWhere) + ": " + std::to_string(Socket.bytesToWrite()) +
                        " bytes of replies not read by the client, connection closed")
                           .c_str());
      Socket.abort();
    }
  });
}

}  // namespace

// Per connection: the bytes of frames not yet complete.
struct TSocketServerJUX::TConnection {
  TFrameAssembler Assembler{TFrameKind::Request};
};

TSocketServerJUX::TSocketServerJUX(TjuxA& Service1, std::optional<uint16_t> Port,
                                   std::string ListenAddress)
    : FObjMain(Service1), FPort(0), FListenAddress(std::move(ListenAddress)) {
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
  });
}

bool TSocketServerJUX::Active() const {
  return FSocket && FSocket->isListening();
}

uint16_t TSocketServerJUX::ServerPort() const {
  return Active() ? FSocket->serverPort() : 0;
}

void TSocketServerJUX::CloseConnections() {
  auto clients = std::move(FClients);
  FClients.clear();
  for (auto& [socket, connection] : clients) {
    socket->disconnect();  // no callbacks from a connection being torn down
    socket->abort();
    delete socket;
  }
}

void TSocketServerJUX::ServerSocket1ClientConnect() {
  while (QTcpSocket* socket = FSocket->nextPendingConnection()) {
    // replies go out at once, not held back until the previous one is acknowledged
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FClients.emplace(socket, std::make_shared<TConnection>());
    QPointer<QTcpSocket> guard(socket);
    QObject::connect(socket, &QTcpSocket::readyRead, FSocket,
                     [this, guard] { ServerSocket1ClientRead(guard.data()); });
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
  if (!Socket) return;
  if (FClients.erase(Socket) > 0) Socket->deleteLater();
}

// readyRead is not raised again while this runs, so every complete frame is handled here.
void TSocketServerJUX::ServerSocket1ClientRead(QTcpSocket* Socket) {
  // the register stays locked from the first read to the last reply of this event
  const TjuxARegisterAccess reg = FObjMain.LockRegister();
  Guarded(kReadWhere, [&] {
    auto it = Socket ? FClients.find(Socket) : FClients.end();
    if (it == FClients.end()) return;
    // kept alive even if the connection goes away while its frames are answered
    const std::shared_ptr<TConnection> connection = it->second;
    TFrameAssembler& assembler = connection->Assembler;
    const QByteArray bytes = Socket->readAll();
    if (assembler.Failed()) return;  // closing: the rest of the stream is not looked at
    assembler.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    while (auto frame = assembler.Next())
      AnswerFrame(FObjMain, reg, *Socket, *frame);
    if (assembler.Failed()) {
      ShowMessagePChar((std::string(kReadWhere) + ": " + assembler.Error()).c_str());
      Socket->disconnectFromHost();  // replies already written still go out first
    }
  });
}
