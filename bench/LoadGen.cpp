// Load generator for the service: N concurrent raw-protocol clients on loopback, each logging a
// workstation and a module on and off, pinging, keeping alive and reading lists, with frames
// fragmented and pipelined. Every reply is checked against a model of what the register must
// answer for that client. Reports requests per second, p50/p99 latency and the service's memory.
//
//   juxLoadGen --service build/bin/juxAdmin --clients 500 --seconds 10
//   juxLoadGen --port 8585 --pid 1234 --clients 50
//
// Exit code 0 only when every request got its expected reply.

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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/core/juxDBGlob.h"
#include "client/protocol/FrameAssembler.h"
#include "client/protocol/RegisterLists.h"
#include "client/protocol/SocketDataObjGlob.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct TOptions {
  std::string Service;
  int Port = 0;
  pid_t Pid = 0;
  int Clients = 50;
  double Seconds = 10;
  double FragmentShare = 0.3;
  unsigned Seed = 1;
};

// What one client expects of one request.
struct TExpect {
  TRequest Request;
  uint8_t Result = seOK;
  std::function<std::string(const TReply&)> Check;  // "" when the reply is right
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
  std::deque<TPending> Pending;
  std::deque<std::vector<uint8_t>> Chunks;  // bytes still to write, one chunk per loop turn
  size_t ChunkOffset = 0;
  size_t Step = 0;
  bool Done = false;
};

struct TStats {
  uint64_t Requests = 0;
  uint64_t Errors = 0;
  std::vector<double> LatencyUs;
  std::vector<std::string> FirstErrors;
  bool VersionKnown = false;
  uint32_t V[4] = {};
};

TStats gStats;

void Fail(TClient& c, const std::string& what) {
  ++gStats.Errors;
  if (gStats.FirstErrors.size() < 20) gStats.FirstErrors.push_back(c.Name + ": " + what);
}

template <class T>
const T* As(const TReply& r) {
  return std::get_if<T>(&r);
}

// One batch of the round, built from the model's state when it is sent; the requests of a batch
// go out together (pipelined) and come back in order.
std::vector<TExpect> Batch(TClient& c, size_t step) {
  const std::string& n = c.Name;
  const int64_t h = c.Handle;
  const uint8_t m = c.Modul, v = c.Version;
  auto ok = [](const TReply&) { return std::string(); };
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
      b.push_back({TMeldeRechnerRequest{n, h, true}, seOK, ok});
      break;
    case 1:
      b.push_back({TPingRequest{n, h}, seOK, [](const TReply& r) -> std::string {
                     const auto* p = As<TPingReply>(r);
                     if (!p) return "wrong reply type";
                     if (!gStats.VersionKnown) {
                       gStats.VersionKnown = true;
                       gStats.V[0] = p->V1, gStats.V[1] = p->V2, gStats.V[2] = p->V3,
                       gStats.V[3] = p->V4;
                     }
                     if (p->V1 != gStats.V[0] || p->V2 != gStats.V[1] || p->V3 != gStats.V[2] ||
                         p->V4 != gStats.V[3])
                       return "version differs between replies";
                     return {};
                   }});
      break;
    case 2:  // pipelined: two log-ons and a keep-alive
      b.push_back({TMeldeModulAnRequest{n, h, m, v, true}, seOK, ok});
      b.push_back({TMeldeModulAnRequest{n, h, m, v, true}, seOK, ok});
      b.push_back({TPingModulIsOkRequest{n, h, m, v}, seOK, ok});
      break;
    case 3:
      b.push_back({TGetDataFromRechnerRequest{n, h}, seOK, records(1)});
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
                   }});
      b.push_back({TGetListeRechnerRequest{}, seOK, [line](const TReply& r) -> std::string {
                     const auto* d = As<TGetListeRechnerReply>(r);
                     if (!d) return "wrong reply type";
                     auto list = ParseRechnerList(d->sListeRechner);
                     if (list.SkippedLines) return "malformed list line";
                     std::string all = "\r\n" + d->sListeRechner + "\r\n";
                     if (all.find("\r\n" + line + "\r\n") == std::string::npos)
                       return "own workstation missing from the list";
                     return {};
                   }});
      break;
    }
    case 5:  // pipelined: log-offs down to zero and one too many, then a keep-alive
      b.push_back({TMeldeModulAbRequest{n, h, m, v}, seOK, ok});
      b.push_back({TMeldeModulAbRequest{n, h, m, v}, seOK, ok});
      b.push_back({TMeldeModulAbRequest{n, h, m, v}, seNotOK, ok});
      b.push_back({TPingModulIsOkRequest{n, h, m, v}, seNotOK, ok});
      break;
    case 6:
      b.push_back({TGetDataFromRechnerRequest{n, h}, seOK, records(0)});
      break;
    case 7:
      b.push_back({TMeldeRechnerRequest{n, h, false}, seOK, ok});
      break;
  }
  return b;
}
constexpr size_t kStepsPerRound = 8;

