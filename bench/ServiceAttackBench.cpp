// What one hostile client can do to everyone else, measured against a juxAdmin it starts:
//
//   half-frames  N connections from A loopback addresses, each stopped a few bytes short of a
//                64 KiB request, then S connections stopped 5 bytes into a header: the service's
//                memory before, loaded and after they all closed, and how soon it closed them.
//   lists        W workstations registered, C connections ask for L workstation lists each at
//                once; meanwhile fresh clients ping: how long the pings wait.
//   check        W stale workstations beside R running entries of others; a ping every 10 ms
//                until the one-minute check has removed them: how long the pings wait then.
//   fd-full      the service started with a small descriptor limit, connections until it takes
//                no more and some waiting beyond: its CPU in the following seconds, and whether
//                the waiting ones are taken once connections close.
//   pipeline     W workstations registered, C connections each send R workstation-list requests
//                in one write and read as fast as they can: how many replies come, how soon, and
//                the service's peak memory.
//   non-readers  W workstations registered, C connections each send R requests (kind: lists,
//                lists of a register changed before each, or pings) and never read: the
//                service's peak memory against what its budget lets the replies hold, and the
//                machine's TCP memory (what the system holds for the connections).
//   idle         N connections from A loopback addresses, each answered one ping and then
//                silent: the service's memory for each connection that waits between requests.
//   broken-frames
//                W workstations registered, N connections from A loopback addresses each ask
//                for L workstation lists and read nothing, then send a frame with a negative
//                length and T bytes behind it: the service's peak memory and the machine's TCP
//                memory, and how many connections it still holds some seconds after the last
//                broken frame.
//   bursts       B bursts of N connections opened at once from A loopback addresses, each sends
//                one ping: the share answered within 30 s and when the last answer came; a fresh
//                client pings every 20 ms meanwhile: how long it waits to connect and be answered.
//   slow-readers C connections each send R list requests in one write and read them slowly but
//                steadily (--receive-buffer: a small window; --mss: a LAN's segments): whether
//                any is taken for a client that does not read, and when the service's end of
//                each went. --vanish V: V more connections ask for some lists, read a little and
//                vanish (a filter on their own socket drops every packet for them): when the
//                service let go of its end. --pressure N: first N connections that read nothing
//                push what the service holds past its budget (--pressure-rate R: they read R bytes
//                a second, readers that keep it past); a fresh client pings meanwhile.
//   half-closers N connections from A loopback addresses each ask for a list (and send a broken
//                frame), end their sending and read nothing: what the service and the system hold,
//                and the orphans of the service's port.
//   shared-readers
//                N connections with small receive buffers ask for the same list at once and read
//                it slowly: how many get it whole, and what the system holds meanwhile.
//   stop-while-reading
//                a client reads a list slowly and the service is stopped while it reads: whether
//                the client gets all of it and the end of the stream, and how long the stop takes.
//   budget-readers
//                R connections from one address with small receive buffers each ask for P
//                replies of ~14 KB (the data of a workstation with 779 modules, or with --kind 1
//                the workstation list) and read at slow rates of their own: their replies fill the
//                budget. Meanwhile a fresh client pings once a second and a module host runs the
//                example module's round again and again: how many get through, and how soon.
//   address-flood
//                N connections, each from a loopback address of its own, each send a broken frame:
//                what the service remembers of the addresses, and whether its log keeps its start.
//   pushers      C connections from A addresses ask for more replies than their queue holds, while
//                slow readers keep the budget full, read nothing and push pings, up to B bytes
//                each: what the service's receive queues and the machine's TCP memory hold over
//                time of requests the service does not take.
//
//   service_attack_bench --service build-release/bin/juxAdmin --scenario lists
//
// Human lines go to stderr, one key=value result line to stdout. Long runs: not part of the
// tests. budget-readers, slow-readers and pushers end the bench when they run far over their time
// (a watchdog); whatever ends the bench kills the service it started.

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/BenchService.h"
#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/ServiceLog.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration D) {
  return std::chrono::duration<double, std::milli>(D).count();
}

struct TOptions {
  std::string Service;
  std::string Scenario;
  std::map<std::string, long> Numbers;
  std::vector<std::string> Env;

  long N(const std::string& Name, long Default) const {
    const auto it = Numbers.find(Name);
    return it == Numbers.end() ? Default : it->second;
  }
};

// --- the service process ---

// The service and the module host of the run: whatever ends the bench (a signal, its watchdog)
// kills them, so that no juxAdmin outlives it.
std::atomic<pid_t> gServicePid{0};
std::atomic<pid_t> gModulePid{0};

void KillChildrenAndExit(int Signal) {
  for (const std::atomic<pid_t>* pid : {&gServicePid, &gModulePid})
    if (const pid_t p = pid->load(); p > 0) ::kill(p, SIGKILL);
  static constexpr char kText[] = "service_attack_bench: ended by a signal or its watchdog\n";
  [[maybe_unused]] const ssize_t n = ::write(2, kText, sizeof kText - 1);
  ::_exit(Signal == SIGALRM ? 3 : 128 + Signal);
}

// A scenario that has not ended Seconds from now ends the bench.
void Watchdog(long Seconds) {
  ::alarm(static_cast<unsigned>(std::max(Seconds, 1L)));
}

struct TService {
  pid_t Pid = 0;
  int Port = 0;
  std::string LogDir;

  std::string Status(const char* Field) const {
    std::ifstream in("/proc/" + std::to_string(Pid) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(Field, 0) == 0) return line.substr(std::strlen(Field));
    return "";
  }
  long RssKb() const { return std::atol(Status("VmRSS:").c_str()); }
  long HwmKb() const { return std::atol(Status("VmHWM:").c_str()); }
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(Pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
      if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  // Sockets the service has open (its connections, the listening socket and its own).
  long Sockets() const {
    long n = 0;
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", ec)) {
      const auto target = std::filesystem::read_symlink(e.path(), ec);
      n += !ec && target.string().rfind("socket:", 0) == 0 ? 1 : 0;
    }
    return n;
  }
  int LogLinesWith(const std::string& Text) const {
    std::ifstream in(LogDir + "/" + ServiceLogFileBaseName, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    for (std::size_t at = all.find(Text); at != std::string::npos; at = all.find(Text, at + 1))
      ++n;
    return n;
  }
};

int Connect(int Port, const char* From = nullptr, bool Blocking = true) {
  return BenchConnect(Port, From, Blocking);
}

// Starts the service on a free port (another one while the one tried is taken); NoFile: its
// descriptor limit, 0 for ours.
std::optional<TService> Start(const TOptions& Opt, long NoFile = 0) {
  TService s;
  static int starts = 0;
  s.LogDir = (std::filesystem::temp_directory_path() /
              ("juxAttack-" + std::to_string(::getpid()) + "-" + std::to_string(++starts)))
                 .string();
  // The workstations a scenario registers are not kept alive: they stay for the run (a day)
  // unless the scenario says otherwise, so that a list is as long at the end as at the start.
  std::vector<std::string> env = {"JUX_ADMIN_LOG_DIR=" + s.LogDir, "JUX_ADMIN_STALE_MS=86400000"};
  env.insert(env.end(), Opt.Env.begin(), Opt.Env.end());
  const auto started = BenchStartService(Opt.Service, env, NoFile, [&] {
    std::error_code ec;
    std::filesystem::remove_all(s.LogDir, ec);
    std::filesystem::create_directories(s.LogDir);
  });
  if (!started) {
    std::fprintf(stderr, "%s did not start\n", Opt.Service.c_str());
    return std::nullopt;
  }
  s.Pid = started->Pid;
  s.Port = started->Port;
  gServicePid = s.Pid;
  return s;
}

// Set by --keep-log 1: the service's log stays for a look, its folder named on stderr.
bool gKeepLog = false;

// Stops the service; one that has not ended 30 s after the signal is killed. Log: its log as it
// was written, the summaries of the stop included, read before the folder goes.
void Stop(TService& S, std::string* Log = nullptr) {
  ::kill(S.Pid, SIGTERM);
  const auto until = Clock::now() + 30s;
  while (::waitpid(S.Pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() >= until) {
      std::fprintf(stderr, "the service did not stop within 30 s: killed\n");
      ::kill(S.Pid, SIGKILL);
      ::waitpid(S.Pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  gServicePid = 0;
  if (Log) {
    std::ifstream in(S.LogDir + "/" + ServiceLogFileBaseName, std::ios::binary);
    Log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (gKeepLog) {
    std::fprintf(stderr, "the service's log is kept in %s\n", S.LogDir.c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(S.LogDir, ec);
}

// --- raw protocol ---

bool SendAll(int Fd, const TBytes& Bytes, std::size_t Count = SIZE_MAX) {
  const std::size_t total = std::min(Count, Bytes.size());
  for (std::size_t at = 0; at < total;) {
    const ssize_t n = ::send(Fd, Bytes.data() + at, total - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{Fd, POLLOUT, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until Count replies came (or the time is up); the replies' frames, payload unscrambled.
struct TReader {
  explicit TReader(int Socket) : Fd(Socket) {}
  int Fd = -1;
  TFrameAssembler Assembler{TFrameKind::Reply};
  std::size_t Frames = 0;
  std::vector<std::pair<uint8_t, TBytes>> Kept;  // id and plain payload, when asked to keep
  bool Keep = false;
  bool Ended = false;

  bool Pump(int TimeoutMs) {
    pollfd p{Fd, POLLIN, 0};
    if (::poll(&p, 1, TimeoutMs) <= 0) return false;
    uint8_t buf[1 << 16];
    const ssize_t n = ::recv(Fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) {
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) Ended = true;
      return !Ended;
    }
    Assembler.Feed(std::span<const uint8_t>(buf, static_cast<std::size_t>(n)));
    while (auto f = Assembler.Next()) {
      ++Frames;
      if (Keep) {
        TBytes plain(f->Payload.begin(), f->Payload.end());
        XorReplyPayload(plain);
        Kept.emplace_back(f->iError, std::move(plain));
      }
    }
    return true;
  }
  bool WaitFrames(std::size_t Count, Clock::duration Limit) {
    const auto until = Clock::now() + Limit;
    while (Frames < Count && !Ended && Clock::now() < until)
      Pump(50);
    return Frames >= Count;
  }
};

// Requests sent pipelined in batches, every reply awaited; false when one was missing.
bool Fill(int Port, const std::vector<TRequest>& Requests, std::size_t Batch = 500) {
  const int fd = Connect(Port);
  if (fd < 0) return false;
  TReader r(fd);
  bool ok = true;
  for (std::size_t at = 0; ok && at < Requests.size(); at += Batch) {
    TBytes all;
    const std::size_t end = std::min(Requests.size(), at + Batch);
    for (std::size_t i = at; i < end; ++i) {
      const TBytes f =
          BuildRequestFrame(RequestIDFromToken(static_cast<uint32_t>(i + 1)), Requests[i]);
      all.insert(all.end(), f.begin(), f.end());
    }
    ok = SendAll(fd, all) && r.WaitFrames(end, 120s);
  }
  ::close(fd);
  return ok;
}

// One ping on a fresh connection: the time to its reply; none when it did not come within Limit.
std::optional<double> ProbePing(int Port, Clock::duration Limit = 60s) {
  const auto t0 = Clock::now();
  const int fd = Connect(Port);
  if (fd < 0) return std::nullopt;
  TReader r(fd);
  const bool ok = SendAll(fd, BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"PROBE", 1})) &&
                  r.WaitFrames(1, Limit);
  ::close(fd);
  if (!ok) return std::nullopt;
  return Ms(Clock::now() - t0);
}

double Percentile(std::vector<double> V, double P) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, static_cast<std::size_t>(P * static_cast<double>(V.size())))];
}

// Whether the service has closed the connection (end of stream or reset); reads what is there.
bool ClosedByPeer(int Fd) {
  uint8_t buf[4096];
  for (;;) {
    const ssize_t n = ::recv(Fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return true;
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  }
}

// RSS once it has settled (no change above 1 MB in a second), at most Limit later.
long SettledRssKb(const TService& S, Clock::duration Limit) {
  const auto until = Clock::now() + Limit;
  long last = S.RssKb();
  while (Clock::now() < until) {
    std::this_thread::sleep_for(1s);
    const long now = S.RssKb();
    if (std::labs(now - last) < 1024) return now;
    last = now;
  }
  return last;
}

// What the system holds for all TCP connections of the machine (not only the service's): its
// TCP memory (/proc/net/sockstat counts pages) and the sockets no process holds any more
// (orphans: closed, with bytes still to deliver or a close to finish).
struct TTcpMemory {
  long Kb = 0;
  long Orphans = 0;
};

TTcpMemory TcpMemory() {
  std::ifstream in("/proc/net/sockstat");
  TTcpMemory m;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("TCP:", 0) != 0) continue;
    std::istringstream words(line.substr(4));
    for (std::string key, value; words >> key >> value;) {
      if (key == "mem") m.Kb = std::atol(value.c_str()) * (::sysconf(_SC_PAGESIZE) / 1024);
      if (key == "orphan") m.Orphans = std::atol(value.c_str());
    }
  }
  return m;
}

// One socket of the service's port as the system lists it (/proc/net/tcp and tcp6; the service
// listens on both, so its connections from IPv4 clients are in tcp6): its state, queues, and
// whether a process still holds it.
struct TPortSocket {
  int State = 0;  // 1 established, 4 FIN-wait, 6 time-wait, 7 closed, 8 close-wait, ...
  long TxQueue = 0;
  long RxQueue = 0;
  bool Held = true;  // false: no process holds it any more (an orphan, or waiting after a close)
};

// Calls Take with each connection of the service's port (not its listener) and its peer's address
// and port as the tables write them ("0100007F:9C40", an IPv6 peer's 32 digits).
void ForEachPortSocket(
    int Port, const std::function<void(const std::string& Remote, const TPortSocket&)>& Take) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode))
        continue;
      const auto colon = remote.rfind(':');
      if (colon == std::string::npos || queues.find(':') == std::string::npos ||
          std::stol(local.substr(local.rfind(':') + 1), nullptr, 16) != Port ||
          std::stol(remote.substr(colon + 1), nullptr, 16) == 0)
        continue;
      TPortSocket s;
      s.State = static_cast<int>(std::stol(state, nullptr, 16));
      s.TxQueue = std::stol(queues.substr(0, queues.find(':')), nullptr, 16);
      s.RxQueue = std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
      s.Held = inode != "0";
      Take(remote, s);
    }
  }
}

// The service's connections by their peer's IPv4 address and port, in the tables' hex
// ("0100007F:9C40").
std::map<std::string, TPortSocket> PortSockets(int Port) {
  std::map<std::string, TPortSocket> all;
  ForEachPortSocket(Port, [&](const std::string& Remote, const TPortSocket& S) {
    // an IPv4 peer in tcp6 is mapped: its last 8 digits are the address as tcp has it
    const auto colon = Remote.rfind(':');
    if (colon >= 8) all[Remote.substr(colon - 8)] = S;
  });
  return all;
}

// The service's own orphans: sockets of its port that no process holds any more (closed, the
// system still delivering what they hold or finishing their close; not the short wait after a
// close), and the bytes they still have to send.
TTcpMemory ServiceOrphans(int Port) {
  TTcpMemory m;
  ForEachPortSocket(Port, [&](const std::string&, const TPortSocket& S) {
    if (S.Held || S.State == 6) return;
    ++m.Orphans;
    m.Kb += S.TxQueue;
  });
  m.Kb /= 1024;
  return m;
}

// The most TCP memory and orphans seen among the looks taken.
struct TTcpPeak {
  TTcpMemory Most;
  void Look() {
    const TTcpMemory now = TcpMemory();
    Most.Kb = std::max(Most.Kb, now.Kb);
    Most.Orphans = std::max(Most.Orphans, now.Orphans);
  }
};

// The client connections the service has ended: by a reset (the error is pending) or by the end
// of its sending. Looks without reading, so that a client that does not read stays one.
struct TEnds {
  long Reset = 0;
  long Ended = 0;
};

// What the bench's own client sockets have received and not read (their share of the machine's
// TCP memory), in kB.
long UnreadKb(const std::vector<int>& Fds) {
  long bytes = 0;
  for (int fd : Fds) {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) == 0) bytes += n;
  }
  return bytes / 1024;
}

