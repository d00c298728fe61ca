#pragma once
// Helpers of the service tests that run the service object and its socket server in the test
// process: the event-loop pump, a raw protocol client on a QTcpSocket, the reader of the process
// log and the fixture that starts the service on a free loopback port.

#include <gtest/gtest.h>

#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/protocol/FrameAssembler.h"
#include "client/protocol/SocketDataObjGlob.h"
#include "service/DSSCK.h"
#include "tests/support/FakeClock.h"

namespace svctest {

// Runs the event loop until Done holds or TimeoutMs have passed; returns Done().
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs = 10000);

// A port nobody listens on right now.
uint16_t FreePort();

// The texts of the process log's entries (after "<date-time> - "), from a mark on.
class TLogReader {
 public:
  // Moves the mark to the end of the log.
  void Mark();
  // The entries written since the mark; moves the mark behind them.
  std::vector<std::string> Take();

 private:
  std::size_t FOffset = 0;
};

struct TReplyFrame {
  TRequestID RequestID{};
  uint8_t iID = 0;
  uint8_t iError = 0;
  TBytes Payload;  // unscrambled

  uint32_t Token() const { return TokenOfRequestID(RequestID); }
  // The parsed payload (a failed parse fails the test).
  TReply Decoded() const;
};

// A client that speaks raw frames: what it sends is not checked, what comes back is collected.
class TRawClient {
 public:
  explicit TRawClient(uint16_t Port);
  TRawClient(const TRawClient&) = delete;
  TRawClient& operator=(const TRawClient&) = delete;

  bool Connected() const { return FSocket.state() == QAbstractSocket::ConnectedState; }
  // Writes the bytes with one write and waits until they have left the socket.
  void Send(const TBytes& Bytes);
  // Sends Request with a fresh token and waits for its reply (a missing or foreign reply fails
  // the test and gives an empty frame).
  TReplyFrame Request(const TRequest& Request);
  TRequestID NextRequestID() { return RequestIDFromToken(FNextToken++); }
  bool WaitReplies(std::size_t Count, int TimeoutMs = 10000);
  bool WaitClosed(int TimeoutMs = 10000);

  std::vector<TReplyFrame> Replies;
  QTcpSocket& Socket() { return FSocket; }

 private:
  void OnRead();

  QTcpSocket FSocket;
  TFrameAssembler FAssembler{TFrameKind::Reply};
  uint32_t FNextToken = 1;
};

// The service created and started on a free port with the fake clock; the port line and
// "Dienst gestartet." are checked, and the log is marked behind them.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { StartService({}); }
  void TearDown() override { StopService(); }

  void StartService(TjuxAOptions Options);
  void StopService();
  std::unique_ptr<TRawClient> Connect() { return std::make_unique<TRawClient>(FPort); }

  // The workstation list as the service gives it.
  std::string ListeRechner(TRawClient& Client);

  TFakeClock FClock;
  std::unique_ptr<TjuxA> FService;
  uint16_t FPort = 0;
  TLogReader FLog;
};

}  // namespace svctest
