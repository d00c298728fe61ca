#include "service/SocketServerJUX.h"

#include <malloc.h>

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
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
#include "platform/system/TcpConnection.h"
#include "platform/system/TcpSockets.h"
#include "protocol/hostconfig/HostConfig.h"
#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/ConnectionNotices.h"
#include "service/Guarded.h"
#include "service/ListenFailure.h"
#include "service/RequestDispatcher.h"
#include "service/ServiceLog.h"

// The listening socket: every connection it accepts goes to the socket server as its descriptor
// (Qt's own socket would close a connection as soon as it reads the end of the stream).
class TListenSocket : public QTcpServer {
 public:
  std::function<void(intptr_t)> OnIncoming;

 protected:
  void incomingConnection(qintptr Descriptor) override { OnIncoming(Descriptor); }
};

namespace {

constexpr const char* kReadWhere = "TSocketServerJUX.ServerSocket1ClientRead";
constexpr const char* kConnectWhere = "TSocketServerJUX.ServerSocket1ClientConnect";
constexpr const char* kNotRead = "Antworten vom Client nicht gelesen";
// A peer silent for a minute is probed every 10 s and dropped after 6 probes go unanswered: a
// workstation that vanished (power cut, cable) frees its connection after two minutes.
constexpr TKeepAliveTimes kKeepAlive{60, 10, 6};

// Requests of one connection answered in its turn: a pipeline waits for the others after these.
constexpr int kRequestsPerTurn = 8;
// What a connection takes from its socket at a time: enough for the largest request.
constexpr int64_t kReadChunk = 64 * 1024;
static_assert(kReadChunk >= RequestSizeCap);
// What is read and dropped at once after a broken frame or at the stop, at most, before the
// others get their turn.
constexpr int kDiscardReads = 16;
// A request buffer that grew beyond this is let go once it is empty.
constexpr std::size_t kKeptRequestBuffer = 16 * 1024;
// What one connection's system takes of its replies at most (its send buffer, doubled by the
// system): what a connection waiting for the systems' share wants of it.
constexpr int64_t kSystemWindow = 2 * SocketServerSendBuffer;
// A reply piece of this size or more waits for the systems' share; a smaller one goes whatever
// the share (a ping's reply never waits behind lists).
constexpr qsizetype kLargePiece = 4096;
// Small replies wait in blocks of up to this many bytes.
constexpr qsizetype kOwnBlock = 64 * 1024;
// What a connection's system holds of its replies, as counted when they were handed over, above
// which the system is asked what its client acknowledged: often enough that the count stays near
// the truth, seldom enough that a client pinging in a loop costs one question in thousands.
constexpr int64_t kAskAgain = 64 * 1024;
// After a broken frame: once the sending has ended behind the replies, the connection is closed
// when everything sent has been acknowledged and the linger has passed since the end; the longer
// time after the broken frame, it is reset whatever is left. Closing with input unread would
// reset the connection, and with it replies not yet read.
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
// How often the stop looks at the connections it lets go.
constexpr std::chrono::milliseconds kStopLook{10};

std::chrono::milliseconds SweepInterval(std::chrono::milliseconds Timeout) {
  return std::clamp(Timeout / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
}

std::chrono::milliseconds WatchInterval(std::chrono::milliseconds StallTimeout) {
  return std::clamp(StallTimeout / 4, std::chrono::milliseconds(10),
                    std::chrono::milliseconds(100));
}

}  // namespace

// Per connection: its socket, the bytes of requests not yet complete, a complete one waiting for
// the connection's next turn, since when it is inside a request, the peer address it counts for,
// the replies not yet handed to its system, what its client has acknowledged, and how it comes to
// its end.
struct TSocketServerJUX::TConnection {
  // A shared payload as it is, or a block of small replies of the connection's own.
  struct TPiece {
    QByteArray Bytes;
    bool Own;
  };

  TId Id = 0;
  std::unique_ptr<TTcpConnection> Socket;
  std::string Peer;
  TFrameAssembler Assembler{TFrameKind::Request};
  std::optional<TFrameView> Next;  // points into Assembler: no Feed while it is set
  std::size_t FedSinceReset = 0;
  std::optional<TTime> RequestSince;
  bool Ready = false;       // in the queue of turns
  bool ReadShort = false;   // the last read emptied the socket: the next one waits for its signal
  std::deque<TPiece> Out;   // oldest first
  qsizetype FrontSent = 0;  // of Out's first piece, handed to the system already
  int64_t OutBytes = 0;     // in Out, less FrontSent
  // Progress: the bytes the system took, and of them what the client has acknowledged as last
  // asked (only grows); since when nothing more was acknowledged while bytes were on their way.
  int64_t Handed = 0;
  int64_t Acked = 0;
  TTime LastProgress{};
  bool HeldBack = false;      // its queue piles up: it takes no requests until it drained
  bool WaitingRoom = false;   // its queue waits for the systems' share
  bool WriteBlocked = false;  // its system takes no more for now
  // Coming to its end: the client ended its sending; its stream broke (what comes is dropped);
  // the stop lets it go; the service ended its sending behind the replies.
  bool PeerEnded = false;
  std::optional<TTime> FailedSince;
  bool Stopping = false;
  std::optional<TTime> EndedSendingSince;

