// Load generator for the service: N concurrent closed-loop clients, with frames fragmented and
// pipelined. Every reply is checked against a model of what the register must answer for that
// client. Reports requests per second, p50/p99 latency and the server's memory.
//
// Mixes: "round" logs a workstation and a module on and off, pings, keeps alive and reads lists;
// "ping" logs the workstation on once and then only pings. The same client can speak RESP PING
// to a Redis server, as a reference measured in the same run.
//
//   juxLoadGen --service build/bin/juxAdmin --clients 500 --seconds 10
//   juxLoadGen --service build/bin/juxAdmin --mix ping --log-full --redis 127.0.0.1:6379
//   juxLoadGen --port 8585 --pid 1234 --clients 50
//
// The human lines go to stderr; stdout gets one line of key=value fields per target, starting
// with "target=". Exit code 0 only when every request got its expected reply.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/core/juxDBGlob.h"
#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/RegisterLists.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/ServiceLog.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

enum class TMix { Round, Ping };
enum class TTarget { Jux, Redis };
// The state of the service's log through the measured time. Small: below the size limit, where
// it only grows; full: pre-filled just above the limit and left to the service, which then trims
// about once per eleven entries for good (the state a long-running service is in); unknown: a
// running service's.
enum class TLog { Small, Full, Unknown };

// No line the service writes for one of our requests is longer; bounds a small log's room.
constexpr uint64_t kMaxLogLineBytes = 128;
// Logged requests one client can have in flight when its run is told to end (a round's batch).
constexpr uint64_t kLoggedInFlight = 4;

struct TOptions {
  std::string Service;
  int Port = 0;
  pid_t Pid = 0;
  std::string Redis;        // [HOST:]PORT of a running Redis, HOST an IPv4 address
  std::string RedisServer;  // redis-server to start on a free loopback port
  int FirstPort = 0;        // the port tried first for a service of our own (0: any free one)
  int Clients = 50;
  int Threads = 0;  // 0: chosen from the client count and the cores
  double Seconds = 10;
  double FragmentShare = 0.3;
  unsigned Seed = 1;
  TMix Mix = TMix::Round;
  TLog Log = TLog::Small;
};

// What one client expects of one request.
struct TExpect {
  TRequest Request;
  uint8_t Result = seOK;
  std::function<std::string(const TReply&)> Check;  // "" when the reply is right
  bool Logged = false;                              // the service writes a log line for it
};

struct TPending {
  uint32_t Token;
  uint8_t iID;
  TExpect Expect;
  Clock::time_point Sent;
};

struct TClient {
  int Index = 0;
  int Fd = -1;
  std::string Name;
  int64_t Handle = 0;
  uint8_t Modul = 0, Version = 0;
  bool UniquePair = true;
  uint32_t NextToken = 1;
  TFrameAssembler Assembler{TFrameKind::Reply};
  std::string RespIn;  // RESP bytes not yet matched to a request
  std::deque<TPending> Pending;
  std::deque<std::vector<uint8_t>> Chunks;  // bytes still to write, one chunk per loop turn
  size_t ChunkOffset = 0;
  size_t Step = 0;
  bool Done = false;
};

struct TStats {
  uint64_t Requests = 0;
  uint64_t Logged = 0;
  uint64_t Errors = 0;
  uint64_t Lost = 0;  // requests sent and never answered
  std::vector<double> LatencyUs;
  std::vector<std::string> FirstErrors;
  bool VersionKnown = false;
  uint32_t V[4] = {};

  void Fail(const std::string& who, const std::string& what) {
    ++Errors;
    if (FirstErrors.size() < 20) FirstErrors.push_back(who + ": " + what);
  }
  void Merge(TStats&& o) {
    Requests += o.Requests;
    Logged += o.Logged;
    Errors += o.Errors;
    Lost += o.Lost;
    LatencyUs.insert(LatencyUs.end(), o.LatencyUs.begin(), o.LatencyUs.end());
    for (auto& e : o.FirstErrors)
      if (FirstErrors.size() < 20) FirstErrors.push_back(std::move(e));
    if (!o.VersionKnown) return;
    if (VersionKnown && !std::equal(V, V + 4, o.V)) Fail("all", "version differs between clients");
    VersionKnown = true;
    std::copy(o.V, o.V + 4, V);
  }
};

template <class T>
const T* As(const TReply& r) {
  return std::get_if<T>(&r);
}

std::string OkCheck(const TReply&) {
  return {};
}

// A ping answers with the service's version: present, and the same in every reply.
std::function<std::string(const TReply&)> PingCheck(TStats& s) {
  return [&s](const TReply& r) -> std::string {
    const auto* p = As<TPingReply>(r);
    if (!p) return "wrong reply type";
    const uint32_t v[4] = {p->V1, p->V2, p->V3, p->V4};
    if (std::all_of(v, v + 4, [](uint32_t x) { return x == 0; })) return "no version in the reply";
    if (!s.VersionKnown) {
      s.VersionKnown = true;
      std::copy(v, v + 4, s.V);
    }
    if (!std::equal(v, v + 4, s.V)) return "version differs between replies";
    return {};
  };
}

