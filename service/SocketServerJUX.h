#pragma once
// The service's end of the wire protocol: the listening socket and one frame assembler per client
// connection; every complete request frame goes to the dispatcher (RequestDispatcher), which
// answers it with the handler of the service object and writes one log line per answered message.
//
// Thread: everything but the constructor runs in the thread that calls Start (the service
// thread); the listening socket and its connections are created there and deleted by Stop.
//
// Under load and attack: the register lock is taken for each handler call alone (never while
// reading, writing or logging); the connections are served in turn, a few requests each, so no
// pipeline holds the thread; the lists are built once per change of the register and their bytes
// shared by every reply that carries them; a request whose first byte has come must be complete
// within a deadline; what the connections hold (replies not sent, requests not answered) is
// capped per connection and, across all, by a budget; connections from one peer address are
// capped, and all connections together so that descriptors stay free for the service's own
// work (accepting pauses while they are all in use); accepted sockets probe a silent peer (TCP
// keep-alive); a client that half-closes still gets the replies to everything it sent before;
// memory that closed connections held goes back to the system. Replies wait in a queue of the
// connection's own (a shared list as a reference, small replies in blocks) and go to the socket a
// piece at a time, so that the socket's buffer adds little to them; a small one with nothing
// before it goes to the system directly, and requests are taken from the socket's buffer whole,
// so that between requests a connection keeps no buffer blocks of Qt's. The system's buffers of
// each socket are fixed at a size for a LAN, and what the system holds of a connection's replies
// counts as the connection's until its client has acknowledged it. A connection whose replies
// pile up takes no more requests until they have drained (back-pressure), unless they do not
// move at all: then the client does not read, and the caps close it; a connection closed for not
// reading (or for holding too much, or for a request not complete in time) is reset, so that the
// system drops what it still holds for it at once. From a broken frame on,
// what the client still sends is discarded as it comes; the replies already made go out, the
// sending ends, and the connection is closed once everything sent has been acknowledged and at
// least a second has passed since the sending ended, so that the close does not cut the replies
// off; replies that stand still as long as a non-reader's close it earlier, and ten seconds after
// the broken frame it is closed whatever is left. The log lines of the requests answered in one
// round of the thread's events are handed to the log's writer together, when the thread is about
// to wait.
// A burst of connections waits in the system's queue, as long as the system allows, and is taken
// a part in each turn of the thread's events, so that the connections already open are served in
// between.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "protocol/wire/SocketBaseJUX.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/ConnectionBudget.h"
#include "service/ServiceLog.h"

class QTcpServer;
class QTcpSocket;
class QTimer;
class TJuxClock;
class IRequestHandler;
class TRequestDispatcher;
struct TOutgoingReply;

struct TSocketServerLimits {
  // Bytes of replies waiting to be sent on one connection; above it the connection is closed.
  int64_t ReplyCapPerConnection;
  // Bytes of replies waiting to be sent on all connections together; above it the connections
  // holding most are closed until the total is back within it.
  int64_t ReplyBudget;
  // Connections open at once from one peer address; one more is closed at once.
  int MaxConnectionsPerAddress;
  // A request whose first byte has come must be complete within this, or its connection is
  // closed.
  std::chrono::milliseconds FrameTimeout{30000};
  // Connections open at once in all; 0: as many as the open-descriptor limit leaves room for,
  // less the descriptors the service keeps for itself. While that many are open, no connection
  // is accepted.
  int MaxConnections = 0;
  // A connection holding replies above its high-water mark takes no requests until they drained;
  // when none of them has left for this long, its client is taken for one that does not read:
  // its requests are taken again, and the caps close it.
  std::chrono::milliseconds StallTimeout{5000};
};

// Replies waiting on one connection above which it takes no more requests (a quarter of the cap
// when that is less), and below which it takes them again (a quarter of that).
inline constexpr int64_t SocketServerReplyHighWater = 1024 * 1024;
// What a connection's socket holds of its queued replies: pieces go to it while it holds less
// (a small one only when it holds nothing).
inline constexpr int64_t SocketServerWriteWindow = 256 * 1024;

// The system's buffers of each connection, fixed (the system doubles each figure for its
// bookkeeping): left to themselves they grow to megabytes for a client that does not read or that
// sends a lot. Send: 256 KiB in the system, more than a LAN has on its way at full speed (a gigabit
// link with a round trip of a millisecond carries 125 KB); a client that reads gets a pipeline of
// lists as fast as through a grown buffer (half of it was slower). Receive: 128 KiB in the system,
// a request of the largest size at once; a client whose requests wait (its replies pile up, or its
// turn has not come) holds no more than that in the system.
inline constexpr int SocketServerSendBuffer = 128 * 1024;
inline constexpr int SocketServerReceiveBuffer = 64 * 1024;

