#include "service/SocketServerJUX.h"

#include <malloc.h>

#include <QByteArray>
#include <QEvent>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/core/JuxDateTime.h"
#include "platform/sink/ErrorSink.h"
#include "platform/system/OpenFileLimit.h"
#include "platform/system/TcpSockets.h"
#include "protocol/hostconfig/HostConfig.h"
#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/Guarded.h"
#include "service/ListenFailure.h"
#include "service/RequestDispatcher.h"
#include "service/ServiceLog.h"

namespace {

constexpr const char* kReadWhere = "TSocketServerJUX.ServerSocket1ClientRead";
constexpr const char* kConnectWhere = "TSocketServerJUX.ServerSocket1ClientConnect";
// A peer silent for a minute is probed every 10 s and dropped after 6 probes go unanswered: a
// workstation that vanished (power cut, cable) frees its connection after two minutes.
constexpr TKeepAliveTimes kKeepAlive{60, 10, 6};

// The peer address as the connections are counted by it: an IPv4 peer of a dual-stack socket
// counts as its IPv4 address.
std::string PeerKey(const QTcpSocket& Socket) {
  const QHostAddress peer = Socket.peerAddress();
  bool v4 = false;
  const quint32 ip4 = peer.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip4) : peer).toString().toStdString();
}

// Requests of one connection answered in its turn: a pipeline waits for the others after these.
constexpr int kRequestsPerTurn = 8;
// What a connection takes from its socket at a time, and what its socket takes from the system
// before the client has to wait: enough for the largest request.
constexpr qint64 kReadChunk = 64 * 1024;
constexpr qint64 kReadBufferSize = 2 * (RequestSizeCap + static_cast<qint64>(RequestHeaderSize));
// A request buffer that grew beyond this is let go once it is empty.
constexpr std::size_t kKeptRequestBuffer = 16 * 1024;
// Qt keeps a payload of this size or more as it is (shared) in a socket's write buffer; a
// smaller one it copies into a block of its own, of 32 KiB (a new one behind a shared payload),
// which it keeps. So a smaller one is counted as the connection's own, and goes out only when
// the socket's buffer is empty: to the system directly, what it does not take to that buffer.
constexpr qsizetype kSharedChunkMin = 4096;
// Small replies wait in blocks of up to this many bytes.
constexpr qsizetype kOwnBlock = 64 * 1024;
// After a broken frame: once the sending has ended behind the replies, the connection is closed
// when everything sent has been acknowledged and the linger has passed since the end; the longer
// time after the broken frame, it is closed whatever is left. Closing with input unread would
// reset the connection, and with it replies not yet acknowledged.
constexpr std::chrono::milliseconds kDrainLinger{1000};
constexpr std::chrono::milliseconds kDrainMax{10000};
// Freed memory goes back to the system a moment after a burst of closes, once there is this much
// of it or this many connections went.
constexpr int64_t kTrimBytes = 4 * 1024 * 1024;
constexpr int kTrimConnections = 256;
constexpr std::chrono::milliseconds kTrimDelay{200};
// After the system refused a descriptor, accepting is tried again after this.
constexpr std::chrono::milliseconds kAcceptRetry{500};
// Connections taken in one turn of the thread's events at most, so that a burst waiting in the
// system's queue does not keep the connections already open waiting until all of it is taken.
constexpr int kAcceptsPerTurn = 128;
// Connections Qt accepts ahead of the service (its default).
constexpr int kAcceptedAhead = 30;

std::chrono::milliseconds SweepInterval(std::chrono::milliseconds Timeout) {
  return std::clamp(Timeout / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
}

std::chrono::milliseconds WatchInterval(std::chrono::milliseconds StallTimeout) {
  return std::clamp(StallTimeout / 4, std::chrono::milliseconds(10),
                    std::chrono::milliseconds(100));
}

}  // namespace

// Per connection: the bytes of requests not yet complete, a complete one waiting for the
// connection's next turn, since when it is inside a request, the peer address it counts for, the
// replies not yet handed to the socket, and how it is held back or comes to its end.
struct TSocketServerJUX::TConnection {
  using TTime = std::chrono::steady_clock::time_point;
  // A shared payload as it is, or a block of small replies of the connection's own.
  struct TPiece {
    QByteArray Bytes;
    bool Own;
  };

  uint64_t Id = 0;
  TFrameAssembler Assembler{TFrameKind::Request};
  std::optional<TFrameView> Next;  // points into Assembler: no Feed while it is set
  std::size_t FedSinceReset = 0;
  std::optional<TTime> RequestSince;
  bool Ready = false;  // in the queue of turns
  std::string Peer;
  std::deque<TPiece> Out;  // oldest first
  int64_t OutBytes = 0;
  // Taking no requests until the replies have drained; since when none of them left.
  bool HeldBack = false;
  TTime StillSince{};
  // Its replies did not move while it was held back: not held back again until they drained.
  bool NotReading = false;
  bool PeerEnded = false;  // the client ended its sending
  bool SettlePosted = false;
  // Since when the stream is broken (what comes is discarded), and since when the sending has
  // ended behind the replies made before.
  std::optional<TTime> FailedSince;
  std::optional<TTime> DrainingSince;
  QPointer<QSocketNotifier> ReadNotifier;

