// juxLoadGen as a process: its result line must say what really happened. Against the real
// service every reply matches the model and a full log is trimmed throughout; against stand-in
// servers each wrong or missing answer is counted as an error or as lost, apart.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"

namespace {

struct TResult {
  int ExitCode = -1;
  std::string Stderr;
  std::vector<std::map<std::string, std::string>> Lines;  // the key=value lines, one per target

  // Gives 0 both for a missing result line and for a missing key, so checks like "> 0" read an
  // absent count as zero; a value that is not a number makes std::stoull throw, which fails the
  // test.
  uint64_t Count(const std::string& Key, size_t Line = 0) const {
    if (Line >= Lines.size()) return 0;
    auto it = Lines[Line].find(Key);
    return it == Lines[Line].end() ? 0 : std::stoull(it->second);
  }
  // Like Count, but returns the raw text, and an empty string when the line or the key is missing.
  std::string Field(const std::string& Key, size_t Line = 0) const {
    if (Line >= Lines.size()) return {};
    auto it = Lines[Line].find(Key);
    return it == Lines[Line].end() ? std::string() : it->second;
  }
};

// Runs the generator to its end and keeps only its result lines. On a 120 s timeout the process is
// killed and returned with no lines and exit code -1, so the callers' ASSERT on Lines.size() fails
// and prints the reason held in Stderr.
TResult RunLoadGen(const QStringList& Arguments) {
  QProcess p;
  p.start(JUX_LOADGEN_EXE, Arguments);
  TResult r;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    r.Stderr = "did not end within 120 s";
    return r;
  }
  // A crash or kill is reported as -1, so it can never pass for the 0, 1 or 2 the tests expect.
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Stderr = p.readAllStandardError().toStdString();
  std::istringstream out(p.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(out, line);) {
    // rfind at position 0 works as "starts with": only lines beginning with target= are result
    // lines, and any other output is skipped.
    if (line.rfind("target=", 0) != 0) continue;
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    // Splits on whitespace and cuts each word at its first '='. A word without '=' is dropped, and
    // a later duplicate key overwrites an earlier one. Example: "target=redis mix=ping x" gives
    // {target: redis, mix: ping}.
    for (std::string w; words >> w;)
      if (auto eq = w.find('='); eq != std::string::npos)
        fields[w.substr(0, eq)] = w.substr(eq + 1);
    r.Lines.push_back(std::move(fields));
  }
  return r;
}

// What a stand-in server sends for the bytes received so far on one connection (it takes what it
// has used from In); nothing: the connection is closed.
using TAnswer = std::function<std::optional<std::string>(std::string& In)>;

// A TCP server on a free loopback port; every connection gets an answer function of its own.
class TStandIn {
 public:
  // Binds port 0 on loopback so the kernel picks a free port, then reads it back with getsockname.
  // If any step fails, FPort stays 0 and no thread is started; the tests check for that with
  // ASSERT_NE(Port(), 0).
  explicit TStandIn(std::function<TAnswer()> NewConnection)
      : FNewConnection(std::move(NewConnection)) {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(FListen, 64) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    FPort = ntohs(a.sin_port);
    // The accepting thread starts only after FPort is set.
    FAccepting = std::thread([this] { Accept(); });
  }
  // FStop is set first so that every poll loop sees it within its 50 ms timeout. The accepting
  // thread is joined before FConnections is walked because that thread is the only one appending
  // to it.
  ~TStandIn() {
    FStop = true;
    if (FAccepting.joinable()) FAccepting.join();
    for (auto& t : FConnections)
      t.join();
    ::close(FListen);
  }
  TStandIn(const TStandIn&) = delete;
  TStandIn& operator=(const TStandIn&) = delete;

  uint16_t Port() const { return FPort; }

