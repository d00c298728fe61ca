// One accepted connection over its descriptor: its peer's address, reading to the end of the
// stream, the notifiers, what the peer has not acknowledged, ending the sending, and the two ways
// of closing it as the peer sees them; the end of the peer's sending seen without reading; how
// long the peer has answered nothing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/PeerEndWatch.h"
#include "platform/system/TcpConnection.h"
#include "platform/system/TcpSockets.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestSockets.h"

namespace {

// A connected pair on loopback: Peer is the client's end (IPv4, from From), Accepted the end of a
// dual-stack listener (to be handed to a TTcpConnection), which sees the peer IPv4-mapped.
struct TPair {
  int Peer = -1;
  int Accepted = -1;

  explicit TPair(const char* From = "127.0.0.1", int PeerReceiveBuffer = 0) {
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int off = 0;
    ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    socklen_t n = sizeof any;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&any), &n);
    Peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (PeerReceiveBuffer > 0)
      ::setsockopt(Peer, SOL_SOCKET, SO_RCVBUF, &PeerReceiveBuffer, sizeof PeerReceiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, From, &local.sin_addr);
    EXPECT_EQ(::bind(Peer, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = any.sin6_port;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(Peer, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    Accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(Accepted, 0);
    ::close(listener);
  }
  ~TPair() {
    if (Peer >= 0) ::close(Peer);
  }
  TPair(const TPair&) = delete;
  TPair& operator=(const TPair&) = delete;
};

}  // namespace

TEST(TcpConnection, AnIPv4PeerOfADualStackSocketIsNamedByItsIPv4Address) {
  TPair pair("127.0.0.7");
  TTcpConnection c(pair.Accepted);
  EXPECT_EQ(c.PeerAddress(), "127.0.0.7");
}

TEST(TcpConnection, ReadsWhatCameWithoutWaitingThenTheEndOfTheStream) {
  TPair pair;
  TTcpConnection c(pair.Accepted);
  char buf[16];
  TTcpConnection::TReceived r = c.Receive(buf, sizeof buf);
  EXPECT_EQ(r.Bytes, 0);
  EXPECT_FALSE(r.Ended) << "nothing yet is not the end";
  EXPECT_EQ(r.Error, 0);
  ASSERT_EQ(::send(pair.Peer, "abc", 3, 0), 3);
  ::shutdown(pair.Peer, SHUT_WR);
  std::string got;
  ASSERT_TRUE(testkit::WaitFor([&] {
    r = c.Receive(buf, sizeof buf);
    got.append(buf, static_cast<std::size_t>(r.Bytes));
    return r.Ended;
  }));
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(c.Receive(buf, sizeof buf).Ended, true) << "and stays there";
}

TEST(TcpConnection, TheNotifierSaysWhenThereIsSomethingToReadAndOnlyWhileWatched) {
  TestCoreApplication();  // the notifiers need the thread's event loop
  TPair pair;
  TTcpConnection c(pair.Accepted);
  int calls = 0;
  c.OnReadable([&] {
    ++calls;
    char buf[16];
    c.Receive(buf, sizeof buf);
  });
  ASSERT_EQ(::send(pair.Peer, "x", 1, 0), 1);
  testkit::RunEventsFor(std::chrono::milliseconds(50));
  EXPECT_EQ(calls, 0) << "not watched";
  c.WatchReadable(true);
  EXPECT_TRUE(testkit::WaitFor([&] { return calls == 1; }));
  c.WatchReadable(false);
  ASSERT_EQ(::send(pair.Peer, "y", 1, 0), 1);
  testkit::RunEventsFor(std::chrono::milliseconds(50));
  EXPECT_EQ(calls, 1);
}

TEST(TcpConnection, CountsWhatThePeerHasNotAcknowledgedAndSaysWhenItTakesMore) {
  TestCoreApplication();
  TPair pair("127.0.0.1", 4096);
  TTcpConnection c(pair.Accepted);
  SetSocketBufferSizes(pair.Accepted, 16 * 1024, 16 * 1024);
  const std::vector<char> data(1 << 20, 'z');
  int64_t handed = 0;
  for (int64_t n = 1; n > 0; handed += n)
    n = c.Send(data.data(), static_cast<int64_t>(data.size()));
  EXPECT_GT(handed, 0);
  EXPECT_LT(handed, static_cast<int64_t>(data.size())) << "the system takes no more";
  ASSERT_TRUE(testkit::WaitFor([&] { return c.Unacknowledged() < handed; }));
  const int64_t held = c.Unacknowledged();
  EXPECT_GT(held, 0) << "the peer reads nothing: its window is shut";
  bool writable = false;
  c.OnWritable([&] { writable = true; });
  c.WatchWritable(true);
  testkit::RunEventsFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(writable);
  std::vector<char> sink(1 << 20);
  ASSERT_TRUE(testkit::WaitFor([&] {
    ::recv(pair.Peer, sink.data(), sink.size(), MSG_DONTWAIT);
    return writable;
  })) << "room again once the peer reads";
  EXPECT_TRUE(testkit::WaitFor([&] {
    ::recv(pair.Peer, sink.data(), sink.size(), MSG_DONTWAIT);
    return c.Unacknowledged() == 0;
  }));
}

TEST(TcpConnection, EndingTheSendingCountsTheEndUntilAcknowledgedAndThePeerReadsIt) {
  TPair pair;
  TTcpConnection c(pair.Accepted);
  ASSERT_EQ(c.Send("hi", 2), 2);
  ASSERT_TRUE(c.EndSending());
  ASSERT_TRUE(testkit::WaitFor([&] { return c.Unacknowledged() == 0; }));
  char buf[8];
  EXPECT_EQ(::recv(pair.Peer, buf, sizeof buf, 0), 2);
  EXPECT_EQ(::recv(pair.Peer, buf, sizeof buf, 0), 0) << "the end of the stream";
  char back[8];
  ASSERT_EQ(::send(pair.Peer, "ok", 2, 0), 2);
  ASSERT_TRUE(testkit::WaitFor([&] { return c.Receive(back, sizeof back).Bytes == 2; }))
      << "reading goes on";
}

TEST(TcpConnection, AResetIsSeenAsOneAnOrderlyCloseAsTheEndOfTheStreamBehindTheBytes) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "in order");
    TPair pair;
    {
      TTcpConnection c(pair.Accepted);
      ASSERT_EQ(c.Send("bye", 3), 3);
      c.Close(reset);
      EXPECT_FALSE(c.Open());
      EXPECT_EQ(c.Send("x", 1), -1) << "closed";
    }
    // what came before the close is read first; then the end of the stream, or the reset
    std::string got;
    char buf[8];
    ssize_t n = 0;
    while ((n = ::recv(pair.Peer, buf, sizeof buf, 0)) > 0)
      got.append(buf, static_cast<std::size_t>(n));
    if (reset) {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(errno, ECONNRESET);
    } else {
      EXPECT_EQ(got, "bye");
      EXPECT_EQ(n, 0) << "the end of the stream";
    }
  }
}