  void Append(const QByteArray& Bytes, bool Shared) {
    if (Bytes.isEmpty()) return;
    OutBytes += Bytes.size();
    if (!Shared && !Out.empty() && Out.back().Own &&
        Out.back().Bytes.size() + Bytes.size() <= kOwnBlock) {
      Out.back().Bytes.append(Bytes);
      return;
    }
    // a block is not grown any more: what it grew beyond its bytes goes back
    if (!Out.empty() && Out.back().Own) Out.back().Bytes.squeeze();
    Out.push_back({Bytes, !Shared});
  }
  bool Waiting(const QTcpSocket& Socket) const {
    return !Out.empty() || Socket.bytesToWrite() > 0 || Next || Ready || HeldBack;
  }
};

// Qt closes a socket as soon as it reads the end of the stream, and the replies it has not sent
// yet are lost with it, as are requests still waiting for their turn. So each read notification
// is looked at first: when the client has ended its sending while replies or requests wait, the
// socket is not read any more (the notifier is switched off, again whenever Qt switches it on),
// whatever the client sent is answered in its turns, and the connection closed once the replies
// are out. With nothing waiting Qt's own close loses nothing; neither does it after a broken
// frame, once the sending has ended.
class TSocketServerJUX::TEndOfStreamWatch : public QObject {
 public:
  TEndOfStreamWatch(TSocketServerJUX& Server, QTcpSocket& Socket)
      : QObject(&Socket), FServer(Server), FSocket(Socket) {}

  bool eventFilter(QObject* Notifier, QEvent* Event) override {
    if (Event->type() != QEvent::SockAct) return false;
    const auto it = FServer.FClients.find(&FSocket);
    if (it == FServer.FClients.end()) return false;
    const std::shared_ptr<TConnection> connection = it->second;
    if (connection->DrainingSince) return false;
    if (!connection->PeerEnded &&
        (!connection->Waiting(FSocket) || !PeerEndedSending(FSocket.socketDescriptor())))
      return false;
    static_cast<QSocketNotifier*>(Notifier)->setEnabled(false);
    Guarded(kReadWhere, [&] { FServer.ClientEndedSending(FSocket, connection); });
    return true;
  }

 private:
  TSocketServerJUX& FServer;
  QTcpSocket& FSocket;
};

TSocketServerJUX::TSocketServerJUX(IRequestHandler& Service1, std::optional<uint16_t> Port,
                                   std::string ListenAddress, TSocketServerLimits Limits)
    : FObjMain(Service1),
      FClock(&SystemClock()),
      FPort(0),
      FListenAddress(std::move(ListenAddress)),
      FLimits(Limits),
      FDispatcher(std::make_unique<TRequestDispatcher>(Service1, kReadWhere)) {
  Guarded("TSocketServerJUX.create", [&] {
    FPort = Port ? *Port : static_cast<uint16_t>(GetSocketPort());
    ReportToFile(("Port:  " + std::to_string(FPort)).c_str());
  });
}

TSocketServerJUX::~TSocketServerJUX() {
  CloseConnections();
  DeleteListener();
}

void TSocketServerJUX::DeleteListener() {
  delete FSocket;  // and its timers
  FSocket = nullptr;
  FSweep = FTrim = FAcceptRetry = FWatchTimer = nullptr;
  FTakenThisTurn = 0;
}