// One batch of the round, built from the model's state when it is sent; the requests of a batch
// go out together (pipelined) and come back in order.
std::vector<TExpect> RoundBatch(TClient& c, size_t step, TStats& s) {
  const std::string& n = c.Name;
  const int64_t h = c.Handle;
  const uint8_t m = c.Modul, v = c.Version;
  auto records = [&c](int expected) {
    return [expected, m = c.Modul, v = c.Version](const TReply& r) -> std::string {
      const auto* d = As<TGetDataFromRechnerReply>(r);
      if (!d) return "wrong reply type";
      auto recs = DecodeRunningModulRecords(d->sListeModule);
      if (!recs) return recs.Error;
      if (static_cast<int>(recs.Value->size()) != expected)
        return "records " + std::to_string(recs.Value->size()) + ", expected " +
               std::to_string(expected);
      for (const auto& rec : *recs.Value) {
        if (rec.FModul != m || rec.FVersion != v) return "record of another module";
        if (rec.dtTimeOut <= 0 || rec.dtTimeOut > 1.0 / 1440 + 1e-9) return "time-out out of range";
      }
      if (d->dtAnmeldeZeit <= 0) return "no log-on time";
      return {};
    };
  };
  std::vector<TExpect> b;
  switch (step) {
    case 0:
      b.push_back({TMeldeRechnerRequest{n, h, true}, seOK, OkCheck, true});
      break;
    case 1:
      b.push_back({TPingRequest{n, h}, seOK, PingCheck(s), true});
      break;
    case 2:  // pipelined: two log-ons and a keep-alive
      b.push_back({TMeldeModulAnRequest{n, h, m, v, true}, seOK, OkCheck, true});
      b.push_back({TMeldeModulAnRequest{n, h, m, v, true}, seOK, OkCheck, true});
      b.push_back({TPingModulIsOkRequest{n, h, m, v}, seOK, OkCheck, true});
      break;
    case 3:
      b.push_back({TGetDataFromRechnerRequest{n, h}, seOK, records(1), false});
      break;
    case 4: {  // pipelined: the module's users and the list
      std::string line = RechnerListLine(n, h);
      bool unique = c.UniquePair;
      b.push_back({TGetDataFromModulRequest{cjuxModule[m].sModulKuerzel, v}, seOK,
                   [unique, line](const TReply& r) -> std::string {
                     const auto* d = As<TGetDataFromModulReply>(r);
                     if (!d) return "wrong reply type";
                     if (!unique) return {};
                     if (d->iAnzahlVerwendet != 1 || d->sListeRechner != line ||
                         d->sListeAnmeldeZeiten.size() != 8)
                       return "module data: count " + std::to_string(d->iAnzahlVerwendet);
                     return {};
                   },
                   true});
      b.push_back({TGetListeRechnerRequest{}, seOK,
                   [line](const TReply& r) -> std::string {
                     const auto* d = As<TGetListeRechnerReply>(r);
                     if (!d) return "wrong reply type";
                     auto list = ParseRechnerList(d->sListeRechner);
                     if (list.SkippedLines) return "malformed list line";
                     std::string all = "\r\n" + d->sListeRechner + "\r\n";
                     if (all.find("\r\n" + line + "\r\n") == std::string::npos)
                       return "own workstation missing from the list";
                     return {};
                   },
                   false});
      break;
    }
    case 5:  // pipelined: log-offs down to zero and one too many, then a keep-alive
      b.push_back({TMeldeModulAbRequest{n, h, m, v}, seOK, OkCheck, true});
      b.push_back({TMeldeModulAbRequest{n, h, m, v}, seOK, OkCheck, true});
      b.push_back({TMeldeModulAbRequest{n, h, m, v}, seNotOK, OkCheck, true});
      b.push_back({TPingModulIsOkRequest{n, h, m, v}, seNotOK, OkCheck, true});
      break;
    case 6:
      b.push_back({TGetDataFromRechnerRequest{n, h}, seOK, records(0), false});
      break;
    case 7:
      b.push_back({TMeldeRechnerRequest{n, h, false}, seOK, OkCheck, true});
      break;
  }
  return b;
}
constexpr size_t kStepsPerRound = 8;

// Ping mix: step 0 logs the workstation on, step 1 pings until the time is up, step 2 logs off.
std::vector<TExpect> PingBatch(TClient& c, size_t step, TStats& s) {
  if (step == 0) return {{TMeldeRechnerRequest{c.Name, c.Handle, true}, seOK, OkCheck, true}};
  if (step == 1) return {{TPingRequest{c.Name, c.Handle}, seOK, PingCheck(s), true}};
  return {{TMeldeRechnerRequest{c.Name, c.Handle, false}, seOK, OkCheck, true}};
}

constexpr std::string_view kRespPing = "*1\r\n$4\r\nPING\r\n";
constexpr std::string_view kRespPong = "+PONG\r\n";

struct TEndpoint {
  in_addr Address{htonl(INADDR_LOOPBACK)};
  int Port = 0;
};

int Connect(const TEndpoint& to) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(to.Port));
  a.sin_addr = to.Address;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// A port held while a server of ours starts on it: bound on every address with SO_REUSEADDR and
// never listening, so the server (juxAdmin and Redis set SO_REUSEADDR too) can listen there while
// the system gives the port to no other bind to port 0 and no outgoing connection. Another
// program binding that very number can still take it: the server then fails to start and is
// started again on another port. Port 0 when none could be had.
class THeldPort {
 public:
  explicit THeldPort(int Port = 0) {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FFd < 0) return;
    const int one = 1;
    ::setsockopt(FFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(Port));
    socklen_t len = sizeof a;
    if (::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      // a port asked for that cannot be held is tried all the same
      ::close(FFd);
      FFd = -1;
      FPort = Port;
      return;
    }
    FPort = ntohs(a.sin_port);
  }
  ~THeldPort() {
    if (FFd >= 0) ::close(FFd);
  }
  THeldPort(const THeldPort&) = delete;
  THeldPort& operator=(const THeldPort&) = delete;
  int Port() const { return FPort; }

 private:
  int FFd = -1;
  int FPort = 0;
};

