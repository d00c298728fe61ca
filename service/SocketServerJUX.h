#pragma once
// The service's end of the wire protocol: the listening socket, one frame assembler per client
// connection, and the dispatcher that answers every complete request frame with the handler of
// the service object and writes one log line per answered message.
//
// Thread: everything but the constructor runs in the thread that calls Start (the service
// thread); the listening socket and its connections are created there and deleted by Stop.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "client/protocol/SocketBaseJUX.h"

class QTcpServer;
class QTcpSocket;
class TjuxA;

class TSocketServerJUX : public TSocketBaseJUX {
 public:
  // create: keeps the service object, takes Port (none: GetSocketPort()) and logs
  // "Port:  <port>".
  // ListenAddress: the address to listen on; empty: every address.
  explicit TSocketServerJUX(TjuxA& Service1, std::optional<uint16_t> Port = std::nullopt,
                            std::string ListenAddress = {});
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

 private:
  struct TConnection;

  void ServerSocket1ClientConnect();
  void ServerSocket1ClientRead(QTcpSocket* Socket);
  void ServerSocket1ClientDisconnect(QTcpSocket* Socket);
  void CloseConnections();

  TjuxA& FObjMain;
  uint16_t FPort;
  std::string FListenAddress;
  QTcpServer* FSocket = nullptr;  // owned; lives in the thread that called Start
  std::map<QTcpSocket*, std::shared_ptr<TConnection>> FClients;
};
