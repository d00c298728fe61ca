// The register under the load of a large network: 10,000 workstations with 5 modules each.
// Times one request's worth of register work: a workstation log-on (refresh), a module log-on
// (counting up an existing entry), a module keep-alive, the workstation list and a module's data.
// Then the one-minute check on registers of 1,000, 10,000 and 30,000 stale workstations beside
// almost as many running entries of other workstations (which it keeps): its time per
// workstation shows whether it grows with the register or faster.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/core/juxDBGlob.h"
#include "service/RechnerModulContainer.h"

namespace {

constexpr int kWorkstations = 10000;
constexpr int kModulesPerWorkstation = 5;

std::string Name(int i) {
  return "WS-" + std::to_string(i);
}
uint8_t ModulOf(int ws, int k) {
  return static_cast<uint8_t>(1 + (ws * 7 + k * 11) % 52);
}
uint8_t VersionOf(int ws) {
  return static_cast<uint8_t>(1 + ws % 15);
}

TRechnerModulContainer& Loaded() {
  static TRechnerModulContainer* reg = [] {
    auto* r = new TRechnerModulContainer();
    for (int i = 0; i < kWorkstations; ++i) {
      r->AddRechner(Name(i), 0x10000 + i);
      for (int k = 0; k < kModulesPerWorkstation; ++k)
        r->CanStartModul(Name(i), 0x10000 + i, ModulOf(i, k), VersionOf(i), true);
    }
    return r;
  }();
  return *reg;
}

void BM_WorkstationLogOn(benchmark::State& state) {
  auto& reg = Loaded();
  int i = 0;
  for (auto _ : state) {
    int ws = (i++ * 7919) % kWorkstations;
    benchmark::DoNotOptimize(reg.AddRechner(Name(ws), 0x10000 + ws));
  }
}

void BM_ModulLogOn(benchmark::State& state) {
  auto& reg = Loaded();
  int i = 0;
  for (auto _ : state) {
    int ws = (i++ * 7919) % kWorkstations;
    benchmark::DoNotOptimize(
        reg.CanStartModul(Name(ws), 0x10000 + ws, ModulOf(ws, 2), VersionOf(ws), true));
  }
}

void BM_ModulKeepAlive(benchmark::State& state) {
  auto& reg = Loaded();
  int i = 0;
  for (auto _ : state) {
    int ws = (i++ * 7919) % kWorkstations;
    benchmark::DoNotOptimize(
        reg.CanStartModul(Name(ws), 0x10000 + ws, ModulOf(ws, 4), VersionOf(ws), false));
  }
}

void BM_ListeRechner(benchmark::State& state) {
  auto& reg = Loaded();
  std::string list;
  for (auto _ : state) {
    reg.GetListeRechner(list);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["bytes"] = static_cast<double>(list.size());
}

void BM_DataFromModul(benchmark::State& state) {
  auto& reg = Loaded();
  int32_t count = 0;
  std::string ws, times;
  for (auto _ : state) {
    reg.GetDataFromModul("GRUNDRISS", cmv2015, count, ws, times);
    benchmark::DoNotOptimize(ws.data());
  }
  state.counters["entries"] = count;
}

// A clock that moves only when told.
class TStepClock : public TJuxClock {
 public:
  TDateTime Now() const override { return 46000.5 + DurationToDays(FMono); }
  std::chrono::nanoseconds Monotonic() const override { return FMono; }
  void Advance(std::chrono::nanoseconds D) { FMono += D; }

 private:
  std::chrono::nanoseconds FMono{std::chrono::hours(1)};
};

// N stale workstations without entries and 29/30 N running entries of N other workstations: the
// check removes the first N and keeps the rest. Each run fills a register of its own (not timed).
void BM_TimeOutCheck(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const int running = n * 29 / 30;
  int removed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TStepClock clock;
    auto reg = std::make_unique<TRechnerModulContainer>(clock);
    for (int i = 0; i < n; ++i)
      reg->AddRechner("W-" + std::to_string(i), 0x10000 + i);
    for (int i = 0; i < running; ++i)
      reg->CanStartModul("M-" + std::to_string(i), 0x20000 + i, static_cast<uint8_t>(1 + i % 52),
                         static_cast<uint8_t>(1 + (i / 52) % 15), true);
    clock.Advance(std::chrono::minutes(2));
    state.ResumeTiming();
    removed = reg->RemoveTimedOutRechner();
    state.PauseTiming();
    reg.reset();
    state.ResumeTiming();
  }
  state.counters["removed"] = removed;
  state.counters["s_per_workstation"] = benchmark::Counter(
      static_cast<double>(n) + running,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_TimeOutCheck)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_WorkstationLogOn);
BENCHMARK(BM_ModulLogOn);
BENCHMARK(BM_ModulKeepAlive);
BENCHMARK(BM_ListeRechner);
BENCHMARK(BM_DataFromModul);
BENCHMARK_MAIN();