int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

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

void SendBatch(TClient& c, std::mt19937& rng, double fragmentShare) {
  std::vector<uint8_t> bytes;
  auto now = Clock::now();
  for (auto& e : Batch(c, c.Step)) {
    uint32_t token = c.NextToken++;
    TBytes frame = BuildRequestFrame(RequestIDFromToken(token), e.Request);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    c.Pending.push_back({token, static_cast<uint8_t>(MessageIDOf(e.Request)), std::move(e), now});
  }
  // fragmented: the batch goes out in two or three writes, at cut points anywhere
  if (std::uniform_real_distribution<>(0, 1)(rng) < fragmentShare && bytes.size() > 2) {
    std::uniform_int_distribution<size_t> cut(1, bytes.size() - 1);
    size_t a = cut(rng), b = cut(rng);
    if (a > b) std::swap(a, b);
    c.Chunks.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(a));
    if (b > a)
      c.Chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(a),
                            bytes.begin() + static_cast<std::ptrdiff_t>(b));
    c.Chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(b), bytes.end());
  } else {
    c.Chunks.push_back(std::move(bytes));
  }
}

bool WriteOneChunk(TClient& c) {
  if (c.Chunks.empty()) return true;
  auto& chunk = c.Chunks.front();
  while (c.ChunkOffset < chunk.size()) {
    ssize_t n =
        ::send(c.Fd, chunk.data() + c.ChunkOffset, chunk.size() - c.ChunkOffset, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    c.ChunkOffset += static_cast<size_t>(n);
  }
  c.Chunks.pop_front();
  c.ChunkOffset = 0;
  return true;
}

void HandleReplies(TClient& c) {
  while (auto frame = c.Assembler.Next()) {
    auto now = Clock::now();
    if (c.Pending.empty()) {
      Fail(c, "reply without request");
      continue;
    }
    TPending p = std::move(c.Pending.front());
    c.Pending.pop_front();
    ++gStats.Requests;
    gStats.LatencyUs.push_back(std::chrono::duration<double, std::micro>(now - p.Sent).count());
    if (TokenOfRequestID(frame->RequestID) != p.Token || frame->iID != p.iID) {
      Fail(c, "reply out of order or for another request");
      continue;
    }
    if (frame->iError != p.Expect.Result) {
      Fail(c, MessageIDName(p.iID) + ": result " + std::to_string(frame->iError) + ", expected " +
                  std::to_string(p.Expect.Result));
      continue;
    }
    auto reply = DecodeReplyPayload(frame->iID, frame->Payload);
    if (!reply) {
      Fail(c, MessageIDName(p.iID) + ": " + reply.Error);
      continue;
    }
    if (std::string why = p.Expect.Check(*reply.Value); !why.empty())
      Fail(c, MessageIDName(p.iID) + ": " + why);
  }
  if (c.Assembler.Failed()) Fail(c, c.Assembler.Error());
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
    else if (a == "--clients")
      o.Clients = std::atoi(next());
    else if (a == "--seconds")
      o.Seconds = std::atof(next());
    else if (a == "--fragment")
      o.FragmentShare = std::atof(next());
    else if (a == "--seed")
      o.Seed = static_cast<unsigned>(std::atoi(next()));
    else
      return false;
  }
  return (!o.Service.empty() || o.Port > 0) && o.Clients > 0 && o.Seconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions opt;
  if (!ParseArgs(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: juxLoadGen (--service PATH | --port P [--pid PID]) [--clients N] "
                 "[--seconds S] [--fragment SHARE] [--seed N]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  pid_t spawned = 0;
  std::string logDir;
  if (!opt.Service.empty()) {
    opt.Port = FreePort();
    logDir = (std::filesystem::temp_directory_path() / ("juxLoadGen-" + std::to_string(getpid())))
                 .string();
    std::filesystem::create_directories(logDir);
    std::string portEnv = "JUX_ADMIN_PORT=" + std::to_string(opt.Port);
    std::string logEnv = "JUX_ADMIN_LOG_DIR=" + logDir;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "JUX_ADMIN_PORT=", 15) && std::strncmp(*e, "JUX_ADMIN_LOG_DIR=", 18))
        env.push_back(*e);
    env.push_back(portEnv.data());
    env.push_back(logEnv.data());
    env.push_back(nullptr);
    char* args[] = {opt.Service.data(), nullptr};
    if (posix_spawn(&spawned, opt.Service.c_str(), nullptr, nullptr, args, env.data()) != 0) {
      std::perror("spawn");
      return 2;
    }
    opt.Pid = spawned;
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {  // up to 10 s
      int fd = Connect(opt.Port);
      if (fd >= 0) {
        ::close(fd);
        up = true;
      } else {
        ::usleep(50000);
      }
    }
    if (!up) {
      std::fprintf(stderr, "service did not start listening on port %d\n", opt.Port);
      ::kill(spawned, SIGKILL);
      return 2;
    }
  }

  int ep = ::epoll_create1(EPOLL_CLOEXEC);
  std::vector<TClient> clients(static_cast<size_t>(opt.Clients));
  std::mt19937 rng(opt.Seed);
  for (int i = 0; i < opt.Clients; ++i) {
    TClient& c = clients[static_cast<size_t>(i)];
    c.Index = i;
    c.Name = "LG-" + std::to_string(i);
    c.Handle = 0x100000 + i;
    c.Modul = static_cast<uint8_t>(1 + i % 52);
    c.Version = static_cast<uint8_t>(1 + (i / 52) % 15);
    c.UniquePair = opt.Clients <= 52 * 15;
    c.Fd = Connect(opt.Port);
    if (c.Fd < 0) {
      std::fprintf(stderr, "connection %d failed: %s\n", i, std::strerror(errno));
      return 2;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = static_cast<uint32_t>(i);
    ::epoll_ctl(ep, EPOLL_CTL_ADD, c.Fd, &ev);
  }

  const auto start = Clock::now();
  const auto stopAt = start + std::chrono::duration<double>(opt.Seconds);
  for (auto& c : clients)
    SendBatch(c, rng, opt.FragmentShare);

  std::vector<epoll_event> events(1024);
  size_t done = 0;
  auto lastProgress = Clock::now();
  uint64_t lastRequests = 0;
  std::vector<uint8_t> buf(1 << 16);
  while (done < clients.size()) {
    bool moreToWrite = false;
    for (auto& c : clients) {
      if (!WriteOneChunk(c)) Fail(c, "send failed");
      moreToWrite |= !c.Chunks.empty();
    }
    // a fragment waiting for its turn must not wait for the poll's time-out
    int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), moreToWrite ? 0 : 100);
    for (int k = 0; k < n; ++k) {
      TClient& c = clients[events[static_cast<size_t>(k)].data.u32];
      for (;;) {
        ssize_t got = ::recv(c.Fd, buf.data(), buf.size(), 0);
        if (got > 0) {
          c.Assembler.Feed(std::span<const uint8_t>(buf.data(), static_cast<size_t>(got)));
          continue;
        }
        if (got == 0 && !c.Done) {
          Fail(c, "connection closed by the service");
          c.Done = true;
          ++done;
        }
        break;
      }
      HandleReplies(c);
      if (!c.Done && c.Pending.empty() && c.Chunks.empty()) {
        c.Step = (c.Step + 1) % kStepsPerRound;
        if (c.Step == 0 && Clock::now() >= stopAt) {
          c.Done = true;
          ++done;
        } else {
          SendBatch(c, rng, opt.FragmentShare);
        }
      }
    }
    if (gStats.Requests != lastRequests) {
      lastRequests = gStats.Requests;
      lastProgress = Clock::now();
    } else if (Clock::now() - lastProgress > std::chrono::seconds(10)) {
      for (auto& c : clients)
        if (!c.Done && !c.Pending.empty()) Fail(c, "no reply within 10 s");
      break;
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::string rss = opt.Pid ? ProcStatus(opt.Pid, "VmRSS:") : "?";
  std::string hwm = opt.Pid ? ProcStatus(opt.Pid, "VmHWM:") : "?";
  for (auto& c : clients)
    ::close(c.Fd);

  auto& lat = gStats.LatencyUs;
  std::sort(lat.begin(), lat.end());
  auto pct = [&](double p) {
    return lat.empty() ? 0.0
                       : lat[std::min(lat.size() - 1,
                                      static_cast<size_t>(p * static_cast<double>(lat.size())))];
  };
  std::printf("clients %d, %.1f s: %llu requests, %.0f req/s, latency p50 %.0f us, p99 %.0f us\n",
              opt.Clients, elapsed, static_cast<unsigned long long>(gStats.Requests),
              static_cast<double>(gStats.Requests) / elapsed, pct(0.50), pct(0.99));
  std::printf("service memory: VmRSS %s, VmHWM %s\n", rss.c_str(), hwm.c_str());
  std::printf("errors: %llu\n", static_cast<unsigned long long>(gStats.Errors));
  for (const auto& e : gStats.FirstErrors)
    std::printf("  %s\n", e.c_str());

  if (spawned) {
    ::kill(spawned, SIGTERM);
    int status = 0;
    ::waitpid(spawned, &status, 0);
    std::error_code ec;
    std::filesystem::remove_all(logDir, ec);
  }
  return gStats.Errors == 0 && gStats.Requests > 0 ? 0 : 1;
}