bool TSocketServerJUX::Start() {
  bool listening = false;
  FStartFailure.clear();
  Guarded("TSocketServerJUX.Start", [&] {
    if (FSocket && FSocket->isListening()) Stop();
    if (!FSocket) {
      FSocket = new QTcpServer;
      FSocket->setMaxPendingConnections(kAcceptedAhead);
      // A burst of connections waits in the system's queue for its turn: one the full queue
      // drops is sent again by its client's system only a second later, and again and again.
      // Asked for the most there is: Linux cuts the queue's length down to net.core.somaxconn,
      // so it is the system's maximum, as the setting has it when the service starts.
      FSocket->setListenBacklogSize(std::numeric_limits<int>::max());
      QObject::connect(FSocket, &QTcpServer::newConnection, FSocket,
                       [this] { ServerSocket1ClientConnect(); });
      // Qt takes a full descriptor table for a passing trouble and tries again at once, for as
      // long as the connection waits: MaxConnections keeps descriptors free, so that it never
      // comes to that. What Qt does give up on (no memory for a connection) makes it stop
      // accepting; it is tried again in a moment.
      QObject::connect(FSocket, &QTcpServer::acceptError, FSocket,
                       [this](QAbstractSocket::SocketError) {
                         PauseAccepting("das System hat eine Verbindung abgewiesen (" +
                                        FSocket->errorString().toStdString() + ")");
                         FAcceptRetry->start();
                       });
      FSweep = new QTimer(FSocket);
      FSweep->setInterval(SweepInterval(FLimits.FrameTimeout));
      QObject::connect(FSweep, &QTimer::timeout, FSocket, [this] { CloseLateRequests(); });
      FTrim = new QTimer(FSocket);
      FTrim->setSingleShot(true);
      FTrim->setInterval(kTrimDelay);
      QObject::connect(FTrim, &QTimer::timeout, FSocket, [this] {
        FFreedBytes = 0;
        FFreedConnections = 0;
        ReturnFreedMemory();
      });
      FAcceptRetry = new QTimer(FSocket);
      FAcceptRetry->setSingleShot(true);
      FAcceptRetry->setInterval(kAcceptRetry);
      QObject::connect(FAcceptRetry, &QTimer::timeout, FSocket, [this] { ResumeAccepting(); });
      FWatchTimer = new QTimer(FSocket);
      FWatchTimer->setInterval(WatchInterval(FLimits.StallTimeout));
      QObject::connect(FWatchTimer, &QTimer::timeout, FSocket, [this] { CheckWatched(); });
    }
    FMaxConnections = FLimits.MaxConnections > 0
                          ? FLimits.MaxConnections
                          : static_cast<int>(std::clamp<int64_t>(
                                OpenFileSoftLimit() - SocketServerReservedDescriptors -
                                    FSocket->maxPendingConnections(),
                                1, std::numeric_limits<int>::max()));
    const QHostAddress address = FListenAddress.empty()
                                     ? QHostAddress(QHostAddress::Any)
                                     : QHostAddress(QString::fromStdString(FListenAddress));
    if (FSocket->listen(address, FPort)) {
      FLogBatches = CloseServiceLogBatchesWhenIdle();
      listening = true;
      return;
    }
    FStartFailure = ListenFailureText(FSocket->serverError(), FPort, FListenAddress,
                                      FSocket->errorString().toStdString());
    ReportToFile(("TSocketServerJUX.Start: " + FStartFailure).c_str());
    // nothing of a failed start stays behind in this thread
    DeleteListener();
  });
  return listening;
}

void TSocketServerJUX::Stop() {
  Guarded("TSocketServerJUX.Stop", [&] {
    CloseConnections();
    DeleteListener();
    FLogBatches.Release();
  });
}

std::chrono::steady_clock::time_point TSocketServerJUX::Now() const {
  return std::chrono::steady_clock::time_point(FClock->Monotonic());
}

void TSocketServerJUX::CheckTimes() {
  CloseLateRequests();
  CheckWatched();
}

bool TSocketServerJUX::Active() const {
  return FSocket && FSocket->isListening();
}

uint16_t TSocketServerJUX::ServerPort() const {
  return Active() ? FSocket->serverPort() : 0;
}

void TSocketServerJUX::CloseConnections() {
  // The service stops and waits for nobody: replies left would reach a client cut off, and after
  // an ordinary close the system would go on trying to deliver them, holding their bytes for
  // minutes after the service has gone. So a connection with replies left is reset; the others
  // (waiting between requests) are closed in order.
  while (!FClients.empty()) {
    QTcpSocket* socket = FClients.begin()->first;
    const TConnection& connection = *FClients.begin()->second;
    const bool left = !connection.Out.empty() || socket->bytesToWrite() > 0 ||
                      SystemHeld(*socket, connection) > 0;
    DropConnection(socket, left ? TDrop::Reset : TDrop::Close);
  }
  FReady.clear();
  FRoundPosted = false;
  FAcceptPaused = false;
  FFullLogged = false;
  if (FFreedBytes > 0) {
    FFreedBytes = 0;
    FFreedConnections = 0;
    ReturnFreedMemory();
  }
}

void TSocketServerJUX::DropConnection(QTcpSocket* Socket, TDrop How) {
  const auto it = FClients.find(Socket);
  if (it == FClients.end()) return;
  const std::shared_ptr<TConnection> connection = it->second;
  FClients.erase(it);
  FWatched.erase(Socket);
  if (connection->RequestSince) {
    connection->RequestSince.reset();
    if (--FPartialRequests == 0 && FSweep) FSweep->stop();
  }
  FFreedBytes += FBudget.Held(connection->Id) + static_cast<int64_t>(connection->FedSinceReset);
  ++FFreedConnections;
  FBudget.Close(connection->Id);
  // what it held goes now, not once the last turn or handler that still refers to it is done
  std::deque<TConnection::TPiece>().swap(connection->Out);
  connection->OutBytes = 0;
  if (const auto open = FConnectionsPerAddress.find(connection->Peer);
      open != FConnectionsPerAddress.end() && --open->second <= 0)
    FConnectionsPerAddress.erase(open);
  if (How != TDrop::Closed) {
    Socket->disconnect();  // no callbacks from a connection being torn down
    // Left to deliver replies that its client does not read, the system would keep them (and the
    // connection) until it gave up, minutes later; reset, it lets go of everything at once.
    if (How == TDrop::Reset) ResetOnClose(Socket->socketDescriptor());
    Socket->abort();
  }
  Socket->deleteLater();
  // After a burst of closes the memory they held goes back to the system, not only to the heap.
  if (FTrim && !FTrim->isActive() &&
      (FFreedBytes >= kTrimBytes || FFreedConnections >= kTrimConnections))
    FTrim->start();
  if (FAcceptPaused && FAcceptRetry && !FAcceptRetry->isActive()) ResumeAccepting();
  NoteRoom();
}