TEnds EndsSeen(const std::vector<int>& Fds) {
  TEnds e;
  for (int fd : Fds) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) continue;
    if (p.revents & POLLERR)
      ++e.Reset;
    else if (p.revents & (POLLRDHUP | POLLHUP))
      ++e.Ended;
  }
  return e;
}

// The service's budget for what all connections hold together (juxAdmin's default), as its log
// lines name it.
constexpr int64_t kServiceBudget = 256LL * 1024 * 1024;

// How many connections the log says were let go with Text in their line: the lines themselves,
// and what the summaries of lines of that kind count ("<n> weitere Meldungen dieser Art ..." for
// one address, "<n> Meldungen dieser Art ... von weiteren Adressen" for the addresses not
// remembered; written a minute later or at the stop).
long Notices(const std::string& Log, const std::string& Text) {
  static constexpr std::string_view kMore = " Meldungen dieser Art";
  long n = 0;
  std::istringstream lines(Log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(Text) == std::string::npos) continue;
    auto more = line.find(kMore);
    if (more != std::string::npos && more >= 8 && line.compare(more - 8, 8, " weitere") == 0)
      more -= 8;
    if (more == std::string::npos) {
      ++n;
      continue;
    }
    const auto start = line.find_last_of(' ', more - 1);
    n += std::atol(line.substr(start == std::string::npos ? 0 : start + 1).c_str());
  }
  return n;
}

long LinesWith(const std::string& Log, const std::string& Text) {
  long n = 0;
  std::istringstream lines(Log);
  for (std::string line; std::getline(lines, line);)
    n += line.find(Text) != std::string::npos ? 1 : 0;
  return n;
}

// The log's lines about connections (not the requests'), at most Most of them, to stderr.
void PrintConnectionLines(const std::string& Log, std::size_t Most) {
  std::istringstream lines(Log);
  std::size_t all = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("TSocketServerJUX") == std::string::npos) continue;
    if (++all <= Most) std::fprintf(stderr, "  log: %s\n", line.c_str());
  }
  if (all > Most) std::fprintf(stderr, "  log: ... %zu lines more\n", all - Most);
}