TEST(TcpConnection, AWriteToAPeerThatResetIsAnErrorNotASignal) {
  TPair pair;
  TTcpConnection c(pair.Accepted);
  const linger now{1, 0};
  ::setsockopt(pair.Peer, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(pair.Peer);
  pair.Peer = -1;
  char buf[8];
  TTcpConnection::TReceived r;
  ASSERT_TRUE(testkit::WaitFor([&] {
    r = c.Receive(buf, sizeof buf);
    return r.Error != 0 || r.Ended;
  }));
  EXPECT_EQ(r.Error, ECONNRESET);
  EXPECT_EQ(c.Send("x", 1), -1) << "broken, without SIGPIPE ending the test";
  EXPECT_NE(c.Error(), 0);
}

namespace {

struct TEnd {
  uint64_t Key;
  bool Broken;
};

// The ends a watch has told, as they come.
struct TWatched {
  std::vector<TEnd> Ends;
  TPeerEndWatch Watch{[this](uint64_t Key, bool Broken) { Ends.push_back({Key, Broken}); }};
};

}  // namespace

// The peer ends its sending, or resets, while what it sent before still waits unread: the watch
// tells which, once, without taking a byte; a socket no longer watched is not told; one added
// again after it was told is told again.
TEST(PeerEndWatch, TellsTheEndOfThePeersSendingOrItsResetWithoutReading) {
  TestCoreApplication();
  const struct {
    const char* what;
    bool reset;
  } cases[] = {{"the end of its sending", false}, {"a reset", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPair pair;
    TWatched w;
    ASSERT_TRUE(w.Watch.Valid());
    ASSERT_TRUE(w.Watch.Add(pair.Accepted, 7));
    ASSERT_EQ(::send(pair.Peer, "request", 7, 0), 7);
    testkit::RunEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(w.Ends.empty()) << "bytes are none of its business";
    if (c.reset) {
      const linger now{1, 0};
      ::setsockopt(pair.Peer, SOL_SOCKET, SO_LINGER, &now, sizeof now);
      ::close(pair.Peer);
      pair.Peer = -1;
    } else {
      ::shutdown(pair.Peer, SHUT_WR);
    }
    ASSERT_TRUE(testkit::WaitFor([&] { return !w.Ends.empty(); }));
    testkit::RunEventsFor(std::chrono::milliseconds(50));
    ASSERT_EQ(w.Ends.size(), 1u) << "told once";
    EXPECT_EQ(w.Ends[0].Key, 7u);
    EXPECT_EQ(w.Ends[0].Broken, c.reset);
    if (!c.reset) {
      char buf[16];
      EXPECT_EQ(::recv(pair.Accepted, buf, sizeof buf, MSG_DONTWAIT), 7) << "nothing was taken";
      EXPECT_TRUE(w.Watch.Add(pair.Accepted, 8));
      ASSERT_TRUE(testkit::WaitFor([&] { return w.Ends.size() == 2; })) << "armed again";
      EXPECT_EQ(w.Ends[1].Key, 8u);
    }
    ::close(pair.Accepted);
  }
  TPair quiet;
  TWatched w;
  ASSERT_TRUE(w.Watch.Add(quiet.Accepted, 1));
  w.Watch.Remove(quiet.Accepted);
  ::shutdown(quiet.Peer, SHUT_WR);
  testkit::RunEventsFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(w.Ends.empty()) << "no longer watched";
  ::close(quiet.Accepted);
}

// What the system says of a peer's silence: small while it acknowledges, growing once its system
// answers nothing (here: a filter on the peer's socket drops everything that comes to it).
TEST(TcpSockets, APeersSilenceGrowsOnlyWhileItsSystemAnswersNothing) {
  TPair pair;
  ASSERT_EQ(::send(pair.Accepted, "ping", 4, 0), 4);
  ASSERT_TRUE(testkit::WaitFor([&] { return UnacknowledgedBytes(pair.Accepted) == 0; }));
  const int64_t answered = PeerSilentMs(pair.Accepted);
  ASSERT_GE(answered, 0) << "the system says";
  EXPECT_LT(answered, 1000);
  ASSERT_TRUE(testkit::DropEverythingComingTo(pair.Peer));
  ASSERT_EQ(::send(pair.Accepted, "pong", 4, 0), 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_GT(UnacknowledgedBytes(pair.Accepted), 0) << "the vanished peer acknowledged nothing";
  EXPECT_GE(PeerSilentMs(pair.Accepted), 500);
  ::close(pair.Accepted);
}