std::string ProcStatus(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) {
      auto v = line.substr(std::strlen(field));
      v.erase(0, v.find_first_not_of(" \t"));
      return v;
    }
  return "?";
}

// CPU seconds the process has used (user + system), from /proc/PID/stat.
std::optional<double> ProcCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = all.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  uint64_t utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct TRunConfig {
  TTarget Target = TTarget::Jux;
  TMix Mix = TMix::Round;
  TEndpoint Server;
  pid_t ServerPid = 0;  // 0: unknown
  double FragmentShare = 0.3;
  Clock::time_point StopAt;
  uint64_t LoggedLimit = 0;  // 0: none; else the run ends once this many are logged
  bool EndAnywhere = false;  // the service is thrown away after the run: no round to finish
  std::atomic<uint64_t>* Logged = nullptr;  // log lines the service wrote, over all threads
};

// A share of the clients on one epoll loop of its own.
class TWorker {
 public:
  TWorker(const TRunConfig& Config, int First, int Count, unsigned Seed)
      : FConfig(Config), FRng(Seed), FClients(static_cast<size_t>(Count)) {
    const bool unique = Count > 0 && First + Count <= 52 * 15;
    for (int k = 0; k < Count; ++k) {
      TClient& c = FClients[static_cast<size_t>(k)];
      const int i = First + k;
      c.Index = i;
      c.Name = "LG-" + std::to_string(i);
      c.Handle = 0x100000 + i;
      c.Modul = static_cast<uint8_t>(1 + i % 52);
      c.Version = static_cast<uint8_t>(1 + (i / 52) % 15);
      c.UniquePair = unique;
    }
  }
  TWorker(const TWorker&) = delete;
  TWorker& operator=(const TWorker&) = delete;
  ~TWorker() {
    for (auto& c : FClients)
      if (c.Fd >= 0) ::close(c.Fd);
    if (FEpoll >= 0) ::close(FEpoll);
  }

