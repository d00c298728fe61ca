// The service log's writer alone: entries per second into a small log and into a log above the
// size limit, by the writer the service had before (every entry opens, trims and appends on its
// own, in the caller's thread) and by the batch writer (the caller hands over, one write per
// batch). The batch sizes stand for an idle service (1) and a busy one, whose batches are what
// arrives while the previous one is written. HandOver is what a request pays now. FoundFarAbove
// is the first batch into a log found far above the limit (an old one, or one copied here).
//
// The files lie in $JUX_BENCH_DIR, else in the current folder; a folder in memory (tmpfs) would
// hide the cost of syncing. At the end every run of the batch writer is stated as a ratio: how
// many times the entries per second of the entry-by-entry writer on a log of the same start,
// measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "platform/system/Files.h"
#include "service/ServiceLog.h"

namespace fs = std::filesystem;

namespace {

// A dispatcher line as a ping gives it.
const char* const kText = "[OK ]Ping            - WS: PC-Buero     Handle: 4660";
// The small log starts afresh after this many entries, so it stays far below the limit.
constexpr int64_t kSmallLogEntries = 5000;

// The writer the service had before, kept as the baseline: every entry opens and appends to the
// file, and above the limit reads the whole file and replaces it.
class TEntryByEntryLog {
 public:
  explicit TEntryByEntryLog(std::string FileName) : FFileName(std::move(FileName)) {}

  void Write(const char* Text) {
    if (FStopped) return;
    if (FileSize(FFileName).value_or(0) > ServiceLogSizeLimit) TrimFront();
    const std::string entry = "\r\n" + DateTimeToStr(SystemClock().Now()) + " - " + Text;
    if (!AppendToFile(FFileName, entry)) FStopped = true;
  }

 private:
  // Offset behind the first Count lines; CR LF, LF or a lone CR end a line.
  static size_t AfterLines(const std::string& Text, int Count) {
    size_t pos = 0;
    for (int i = 0; i < Count && pos < Text.size(); ++i) {
      size_t eol = Text.find_first_of("\r\n", pos);
      if (eol == std::string::npos) return Text.size();
      pos = eol + ((Text[eol] == '\r' && eol + 1 < Text.size() && Text[eol + 1] == '\n') ? 2 : 1);
    }
    return pos;
  }

  void TrimFront() {
    try {
      FTrimBuffer.clear();
      if (!TryReadFileBytes(FFileName, FTrimBuffer)) return;
      const size_t keepFrom = AfterLines(FTrimBuffer, ServiceLogTrimLines);
      ReplaceFileAtomically(FFileName, std::string_view(FTrimBuffer).substr(keepFrom));
    } catch (...) {
    }
  }