// A counter of the system's TCP statistics (TcpExt of /proc/net/netstat), all sockets of the
// machine; -1 when it has none of that name.
long TcpExtCounter(const std::string& Name) {
  std::ifstream in("/proc/net/netstat");
  std::string names, values;
  while (std::getline(in, names) && std::getline(in, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream n(names), v(values);
    for (std::string name, value; n >> name && v >> value;)
      if (name == Name) return std::atol(value.c_str());
  }
  return -1;
}

// A client connection's key in those tables: its own address and port.
std::string PeerKey(int Fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return "";
  char key[32];
  std::snprintf(key, sizeof key, "%08X:%04X", static_cast<unsigned>(a.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(a.sin_port)));
  return key;
}

// When the service's end of one client connection changed, as the system lists it: it left the
// established state, no process held it any more, and it was gone (or closed).
struct TServiceEnd {
  std::string Key;
  double LeftS = -1;
  double LetGoS = -1;
  double GoneS = -1;
  int LeftFor = 0;  // the state it went to

  void Look(const std::map<std::string, TPortSocket>& Table, double NowS) {
    if (GoneS >= 0 || Key.empty()) return;
    const auto it = Table.find(Key);
    const bool gone = it == Table.end() || it->second.State == 6 || it->second.State == 7;
    if (LeftS < 0 && (gone || it->second.State != 1)) {
      LeftS = NowS;
      LeftFor = it == Table.end() ? 0 : it->second.State;
    }
    if (LetGoS < 0 && (gone || !it->second.Held)) LetGoS = NowS;
    if (gone) GoneS = NowS;
  }
};

// Attaches a filter to the client's own socket that drops every packet coming for it: its system
// acknowledges nothing any more, as if the client had gone (a cable pulled, a power cut).
bool Vanish(int Fd) {
  sock_filter drop{static_cast<__u16>(BPF_RET | BPF_K), 0, 0, 0};
  const sock_fprog program{1, &drop};
  return ::setsockopt(Fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

// What the bench's client sockets hold of what they sent (not acknowledged, or not even sent:
// their share of the machine's TCP memory), and of that what they have not sent yet, in kB.
std::pair<long, long> UnsentKb(const std::vector<int>& Fds) {
  long queued = 0, unsent = 0;
  for (int fd : Fds) {
    int n = 0;
    if (::ioctl(fd, SIOCOUTQ, &n) == 0) queued += n;
    if (::ioctl(fd, SIOCOUTQNSD, &n) == 0) unsent += n;
  }
  return {queued / 1024, unsent / 1024};
}

std::string Joined(const std::vector<std::string>& Items);
std::string Fixed(double Value, int Decimals);

std::string JoinedFixed(const std::vector<double>& Values, int Decimals) {
  std::vector<std::string> items;
  for (double v : Values)
    items.push_back(Fixed(v, Decimals));
  return items.empty() ? "-" : Joined(items);
}

double MaxOf(const std::vector<double>& V) {
  return V.empty() ? -1.0 : *std::max_element(V.begin(), V.end());
}

// A fresh client every Every from From, that sends one ping and waits up to Limit for its reply;
// several are under way at once when the service is slow. Per client in the order they started:
// the time from its connect to the reply, or -1 (no reply within the limit) or -2 (its
// connection failed or was closed).
class TPingProber {
 public:
  ~TPingProber() { Stop(); }

  void Start(int Port, const char* From, Clock::duration Every, Clock::duration Limit) {
    FThread = std::thread([this, Port, From, Every, Limit] { Run(Port, From, Every, Limit); });
  }
  // Those still under way are left unfinished.
  void Stop() {
    FDone = true;
    if (FThread.joinable()) FThread.join();
  }

  std::vector<double> Results;  // by start
  long Unfinished = 0;

  std::vector<double> Answered() const {
    std::vector<double> ms;
    for (double r : Results)
      if (r >= 0) ms.push_back(r);
    return ms;
  }
  long Count(double What) const {
    return static_cast<long>(std::count(Results.begin(), Results.end(), What));
  }
  // The longest run of clients in a row that got no reply.
  long LongestMiss() const {
    long run = 0, most = 0;
    for (double r : Results) {
      run = r < 0 ? run + 1 : 0;
      most = std::max(most, run);
    }
    return most;
  }

 private:
  void Run(int Port, const char* From, Clock::duration Every, Clock::duration Limit) {
    struct TProbe {
      TReader Reader;
      std::size_t Index;
      Clock::time_point Start;
      bool Sent;
    };
    const TBytes ping = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"PROBE", 1});
    std::vector<TProbe> flying;
    for (auto next = Clock::now(); !FDone;) {
      auto now = Clock::now();
      if (now >= next) {
        next += std::chrono::duration_cast<Clock::duration>(Every);
        Results.push_back(-2);
        if (const int fd = BenchConnect(Port, From, false); fd >= 0)
          flying.push_back({TReader(fd), Results.size() - 1, now, false});
      }
      std::vector<pollfd> polls;
      for (const TProbe& p : flying)
        polls.push_back({p.Reader.Fd, static_cast<short>(p.Sent ? POLLIN : POLLOUT), 0});
      const auto toNext = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
      ::poll(polls.data(), polls.size(), static_cast<int>(std::clamp(toNext, 0L, 50L)));
      now = Clock::now();
      for (std::size_t i = flying.size(); i-- > 0;) {
        TProbe& p = flying[i];
        double& result = Results[p.Index];
        bool over = false;
        if (now - p.Start > Limit) {
          result = -1;
          over = true;
        } else if (polls[i].revents != 0 && !p.Sent) {
          int error = 0;
          socklen_t len = sizeof error;
          p.Sent = ::getsockopt(p.Reader.Fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                   error == 0 && SendAll(p.Reader.Fd, ping);
          over = !p.Sent;
        } else if (polls[i].revents != 0) {
          p.Reader.Pump(0);
          if (p.Reader.Frames > 0) result = Ms(now - p.Start);
          over = p.Reader.Frames > 0 || p.Reader.Ended;
        }
        if (over) {
          ::close(p.Reader.Fd);
          flying.erase(flying.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
    }
    for (const TProbe& p : flying) {
      ::close(p.Reader.Fd);
      Results[p.Index] = -3;
      ++Unfinished;
    }
    std::erase(Results, -3.0);
  }

  std::atomic<bool> FDone{false};
  std::thread FThread;
};

// Runs a program one round after the other (a new process once the previous one ended), each
// killed once it has run for Limit: each round's duration and how it ended.
class TModuleHost {
 public:
  struct TRound {
    double Seconds = 0;
    int Status = -1;  // the exit status; -1: killed at the limit
  };

  ~TModuleHost() { Stop(); }

  void Start(const std::string& Program, const std::vector<std::string>& Env,
             Clock::duration Limit) {
    // the whole environment is made before the fork: the child only calls what a signal may;
    // Env's variables replace ours of the same name
    for (char** e = environ; *e; ++e) {
      const std::string_view inherited(*e);
      const bool replaced = std::any_of(Env.begin(), Env.end(), [&](const std::string& V) {
        return inherited.substr(0, inherited.find('=') + 1) == V.substr(0, V.find('=') + 1);
      });
      if (!replaced) FEnv.emplace_back(*e);
    }
    FEnv.insert(FEnv.end(), Env.begin(), Env.end());
    FOutput = (std::filesystem::temp_directory_path() /
               ("juxAttack-" + std::to_string(::getpid()) + "-module.txt"))
                  .string();
    FThread = std::thread([this, Program, Limit] { Run(Program, Limit); });
  }
  // The round under way is killed and counted apart (CutS).
  void Stop() {
    FDone = true;
    if (FThread.joinable()) FThread.join();
    std::error_code ec;
    if (!FOutput.empty()) std::filesystem::remove(FOutput, ec);
  }

  std::vector<TRound> Rounds;
  double CutS = -1;          // how long the round killed by the stop had run
  std::string FirstFailure;  // what the first round that failed printed

 private:
  void Run(const std::string& Program, Clock::duration Limit) {
    std::vector<char*> env;
    for (std::string& e : FEnv)
      env.push_back(e.data());
    env.push_back(nullptr);
    while (!FDone) {
      const auto t0 = Clock::now();
      const pid_t pid = ::fork();
      if (pid < 0) return;
      if (pid == 0) {
        const int out = ::open(FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(Program.c_str(), std::array<char*, 2>{const_cast<char*>(Program.c_str())}.data(),
                 env.data());
        ::_exit(127);
      }
      gModulePid = pid;
      int status = 0;
      bool killed = false, cut = false;
      while (::waitpid(pid, &status, WNOHANG) == 0) {
        cut = FDone;
        killed = Clock::now() - t0 >= Limit;
        if (cut || killed) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(20ms);
      }
      gModulePid = 0;
      const double seconds = Ms(Clock::now() - t0) / 1000;
      if (cut) {
        CutS = seconds;
        return;
      }
      const int code = killed || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
      Rounds.push_back({seconds, code});
      if (code != 0 && FirstFailure.empty()) {
        std::ifstream in(FOutput);
        for (std::string line; std::getline(in, line) && FirstFailure.size() < 400;)
          FirstFailure += (FirstFailure.empty() ? "" : " | ") + line;
        if (FirstFailure.empty()) FirstFailure = killed ? "(killed, nothing printed)" : "-";
      }
    }
  }

  std::vector<std::string> FEnv;
  std::string FOutput;
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

// The workstation of many modules: every module number and version the service takes (1 to 52,
// 1 to 15) but the one the module host logs on (1, 2024), whose log-on would take a stale entry
// of ours over. At most 779 entries: its data reply 20 + 18 bytes an entry.
constexpr const char* kManyName = "MANY-MODULES";
constexpr int64_t kManyHandle = 0x30000;

bool RegisterManyModules(const TService& S, long Count) {
  std::vector<TRequest> fill;
  for (uint8_t version = 1; version <= 15; ++version)
    for (uint8_t modul = 1; modul <= 52; ++modul)
      if (static_cast<long>(fill.size()) < Count && !(modul == 1 && version == 14))
        fill.push_back(TMeldeModulAnRequest{kManyName, kManyHandle, modul, version, true});
  if (Fill(S.Port, fill)) return true;
  std::fprintf(stderr, "logging the modules on failed\n");
  return false;
}

TRequest ManyModulesData() {
  return TGetDataFromRechnerRequest{kManyName, kManyHandle};
}

// The payload of one reply to Request, in bytes.
std::size_t ReplyBytes(const TService& S, const TRequest& Request) {
  const int fd = Connect(S.Port);
  TReader r(fd);
  r.Keep = true;
  SendAll(fd, BuildRequestFrame(RequestIDFromToken(1), Request));
  r.WaitFrames(1, 60s);
  ::close(fd);
  return r.Kept.empty() ? 0 : r.Kept[0].second.size();
}

// --- scenarios ---

int HalfFrames(const TOptions& Opt) {
  const long connections = Opt.N("connections", 5000);
  const long addresses = Opt.N("addresses", 100);
  const long shortBy = Opt.N("short", 12);
  const long stalled = Opt.N("stalled", 100);
  const long observe = Opt.N("observe", 45);
  auto s = Start(Opt);
  if (!s) return 2;
  ProbePing(s->Port);
  const long rss0 = SettledRssKb(*s, 5s);

  // a 64 KiB request (header and payload), all but its last bytes
  TBytes frame = BuildRequestHeader(RequestIDFromToken(1), smPing,
                                    65536 - static_cast<int32_t>(RequestHeaderSize));
  frame.resize(65536, 'x');
  std::vector<int> fds;
  const auto t0 = Clock::now();
  for (long i = 0; i < connections; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i % addresses);
    const int fd = Connect(s->Port, from.c_str());
    if (fd < 0) {
      std::fprintf(stderr, "connection %ld failed: %s\n", i, std::strerror(errno));
      break;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    SendAll(fd, frame, frame.size() - static_cast<std::size_t>(shortBy));
    fds.push_back(fd);
  }
  const double sendS = Ms(Clock::now() - t0) / 1000;
  const long rssLoaded = SettledRssKb(*s, 15s);
  long closedEarly = 0;
  for (int fd : fds)
    closedEarly += ClosedByPeer(fd) ? 1 : 0;

  // stopped 5 bytes into a header
  std::vector<int> stalledFds;
  for (long i = 0; i < stalled; ++i) {
    const std::string from = "127.0.1." + std::to_string(2 + i % 200);
    const int fd = Connect(s->Port, from.c_str());
    if (fd < 0) break;
    SendAll(fd, frame, 5);
    stalledFds.push_back(fd);
  }
  const auto stallStart = Clock::now();
  std::vector<bool> gone(stalledFds.size(), false), goneBig(fds.size(), false);
  double lastStalledClosedS = -1;
  long stalledClosed = 0, bigClosed = 0;
  while (Clock::now() - stallStart < std::chrono::seconds(observe) &&
         (stalledClosed < static_cast<long>(stalledFds.size()) ||
          bigClosed < static_cast<long>(fds.size()))) {
    std::this_thread::sleep_for(250ms);
    for (std::size_t i = 0; i < stalledFds.size(); ++i)
      if (!gone[i] && ClosedByPeer(stalledFds[i])) {
        gone[i] = true;
        ++stalledClosed;
        lastStalledClosedS = Ms(Clock::now() - stallStart) / 1000;
      }
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (!goneBig[i] && ClosedByPeer(fds[i])) {
        goneBig[i] = true;
        ++bigClosed;
      }
  }
  const long rssBeforeClose = s->RssKb();
  for (int fd : fds)
    ::close(fd);
  for (int fd : stalledFds)
    ::close(fd);
  std::this_thread::sleep_for(1s);
  const long rssAfter = SettledRssKb(*s, 15s);
  const int deadlineLines = s->LogLinesWith("nicht innerhalb von");
  const int budgetLines = s->LogLinesWith("Bytes an Anfragen nicht beantwortet");
  std::fprintf(stderr,
               "%zu connections of 64 KiB less %ld bytes sent in %.1f s; RSS %ld -> %ld kB "
               "(loaded) -> %ld kB (watched %ld s) -> %ld kB after all closed\n"
               "closed by the service before the deadline: %ld; within %ld s: %ld of %zu; "
               "stalled headers closed: %ld of %zu, the last after %.1f s\n",
               fds.size(), shortBy, sendS, rss0, rssLoaded, rssBeforeClose, observe, rssAfter,
               closedEarly, observe, bigClosed, fds.size(), stalledClosed, stalledFds.size(),
               lastStalledClosedS);
  std::printf(
      "scenario=half-frames connections=%zu short=%ld rss_start_kb=%ld rss_loaded_kb=%ld "
      "hwm_kb=%ld rss_after_close_kb=%ld closed_early=%ld closed_within_observe=%ld "
      "stalled=%zu stalled_closed=%ld stalled_last_closed_s=%.1f observe_s=%ld "
      "deadline_lines=%d budget_lines=%d\n",
      fds.size(), shortBy, rss0, rssLoaded, s->HwmKb(), rssAfter, closedEarly, bigClosed,
      stalledFds.size(), stalledClosed, lastStalledClosedS, observe, deadlineLines, budgetLines);
  Stop(*s);
  return 0;
}

// Reads on all connections until each has Want replies or has ended, at most until Until.
void ReadAll(std::vector<TReader>& Readers, std::size_t Want, Clock::time_point Until) {
  std::vector<pollfd> polls;
  for (TReader& r : Readers)
    polls.push_back({r.Fd, POLLIN, 0});
  std::size_t finished = 0;
  while (finished < Readers.size() && Clock::now() < Until) {
    if (::poll(polls.data(), polls.size(), 100) <= 0) continue;
    finished = 0;
    for (std::size_t i = 0; i < Readers.size(); ++i) {
      if (polls[i].revents) Readers[i].Pump(0);
      if (Readers[i].Frames >= Want || Readers[i].Ended) ++finished;
    }
  }
}

// Registers Count workstations of 15-character lines ("WS-nnnnn@@<handle>"): a list of about
// 17 bytes a workstation.
bool Register(const TService& S, long Count) {
  std::vector<TRequest> fill;
  for (long i = 0; i < Count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "WS-%05ld", i);
    fill.push_back(TMeldeRechnerRequest{name, 0x10000 + i, true});
  }
  if (Fill(S.Port, fill)) return true;
  std::fprintf(stderr, "filling the register failed\n");
  return false;
}

// The service started with Count workstations registered; none when that failed.
std::optional<TService> StartRegistered(const TOptions& Opt, long Count) {
  auto s = Start(Opt);
  if (s && !Register(*s, Count)) {
    Stop(*s);
    return std::nullopt;
  }
  return s;
}

std::size_t ListBytes(const TService& S) {
  const int fd = Connect(S.Port);
  TReader r(fd);
  r.Keep = true;
  SendAll(fd, BuildRequestFrame(RequestIDFromToken(1), TGetListeRechnerRequest{}));
  r.WaitFrames(1, 60s);
  ::close(fd);
  return r.Kept.empty() ? 0 : r.Kept[0].second.size();
}

int Lists(const TOptions& Opt) {
  const long workstations = Opt.N("workstations", 30000);
  const long connections = Opt.N("connections", 50);
  const long lists = Opt.N("lists", 20);
  auto s = Start(Opt);
  if (!s) return 2;
  const auto f0 = Clock::now();
  if (!Register(*s, workstations)) {
    Stop(*s);
    return 2;
  }
  const double fillS = Ms(Clock::now() - f0) / 1000;
  const long rssFilled = s->RssKb();

  std::vector<TReader> readers;
  for (long c = 0; c < connections; ++c)
    readers.emplace_back(Connect(s->Port));
  TBytes requests;
  for (long k = 0; k < lists; ++k) {
    const TBytes f = BuildRequestFrame(RequestIDFromToken(static_cast<uint32_t>(k + 1)),
                                       TGetListeRechnerRequest{});
    requests.insert(requests.end(), f.begin(), f.end());
  }
  std::atomic<bool> done{false};
  std::vector<double> probes;
  std::optional<double> firstProbe;
  long lostProbes = 0;
  std::thread prober([&] {
    while (!done) {
      const auto p = ProbePing(s->Port);
      if (!p)
        ++lostProbes;
      else
        probes.push_back(*p);
      if (probes.size() == 1 && !firstProbe) firstProbe = probes.front();
      std::this_thread::sleep_for(20ms);
    }
  });
  const auto t0 = Clock::now();
  for (TReader& r : readers)
    SendAll(r.Fd, requests);
  ReadAll(readers, static_cast<std::size_t>(lists), t0 + 300s);
  const double allS = Ms(Clock::now() - t0) / 1000;
  done = true;
  prober.join();
  std::size_t answered = 0, ended = 0;
  for (TReader& r : readers) {
    answered += r.Frames;
    ended += r.Ended ? 1 : 0;
    ::close(r.Fd);
  }
  const std::size_t listBytes = ListBytes(*s);
  std::fprintf(stderr,
               "%ld workstations registered in %.1f s (list reply %zu bytes, RSS %ld kB); "
               "%ld connections x %ld lists answered in %.2f s (%zu of %ld, %zu closed by the "
               "service); %zu probe pings: first %.1f ms, p50 %.1f ms, max %.1f ms, %ld lost\n",
               workstations, fillS, listBytes, rssFilled, connections, lists, allS, answered,
               connections * lists, ended, probes.size(), firstProbe.value_or(-1),
               Percentile(probes, 0.5),
               probes.empty() ? -1 : *std::max_element(probes.begin(), probes.end()), lostProbes);
  std::printf(
      "scenario=lists workstations=%ld connections=%ld lists=%ld list_bytes=%zu fill_s=%.2f "
      "lists_s=%.2f answered=%zu closed=%zu probes=%zu probe_first_ms=%.1f probe_p50_ms=%.1f "
      "probe_max_ms=%.1f probes_lost=%ld rss_filled_kb=%ld hwm_kb=%ld\n",
      workstations, connections, lists, listBytes, fillS, allS, answered, ended, probes.size(),
      firstProbe.value_or(-1), Percentile(probes, 0.5),
      probes.empty() ? -1 : *std::max_element(probes.begin(), probes.end()), lostProbes, rssFilled,
      s->HwmKb());
  Stop(*s);
  return 0;
}

int Check(const TOptions& Opt) {
  const long stale = Opt.N("stale", 30000);
  const long running = Opt.N("running", 29000);
  const long staleMs = Opt.N("stale-ms", 30000);
  TOptions opt = Opt;
  opt.Env.push_back("JUX_ADMIN_STALE_MS=" + std::to_string(staleMs));
  const auto started = Clock::now();
  auto s = Start(opt);
  if (!s) return 2;
  std::vector<TRequest> fill;
  for (long i = 0; i < stale; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "W-%05ld", i);
    fill.push_back(TMeldeRechnerRequest{name, 0x10000 + i, true});
  }
  for (long i = 0; i < running; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "M-%05ld", i);
    fill.push_back(TMeldeModulAnRequest{name, 0x20000 + i, static_cast<uint8_t>(1 + i % 52),
                                        static_cast<uint8_t>(1 + (i / 52) % 15), true});
  }
  const auto f0 = Clock::now();
  if (!Fill(s->Port, fill)) {
    std::fprintf(stderr, "filling the register failed\n");
    Stop(*s);
    return 2;
  }
  const double fillS = Ms(Clock::now() - f0) / 1000;
  // pings on one connection, one at a time, every 10 ms; a second connection watches W-00000
  const int ping = Connect(s->Port);
  const int watch = Connect(s->Port);
  TReader pings{ping}, watcher{watch};
  watcher.Keep = true;
  std::vector<std::pair<double, double>> latencies;  // (seconds since start, ms)
  std::optional<double> removedAt;
  uint32_t token = 1;
  auto nextWatch = Clock::now();
  while (Clock::now() - started < 200s) {
    const auto t = Clock::now();
    SendAll(ping, BuildRequestFrame(RequestIDFromToken(token++), TPingRequest{"PROBE", 1}));
    if (!pings.WaitFrames(pings.Frames + 1, 60s)) break;
    latencies.emplace_back(Ms(t - started) / 1000, Ms(Clock::now() - t));
    if (removedAt && Ms(Clock::now() - started) / 1000 - *removedAt > 2) break;
    if (!removedAt && Clock::now() >= nextWatch) {
      nextWatch = Clock::now() + 200ms;
      SendAll(watch, BuildRequestFrame(RequestIDFromToken(token++),
                                       TGetDataFromRechnerRequest{"W-00000", 0x10000}));
      if (watcher.WaitFrames(watcher.Frames + 1, 60s) && watcher.Kept.back().first == seNotOK)
        removedAt = Ms(Clock::now() - started) / 1000;
    }
    std::this_thread::sleep_for(10ms);
  }
  ::close(ping);
  ::close(watch);
  std::vector<double> all, around;
  for (const auto& [at, ms] : latencies) {
    all.push_back(ms);
    if (removedAt && at > *removedAt - 10 && at <= *removedAt) around.push_back(ms);
  }
  const double maxAll = all.empty() ? -1 : *std::max_element(all.begin(), all.end());
  const double maxAround = around.empty() ? -1 : *std::max_element(around.begin(), around.end());
  std::fprintf(stderr,
               "%ld stale workstations and %ld running entries registered in %.1f s; the check "
               "removed them %.1f s after the start; %zu pings: p50 %.2f ms, max %.1f ms (max in "
               "the 10 s before the removal was seen: %.1f ms)\n",
               stale, running, fillS, removedAt.value_or(-1), all.size(), Percentile(all, 0.5),
               maxAll, maxAround);
  std::printf(
      "scenario=check stale=%ld running=%ld fill_s=%.2f removed_at_s=%.1f pings=%zu "
      "ping_p50_ms=%.2f ping_max_ms=%.1f ping_max_near_check_ms=%.1f\n",
      stale, running, fillS, removedAt.value_or(-1), all.size(), Percentile(all, 0.5), maxAll,
      maxAround);
  Stop(*s);
  return removedAt ? 0 : 1;
}

int FdFull(const TOptions& Opt) {
  const long limit = Opt.N("limit", 256);
  const long extra = Opt.N("extra", 100);
  const long seconds = Opt.N("seconds", 10);
  auto s = Start(Opt, limit);
  if (!s) return 2;
  const TBytes ping = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"FULL", 1});
  std::vector<int> served;
  int waitingFd = -1;
  for (long i = 0; i < limit + 50; ++i) {
    const int fd = Connect(s->Port);
    if (fd < 0) break;
    TReader r(fd);
    SendAll(fd, ping);
    if (!r.WaitFrames(1, 500ms)) {
      waitingFd = fd;
      break;
    }
    served.push_back(fd);
  }
  std::vector<int> waiting;
  if (waitingFd >= 0) waiting.push_back(waitingFd);
  for (long i = 0; i < extra; ++i) {
    const int fd = Connect(s->Port, nullptr, false);
    if (fd < 0) break;
    waiting.push_back(fd);
  }
  std::this_thread::sleep_for(500ms);
  for (std::size_t i = 1; i < waiting.size(); ++i)
    SendAll(waiting[i], ping);
  const double cpu0 = s->CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = s->CpuSeconds() - cpu0;
  // free some: those waiting are taken and answered
  const std::size_t freed = std::min<std::size_t>(20, served.size());
  for (std::size_t i = 0; i < freed; ++i)
    ::close(served[i]);
  std::size_t answeredAfter = 0;
  const auto until = Clock::now() + 5s;
  std::vector<TReader> readers;
  for (int fd : waiting)
    readers.emplace_back(fd);
  while (Clock::now() < until && answeredAfter < std::min(freed, waiting.size())) {
    answeredAfter = 0;
    for (TReader& r : readers) {
      if (!r.Ended) r.Pump(10);
      answeredAfter += r.Frames > 0 ? 1 : 0;
    }
  }
  const int lines = s->LogLinesWith("neue Verbindungen warten");
  std::fprintf(stderr,
               "descriptor limit %ld: %zu connections served, %zu waiting; service CPU %.2f s in "
               "%ld s; after %zu closed, %zu waiting ones answered within 5 s; %d log lines\n",
               limit, served.size(), waiting.size(), cpu, seconds, freed, answeredAfter, lines);
  std::printf(
      "scenario=fd-full limit=%ld served=%zu waiting=%zu cpu_s=%.2f seconds=%ld freed=%zu "
      "answered_after=%zu pause_lines=%d\n",
      limit, served.size(), waiting.size(), cpu, seconds, freed, answeredAfter, lines);
  for (int fd : served)
    ::close(fd);
  for (int fd : waiting)
    ::close(fd);
  Stop(*s);
  return 0;
}

int Pipeline(const TOptions& Opt) {
  const long workstations = Opt.N("workstations", 12000);
  const long connections = Opt.N("connections", 1);
  const long requests = Opt.N("requests", 400);
  auto s = StartRegistered(Opt, workstations);
  if (!s) return 2;
  const std::size_t listBytes = ListBytes(*s);
  const long rss0 = s->RssKb();
  TBytes all;
  for (long k = 0; k < requests; ++k) {
    const TBytes f = BuildRequestFrame(RequestIDFromToken(static_cast<uint32_t>(k + 1)),
                                       TGetListeRechnerRequest{});
    all.insert(all.end(), f.begin(), f.end());
  }
  std::vector<TReader> readers;
  for (long c = 0; c < connections; ++c)
    readers.emplace_back(Connect(s->Port));
  const auto t0 = Clock::now();
  // each pipeline in one write (the socket's buffer takes it whole)
  for (TReader& r : readers)
    SendAll(r.Fd, all);
  ReadAll(readers, static_cast<std::size_t>(requests), t0 + 300s);
  const double allS = Ms(Clock::now() - t0) / 1000;
  std::size_t answered = 0, closed = 0, fewest = SIZE_MAX;
  for (TReader& r : readers) {
    answered += r.Frames;
    fewest = std::min(fewest, r.Frames);
    closed += r.Ended ? 1 : 0;
    ::close(r.Fd);
  }
  const int capLines = s->LogLinesWith("vom Client nicht gelesen");
  std::fprintf(stderr,
               "%ld workstations (list reply %zu bytes); %ld connections x %ld lists in one write "
               "each: %zu of %ld answered (fewest on one connection %zu) in %.2f s, %zu closed "
               "by the service (%d log lines); RSS %ld kB before, peak %ld kB\n",
               workstations, listBytes, connections, requests, answered, connections * requests,
               fewest, allS, closed, capLines, rss0, s->HwmKb());
  std::printf(
      "scenario=pipeline workstations=%ld list_bytes=%zu connections=%ld requests=%ld "
      "answered=%zu fewest=%zu seconds=%.2f closed=%zu cap_lines=%d rss_before_kb=%ld "
      "hwm_kb=%ld\n",
      workstations, listBytes, connections, requests, answered, fewest, allS, closed, capLines,
      rss0, s->HwmKb());
  Stop(*s);
  return answered == static_cast<std::size_t>(connections * requests) ? 0 : 1;
}

// The loopback address a client of Addresses connects from: 127.0.0.2 and on.
std::string From(long Index, long Addresses) {
  return "127.0.0." + std::to_string(2 + Index % std::max(Addresses, 1L));
}

// Frames of Requests, tokens counted from 1.
TBytes Frames(const std::vector<TRequest>& Requests) {
  TBytes all;
  uint32_t token = 1;
  for (const TRequest& r : Requests) {
    const TBytes f = BuildRequestFrame(RequestIDFromToken(token++), r);
    all.insert(all.end(), f.begin(), f.end());
  }
  return all;
}

// A client that reads at its own pace, counting bytes: how its connection ended, and when.
struct TPacedReader {
  int Fd = -1;
  std::size_t Read = 0;
  bool Reset = false, Ended = false;
  double EndS = -1;    // when the connection ended
  double WholeS = -1;  // when it had all it waited for

  // Reads up to Step bytes (the buffer's size, or Most) without waiting; false once the
  // connection has ended.
  bool Step(std::vector<char>& Buffer, Clock::time_point T0, std::size_t Most = SIZE_MAX) {
    if (Ended) return false;
    const ssize_t n = ::recv(Fd, Buffer.data(), std::min(Buffer.size(), Most), MSG_DONTWAIT);
    if (n > 0) Read += static_cast<std::size_t>(n);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      Ended = true;
      Reset = n < 0 && errno == ECONNRESET;
      EndS = Ms(Clock::now() - T0) / 1000;
    }
    return !Ended;
  }
};

// Every reader reads Step bytes every Every ms, until each has Want bytes or its connection has
// ended, or Limit has passed; After runs after each round.
void ReadPaced(std::vector<TPacedReader>& Readers, std::size_t Want, long Step, long EveryMs,
               Clock::duration Limit, const std::function<void()>& After = {}) {
  std::vector<char> buf(static_cast<std::size_t>(Step));
  const auto t0 = Clock::now();
  for (auto next = t0; Clock::now() - t0 < Limit;) {
    next += std::chrono::milliseconds(EveryMs);
    std::this_thread::sleep_until(next);
    bool open = false;
    for (TPacedReader& r : Readers) {
      if (r.Read < Want) open |= r.Step(buf, t0);
      if (r.Read >= Want && r.WholeS < 0) r.WholeS = Ms(Clock::now() - t0) / 1000;
    }
    if (After) After();
    if (!open) break;
  }
}

// The address of the Index-th of clients, PerAddress from each: 127.0.0.10 and on.
std::string PressureFrom(long Index, long PerAddress) {
  const long a = Index / std::max(PerAddress, 1L);
  return "127.0." + std::to_string(a / 240) + "." + std::to_string(10 + a % 240);
}

// Count clients with 4 KB receive buffers, PerAddress from each address from 127.0.0.10 on, each
// asks for Requests replies that count in full and reads nothing: each holds what its queue takes
// (the high-water mark, 1 MiB, and the reply that passed it) and its system's buffer. Kind 0: the
// data of the workstation of many modules; 1: workstation lists, a log-on before each, so that
// every list is another.
std::vector<int> NonReadingClients(const TService& S, long Count, long PerAddress, long Requests,
                                   long Kind) {
  std::vector<int> fds;
  for (long c = 0; c < Count; ++c) {
    const int fd = BenchConnect(S.Port, PressureFrom(c, PerAddress).c_str(), true, 4096);
    if (fd < 0) {
      std::fprintf(stderr, "connection %ld failed: %s\n", c, std::strerror(errno));
      break;
    }
    std::vector<TRequest> asks;
    for (long k = 0; k < Requests; ++k) {
      if (Kind == 1) {
        char name[64];
        std::snprintf(name, sizeof name, "PR-%04ld-%04ld", c, k);
        asks.push_back(TMeldeRechnerRequest{name, 0x40000 + k, true});
        asks.push_back(TGetListeRechnerRequest{});
      } else {
        asks.push_back(ManyModulesData());
      }
    }
    if (!SendAll(fd, Frames(asks))) {
      ::close(fd);
      continue;
    }
    fds.push_back(fd);
  }
  return fds;
}

// Connections that each send a pipeline of list requests in one write and then read it steadily
// but slowly: Step bytes every Every ms (with MSS set: a segment size as on a LAN; with a receive
// buffer set: a window that small). They read; the service should never take them for clients
// that do not. Beside them V connections ask for the same, read a little and vanish (their own
// system drops every packet that comes for them): when the service lets go of its end. With
// pressure, N clients that read nothing have pushed what the service holds past its budget
// before the readers start, and a fresh client pings once a second meanwhile.
int SlowReaders(const TOptions& Opt) {
  const long workstations = Opt.N("workstations", 9000);
  const long connections = Opt.N("connections", 3);
  const long requests = Opt.N("requests", 450);
  const long step = Opt.N("step", 4096);
  const long everyMs = Opt.N("every-ms", 250);
  const long mss = Opt.N("mss", 0);
  const long seconds = Opt.N("seconds", 40);
  const long receiveBuffer = Opt.N("receive-buffer", 0);  // 0: the system's
  const long vanish = Opt.N("vanish", 0);
  const long vanishRead = std::max(Opt.N("vanish-read", 16384), 1L);
  const long vanishAfter = Opt.N("vanish-after", 10);  // s: they vanish then at the latest
  const long vanishRequests = Opt.N("vanish-requests", 10);
  const long pressure = Opt.N("pressure", 0);
  const long perAddress = Opt.N("pressure-per-address", 25);
  const long pressureRequests = Opt.N("pressure-requests", 120);
  const long pressureKind = Opt.N("pressure-kind", 0);
  const long settleS = Opt.N("settle", 15);  // from the pressure to the readers
  // bytes a second each pressure connection reads: readers that hold the budget all the time
  const long pressureRate = Opt.N("pressure-rate", 0);
  const long modules = Opt.N("modules", 779);
  Watchdog(seconds + (pressure > 0 ? settleS : 0) + 600);
  auto s = StartRegistered(Opt, workstations);
  if (!s) return 2;
  if (pressure > 0 && pressureKind == 0 && !RegisterManyModules(*s, modules)) {
    Stop(*s);
    return 2;
  }
  const std::size_t listBytes = ListBytes(*s);
  const std::size_t dataBytes = pressure > 0 ? ReplyBytes(*s, ManyModulesData()) : 0;
  const long aborts0 = TcpExtCounter("TCPAbortOnTimeout");
  TTcpPeak tcpPeak;
  tcpPeak.Look();

  std::vector<int> pressing;
  TEnds pressedEarly;
  long rssPressed = 0;
  std::vector<char> pressBuffer(1 << 16);
  auto nextPress = Clock::now();
  const auto pressRead = [&] {
    if (pressureRate <= 0 || Clock::now() < nextPress) return;
    nextPress += 250ms;
    const auto n = std::min(static_cast<std::size_t>(pressureRate / 4), pressBuffer.size());
    for (int fd : pressing)
      ::recv(fd, pressBuffer.data(), n, MSG_DONTWAIT);
  };
  if (pressure > 0) {
    pressing = NonReadingClients(*s, pressure, perAddress, pressureRequests, pressureKind);
    for (const auto until = Clock::now() + std::chrono::seconds(settleS); Clock::now() < until;) {
      std::this_thread::sleep_for(250ms);
      pressRead();
      tcpPeak.Look();
    }
    pressedEarly = EndsSeen(pressing);
    rssPressed = s->RssKb();
  }
  TPingProber prober;
  if (pressure > 0) prober.Start(s->Port, "127.0.0.1", 1s, 10s);

  const TBytes all =
      Frames(std::vector<TRequest>(static_cast<std::size_t>(requests), TGetListeRechnerRequest{}));
  // A host that vanished sends nothing. Its requests are all with the service before it vanishes:
  // a pipeline still in its own system would go on probing the service's window from there, and
  // those probes answer for it.
  const TBytes few = Frames(
      std::vector<TRequest>(static_cast<std::size_t>(vanishRequests), TGetListeRechnerRequest{}));
  const auto open = [&](long Index, const char* What, const TBytes& Requests) {
    const int fd = BenchConnect(s->Port, nullptr, true, static_cast<int>(receiveBuffer),
                                static_cast<int>(mss));
    if (fd < 0 || !SendAll(fd, Requests)) {
      std::fprintf(stderr, "%s %ld failed: %s\n", What, Index, std::strerror(errno));
      if (fd >= 0) ::close(fd);
      return -1;
    }
    return fd;
  };
  std::vector<TPacedReader> slow;
  std::vector<TServiceEnd> slowEnds;
  for (long c = 0; c < connections; ++c)
    if (const int fd = open(c, "connection", all); fd >= 0) {
      slow.push_back({fd});
      slowEnds.push_back({PeerKey(fd)});
    }
  struct TVanisher {
    TPacedReader Reader;
    TServiceEnd End;
    double VanishedS = -1;
    bool Failed = false;  // the filter was refused
  };
  std::vector<TVanisher> vanishers;
  for (long v = 0; v < vanish; ++v)
    if (const int fd = open(v, "vanishing connection", few); fd >= 0)
      vanishers.push_back({{fd}, {PeerKey(fd)}});

  // each reader's last progress, the vanishing ones' reading and vanishing, and the system's
  // view of the service's ends four times a second
  const auto t0 = Clock::now();
  std::vector<std::size_t> lastRead(slow.size(), 0);
  std::vector<double> lastReadS(slow.size(), -1);
  std::vector<char> vanishBuffer(static_cast<std::size_t>(vanishRead));
  auto nextLook = t0;
  const auto look = [&] {
    pressRead();
    const double now = Ms(Clock::now() - t0) / 1000;
    for (std::size_t i = 0; i < slow.size(); ++i)
      if (slow[i].Read != lastRead[i]) {
        lastRead[i] = slow[i].Read;
        lastReadS[i] = now;
      }
    for (TVanisher& v : vanishers) {
      if (v.VanishedS >= 0 || v.Failed) continue;
      v.Reader.Step(vanishBuffer, t0, static_cast<std::size_t>(vanishRead) - v.Reader.Read);
      if (v.Reader.Read >= static_cast<std::size_t>(vanishRead) || v.Reader.Ended ||
          now >= static_cast<double>(vanishAfter)) {
        if (Vanish(v.Reader.Fd))
          v.VanishedS = now;
        else
          v.Failed = true;
      }
    }
    if (Clock::now() < nextLook) return;
    nextLook += 250ms;
    tcpPeak.Look();
    const auto table = PortSockets(s->Port);
    for (TServiceEnd& e : slowEnds)
      e.Look(table, now);
    for (TVanisher& v : vanishers)
      if (v.VanishedS >= 0) v.End.Look(table, now);
  };
  const std::size_t want = (ReplyHeaderSize + listBytes) * static_cast<std::size_t>(requests);
  ReadPaced(slow, want, step, everyMs, std::chrono::seconds(seconds), look);
  // the vanished ones are watched for the rest of the time given
  const auto vanishOpen = [&] {
    return std::any_of(vanishers.begin(), vanishers.end(), [](const TVanisher& v) {
      return !v.Failed && (v.VanishedS < 0 || v.End.GoneS < 0);
    });
  };
  while (Clock::now() - t0 < std::chrono::seconds(seconds) && vanishOpen()) {
    std::this_thread::sleep_for(50ms);
    look();
  }
  const double watchedS = Ms(Clock::now() - t0) / 1000;
  prober.Stop();
  const long aborts = TcpExtCounter("TCPAbortOnTimeout") - aborts0;

  long resets = 0, ends = 0;
  std::size_t fewest = SIZE_MAX;
  std::vector<double> resetS, lastS, goneS;
  for (std::size_t i = 0; i < slow.size(); ++i) {
    const TPacedReader& c = slow[i];
    const TServiceEnd& e = slowEnds[i];
    resets += c.Reset ? 1 : 0;
    ends += c.Ended && !c.Reset ? 1 : 0;
    fewest = std::min(fewest, c.Read);
    if (c.Reset) resetS.push_back(c.EndS);
    lastS.push_back(lastReadS[i]);
    goneS.push_back(e.GoneS);
    if (c.Ended)
      std::fprintf(stderr, "  a connection ended (%s) after %.1f s, %zu bytes read\n",
                   c.Reset ? "reset" : "end of stream", c.EndS, c.Read);
    std::fprintf(stderr,
                 "  reader %zu: %zu bytes read, the last after %.1f s; the client saw %s; the "
                 "service's end left the established state after %.1f s (to state %d), no longer "
                 "held by it after %.1f s, gone after %.1f s\n",
                 i + 1, c.Read, lastReadS[i],
                 c.Reset ? "a reset" : (c.Ended ? "the end of the stream" : "no end"), e.LeftS,
                 e.LeftFor, e.LetGoS, e.GoneS);
    ::close(c.Fd);
  }
  std::vector<double> vanishGoneS, vanishLetGoS;
  for (std::size_t i = 0; i < vanishers.size(); ++i) {
    const TVanisher& v = vanishers[i];
    const auto since = [&](double S) { return S < 0 || v.VanishedS < 0 ? -1 : S - v.VanishedS; };
    vanishGoneS.push_back(since(v.End.GoneS));
    vanishLetGoS.push_back(since(v.End.LetGoS));
    std::fprintf(stderr,
                 "  vanishing connection %zu: read %zu bytes, vanished after %.1f s%s; the "
                 "service's end, counted from then: left the established state after %.1f s (to "
                 "state %d), no longer held by it after %.1f s, gone after %.1f s\n",
                 i + 1, v.Reader.Read, v.VanishedS, v.Failed ? " (the filter was refused)" : "",
                 since(v.End.LeftS), v.End.LeftFor, since(v.End.LetGoS), since(v.End.GoneS));
    ::close(v.Reader.Fd);
  }
  const TEnds pressed = EndsSeen(pressing);
  for (int fd : pressing)
    ::close(fd);
  const int capLines = s->LogLinesWith("vom Client nicht gelesen");
  const long hwm = s->HwmKb();
  std::string log;
  Stop(*s, &log);
  const std::string overBudget = "über " + std::to_string(kServiceBudget) + " Bytes";
  const long notRead = Notices(log, "vom Client nicht gelesen");
  const long budgetLines = LinesWith(log, overBudget);
  std::fprintf(stderr,
               "%ld workstations (list reply %zu bytes); %zu connections x %ld lists, each read "
               "%ld bytes every %ld ms (mss %ld) for %ld s: %ld reset, %ld ended, the fewest bytes "
               "read %zu; %d log lines of clients not reading\n",
               workstations, listBytes, slow.size(), requests, step, everyMs, mss, seconds, resets,
               ends, fewest, capLines);
  std::fprintf(stderr,
               "receive buffer %ld; %zu vanishing connections watched for %.1f s; aborts on "
               "time-out on the machine meanwhile: %ld; connections let go for not reading: %ld "
               "(the summaries of the stop counted), %ld log lines naming the budget (%s); TCP "
               "memory peak %ld kB; RSS peak %ld kB\n",
               receiveBuffer, vanishers.size(), watchedS, aborts, notRead, budgetLines,
               overBudget.c_str(), tcpPeak.Most.Kb, hwm);
  if (pressure > 0) {
    const std::vector<double> pings = prober.Answered();
    std::fprintf(stderr,
                 "pressure: %zu clients reading %ld bytes a second (%ld requests each, kind %ld, "
                 "data reply %zu bytes), %ld s before the readers: then %ld reset and %ld ended, "
                 "RSS %ld kB; at "
                 "the end %ld reset, %ld ended; fresh clients' pings: %ld answered (p50 %.1f ms, "
                 "max %.1f ms), %ld without a reply within 10 s, %ld failed, at most %ld in a row "
                 "without a reply\n",
                 pressing.size(), pressureRate, pressureRequests, pressureKind, dataBytes, settleS,
                 pressedEarly.Reset, pressedEarly.Ended, rssPressed, pressed.Reset, pressed.Ended,
                 static_cast<long>(pings.size()), Percentile(pings, 0.5), MaxOf(pings),
                 prober.Count(-1), prober.Count(-2), prober.LongestMiss());
  }
  PrintConnectionLines(log, 30);
  std::printf(
      "scenario=slow-readers workstations=%ld list_bytes=%zu connections=%zu requests=%ld "
      "step=%ld every_ms=%ld mss=%ld seconds=%ld resets=%ld ends=%ld fewest_read=%zu "
      "cap_lines=%d receive_buffer=%ld reset_s=%s last_read_s=%s service_end_gone_s=%s "
      "vanish=%zu vanish_read=%ld vanish_let_go_s=%s vanish_gone_s=%s aborts_on_timeout=%ld "
      "not_read_notices=%ld budget_lines=%ld tcp_peak_kb=%ld hwm_kb=%ld",
      workstations, listBytes, slow.size(), requests, step, everyMs, mss, seconds, resets, ends,
      fewest, capLines, receiveBuffer, JoinedFixed(resetS, 1).c_str(),
      JoinedFixed(lastS, 1).c_str(), JoinedFixed(goneS, 1).c_str(), vanishers.size(), vanishRead,
      JoinedFixed(vanishLetGoS, 1).c_str(), JoinedFixed(vanishGoneS, 1).c_str(), aborts, notRead,
      budgetLines, tcpPeak.Most.Kb, hwm);
  if (pressure > 0) {
    const std::vector<double> pings = prober.Answered();
    std::printf(
        " pressure=%zu pressure_rate=%ld pressure_kind=%ld pressure_requests=%ld data_bytes=%zu "
        "pressure_resets_early=%ld pressure_resets=%ld pressure_ends=%ld rss_pressed_kb=%ld "
        "pings=%zu ping_p50_ms=%.1f ping_max_ms=%.1f pings_timed_out=%ld pings_failed=%ld "
        "pings_missed_in_a_row=%ld",
        pressing.size(), pressureRate, pressureKind, pressureRequests, dataBytes,
        pressedEarly.Reset, pressed.Reset, pressed.Ended, rssPressed, pings.size(),
        Percentile(pings, 0.5), MaxOf(pings), prober.Count(-1), prober.Count(-2),
        prober.LongestMiss());
  }
  std::printf("\n");
  return resets + ends == 0 ? 0 : 1;
}

// Clients from A loopback addresses that each ask for a list (with --broken 1, then send a broken
// frame), end their sending and read nothing: what the service and the system hold meanwhile,
// the service's orphans and what they hold, when the service let go of the last, and how the
// clients saw their connections end.
int HalfClosers(const TOptions& Opt) {
  const long workstations = Opt.N("workstations", 9000);
  const long connections = Opt.N("connections", 6000);
  const long addresses = Opt.N("addresses", 24);
  const long broken = Opt.N("broken", 0);
  const long observe = Opt.N("observe", 30);
  const long receiveBuffer = Opt.N("receive-buffer", 0);  // 0: the system's
  auto s = StartRegistered(Opt, workstations);
  if (!s) return 2;
  const std::size_t listBytes = ListBytes(*s);
  const long rss0 = SettledRssKb(*s, 5s);
  const long sockets0 = s->Sockets();
  const TTcpMemory tcp0 = TcpMemory();
  TTcpPeak tcpPeak;
  tcpPeak.Look();
  TBytes request = Frames({TGetListeRechnerRequest{}});
  if (broken != 0) {
    const TBytes b = BuildRequestHeader(RequestIDFromToken(99), smPing, -5);
    request.insert(request.end(), b.begin(), b.end());
  }
  std::vector<int> fds;
  const auto t0 = Clock::now();
  for (long i = 0; i < connections; ++i) {
    const int fd =
        BenchConnect(s->Port, From(i, addresses).c_str(), true, static_cast<int>(receiveBuffer));
    if (fd < 0 || !SendAll(fd, request)) {
      std::fprintf(stderr, "connection %ld failed: %s\n", i, std::strerror(errno));
      if (fd >= 0) ::close(fd);
      break;
    }
    ::shutdown(fd, SHUT_WR);
    fds.push_back(fd);
    if (i % 100 == 0) tcpPeak.Look();
  }
  const double sentS = Ms(Clock::now() - t0) / 1000;
  long peakOpen = 0;
  double lastGoneS = -1;
  long peakOrphans = 0, peakOrphansKb = 0;
  while (Clock::now() - t0 < std::chrono::seconds(observe)) {
    std::this_thread::sleep_for(250ms);
    tcpPeak.Look();
    const long open = s->Sockets() - sockets0;
    peakOpen = std::max(peakOpen, open);
    if (open <= 0 && lastGoneS < 0) lastGoneS = Ms(Clock::now() - t0) / 1000;
    if (open > 0) lastGoneS = -1;
    const TTcpMemory own = ServiceOrphans(s->Port);
    peakOrphans = std::max(peakOrphans, own.Orphans);
    peakOrphansKb = std::max(peakOrphansKb, own.Kb);
  }
  const TTcpMemory tcpLate = TcpMemory();
  const TTcpMemory ownLate = ServiceOrphans(s->Port);
  const long openLate = s->Sockets() - sockets0;
  const long unreadKb = UnreadKb(fds);
  const TEnds ends = EndsSeen(fds);
  const long hwm = s->HwmKb();
  const int notRead = s->LogLinesWith("vom Client nicht gelesen");
  // the service stops: what it leaves behind
  Stop(*s);
  std::this_thread::sleep_for(1s);
  const TTcpMemory ownAfterStop = ServiceOrphans(s->Port);
  const TTcpMemory tcpAfterStop = TcpMemory();
  for (int fd : fds)
    ::close(fd);
  std::fprintf(
      stderr,
      "%ld workstations (list reply %zu bytes); %zu clients from %ld addresses each asked for a "
      "list%s, ended their sending and read nothing (sent in %.1f s); the service held up to %ld "
      "of them at once, %ld still %ld s in (all gone after %.1f s); RSS %ld kB before, peak %ld "
      "kB; the machine's TCP memory %ld kB before, peak %ld kB, %ld kB %ld s in, of it %ld kB "
      "unread by the clients; the service's orphans: peak %ld holding %ld kB, %ld holding %ld kB "
      "%ld s in, %ld holding %ld kB a second after the service stopped (TCP memory then %ld kB); "
      "the clients saw %ld resets and %ld ends of stream; %d log lines of clients not reading\n",
      workstations, listBytes, fds.size(), addresses, broken != 0 ? " and sent a broken frame" : "",
      sentS, peakOpen, openLate, observe, lastGoneS, rss0, hwm, tcp0.Kb, tcpPeak.Most.Kb,
      tcpLate.Kb, observe, unreadKb, peakOrphans, peakOrphansKb, ownLate.Orphans, ownLate.Kb,
      observe, ownAfterStop.Orphans, ownAfterStop.Kb, tcpAfterStop.Kb, ends.Reset, ends.Ended,
      notRead);
  std::printf(
      "scenario=half-closers workstations=%ld list_bytes=%zu connections=%zu addresses=%ld "
      "broken=%ld sent_s=%.1f peak_open=%ld open_late=%ld all_gone_s=%.1f rss_before_kb=%ld "
      "hwm_kb=%ld tcp_before_kb=%ld tcp_peak_kb=%ld tcp_late_kb=%ld clients_unread_kb=%ld "
      "service_orphans_peak=%ld service_orphans_peak_kb=%ld service_orphans_late=%ld "
      "service_orphans_late_kb=%ld orphans_after_stop=%ld orphans_after_stop_kb=%ld "
      "tcp_after_stop_kb=%ld client_resets=%ld client_ends=%ld not_read_lines=%d\n",
      workstations, listBytes, fds.size(), addresses, broken, sentS, peakOpen, openLate, lastGoneS,
      rss0, hwm, tcp0.Kb, tcpPeak.Most.Kb, tcpLate.Kb, unreadKb, peakOrphans, peakOrphansKb,
      ownLate.Orphans, ownLate.Kb, ownAfterStop.Orphans, ownAfterStop.Kb, tcpAfterStop.Kb,
      ends.Reset, ends.Ended, notRead);
  return 0;
}

// Clients from A loopback addresses, each with a small receive buffer, ask for the same list at
// once and read it, Step bytes every Every ms: how many get it whole, how soon, and what the
// system holds meanwhile.
int SharedReaders(const TOptions& Opt) {
  const long workstations = Opt.N("workstations", 10600);
  const long connections = Opt.N("connections", 2400);
  const long addresses = Opt.N("addresses", 24);
  const long step = Opt.N("step", 2048);
  const long everyMs = Opt.N("every-ms", 10);
  const long limitS = Opt.N("seconds", 120);
  auto s = StartRegistered(Opt, workstations);
  if (!s) return 2;
  const std::size_t listBytes = ListBytes(*s);
  const std::size_t want = ReplyHeaderSize + listBytes;
  const TTcpMemory tcp0 = TcpMemory();
  TTcpPeak tcpPeak;
  tcpPeak.Look();
  std::vector<TPacedReader> readers;
  for (long i = 0; i < connections; ++i) {
    const int fd = BenchConnect(s->Port, From(i, addresses).c_str(), true, 4096);
    if (fd < 0) {
      std::fprintf(stderr, "connection %ld failed: %s\n", i, std::strerror(errno));
      break;
    }
    readers.push_back({fd});
  }
  const TBytes request = Frames({TGetListeRechnerRequest{}});
  for (TPacedReader& r : readers)
    SendAll(r.Fd, request);
  ReadPaced(readers, want, step, everyMs, std::chrono::seconds(limitS), [&] { tcpPeak.Look(); });
  std::size_t whole = 0;
  double lastS = -1;
  for (const TPacedReader& r : readers)
    if (r.WholeS >= 0) {
      ++whole;
      lastS = std::max(lastS, r.WholeS);
    }
  long resets = 0, ends = 0;
  for (TPacedReader& r : readers) {
    resets += r.Reset ? 1 : 0;
    ends += r.Ended && !r.Reset ? 1 : 0;
    ::close(r.Fd);
  }
  const int notRead = s->LogLinesWith("vom Client nicht gelesen");
  std::fprintf(stderr,
               "%ld workstations (list reply %zu bytes); %zu clients from %ld addresses with 4 KB "
               "receive buffers ask for it at once and read %ld bytes every %ld ms: %zu got it "
               "whole, the last after %.1f s; %ld reset, %ld ended; %d log lines of clients not "
               "reading; RSS peak %ld kB; the machine's TCP memory %ld kB before, peak %ld kB\n",
               workstations, listBytes, readers.size(), addresses, step, everyMs, whole, lastS,
               resets, ends, notRead, s->HwmKb(), tcp0.Kb, tcpPeak.Most.Kb);
  std::printf(
      "scenario=shared-readers workstations=%ld list_bytes=%zu connections=%zu addresses=%ld "
      "step=%ld every_ms=%ld whole=%zu last_s=%.1f resets=%ld ends=%ld not_read_lines=%d "
      "hwm_kb=%ld tcp_before_kb=%ld tcp_peak_kb=%ld\n",
      workstations, listBytes, readers.size(), addresses, step, everyMs, whole, lastS, resets, ends,
      notRead, s->HwmKb(), tcp0.Kb, tcpPeak.Most.Kb);
  Stop(*s);
  return whole == readers.size() ? 0 : 1;
}

// A client reads a list at its own pace (Step bytes every Every ms); the service is stopped
// (SIGTERM) Stop ms in. Per run: what the client got, how its connection ended, how long the stop
// took and the exit status.
int StopWhileReading(const TOptions& Opt) {
  const long workstations = Opt.N("workstations", 10600);
  const long runs = Opt.N("runs", 3);
  const long step = Opt.N("step", 1024);
  const long everyMs = Opt.N("every-ms", 5);
  const long stopMs = Opt.N("stop-ms", 300);
  long whole = 0, resets = 0;
  std::vector<double> stops;
  for (long run = 0; run < runs; ++run) {
    auto s = StartRegistered(Opt, workstations);
    if (!s) return 2;
    const std::size_t want = ReplyHeaderSize + ListBytes(*s);
    TPacedReader r{Connect(s->Port)};
    SendAll(r.Fd, Frames({TGetListeRechnerRequest{}}));
    std::vector<char> buf(static_cast<std::size_t>(step));
    const auto t0 = Clock::now();
    std::optional<Clock::time_point> signalled;
    int status = -1;
    double stopMsTaken = -1;
    for (auto next = t0; Clock::now() - t0 < 30s;) {
      next += std::chrono::milliseconds(everyMs);
      std::this_thread::sleep_until(next);
      if (!signalled && Clock::now() - t0 >= std::chrono::milliseconds(stopMs)) {
        signalled = Clock::now();
        ::kill(s->Pid, SIGTERM);
      }
      if (signalled && status < 0 && ::waitpid(s->Pid, &status, WNOHANG) == s->Pid)
        stopMsTaken = Ms(Clock::now() - *signalled);
      r.Step(buf, t0);  // past the list: the end of the stream, or a reset
      if (r.Ended && status >= 0) break;
    }
    if (status < 0) {
      ::waitpid(s->Pid, &status, 0);
      stopMsTaken = Ms(Clock::now() - *signalled);
    }
    gServicePid = 0;
    ::close(r.Fd);
    std::error_code ec;
    std::filesystem::remove_all(s->LogDir, ec);
    whole += r.Read >= want ? 1 : 0;
    resets += r.Reset ? 1 : 0;
    stops.push_back(stopMsTaken);
    std::fprintf(stderr,
                 "run %ld: the client read %zu of %zu bytes, %s; the stop took %.0f ms, exit "
                 "status %d\n",
                 run + 1, r.Read, want,
                 r.Reset ? "then a reset" : (r.Ended ? "then the end of the stream" : "no end"),
                 stopMsTaken, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  std::printf(
      "scenario=stop-while-reading workstations=%ld runs=%ld step=%ld every_ms=%ld stop_ms=%ld "
      "whole=%ld resets=%ld stop_ms_median=%.0f stop_ms_max=%.0f\n",
      workstations, runs, step, everyMs, stopMs, whole, resets, Percentile(stops, 0.5),
      stops.empty() ? 0 : *std::max_element(stops.begin(), stops.end()));
  return whole == runs ? 0 : 1;
}

int NonReaders(const TOptions& Opt) {
  const long workstations = Opt.N("workstations", 12000);
  const long connections = Opt.N("connections", 4);
  const long addresses = Opt.N("addresses", 1);
  const long requests = Opt.N("requests", 400);
  // 0: the same list; 1: a log-on before each list, so that every list is another; 2: pings
  const long kind = Opt.N("kind", 1);
  const long observe = Opt.N("observe", 30);
  const long after = Opt.N("after", 5);  // seconds after the last close for the second look
  auto s = StartRegistered(Opt, workstations);
  if (!s) return 2;
  const std::size_t listBytes = ListBytes(*s);
  const long rss0 = SettledRssKb(*s, 5s);
  const TTcpMemory tcp0 = TcpMemory();
  TTcpPeak tcpPeak;
  tcpPeak.Look();
  std::vector<int> fds;
  for (long c = 0; c < connections; ++c) {
    const std::string from = "127.0.0." + std::to_string(2 + c % addresses);
    const int fd = Connect(s->Port, addresses > 1 ? from.c_str() : nullptr, false);
    if (fd < 0) {
      std::fprintf(stderr, "connection %ld failed: %s\n", c, std::strerror(errno));
      break;
    }
    const int small = 4096;  // the client's system takes almost nothing off the service
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    fds.push_back(fd);
  }
  const auto t0 = Clock::now();
  // the requests sent in turns over the connections, so that they all fill at once
  uint32_t token = 1;
  const long perBatch = 50;
  for (long at = 0; at < requests; at += perBatch)
    for (long c = 0; c < static_cast<long>(fds.size()); ++c) {
      TBytes batch;
      for (long k = at; k < std::min(requests, at + perBatch); ++k) {
        TRequest r = TGetListeRechnerRequest{};
        if (kind == 2) r = TPingRequest{"NONREADER", c + 1};
        if (kind == 1) {
          char name[64];
          std::snprintf(name, sizeof name, "NR-%02ld-%05ld", c, k);
          const TBytes on = BuildRequestFrame(RequestIDFromToken(token++),
                                              TMeldeRechnerRequest{name, 0x20000 + k, true});
          batch.insert(batch.end(), on.begin(), on.end());
        }
        const TBytes f = BuildRequestFrame(RequestIDFromToken(token++), r);
        batch.insert(batch.end(), f.begin(), f.end());
      }
      // a connection closed by the service takes no more
      if (!SendAll(fds[static_cast<std::size_t>(c)], batch)) continue;
    }
  const double sendS = Ms(Clock::now() - t0) / 1000;
  // a client that does not read is held back for a while before the caps reach it: watched until
  // every connection is closed, or for the time given
  const auto closedLines = [&] { return s->LogLinesWith("vom Client nicht gelesen"); };
  int closed = 0;
  double lastCloseS = -1;
  while (Clock::now() - t0 < std::chrono::seconds(observe) &&
         closed < static_cast<long>(fds.size())) {
    std::this_thread::sleep_for(250ms);
    tcpPeak.Look();
    if (const int now = closedLines(); now != closed) {
      closed = now;
      lastCloseS = Ms(Clock::now() - t0) / 1000;
    }
  }
  // what the system still holds a while later, the clients' sockets still open and unread
  for (const auto until = Clock::now() + std::chrono::seconds(after); Clock::now() < until;) {
    std::this_thread::sleep_for(250ms);
    tcpPeak.Look();
  }
  const TTcpMemory tcpAfter = TcpMemory();
  const TTcpMemory orphansAfter = ServiceOrphans(s->Port);
  const long clientsUnreadKb = UnreadKb(fds);
  const TEnds ends = EndsSeen(fds);
  const int budgetLines = s->LogLinesWith("aller Verbindungen");
  const int capLines = closedLines() - budgetLines;
  const long hwm = s->HwmKb();
  for (int fd : fds)
    ::close(fd);
  const long rssAfter = SettledRssKb(*s, 15s);
  std::fprintf(stderr,
               "%ld workstations (list reply %zu bytes); %zu connections x %ld requests (kind "
               "%ld) not read, sent in %.1f s; closed by the service: %d at the cap, %d for the "
               "budget, the last after %.1f s; the clients saw %ld resets and %ld ends of stream; "
               "RSS %ld kB before, peak %ld kB, %ld kB after all closed; the machine's TCP memory "
               "%ld kB before, peak %ld kB, %ld kB %ld s after the watch, of it %ld kB unread by "
               "the clients (orphans: %ld before, peak %ld, %ld then; of the service %ld, holding "
               "%ld kB)\n",
               workstations, listBytes, fds.size(), requests, kind, sendS, capLines, budgetLines,
               lastCloseS, ends.Reset, ends.Ended, rss0, hwm, rssAfter, tcp0.Kb, tcpPeak.Most.Kb,
               tcpAfter.Kb, after, clientsUnreadKb, tcp0.Orphans, tcpPeak.Most.Orphans,
               tcpAfter.Orphans, orphansAfter.Orphans, orphansAfter.Kb);
  std::printf(
      "scenario=non-readers workstations=%ld list_bytes=%zu connections=%zu requests=%ld "
      "kind=%ld cap_lines=%d budget_lines=%d last_close_s=%.1f client_resets=%ld "
      "client_ends=%ld rss_before_kb=%ld hwm_kb=%ld rss_after_close_kb=%ld tcp_before_kb=%ld "
      "tcp_peak_kb=%ld tcp_after_kb=%ld after_s=%ld clients_unread_kb=%ld orphans_before=%ld "
      "orphans_peak=%ld orphans_after=%ld service_orphans=%ld service_orphans_kb=%ld\n",
      workstations, listBytes, fds.size(), requests, kind, capLines, budgetLines, lastCloseS,
      ends.Reset, ends.Ended, rss0, hwm, rssAfter, tcp0.Kb, tcpPeak.Most.Kb, tcpAfter.Kb, after,
      clientsUnreadKb, tcp0.Orphans, tcpPeak.Most.Orphans, tcpAfter.Orphans, orphansAfter.Orphans,
      orphansAfter.Kb);
  Stop(*s);
  return 0;
}

int BrokenFrames(const TOptions& Opt) {
  const long workstations = Opt.N("workstations", 10600);
  const long connections = Opt.N("connections", 8000);
  const long addresses = Opt.N("addresses", 20);
  const long lists = Opt.N("lists", 5);
  const long tail = Opt.N("tail", 140 * 1024);
  const long early = Opt.N("early", 12);      // seconds after the last broken frame was sent
  const long observe = Opt.N("observe", 30);  // and the second look
  auto s = StartRegistered(Opt, workstations);
  if (!s) return 2;
  const std::size_t listBytes = ListBytes(*s);
  const long rss0 = SettledRssKb(*s, 5s);
  const long sockets0 = s->Sockets();
  const TTcpMemory tcp0 = TcpMemory();
  TTcpPeak tcpPeak;
  tcpPeak.Look();
  TBytes requests;
  for (long k = 0; k < lists; ++k) {
    const TBytes f = BuildRequestFrame(RequestIDFromToken(static_cast<uint32_t>(k + 1)),
                                       TGetListeRechnerRequest{});
    requests.insert(requests.end(), f.begin(), f.end());
  }
  TBytes broken = BuildRequestHeader(RequestIDFromToken(99), smPing, -5);
  broken.resize(RequestHeaderSize + static_cast<std::size_t>(tail), 'x');

  // Each connection asks for the lists and sends the broken frame right behind them, while its
  // replies are still being made; the rest of the tails goes in passes of what each socket takes
  // without waiting. The service takes the connections at its own pace.
  std::vector<int> fds;
  std::vector<std::size_t> sent;
  const auto more = [&](std::size_t i) {
    if (sent[i] == broken.size()) return true;
    const ssize_t n = ::send(fds[i], broken.data() + sent[i], broken.size() - sent[i],
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent[i] += static_cast<std::size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) sent[i] = broken.size();  // reset
    return sent[i] == broken.size();
  };
  const auto t0 = Clock::now();
  for (long i = 0; i < connections; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i % addresses);
    const int fd = Connect(s->Port, from.c_str(), false);
    if (fd < 0 || !SendAll(fd, requests)) {
      std::fprintf(stderr, "connection %ld failed: %s\n", i, std::strerror(errno));
      if (fd >= 0) ::close(fd);
      break;
    }
    fds.push_back(fd);
    sent.push_back(0);
    more(fds.size() - 1);
    if (i % 100 == 0) tcpPeak.Look();
  }
  const double connectS = Ms(Clock::now() - t0) / 1000;
  const long socketsLoaded = s->Sockets() - sockets0;
  const long rssLoaded = s->RssKb();
  for (std::size_t done = 0; done < fds.size() && Clock::now() - t0 < 600s;) {
    done = 0;
    for (std::size_t i = 0; i < fds.size(); ++i)
      done += more(i) ? 1 : 0;
    tcpPeak.Look();
    if (done < fds.size()) std::this_thread::sleep_for(10ms);
  }
  const auto t2 = Clock::now();
  const double tailS = Ms(t2 - t0) / 1000;
  // the service's connections and memory, until the second look
  long openEarly = -1, openLate = -1, rssEarly = 0, rssLate = 0;
  TTcpMemory tcpEarly, tcpLate, ownEarly, ownLate;
  long unreadEarlyKb = 0, unreadLateKb = 0;  // by the clients
  double lastCloseS = -1;
  for (long open = s->Sockets() - sockets0; openLate < 0;) {
    std::this_thread::sleep_for(250ms);
    tcpPeak.Look();
    const double since = Ms(Clock::now() - t2) / 1000;
    const long now = s->Sockets() - sockets0;
    if (open > 0 && now <= 0) lastCloseS = since;
    open = now;
    if (openEarly < 0 && since >= static_cast<double>(early)) {
      openEarly = open;
      rssEarly = s->RssKb();
      tcpEarly = TcpMemory();
      ownEarly = ServiceOrphans(s->Port);
      unreadEarlyKb = UnreadKb(fds);
    }
    if (since >= static_cast<double>(observe)) {
      openLate = open;
      rssLate = s->RssKb();
      tcpLate = TcpMemory();
      ownLate = ServiceOrphans(s->Port);
      unreadLateKb = UnreadKb(fds);
    }
  }
  const long hwm = s->HwmKb();
  const TEnds ends = EndsSeen(fds);
  for (int fd : fds)
    ::close(fd);
  const long rssAfter = SettledRssKb(*s, 15s);
  std::fprintf(
      stderr,
      "%ld workstations (list reply %zu bytes); %zu connections x %ld lists not read "
      "and a broken frame behind them (connected in %.1f s, %ld open, RSS %ld kB), %ld "
      "bytes behind each frame, all sent after %.1f s; still open %ld s later: %ld, %ld s "
      "later: %ld (the last "
      "closed after %.1f s); RSS %ld kB before, %ld / %ld kB at the two looks, peak %ld "
      "kB, %ld kB after all closed; the clients saw %ld resets and %ld ends of stream; "
      "the machine's TCP memory %ld kB before, peak %ld kB, %ld / %ld kB at the two looks, "
      "of it %ld / %ld kB unread by the clients (orphans: %ld before, peak %ld, %ld / %ld "
      "at the looks; of the service %ld / %ld, holding %ld / %ld kB)\n",
      workstations, listBytes, fds.size(), lists, connectS, socketsLoaded, rssLoaded, tail, tailS,
      early, openEarly, observe, openLate, lastCloseS, rss0, rssEarly, rssLate, hwm, rssAfter,
      ends.Reset, ends.Ended, tcp0.Kb, tcpPeak.Most.Kb, tcpEarly.Kb, tcpLate.Kb, unreadEarlyKb,
      unreadLateKb, tcp0.Orphans, tcpPeak.Most.Orphans, tcpEarly.Orphans, tcpLate.Orphans,
      ownEarly.Orphans, ownLate.Orphans, ownEarly.Kb, ownLate.Kb);
  std::printf(
      "scenario=broken-frames workstations=%ld list_bytes=%zu connections=%zu lists=%ld "
      "tail=%ld connect_s=%.1f open_loaded=%ld rss_loaded_kb=%ld tail_s=%.1f "
      "open_after_%lds=%ld open_after_%lds=%ld last_close_s=%.1f rss_before_kb=%ld "
      "rss_early_kb=%ld rss_late_kb=%ld hwm_kb=%ld rss_after_close_kb=%ld client_resets=%ld "
      "client_ends=%ld tcp_before_kb=%ld tcp_peak_kb=%ld tcp_early_kb=%ld tcp_late_kb=%ld "
      "clients_unread_early_kb=%ld clients_unread_late_kb=%ld orphans_before=%ld orphans_peak=%ld "
      "orphans_early=%ld orphans_late=%ld service_orphans_early=%ld service_orphans_late=%ld "
      "service_orphans_early_kb=%ld service_orphans_late_kb=%ld\n",
      workstations, listBytes, fds.size(), lists, tail, connectS, socketsLoaded, rssLoaded, tailS,
      early, openEarly, observe, openLate, lastCloseS, rss0, rssEarly, rssLate, hwm, rssAfter,
      ends.Reset, ends.Ended, tcp0.Kb, tcpPeak.Most.Kb, tcpEarly.Kb, tcpLate.Kb, unreadEarlyKb,
      unreadLateKb, tcp0.Orphans, tcpPeak.Most.Orphans, tcpEarly.Orphans, tcpLate.Orphans,
      ownEarly.Orphans, ownLate.Orphans, ownEarly.Kb, ownLate.Kb);
  Stop(*s);
  return 0;
}

int Idle(const TOptions& Opt) {
  const long connections = Opt.N("connections", 10000);
  const long addresses = Opt.N("addresses", 20);
  auto s = Start(Opt);
  if (!s) return 2;
  ProbePing(s->Port);
  const long rss0 = SettledRssKb(*s, 5s);
  const TBytes ping = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"IDLE", 1});
  std::vector<int> fds;
  for (long i = 0; i < connections; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i % addresses);
    const int fd = Connect(s->Port, from.c_str());
    if (fd < 0) {
      std::fprintf(stderr, "connection %ld failed: %s\n", i, std::strerror(errno));
      break;
    }
    TReader r(fd);
    if (!SendAll(fd, ping) || !r.WaitFrames(1, 10s)) {
      std::fprintf(stderr, "connection %ld not answered\n", i);
      ::close(fd);
      break;
    }
    fds.push_back(fd);
  }
  const long rss = SettledRssKb(*s, 15s);
  const double perConnection =
      fds.empty() ? 0 : static_cast<double>(rss - rss0) / static_cast<double>(fds.size());
  std::fprintf(stderr,
               "%zu connections, each answered one ping and then silent: RSS %ld -> %ld kB, "
               "%.1f kB a connection\n",
               fds.size(), rss0, rss, perConnection);
  std::printf("scenario=idle connections=%zu rss_before_kb=%ld rss_kb=%ld kb_per_connection=%.1f\n",
              fds.size(), rss0, rss, perConnection);
  for (int fd : fds)
    ::close(fd);
  Stop(*s);
  return 0;
}