  bool ConnectAll() {
    FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    for (size_t k = 0; k < FClients.size(); ++k) {
      TClient& c = FClients[k];
      // the service's accept queue is short: a burst of connects would lose SYNs and wait 1 s
      if (k % 16 == 15) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      c.Fd = Connect(FConfig.Server);
      if (c.Fd < 0) {
        std::fprintf(stderr, "connection %d failed: %s\n", c.Index, std::strerror(errno));
        return false;
      }
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = k;
      ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, c.Fd, &ev);
    }
    return true;
  }

  void Run() {
    for (auto& c : FClients)
      SendBatch(c);
    std::vector<epoll_event> events(1024);
    std::vector<uint8_t> buf(1 << 16);
    auto lastProgress = Clock::now();
    uint64_t lastRequests = 0;
    while (FDone < FClients.size()) {
      WriteWaitingChunks();
      // a fragment waiting for its turn must not wait for the poll's time-out
      int n = ::epoll_wait(FEpoll, events.data(), static_cast<int>(events.size()),
                           FWriting.empty() ? 100 : 0);
      for (int k = 0; k < n; ++k) {
        TClient& c = FClients[events[static_cast<size_t>(k)].data.u64];
        if (c.Done) continue;
        if (!Receive(c, buf)) continue;
        if (FConfig.Target == TTarget::Redis)
          HandleRespReplies(c);
        else
          HandleReplies(c);
        if (!c.Done && c.Pending.empty() && c.Chunks.empty()) Advance(c);
      }
      if (Stats.Requests != lastRequests) {
        lastRequests = Stats.Requests;
        lastProgress = Clock::now();
      } else if (Clock::now() - lastProgress > std::chrono::seconds(10)) {
        for (auto& c : FClients)
          if (!c.Done && !c.Pending.empty()) Abandon(c, "no reply within 10 s");
        break;
      }
    }
  }

  TStats Stats;

 private:
  bool TimeUp() const {
    return Clock::now() >= FConfig.StopAt ||
           (FConfig.LoggedLimit &&
            FConfig.Logged->load(std::memory_order_relaxed) >= FConfig.LoggedLimit);
  }

  void Finish(TClient& c) {
    if (c.Done) return;
    c.Done = true;
    c.Chunks.clear();
    ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, c.Fd, nullptr);
    ++FDone;
  }

  // Ends a client whose connection failed; what it still waits for is lost.
  void Abandon(TClient& c, const std::string& why) {
    Stats.Fail(c.Name, why);
    Stats.Lost += c.Pending.size();
    c.Pending.clear();
    Finish(c);
  }

  // The next batch of a client whose last one is answered, or its end.
  void Advance(TClient& c) {
    const bool up = TimeUp();
    if (FConfig.Target == TTarget::Redis) {
      if (up) return Finish(c);
    } else if (FConfig.Mix == TMix::Round) {
      c.Step = (c.Step + 1) % kStepsPerRound;
      // a service that outlives the run is left with whole rounds: nobody stays logged on
      if (up && (FConfig.EndAnywhere || c.Step == 0)) return Finish(c);
    } else {
      if (c.Step == 2 || (up && FConfig.EndAnywhere)) return Finish(c);
      c.Step = up ? 2 : 1;
    }
    SendBatch(c);
  }

  void SendBatch(TClient& c) {
    std::vector<uint8_t> bytes;
    auto now = Clock::now();
    if (FConfig.Target == TTarget::Redis) {
      bytes.assign(kRespPing.begin(), kRespPing.end());
      c.Pending.push_back({0, 0, {}, now});
    } else {
      auto batch =
          FConfig.Mix == TMix::Round ? RoundBatch(c, c.Step, Stats) : PingBatch(c, c.Step, Stats);
      for (auto& e : batch) {
        uint32_t token = c.NextToken++;
        TBytes frame = BuildRequestFrame(RequestIDFromToken(token), e.Request);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        c.Pending.push_back(
            {token, static_cast<uint8_t>(MessageIDOf(e.Request)), std::move(e), now});
      }
    }
    // fragmented: the batch goes out in two or three writes, at cut points anywhere
    if (std::uniform_real_distribution<>(0, 1)(FRng) < FConfig.FragmentShare && bytes.size() > 2) {
      std::uniform_int_distribution<size_t> cut(1, bytes.size() - 1);
      size_t a = cut(FRng), b = cut(FRng);
      if (a > b) std::swap(a, b);
      c.Chunks.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(a));
      if (b > a)
        c.Chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(a),
                              bytes.begin() + static_cast<std::ptrdiff_t>(b));
      c.Chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(b), bytes.end());
    } else {
      c.Chunks.push_back(std::move(bytes));
    }
    // the first chunk goes now, the rest one per loop turn
    WriteOneChunk(c);
    if (!c.Chunks.empty()) FWriting.push_back(&c);
  }

  void WriteOneChunk(TClient& c) {
    if (c.Chunks.empty()) return;
    auto& chunk = c.Chunks.front();
    while (c.ChunkOffset < chunk.size()) {
      ssize_t n =
          ::send(c.Fd, chunk.data() + c.ChunkOffset, chunk.size() - c.ChunkOffset, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        return Abandon(c, std::string("send failed: ") + std::strerror(errno));
      }
      c.ChunkOffset += static_cast<size_t>(n);
    }
    c.Chunks.pop_front();
    c.ChunkOffset = 0;
  }

  void WriteWaitingChunks() {
    if (FWriting.empty()) return;
    std::vector<TClient*> writing;
    writing.swap(FWriting);
    for (TClient* c : writing) {
      WriteOneChunk(*c);
      if (!c->Chunks.empty()) FWriting.push_back(c);
    }
  }

  // Reads what is there; false when the client has ended.
  bool Receive(TClient& c, std::vector<uint8_t>& buf) {
    for (;;) {
      ssize_t got = ::recv(c.Fd, buf.data(), buf.size(), 0);
      if (got > 0) {
        if (FConfig.Target == TTarget::Redis)
          c.RespIn.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(got));
        else
          c.Assembler.Feed(std::span<const uint8_t>(buf.data(), static_cast<size_t>(got)));
        // a short read emptied the socket; the level-triggered poll reports anything later
        if (static_cast<size_t>(got) < buf.size()) return true;
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (got < 0 && errno == EINTR) continue;
      Abandon(c, got == 0 ? "connection closed by the server"
                          : std::string("receive failed: ") + std::strerror(errno));
      return false;
    }
  }

  // Takes the oldest request off the list and counts its latency.
  std::optional<TPending> Answered(TClient& c) {
    if (c.Pending.empty()) {
      Stats.Fail(c.Name, "reply without request");
      return std::nullopt;
    }
    TPending p = std::move(c.Pending.front());
    c.Pending.pop_front();
    ++Stats.Requests;
    Stats.LatencyUs.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - p.Sent).count());
    return p;
  }

  void HandleReplies(TClient& c) {
    while (auto frame = c.Assembler.Next()) {
      auto p = Answered(c);
      if (!p) continue;
      if (p->Expect.Logged) {
        ++Stats.Logged;
        if (FConfig.LoggedLimit) FConfig.Logged->fetch_add(1, std::memory_order_relaxed);
      }
      if (TokenOfRequestID(frame->RequestID) != p->Token || frame->iID != p->iID) {
        Stats.Fail(c.Name, "reply out of order or for another request");
        continue;
      }
      if (frame->iError != p->Expect.Result) {
        Stats.Fail(c.Name, MessageIDName(p->iID) + ": result " + std::to_string(frame->iError) +
                               ", expected " + std::to_string(p->Expect.Result));
        continue;
      }
      auto reply = DecodeReplyPayload(frame->iID, frame->Payload);
      if (!reply) {
        Stats.Fail(c.Name, MessageIDName(p->iID) + ": " + reply.Error);
        continue;
      }
      if (std::string why = p->Expect.Check(*reply.Value); !why.empty())
        Stats.Fail(c.Name, MessageIDName(p->iID) + ": " + why);
    }
    if (c.Assembler.Failed()) {
      Stats.Fail(c.Name, c.Assembler.Error());
      Finish(c);
    }
  }

  void HandleRespReplies(TClient& c) {
    size_t at = 0;
    while (c.RespIn.size() - at >= kRespPong.size()) {
      if (std::string_view(c.RespIn).substr(at, kRespPong.size()) != kRespPong) {
        auto line = c.RespIn.substr(at, c.RespIn.find('\r', at) - at);
        Stats.Fail(c.Name, "PING answered with \"" + line.substr(0, 60) + "\"");
        return Finish(c);
      }
      at += kRespPong.size();
      Answered(c);
    }
    c.RespIn.erase(0, at);
  }

  const TRunConfig& FConfig;
  std::mt19937 FRng;
  std::vector<TClient> FClients;
  std::vector<TClient*> FWriting;  // clients with chunks still to write
  size_t FDone = 0;
  int FEpoll = -1;
};