 private:
  // Polls with a 50 ms timeout instead of blocking in accept, so the stop flag is checked. Each
  // connection calls FNewConnection once, so it gets its own answer function and its own state.
  void Accept() {
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0)
        FConnections.emplace_back([this, fd, answer = FNewConnection()] { Serve(fd, answer); });
    }
  }

  // Gathers the received bytes in `in` and asks Answer after each recv. Answer removes what it
  // used, and a partial request stays in `in` until more bytes arrive. A peer close, a recv error
  // or a nullopt answer ends the loop and closes the descriptor.
  void Serve(int Fd, const TAnswer& Answer) {
    std::string in;
    char buf[65536];
    while (!FStop) {
      pollfd p{Fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t got = ::recv(Fd, buf, sizeof buf, 0);
      if (got <= 0) break;
      in.append(buf, static_cast<size_t>(got));
      auto out = Answer(in);
      if (!out) break;
      // Loops because send may write only part of the reply. MSG_NOSIGNAL keeps a peer that has
      // already closed from raising SIGPIPE in the test process; a failed send just drops the rest
      // of this reply.
      for (size_t at = 0; at < out->size();) {
        ssize_t n = ::send(Fd, out->data() + at, out->size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
    }
    ::close(Fd);
  }

  std::function<TAnswer()> FNewConnection;
  int FListen = -1;
  uint16_t FPort = 0;
  // Atomic because the destructor writes it while the accepting thread and every serving thread
  // read it.
  std::atomic<bool> FStop{false};
  std::thread FAccepting;
  std::vector<std::thread> FConnections;
};

// A run against a stand-in: wrong replies counted as errors, missing ones as lost, and the exit
// code fails the run for either.
void ExpectCounted(const TResult& r, bool Errors, bool Lost) {
  // Only whether each count is nonzero is checked. The exit code must be 1 when either count is
  // nonzero and 0 otherwise.
  EXPECT_EQ(r.Count("errors") > 0, Errors) << r.Stderr;
  EXPECT_EQ(r.Count("lost") > 0, Lost) << r.Stderr;
  EXPECT_EQ(r.ExitCode, Errors || Lost ? 1 : 0) << r.Stderr;
}

QStringList Args(std::initializer_list<std::string> List) {
  QStringList out;
  for (const auto& s : List)
    out << QString::fromStdString(s);
  return out;
}

// --- the real service ---

struct TServiceCase {
  // Passed as --mix and expected back unchanged in the mix field.
  const char* Mix;
  // Adds --log-full, and the result must then report log=full instead of log=small.
  bool FullLog;
};

class LoadGenAgainstService : public ::testing::TestWithParam<TServiceCase> {};

TEST_P(LoadGenAgainstService, EveryReplyMatchesTheModelAndTheLogStaysInItsState) {
  const TServiceCase& c = GetParam();
  QStringList args =
      Args({"--service", JUX_ADMIN_EXE, "--clients", "4", "--seconds", "0.5", "--mix", c.Mix});
  if (c.FullLog) args << "--log-full";
  const TResult r = RunLoadGen(args);
  // One target, so exactly one result line.
  ASSERT_EQ(r.Lines.size(), 1u) << r.Stderr;
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  EXPECT_EQ(r.Field("target"), "juxAdmin");
  EXPECT_EQ(r.Field("mix"), c.Mix);
  EXPECT_EQ(r.Field("log"), c.FullLog ? "full" : "small");
  EXPECT_EQ(r.Count("clients"), 4u);
  EXPECT_EQ(r.Count("errors"), 0u) << r.Stderr;
  EXPECT_EQ(r.Count("lost"), 0u) << r.Stderr;
  EXPECT_GT(r.Count("requests"), 0u);
  EXPECT_GT(r.Count("logged"), 0u);
  EXPECT_LE(r.Count("logged"), r.Count("requests"));
  if (c.FullLog) {
    // started above the limit and trimmed by the service about once per eleven entries
    EXPECT_GT(r.Count("log_start_max_bytes"), 1000000u);
    EXPECT_GT(r.Count("trims"), 0u);
    // Allows one trim per eleven logged entries, plus one extra group of eleven. Example:
    // logged=100 needs trims >= 9, since 9*11+11=110 while 8*11+11=99.
    EXPECT_GE(r.Count("trims") * 11 + 11, r.Count("logged"));
  } else {
    EXPECT_EQ(r.Count("trims"), 0u);
    // Without --log-full the log is never trimmed and must end at or below 1,000,000 bytes.
    EXPECT_LE(r.Count("log_end_max_bytes"), 1000000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Mixes, LoadGenAgainstService,
                         ::testing::Values(TServiceCase{"ping", false}, TServiceCase{"ping", true},
                                           TServiceCase{"round", false},
                                           TServiceCase{"round", true}),
                         [](const auto& p) {
                           // Builds names such as pingFullLog and roundSmallLog.
                           return std::string(p.param.Mix) +
                                  (p.param.FullLog ? "FullLog" : "SmallLog");
                         });

// Another program took the port the generator picked before the service could listen there (on
// a busy machine, in a clean-clone CI run): the service ends, and the generator starts it again
// on another port instead of giving up. Here the first port tried is one that a listener holds.
TEST(LoadGenStart, ATakenPortIsLeftForAnother) {
  // A listener that only holds the port: its answer is nullopt, so any connection made to it is
  // closed at its first bytes.
  TStandIn taken([] { return TAnswer([](std::string&) { return std::nullopt; }); });
  ASSERT_NE(taken.Port(), 0);
  const TResult r =
      RunLoadGen(Args({"--service", JUX_ADMIN_EXE, "--first-port", std::to_string(taken.Port()),
                       "--clients", "2", "--seconds", "0.3", "--mix", "ping"}));
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  ASSERT_EQ(r.Lines.size(), 1u) << r.Stderr;
  EXPECT_EQ(r.Count("errors"), 0u) << r.Stderr;
  EXPECT_GT(r.Count("requests"), 0u);
  // Stderr must name the exact port that was held.
  EXPECT_NE(
      r.Stderr.find("port " + std::to_string(taken.Port()) + " was taken, trying another one"),
      std::string::npos)
      << r.Stderr;
}

// --- stand-ins for the service: answers to the ping mix ---

enum class TFault { None, PingFails, PingWithoutVersion, VersionChanges, OtherRequest, Silence };

// The assembler and the ping counter sit behind shared_ptr so that every copy of the returned
// lambda made by std::function shares them, and each connection's call creates new ones. All input
// goes to the assembler, which keeps partial frames itself, so In is cleared.
TAnswer ServiceStandIn(TFault Fault) {
  auto assembler = std::make_shared<TFrameAssembler>(TFrameKind::Request);
  auto pings = std::make_shared<uint32_t>(0);
  return [=](std::string& In) -> std::optional<std::string> {
    if (Fault == TFault::Silence) return std::nullopt;
    assembler->Feed(In.data(), In.size());
    In.clear();
    std::string out;
    while (auto f = assembler->Next()) {
      TRequestID id = f->RequestID;
      // The reply carries the ID whose token is one more than the request's, so it answers a
      // request that was never sent.
      if (Fault == TFault::OtherRequest) id = RequestIDFromToken(TokenOfRequestID(id) + 1);
      TBytes frame;
      if (f->iID == smPing) {
        ++*pings;
        // PingWithoutVersion sends an all-default reply. VersionChanges puts the running ping
        // count in V4, so successive pings on one connection report 1, 2, 3.
        TPingReply ping{0, 0, 1, 2, 3, 4};
        if (Fault == TFault::PingWithoutVersion) ping = TPingReply{};
        if (Fault == TFault::VersionChanges) ping.V4 = *pings;
        frame = BuildReplyFrame(id, Fault == TFault::PingFails ? seNotOK : seOK, ping);
      } else if (f->iID == smMeldeRechner) {
        frame = BuildReplyFrame(id, seOK, TMeldeRechnerReply{});
      } else {
        // Any other request closes the connection, and replies already built in this batch are
        // dropped with out.
        return std::nullopt;
      }
      out.append(frame.begin(), frame.end());
    }
    return out;
  };
}

// Errors and Lost say whether the errors and lost counts should be nonzero, not how large they
// are.
struct TStandInCase {
  const char* Name;
  TFault Fault;
  bool Errors;
  bool Lost;
};

class LoadGenAgainstStandIn : public ::testing::TestWithParam<TStandInCase> {};

TEST_P(LoadGenAgainstStandIn, CountsWrongAndMissingRepliesApart) {
  const TStandInCase& c = GetParam();
  // c is captured by reference; server is destroyed before the test returns, so no later
  // connection can use it.
  TStandIn server([&] { return ServiceStandIn(c.Fault); });
  ASSERT_NE(server.Port(), 0);
  const TResult r = RunLoadGen(Args({"--port", std::to_string(server.Port()), "--clients", "3",
                                     "--seconds", "0.3", "--mix", "ping"}));
  ASSERT_EQ(r.Lines.size(), 1u) << r.Stderr;
  // "?" because the generator was given only a port and did not start any service itself.
  EXPECT_EQ(r.Field("log"), "?");
  ExpectCounted(r, c.Errors, c.Lost);
  if (c.Lost) {
    // The expected 3 is the --clients value above.
    EXPECT_EQ(r.Count("lost"), 3u) << "one log-on per client unanswered";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoadGenAgainstStandIn,
    ::testing::Values(TStandInCase{"AnswersRight", TFault::None, false, false},
                      TStandInCase{"PingFails", TFault::PingFails, true, false},
                      TStandInCase{"PingWithoutVersion", TFault::PingWithoutVersion, true, false},
                      TStandInCase{"VersionChanges", TFault::VersionChanges, true, false},
                      TStandInCase{"AnswersAnotherRequest", TFault::OtherRequest, true, false},
                      TStandInCase{"ClosesUnanswered", TFault::Silence, true, true}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- stand-ins for Redis ---

constexpr std::string_view kPing = "*1\r\n$4\r\nPING\r\n";

// Replies once for each complete PING command at the front of In. A partial PING stays in In for
// the next recv, and any other bytes stop the matching and stay unanswered. An empty Reply closes
// the connection at its first bytes.
TAnswer RedisStandIn(std::string Reply) {
  return [Reply](std::string& In) -> std::optional<std::string> {
    if (Reply.empty()) return std::nullopt;
    std::string out;
    // Example: In holding two PINGs and then "*1\r\n" gives Reply twice, with "*1\r\n" left in In.
    while (In.size() >= kPing.size() && In.compare(0, kPing.size(), kPing) == 0) {
      In.erase(0, kPing.size());
      out += Reply;
    }
    return out;
  };
}

struct TRedisCase {
  const char* Name;
  const char* Reply;  // "": the connection is closed
  bool Errors;
  bool Lost;
};

class LoadGenAgainstRedis : public ::testing::TestWithParam<TRedisCase> {};

TEST_P(LoadGenAgainstRedis, PingsAndChecksThePong) {
  const TRedisCase& c = GetParam();
  TStandIn server([&] { return RedisStandIn(c.Reply); });
  ASSERT_NE(server.Port(), 0);
  // No --mix is given, yet mix=ping is expected in the result.
  const TResult r = RunLoadGen(Args({"--redis", "127.0.0.1:" + std::to_string(server.Port()),
                                     "--clients", "3", "--seconds", "0.3"}));
  ASSERT_EQ(r.Lines.size(), 1u) << r.Stderr;
  EXPECT_EQ(r.Field("target"), "redis");
  EXPECT_EQ(r.Field("mix"), "ping");
  ExpectCounted(r, c.Errors, c.Lost);
  // The Pong case needs a nonzero request count, while the Error and Closed cases need zero.
  EXPECT_EQ(r.Count("requests") > 0, !c.Errors) << r.Stderr;
}

INSTANTIATE_TEST_SUITE_P(Replies, LoadGenAgainstRedis,
                         ::testing::Values(TRedisCase{"Pong", "+PONG\r\n", false, false},
                                           TRedisCase{"Error", "-ERR unknown command\r\n", true,
                                                      false},
                                           TRedisCase{"Closed", "", true, true}),
                         [](const auto& p) { return std::string(p.param.Name); });

// --- what it refuses to run ---

TEST(LoadGenArguments, RefusesWhatItCannotMeasure) {
  // Every case must exit with code 2 and print no result line.
  const std::vector<std::vector<std::string>> cases = {
      {},                                                // no target
      {"--port", "1", "--mix", "list"},                  // unknown mix
      {"--port", "1", "--log-full"},                     // a running service's log
      {"--redis", "1.2.3:6379"},                         // not an IPv4 address
      {"--redis", "127.0.0.1:0"},                        // no port
      {"--redis", "6379", "--redis-server", "x"},        // two Redis targets
      {"--port", "1", "--clients", "0"},                 // nobody to run
      {"--service", JUX_ADMIN_EXE, "--unknown-option"},  // a typo
  };
  // shown lists the arguments in the failure message; the case with no arguments shows an empty
  // string.
  for (const auto& c : cases) {
    QStringList args;
    std::string shown;
    for (const auto& a : c) {
      args << QString::fromStdString(a);
      shown += a + " ";
    }
    const TResult r = RunLoadGen(args);
    EXPECT_EQ(r.ExitCode, 2) << shown;
    EXPECT_TRUE(r.Lines.empty()) << shown;
  }
}

}  // namespace