// The system's count of connections its listening sockets dropped (accept queue full, or no
// room for a connection under way): all sockets of the machine, not only the service's.
long ListenDrops() {
  return TcpExtCounter("ListenDrops");
}

// The CPU time all threads of the process Pid have used, in ms (to the nanosecond, unlike the
// ticks of /proc/PID/stat).
double ThreadsCpuMs(pid_t Pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& e :
       std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/task", ec)) {
    std::ifstream in(e.path() / "schedstat");
    double run = 0;
    if (in >> run) ns += run;
  }
  return ns / 1e6;
}

std::string Joined(const std::vector<std::string>& Items) {
  std::string all;
  for (const std::string& i : Items)
    all += (all.empty() ? "" : ",") + i;
  return all;
}

std::string Fixed(double Value, int Decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
  return text;
}

int Bursts(const TOptions& Opt) {
  const long bursts = Opt.N("bursts", 3);
  const long connections = Opt.N("connections", 2000);
  const long addresses = Opt.N("addresses", 20);
  const long answerS = Opt.N("answer-s", 30);  // each burst's connections wait this long at most
  const long gapMs = Opt.N("gap-ms", 2000);    // quiet before the first burst and after each
  const long probeMs = Opt.N("probe-ms", 20);
  // each connection of a burst and the probe need a descriptor of ours, and one of the service's
  rlimit l{};
  ::getrlimit(RLIMIT_NOFILE, &l);
  if (l.rlim_cur != RLIM_INFINITY && static_cast<long>(l.rlim_cur) < connections + 64) {
    std::fprintf(stderr, "descriptor limit %ld too small for %ld connections\n",
                 static_cast<long>(l.rlim_cur), connections);
    return 2;
  }
  auto s = Start(Opt);
  if (!s) return 2;
  const auto answerLimit = std::chrono::seconds(answerS);
  ProbePing(s->Port, answerLimit);
  const TBytes ping = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"BURST", 1});
  const long drops0 = ListenDrops();

  // A fresh client every probe-ms that connects, pings and closes, several under way at once
  // when the service is slow; each one's time from its connect to the answer, and when it started:
  // -1 before the first burst, 2 b while burst b opens (until its last answer or the limit),
  // 2 b + 1 after it, while its connections close.
  std::atomic<bool> done{false};
  std::atomic<int> phase{-1};
  std::vector<std::pair<int, double>> probes;
  long lostProbes = 0;
  std::thread prober([&] {
    struct TProbe {
      TReader Reader;
      int Phase;
      Clock::time_point Start;
      bool Sent;
    };
    const TBytes probePing = BuildRequestFrame(RequestIDFromToken(1), TPingRequest{"PROBE", 1});
    const auto every = std::chrono::milliseconds(probeMs);
    std::vector<TProbe> flying;
    auto next = Clock::now();
    while (!done || !flying.empty()) {
      auto now = Clock::now();
      if (!done && now >= next) {
        next = std::max(next + every, now);
        if (const int fd = Connect(s->Port, nullptr, false); fd >= 0)
          flying.push_back({TReader(fd), phase, now, false});
        else
          ++lostProbes;
      }
      std::vector<pollfd> polls;
      for (const TProbe& p : flying)
        polls.push_back({p.Reader.Fd, static_cast<short>(p.Sent ? POLLIN : POLLOUT), 0});
      const auto toNext = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
      ::poll(polls.data(), polls.size(), done ? 50 : static_cast<int>(std::clamp(toNext, 0L, 50L)));
      now = Clock::now();
      for (std::size_t i = flying.size(); i-- > 0;) {
        TProbe& p = flying[i];
        bool answered = false, failed = now - p.Start > answerLimit;
        if (!failed && polls[i].revents != 0 && !p.Sent) {
          int error = 0;
          socklen_t len = sizeof error;
          p.Sent = ::getsockopt(p.Reader.Fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                   error == 0 && SendAll(p.Reader.Fd, probePing);
          failed = !p.Sent;
        } else if (!failed && polls[i].revents != 0) {
          p.Reader.Pump(0);
          answered = p.Reader.Frames > 0;
          failed = !answered && p.Reader.Ended;
        }
        if (answered) probes.emplace_back(p.Phase, Ms(now - p.Start));
        lostProbes += failed ? 1 : 0;
        const bool over = answered || failed;
        if (over) {
          ::close(p.Reader.Fd);
          flying.erase(flying.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
    }
  });
  // A client connected before the bursts pings on its connection every probe-ms: how long the
  // connections the service already has wait for it.
  std::vector<std::pair<int, double>> kept;
  long lostKept = 0;
  std::thread keeper([&] {
    const int fd = Connect(s->Port);
    TReader r(fd);
    for (uint32_t token = 1; !done && fd >= 0; ++token) {
      const int at = phase;
      const auto t = Clock::now();
      if (!SendAll(fd, BuildRequestFrame(RequestIDFromToken(token), TPingRequest{"KEPT", 1})) ||
          !r.WaitFrames(token, answerLimit)) {
        ++lostKept;
        break;
      }
      kept.emplace_back(at, Ms(Clock::now() - t));
      std::this_thread::sleep_for(std::chrono::milliseconds(probeMs));
    }
    if (fd >= 0) ::close(fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));

  struct TBurst {
    long Opened = 0;     // connections the system let us start
    long Answered = 0;   // within the limit
    long Failed = 0;     // refused, reset or closed before the answer
    double OpenMs = 0;   // to start them all
    double LastMs = -1;  // to the last answer
    // the service's CPU until the last answer, and from then until the next burst (the closes)
    double CpuMs = 0;
    double CloseCpuMs = 0;
  };
  std::vector<TBurst> results;
  for (long b = 0; b < bursts; ++b) {
    TBurst burst;
    std::vector<TReader> readers;
    readers.reserve(static_cast<std::size_t>(connections));
    phase = static_cast<int>(2 * b);
    const double cpu0 = ThreadsCpuMs(s->Pid);
    const auto t0 = Clock::now();
    for (long i = 0; i < connections; ++i) {
      const std::string from = "127.0.0." + std::to_string(2 + i % addresses);
      const int fd = Connect(s->Port, from.c_str(), false);
      if (fd >= 0) readers.emplace_back(fd);
    }
    burst.Opened = static_cast<long>(readers.size());
    burst.OpenMs = Ms(Clock::now() - t0);
    // established: the ping goes; then its answer is awaited
    std::vector<pollfd> polls;
    for (const TReader& r : readers)
      polls.push_back({r.Fd, POLLOUT, 0});
    std::vector<bool> sent(readers.size(), false);
    std::size_t left = readers.size();
    const auto until = t0 + answerLimit;
    while (left > 0 && Clock::now() < until) {
      if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < readers.size(); ++i) {
        if (polls[i].fd < 0 || polls[i].revents == 0) continue;
        TReader& r = readers[i];
        bool finished = false;
        if (!sent[i]) {
          int error = 0;
          socklen_t len = sizeof error;
          if (::getsockopt(r.Fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0 ||
              !SendAll(r.Fd, ping)) {
            ++burst.Failed;
            finished = true;
          } else {
            sent[i] = true;
            polls[i].events = POLLIN;
          }
        } else {
          r.Pump(0);
          if (r.Frames > 0) {
            ++burst.Answered;
            burst.LastMs = Ms(Clock::now() - t0);
            finished = true;
          } else if (r.Ended) {
            ++burst.Failed;
            finished = true;
          }
        }
        if (finished) {
          polls[i].fd = -1;
          --left;
        }
      }
    }
    phase = static_cast<int>(2 * b + 1);
    const double cpu1 = ThreadsCpuMs(s->Pid);
    burst.CpuMs = cpu1 - cpu0;
    for (const TReader& r : readers)
      ::close(r.Fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    burst.CloseCpuMs = ThreadsCpuMs(s->Pid) - cpu1;
    std::fprintf(stderr,
                 "burst %ld: %ld of %ld connections started in %.0f ms; %ld answered within %ld "
                 "s, the last after %.0f ms; %ld refused or closed; service CPU %.0f ms, and "
                 "%.0f ms once they closed\n",
                 b + 1, burst.Opened, connections, burst.OpenMs, burst.Answered, answerS,
                 burst.LastMs, burst.Failed, burst.CpuMs, burst.CloseCpuMs);
    results.push_back(burst);
  }
  done = true;
  prober.join();
  keeper.join();
  const long drops = ListenDrops() - drops0;

  // by phase: before the bursts, while they open, while their connections close
  std::vector<double> quiet, during, after, keptQuiet, keptDuring, keptAfter;
  std::vector<std::vector<double>> perBurst(results.size());
  for (const auto& [at, ms] : probes) {
    (at < 0 ? quiet : at % 2 == 0 ? during : after).push_back(ms);
    if (at >= 0 && at % 2 == 0) perBurst[static_cast<std::size_t>(at / 2)].push_back(ms);
  }
  for (const auto& [at, ms] : kept)
    (at < 0 ? keptQuiet : at % 2 == 0 ? keptDuring : keptAfter).push_back(ms);
  const auto maxOf = [](const std::vector<double>& V) {
    return V.empty() ? -1.0 : *std::max_element(V.begin(), V.end());
  };
  std::vector<std::string> answered, lastMs, probeMax, probeP99, probeCounts;
  double minShare = 1;
  double lastMax = -1;
  double cpuMs = 0, closeCpuMs = 0;
  for (std::size_t b = 0; b < results.size(); ++b) {
    const TBurst& r = results[b];
    const double share = static_cast<double>(r.Answered) / static_cast<double>(connections);
    minShare = std::min(minShare, share);
    lastMax = std::max(lastMax, r.LastMs);
    cpuMs += r.CpuMs;
    closeCpuMs += r.CloseCpuMs;
    answered.push_back(std::to_string(r.Answered));
    lastMs.push_back(Fixed(r.LastMs, 0));
    probeMax.push_back(Fixed(maxOf(perBurst[b]), 1));
    probeP99.push_back(Fixed(Percentile(perBurst[b], 0.99), 1));
    probeCounts.push_back(std::to_string(perBurst[b].size()));
    std::fprintf(stderr,
                 "burst %zu: %.1f %% answered within %ld s; %zu fresh clients meanwhile: p99 %.1f "
                 "ms, slowest %.1f ms\n",
                 b + 1, 100 * share, answerS, perBurst[b].size(), Percentile(perBurst[b], 0.99),
                 maxOf(perBurst[b]));
  }
  const auto usPerConnection = [&](double Ms) {
    return 1000 * Ms / static_cast<double>(std::max(1L, bursts * connections));
  };
  std::fprintf(stderr,
               "fresh clients while the bursts open: %zu, p50 %.1f ms, p99 %.1f ms, slowest %.1f "
               "ms; while they close: %zu, p99 %.1f ms, slowest %.1f ms; before them: %zu, p99 "
               "%.1f ms, slowest %.1f ms; %ld not answered within %ld s\n"
               "the client connected before, while the bursts open: %zu pings, p99 %.1f ms, "
               "slowest %.1f ms; while they close: p99 %.1f ms, slowest %.1f ms; before them: p99 "
               "%.1f ms, slowest %.1f ms; %ld not answered\n"
               "the service's CPU for each connection of a burst: %.1f us to answer it, %.1f us "
               "once it closed; connections dropped by the machine's listening sockets "
               "meanwhile: %ld\n",
               during.size(), Percentile(during, 0.5), Percentile(during, 0.99), maxOf(during),
               after.size(), Percentile(after, 0.99), maxOf(after), quiet.size(),
               Percentile(quiet, 0.99), maxOf(quiet), lostProbes, answerS, keptDuring.size(),
               Percentile(keptDuring, 0.99), maxOf(keptDuring), Percentile(keptAfter, 0.99),
               maxOf(keptAfter), Percentile(keptQuiet, 0.99), maxOf(keptQuiet), lostKept,
               usPerConnection(cpuMs), usPerConnection(closeCpuMs), drops);
  std::printf(
      "scenario=bursts bursts=%ld connections=%ld addresses=%ld answer_s=%ld "
      "answered_min_share=%.4f last_answer_ms_max=%.0f answered=%s last_answer_ms=%s "
      "probes_during=%zu probe_p50_ms=%.1f probe_p99_ms=%.1f probe_max_ms=%.1f "
      "probes_per_burst=%s probe_p99_ms_per_burst=%s probe_max_ms_per_burst=%s "
      "probes_after=%zu probe_after_p99_ms=%.1f probe_after_max_ms=%.1f probes_before=%zu "
      "probe_before_p99_ms=%.1f probe_before_max_ms=%.1f probes_lost=%ld kept_pings_during=%zu "
      "kept_p99_ms=%.1f kept_max_ms=%.1f kept_after_max_ms=%.1f kept_before_max_ms=%.1f "
      "kept_lost=%ld cpu_us_per_connection=%.1f close_cpu_us_per_connection=%.1f "
      "listen_drops=%ld\n",
      bursts, connections, addresses, answerS, minShare, lastMax, Joined(answered).c_str(),
      Joined(lastMs).c_str(), during.size(), Percentile(during, 0.5), Percentile(during, 0.99),
      maxOf(during), Joined(probeCounts).c_str(), Joined(probeP99).c_str(),
      Joined(probeMax).c_str(), after.size(), Percentile(after, 0.99), maxOf(after), quiet.size(),
      Percentile(quiet, 0.99), maxOf(quiet), lostProbes, keptDuring.size(),
      Percentile(keptDuring, 0.99), maxOf(keptDuring), maxOf(keptAfter), maxOf(keptQuiet), lostKept,
      usPerConnection(cpuMs), usPerConnection(closeCpuMs), drops);
  Stop(*s);
  return 0;
}

// A client that reads at a rate of its own (bytes a second), a step at a time: at most a step's
// share of it, nothing saved up while nothing came.
struct TRateReader {
  TPacedReader Reader;
  double Rate = 0;
};

// Count clients from From with the receive buffer given, each asking for Requests replies in one
// write; they are to read at rates spread evenly from MinRate to MaxRate.
std::vector<TRateReader> RateReaders(const TService& S, long Count, const char* From,
                                     long ReceiveBuffer, const TBytes& Requests, long MinRate,
                                     long MaxRate) {
  std::vector<TRateReader> readers;
  for (long c = 0; c < Count; ++c) {
    const int fd = BenchConnect(S.Port, From, true, static_cast<int>(ReceiveBuffer));
    if (fd < 0 || !SendAll(fd, Requests)) {
      std::fprintf(stderr, "reader %ld failed: %s\n", c, std::strerror(errno));
      if (fd >= 0) ::close(fd);
      break;
    }
    const double share = Count > 1 ? static_cast<double>(c) / static_cast<double>(Count - 1) : 0;
    readers.push_back(
        {{fd}, static_cast<double>(MinRate) + share * static_cast<double>(MaxRate - MinRate)});
  }
  return readers;
}

// One step of StepS seconds for every reader.
void ReadAtRates(std::vector<TRateReader>& Readers, double StepS, Clock::time_point T0) {
  static std::vector<char> buffer(1 << 20);
  for (TRateReader& r : Readers)
    r.Reader.Step(buffer, T0, static_cast<std::size_t>(std::lround(r.Rate * StepS)));
}

// How the readers' connections ended, and what they read.
struct TReadersSeen {
  long Reset = 0, Ended = 0, Open = 0;
  std::size_t Bytes = 0, Fewest = SIZE_MAX, Most = 0;
};

TReadersSeen Seen(const std::vector<TRateReader>& Readers) {
  TReadersSeen seen;
  for (const TRateReader& r : Readers) {
    const TPacedReader& p = r.Reader;
    seen.Reset += p.Reset ? 1 : 0;
    seen.Ended += p.Ended && !p.Reset ? 1 : 0;
    seen.Open += p.Ended ? 0 : 1;
    seen.Bytes += p.Read;
    seen.Fewest = std::min(seen.Fewest, p.Read);
    seen.Most = std::max(seen.Most, p.Read);
  }
  if (Readers.empty()) seen.Fewest = 0;
  return seen;
}

// R clients from one address with small receive buffers each ask for P replies of ~14 KB in one
// write (kind 0: the data of one workstation with many modules, each reply its own; kind 1: the
// workstation list, shared) and read at slow rates of their own: their own replies fill the
// service's budget. Meanwhile, from another address, a fresh client pings once a second, and a
// module host runs the example module's round again and again: whether they get through.
int BudgetReaders(const TOptions& Opt) {
  const long kind = Opt.N("kind", 0);
  const long modules = Opt.N("modules", 779);
  const long workstations = Opt.N("workstations", 830);
  const long connections = Opt.N("connections", 300);
  const long receiveBuffer = Opt.N("receive-buffer", 4096);
  const long requests = Opt.N("requests", 400);
  const long minRate = Opt.N("min-rate", 2048);
  const long maxRate = Opt.N("max-rate", 6144);
  const long stepMs = Opt.N("every-ms", 250);
  const long seconds = Opt.N("seconds", 90);
  const long pingLimitS = Opt.N("ping-limit", 10);
  const long moduleLimitS = Opt.N("module-timeout", 60);
  Watchdog(seconds + 600);
  const std::string moduleProgram =
      (std::filesystem::path(Opt.Service).parent_path() / "module_example").string();
  if (!std::filesystem::exists(moduleProgram)) {
    std::fprintf(stderr, "%s is missing: build module_example\n", moduleProgram.c_str());
    return 2;
  }
  auto s = kind == 1 ? StartRegistered(Opt, workstations) : Start(Opt);
  if (!s) return 2;
  if (kind == 0 && !RegisterManyModules(*s, modules)) {
    Stop(*s);
    return 2;
  }
  const TRequest request = kind == 1 ? TRequest{TGetListeRechnerRequest{}} : ManyModulesData();
  const std::size_t replyBytes = ReplyBytes(*s, request);
  const long rss0 = SettledRssKb(*s, 5s);
  const TTcpMemory tcp0 = TcpMemory();
  TTcpPeak tcpPeak;
  tcpPeak.Look();

  const auto t0 = Clock::now();
  const double cpu0 = s->CpuSeconds();
  std::vector<TRateReader> readers = RateReaders(
      *s, connections, "127.0.0.2", receiveBuffer,
      Frames(std::vector<TRequest>(static_cast<std::size_t>(requests), request)), minRate, maxRate);
  const double connectS = Ms(Clock::now() - t0) / 1000;
  TPingProber prober;
  prober.Start(s->Port, "127.0.0.1", 1s, std::chrono::seconds(pingLimitS));
  TModuleHost host;
  host.Start(moduleProgram,
             {"JUX_ADMIN_HOST=127.0.0.1", "JUX_ADMIN_PORT=" + std::to_string(s->Port)},
             std::chrono::seconds(moduleLimitS));
  const double stepS = static_cast<double>(stepMs) / 1000;
  for (auto next = t0; Clock::now() - t0 < std::chrono::seconds(seconds);) {
    next += std::chrono::milliseconds(stepMs);
    std::this_thread::sleep_until(next);
    ReadAtRates(readers, stepS, t0);
    tcpPeak.Look();
  }
  prober.Stop();
  host.Stop();
  const double cpu = s->CpuSeconds() - cpu0;
  const long hwm = s->HwmKb();
  const TReadersSeen seen = Seen(readers);
  for (const TRateReader& r : readers)
    ::close(r.Reader.Fd);
  std::string log;
  Stop(*s, &log);
  const long notReadLines = LinesWith(log, "vom Client nicht gelesen");
  const long notRead = Notices(log, "vom Client nicht gelesen");

  const std::vector<double> pings = prober.Answered();
  std::vector<double> roundS;
  long roundsOk = 0, roundsKilled = 0;
  for (const TModuleHost::TRound& r : host.Rounds) {
    roundS.push_back(r.Seconds);
    roundsOk += r.Status == 0 ? 1 : 0;
    roundsKilled += r.Status < 0 ? 1 : 0;
  }
  std::fprintf(stderr,
               "kind %ld: reply %zu bytes; %zu readers from 127.0.0.2 (receive buffer %ld) ask "
               "for %ld each (connected in %.1f s) and read %ld to %ld bytes/s for %ld s: %ld "
               "reset, %ld ended, %ld still open, %zu bytes read (fewest %zu, most %zu)\n"
               "fresh clients' pings from 127.0.0.1, one a second: %zu answered (p50 %.1f ms, "
               "max %.1f ms), %ld without a reply within %ld s, %ld failed, %ld unfinished at the "
               "end; at most %ld in a row without a reply\n"
               "module rounds: %ld of %zu ok, %ld killed after %ld s; durations median %.3f s, "
               "max %.3f s; the round under way at the end had run %.3f s; first failure: %s\n"
               "service: RSS %ld kB before, peak %ld kB; CPU %.1f s in %ld s; the machine's TCP "
               "memory %ld kB before, peak %ld kB; %ld log lines of clients not reading (%ld "
               "connections with the summaries)\n",
               kind, replyBytes, readers.size(), receiveBuffer, requests, connectS, minRate,
               maxRate, seconds, seen.Reset, seen.Ended, seen.Open, seen.Bytes, seen.Fewest,
               seen.Most, pings.size(), Percentile(pings, 0.5), MaxOf(pings), prober.Count(-1),
               pingLimitS, prober.Count(-2), prober.Unfinished, prober.LongestMiss(), roundsOk,
               host.Rounds.size(), roundsKilled, moduleLimitS, Percentile(roundS, 0.5),
               MaxOf(roundS), host.CutS,
               host.FirstFailure.empty() ? "-" : host.FirstFailure.c_str(), rss0, hwm, cpu, seconds,
               tcp0.Kb, tcpPeak.Most.Kb, notReadLines, notRead);
  PrintConnectionLines(log, 20);
  std::printf(
      "scenario=budget-readers kind=%ld reply_bytes=%zu connections=%zu receive_buffer=%ld "
      "requests=%ld min_rate=%ld max_rate=%ld seconds=%ld readers_reset=%ld readers_ended=%ld "
      "readers_open=%ld readers_read_bytes=%zu readers_fewest=%zu readers_most=%zu pings=%zu "
      "ping_p50_ms=%.1f ping_max_ms=%.1f pings_timed_out=%ld pings_failed=%ld "
      "pings_missed_in_a_row=%ld module_rounds=%zu module_ok=%ld module_killed=%ld "
      "module_median_s=%.3f module_max_s=%.3f module_cut_s=%.3f rss_before_kb=%ld hwm_kb=%ld "
      "cpu_s=%.1f tcp_before_kb=%ld tcp_peak_kb=%ld not_read_lines=%ld not_read_notices=%ld\n",
      kind, replyBytes, readers.size(), receiveBuffer, requests, minRate, maxRate, seconds,
      seen.Reset, seen.Ended, seen.Open, seen.Bytes, seen.Fewest, seen.Most, pings.size(),
      Percentile(pings, 0.5), MaxOf(pings), prober.Count(-1), prober.Count(-2),
      prober.LongestMiss(), host.Rounds.size(), roundsOk, roundsKilled, Percentile(roundS, 0.5),
      MaxOf(roundS), host.CutS, rss0, hwm, cpu, tcp0.Kb, tcpPeak.Most.Kb, notReadLines, notRead);
  return 0;
}

// C clients from A addresses first ask for more replies of their own than a connection's queue
// holds (so that the service holds them back) while R slow readers as in budget-readers keep the
// budget full, read nothing, and then keep sending pings, up to Push bytes each, as fast as their
// sockets take them: what the service's sockets and the machine hold of requests that the service
// does not take, over time.
int Pushers(const TOptions& Opt) {
  const long connections = Opt.N("connections", 3000);
  const long addresses = Opt.N("addresses", 30);
  const long push = Opt.N("push", 200 * 1024);
  const long observe = Opt.N("observe", 85);
  const long ask = Opt.N("ask", 100);
  const long fillers = Opt.N("fillers", 300);
  const long fillRequests = Opt.N("fill-requests", 400);
  const long fillS = Opt.N("fill-s", 10);
  const long minRate = Opt.N("min-rate", 2048);
  const long maxRate = Opt.N("max-rate", 6144);
  const long modules = Opt.N("modules", 779);
  Watchdog(fillS + observe + 600);
  rlimit l{};
  ::getrlimit(RLIMIT_NOFILE, &l);
  if (l.rlim_cur != RLIM_INFINITY && static_cast<long>(l.rlim_cur) < connections + fillers + 64) {
    std::fprintf(stderr, "descriptor limit %ld too small for %ld connections\n",
                 static_cast<long>(l.rlim_cur), connections + fillers);
    return 2;
  }
  auto s = Start(Opt);
  if (!s) return 2;
  if (!RegisterManyModules(*s, modules)) {
    Stop(*s);
    return 2;
  }
  const std::size_t dataBytes = ReplyBytes(*s, ManyModulesData());
  const long rss0 = SettledRssKb(*s, 5s);
  const TTcpMemory tcp0 = TcpMemory();
  TTcpPeak tcpPeak;
  tcpPeak.Look();

  // the budget filled by readers, which the service never lets go of
  const auto t0 = Clock::now();
  std::vector<TRateReader> readers = RateReaders(
      *s, fillers, "127.0.1.2", 4096,
      Frames(std::vector<TRequest>(static_cast<std::size_t>(fillRequests), ManyModulesData())),
      minRate, maxRate);
  auto nextRead = Clock::now();
  const auto readOnTime = [&] {
    if (Clock::now() < nextRead) return;
    nextRead += 250ms;
    ReadAtRates(readers, 0.25, t0);
    tcpPeak.Look();
  };
  while (Clock::now() - t0 < std::chrono::seconds(fillS)) {
    std::this_thread::sleep_for(10ms);
    readOnTime();
  }
  const double cpu0 = s->CpuSeconds();

  const TBytes asks =
      Frames(std::vector<TRequest>(static_cast<std::size_t>(ask), ManyModulesData()));
  TBytes pings;
  for (uint32_t token = 1;; ++token) {
    const TBytes f = BuildRequestFrame(RequestIDFromToken(token), TPingRequest{"PUSH", token});
    if (pings.size() + f.size() > static_cast<std::size_t>(push)) break;
    pings.insert(pings.end(), f.begin(), f.end());
  }
  std::vector<int> fds;
  const auto tp = Clock::now();
  for (long i = 0; i < connections; ++i) {
    const int fd = BenchConnect(s->Port, From(i, addresses).c_str(), true, 4096);
    if (fd < 0 || !SendAll(fd, asks)) {
      std::fprintf(stderr, "pusher %ld failed: %s\n", i, std::strerror(errno));
      if (fd >= 0) ::close(fd);
      break;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fds.push_back(fd);
    readOnTime();
  }
  const double connectS = Ms(Clock::now() - tp) / 1000;

  struct TSample {
    double S;
    long RxKb, TxKb, Sockets, TcpKb, QueuedKb, UnsentKb, RssKb, PushedKb;
  };
  std::vector<TSample> samples;
  std::vector<std::size_t> pushed(fds.size(), 0);
  std::vector<bool> broken(fds.size(), false);
  auto nextPush = Clock::now(), nextSample = Clock::now();
  while (Clock::now() - tp < std::chrono::seconds(observe)) {
    std::this_thread::sleep_for(10ms);
    readOnTime();
    if (Clock::now() >= nextPush) {
      nextPush += 100ms;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (broken[i] || pushed[i] == pings.size()) continue;
        const ssize_t n = ::send(fds[i], pings.data() + pushed[i], pings.size() - pushed[i],
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) pushed[i] += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) broken[i] = true;
      }
    }
    if (Clock::now() < nextSample) continue;
    nextSample += 1s;
    TSample m{};
    m.S = Ms(Clock::now() - tp) / 1000;
    for (const auto& [peer, socket] : PortSockets(s->Port)) {
      m.RxKb += socket.RxQueue;
      m.TxKb += socket.TxQueue;
      ++m.Sockets;
    }
    m.RxKb /= 1024;
    m.TxKb /= 1024;
    m.TcpKb = TcpMemory().Kb;
    std::tie(m.QueuedKb, m.UnsentKb) = UnsentKb(fds);
    m.RssKb = s->RssKb();
    std::size_t all = 0;
    for (std::size_t p : pushed)
      all += p;
    m.PushedKb = static_cast<long>(all / 1024);
    samples.push_back(m);
    if (samples.size() % 5 == 1)
      std::fprintf(stderr,
                   "  %5.1f s: the service's sockets %ld, their receive queues %ld kB, send queues "
                   "%ld kB; the machine's TCP memory %ld kB; the pushers' sockets hold %ld kB (%ld "
                   "kB not sent); pushed %ld kB; service RSS %ld kB\n",
                   m.S, m.Sockets, m.RxKb, m.TxKb, m.TcpKb, m.QueuedKb, m.UnsentKb, m.PushedKb,
                   m.RssKb);
  }
  const double cpu = s->CpuSeconds() - cpu0;
  const long hwm = s->HwmKb();
  const TEnds ends = EndsSeen(fds);
  const long unread = UnreadKb(fds);
  long done = 0, brokenCount = 0;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    done += pushed[i] == pings.size() ? 1 : 0;
    brokenCount += broken[i] ? 1 : 0;
  }
  const TReadersSeen seen = Seen(readers);
  for (int fd : fds)
    ::close(fd);
  for (const TRateReader& r : readers)
    ::close(r.Reader.Fd);
  std::string log;
  Stop(*s, &log);
  const long notRead = Notices(log, "vom Client nicht gelesen");
  const long budgetLines = LinesWith(log, "über " + std::to_string(kServiceBudget) + " Bytes");

  const auto peak = [&](long TSample::*Field) {
    long most = 0;
    for (const TSample& m : samples)
      most = std::max(most, m.*Field);
    return most;
  };
  std::vector<std::string> rxSeries, tcpSeries, queuedSeries;
  for (std::size_t i = 0; i < samples.size(); i += 5) {
    rxSeries.push_back(std::to_string(samples[i].RxKb));
    tcpSeries.push_back(std::to_string(samples[i].TcpKb));
    queuedSeries.push_back(std::to_string(samples[i].QueuedKb));
  }
  const TSample last = samples.empty() ? TSample{} : samples.back();
  std::fprintf(stderr,
               "data reply %zu bytes; %zu readers from 127.0.1.2 filled the budget for %ld s "
               "(%ld of them reset, %ld ended by the end); %zu pushers from %ld addresses asked "
               "for %ld replies each (connected in %.1f s) and pushed up to %zu bytes of pings "
               "each for %ld s: %ld pushed all, %ld broke off; they saw %ld resets and %ld ends "
               "of stream, %ld kB unread\n"
               "peaks: the service's receive queues %ld kB, send queues %ld kB; the machine's TCP "
               "memory %ld kB (%ld kB before); the pushers' sockets %ld kB (%ld kB not sent); "
               "service RSS %ld kB (peak %ld kB, %ld kB before); at the end: receive queues %ld "
               "kB, TCP memory %ld kB, pushed %ld kB; service CPU %.1f s; connections let go for "
               "not reading: %ld, %ld log lines naming the budget\n",
               dataBytes, readers.size(), fillS, seen.Reset, seen.Ended, fds.size(), addresses, ask,
               connectS, pings.size(), observe, done, brokenCount, ends.Reset, ends.Ended, unread,
               peak(&TSample::RxKb), peak(&TSample::TxKb), peak(&TSample::TcpKb), tcp0.Kb,
               peak(&TSample::QueuedKb), peak(&TSample::UnsentKb), peak(&TSample::RssKb), hwm, rss0,
               last.RxKb, last.TcpKb, last.PushedKb, cpu, notRead, budgetLines);
  PrintConnectionLines(log, 20);
  std::printf(
      "scenario=pushers connections=%zu addresses=%ld push=%zu observe_s=%ld ask=%ld "
      "fillers=%zu data_bytes=%zu connect_s=%.1f pushed_all=%ld broke_off=%ld client_resets=%ld "
      "client_ends=%ld fillers_reset=%ld rx_peak_kb=%ld rx_end_kb=%ld tx_peak_kb=%ld "
      "tcp_before_kb=%ld tcp_peak_kb=%ld tcp_end_kb=%ld clients_queued_peak_kb=%ld "
      "clients_unsent_peak_kb=%ld pushed_kb=%ld rss_before_kb=%ld rss_peak_kb=%ld hwm_kb=%ld "
      "cpu_s=%.1f not_read_notices=%ld budget_lines=%ld rx_kb_every_5s=%s tcp_kb_every_5s=%s "
      "clients_queued_kb_every_5s=%s\n",
      fds.size(), addresses, pings.size(), observe, ask, readers.size(), dataBytes, connectS, done,
      brokenCount, ends.Reset, ends.Ended, seen.Reset, peak(&TSample::RxKb), last.RxKb,
      peak(&TSample::TxKb), tcp0.Kb, std::max(peak(&TSample::TcpKb), tcpPeak.Most.Kb), last.TcpKb,
      peak(&TSample::QueuedKb), peak(&TSample::UnsentKb), last.PushedKb, rss0,
      peak(&TSample::RssKb), hwm, cpu, notRead, budgetLines, Joined(rxSeries).c_str(),
      Joined(tcpSeries).c_str(), Joined(queuedSeries).c_str());
  return 0;
}

}  // namespace

// The loopback address number Index of many: 127.X.Y.Z, each one another.
std::string ManyFrom(long Index) {
  return "127." + std::to_string(1 + Index / 62500) + "." + std::to_string(Index / 250 % 250) +
         "." + std::to_string(2 + Index % 250);
}

// N connections, each from an address of its own, one after another (at most 256 open at once),
// each sends a frame with a broken length and is let go: what the service remembers of the
// addresses (its memory before and after), and whether its log keeps its first lines.
int AddressFlood(const TOptions& Opt) {
  const long connections = Opt.N("connections", 100000);
  Watchdog(connections / 100 + 600);
  auto s = Start(Opt);
  if (!s) return 2;
  const long rss0 = SettledRssKb(*s, 5s);
  const TBytes broken = BuildRequestHeader(RequestIDFromToken(1), smPing, -5);
  std::deque<int> open;
  long failed = 0;
  const auto t0 = Clock::now();
  for (long i = 0; i < connections; ++i) {
    const int fd = BenchConnect(s->Port, ManyFrom(i).c_str());
    if (fd < 0 || !SendAll(fd, broken)) {
      ++failed;
      if (fd >= 0) ::close(fd);
      continue;
    }
    open.push_back(fd);
    if (open.size() >= 256) {
      ::close(open.front());
      open.pop_front();
    }
  }
  for (int fd : open)
    ::close(fd);
  const double sentS = Ms(Clock::now() - t0) / 1000;
  const long rssLoaded = s->RssKb();
  const long rssSettled = SettledRssKb(*s, 20s);
  const long hwm = s->HwmKb();
  std::string log;
  Stop(*s, &log);
  const bool firstLines = log.find("Port:  " + std::to_string(s->Port)) != std::string::npos &&
                          log.find("Dienst gestartet.") != std::string::npos;
  long lines = 0;
  for (char c : log)
    lines += c == '\n' ? 1 : 0;
  const long broke = Notices(log, "Rahmen");
  std::fprintf(
      stderr,
      "%ld connections from as many addresses, each a broken frame, in %.1f s (%ld "
      "failed); the service's RSS %ld kB before, %ld kB just after, %ld kB settled, peak "
      "%ld kB; its log: %zu bytes, %ld lines, its first lines %s; broken frames it counted "
      "%ld\n",
      connections, sentS, failed, rss0, rssLoaded, rssSettled, hwm, log.size(), lines,
      firstLines ? "kept" : "gone", broke);
  std::printf(
      "scenario=address-flood connections=%ld sent_s=%.1f failed=%ld rss_before_kb=%ld "
      "rss_loaded_kb=%ld rss_settled_kb=%ld hwm_kb=%ld log_bytes=%zu log_lines=%ld "
      "first_lines_kept=%d broken_counted=%ld\n",
      connections, sentS, failed, rss0, rssLoaded, rssSettled, hwm, log.size(), lines,
      firstLines ? 1 : 0, broke);
  return firstLines ? 0 : 1;
}

int main(int argc, char** argv) {
  TOptions opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--service")
      opt.Service = next();
    else if (a == "--scenario")
      opt.Scenario = next();
    else if (a == "--env")
      opt.Env.push_back(next());
    else if (a.rfind("--", 0) == 0)
      opt.Numbers[a.substr(2)] = std::atol(next().c_str());
  }
  if (opt.Service.empty() || opt.Scenario.empty()) {
    std::fprintf(
        stderr,
        "usage: service_attack_bench --service PATH --scenario "
        "half-frames|lists|check|fd-full|pipeline|non-readers|idle|broken-frames|bursts|"
        "slow-readers|half-closers|shared-readers|stop-while-reading|budget-readers|address-flood|"
        "pushers "
        "[--NAME NUMBER ...] [--env VAR=VALUE ...]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // whatever ends the bench ends its service
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGALRM})
    ::signal(sig, KillChildrenAndExit);
  gKeepLog = opt.N("keep-log", 0) != 0;
  // the clients need a descriptor each
  rlimit l{};
  ::getrlimit(RLIMIT_NOFILE, &l);
  l.rlim_cur = l.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &l);
  if (opt.Scenario == "half-frames") return HalfFrames(opt);
  if (opt.Scenario == "lists") return Lists(opt);
  if (opt.Scenario == "check") return Check(opt);
  if (opt.Scenario == "fd-full") return FdFull(opt);
  if (opt.Scenario == "pipeline") return Pipeline(opt);
  if (opt.Scenario == "non-readers") return NonReaders(opt);
  if (opt.Scenario == "idle") return Idle(opt);
  if (opt.Scenario == "broken-frames") return BrokenFrames(opt);
  if (opt.Scenario == "bursts") return Bursts(opt);
  if (opt.Scenario == "slow-readers") return SlowReaders(opt);
  if (opt.Scenario == "half-closers") return HalfClosers(opt);
  if (opt.Scenario == "shared-readers") return SharedReaders(opt);
  if (opt.Scenario == "stop-while-reading") return StopWhileReading(opt);
  if (opt.Scenario == "budget-readers") return BudgetReaders(opt);
  if (opt.Scenario == "pushers") return Pushers(opt);
  if (opt.Scenario == "address-flood") return AddressFlood(opt);
  std::fprintf(stderr, "unknown scenario %s\n", opt.Scenario.c_str());
  return 2;
}
