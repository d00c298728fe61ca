#pragma once
// The service's end of the wire protocol: the listening socket, one frame assembler per client
// connection, and the dispatcher that answers every complete request frame with the handler of
// the service object and writes one log line per answered message.
//
// Thread: everything but the constructor runs in the thread that calls Start (the service
// thread); the listening socket and its connections are created there and deleted by Stop.
//
// Under load and attack: the register lock is taken for each handler call alone (never while
// reading, writing or logging); replies waiting to be sent are capped per connection and, across
// all connections, by a budget; connections from one peer address are capped; accepted sockets
// probe a silent peer (TCP keep-alive); a client that half-closes still gets the replies to
// everything it sent before. The log lines of the requests answered in one round of the thread's
// events are handed to the log's writer together, when the thread is about to wait.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "client/protocol/SocketBaseJUX.h"
#include "client/protocol/SocketDataObjGlob.h"
#include "service/ServiceLog.h"

class QTcpServer;
class QTcpSocket;
class TjuxA;

struct TSocketServerLimits {
  // Bytes of replies waiting to be sent on one connection; above it the connection is closed.
  int64_t ReplyCapPerConnection;
  // Bytes of replies waiting to be sent on all connections together; above it the connections
  // holding most are closed until the total is back within it.
  int64_t ReplyBudget;
  // Connections open at once from one peer address; one more is closed at once.
  int MaxConnectionsPerAddress;
};

class TSocketServerJUX : public TSocketBaseJUX {
 public:
  // create: keeps the service object, takes Port (none: GetSocketPort()) and logs
  // "Port:  <port>".
  // ListenAddress: the address to listen on; empty: every address.
  TSocketServerJUX(TjuxA& Service1, std::optional<uint16_t> Port, std::string ListenAddress,
                   TSocketServerLimits Limits);
  ~TSocketServerJUX() override;
  TSocketServerJUX(const TSocketServerJUX&) = delete;
  TSocketServerJUX& operator=(const TSocketServerJUX&) = delete;

  // Closes the listening socket if it is open, then listens. A failure (port in
  // use) is logged as "TSocketServerJUX.Start: " + the socket's error text; returns whether the
  // socket listens.
  bool Start();
  // Closes the listening socket and every client connection.
  void Stop();
  bool Active() const override;

  uint16_t Port() const { return FPort; }
  // The port listened on; 0 while not listening.
  uint16_t ServerPort() const;

  // Client connections open now, and the bytes of replies they hold that are not sent yet.
  std::size_t ConnectionCount() const { return FClients.size(); }
  int64_t PendingReplyBytes() const { return FPendingReplyBytes; }

  // Seam for tests: called by the dispatcher right before it hands a reply to its socket.
  void SetBeforeReplyWrite(std::function<void()> Hook) { FBeforeReplyWrite = std::move(Hook); }

 private:
  struct TConnection;
  class TEndOfStreamWatch;

  void ServerSocket1ClientConnect();
  void ServerSocket1ClientRead(QTcpSocket* Socket);
  void ServerSocket1ClientDisconnect(QTcpSocket* Socket);
  // Writes one reply; false when the connection is closed (now, for holding too much, or before).
  bool SendReply(QTcpSocket& Socket, TConnection& Connection, const TBytes& Reply);
  // Takes the bytes the socket still holds into the total.
  void CountPending(QTcpSocket& Socket, TConnection& Connection);
  // Closes the connections holding most until the total is within the budget.
  void KeepWithinBudget();
  // Forgets a connection and deletes its socket later; Abort: closes it first, without sending
  // what it still holds.
  void DropConnection(QTcpSocket* Socket, bool Abort);
  void CloseConnections();

  TjuxA& FObjMain;
  uint16_t FPort;
  std::string FListenAddress;
  TSocketServerLimits FLimits;
  QTcpServer* FSocket = nullptr;  // owned; lives in the thread that called Start
  std::map<QTcpSocket*, std::shared_ptr<TConnection>> FClients;
  std::map<std::string, int> FConnectionsPerAddress;  // by peer address
  int64_t FPendingReplyBytes = 0;
  std::function<void()> FBeforeReplyWrite;
  // While listening, the log lines of a round of requests go to the log as one batch.
  TServiceLogIdleHook FLogBatches;
};