  int64_t InSystem() const { return Handed - Acked; }
  bool Done() const { return PeerEnded || FailedSince || Stopping; }

  void Append(const QByteArray& Bytes, bool Shared) {
    if (Bytes.isEmpty()) return;
    OutBytes += Bytes.size();
    if (!Shared && !Out.empty() && Out.back().Own && (Out.size() > 1 || FrontSent == 0) &&
        Out.back().Bytes.size() + Bytes.size() <= kOwnBlock) {
      Out.back().Bytes.append(Bytes);
      return;
    }
    // a block is not grown any more: what it grew beyond its bytes goes back
    if (!Out.empty() && Out.back().Own) Out.back().Bytes.squeeze();
    Out.push_back({Bytes, !Shared});
  }
};

TSocketServerJUX::TSocketServerJUX(IRequestHandler& Service1, std::optional<uint16_t> Port,
                                   std::string ListenAddress, TSocketServerLimits Limits)
    : FObjMain(Service1),
      FClock(&SystemClock()),
      FPort(0),
      FListenAddress(std::move(ListenAddress)),
      FLimits(Limits),
      FNotices([](const std::string& Line) { ShowMessagePChar(Line.c_str()); }),
      FReadBuffer(static_cast<std::size_t>(kReadChunk)),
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
  delete FSocket;  // and its timers, and the connections whose going was posted to it
  FSocket = nullptr;
  FSweep = FTrim = FAcceptRetry = FWatchTimer = FNoticeTimer = nullptr;
  FTakenThisTurn = 0;
  FTurnHeld = false;
}

bool TSocketServerJUX::Start() {
  bool listening = false;
  FStartFailure.clear();
  Guarded("TSocketServerJUX.Start", [&] {
    if (FSocket && FSocket->isListening()) Stop();
    if (!FSocket) {
      FSocket = new TListenSocket;
      FSocket->OnIncoming = [this](intptr_t Descriptor) {
        Guarded(kConnectWhere, [&] { ServerSocket1ClientConnect(Descriptor); });
      };
      // A burst of connections waits in the system's queue for its turn: one the full queue
      // drops is sent again by its client's system only a second later, and again and again.
      // Asked for the most there is: Linux cuts the queue's length down to net.core.somaxconn,
      // so it is the system's maximum, as the setting has it when the service starts.
      FSocket->setListenBacklogSize(std::numeric_limits<int>::max());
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
      FNoticeTimer = new QTimer(FSocket);
      FNoticeTimer->setInterval(std::chrono::seconds(1));
      QObject::connect(FNoticeTimer, &QTimer::timeout, FSocket,
                       [this] { Guarded(kConnectWhere, [&] { SumUpNotices(); }); });
    }
    FMaxConnections = FLimits.MaxConnections > 0
                          ? FLimits.MaxConnections
                          : static_cast<int>(std::clamp<int64_t>(
                                OpenFileSoftLimit() - SocketServerReservedDescriptors, 1,
                                std::numeric_limits<int>::max()));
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
    if (FStopping) return;
    FStopping = true;
    if (FSocket) FSocket->close();  // no new connection
    FStopUntil = std::chrono::steady_clock::now() + FLimits.StopGrace;
    for (const TConnectionPtr& c : Connections())
      if (FClients.count(c->Id)) BeginStop(c);
    if (!FClients.empty() && FSocket) {
      // The replies left get their grace; the thread's events go on meanwhile (the sockets',
      // the timers'), requests are not taken.
      QEventLoop grace;
      QTimer look;
      look.setInterval(kStopLook);
      QObject::connect(&look, &QTimer::timeout, &grace, [&] {
        Guarded(kReadWhere, [&] {
          const auto now = Now();
          for (const TConnectionPtr& c : Connections())
            if (FClients.count(c->Id)) CheckLettingGo(c, now);
        });
        if (FClients.empty()) grace.quit();
      });
      look.start();
      grace.exec();
    }
    CloseConnections();
    FNotices.Flush();  // what was counted is not lost
    DeleteListener();
    FLogBatches.Release();
    FStopping = false;
  });
}

TSocketServerJUX::TTime TSocketServerJUX::Now() const {
  return TTime(FClock->Monotonic());
}

