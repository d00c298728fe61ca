// Refilling an object tree in one batch: 10,000 (and 1,000) main categories with 5 leaves each,
// once with every name new (each refill replaces the whole tree) and once with nothing changed.
// The counter heap_bytes_per_item is the heap the filled tree holds per item. Near-linear refills
// take about ten times as long at 10,000 as at 1,000.
//
//   build-release/bench/objtree_bench            (offscreen unless QT_QPA_PLATFORM says else)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

#include <malloc.h>

#include <memory>

#include "controls/objtree/VSTObjTree.h"

namespace {

constexpr int kLeaves = 5;

void Fill(TVSTObjTree& Tree, int Categories, int Generation) {
  Tree.BeginUpdate();
  Tree.Clear();
  const QString suffix = QStringLiteral("-%1").arg(Generation);
  for (int i = 0; i < Categories; ++i) {
    TVSTobjTreedataCls_Kat* kat =
        Tree.AddKat(QStringLiteral("Arbeitsplatz%1").arg(i) + suffix, uintptr_t(i + 1), 0);
    for (int m = 0; m < kLeaves; ++m)
      kat->AddObj(QStringLiteral("Modul %1").arg(m) + suffix, uintptr_t(m + 1), 1);
  }
  Tree.EndUpdate();
}

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

std::unique_ptr<TVSTObjTree> ShownTree() {
  auto tree = std::make_unique<TVSTObjTree>();
  tree->resize(300, 600);
  tree->show();
  QApplication::processEvents();
  return tree;
}

void BM_RefillAllNew(benchmark::State& State) {
  const int n = int(State.range(0));
  const size_t before = HeapInUse();
  auto tree = ShownTree();
  int generation = 0;
  Fill(*tree, n, generation);
  const size_t held = HeapInUse() - before;
  for (auto _ : State) {
    Fill(*tree, n, ++generation);
    QApplication::processEvents();  // the view lays the new rows out, as between two refreshes
  }
  State.counters["items"] = double(n * (kLeaves + 1));
  State.counters["heap_bytes_per_item"] = double(held) / double(n * (kLeaves + 1));
}

void BM_RefillUnchanged(benchmark::State& State) {
  const int n = int(State.range(0));
  auto tree = ShownTree();
  Fill(*tree, n, 0);
  tree->FocusItem(tree->Kats(n / 2));
  tree->Kats(n / 2)->expand();
  for (auto _ : State) {
    Fill(*tree, n, 0);
    QApplication::processEvents();
  }
  State.counters["items"] = double(n * (kLeaves + 1));
}

BENCHMARK(BM_RefillAllNew)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillUnchanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