void TSocketServerJUX::PauseAccepting(const std::string& Why) {
  if (!FSocket) return;
  FSocket->pauseAccepting();
  if (FAcceptPaused) return;
  FAcceptPaused = true;
  if (FFullLogged) return;  // once per spell of fullness
  FFullLogged = true;
  ShowMessagePChar(
      (std::string(kConnectWhere) + ": " + Why + ", neue Verbindungen warten").c_str());
}

void TSocketServerJUX::ResumeAccepting() {
  if (!FSocket || !FAcceptPaused || static_cast<int>(FClients.size()) >= FMaxConnections) return;
  FAcceptPaused = false;
  FSocket->resumeAccepting();
  // connections Qt took before it stopped wait in its queue and raise no signal of their own
  QMetaObject::invokeMethod(
      FSocket, [this] { ServerSocket1ClientConnect(); }, Qt::QueuedConnection);
}

void TSocketServerJUX::NoteRoom() {
  // A spell of fullness ends when half the connections allowed are free again: a flood that
  // takes every connection let go is one spell, however long it lasts.
  if (!FFullLogged || FAcceptPaused || static_cast<int64_t>(FClients.size()) * 2 > FMaxConnections)
    return;
  FFullLogged = false;
  ShowMessagePChar(
      (std::string(kConnectWhere) + ": Verbindungen werden wieder angenommen").c_str());
}