void TSocketServerJUX::CheckTimes() {
  CloseLateRequests();
  CheckWatched();
  Guarded(kConnectWhere, [&] { SumUpNotices(); });
}

bool TSocketServerJUX::Active() const {
  return FSocket && FSocket->isListening();
}

uint16_t TSocketServerJUX::ServerPort() const {
  return Active() ? FSocket->serverPort() : 0;
}

std::vector<TSocketServerJUX::TConnectionPtr> TSocketServerJUX::Connections() const {
  std::vector<TConnectionPtr> all;
  all.reserve(FClients.size());
  for (const auto& [id, connection] : FClients)
    all.push_back(connection);
  return all;
}

TSocketServerJUX::TConnectionPtr TSocketServerJUX::Find(TId Id) const {
  const auto it = FClients.find(Id);
  return it == FClients.end() ? nullptr : it->second;
}

void TSocketServerJUX::CloseConnections() {
  // Whatever is still here goes now: a connection with replies left is reset (after an ordinary
  // close the system would go on trying to deliver them, holding their bytes for minutes after
  // the service has gone); the others are closed in order.
  while (!FClients.empty()) {
    const TConnectionPtr c = FClients.begin()->second;
    Refresh(*c);
    DropConnection(c, c->Out.empty() && c->InSystem() == 0 ? TDrop::Close : TDrop::Reset);
  }
  FReady.clear();
  FRoomQueue.clear();
  FHeldForBudget.clear();
  FOverBudget = false;
  FRoundPosted = false;
  FAcceptPaused = false;
  FFullLogged = false;
  if (FFreedBytes > 0) {
    FFreedBytes = 0;
    FFreedConnections = 0;
    ReturnFreedMemory();
  }
}

void TSocketServerJUX::DropConnection(const TConnectionPtr& Connection, TDrop How) {
  TConnection& c = *Connection;
  if (!FClients.erase(c.Id)) return;
  FWatched.erase(c.Id);
  FHeldForBudget.erase(c.Id);
  if (c.RequestSince) {
    c.RequestSince.reset();
    if (--FPartialRequests == 0 && FSweep) FSweep->stop();
  }
  FFreedBytes += FBudget.Held(c.Id) + static_cast<int64_t>(c.FedSinceReset);
  ++FFreedConnections;
  FBudget.Close(c.Id);
  // what it held goes now, not once the last turn or handler that still refers to it is done
  std::deque<TConnection::TPiece>().swap(c.Out);
  c.OutBytes = 0;
  c.FrontSent = 0;
  c.Next.reset();
  if (const auto open = FConnectionsPerAddress.find(c.Peer);
      open != FConnectionsPerAddress.end() && --open->second <= 0)
    FConnectionsPerAddress.erase(open);
  // Left to deliver replies that its client does not read, the system would keep them (and the
  // connection) until it gave up, minutes later; reset, it lets go of everything at once.
  c.Socket->Close(How == TDrop::Reset);
  // the object goes once the handlers that may still refer to it are done
  if (FSocket)
    QMetaObject::invokeMethod(
        FSocket, [keep = Connection] {}, Qt::QueuedConnection);
  // After a burst of closes the memory they held goes back to the system, not only to the heap.
  if (FTrim && !FTrim->isActive() &&
      (FFreedBytes >= kTrimBytes || FFreedConnections >= kTrimConnections))
    FTrim->start();
  if (FAcceptPaused && FAcceptRetry && !FAcceptRetry->isActive()) ResumeAccepting();
  NoteRoom();
}

// --- accepting ---

void TSocketServerJUX::HoldAccepting() {
  // Qt accepts while fewer than its maximum of connections wait for the service; none wait here
  // (each is taken as it comes), so a maximum of none stops it before the next.
  FSocket->setMaxPendingConnections(0);
  FSocket->pauseAccepting();
}

void TSocketServerJUX::ReleaseAccepting() {
  if (FAcceptPaused || FTurnHeld || FStopping) return;
  FSocket->setMaxPendingConnections(1);
  FSocket->resumeAccepting();
}

