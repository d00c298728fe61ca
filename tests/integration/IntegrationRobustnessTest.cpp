// The real service against bad and awkward clients: frames split anywhere, several frames in one
// write, an oversized length (only that connection is closed), reserved ids, random bytes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>

#include <deque>
#include <random>

#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "tests/integration/IntegrationSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

namespace {

// A raw TCP connection to the service. Writes go out exactly as given, and replies are rebuilt
// from whatever bytes arrive. FReplies only grows, so every call to Replies returns all replies
// received so far on this connection.
class TClient {
 public:
  explicit TClient(uint16_t Port) {
    FSocket.connectToHost(QHostAddress::LocalHost, Port);
    FSocket.waitForConnected(5000);
    FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  }
  bool Connected() { return FSocket.state() == QAbstractSocket::ConnectedState; }
  void Write(const TBytes& b, size_t from = 0, size_t to = SIZE_MAX) {
    // Sends the bytes from index from up to index to, with to clipped to the size. For example,
    // Write(f, 0, 5) and then Write(f, 5) send a frame in two pieces.
    to = std::min(to, b.size());
    FSocket.write(reinterpret_cast<const char*>(b.data()) + from, static_cast<qint64>(to - from));
    FSocket.waitForBytesWritten(5000);
  }
  // Replies that arrive within Limit (stops early once Count are there).
  std::vector<TFrameView> Replies(size_t Count, std::chrono::milliseconds Limit = 5s) {
    testkit::WaitFor(
        [&] {
          // Each turn waits up to 20 ms for data, then feeds it to the assembler and takes out
          // every complete frame.
          FSocket.waitForReadyRead(20);
          QByteArray bytes = FSocket.readAll();
          FAssembler.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
          while (auto f = FAssembler.Next()) {
            // The payload is copied into FKeep, and the view is pointed at that copy. A deque
            // never moves its existing elements on emplace_back, so earlier views stay valid.
            FKeep.emplace_back(f->Payload.begin(), f->Payload.end());
            TFrameView v = *f;
            v.Payload = FKeep.back();
            FReplies.push_back(v);
          }
          // A closed connection also ends the wait, so a dropped client does not wait for the
          // whole Limit.
          return FReplies.size() >= Count || !Connected();
        },
        Limit);
    return FReplies;
  }
  bool Closed(std::chrono::milliseconds Limit = 5s) {
    return testkit::WaitFor(
        [&] {
          // Incoming bytes are discarded; only the loss of the connection matters here.
          FSocket.waitForReadyRead(20);
          FSocket.readAll();
          return !Connected();
        },
        Limit);
  }

 private:
  QTcpSocket FSocket;
  TFrameAssembler FAssembler{TFrameKind::Reply};
  std::deque<TBytes> FKeep;
  std::vector<TFrameView> FReplies;
};

TBytes Ping(uint32_t token) {
  // A ping frame whose request id carries the token, so each reply can be matched to its request.
  return BuildRequestFrame(RequestIDFromToken(token), TPingRequest{"ROBUST", 7});
}

class IntegrationRobustness : public ::testing::Test {
 protected:
  // One service serves the whole suite. TearDownTestSuite checks that it still stops with exit
  // code 0 after all the tests.
  static void SetUpTestSuite() {
    TestCoreApplication();
    service_ = integ::StartedService({}, "robust-log").release();
    ASSERT_TRUE(service_);
    port_ = service_->Port();
  }
  static void TearDownTestSuite() {
    if (!service_) return;
    EXPECT_EQ(service_->Stop(), 0) << "the service survived everything and stops cleanly";
    delete service_;
  }

  static inline testkit::TAdminProcess* service_ = nullptr;
  static inline uint16_t port_ = 0;
};

}  // namespace

TEST_F(IntegrationRobustness, FrameSplitAtEveryOffsetIsAnsweredOnce) {
  const TBytes frame = Ping(1);
  // Each cut from 1 to size minus 1 splits the frame at a different offset, each time on a fresh
  // connection.
  for (size_t cut = 1; cut < frame.size(); ++cut) {
    TClient c(port_);
    c.Write(frame, 0, cut);
    c.Write(frame, cut);
    c.Write(Ping(2));  // replies come in order: once this one is there, so is any other
    auto replies = c.Replies(2);
    ASSERT_EQ(replies.size(), 2u) << "cut at " << cut;
    EXPECT_EQ(TokenOfRequestID(replies[0].RequestID), 1u);
    EXPECT_EQ(TokenOfRequestID(replies[1].RequestID), 2u);
    // Because the replies are cumulative, asking for three with no wait shows that no third reply
    // ever came.
    EXPECT_EQ(c.Replies(3, 0ms).size(), 2u) << "answered once, cut at " << cut;
  }
}

TEST_F(IntegrationRobustness, PipelinedFramesAreAllAnsweredInOrder) {
  TBytes all;
  for (uint32_t t = 1; t <= 50; ++t) {
    TBytes f = Ping(t);
    all.insert(all.end(), f.begin(), f.end());
  }
  TClient c(port_);
  c.Write(all);
  auto replies = c.Replies(50);
  ASSERT_EQ(replies.size(), 50u);
  for (uint32_t t = 1; t <= 50; ++t)
    EXPECT_EQ(TokenOfRequestID(replies[t - 1].RequestID), t);
}

TEST_F(IntegrationRobustness, OversizedLengthClosesOnlyThatConnection) {
  TClient good(port_);
  TClient bad(port_);
  // a length one byte over the cap
  bad.Write(BuildRequestHeader(RequestIDFromToken(1), smPing, RequestSizeCap + 1));
  EXPECT_TRUE(bad.Closed());
  good.Write(Ping(2));
  auto replies = good.Replies(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].iError, seOK);
}

TEST_F(IntegrationRobustness, ReservedAndZeroIdsGetNoReply) {
  TClient c(port_);
  for (uint8_t id : std::initializer_list<uint8_t>{0, 3, 4, 10, 12, 13, 14, 15, 200}) {
    TBytes f = Ping(id);
    // This overwrites the byte at offset 8, the message id, with each of the listed values.
    f[8] = id;
    c.Write(f);
  }
  c.Write(Ping(99));  // answered last: anything the ids above had drawn would come first
  auto replies = c.Replies(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(TokenOfRequestID(replies[0].RequestID), 99u);
  EXPECT_EQ(c.Replies(2, 0ms).size(), 1u);
}

TEST_F(IntegrationRobustness, RandomBytesNeverBreakTheService) {
  // A fixed seed makes every run send the same bytes.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 20; ++round) {
    TClient c(port_);
    TBytes junk(1 + rng() % 4000);
    for (auto& b : junk)
      b = static_cast<uint8_t>(rng());
    // On odd rounds bytes 9 to 12 are zeroed, so the declared length is small.
    if (round % 2) junk[9] = junk[10] = junk[11] = junk[12] = 0;  // small lengths too
    c.Write(junk);
    // Replies are only drained here, for up to 50 ms, and none of them is checked.
    c.Replies(1000, 50ms);
  }
  TClient after(port_);
  // A fresh connection after all the rounds must still get an OK answer to its ping.
  after.Write(Ping(5));
  auto replies = after.Replies(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].iError, seOK);
}
