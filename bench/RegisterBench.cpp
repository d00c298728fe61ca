// The register under the load of a large network: 10,000 workstations with 5 modules each.
// Times one request's worth of register work: a workstation log-on (refresh), a module log-on
// (counting up an existing entry), a module keep-alive, the workstation list and a module's data.

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(BM_WorkstationLogOn);
BENCHMARK(BM_ModulLogOn);
BENCHMARK(BM_ModulKeepAlive);
BENCHMARK(BM_ListeRechner);
BENCHMARK(BM_DataFromModul);
BENCHMARK_MAIN();
