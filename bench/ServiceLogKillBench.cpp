// What a SIGKILL costs the service log under load: a juxAdmin on a log just above the size limit
// (so that it trims for good), C clients pinging in closed loops, each ping with its own
// sequence number as the handle; after a while the service is killed. Each client keeps the time
// of every reply; the log's last line of each client says which of its replies made it into the
// file. Every reply missing from the log is an entry lost, and its age is the time from the reply
// to the kill.
//
//   service_log_kill_bench --service build-release/bin/juxAdmin [--runs 5] [--clients 50]
//                          [--seconds 3] [--sync-ms N] [--busy-disk 1]
//
// With --term 1 the service is stopped as the service manager stops it, by SIGTERM, under the
// same load: how long from the signal to its end (against the same stop of an idle service, the
// reference), its exit status, the replies still sent after the signal, and the entries lost
// (none may be). --load modules replaces the pinging clients by clients that each log a
// workstation on and then a module on and off, as fast as they can (default 1 client).
//
// A trim's replacement is synced before it takes the log's place; how long that takes is up to
// the disk. --sync-ms N makes every sync of the service take N ms longer (a library preloaded
// into it), as a disk busy with other programs' writes does; --busy-disk 1 keeps the disk busy
// for real meanwhile (a thread writes and syncs a large file beside the log). The log lies in
// $JUX_BENCH_DIR, else in the system's temporary folder; it should be on a disk. Human lines go
// to stderr, one key=value line per run and one for the worst run to stdout.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/BenchService.h"
#include "protocol/wire/FrameAssembler.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/ServiceLog.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration D) {
  return std::chrono::duration<double, std::milli>(D).count();
}

struct TOptions {
  std::string Service;
  bool Modules = false;  // --load modules
  std::map<std::string, long> Numbers;
  long N(const std::string& Name, long Default) const {
    const auto it = Numbers.find(Name);
    return it == Numbers.end() ? Default : it->second;
  }
};

int Connect(int Port) {
  return BenchConnect(Port);
}

std::string ClientName(long I) {
  char name[32];
  std::snprintf(name, sizeof name, "KILL%03ld", I);
  return name;
}

// A log just above the limit, of lines as long as the service's ping lines.
void Prefill(const std::string& File) {
  std::string text;
  for (long i = 0; text.size() <= static_cast<size_t>(ServiceLogSizeLimit); ++i)
    text += "\r\n12.12.2026 20:05:53 - [OK ]Ping            - WS: PREFILL      Handle: " +
            std::to_string(i);
  std::ofstream(File, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::optional<TBenchService> Start(const std::string& Program, const std::string& LogDir,
                                   long SyncMs) {
  std::vector<std::string> env = {"JUX_ADMIN_LOG_DIR=" + LogDir};
  if (SyncMs > 0) {
    env.push_back(std::string("LD_PRELOAD=") + JUX_SLOW_SYNC_LIBRARY);
    env.push_back("JUX_BENCH_SYNC_MS=" + std::to_string(SyncMs));
  }
  return BenchStartService(Program, env);
}

// One closed-loop client: ping k carries the handle k; Replies[k-1] is when its reply came. With
// Modules it logs its workstation on and then a module on and off, over and over; Replies holds
// every answer.
struct TClient {
  std::string Name;
  bool Modules = false;
  std::vector<Clock::time_point> Replies;

  void Run(int Port) {
    const int fd = Connect(Port);
    if (fd < 0) return;
    TFrameAssembler assembler(TFrameKind::Reply);
    uint8_t buf[4096];
    for (int64_t k = 1;; ++k) {
      const TRequest request = Next(k);
      const TBytes frame = BuildRequestFrame(RequestIDFromToken(static_cast<uint32_t>(k)), request);
      if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(frame.size()))
        break;
      bool answered = false;
      while (!answered) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0 && errno == EINTR) continue;
        if (n <= 0) break;
        assembler.Feed(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
        answered = assembler.Next().has_value();
      }
      if (!answered) break;
      Replies.push_back(Clock::now());
    }
    ::close(fd);
  }

  TRequest Next(int64_t K) const {
    if (!Modules) return TPingRequest{Name, K};
    if (K == 1) return TMeldeRechnerRequest{Name, 1, true};
    if (K % 2 == 0) return TMeldeModulAnRequest{Name, 1, 1, 1, true};
    return TMeldeModulAbRequest{Name, 1, 1, 1};
  }
};