void TSocketServerJUX::ServerSocket1ClientConnect() {
  while (FSocket && !FAcceptPaused && FSocket->hasPendingConnections()) {
    if (static_cast<int>(FClients.size()) >= FMaxConnections) {
      PauseAccepting("Verbindungen offen: " + std::to_string(FClients.size()) +
                     ", so viele wie die Deskriptoren erlauben");
      return;
    }
    QTcpSocket* socket = FSocket->nextPendingConnection();
    if (!socket) break;
    CountTaken();
    std::string peer = PeerKey(*socket);
    int& open = FConnectionsPerAddress[peer];
    if (open >= FLimits.MaxConnectionsPerAddress) {
      ShowMessagePChar((std::string(kConnectWhere) + ": Verbindungen von " + peer +
                        " schon offen: " + std::to_string(open) + ", Verbindung geschlossen")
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
    // what the system holds for the connection stays small enough to be counted as its own
    SetSocketBufferSizes(socket->socketDescriptor(), SocketServerSendBuffer,
                         SocketServerReceiveBuffer);
    // a client that sends faster than it is answered waits in its own system, not in our memory
    socket->setReadBufferSize(kReadBufferSize);
    auto connection = std::make_shared<TConnection>();
    connection->Id = ++FNextId;
    connection->Peer = std::move(peer);
    FBudget.Open(connection->Id);
    auto* watch = new TEndOfStreamWatch(*this, *socket);  // owned by the socket
    for (QSocketNotifier* notifier : socket->findChildren<QSocketNotifier*>())
      if (notifier->type() == QSocketNotifier::Read) {
        notifier->installEventFilter(watch);
        connection->ReadNotifier = notifier;
      }
    FClients.emplace(socket, connection);
    QPointer<QTcpSocket> guard(socket);
    QObject::connect(socket, &QTcpSocket::readyRead, FSocket,
                     [this, guard] { ServerSocket1ClientRead(guard.data()); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, FSocket, [this, guard] {
      const auto it = guard ? FClients.find(guard.data()) : FClients.end();
      if (it != FClients.end())
        Guarded(kReadWhere, [&, connection = it->second] { RepliesLeft(*guard, connection); });
    });
    QObject::connect(socket, &QTcpSocket::disconnected, FSocket,
                     [this, guard] { ServerSocket1ClientDisconnect(guard.data()); });
    // Client errors are not connected: swallowed, the socket handles the broken connection.
    // bytes that arrived before the connections above were made raise no readyRead of their own
    if (socket->bytesAvailable() > 0)
      QMetaObject::invokeMethod(
          FSocket, [this, guard] { ServerSocket1ClientRead(guard.data()); }, Qt::QueuedConnection);
  }
  NoteRoom();
}

void TSocketServerJUX::CountTaken() {
  if (FTakenThisTurn++ == 0)
    QMetaObject::invokeMethod(
        FSocket, [this] { NextAcceptTurn(); }, Qt::QueuedConnection);
  // Qt accepts while fewer than its maximum wait for the service: with none allowed, it stops
  // after this one, and the system keeps the rest.
  if (FTakenThisTurn == kAcceptsPerTurn) FSocket->setMaxPendingConnections(0);
}

void TSocketServerJUX::NextAcceptTurn() {
  const bool held = FTakenThisTurn >= kAcceptsPerTurn;
  FTakenThisTurn = 0;
  if (!held || !FSocket) return;
  FSocket->setMaxPendingConnections(kAcceptedAhead);
  // Qt stopped watching the listening socket when it stopped accepting
  if (!FAcceptPaused) FSocket->resumeAccepting();
}

void TSocketServerJUX::ServerSocket1ClientDisconnect(QTcpSocket* Socket) {
  // A closed connection logs nobody off; its entries time out as usual.
  if (Socket) DropConnection(Socket, TDrop::Closed);
}

void TSocketServerJUX::CountPending(QTcpSocket& Socket, TConnection& Connection) {
  // Bytes handed on from the queue to the socket and from the socket to the system are still
  // waiting: only what the client acknowledged has left.
  const int64_t before = FBudget.RepliesWaiting(Connection.Id);
  FBudget.Waiting(Connection.Id, Connection.OutBytes + Socket.bytesToWrite());
  FBudget.SetSystemBytes(Connection.Id, SystemHeld(Socket, Connection));
  if (FBudget.RepliesWaiting(Connection.Id) < before) Connection.StillSince = Now();
}

int64_t TSocketServerJUX::SystemHeld(const QTcpSocket& Socket, const TConnection& Connection) {
  // once the sending has ended, the system counts its end as one byte more
  const int64_t held = UnacknowledgedBytes(Socket.socketDescriptor());
  return std::max<int64_t>(held - (Connection.DrainingSince ? 1 : 0), 0);
}

void TSocketServerJUX::Feed(QTcpSocket& Socket, TConnection& Connection) {
  if (Socket.state() != QAbstractSocket::ConnectedState) return;
  while (!Connection.Out.empty()) {
    const qint64 inSocket = Socket.bytesToWrite();
    const QByteArray& next = Connection.Out.front().Bytes;
    if (inSocket > 0 && (next.size() < kSharedChunkMin || inSocket >= SocketServerWriteWindow))
      break;
    // A small piece with nothing before it goes to the system at once: what Qt copies it would
    // keep a 32 KiB block for, for as long as the connection lives. Only what the system does not
    // take now is Qt's to send.
    const int64_t sent =
        inSocket == 0 && next.size() < kSharedChunkMin
            ? SendWithoutWaiting(Socket.socketDescriptor(), next.constData(), next.size())
            : 0;
    if (sent == 0)
      Socket.write(next);
    else if (sent < next.size())
      Socket.write(next.constData() + sent, next.size() - sent);
    Connection.OutBytes -= next.size();
    Connection.Out.pop_front();
  }
}

int64_t TSocketServerJUX::Unsent(const TConnection& Connection) const {
  return FBudget.RepliesWaiting(Connection.Id) - FBudget.SystemBytes(Connection.Id);
}

int64_t TSocketServerJUX::HighWater() const {
  return std::min(SocketServerReplyHighWater, FLimits.ReplyCapPerConnection / 4);
}

bool TSocketServerJUX::HoldBack(QTcpSocket& Socket, TConnection& Connection) {
  if (Connection.NotReading || Unsent(Connection) <= HighWater()) return false;
  Connection.HeldBack = true;
  Connection.StillSince = Now();
  Watch(Socket);
  return true;
}

int64_t TSocketServerJUX::SocketBufferedBytes() const {
  int64_t n = 0;
  for (const auto& [socket, connection] : FClients)
    n += socket->bytesToWrite();
  return n;
}

int64_t TSocketServerJUX::SocketReadBytes() const {
  int64_t n = 0;
  for (const auto& [socket, connection] : FClients)
    n += socket->bytesAvailable();
  return n;
}

void TSocketServerJUX::RepliesLeft(QTcpSocket& Socket,
                                   const std::shared_ptr<TConnection>& Connection) {
  Feed(Socket, *Connection);
  CountPending(Socket, *Connection);
  if (Unsent(*Connection) <= HighWater() / 4) {
    Connection->NotReading = false;
    if (Connection->HeldBack) {
      Connection->HeldBack = false;
      MakeReady(&Socket, Connection);
    }
  }
  SettleWhenSent(Socket, *Connection);
}

void TSocketServerJUX::ClientEndedSending(QTcpSocket& Socket,
                                          const std::shared_ptr<TConnection>& Connection) {
  Connection->PeerEnded = true;
  if (!Connection->Ready && !Connection->HeldBack && Serve(Socket, *Connection, kRequestsPerTurn))
    MakeReady(&Socket, Connection);
  SettleWhenSent(Socket, *Connection);
}

void TSocketServerJUX::SettleWhenSent(QTcpSocket& Socket, TConnection& Connection) {
  if (Connection.SettlePosted || Connection.DrainingSince ||
      (!Connection.PeerEnded && !Connection.FailedSince) || !Connection.Out.empty() ||
      Socket.bytesToWrite() > 0 || !FSocket || !FClients.count(&Socket))
    return;
  Connection.SettlePosted = true;
  // posted: the socket is closed or its sending ended outside its own signals
  QPointer<QTcpSocket> guard(&Socket);
  QMetaObject::invokeMethod(
      FSocket, [this, guard] { Guarded(kReadWhere, [&] { Settle(guard.data()); }); },
      Qt::QueuedConnection);
}

void TSocketServerJUX::Settle(QTcpSocket* Socket) {
  const auto it = Socket ? FClients.find(Socket) : FClients.end();
  if (it == FClients.end()) return;
  TConnection& c = *it->second;
  c.SettlePosted = false;
  if (Socket->state() != QAbstractSocket::ConnectedState || c.DrainingSince) return;
  if (!c.Out.empty() || Socket->bytesToWrite() > 0) return;  // more came meanwhile
  if (c.FailedSince && !c.PeerEnded) {
    // The replies are with the system: the sending ends behind them. What the client still
    // sends is dropped as before, so that the close does not reset the connection before they
    // are through; once the client ends too, Qt closes.
    EndSending(Socket->socketDescriptor());
    c.DrainingSince = Now();
    Discard(*Socket, c);
    return;
  }
  // the client has sent everything: once it is answered, nothing is cut by the close
  if (c.Next || c.Ready || c.HeldBack) return;
  Socket->disconnectFromHost();
}

void TSocketServerJUX::Discard(QTcpSocket& Socket, TConnection& Connection) {
  // Asked for exactly what it holds, the socket hands over its buffer's block, which goes with
  // the copy here: it keeps none for the connection.
  while (Socket.bytesAvailable() > 0)
    if (Socket.read(Socket.bytesAvailable()).isEmpty()) break;
  // Qt stops reading while its buffer is full, and may not notice that it has been emptied; once
  // the client has ended its sending, the end of the stream is not to be read (see
  // TEndOfStreamWatch).
  if (Connection.ReadNotifier && !Connection.PeerEnded) Connection.ReadNotifier->setEnabled(true);
}

void TSocketServerJUX::Watch(QTcpSocket& Socket) {
  FWatched.insert(&Socket);
  if (FWatchTimer && !FWatchTimer->isActive()) FWatchTimer->start();
}

void TSocketServerJUX::CheckWatched() {
  Guarded(kReadWhere, [&] {
    const auto now = Now();
    const std::vector<QTcpSocket*> watched(FWatched.begin(), FWatched.end());
    for (QTcpSocket* socket : watched) {
      const auto it = FClients.find(socket);
      if (it == FClients.end()) {
        FWatched.erase(socket);
        continue;
      }
      const std::shared_ptr<TConnection> connection = it->second;
      // What the system holds changes without a word to the socket: its client may have read.
      RepliesLeft(*socket, connection);
      if (connection->HeldBack && now - connection->StillSince > FLimits.StallTimeout) {
        // nothing left for so long: a client that does not read is held back no more
        connection->HeldBack = false;
        connection->NotReading = true;
        MakeReady(socket, connection);
      }
      if (connection->FailedSince) {
        // After a broken frame: replies that stand still are those of a client that does not
        // read; ten seconds after it, nothing is waited for any longer.
        const int64_t unsent = FBudget.RepliesWaiting(connection->Id);
        const bool overdue = now - *connection->FailedSince >= kDrainMax;
        const bool still = unsent > 0 && now - connection->StillSince > FLimits.StallTimeout;
        if (unsent > 0 && (overdue || still))
          ShowMessagePChar((std::string(kReadWhere) + ": " + std::to_string(unsent) +
                            " Bytes an Antworten vom Client nicht gelesen, Verbindung "
                            "geschlossen (nach fehlerhaftem Rahmen)")
                               .c_str());
        if (overdue || still ||
            (connection->DrainingSince && now - *connection->DrainingSince >= kDrainLinger &&
             UnacknowledgedBytes(socket->socketDescriptor()) == 0)) {
          DropConnection(socket, unsent > 0 ? TDrop::Reset : TDrop::Close);
          continue;
        }
      }
      if (!connection->HeldBack && !connection->FailedSince) FWatched.erase(socket);
    }
    if (FWatched.empty() && FWatchTimer) FWatchTimer->stop();
  });
}

void TSocketServerJUX::CountRequests(QTcpSocket& Socket, TConnection& Connection) {
  const int64_t waiting =
      Connection.Next ? static_cast<int64_t>(RequestHeaderSize + Connection.Next->Payload.size())
                      : 0;
  const int64_t partial =
      static_cast<int64_t>(Connection.Assembler.BufferedBytes()) + Socket.bytesAvailable();
  FBudget.SetRequestBytes(Connection.Id, waiting + partial);
  // Inside a request: bytes that are no whole request yet, and none waiting for a turn. The
  // deadline runs from the request's first byte, as far as the service sees it: from the read
  // that brought it, or that completed the request before it.
  const bool inside = !Connection.Next && partial > 0 && !Connection.FailedSince;
  if (inside == Connection.RequestSince.has_value()) return;
  if (inside) {
    Connection.RequestSince = Now();
    if (FPartialRequests++ == 0 && FSweep) FSweep->start();
  } else {
    Connection.RequestSince.reset();
    if (--FPartialRequests == 0 && FSweep) FSweep->stop();
  }
}

bool TSocketServerJUX::SendReply(QTcpSocket& Socket, TConnection& Connection,
                                 const TOutgoingReply& Reply) {
  if (Socket.state() != QAbstractSocket::ConnectedState) return false;
  if (FBeforeReplyWrite) FBeforeReplyWrite();
  Connection.Append(Reply.Frame, false);
  FBudget.Queue(Connection.Id, Reply.Frame.size());
  if (!Reply.Shared.isNull()) {
    const bool shared = Reply.Shared.size() >= kSharedChunkMin;
    Connection.Append(Reply.Shared, shared);
    FBudget.Queue(Connection.Id, Reply.Shared.size(), shared ? Reply.Shared.constData() : nullptr);
  }
  Feed(Socket, Connection);
  CountPending(Socket, Connection);
  // a client that sends requests but never reads the replies does not get to fill memory
  if (const int64_t waiting = FBudget.RepliesWaiting(Connection.Id);
      waiting > FLimits.ReplyCapPerConnection) {
    ShowMessagePChar((std::string(kReadWhere) + ": " + std::to_string(waiting) +
                      " Bytes an Antworten vom Client nicht gelesen, Verbindung geschlossen")
                         .c_str());
    DropConnection(&Socket, TDrop::Reset);
    return false;
  }
  // nor do many such clients together
  KeepWithinBudget();
  return FClients.count(&Socket) != 0 && Socket.state() == QAbstractSocket::ConnectedState;
}

void TSocketServerJUX::KeepWithinBudget() {
  if (FBudget.Within(FLimits.ReplyBudget)) return;
  // what the systems hold was counted when they took it; their clients may have read it since
  for (const auto& [socket, connection] : FClients)
    if (FBudget.SystemBytes(connection->Id) > 0) CountPending(*socket, *connection);
  std::map<TConnectionBudget::TId, QTcpSocket*> sockets;
  for (const auto& [socket, connection] : FClients)
    sockets.emplace(connection->Id, socket);
  for (const TConnectionBudget::TId id : FBudget.ByHeld()) {
    if (FBudget.Within(FLimits.ReplyBudget)) break;
    const auto it = sockets.find(id);
    if (it == sockets.end()) continue;
    const int64_t replies = FBudget.RepliesWaiting(id);
    const int64_t requests = FBudget.Held(id) - replies;
    std::string what;
    if (replies > 0)
      what = std::to_string(replies) + " Bytes an Antworten vom Client nicht gelesen";
    if (requests > 0)
      what += (what.empty() ? "" : " und ") + std::to_string(requests) +
              " Bytes an Anfragen nicht beantwortet";
    what += requests > 0 ? ", Verbindung geschlossen (Antworten und Anfragen aller Verbindungen "
                           "zusammen über "
                         : ", Verbindung geschlossen (wartende Antworten aller Verbindungen "
                           "zusammen über ";
    ShowMessagePChar(
        (std::string(kReadWhere) + ": " + what + std::to_string(FLimits.ReplyBudget) + " Bytes)")
            .c_str());
    DropConnection(it->second, TDrop::Reset);
  }
}

void TSocketServerJUX::CloseLateRequests() {
  Guarded(kReadWhere, [&] {
    const auto now = Now();
    std::vector<QTcpSocket*> late;
    for (const auto& [socket, connection] : FClients)
      if (connection->RequestSince && now - *connection->RequestSince > FLimits.FrameTimeout)
        late.push_back(socket);
    for (QTcpSocket* socket : late) {
      const TConnectionBudget::TId id = FClients.at(socket)->Id;
      const int64_t received = FBudget.Held(id) - FBudget.RepliesWaiting(id);
      ShowMessagePChar((std::string(kReadWhere) + ": Anfrage nicht innerhalb von " +
                        std::to_string(FLimits.FrameTimeout.count()) + " ms vollständig (" +
                        std::to_string(received) + " Bytes empfangen), Verbindung geschlossen")
                           .c_str());
      DropConnection(socket, TDrop::Reset);
    }
  });
}

void TSocketServerJUX::MakeReady(QTcpSocket* Socket,
                                 const std::shared_ptr<TConnection>& Connection) {
  if (!Connection->Ready) {
    Connection->Ready = true;
    FReady.emplace_back(Socket, Connection);
  }
  if (FRoundPosted || !FSocket) return;
  FRoundPosted = true;
  // posted: sockets, timers and new connections get their events before the next round
  QMetaObject::invokeMethod(
      FSocket, [this] { ServeRound(); }, Qt::QueuedConnection);
}

void TSocketServerJUX::ServeRound() {
  FRoundPosted = false;
  std::deque<std::pair<QTcpSocket*, std::shared_ptr<TConnection>>> round;
  round.swap(FReady);
  for (auto& [socket, connection] : round) {
    connection->Ready = false;
    const auto it = FClients.find(socket);
    if (it == FClients.end() || it->second != connection) continue;  // closed meanwhile
    const bool more =
        Guarded(kReadWhere, [&] { return Serve(*socket, *connection, kRequestsPerTurn); });
    if (more) MakeReady(socket, connection);
  }
}

// readyRead is not raised again while this runs, and not at all for bytes the socket already
// holds: a connection with requests left after its turn waits in the queue of turns.
void TSocketServerJUX::ServerSocket1ClientRead(QTcpSocket* Socket) {
  Guarded(kReadWhere, [&] {
    auto it = Socket ? FClients.find(Socket) : FClients.end();
    if (it == FClients.end()) return;
    // kept alive even if the connection goes away while its requests are answered
    const std::shared_ptr<TConnection> connection = it->second;
    if (connection->HeldBack) {  // its requests wait until its replies have drained
      CountRequests(*Socket, *connection);
      KeepWithinBudget();
      return;
    }
    if (connection->Ready) return;  // its turn comes
    if (Serve(*Socket, *connection, kRequestsPerTurn)) MakeReady(Socket, connection);
  });
}

// The register lock is taken by the dispatcher for each handler call alone, not for reading,
// logging or writing; replies go out in the order of the requests.
bool TSocketServerJUX::Serve(QTcpSocket& Socket, TConnection& Connection, int MaxFrames) {
  if (Connection.FailedSince) {  // closing: the rest of the stream is not looked at
    Discard(Socket, Connection);
    return false;
  }
  TFrameAssembler& assembler = Connection.Assembler;
  int answered = 0;
  for (;;) {
    std::optional<TFrameView> frame = std::exchange(Connection.Next, std::nullopt);
    if (!frame) frame = assembler.Next();
    if (frame) {
      // the next turn starts with it; or, while the replies pile up, once they have drained
      if ((MaxFrames > 0 && answered == MaxFrames) || HoldBack(Socket, Connection)) {
        Connection.Next = frame;
        break;
      }
      ++answered;
      // the next request's deadline runs from here
      if (Connection.RequestSince) Connection.RequestSince = Now();
      const std::optional<TOutgoingReply> reply = FDispatcher->AnswerFrame(*frame);
      // a connection closed for holding too much gets nothing more done for it
      if (reply && !SendReply(Socket, Connection, *reply)) return false;
      continue;
    }
    if (assembler.Failed() || Socket.bytesAvailable() <= 0) break;
    // No whole request here: the socket's next bytes. Asked for exactly what the socket holds,
    // Qt hands over its buffer's block itself instead of a copy, and keeps no block of 16 KiB
    // for each connection between its requests.
    const QByteArray bytes = Socket.read(std::min(Socket.bytesAvailable(), kReadChunk));
    if (bytes.isEmpty()) break;
    assembler.Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    Connection.FedSinceReset += static_cast<std::size_t>(bytes.size());
  }
  if (assembler.Failed()) {
    ShowMessagePChar((std::string(kReadWhere) + ": " + assembler.Error()).c_str());
    // From here on what the socket reads is dropped as it comes: a client that goes on sending
    // holds no more than one read of its socket, however long its replies take.
    Connection.FailedSince = Connection.StillSince = Now();
    Discard(Socket, Connection);
    CountRequests(Socket, Connection);
    Watch(Socket);
    SettleWhenSent(Socket, Connection);  // replies already made still go out first
    return false;
  }
  // a buffer that once took a large request is not kept by a connection that holds nothing
  if (!Connection.Next && assembler.BufferedBytes() == 0 &&
      Connection.FedSinceReset > kKeptRequestBuffer) {
    assembler = TFrameAssembler(TFrameKind::Request);
    Connection.FedSinceReset = 0;
  }
  CountRequests(Socket, Connection);
  KeepWithinBudget();
  if (!FClients.count(&Socket)) return false;
  SettleWhenSent(Socket, Connection);
  return Connection.Next.has_value() && !Connection.HeldBack;
}

void TSocketServerJUX::ReturnFreedMemory() {
  ::malloc_trim(0);
}