struct TRunResult {
  TStats Stats;
  double Elapsed = 0;
  double GeneratorCpu = 0;  // CPU seconds the generator used, over all its threads
  double ServerCpu = 0;     // and the server
  bool Connected = false;
};

TRunResult RunClients(TRunConfig& config, const TOptions& opt, int threads, double seconds) {
  TRunResult out;
  std::vector<std::unique_ptr<TWorker>> workers;
  for (int t = 0, first = 0; t < threads; ++t) {
    int count = opt.Clients / threads + (t < opt.Clients % threads ? 1 : 0);
    workers.push_back(std::make_unique<TWorker>(config, first, count,
                                                opt.Seed + static_cast<unsigned>(t) * 7919u));
    first += count;
  }
  for (auto& w : workers)
    if (!w->ConnectAll()) return out;
  out.Connected = true;

  const auto cpu0 = ProcCpuSeconds(::getpid());
  const auto srv0 = config.ServerPid ? ProcCpuSeconds(config.ServerPid) : std::nullopt;
  const auto start = Clock::now();
  config.StopAt =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> running;
  for (size_t t = 1; t < workers.size(); ++t)
    running.emplace_back([w = workers[t].get()] { w->Run(); });
  workers[0]->Run();
  for (auto& t : running)
    t.join();
  out.Elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const auto cpu1 = ProcCpuSeconds(::getpid());
  const auto srv1 = config.ServerPid ? ProcCpuSeconds(config.ServerPid) : std::nullopt;
  if (cpu0 && cpu1) out.GeneratorCpu = *cpu1 - *cpu0;
  if (srv0 && srv1) out.ServerCpu = *srv1 - *srv0;
  for (auto& w : workers)
    out.Stats.Merge(std::move(w->Stats));
  return out;
}

// Log entries as the service writes them: CR LF, date-time, " - ", text.
std::string LogStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &tm);
  return stamp;
}

struct TLogCount {
  uint64_t Bytes = 0;
  uint64_t LineBreaks = 0;
  uint64_t OwnLines = 0;  // the service's lines that answer no request: start, port, stop
};

// A log just above the limit, of ping lines as the service writes them, so that its first entry
// already trims.
TLogCount PrefillLog(const std::string& file) {
  const std::string stamp = LogStamp();
  std::string text;
  TLogCount fill;
  for (uint64_t i = 0; text.size() <= static_cast<uint64_t>(ServiceLogSizeLimit); ++i) {
    text +=
        "\r\n" + stamp + " - [OK ]Ping            - WS: LG-prefill   Handle: " + std::to_string(i);
    ++fill.LineBreaks;
  }
  std::ofstream(file, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  fill.Bytes = text.size();
  return fill;
}

TLogCount ReadLogEnd(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TLogCount end;
  end.Bytes = all.size();
  constexpr size_t kStampBytes = 22;  // "dd.mm.yyyy hh:mm:ss - "
  for (size_t at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", at + 2)) {
    ++end.LineBreaks;
    const size_t text = at + 2 + kStampBytes;
    if (text < all.size() && all[text] != '[') ++end.OwnLines;
  }
  return end;
}

struct TServer {
  pid_t Pid = 0;
  bool Spawned = false;
  TEndpoint At;
};

// Whether the server came up: Ready says so (a connection alone could reach another program on
// the port), and a connection is taken; false when it ended first.
bool WaitListening(const TEndpoint& at, pid_t pid, const std::function<bool()>& Ready = {}) {
  for (int i = 0; i < 200; ++i) {  // up to 10 s
    if (!Ready || Ready()) {
      int fd = Connect(at);
      if (fd >= 0) {
        ::close(fd);
        return true;
      }
    }
    if (pid && ::waitpid(pid, nullptr, WNOHANG) == pid) return false;
    ::usleep(50000);
  }
  return false;
}

// Starts program and waits until it listens on port; none when it ended or did not listen
// within 10 s (then it is killed). Ended: whether it had ended by itself.
std::optional<TServer> Spawn(const std::string& program, std::vector<std::string> args,
                             const std::vector<std::string>& setEnv, int port, bool quiet,
                             bool* Ended = nullptr, const std::function<bool()>& Ready = {}) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const auto& s : setEnv)
      replaced |= std::strncmp(*e, s.c_str(), s.find('=') + 1) == 0;
    if (!replaced) env.push_back(*e);
  }
  for (const auto& s : setEnv)
    env.push_back(const_cast<char*>(s.c_str()));
  env.push_back(nullptr);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // our stdout carries only the result lines
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  TServer s;
  s.At.Port = port;
  int rc = posix_spawnp(&s.Pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(rc));
    return std::nullopt;
  }
  s.Spawned = true;
  if (!WaitListening(s.At, s.Pid, Ready)) {
    // WaitListening has reaped a server that ended by itself
    const bool ended = ::kill(s.Pid, 0) != 0;
    if (Ended) *Ended = ended;
    std::fprintf(stderr, "%s did not start listening on port %d%s\n", program.c_str(), port,
                 ended ? " (it ended)" : "");
    if (!ended) {
      ::kill(s.Pid, SIGKILL);
      ::waitpid(s.Pid, nullptr, 0);
    }
    return std::nullopt;
  }
  return s;
}

