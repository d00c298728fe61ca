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
#include "platform/system/PeerEndWatch.h"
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
constexpr const char* kNoAnswer = "Gegenstelle antwortet nicht";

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
// Past the budget, a list asked for by a client that holds nothing is answered while all
// connections together hold no more than the budget and this part of it: many such clients
// cannot fill the budget again, and small replies (pings, log-ons, keep-alives) go whatever it.
constexpr int64_t kListHeadroomPart = 16;

std::chrono::milliseconds SweepInterval(std::chrono::milliseconds Timeout) {
  return std::clamp(Timeout / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
}

std::chrono::milliseconds WatchInterval(std::chrono::milliseconds StallTimeout) {
  return std::clamp(StallTimeout / 4, std::chrono::milliseconds(10),
                    std::chrono::milliseconds(100));
}

std::chrono::milliseconds SilenceInterval(std::chrono::milliseconds PeerSilenceTimeout) {
  return std::clamp(PeerSilenceTimeout / 6, std::chrono::milliseconds(10),
                    std::chrono::milliseconds(30000));
}

// The requests whose replies are lists: the one reply that may be large.
bool AsksForList(const TFrameView& Frame) {
  return Frame.iID == smGetListeRechner || Frame.iID == smGetDataFromRechner ||
         Frame.iID == smGetDataFromModul;
}

}  // namespace

// Per connection: its socket and peer address; its state (how far it has come to its end, what
// its requests wait for, where its replies stand); the bytes of requests not yet complete and a
// complete one waiting; the replies not yet handed to its system and what its client has
// acknowledged of those it took.
struct TSocketServerJUX::TConnection {
  // A shared payload as it is, or a block of small replies of the connection's own.
  struct TPiece {
    QByteArray Bytes;
    bool Own;
  };

  TId Id = 0;
  std::unique_ptr<TTcpConnection> Socket;
  std::string Peer;

  // --- its state (Settle brings the rest in line with it) ---
  TPhase Phase = TPhase::Open;
  TTime PhaseSince{};  // when its stream broke: the drain's deadline runs from it
  TWait Wait = TWait::None;
  TFeed FeedState = TFeed::Free;
  // Its queue passed the high-water mark and has not yet drained below a quarter of it.
  bool Draining = false;
  // Its socket is not read while its client may send: the end of the sending is watched, what
  // the system holds of its requests is counted.
  bool Held = false;
  bool InRound = false;  // in the queue of turns (left there when its wait changed meanwhile)
  bool EndRead = false;  // the end of the stream is read: nothing more comes
  std::optional<TTime> EndedSendingSince;  // the service ended its sending behind the replies

  // --- requests ---
  TFrameAssembler Assembler{TFrameKind::Request};
  std::optional<TFrameView> Next;  // points into Assembler: no Feed while it is set
  std::size_t FedSinceReset = 0;
  std::optional<TTime> RequestSince;
  bool SocketEmpty = false;  // the last read emptied the socket: the next one waits for its signal
  int64_t HeldRequests = 0;  // bytes of requests the system holds while the socket is not read

  // --- replies ---
  std::deque<TPiece> Out;   // oldest first
  qsizetype FrontSent = 0;  // of Out's first piece, handed to the system already
  int64_t OutBytes = 0;     // in Out, less FrontSent
  // Progress: the bytes the system took, and of them what the client has acknowledged as last
  // asked (only grows); since when nothing more was acknowledged while bytes were on their way.
  int64_t Handed = 0;
  int64_t Acked = 0;
  TTime LastProgress{};