// The highest handle of each client's ping lines in the log.
std::map<std::string, int64_t> LastLogged(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, int64_t> last;
  for (size_t at = all.find(" WS: KILL"); at != std::string::npos;
       at = all.find(" WS: KILL", at + 1)) {
    const size_t name = at + 5;
    const size_t handle = all.find(" Handle: ", name);
    if (handle == std::string::npos) break;
    const std::string who = all.substr(name, all.find(' ', name) - name);
    int64_t& k = last[who];
    k = std::max<int64_t>(k, std::atoll(all.c_str() + handle + 9));
  }
  return last;
}

// Keeps the disk busy: writes and syncs a file of up to 256 MB beside the log, over and over.
class TBusyDisk {
 public:
  TBusyDisk(const std::string& Dir, bool On) {
    if (!On) return;
    FThread = std::thread([this, file = Dir + "/busy.bin"] {
      const std::string chunk(4 << 20, 'b');
      while (!FStop) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        for (int i = 0; i < 64 && !FStop; ++i) {
          if (::write(fd, chunk.data(), chunk.size()) < 0) break;
          if (i % 8 == 7) ::fdatasync(fd);
        }
        ::close(fd);
      }
      ::unlink(file.c_str());
    });
  }
  ~TBusyDisk() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }

 private:
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

struct TRun {
  uint64_t Replies = 0;
  // With --term: from the signal to the service's end; its exit status (-1: not a normal end);
  // the replies that came after the signal.
  double StopMs = 0;
  int ExitStatus = 0;
  uint64_t RepliesAfterSignal = 0;
  bool StopLogged = false;  // the log ends with the stop's entry
  uint64_t Lost = 0;
  double OldestLostMs = 0;  // from the reply of the oldest lost entry to the kill
  double Rps = 0;
  uint64_t LogBytes = 0;
  long Unmatched = 0;  // clients with replies but no line left in the log
  double StallMs = 0;  // the longest time without any reply: the service thread held up
};

