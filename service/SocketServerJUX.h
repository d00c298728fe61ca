#pragma once
// The service's end of the wire protocol: the listening socket and one frame assembler per client
// connection; every complete request frame goes to the dispatcher (RequestDispatcher), which
// answers it with the handler of the service object and writes one log line per answered message.
//
// Thread: everything but the constructor runs in the thread that calls Start (the service
// thread); the listening socket and its connections are created there and let go by Stop.
//
// How a connection is served (docs/service.md describes its states and the reasons):
// - Requests are read from the connection's socket by the service itself, a turn of a few at a
//   time; a request whose first byte has come must be complete within a deadline. The register
//   lock is taken for each handler call alone, never while reading, writing or logging.
// - Replies wait in a queue of the connection's own (a list many clients ask for is held once,
//   shared) until its system takes them. What the systems hold of all connections' replies
//   together is capped (half the budget): past the cap, large replies wait in the service's queue
//   for their turn instead of being copied into each connection's system.
// - Progress is what the client has acknowledged of the bytes its system took. A connection whose
//   queue passes its high-water mark takes no more requests until it has drained; past the budget
//   every connection that holds replies waits likewise, while one that holds none is answered a
//   request at a time (a ping, a log-on, a keep-alive never wait behind lists). Waiting requests
//   stay in the client's own system, beyond the service's least receive buffer (what that holds
//   is counted in the budget); the end of the client's sending is seen without reading them.
// - Only clients that do not read are reset for what they hold (the caps: one connection's, the
//   budget, the systems' share): a client counts as not reading when it has acknowledged nothing
//   of the replies on their way for the not-reading time (a minute; a reader's window opens again
//   only once it has made room in its receive buffer, which takes a slow reader many seconds). A
//   peer whose system answers nothing at all for minutes has vanished and is reset; the system's
//   own time-out, which would also cut slow readers, is not used.
// - Letting go: a connection whose client has ended its sending, whose stream broke, or that the
//   stop ends is answered as far as it goes and stays counted until its client has acknowledged
//   everything; then it is closed in order. If it stops making progress for the stall time, it is
//   reset, so that the system does not keep its replies for minutes after the service let go of
//   it. At the stop, replies already made get a grace (a second) to reach clients that make
//   progress.
// - Connections from one peer address are capped, and all connections together so that
//   descriptors stay free for the service's own work (accepting pauses while they are all in use).
//   What one address calls up again and again (refusals, connections let go) is logged once, then
//   summed up once a minute. A burst of connections waits in the system's queue and is taken a
//   part in each turn of the thread's events.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/system/TcpSockets.h"
#include "protocol/wire/SocketBaseJUX.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/ConnectionBudget.h"
#include "service/ConnectionNotices.h"
#include "service/ServiceLog.h"

class QTimer;
class TJuxClock;
class TListenSocket;
class TPeerEndWatch;
class IRequestHandler;
class TRequestDispatcher;
struct TOutgoingReply;

struct TSocketServerLimits {
  // Bytes of replies waiting on one connection above which a client that does not read is reset.
  int64_t ReplyCapPerConnection;
  // Bytes of replies and requests all connections hold together, in the service and in the
  // systems. Past it, the requests of connections that hold replies wait, and connections that do
  // not read (or whose request does not come) are reset, those holding most first. Half of it is
  // what the systems may hold of the replies.
  int64_t ReplyBudget;
  // Connections open at once from one peer address; one more is closed at once.
  int MaxConnectionsPerAddress;
  // A request whose first byte has come must be complete within this, or its connection is
  // reset.
  std::chrono::milliseconds FrameTimeout{30000};
  // Connections open at once in all; 0: as many as the open-descriptor limit leaves room for,
  // less the descriptors the service keeps for itself. While that many are open, no connection
  // is accepted.
  int MaxConnections = 0;
  // A connection that is done (its client ended its sending, its stream broke) with replies on
  // their way of which its client has acknowledged nothing for this long is reset.
  std::chrono::milliseconds StallTimeout{5000};
  // At the stop: how long replies already made may take to reach clients that make progress.
  std::chrono::milliseconds StopGrace{1000};
  // A client that has acknowledged nothing of the replies on their way to it for this long does
  // not read: only such a client is reset when a cap needs what it holds.
  std::chrono::milliseconds NotReadingTimeout{60000};
  // A connection with replies on their way whose peer's system has answered nothing at all for
  // this long (not even a probe of its window) has vanished and is reset. Above the longest
  // interval of the system's probes (two minutes), so that a peer that answers is never taken for
  // one that vanished.
  std::chrono::milliseconds PeerSilenceTimeout{180000};
  // How soon a silent peer between requests is probed and given up by the system.
  TKeepAliveTimes KeepAlive{60, 10, 6};
};