// Descriptors that the connections leave to the service itself (log, settings, the system's own).
inline constexpr int SocketServerReservedDescriptors = 64;

class TSocketServerJUX : public TSocketBaseJUX {
 public:
  // create: keeps the service object, takes Port (none: GetSocketPort()) and logs
  // "Port:  <port>".
  // ListenAddress: the address to listen on; empty: every address.
  TSocketServerJUX(IRequestHandler& Service1, std::optional<uint16_t> Port,
                   std::string ListenAddress, TSocketServerLimits Limits);
  ~TSocketServerJUX() override;
  TSocketServerJUX(const TSocketServerJUX&) = delete;
  TSocketServerJUX& operator=(const TSocketServerJUX&) = delete;

  // Closes the listening socket if it is open, then listens. A failure (port in use) is logged
  // as "TSocketServerJUX.Start: " + its reason in German (StartFailure); returns whether the
  // socket listens.
  bool Start();
  // Why the last Start did not listen, naming the port; empty after one that did.
  const std::string& StartFailure() const { return FStartFailure; }
  // Closes the listening socket and every client connection.
  void Stop();
  bool Active() const override;

  uint16_t Port() const { return FPort; }
  // The port listened on; 0 while not listening.
  uint16_t ServerPort() const;

  // Client connections open now; what they hold in memory (replies not sent, each shared list
  // once, requests not answered), and the request bytes alone.
  std::size_t ConnectionCount() const { return FClients.size(); }
  int64_t PendingReplyBytes() const { return FBudget.Total(); }
  int64_t PendingRequestBytes() const { return FBudget.RequestBytes(); }
  // The most connections taken at once; whether accepting is paused now.
  int MaxConnections() const { return FMaxConnections; }
  bool AcceptPaused() const { return FAcceptPaused; }

  // Bytes of replies the sockets themselves hold (the rest waits in the connections' queues).
  int64_t SocketBufferedBytes() const;
  // Bytes the sockets have taken from the system that the connections have not taken from them.
  int64_t SocketReadBytes() const;

  // Seam for tests: called right before a reply is handed to its socket.
  void SetBeforeReplyWrite(std::function<void()> Hook) { FBeforeReplyWrite = std::move(Hook); }
  // Seams for tests: the clock of the request deadline, the stall rule and the close after a
  // broken frame (set before any connection is taken; default: the system's), and what the
  // timers do with it, done now.
  void SetClock(const TJuxClock& Clock) { FClock = &Clock; }
  void CheckTimes();

 private:
  struct TConnection;
  class TEndOfStreamWatch;