  int64_t InSystem() const { return Handed - Acked; }
  // Whether its requests are answered (the client's end only stops them once they are read).
  bool Takes() const { return Phase == TPhase::Open || Phase == TPhase::PeerEnded; }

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
  FSweep = FTrim = FAcceptRetry = FWatchTimer = FNoticeTimer = FSilenceTimer = nullptr;
  FPeerEnds.reset();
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
      FSilenceTimer = new QTimer(FSocket);
      FSilenceTimer->setInterval(SilenceInterval(FLimits.PeerSilenceTimeout));
      QObject::connect(FSilenceTimer, &QTimer::timeout, FSocket, [this] { CheckSilentPeers(); });
      FPeerEnds = std::make_unique<TPeerEndWatch>(
          [this](uint64_t Key, bool Broken) { PeerEnded(Key, Broken); });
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
      // the connections' receive buffer, from their first segment on
      SetReceiveBufferSize(FSocket->socketDescriptor(), SocketServerReceiveBuffer);
      FLogBatches = CloseServiceLogBatchesWhenIdle();
      FSilenceTimer->start();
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
          for (const TConnectionPtr& c : Connections())
            if (FClients.count(c->Id)) Settle(c);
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
  CheckSilentPeers();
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
  FShareQueue.clear();
  FBudgetWaiters.clear();
  FHeld.clear();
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
  FBudgetWaiters.erase(c.Id);
  c.Wait = TWait::None;
  if (c.Held && FPeerEnds) FPeerEnds->Remove(c.Socket->Descriptor());
  c.Held = false;
  FHeld.erase(c.Id);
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

void TSocketServerJUX::ResetWithNotice(const TConnectionPtr& Connection, const char* Kind,
                                       const std::string& Text) {
  Note(kReadWhere, *Connection, Kind, Text);
  DropConnection(Connection, TDrop::Reset);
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
  SetTcpKeepAlive(fd, FLimits.KeepAlive);
  // what the system holds for the connection stays small enough to be counted as its own
  SetSendBufferSize(fd, SocketServerSendBuffer);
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

void TSocketServerJUX::PeerEnded(TId Id, bool Broken) {
  Guarded(kReadWhere, [&] {
    const TConnectionPtr c = Find(Id);
    if (!c) return;
    if (Broken) {
      ServerSocket1ClientDisconnect(Id);
      return;
    }
    // What it sent before its end still waits in the socket and is answered as far as it goes;
    // the connection is let go as any that is done.
    if (c->Phase == TPhase::Open) c->Phase = TPhase::PeerEnded;
    Settle(c);
  });
}

// --- a connection's state ---

TSocketServerJUX::TWait TSocketServerJUX::WaitOf(TConnection& Connection) {
  TConnection& c = Connection;
  // its own queue: above the high-water mark it waits until it is down to a quarter of it
  if (c.OutBytes > HighWater())
    c.Draining = true;
  else if (c.OutBytes <= HighWater() / 4)
    c.Draining = false;
  if (c.Draining) return TWait::Drain;
  if (!PastBudget()) return TWait::None;
  // Past the budget, what would add to it waits: the requests of a client that holds replies,
  // and a list past the headroom. A client that holds nothing is answered, a request at a time.
  if (Holds(c)) return TWait::Budget;
  if (c.Next && AsksForList(*c.Next) &&
      FBudget.Total() > FLimits.ReplyBudget + FLimits.ReplyBudget / kListHeadroomPart)
    return TWait::Budget;
  return TWait::None;
}

bool TSocketServerJUX::Settle(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  if (!FClients.count(c.Id) || !Feed(Connection)) return false;
  TWait wait = TWait::None;
  if (c.Takes()) {
    wait = WaitOf(c);
    if (wait == TWait::None && c.Next) wait = TWait::Turn;
  }
  SetWait(Connection, wait);
  // The socket is read while no whole request waits here, whatever the next one will wait for: a
  // request is read to its end (its deadline runs only while the service reads), and past the
  // budget a client that asks again once it has its reply is answered as soon as its system says
  // so. Behind a request that waits, the client's requests wait in its own system.
  const bool reads = !c.EndRead && (!c.Takes() || (!c.Next && !c.Assembler.Failed()));
  c.Socket->WatchReadable(reads);
  SetHeld(c, c.Phase == TPhase::Open && !reads && !c.EndRead &&
                 (wait == TWait::Drain || wait == TWait::Budget));
  if (c.Phase != TPhase::Open)
    Watch(c);
  else
    FWatched.erase(c.Id);
  if (PastBudget()) StartWatching();
  return Conclude(Connection, Now());
}

void TSocketServerJUX::SetWait(const TConnectionPtr& Connection, TWait Wait) {
  TConnection& c = *Connection;
  if (c.Wait == TWait::Budget && Wait != TWait::Budget) FBudgetWaiters.erase(c.Id);
  c.Wait = Wait;
  if (Wait == TWait::Budget) {
    FBudgetWaiters.insert(c.Id);
    StartWatching();
  }
  if (Wait != TWait::Turn || c.InRound) return;
  c.InRound = true;
  FReady.push_back(Connection);
  if (FRoundPosted || !FSocket) return;
  FRoundPosted = true;
  // posted: sockets, timers and new connections get their events before the next round
  QMetaObject::invokeMethod(
      FSocket, [this] { ServeRound(); }, Qt::QueuedConnection);
}

void TSocketServerJUX::SetHeld(TConnection& Connection, bool Held) {
  TConnection& c = Connection;
  if (c.Held == Held) return;
  c.Held = Held;
  // What the client sends meanwhile waits in its system beyond the service's least receive
  // buffer; what that buffer holds counts as the connection's. The end of its sending is seen
  // without reading.
  if (Held) {
    FHeld.insert(c.Id);
    if (FPeerEnds) FPeerEnds->Add(c.Socket->Descriptor(), c.Id);
    StartWatching();
  } else {
    FHeld.erase(c.Id);
    if (FPeerEnds) FPeerEnds->Remove(c.Socket->Descriptor());
  }
  CountHeldRequests(c);
}

void TSocketServerJUX::CountHeldRequests(TConnection& Connection) {
  const int64_t held = Connection.Held ? UnreadBytes(Connection.Socket->Descriptor()) : 0;
  if (std::max<int64_t>(held, 0) == Connection.HeldRequests) return;
  Connection.HeldRequests = std::max<int64_t>(held, 0);
  CountRequests(Connection);
}

bool TSocketServerJUX::Conclude(const TConnectionPtr& Connection, TTime Now, bool AskPeer) {
  TConnection& c = *Connection;
  if (!FClients.count(c.Id)) return false;
  if (c.Phase == TPhase::Open) {
    if (c.RequestSince && Now - *c.RequestSince > FLimits.FrameTimeout) {
      const int64_t received = FBudget.Held(c.Id) - FBudget.RepliesWaiting(c.Id);
      ResetWithNotice(Connection, "Anfrage nicht vollständig",
                      "Anfrage nicht innerhalb von " +
                          std::to_string(FLimits.FrameTimeout.count()) + " ms vollständig (" +
                          std::to_string(received) + " Bytes empfangen), Verbindung geschlossen");
      return false;
    }
    // A peer that answers nothing at all has vanished; one that acknowledges the system's probes
    // of its shut window reads, however slowly. The system knows since when (the service learns
    // of progress only when it asks), and is asked at the timer's look.
    if (AskPeer && c.InSystem() > 0) {
      Refresh(c);
      const int64_t silent = c.InSystem() > 0 ? PeerSilentMs(c.Socket->Descriptor()) : -1;
      if (silent >= FLimits.PeerSilenceTimeout.count()) {
        ResetWithNotice(Connection, kNoAnswer,
                        std::to_string(FBudget.RepliesWaiting(c.Id)) +
                            " Bytes an Antworten unterwegs, Gegenstelle antwortet seit " +
                            std::to_string(silent / 1000) + " s nicht, Verbindung geschlossen");
        return false;
      }
    }
    return true;
  }
  Refresh(c);
  if (c.Phase == TPhase::Stopping && std::chrono::steady_clock::now() >= FStopUntil) {
    DropConnection(Connection, TDrop::Reset);
    return false;
  }
  // The client ended its sending: what it sent before is answered first. Once the replies are
  // out and acknowledged, nothing is cut by the close.
  const bool answering = c.Phase == TPhase::PeerEnded && (c.Next || !c.EndRead);
  if (!answering && c.Out.empty()) {
    if (c.Phase != TPhase::PeerEnded && !c.EndedSendingSince && !c.EndRead) {
      // The replies are with the system: the sending ends behind them. What the client still
      // sends is dropped as before, so that the close does not reset the connection before they
      // are through.
      c.Socket->EndSending();
      c.EndedSendingSince = Now;
      Refresh(c);
    }
    const bool lingering = c.Phase == TPhase::Broken && !c.EndRead && c.EndedSendingSince &&
                           Now - *c.EndedSendingSince < kDrainLinger;
    if (c.InSystem() == 0 && !lingering) {
      DropConnection(Connection, TDrop::Close);
      return false;
    }
  }
  if (c.Phase == TPhase::Stopping) return true;  // the grace decides
  // A client that does not take what it has asked for: reset, so that the system lets go of it
  // at once; after a broken frame, ten seconds after it, nothing is waited for any longer.
  const bool overdue = c.Phase == TPhase::Broken && Now - c.PhaseSince >= kDrainMax;
  if (!overdue && !Stalled(c, Now)) return true;
  if (FBudget.RepliesWaiting(c.Id) == 0) {
    DropConnection(Connection, TDrop::Close);
    return false;
  }
  ResetWithNotice(Connection, kNotRead,
                  NotReadText(c) + (c.Phase == TPhase::Broken
                                        ? ", Verbindung geschlossen (nach fehlerhaftem Rahmen)"
                                        : ", Verbindung geschlossen (Senden vom Client beendet)"));
  return false;
}

bool TSocketServerJUX::Stalled(const TConnection& Connection, TTime Now) const {
  return Connection.InSystem() > 0 && Now - Connection.LastProgress >= FLimits.StallTimeout;
}

bool TSocketServerJUX::NotReading(const TConnection& Connection, TTime Now) const {
  return Connection.InSystem() > 0 && Now - Connection.LastProgress >= FLimits.NotReadingTimeout;
}

bool TSocketServerJUX::Expendable(const TConnection& Connection, TTime Now, bool Past) const {
  // A request comes a window at a time; one whose rest has not come for the stall time does not
  // come.
  return NotReading(Connection, Now) || (Past && Connection.RequestSince &&
                                         Now - *Connection.RequestSince >= FLimits.StallTimeout);
}

bool TSocketServerJUX::PastBudget() const {
  return !FBudget.Within(FLimits.ReplyBudget);
}

bool TSocketServerJUX::Holds(TConnection& Connection) {
  if (Connection.OutBytes > 0) return true;
  if (Connection.InSystem() > 0) Refresh(Connection);
  return Connection.InSystem() > 0;
}

int64_t TSocketServerJUX::HighWater() const {
  return std::min(SocketServerReplyHighWater, FLimits.ReplyCapPerConnection / 4);
}

std::string TSocketServerJUX::NotReadText(const TConnection& Connection) const {
  return std::to_string(FBudget.RepliesWaiting(Connection.Id)) + " Bytes an " + kNotRead;
}

// --- requests ---

void TSocketServerJUX::ServerSocket1ClientRead(TId Id) {
  Guarded(kReadWhere, [&] {
    const TConnectionPtr c = Find(Id);
    if (!c) return;
    if (!c->Takes()) {
      Discard(c);
      return;
    }
    c->SocketEmpty = false;  // the socket says it has something
    Serve(c, kRequestsPerTurn);
  });
}

// The register lock is taken by the dispatcher for each handler call alone, not for reading,
// logging or writing; replies go out in the order of the requests.
void TSocketServerJUX::Serve(const TConnectionPtr& Connection, int MaxFrames) {
  TConnection& c = *Connection;
  if (!c.Takes() || !FClients.count(c.Id)) return;
  TFrameAssembler& assembler = c.Assembler;
  int answered = 0;
  for (;;) {
    if (!c.Next) c.Next = assembler.Next();
    if (c.Next) {
      // the next turn starts with it; or once what it waits for has come
      if (answered == MaxFrames || WaitOf(c) != TWait::None) break;
      const TFrameView frame = *std::exchange(c.Next, std::nullopt);
      ++answered;
      // the next request's deadline runs from here
      if (c.RequestSince) c.RequestSince = Now();
      const std::optional<TOutgoingReply> reply = FDispatcher->AnswerFrame(frame);
      // a connection let go for holding too much gets nothing more done for it
      if (reply && !SendReply(Connection, *reply)) return;
      continue;
    }
    if (assembler.Failed() || c.EndRead || c.SocketEmpty) break;
    // No whole request here: the socket's next bytes.
    const TTcpConnection::TReceived r = c.Socket->Receive(FReadBuffer.data(), kReadChunk);
    if (r.Error != 0) {
      ServerSocket1ClientDisconnect(c.Id);
      return;
    }
    if (r.Ended) {
      c.EndRead = true;
      if (c.Phase == TPhase::Open) c.Phase = TPhase::PeerEnded;
      break;
    }
    if (r.Bytes == 0) {
      c.SocketEmpty = true;
      break;
    }
    // a read that did not fill the chunk emptied the socket: the next waits for its signal
    c.SocketEmpty = r.Bytes < kReadChunk;
    assembler.Feed(FReadBuffer.data(), static_cast<std::size_t>(r.Bytes));
    c.FedSinceReset += static_cast<std::size_t>(r.Bytes);
  }
  if (assembler.Failed()) {
    Note(kReadWhere, c, "fehlerhafter Rahmen", assembler.Error());
    // From here on what the socket reads is dropped as it comes: a client that goes on sending
    // holds no more than one read, however long its replies take. Replies already made still
    // go out first.
    c.Phase = TPhase::Broken;
    c.PhaseSince = Now();
    c.Next.reset();
    CountRequests(c);
    Discard(Connection);
    return;
  }
  // a buffer that once took a large request is not kept by a connection that holds nothing
  if (!c.Next && assembler.BufferedBytes() == 0 && c.FedSinceReset > kKeptRequestBuffer) {
    assembler = TFrameAssembler(TFrameKind::Request);
    c.FedSinceReset = 0;
  }
  CountRequests(c);
  Settle(Connection);
}

void TSocketServerJUX::ServeRound() {
  FRoundPosted = false;
  std::deque<TConnectionPtr> round;
  round.swap(FReady);
  for (const TConnectionPtr& c : round) {
    c->InRound = false;
    // let go meanwhile, or waiting for something else now
    if (!FClients.count(c->Id) || c->Wait != TWait::Turn) continue;
    c->Wait = TWait::None;
    Guarded(kReadWhere, [&] { Serve(c, kRequestsPerTurn); });
  }
}

void TSocketServerJUX::CountRequests(TConnection& Connection) {
  const int64_t waiting =
      Connection.Next ? static_cast<int64_t>(RequestHeaderSize + Connection.Next->Payload.size())
                      : 0;
  const auto partial = static_cast<int64_t>(Connection.Assembler.BufferedBytes());
  FBudget.SetRequestBytes(Connection.Id, waiting + partial + Connection.HeldRequests);
  // Inside a request: bytes that are no whole request yet, and none waiting for a turn. The
  // deadline runs from the request's first byte, as far as the service sees it: from the read
  // that brought it, or that completed the request before it.
  const bool inside = !Connection.Next && partial > 0 && Connection.Phase == TPhase::Open;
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
    for (const TConnectionPtr& c : Connections())
      if (c->RequestSince && now - *c->RequestSince > FLimits.FrameTimeout) Conclude(c, now);
  });
}