void TSocketServerJUX::PauseAccepting(const std::string& Why) {
  if (!FSocket) return;
  HoldAccepting();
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
  ReleaseAccepting();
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

void TSocketServerJUX::CountTaken() {
  if (FTakenThisTurn++ == 0)
    QMetaObject::invokeMethod(
        FSocket, [this] { NextAcceptTurn(); }, Qt::QueuedConnection);
  if (FTakenThisTurn == kAcceptsPerTurn) {
    FTurnHeld = true;
    HoldAccepting();
  }
}

void TSocketServerJUX::NextAcceptTurn() {
  FTakenThisTurn = 0;
  if (!FTurnHeld || !FSocket) return;
  FTurnHeld = false;
  ReleaseAccepting();
}

void TSocketServerJUX::Note(const char* Where, const TConnection& Connection, const char* Kind,
                            const std::string& Text) {
  Note(Where, Connection.Peer, Kind, Text);
}

void TSocketServerJUX::Note(const char* Where, const std::string& Peer, const char* Kind,
                            const std::string& Text) {
  FNotices.Note(Now(), Where, Peer, Kind, Text);
  if (FNoticeTimer && !FNoticeTimer->isActive()) FNoticeTimer->start();
}

void TSocketServerJUX::SumUpNotices() {
  FNotices.SumUp(Now());
  if (FNotices.Empty() && FNoticeTimer) FNoticeTimer->stop();
}

void TSocketServerJUX::ServerSocket1ClientConnect(intptr_t Descriptor) {
  auto socket = std::make_unique<TTcpConnection>(Descriptor);
  if (!FSocket || FStopping) return;  // closed with the object
  // A connection that ended while it waited in the system's queue has no peer any more: it is
  // let go at once and counted nowhere.
  std::string peer = socket->PeerAddress();
  if (peer.empty()) return;
  CountTaken();
  int& open = FConnectionsPerAddress[peer];
  if (open >= FLimits.MaxConnectionsPerAddress) {
    Note(kConnectWhere, peer, "zu viele Verbindungen von einer Adresse",
         "Verbindungen von " + peer + " schon offen: " + std::to_string(open) +
             ", Verbindung geschlossen");
    return;  // closed with the object
  }
  ++open;
  const intptr_t fd = socket->Descriptor();
  // replies go out at once, not held back until the previous one is acknowledged
  SetNoDelay(fd);
  // A vanished client is noticed within minutes instead of hours; should the system refuse the
  // times, its own keep-alive times still apply.
  SetTcpKeepAlive(fd, kKeepAlive);
  // what the system holds for the connection stays small enough to be counted as its own
  SetSocketBufferSizes(fd, SocketServerSendBuffer, SocketServerReceiveBuffer);
  auto connection = std::make_shared<TConnection>();
  connection->Id = ++FNextId;
  connection->Peer = std::move(peer);
  connection->Socket = std::move(socket);
  const TId id = connection->Id;
  connection->Socket->OnReadable([this, id] { ServerSocket1ClientRead(id); });
  connection->Socket->OnWritable([this, id] { ClientWritable(id); });
  FBudget.Open(id);
  FClients.emplace(id, connection);
  connection->Socket->WatchReadable(true);
  if (static_cast<int>(FClients.size()) >= FMaxConnections)
    PauseAccepting("Verbindungen offen: " + std::to_string(FClients.size()) +
                   ", so viele wie die Deskriptoren erlauben");
}

void TSocketServerJUX::ServerSocket1ClientDisconnect(TId Id) {
  // A closed connection logs nobody off; its entries time out as usual.
  if (const TConnectionPtr c = Find(Id)) DropConnection(c, TDrop::Broken);
}

// --- requests ---

void TSocketServerJUX::ServerSocket1ClientRead(TId Id) {
  Guarded(kReadWhere, [&] {
    const TConnectionPtr c = Find(Id);
    if (!c) return;
    if (c->FailedSince || c->Stopping) {
      Discard(c);
      return;
    }
    c->ReadShort = false;  // the socket says it has something
    // its requests wait: for its turn, for its replies to drain, for the budget
    if (c->Ready || c->HeldBack || c->Next || c->PeerEnded || FOverBudget) {
      c->Socket->WatchReadable(false);
      if (FOverBudget) FHeldForBudget.insert(Id);
      return;
    }
    if (Serve(c, kRequestsPerTurn)) MakeReady(c);
  });
}

// The register lock is taken by the dispatcher for each handler call alone, not for reading,
// logging or writing; replies go out in the order of the requests.
bool TSocketServerJUX::Serve(const TConnectionPtr& Connection, int MaxFrames) {
  TConnection& c = *Connection;
  if (c.FailedSince || c.Stopping || !FClients.count(c.Id)) return false;
  TFrameAssembler& assembler = c.Assembler;
  int answered = 0;
  for (;;) {
    std::optional<TFrameView> frame = std::exchange(c.Next, std::nullopt);
    if (!frame) frame = assembler.Next();
    if (frame) {
      // the next turn starts with it; or, while the replies pile up, once they have drained
      if ((MaxFrames > 0 && answered == MaxFrames) || FOverBudget || HoldBack(c)) {
        c.Next = frame;
        if (FOverBudget) FHeldForBudget.insert(c.Id);
        break;
      }
      ++answered;
      // the next request's deadline runs from here
      if (c.RequestSince) c.RequestSince = Now();
      const std::optional<TOutgoingReply> reply = FDispatcher->AnswerFrame(*frame);
      // a connection let go for holding too much gets nothing more done for it
      if (reply && !SendReply(Connection, *reply)) return false;
      continue;
    }
    if (assembler.Failed() || c.PeerEnded || c.ReadShort) break;
    // No whole request here: the socket's next bytes.
    const TTcpConnection::TReceived r = c.Socket->Receive(FReadBuffer.data(), kReadChunk);
    if (r.Error != 0) {
      ServerSocket1ClientDisconnect(c.Id);
      return false;
    }
    if (r.Ended) {
      c.PeerEnded = true;
      break;
    }
    if (r.Bytes == 0) {
      c.ReadShort = true;
      break;
    }
    // a read that did not fill the chunk emptied the socket: the next waits for its signal
    c.ReadShort = r.Bytes < kReadChunk;
    assembler.Feed(FReadBuffer.data(), static_cast<std::size_t>(r.Bytes));
    c.FedSinceReset += static_cast<std::size_t>(r.Bytes);
  }
  if (assembler.Failed()) {
    Note(kReadWhere, c, "fehlerhafter Rahmen", assembler.Error());
    // From here on what the socket reads is dropped as it comes: a client that goes on sending
    // holds no more than one read, however long its replies take.
    c.FailedSince = Now();
    c.HeldBack = false;
    CountRequests(c);
    if (!Discard(Connection)) return false;
    TryLetGo(Connection);  // replies already made still go out first
    return false;
  }
  // a buffer that once took a large request is not kept by a connection that holds nothing
  if (!c.Next && assembler.BufferedBytes() == 0 && c.FedSinceReset > kKeptRequestBuffer) {
    assembler = TFrameAssembler(TFrameKind::Request);
    c.FedSinceReset = 0;
  }
  CountRequests(c);
  KeepWithinBudget();
  if (!FClients.count(c.Id)) return false;
  // The socket is read while no request waits here: requests beyond wait in the client's system.
  c.Socket->WatchReadable(!c.Next && !c.PeerEnded && !c.HeldBack && !FOverBudget);
  if (!TryLetGo(Connection)) return false;
  return c.Next.has_value() && !c.HeldBack && !FOverBudget;
}

void TSocketServerJUX::MakeReady(const TConnectionPtr& Connection) {
  if (!Connection->Ready) {
    Connection->Ready = true;
    FReady.push_back(Connection);
  }
  if (FRoundPosted || !FSocket) return;
  FRoundPosted = true;
  // posted: sockets, timers and new connections get their events before the next round
  QMetaObject::invokeMethod(
      FSocket, [this] { ServeRound(); }, Qt::QueuedConnection);
}

void TSocketServerJUX::ServeRound() {
  FRoundPosted = false;
  std::deque<TConnectionPtr> round;
  round.swap(FReady);
  for (const TConnectionPtr& c : round) {
    c->Ready = false;
    if (!FClients.count(c->Id)) continue;  // let go meanwhile
    const bool more = Guarded(kReadWhere, [&] { return Serve(c, kRequestsPerTurn); });
    if (more) MakeReady(c);
  }
}

void TSocketServerJUX::CountRequests(TConnection& Connection) {
  const int64_t waiting =
      Connection.Next ? static_cast<int64_t>(RequestHeaderSize + Connection.Next->Payload.size())
                      : 0;
  const auto partial = static_cast<int64_t>(Connection.Assembler.BufferedBytes());
  FBudget.SetRequestBytes(Connection.Id, waiting + partial);
  // Inside a request: bytes that are no whole request yet, and none waiting for a turn. The
  // deadline runs from the request's first byte, as far as the service sees it: from the read
  // that brought it, or that completed the request before it.
  const bool inside = !Connection.Next && partial > 0 && !Connection.FailedSince &&
                      !Connection.PeerEnded && !Connection.Stopping;
  if (inside == Connection.RequestSince.has_value()) return;
  if (inside) {
    Connection.RequestSince = Now();
    if (FPartialRequests++ == 0 && FSweep) FSweep->start();
  } else {
    Connection.RequestSince.reset();
    if (--FPartialRequests == 0 && FSweep) FSweep->stop();
  }
}

void TSocketServerJUX::CloseLateRequests() {
  Guarded(kReadWhere, [&] {
    const auto now = Now();
    std::vector<TConnectionPtr> late;
    for (const auto& [id, c] : FClients)
      if (c->RequestSince && now - *c->RequestSince > FLimits.FrameTimeout) late.push_back(c);
    for (const TConnectionPtr& c : late) {
      const int64_t received = FBudget.Held(c->Id) - FBudget.RepliesWaiting(c->Id);
      Note(kReadWhere, *c, "Anfrage nicht vollständig",
           "Anfrage nicht innerhalb von " + std::to_string(FLimits.FrameTimeout.count()) +
               " ms vollständig (" + std::to_string(received) +
               " Bytes empfangen), Verbindung geschlossen");
      DropConnection(c, TDrop::Reset);
    }
  });
}

bool TSocketServerJUX::Discard(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  for (int i = 0; i < kDiscardReads && !c.PeerEnded; ++i) {
    const TTcpConnection::TReceived r = c.Socket->Receive(FReadBuffer.data(), kReadChunk);
    if (r.Error != 0) {
      ServerSocket1ClientDisconnect(c.Id);
      return false;
    }
    if (r.Ended) c.PeerEnded = true;
    if (r.Bytes < kReadChunk) break;
  }
  // the end of the stream is read once; after it, nothing more comes
  c.Socket->WatchReadable(!c.PeerEnded);
  return TryLetGo(Connection);
}

// --- replies ---

bool TSocketServerJUX::SendReply(const TConnectionPtr& Connection, const TOutgoingReply& Reply) {
  TConnection& c = *Connection;
  if (FBeforeReplyWrite) FBeforeReplyWrite();
  c.Append(Reply.Frame, false);
  FBudget.Queue(c.Id, Reply.Frame.size());
  if (!Reply.Shared.isNull()) {
    const bool shared = Reply.Shared.size() >= kLargePiece;
    c.Append(Reply.Shared, shared);
    FBudget.Queue(c.Id, Reply.Shared.size(), shared ? Reply.Shared.constData() : nullptr);
  }
  if (!Feed(Connection)) return false;
  // a client that sends requests but never reads the replies does not get to fill memory
  if (const int64_t waiting = FBudget.RepliesWaiting(c.Id);
      waiting > FLimits.ReplyCapPerConnection) {
    Refresh(c);
    if (Stalled(c, Now())) {
      Note(kReadWhere, c, kNotRead, NotReadText(c) + ", Verbindung geschlossen");
      DropConnection(Connection, TDrop::Reset);
      return false;
    }
  }
  // nor do many such clients together
  KeepWithinBudget();
  return FClients.count(c.Id) != 0;
}

bool TSocketServerJUX::Feed(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  const int64_t before = c.Handed;
  while (!c.Out.empty() && !c.WriteBlocked && !c.WaitingRoom) {
    const QByteArray& piece = c.Out.front().Bytes;
    const int64_t left = piece.size() - c.FrontSent;
    int64_t take = left;
    if (piece.size() >= kLargePiece) {
      // large replies go to the systems within their share; beyond it they wait their turn
      const int64_t room = FLimits.ReplyBudget / 2 - FBudget.SystemBytes();
      if (room <= 0) {
        c.WaitingRoom = true;
        FRoomQueue.push_back(c.Id);
        StartWatching();
        break;
      }
      take = std::min(left, room);
    }
    const int64_t sent = c.Socket->Send(piece.constData() + c.FrontSent, take);
    if (sent < 0) {
      ServerSocket1ClientDisconnect(c.Id);
      return false;
    }
    if (sent > 0) {
      // the stall is measured from the moment bytes are on their way to a client that has all
      // the others
      if (c.InSystem() == 0) c.LastProgress = Now();
      c.Handed += sent;
      c.FrontSent += sent;
      c.OutBytes -= sent;
      if (c.FrontSent == piece.size()) {
        c.Out.pop_front();
        c.FrontSent = 0;
      }
      FBudget.Waiting(c.Id, c.OutBytes);
      FBudget.SetSystemBytes(c.Id, c.InSystem());
    }
    if (sent < take) {  // the system takes no more: it says when it does
      c.WriteBlocked = true;
      c.Socket->WatchWritable(true);
    }
  }
  if (c.Handed != before && c.InSystem() > kAskAgain) Refresh(c);
  return true;
}

void TSocketServerJUX::Refresh(TConnection& Connection) {
  if (Connection.InSystem() == 0 || !Connection.Socket->Open()) return;
  int64_t held = Connection.Socket->Unacknowledged();
  if (held < 0) return;
  // once the sending has ended, the system counts its end as one byte more
  if (Connection.EndedSendingSince) held = std::max<int64_t>(held - 1, 0);
  const int64_t acked = Connection.Handed - std::min(held, Connection.Handed);
  if (acked > Connection.Acked) {
    Connection.Acked = acked;
    Connection.LastProgress = Now();
    FBudget.SetSystemBytes(Connection.Id, Connection.InSystem());
  }
}

void TSocketServerJUX::RefreshAll() {
  for (const auto& [id, c] : FClients)
    Refresh(*c);
}

bool TSocketServerJUX::Stalled(const TConnection& Connection, TTime Now) const {
  return Connection.InSystem() > 0 && Now - Connection.LastProgress >= FLimits.StallTimeout;
}

void TSocketServerJUX::ClientWritable(TId Id) {
  Guarded(kReadWhere, [&] {
    const TConnectionPtr c = Find(Id);
    if (!c) return;
    c->WriteBlocked = false;
    c->Socket->WatchWritable(false);
    // the system had no room: its client has acknowledged some since
    Refresh(*c);
    RepliesLeft(c);
    FeedWaiting();
  });
}

void TSocketServerJUX::RepliesLeft(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  if (!FClients.count(c.Id) || !Feed(Connection)) return;
  if (c.HeldBack && c.OutBytes <= HighWater() / 4) {
    c.HeldBack = false;
    if (c.Next) {
      MakeReady(Connection);
    } else if (!c.PeerEnded && !FOverBudget) {
      c.Socket->WatchReadable(true);
    }
  }
  TryLetGo(Connection);
}

void TSocketServerJUX::FeedWaiting() {
  while (!FRoomQueue.empty() && FBudget.SystemBytes() < FLimits.ReplyBudget / 2) {
    const TConnectionPtr c = Find(FRoomQueue.front());
    FRoomQueue.pop_front();
    if (!c || !c->WaitingRoom) continue;
    c->WaitingRoom = false;
    RepliesLeft(c);
  }
}

int64_t TSocketServerJUX::HighWater() const {
  return std::min(SocketServerReplyHighWater, FLimits.ReplyCapPerConnection / 4);
}

bool TSocketServerJUX::HoldBack(TConnection& Connection) {
  if (Connection.OutBytes <= HighWater()) return false;
  Connection.HeldBack = true;
  return true;
}

std::string TSocketServerJUX::NotReadText(const TConnection& Connection) const {
  return std::to_string(FBudget.RepliesWaiting(Connection.Id)) + " Bytes an " + kNotRead;
}

// --- letting go ---

bool TSocketServerJUX::TryLetGo(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  if (!c.Done() || !FClients.count(c.Id)) return FClients.count(c.Id) != 0;
  // the client ended its sending: what it sent before is answered first
  if (!c.FailedSince && !c.Stopping && (c.Next || c.Ready || c.HeldBack)) return true;
  if (!c.Out.empty()) {  // replies still to hand over: their progress is watched
    Watch(c);
    return true;
  }
  const TTime now = Now();
  if ((c.FailedSince || c.Stopping) && !c.EndedSendingSince && !c.PeerEnded) {
    // The replies are with the system: the sending ends behind them. What the client still
    // sends is dropped as before, so that the close does not reset the connection before they
    // are through.
    c.Socket->EndSending();
    c.EndedSendingSince = now;
  }
  Refresh(c);
  const bool lingering = c.FailedSince && !c.PeerEnded && now - *c.EndedSendingSince < kDrainLinger;
  if (c.InSystem() > 0 || lingering) {
    Watch(c);
    return true;
  }
  // everything acknowledged: nothing is cut by the close
  DropConnection(Connection, TDrop::Close);
  return false;
}

void TSocketServerJUX::BeginStop(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  c.Stopping = true;
  // requests not yet answered stay so; replies already made get the grace
  c.Next.reset();
  c.HeldBack = false;
  c.Ready = false;
  c.Assembler = TFrameAssembler(TFrameKind::Request);
  c.FedSinceReset = 0;
  CountRequests(c);
  if (c.WaitingRoom || c.WriteBlocked) Watch(c);
  Discard(Connection);
}

void TSocketServerJUX::Watch(TConnection& Connection) {
  FWatched.insert(Connection.Id);
  StartWatching();
}

void TSocketServerJUX::StartWatching() {
  if (FWatchTimer && !FWatchTimer->isActive()) FWatchTimer->start();
}

void TSocketServerJUX::CheckLettingGo(const TConnectionPtr& Connection, TTime Now) {
  TConnection& c = *Connection;
  Refresh(c);
  RepliesLeft(Connection);
  if (!FClients.count(c.Id)) return;
  if (c.Stopping) {
    if (std::chrono::steady_clock::now() >= FStopUntil) DropConnection(Connection, TDrop::Reset);
    return;
  }
  if (!c.Done()) {
    FWatched.erase(c.Id);
    return;
  }
  const bool overdue = c.FailedSince && Now - *c.FailedSince >= kDrainMax;
  const bool still = Stalled(c, Now);
  if (!overdue && !still) return;
  // A client that does not read what it has asked for: reset, so that the system lets go of it
  // at once; after a broken frame, ten seconds after it, nothing is waited for any longer.
  const int64_t left = FBudget.RepliesWaiting(c.Id);
  if (left > 0)
    Note(kReadWhere, c, kNotRead,
         NotReadText(c) + (c.FailedSince ? ", Verbindung geschlossen (nach fehlerhaftem Rahmen)"
                                         : ", Verbindung geschlossen (Senden vom Client beendet)"));
  DropConnection(Connection, left > 0 ? TDrop::Reset : TDrop::Close);
}

void TSocketServerJUX::CheckWatched() {
  Guarded(kReadWhere, [&] {
    const auto now = Now();
    // What the systems hold changes without a word to the service: clients read.
    const bool tight = !FRoomQueue.empty() || FOverBudget;
    if (tight) RefreshAll();
    // connections being let go first: one that stands still goes under its own rule
    const std::vector<TId> watched(FWatched.begin(), FWatched.end());
    for (const TId id : watched) {
      if (const TConnectionPtr c = Find(id))
        CheckLettingGo(c, now);
      else
        FWatched.erase(id);
    }
    if (tight) {
      MakeSystemRoom();
      FeedWaiting();
    }
    KeepWithinBudget();
    if (FWatched.empty() && FRoomQueue.empty() && !FOverBudget && FWatchTimer) FWatchTimer->stop();
  });
}

void TSocketServerJUX::MakeSystemRoom() {
  // What the connections waiting for the share want: a system's window each, at most.
  int64_t wanted = 0;
  for (const TId id : FRoomQueue)
    if (const TConnectionPtr c = Find(id); c && c->WaitingRoom)
      wanted += std::min<int64_t>(c->OutBytes, kSystemWindow);
  const int64_t share = FLimits.ReplyBudget / 2;
  if (wanted == 0 || share - FBudget.SystemBytes() >= wanted) return;
  // Clients that do not read give theirs up, those holding most first: a share held by clients
  // that stand still is not to be dripped out to the others a few bytes at a time.
  const auto now = Now();
  std::vector<std::pair<int64_t, TConnectionPtr>> stalled;
  for (const auto& [id, c] : FClients)
    if (Stalled(*c, now)) stalled.emplace_back(c->InSystem(), c);
  std::sort(stalled.begin(), stalled.end(),
            [](const auto& A, const auto& B) { return A.first > B.first; });
  for (const auto& [bytes, c] : stalled) {
    if (share - FBudget.SystemBytes() >= wanted) break;
    Note(kReadWhere, *c, kNotRead,
         NotReadText(*c) +
             ", Verbindung geschlossen (Antworten im System aller Verbindungen zusammen über " +
             std::to_string(share) + " Bytes)");
    DropConnection(c, TDrop::Reset);
  }
}

void TSocketServerJUX::KeepWithinBudget() {
  // back within it: requests held for it are taken again
  const auto within = [this] {
    if (!FBudget.Within(FLimits.ReplyBudget)) return false;
    if (FOverBudget) ResumeServing();
    return true;
  };
  if (within()) return;
  // what the systems hold was counted when they took it; their clients may have read it since
  RefreshAll();
  if (within()) return;
  // Who goes: clients that do not read, and clients whose request does not come; a client that
  // reads, however slowly, waits instead.
  const auto now = Now();
  for (const TId id : FBudget.ByHeld()) {
    if (FBudget.Within(FLimits.ReplyBudget)) break;
    const TConnectionPtr c = Find(id);
    if (!c || !(Stalled(*c, now) || c->RequestSince)) continue;
    const int64_t replies = FBudget.RepliesWaiting(id);
    const int64_t requests = FBudget.Held(id) - replies;
    std::string what;
    if (replies > 0) what = NotReadText(*c);
    if (requests > 0)
      what += (what.empty() ? "" : " und ") + std::to_string(requests) +
              " Bytes an Anfragen nicht beantwortet";
    what += requests > 0 ? ", Verbindung geschlossen (Antworten und Anfragen aller Verbindungen "
                           "zusammen über "
                         : ", Verbindung geschlossen (wartende Antworten aller Verbindungen "
                           "zusammen über ";
    Note(kReadWhere, *c, replies > 0 ? kNotRead : "Anfragen nicht beantwortet",
         what + std::to_string(FLimits.ReplyBudget) + " Bytes)");
    DropConnection(c, TDrop::Reset);
  }
  if (within()) return;
  // the rest are readers: no more requests are taken until their replies are through
  FOverBudget = true;
  StartWatching();
}

void TSocketServerJUX::ResumeServing() {
  FOverBudget = false;
  std::set<TId> held;
  held.swap(FHeldForBudget);
  for (const TId id : held) {
    const TConnectionPtr c = Find(id);
    if (!c || c->FailedSince || c->Stopping || c->HeldBack) continue;
    if (c->Next)
      MakeReady(c);
    else if (!c->PeerEnded)
      c->Socket->WatchReadable(true);
  }
}

void TSocketServerJUX::ReturnFreedMemory() {
  ::malloc_trim(0);
}
