#pragma once
// Internal to jux_client_socket: one connection on which requests go out and replies come back,
// with its reply frame assembler and its request-id counter. The client's connection and each
// connection of the host probe are channels.

#include <cstdint>
#include <memory>

#include "protocol/wire/FrameAssembler.h"

class QTcpSocket;

class TReplyChannel {
 public:
  TReplyChannel();
  ~TReplyChannel();
  TReplyChannel(const TReplyChannel&) = delete;
  TReplyChannel& operator=(const TReplyChannel&) = delete;

  // A new connection begins: empty assembler, ids from 1 again, a new generation (replies and
  // requests of an earlier connection no longer match).
  void Reset();

  std::unique_ptr<QTcpSocket> Socket;
  TFrameAssembler Assembler{TFrameKind::Reply};
  uint32_t NextToken = 1;
  uint64_t Generation = 0;
  bool bConnected = false;
};