  void ServerSocket1ClientConnect();
  // readyRead: this connection's turn comes now, and again while it has requests waiting.
  void ServerSocket1ClientRead(QTcpSocket* Socket);
  void ServerSocket1ClientDisconnect(QTcpSocket* Socket);
  // Answers up to MaxFrames requests of the connection (0: all it has), fewer when its replies
  // pile up; true when it has more waiting for a turn. Reads from the socket only while no
  // complete request is buffered.
  bool Serve(QTcpSocket& Socket, TConnection& Connection, int MaxFrames);
  // One round over the connections with requests waiting; posts the next round while any has.
  void ServeRound();
  void MakeReady(QTcpSocket* Socket, const std::shared_ptr<TConnection>& Connection);
  // Queues one reply and feeds the socket; false when the connection is closed (now, for holding
  // too much, or before).
  bool SendReply(QTcpSocket& Socket, TConnection& Connection, const TOutgoingReply& Reply);
  // Hands the socket what of the queued replies it takes without copies of its own.
  void Feed(QTcpSocket& Socket, TConnection& Connection);
  // Takes what the queue, the socket and its system still hold into the budget; replies that
  // left (the client acknowledged them) start the time they may stand still anew.
  void CountPending(QTcpSocket& Socket, TConnection& Connection);
  // Bytes of replies the socket's system holds (sent and not acknowledged, or not sent yet).
  static int64_t SystemHeld(const QTcpSocket& Socket, const TConnection& Connection);
  // Bytes of the connection's replies left: feeds the socket, and lets a connection held back
  // take requests again once its replies have drained.
  void RepliesLeft(QTcpSocket& Socket, const std::shared_ptr<TConnection>& Connection);
  // Whether the connection takes no more requests for now (the replies the service holds for it
  // above the high-water mark; what the system holds is bounded by its buffer, and drains without
  // a word to the service); starts holding it back.
  bool HoldBack(QTcpSocket& Socket, TConnection& Connection);
  // Bytes of the connection's replies not yet handed to the system.
  int64_t Unsent(const TConnection& Connection) const;
  int64_t HighWater() const;
  // The client ended its sending while requests or replies wait: the rest is answered, then the
  // connection closed.
  void ClientEndedSending(QTcpSocket& Socket, const std::shared_ptr<TConnection>& Connection);
  // Posts Settle when the connection is to be closed and has nothing left to send.
  void SettleWhenSent(QTcpSocket& Socket, TConnection& Connection);
  // Closes a connection whose client ended its sending once everything is answered; after a
  // broken frame, ends the sending once the replies are out.
  void Settle(QTcpSocket* Socket);
  // After a broken frame: drops what the socket has read, and lets it read on (unless the client
  // has ended its sending).
  void Discard(QTcpSocket& Socket, TConnection& Connection);
  // Watches the connections held back (do their replies move?) and those after a broken frame.
  void Watch(QTcpSocket& Socket);
  void CheckWatched();
  // Takes the connection's unanswered request bytes into the budget and starts or ends its
  // request's deadline.
  void CountRequests(QTcpSocket& Socket, TConnection& Connection);
  // Closes the connections holding most until the total is within the budget.
  void KeepWithinBudget();
  // Closes the connections whose request is not complete within the deadline.
  void CloseLateRequests();
  // How a connection is let go: Qt has closed it already; closed, what the system holds of its
  // replies still delivered (Qt's own buffer is dropped); reset, whatever is left dropped at once.
  enum class TDrop { Closed, Close, Reset };
  // Forgets a connection and deletes its socket later, closed as How says.
  void DropConnection(QTcpSocket* Socket, TDrop How);
  void CloseConnections();
  // Accepting stops while every connection allowed is open, or the system has no descriptor;
  // it goes on when one closes (or, for the system, a moment later).
  void PauseAccepting(const std::string& Why);
  void ResumeAccepting();
  // A burst is taken a part in each turn of the thread's events: counts a connection taken, and
  // after a part stops Qt's accepting until the next turn, which lets it go on.
  void CountTaken();
  void NextAcceptTurn();
  // Logs the end of a spell of fullness, once half the connections allowed are free.
  void NoteRoom();
  // Gives the heap's free memory back to the system.
  static void ReturnFreedMemory();
  // Deletes the listening socket and its timers.
  void DeleteListener();

  std::chrono::steady_clock::time_point Now() const;

  IRequestHandler& FObjMain;
  const TJuxClock* FClock;
  uint16_t FPort;
  std::string FListenAddress;
  std::string FStartFailure;
  TSocketServerLimits FLimits;
  QTcpServer* FSocket = nullptr;  // owned; lives in the thread that called Start
  // Owned by FSocket: the deadline's sweep, the return of freed memory, the retry of accepting.
  QTimer* FSweep = nullptr;
  QTimer* FTrim = nullptr;
  QTimer* FAcceptRetry = nullptr;
  QTimer* FWatchTimer = nullptr;  // while any connection is watched
  std::map<QTcpSocket*, std::shared_ptr<TConnection>> FClients;
  std::map<std::string, int> FConnectionsPerAddress;  // by peer address
  std::set<QTcpSocket*> FWatched;  // held back, or discarding after a broken frame
  TConnectionBudget FBudget;
  uint64_t FNextId = 0;
  // Connections with requests waiting for their turn, in turn order.
  std::deque<std::pair<QTcpSocket*, std::shared_ptr<TConnection>>> FReady;
  bool FRoundPosted = false;
  int FPartialRequests = 0;  // connections inside a request
  int FMaxConnections = 0;
  bool FAcceptPaused = false;
  int FTakenThisTurn = 0;
  bool FFullLogged = false;  // a spell of fullness is logged once
  // Bytes and connections let go since memory was last given back.
  int64_t FFreedBytes = 0;
  int FFreedConnections = 0;
  std::unique_ptr<TRequestDispatcher> FDispatcher;
  std::function<void()> FBeforeReplyWrite;
  // While listening, the log lines of a round of requests go to the log as one batch.
  TServiceLogIdleHook FLogBatches;
};