  std::string FFileName;
  bool FStopped = false;
  std::string FTrimBuffer;
};

enum TStart : int64_t { kSmall = 0, kFull = 1 };

// The log file of one run: none for a small log; for a full one just above the limit, of lines
// as long as the service's.
std::string Prepared(TStart Start) {
  const char* dir = std::getenv("JUX_BENCH_DIR");
  const fs::path folder = fs::path(dir && *dir ? dir : ".") / "service_log_bench.tmp";
  fs::create_directories(folder);
  const fs::path file = folder / ServiceLogFileBaseName;
  fs::remove(file);
  if (Start == kFull) {
    const std::string line = "\r\n12.12.2026 20:05:53 - " + std::string(kText);
    std::string bytes;
    while (bytes.size() <= static_cast<size_t>(ServiceLogSizeLimit))
      bytes += line;
    AppendToFile(file.string(), bytes);
  }
  return file.string();
}

void Finish(benchmark::State& State, const std::string& File) {
  State.SetItemsProcessed(State.iterations());
  State.counters["file_bytes"] = static_cast<double>(FileSize(File).value_or(0));
  fs::remove_all(fs::path(File).parent_path());
}

void BM_EntryByEntry(benchmark::State& State) {
  const auto start = static_cast<TStart>(State.range(0));
  const std::string file = Prepared(start);
  TEntryByEntryLog log(file);
  int64_t n = 0;
  for (auto _ : State) {
    log.Write(kText);
    if (start == kSmall && ++n % kSmallLogEntries == 0) fs::remove(file);
  }
  Finish(State, file);
}

void BM_Batched(benchmark::State& State) {
  const auto start = static_cast<TStart>(State.range(0));
  const int64_t batch = State.range(1);
  const std::string file = Prepared(start);
  TServiceLog log(file, SystemClock(), TServiceLogFlush::Explicit);
  int64_t n = 0;
  for (auto _ : State) {
    log.Write(kText);
    if (++n % batch == 0) log.Flush();
    if (start == kSmall && n % kSmallLogEntries == 0) {
      log.Flush();
      fs::remove(file);
    }
  }
  log.Flush();
  Finish(State, file);
}

void BM_HandOver(benchmark::State& State) {
  const std::string file = Prepared(kFull);
  TServiceLog log(file, SystemClock(), TServiceLogFlush::Explicit);
  int64_t n = 0;
  for (auto _ : State) {
    log.Write(kText);
    if (++n % 1000 == 0) {
      State.PauseTiming();
      log.Flush();
      State.ResumeTiming();
    }
  }
  log.Flush();
  Finish(State, file);
}

// The first batch into a log found far above the limit (an old one, or one copied into the log's
// place), of Mb megabytes: the time it takes, and the file's size after it.
void BM_FoundFarAbove(benchmark::State& State) {
  const std::string file = Prepared(kSmall);
  const std::string line = "\r\n12.12.2026 20:05:53 - " + std::string(kText);
  std::string bytes;
  while (bytes.size() < static_cast<size_t>(State.range(0)) << 20)
    bytes += line;
  for (auto _ : State) {
    State.PauseTiming();
    fs::remove(file);
    AppendToFile(file, bytes);
    State.ResumeTiming();
    TServiceLog log(file, SystemClock(), TServiceLogFlush::Explicit);
    log.Write(kText);
    log.Flush();
  }
  Finish(State, file);
}

}  // namespace

BENCHMARK(BM_FoundFarAbove)
    ->ArgName("mb")
    ->Arg(10)
    ->Arg(100)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EntryByEntry)->ArgName("full")->Arg(kSmall)->Arg(kFull)->UseRealTime();
BENCHMARK(BM_Batched)
    ->ArgNames({"full", "batch"})
    ->ArgsProduct({{kSmall, kFull}, {1, 10, 100, 1000}})
    ->UseRealTime();
BENCHMARK(BM_HandOver)->UseRealTime();

namespace {

// The console's report, and each run's time per entry kept for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& run : Runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        FTimes.emplace_back(run.benchmark_name(), run.GetAdjustedRealTime());
  }

  // Each run against the entry-by-entry writer's run with the same start ("full:0" or "full:1";
  // the hand-over, which has none, against the full log's).
  void PrintRatios() const {
    const std::string reference = "BM_EntryByEntry/";
    std::map<std::string, double> base;
    for (const auto& [name, time] : FTimes)
      if (name.rfind(reference, 0) == 0) base[StartOf(name)] = time;
    std::printf("\nentries per second against the entry-by-entry writer of this run:\n");
    for (const auto& [name, time] : FTimes) {
      if (name.rfind(reference, 0) == 0 || name.rfind("BM_FoundFarAbove", 0) == 0) continue;
      const auto it = base.find(StartOf(name));
      if (it == base.end() || time <= 0) continue;
      std::printf("  %-40s %8.1f x\n", name.c_str(), it->second / time);
    }
  }

 private:
  static std::string StartOf(const std::string& Name) {
    const size_t at = Name.find("full:");
    return at == std::string::npos ? "full:1" : Name.substr(at, 6);
  }

  std::vector<std::pair<std::string, double>> FTimes;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SetFormatSettingsProvider(&GermanFormatSettings);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