// Starts a server on a free port (First first, when not 0), and again on another one while it
// ends because the port was taken meanwhile, at most 5 times. Args and Env get the port; Ready
// says whether it has started; PortTaken says, after a server ended, whether that was the reason.
std::optional<TServer> SpawnOnFreePort(const std::string& program,
                                       const std::function<std::vector<std::string>(int)>& Args,
                                       const std::function<std::vector<std::string>(int)>& Env,
                                       bool quiet, int First, const std::function<bool()>& Ready,
                                       const std::function<bool()>& PortTaken) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const THeldPort held(attempt == 0 ? First : 0);
    if (held.Port() == 0) break;
    bool ended = false;
    if (auto s =
            Spawn(program, Args(held.Port()), Env(held.Port()), held.Port(), quiet, &ended, Ready))
      return s;
    if (!ended || !PortTaken()) return std::nullopt;
    std::fprintf(stderr, "port %d was taken, trying another one\n", held.Port());
  }
  return std::nullopt;
}

void Stop(TServer& s) {
  if (!s.Spawned) return;
  ::kill(s.Pid, SIGTERM);
  ::waitpid(s.Pid, nullptr, 0);
  s.Spawned = false;
}

int ChooseThreads(const TOptions& opt) {
  if (opt.Threads > 0) return std::min(opt.Threads, opt.Clients);
  // a thread holds 50 clients at full speed; the server under test needs a core of its own
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp((opt.Clients + 49) / 50, 1, std::clamp(cores / 2, 1, 4));
}

struct TReport {
  std::string Target;
  TRunResult Run;
  pid_t Pid = 0;
  std::string Rss = "?", Hwm = "?";
  std::string LogFields;
};

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1,
                         static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

std::string Kb(const std::string& procValue) {
  auto n = procValue.find_first_not_of("0123456789");
  return n == 0 ? "?" : procValue.substr(0, n);
}

// Prints the human lines to stderr and the key=value line to stdout; returns the rate.
double Print(TReport& r, const TOptions& opt, int threads, const std::string& mix,
             const std::string& log) {
  auto& s = r.Run.Stats;
  std::sort(s.LatencyUs.begin(), s.LatencyUs.end());
  const double rps = r.Run.Elapsed > 0 ? static_cast<double>(s.Requests) / r.Run.Elapsed : 0;
  const double p50 = Percentile(s.LatencyUs, 0.50), p99 = Percentile(s.LatencyUs, 0.99);
  const double genCore = r.Run.Elapsed > 0 ? r.Run.GeneratorCpu / r.Run.Elapsed : 0;
  const double srvCore = r.Run.Elapsed > 0 ? r.Run.ServerCpu / r.Run.Elapsed : 0;
  const auto errors = static_cast<unsigned long long>(s.Errors);
  const auto lost = static_cast<unsigned long long>(s.Lost);
  std::fprintf(stderr,
               "%s, mix %s, log %s, clients %d on %d threads, %.1f s: %llu requests, %.0f req/s, "
               "latency p50 %.0f us, p99 %.0f us\n",
               r.Target.c_str(), mix.c_str(), log.c_str(), opt.Clients, threads, r.Run.Elapsed,
               static_cast<unsigned long long>(s.Requests), rps, p50, p99);
  std::fprintf(stderr,
               "server memory: VmRSS %s, VmHWM %s; CPU: server %.2f cores, generator %.2f\n",
               r.Rss.c_str(), r.Hwm.c_str(), srvCore, genCore);
  std::fprintf(stderr, "errors: %llu, lost: %llu\n", errors, lost);
  for (const auto& e : s.FirstErrors)
    std::fprintf(stderr, "  %s\n", e.c_str());
  std::printf(
      "target=%s mix=%s log=%s clients=%d threads=%d seconds=%.2f requests=%llu rps=%.0f "
      "p50_us=%.0f p99_us=%.0f errors=%llu lost=%llu rss_kb=%s hwm_kb=%s srv_cpu=%.2f "
      "gen_cpu=%.2f%s\n",
      r.Target.c_str(), mix.c_str(), log.c_str(), opt.Clients, threads, r.Run.Elapsed,
      static_cast<unsigned long long>(s.Requests), rps, p50, p99, errors, lost, Kb(r.Rss).c_str(),
      Kb(r.Hwm).c_str(), srvCore, genCore, r.LogFields.c_str());
  std::fflush(stdout);
  return rps;
}

bool AllAnswered(const TStats& s) {
  return s.Errors == 0 && s.Lost == 0 && s.Requests > 0;
}

void ReadMemory(TReport& r) {
  if (!r.Pid) return;
  r.Rss = ProcStatus(r.Pid, "VmRSS:");
  r.Hwm = ProcStatus(r.Pid, "VmHWM:");
}

const char* LogName(TLog log) {
  switch (log) {
    case TLog::Small:
      return "small";
    case TLog::Full:
      return "full";
    case TLog::Unknown:
      break;
  }
  return "?";
}

std::optional<TReport> RunRunningService(const TOptions& opt, int threads) {
  TRunConfig config;
  config.Target = TTarget::Jux;
  config.Mix = opt.Mix;
  config.Server.Port = opt.Port;
  config.ServerPid = opt.Pid;
  config.FragmentShare = opt.FragmentShare;
  TReport report{"juxAdmin", RunClients(config, opt, threads, opt.Seconds), opt.Pid, "?", "?", ""};
  if (!report.Run.Connected) return std::nullopt;
  ReadMemory(report);
  return report;
}

