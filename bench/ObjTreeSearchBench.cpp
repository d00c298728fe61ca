// The search bar over an object tree of 10,000 categories with 5 leaves each (60,000 items): a
// step whose one hit is the last leaf (a walk over all names), a step over a word every leaf
// holds, and that step again with the restricted result set on (each item's path tested against
// the hits, the hidden ones shown again when the word changes).
//
//   build-release/bench/objtree_search_bench      (offscreen unless QT_QPA_PLATFORM says else)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "controls/objtree/VSTObjTree.h"
#include "controls/search/rhSearchBox.h"

namespace {

constexpr int kCategories = 10'000;
constexpr int kLeaves = 5;

struct TSetup {
  QWidget Host;
  TVSTObjTree* Tree = nullptr;
  TrhSearchBox* Bar = nullptr;
};

std::unique_ptr<TSetup> ShownTree(bool Restricted) {
  auto setup = std::make_unique<TSetup>();
  setup->Host.resize(320, 600);
  setup->Bar = new TrhSearchBox(&setup->Host);
  setup->Bar->setGeometry(0, 0, 320, 24);
  setup->Tree = new TVSTObjTree(&setup->Host);
  setup->Tree->setGeometry(0, 24, 320, 576);
  TVSTObjTree& tree = *setup->Tree;
  tree.BeginUpdate();
  for (int i = 0; i < kCategories; ++i) {
    TVSTobjTreedataCls_Kat* kat =
        tree.AddKat(QStringLiteral("Arbeitsplatz %1").arg(i), uintptr_t(i + 1), 0);
    for (int m = 0; m < kLeaves; ++m)
      kat->AddObj(QStringLiteral("Modul %1 auf %2").arg(m).arg(i), uintptr_t(m + 1), 1);
  }
  tree.EndUpdate();
  setup->Bar->Set_SearchInObj(setup->Tree);
  setup->Bar->Set_EingeschrSuchmenge(Restricted);
  setup->Host.show();
  QApplication::processEvents();
  return setup;
}

// Alternates between two words, a step each; Hits is what each step must find.
void Steps(benchmark::State& State, bool Restricted, const QString& A, const QString& B,
           int32_t Hits) {
  auto setup = ShownTree(Restricted);
  bool a = true;
  for (auto _ : State) {
    setup->Bar->SetText(a ? A : B);
    setup->Bar->Stop();
    if (setup->Bar->Anz() != Hits) State.SkipWithError("the step found another number of hits");
    a = !a;
  }
  setup->Bar->TypingTimer()->stop();
  State.counters["items"] = double(kCategories * (kLeaves + 1));
}

void BM_StepOneHitAtTheEnd(benchmark::State& State) {
  Steps(State, false, QStringLiteral("Modul 4 auf 9999"), QStringLiteral("Modul 3 auf 9999"), 1);
}

void BM_StepEveryLeafAHit(benchmark::State& State) {
  Steps(State, State.range(0) != 0, QStringLiteral("Modul"), QStringLiteral("auf"),
        kCategories * kLeaves);
}

BENCHMARK(BM_StepOneHitAtTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepEveryLeafAHit)
    ->ArgName("restricted")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