// Replies waiting in a connection's queue above which it takes no more requests (a quarter of the
// cap when that is less), and below which it takes them again (a quarter of that).
inline constexpr int64_t SocketServerReplyHighWater = 1024 * 1024;

// The system's buffers of each connection, fixed (the system doubles each figure for its
// bookkeeping): left to themselves they grow to megabytes for a client that does not read or that
// sends a lot. Send: 256 KiB in the system, more than a LAN has on its way at full speed (a gigabit
// link with a round trip of a millisecond carries 125 KB). Receive: the system's least (2,304 bytes
// with its bookkeeping, a window of about a kilobyte), set on the listening socket so that it holds
// from a connection's first segment on: a request is some 20 to 300 bytes and one of the largest
// size comes in parts, a request and its reply cost the same as with a large buffer; a pipeline of
// requests waits in the client's system, and a connection whose requests wait holds next to
// nothing of them in the service's.
inline constexpr int SocketServerSendBuffer = 128 * 1024;
inline constexpr int SocketServerReceiveBuffer = 0;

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
  // Closes the listening socket and lets every client connection go: no request is taken any
  // more; replies already made get the stop's grace to reach clients that make progress, which
  // are then closed in order; what is left after it is reset. Returns when all are gone.
  void Stop();
  bool Active() const override;

  uint16_t Port() const { return FPort; }
  // The port listened on; 0 while not listening.
  uint16_t ServerPort() const;

  // Client connections open now; what they hold (replies not yet acknowledged, each shared list
  // once, requests not answered), and the request bytes alone.
  std::size_t ConnectionCount() const { return FClients.size(); }
  int64_t PendingReplyBytes() const { return FBudget.Total(); }
  int64_t PendingRequestBytes() const { return FBudget.RequestBytes(); }
  // Bytes of replies the systems hold for the connections, as they last said.
  int64_t SystemHeldBytes() const { return FBudget.SystemBytes(); }
  // The most connections taken at once; whether accepting is paused now.
  int MaxConnections() const { return FMaxConnections; }
  bool AcceptPaused() const { return FAcceptPaused; }
  // Connections whose requests wait for the budget.
  std::size_t WaitingForBudget() const { return FBudgetWaiters.size(); }

  // Seam for tests: called right before a reply is queued on its connection.
  void SetBeforeReplyWrite(std::function<void()> Hook) { FBeforeReplyWrite = std::move(Hook); }
  // Seams for tests: the clock of the request deadline, the stall and not-reading rules, the close
  // after a broken frame and the notices' summary (set before any connection is taken; default:
  // the system's), and what the timers do with it, done now.
  void SetClock(const TJuxClock& Clock) { FClock = &Clock; }
  void CheckTimes();

 private:
  struct TConnection;
  using TConnectionPtr = std::shared_ptr<TConnection>;
  using TId = TConnectionBudget::TId;
  using TTime = std::chrono::steady_clock::time_point;
  // How a connection is let go: its socket broke (nothing left to deliver); closed in order;
  // reset, whatever is left dropped at once.
  enum class TDrop { Broken, Close, Reset };
  // How far a connection has come to its end: it takes requests; its client ended its sending
  // (what it sent before is answered); its stream broke, or the service stops (no more requests,
  // what comes is dropped).
  enum class TPhase : uint8_t { Open, PeerEnded, Broken, Stopping };
  // What its next request waits for: nothing (its socket is read while no whole request is
  // here); its turn; its own queue to drain below the high-water mark; the budget (past it, a
  // connection holding replies waits, and one asking for a list past the headroom).
  enum class TWait : uint8_t { None, Turn, Drain, Budget };
  // Where its queue of replies stands: handed to the system as far as it takes them; the system
  // takes no more for now (it says when it does); large replies wait for the systems' share.
  enum class TFeed : uint8_t { Free, SystemFull, Share };

  // An accepted descriptor: taken, or refused and closed.
  void ServerSocket1ClientConnect(intptr_t Descriptor);
  // The socket has something to read: requests, or what a connection being let go drops.
  void ServerSocket1ClientRead(TId Id);
  // The socket broke while reading or writing: a closed connection logs nobody off.
  void ServerSocket1ClientDisconnect(TId Id);
  // The system takes more of the connection's replies.
  void ClientWritable(TId Id);
  // The client ended its sending, or the connection broke, while its socket was not read.
  void PeerEnded(TId Id, bool Broken);

  // --- a connection's state, in one place ---
  // What the connection's next request waits for now; asks the system whether a connection that
  // holds replies past the budget has been acknowledged everything meanwhile.
  TWait WaitOf(TConnection& Connection);
  // Brings everything that follows from the connection's state in line with it: its replies
  // handed on, its turn, what its socket watches, the watch of its peer's end, the timer's look;
  // then decides its end (Conclude). False when it is gone.
  bool Settle(const TConnectionPtr& Connection);
  // Whether the connection ends now, and how: the rules of its own (letting go, the stop's grace,
  // a late request, a vanished peer: AskPeer, the system is asked how long the peer has answered
  // nothing). The caps, which choose among connections, reset only those that do not read
  // (Expendable). False when it is gone.
  bool Conclude(const TConnectionPtr& Connection, TTime Now, bool AskPeer = false);
  // Whether the budget, when it needs what the connection holds, may reset it: its client does
  // not read, or (Past: past the budget) its request does not come.
  bool Expendable(const TConnection& Connection, TTime Now, bool Past) const;
  bool NotReading(const TConnection& Connection, TTime Now) const;
  bool Stalled(const TConnection& Connection, TTime Now) const;
  void SetWait(const TConnectionPtr& Connection, TWait Wait);
  void SetHeld(TConnection& Connection, bool Held);

  // Answers up to MaxFrames requests of the connection while it may be served; reads from the
  // socket only while no complete request is buffered.
  void Serve(const TConnectionPtr& Connection, int MaxFrames);
  // One round over the connections whose turn has come; posts the next round while any waits.
  void ServeRound();
  // Queues one reply and hands the connection's system what it takes; false when the connection
  // is gone (now or before).
  bool SendReply(const TConnectionPtr& Connection, const TOutgoingReply& Reply);
  // Hands the connection's system what it takes of the queue, within the systems' share; false
  // when the socket broke (the connection is gone).
  bool Feed(const TConnectionPtr& Connection);
  // Asks the system what the connection's client has acknowledged; progress restarts the stall.
  void Refresh(TConnection& Connection);
  // Asks the system what it holds of the requests of a connection that is not read, and counts it.
  void CountHeldRequests(TConnection& Connection);
  void RefreshAll();
  // Whether the connection holds replies not yet acknowledged (asking the system when only it
  // holds some).
  bool Holds(TConnection& Connection);
  bool PastBudget() const;
  int64_t HighWater() const;
  // Connections waiting for the systems' share feed in turn while there is room.
  void FeedWaiting();
  // Reads and drops what the client sends (after a broken frame, at the stop); false when gone.
  bool Discard(const TConnectionPtr& Connection);
  // The timers' looks: at the connections being let go, waiting for the systems' share or for
  // the budget; at late requests; at the peers of connections with replies on their way (how
  // long each has answered nothing).
  void Watch(TConnection& Connection);
  void StartWatching();
  void CheckWatched();
  void CloseLateRequests();
  void CheckSilentPeers();
  // Takes the connection's unanswered request bytes into the budget and starts or ends its
  // request's deadline.
  void CountRequests(TConnection& Connection);
  // Past the budget: resets connections that do not read (or whose request does not come), those
  // holding most first, until the total is within it.
  void KeepWithinBudget();
  // The systems' share is full while large replies wait for it: connections that do not read
  // give their share up.
  void MakeSystemRoom();
  // Forgets a connection and closes its socket as How says (the object goes a moment later).
  void DropConnection(const TConnectionPtr& Connection, TDrop How);
  // Logs why the connection goes (summed up per address) and resets it.
  void ResetWithNotice(const TConnectionPtr& Connection, const char* Kind, const std::string& Text);
  // What the connection still holds of replies, as a log line's text.
  std::string NotReadText(const TConnection& Connection) const;
  void CloseConnections();
  // The stop's part for one connection: its requests are dropped, what it sends is dropped, and
  // it is let go once its replies are out.
  void BeginStop(const TConnectionPtr& Connection);
  // Accepting stops while every connection allowed is open, or the system has no descriptor; it
  // goes on when one closes (or, for the system, a moment later).
  void PauseAccepting(const std::string& Why);
  void ResumeAccepting();
  // A burst is taken a part in each turn of the thread's events: counts a connection taken, and
  // after a part stops accepting until the next turn, which lets it go on.
  void CountTaken();
  void NextAcceptTurn();
  void HoldAccepting();
  void ReleaseAccepting();
  // Logs the end of a spell of fullness, once half the connections allowed are free.
  void NoteRoom();
  // A line about a connection that its peer address can call up again and again: the first of a
  // kind is logged, the others summed up (ConnectionNotices).
  void Note(const char* Where, const TConnection& Connection, const char* Kind,
            const std::string& Text);
  void Note(const char* Where, const std::string& Peer, const char* Kind, const std::string& Text);
  void SumUpNotices();
  // Gives the heap's free memory back to the system.
  static void ReturnFreedMemory();
  // Deletes the listening socket and its timers.
  void DeleteListener();
  TConnectionPtr Find(TId Id) const;
  // The connections open now, to go through while some of them may be let go.
  std::vector<TConnectionPtr> Connections() const;

  TTime Now() const;

  IRequestHandler& FObjMain;
  const TJuxClock* FClock;
  uint16_t FPort;
  std::string FListenAddress;
  std::string FStartFailure;
  TSocketServerLimits FLimits;
  TListenSocket* FSocket = nullptr;  // owned; lives in the thread that called Start
  // Owned by FSocket: the deadline's sweep, the return of freed memory, the retry of accepting,
  // the look at connections being let go or waiting, the summary of the notices, the look at
  // peers that answer nothing.
  QTimer* FSweep = nullptr;
  QTimer* FTrim = nullptr;
  QTimer* FAcceptRetry = nullptr;
  QTimer* FWatchTimer = nullptr;
  QTimer* FNoticeTimer = nullptr;
  QTimer* FSilenceTimer = nullptr;
  // The end of the clients' sending of the connections whose sockets are not read; lives in the
  // thread that called Start.
  std::unique_ptr<TPeerEndWatch> FPeerEnds;
  std::unordered_map<TId, TConnectionPtr> FClients;
  std::map<std::string, int> FConnectionsPerAddress;  // by peer address
  std::set<TId> FWatched;                             // being let go
  std::deque<TId> FShareQueue;   // waiting for the systems' share, in turn order
  std::set<TId> FBudgetWaiters;  // their requests wait for the budget
  std::set<TId> FHeld;           // not read while their clients may send
  TConnectionBudget FBudget;
  TId FNextId = 0;
  // Connections whose turn comes, in turn order.
  std::deque<TConnectionPtr> FReady;
  bool FRoundPosted = false;
  int FPartialRequests = 0;  // connections inside a request
  int FMaxConnections = 0;
  bool FAcceptPaused = false;
  bool FTurnHeld = false;
  int FTakenThisTurn = 0;
  bool FFullLogged = false;  // a spell of fullness is logged once
  TConnectionNotices FNotices;
  // The stop: until when the replies left may take.
  bool FStopping = false;
  std::chrono::steady_clock::time_point FStopUntil{};
  // Bytes and connections let go since memory was last given back.
  int64_t FFreedBytes = 0;
  int FFreedConnections = 0;
  std::vector<char> FReadBuffer;
  std::unique_ptr<TRequestDispatcher> FDispatcher;
  std::function<void()> FBeforeReplyWrite;
  // While listening, the log lines of a round of requests go to the log as one batch.
  TServiceLogIdleHook FLogBatches;
};
