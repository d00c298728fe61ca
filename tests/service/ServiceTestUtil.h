#pragma once
// Helpers of the service tests that run the service object and its socket server in the test
// process: a raw protocol client on a QTcpSocket, the reader of the process log, starting the
// service on a free port and the fixture that does so.

#include <gtest/gtest.h>

#include <QTcpSocket>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/DSSCK.h"
#include "service/ServiceLog.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ServiceLogTexts.h"

namespace svctest {

using namespace std::chrono_literals;

// The texts of the process log's entries (after "<date-time> - "), from a mark on; what the log
// still holds is written first.
class TLogReader : public testkit::TServiceLogReader {
 public:
  TLogReader() : TServiceLogReader(ServiceLogFileName(), [] { FlushServiceLog(); }) {}
};

// The service made with Clock and Options and started on a free port (Options.Port says which),
// on another one while the one tried is taken. Start runs ServiceStart where the caller wants
// it (default: here). Log is marked at the start of the attempt that succeeded. Null when the
// service did not start (the test has failed).
std::unique_ptr<TjuxA> StartedService(const TJuxClock& Clock, TjuxAOptions& Options,
                                      TLogReader& Log,
                                      const std::function<bool(TjuxA&)>& Start = {});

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
  bool WaitReplies(std::size_t Count, std::chrono::milliseconds Limit = 10s);
  bool WaitClosed(std::chrono::milliseconds Limit = 10s);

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