// Sends Signal to the service and waits for its end, at most Limit (then it is killed): the
// time it took (-1: it did not end in time) and its exit status (-1: not a normal end).
std::pair<double, int> SignalAndWait(pid_t Pid, int Signal, Clock::duration Limit = 120s) {
  const auto sent = Clock::now();
  ::kill(Pid, Signal);
  int status = 0;
  while (::waitpid(Pid, &status, WNOHANG) == 0) {
    if (Clock::now() - sent > Limit) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
      return {-1, -1};
    }
    std::this_thread::sleep_for(100us);
  }
  return {Ms(Clock::now() - sent), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Whether the log's last entry is the stop's.
bool EndsWithStop(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string last = " - Dienst gestoppt.";
  return all.size() >= last.size() && all.compare(all.size() - last.size(), last.size(), last) == 0;
}

// The median of the stop of an idle service (its log just above the limit, as under load).
double IdleStopMs(const TOptions& Opt, const std::string& LogDir) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    std::error_code ec;
    fs::remove_all(LogDir, ec);
    fs::create_directories(LogDir);
    Prefill(LogDir + "/" + ServiceLogFileBaseName);
    const auto s = Start(Opt.Service, LogDir, Opt.N("sync-ms", 0));
    if (!s) return 0;
    std::this_thread::sleep_for(200ms);
    times.push_back(SignalAndWait(s->Pid, SIGTERM).first);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::optional<TRun> RunOnce(const TOptions& Opt, const std::string& LogDir, std::mt19937& Rng) {
  const long clients = Opt.N("clients", Opt.Modules ? 1 : 50);
  const bool term = Opt.N("term", 0) != 0;
  const long seconds = Opt.N("seconds", 3);
  std::error_code ec;
  fs::remove_all(LogDir, ec);
  fs::create_directories(LogDir);
  const std::string logFile = LogDir + "/" + ServiceLogFileBaseName;
  Prefill(logFile);
  auto s = Start(Opt.Service, LogDir, Opt.N("sync-ms", 0));
  if (!s) {
    std::fprintf(stderr, "%s did not start\n", Opt.Service.c_str());
    return std::nullopt;
  }
  std::vector<TClient> c(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  for (long i = 0; i < clients; ++i) {
    c[static_cast<size_t>(i)].Name = ClientName(i);
    c[static_cast<size_t>(i)].Modules = Opt.Modules;
    c[static_cast<size_t>(i)].Replies.reserve(1 << 18);
  }
  const auto t0 = Clock::now();
  for (TClient& client : c)
    threads.emplace_back([&client, port = s->Port] { client.Run(port); });
  // a random moment, so that the kills fall on every phase of the writer's work
  std::this_thread::sleep_for(std::chrono::seconds(seconds) +
                              std::chrono::milliseconds(Rng() % 1000));
  const auto killed = Clock::now();
  TRun run;
  std::tie(run.StopMs, run.ExitStatus) = SignalAndWait(
      s->Pid, term ? SIGTERM : SIGKILL, std::chrono::seconds(Opt.N("stop-limit-s", 120)));
  for (std::thread& t : threads)
    t.join();

  for (const TClient& client : c)
    run.RepliesAfterSignal += static_cast<uint64_t>(
        client.Replies.end() -
        std::upper_bound(client.Replies.begin(), client.Replies.end(), killed));
  const std::map<std::string, int64_t> logged =
      Opt.Modules ? std::map<std::string, int64_t>{} : LastLogged(logFile);
  for (const TClient& client : c) {
    if (Opt.Modules) {
      run.Replies += client.Replies.size();
      continue;
    }
    const auto replies = static_cast<int64_t>(client.Replies.size());
    run.Replies += static_cast<uint64_t>(replies);
    const auto it = logged.find(client.Name);
    if (it == logged.end()) {
      run.Unmatched += replies > 0 ? 1 : 0;
      continue;
    }
    if (it->second >= replies) continue;
    run.Lost += static_cast<uint64_t>(replies - it->second);
    run.OldestLostMs =
        std::max(run.OldestLostMs, Ms(killed - client.Replies[static_cast<size_t>(it->second)]));
  }
  run.Rps = static_cast<double>(run.Replies) / (Ms(killed - t0) / 1000);
  std::vector<Clock::time_point> all;
  for (const TClient& client : c)
    all.insert(all.end(), client.Replies.begin(), client.Replies.end());
  all.push_back(t0);
  all.push_back(killed);  // a service held up until it was killed counts
  std::sort(all.begin(), all.end());
  for (size_t i = 1; i < all.size(); ++i)
    run.StallMs = std::max(run.StallMs, Ms(all[i] - all[i - 1]));
  run.LogBytes = fs::file_size(logFile, ec);
  run.StopLogged = EndsWithStop(logFile);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--service")
      opt.Service = next();
    else if (a == "--load")
      opt.Modules = next() == "modules";
    else if (a.rfind("--", 0) == 0)
      opt.Numbers[a.substr(2)] = std::atol(next().c_str());
  }
  if (opt.Service.empty()) {
    std::fprintf(stderr,
                 "usage: service_log_kill_bench --service PATH [--runs N] [--clients N] "
                 "[--seconds N] [--sync-ms N] [--busy-disk 0|1] [--term 0|1] "
                 "[--load ping|modules]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const char* benchDir = std::getenv("JUX_BENCH_DIR");
  const fs::path base = benchDir && *benchDir ? fs::path(benchDir) : fs::temp_directory_path();
  const std::string logDir = (base / ("juxLogKill-" + std::to_string(::getpid()))).string();
  fs::create_directories(logDir);
  std::mt19937 rng(static_cast<unsigned>(::getpid()));
  const long runs = opt.N("runs", 5);
  const bool busy = opt.N("busy-disk", 0) != 0;
  const long syncMs = opt.N("sync-ms", 0);
  const bool term = opt.N("term", 0) != 0;
  const double idleStopMs = term ? IdleStopMs(opt, logDir) : 0;
  if (term) std::fprintf(stderr, "an idle service stops in %.1f ms (median of 5)\n", idleStopMs);
  TRun worst;
  std::vector<double> stops;
  int badExits = 0, unloggedStops = 0;
  int done = 0;
  {
    TBusyDisk disk(base.string(), busy);
    for (long r = 0; r < runs; ++r) {
      const std::optional<TRun> run = RunOnce(opt, logDir, rng);
      if (!run) break;
      ++done;
      std::fprintf(stderr,
                   "run %ld: %llu replies (%.0f/s), %llu entries lost, the oldest answered %.1f ms "
                   "before the kill; no reply for up to %.1f ms; log %llu bytes%s\n",
                   r + 1, static_cast<unsigned long long>(run->Replies), run->Rps,
                   static_cast<unsigned long long>(run->Lost), run->OldestLostMs, run->StallMs,
                   static_cast<unsigned long long>(run->LogBytes),
                   run->Unmatched ? " (clients without a line in the log!)" : "");
      std::printf(
          "run=%ld replies=%llu rps=%.0f lost=%llu oldest_lost_ms=%.1f stall_ms=%.1f "
          "log_bytes=%llu unmatched=%ld sync_ms=%ld busy_disk=%d\n",
          r + 1, static_cast<unsigned long long>(run->Replies), run->Rps,
          static_cast<unsigned long long>(run->Lost), run->OldestLostMs, run->StallMs,
          static_cast<unsigned long long>(run->LogBytes), run->Unmatched, syncMs, busy ? 1 : 0);
      if (term) {
        std::fprintf(stderr,
                     "  SIGTERM: ended after %.1f ms (%s) with status %d, %llu replies after the "
                     "signal, the log %s with the stop\n",
                     run->StopMs, run->StopMs < 0 ? "killed, it did not end" : "ended",
                     run->ExitStatus, static_cast<unsigned long long>(run->RepliesAfterSignal),
                     run->StopLogged ? "ends" : "does NOT end");
        std::printf(
            "run=%ld term=1 load=%s stop_ms=%.1f idle_stop_ms=%.1f exit=%d "
            "replies_after_signal=%llu stop_logged=%d\n",
            r + 1, opt.Modules ? "modules" : "ping", run->StopMs, idleStopMs, run->ExitStatus,
            static_cast<unsigned long long>(run->RepliesAfterSignal), run->StopLogged ? 1 : 0);
        stops.push_back(run->StopMs);
        badExits += run->ExitStatus != 0 ? 1 : 0;
        unloggedStops += run->StopLogged ? 0 : 1;
      }
      worst.Lost = std::max(worst.Lost, run->Lost);
      worst.OldestLostMs = std::max(worst.OldestLostMs, run->OldestLostMs);
      worst.StallMs = std::max(worst.StallMs, run->StallMs);
      worst.LogBytes = std::max(worst.LogBytes, run->LogBytes);
      worst.Unmatched += run->Unmatched;
    }
  }
  std::error_code ec;
  fs::remove_all(logDir, ec);
  std::printf(
      "worst runs=%d lost=%llu oldest_lost_ms=%.1f stall_ms=%.1f log_bytes=%llu unmatched=%ld "
      "sync_ms=%ld busy_disk=%d\n",
      done, static_cast<unsigned long long>(worst.Lost), worst.OldestLostMs, worst.StallMs,
      static_cast<unsigned long long>(worst.LogBytes), worst.Unmatched, syncMs, busy ? 1 : 0);
  if (term) {
    // the stops of the runs whose service ended; those that did not within the limit apart
    const auto ended =
        std::partition(stops.begin(), stops.end(), [](double Ms) { return Ms >= 0; });
    const long notEnded = stops.end() - ended;
    std::sort(stops.begin(), ended);
    const double median = ended == stops.begin() ? -1 : stops[(ended - stops.begin()) / 2];
    const double slowest = ended == stops.begin() ? -1 : *(ended - 1);
    std::printf(
        "stop load=%s runs=%zu not_ended=%ld median_stop_ms=%.1f slowest_stop_ms=%.1f "
        "idle_stop_ms=%.1f ratio_median_to_idle=%.2f exits_not_0=%d unlogged_stops=%d "
        "lost=%llu\n",
        opt.Modules ? "modules" : "ping", stops.size(), notEnded, median, slowest, idleStopMs,
        idleStopMs > 0 && median >= 0 ? median / idleStopMs : 0.0, badExits, unloggedStops,
        static_cast<unsigned long long>(worst.Lost));
    if (notEnded != 0 || badExits != 0 || unloggedStops != 0 || worst.Lost != 0) return 1;
  }
  return done == runs && worst.Unmatched == 0 ? 0 : 1;
}