void TSocketServerJUX::CheckSilentPeers() {
  Guarded(kReadWhere, [&] {
    const auto now = Now();
    for (const TConnectionPtr& c : Connections())
      if (c->Phase == TPhase::Open && c->InSystem() > 0) Conclude(c, now, true);
  });
}

bool TSocketServerJUX::Discard(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  for (int i = 0; i < kDiscardReads && !c.EndRead; ++i) {
    const TTcpConnection::TReceived r = c.Socket->Receive(FReadBuffer.data(), kReadChunk);
    if (r.Error != 0) {
      ServerSocket1ClientDisconnect(c.Id);
      return false;
    }
    if (r.Ended) c.EndRead = true;
    if (r.Bytes < kReadChunk) break;
  }
  return Settle(Connection);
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
  if (FBudget.RepliesWaiting(c.Id) > FLimits.ReplyCapPerConnection) {
    Refresh(c);
    if (NotReading(c, Now())) {
      ResetWithNotice(Connection, kNotRead, NotReadText(c) + ", Verbindung geschlossen");
      return false;
    }
  }
  // nor do many such clients together: the timer's look resets them
  if (PastBudget()) StartWatching();
  return true;
}

bool TSocketServerJUX::Feed(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  const int64_t before = c.Handed;
  while (!c.Out.empty() && c.FeedState == TFeed::Free) {
    const QByteArray& piece = c.Out.front().Bytes;
    const int64_t left = piece.size() - c.FrontSent;
    int64_t take = left;
    if (piece.size() >= kLargePiece) {
      // large replies go to the systems within their share; beyond it they wait their turn
      const int64_t room = FLimits.ReplyBudget / 2 - FBudget.SystemBytes();
      if (room <= 0) {
        c.FeedState = TFeed::Share;
        FShareQueue.push_back(c.Id);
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
      c.FeedState = TFeed::SystemFull;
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

void TSocketServerJUX::ClientWritable(TId Id) {
  Guarded(kReadWhere, [&] {
    const TConnectionPtr c = Find(Id);
    if (!c) return;
    if (c->FeedState == TFeed::SystemFull) c->FeedState = TFeed::Free;
    c->Socket->WatchWritable(false);
    // the system had no room: its client has acknowledged some since
    Refresh(*c);
    Settle(c);
    FeedWaiting();
  });
}

void TSocketServerJUX::FeedWaiting() {
  while (!FShareQueue.empty() && FBudget.SystemBytes() < FLimits.ReplyBudget / 2) {
    const TConnectionPtr c = Find(FShareQueue.front());
    FShareQueue.pop_front();
    if (!c || c->FeedState != TFeed::Share) continue;
    c->FeedState = TFeed::Free;
    Settle(c);
  }
}

// --- the timers' looks ---

void TSocketServerJUX::BeginStop(const TConnectionPtr& Connection) {
  TConnection& c = *Connection;
  c.Phase = TPhase::Stopping;
  // requests not yet answered stay so; replies already made get the grace
  c.Next.reset();
  c.Draining = false;
  c.Assembler = TFrameAssembler(TFrameKind::Request);
  c.FedSinceReset = 0;
  CountRequests(c);
  Discard(Connection);
}

void TSocketServerJUX::Watch(TConnection& Connection) {
  FWatched.insert(Connection.Id);
  StartWatching();
}

void TSocketServerJUX::StartWatching() {
  if (FWatchTimer && !FWatchTimer->isActive()) FWatchTimer->start();
}

void TSocketServerJUX::CheckWatched() {
  Guarded(kReadWhere, [&] {
    // What the systems hold changes without a word to the service: clients read.
    const bool tight = !FShareQueue.empty() || PastBudget();
    if (tight) RefreshAll();
    // what the clients not read have sent meanwhile
    for (const TId id : FHeld)
      if (const TConnectionPtr c = Find(id)) CountHeldRequests(*c);
    // connections being let go first: one that stands still goes under its own rule
    const std::vector<TId> watched(FWatched.begin(), FWatched.end());
    for (const TId id : watched) {
      if (const TConnectionPtr c = Find(id))
        Settle(c);
      else
        FWatched.erase(id);
    }
    if (tight) {
      MakeSystemRoom();
      FeedWaiting();
    }
    KeepWithinBudget();
    // Requests waiting for the budget: all of them once it is within, else those of clients
    // that hold nothing now.
    const std::vector<TId> waiting(FBudgetWaiters.begin(), FBudgetWaiters.end());
    for (const TId id : waiting)
      if (const TConnectionPtr c = Find(id)) Settle(c);
    std::erase_if(FShareQueue, [this](TId Id) {
      const TConnectionPtr c = Find(Id);
      return !c || c->FeedState != TFeed::Share;
    });
    if (FWatched.empty() && FShareQueue.empty() && FBudgetWaiters.empty() && FHeld.empty() &&
        !PastBudget() && FWatchTimer)
      FWatchTimer->stop();
  });
}

void TSocketServerJUX::MakeSystemRoom() {
  // What the connections waiting for the share want: a system's window each, at most.
  int64_t wanted = 0;
  for (const TId id : FShareQueue)
    if (const TConnectionPtr c = Find(id); c && c->FeedState == TFeed::Share)
      wanted += std::min<int64_t>(c->OutBytes, kSystemWindow);
  const int64_t share = FLimits.ReplyBudget / 2;
  if (wanted == 0 || share - FBudget.SystemBytes() >= wanted) return;
  // Clients that do not read give theirs up, those holding most first: a share held by clients
  // that stand still is not to be dripped out to the others a few bytes at a time.
  const auto now = Now();
  std::vector<std::pair<int64_t, TConnectionPtr>> idle;
  for (const auto& [id, c] : FClients)
    if (NotReading(*c, now)) idle.emplace_back(c->InSystem(), c);
  std::sort(idle.begin(), idle.end(),
            [](const auto& A, const auto& B) { return A.first > B.first; });
  for (const auto& [bytes, c] : idle) {
    if (share - FBudget.SystemBytes() >= wanted) break;
    ResetWithNotice(
        c, kNotRead,
        NotReadText(*c) +
            ", Verbindung geschlossen (Antworten im System aller Verbindungen zusammen über " +
            std::to_string(share) + " Bytes)");
  }
}

void TSocketServerJUX::KeepWithinBudget() {
  // The budget is wanted past it, and while requests wait for it: then clients that do not read
  // give up what they hold until it is within, less the headroom for those waiting.
  const bool waiting = !FBudgetWaiters.empty();
  if (!PastBudget() && !waiting) return;
  // what the systems hold was counted when they took it; their clients may have read it since
  RefreshAll();
  const int64_t target =
      FLimits.ReplyBudget - (waiting ? FLimits.ReplyBudget / kListHeadroomPart : 0);
  // Who goes: clients that do not read, and past the budget clients whose request does not come;
  // a client that reads, however slowly, waits instead.
  const auto now = Now();
  for (const TId id : FBudget.ByHeld()) {
    if (FBudget.Total() <= target) break;
    const TConnectionPtr c = Find(id);
    if (!c || !Expendable(*c, now, PastBudget())) continue;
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
    ResetWithNotice(c, replies > 0 ? kNotRead : "Anfragen nicht beantwortet",
                    what + std::to_string(FLimits.ReplyBudget) + " Bytes)");
  }
  // the rest read: what they would add waits until their replies are through
  if (PastBudget()) StartWatching();
}

void TSocketServerJUX::ReturnFreedMemory() {
  ::malloc_trim(0);
}