// Logged requests a small log takes before it could reach the limit, less what may still be in
// flight when the clients are told to stop; 0 when the clients are too many for it.
uint64_t SmallLogRoom(const TOptions& opt) {
  const uint64_t inFlight = static_cast<uint64_t>(opt.Clients) * kLoggedInFlight;
  const uint64_t room = static_cast<uint64_t>(ServiceLogSizeLimit) / kMaxLogLineBytes -
                        4;  // the service's own start lines
  return room > 2 * inFlight ? room - inFlight : 0;
}

// Cycles of: a fresh log in the state asked for, the service started on it, the clients run until
// the time is up or a small log would reach the limit, the service stopped and its log read.
std::optional<TReport> RunOwnService(const TOptions& opt, int threads) {
  const uint64_t room = opt.Log == TLog::Small ? SmallLogRoom(opt) : 0;
  if (opt.Log == TLog::Small && room == 0) {
    std::fprintf(stderr, "%d clients are too many to keep the log small; use --log-full\n",
                 opt.Clients);
    return std::nullopt;
  }
  const std::string logDir =
      (std::filesystem::temp_directory_path() / ("juxLoadGen-" + std::to_string(::getpid())))
          .string();
  const std::string logFile = logDir + "/" + ServiceLogFileBaseName;
  TReport report{"juxAdmin", {}, 0, "?", "?", ""};
  report.Run.Connected = true;
  uint64_t cycles = 0, startBytes = 0, endBytes = 0, hwmKb = 0;
  double trims = 0;
  while (report.Run.Elapsed < opt.Seconds && report.Run.Stats.Errors == 0 &&
         report.Run.Stats.Lost == 0) {
    std::error_code ec;
    std::filesystem::remove_all(logDir, ec);
    std::filesystem::create_directories(logDir);
    std::optional<TLogCount> fill;
    if (opt.Log == TLog::Full) fill = PrefillLog(logFile);
    // the service says in its log that it started, or that it could not listen
    const auto logHas = [&](const char* Text) {
      std::ifstream in(logFile, std::ios::binary);
      const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      return all.find(Text) != std::string::npos;
    };
    auto server = SpawnOnFreePort(
        opt.Service, [](int) { return std::vector<std::string>{}; },
        [&](int port) {
          return std::vector<std::string>{"JUX_ADMIN_PORT=" + std::to_string(port),
                                          "JUX_ADMIN_LOG_DIR=" + logDir};
        },
        false, cycles == 0 ? opt.FirstPort : 0, [&] { return logHas("Dienst gestartet."); },
        [&] { return logHas("TSocketServerJUX.Start: "); });
    if (!server) return std::nullopt;
    std::atomic<uint64_t> logged{0};
    TRunConfig config;
    config.Target = TTarget::Jux;
    config.Mix = opt.Mix;
    config.Server = server->At;
    config.ServerPid = server->Pid;
    config.FragmentShare = opt.FragmentShare;
    config.Logged = &logged;
    config.LoggedLimit = room;
    config.EndAnywhere = true;
    TRunResult run = RunClients(config, opt, threads, opt.Seconds - report.Run.Elapsed);
    TReport cycle{"juxAdmin", {}, server->Pid, "?", "?", ""};
    ReadMemory(cycle);
    Stop(*server);
    if (!run.Connected) return std::nullopt;
    // every trim drops eleven line breaks and every entry adds one
    const TLogCount end = ReadLogEnd(logFile);
    const uint64_t before = fill ? fill->LineBreaks : 0;
    trims += std::max(0.0, static_cast<double>(before + run.Stats.Logged + end.OwnLines) -
                               static_cast<double>(end.LineBreaks)) /
             ServiceLogTrimLines;
    startBytes = std::max(startBytes, fill ? fill->Bytes : 0);
    endBytes = std::max(endBytes, end.Bytes);
    hwmKb = std::max<uint64_t>(hwmKb, std::strtoull(Kb(cycle.Hwm).c_str(), nullptr, 10));
    report.Rss = cycle.Rss;
    report.Run.Elapsed += run.Elapsed;
    report.Run.GeneratorCpu += run.GeneratorCpu;
    report.Run.ServerCpu += run.ServerCpu;
    report.Run.Stats.Merge(std::move(run.Stats));
    ++cycles;
  }
  std::error_code ec;
  std::filesystem::remove_all(logDir, ec);
  report.Hwm = std::to_string(hwmKb) + " kB";
  char buf[200];
  std::snprintf(buf, sizeof buf,
                " cycles=%llu logged=%llu trims=%.0f log_start_max_bytes=%llu "
                "log_end_max_bytes=%llu",
                static_cast<unsigned long long>(cycles),
                static_cast<unsigned long long>(report.Run.Stats.Logged), trims,
                static_cast<unsigned long long>(startBytes),
                static_cast<unsigned long long>(endBytes));
  report.LogFields = buf;
  return report;
}

// [HOST:]PORT with HOST an IPv4 address or "localhost" (the default).
std::optional<TEndpoint> ParseEndpoint(const std::string& Text) {
  TEndpoint at;
  const auto colon = Text.rfind(':');
  const std::string port = colon == std::string::npos ? Text : Text.substr(colon + 1);
  if (colon != std::string::npos) {
    const std::string host = Text.substr(0, colon);
    if (host != "localhost" && ::inet_pton(AF_INET, host.c_str(), &at.Address) != 1)
      return std::nullopt;
  }
  char* rest = nullptr;
  const long n = std::strtol(port.c_str(), &rest, 10);
  if (port.empty() || *rest || n <= 0 || n > 65535) return std::nullopt;
  at.Port = static_cast<int>(n);
  return at;
}

bool ParseArgs(int argc, char** argv, TOptions& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--service")
      o.Service = next();
    else if (a == "--port")
      o.Port = std::atoi(next());
    else if (a == "--pid")
      o.Pid = std::atoi(next());
    else if (a == "--first-port")
      o.FirstPort = std::atoi(next());
    else if (a == "--redis")
      o.Redis = next();
    else if (a == "--redis-server")
      o.RedisServer = next();
    else if (a == "--clients")
      o.Clients = std::atoi(next());
    else if (a == "--threads")
      o.Threads = std::atoi(next());
    else if (a == "--seconds")
      o.Seconds = std::atof(next());
    else if (a == "--fragment")
      o.FragmentShare = std::atof(next());
    else if (a == "--seed")
      o.Seed = static_cast<unsigned>(std::atoi(next()));
    else if (a == "--log-full")
      o.Log = TLog::Full;
    else if (a == "--mix") {
      std::string m = next();
      if (m != "ping" && m != "round") return false;
      o.Mix = m == "ping" ? TMix::Ping : TMix::Round;
    } else
      return false;
  }
  const bool jux = !o.Service.empty() || o.Port > 0;
  const bool redis = !o.Redis.empty() || !o.RedisServer.empty();
  return (jux || redis) && o.Clients > 0 && o.Seconds > 0 && o.Threads >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions opt;
  if (!ParseArgs(argc, argv, opt)) {
    std::fprintf(
        stderr,
        "usage: juxLoadGen [--service PATH [--log-full] [--first-port P] | --port P [--pid PID]]\n"
        "                  [--redis [HOST:]PORT | --redis-server PATH]\n"
        "                  [--mix round|ping] [--clients N] [--threads N] [--seconds S]\n"
        "                  [--fragment SHARE] [--seed N]\n"
        "At least one target; Redis is always sent PING. A service the generator starts gets a\n"
        "fresh log: kept below the 1,000,000-byte limit by restarting the service with a new\n"
        "one before it could reach it, or with --log-full pre-filled just above the limit, so\n"
        "that the service trims it throughout. It starts on a free port (--first-port: that\n"
        "one first), and on another one when the port was taken before it could listen.\n");
    return 2;
  }
  if (opt.Log == TLog::Full && opt.Service.empty()) {
    std::fprintf(stderr,
                 "--log-full needs --service: only the log of a service the generator starts "
                 "itself can be filled before it starts\n");
    return 2;
  }
  if (!opt.Redis.empty() && !opt.RedisServer.empty()) {
    std::fprintf(stderr, "--redis and --redis-server exclude each other\n");
    return 2;
  }
  std::optional<TEndpoint> redisAt;
  if (!opt.Redis.empty() && !(redisAt = ParseEndpoint(opt.Redis))) {
    std::fprintf(stderr, "--redis takes [HOST:]PORT, HOST an IPv4 address\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const int threads = ChooseThreads(opt);
  const std::string mix = opt.Mix == TMix::Ping ? "ping" : "round";
  bool allOk = true;
  std::optional<double> juxRps, redisRps;

  if (!opt.Service.empty() || opt.Port > 0) {
    std::optional<TReport> report =
        opt.Service.empty() ? RunRunningService(opt, threads) : RunOwnService(opt, threads);
    if (!report) return 2;
    juxRps =
        Print(*report, opt, threads, mix, LogName(opt.Service.empty() ? TLog::Unknown : opt.Log));
    allOk &= AllAnswered(report->Run.Stats);
  }

  if (!opt.Redis.empty() || !opt.RedisServer.empty()) {
    TServer server;
    if (redisAt) {
      server.At = *redisAt;
    } else {
      // Redis's output is not kept: any early end counts as a taken port
      auto s = SpawnOnFreePort(
          opt.RedisServer,
          [](int port) {
            return std::vector<std::string>{"--port",       std::to_string(port),
                                            "--bind",       "127.0.0.1",
                                            "--save",       "",
                                            "--appendonly", "no",
                                            "--daemonize",  "no",
                                            "--loglevel",   "warning"};
          },
          [](int) { return std::vector<std::string>{}; }, true, 0, {}, [] { return true; });
      if (!s) return 2;
      server = *s;
    }
    TRunConfig config;
    config.Target = TTarget::Redis;
    config.Server = server.At;
    config.ServerPid = server.Pid;
    config.FragmentShare = opt.FragmentShare;
    TReport report{"redis", RunClients(config, opt, threads, opt.Seconds), server.Pid, "?", "?",
                   ""};
    ReadMemory(report);
    Stop(server);
    if (!report.Run.Connected) return 2;
    redisRps = Print(report, opt, threads, "ping", "-");
    allOk &= AllAnswered(report.Run.Stats);
  }

  if (juxRps && redisRps && *redisRps > 0)
    std::fprintf(stderr, "juxAdmin/redis: %.2f of the PING rate\n", *juxRps / *redisRps);
  return allOk ? 0 : 1;
}
