// The report panel with 100,000 lines: appending them (time per line, and whether the last lines
// cost what the first did), the memory they take, and searching them with the panel's search bar.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/search/rhSearchBox.h"
#include "views/reportpanel/ReportPanel.h"

namespace {

constexpr int kLines = 100'000;
constexpr int kBlock = 10'000;

// Resident memory of the process in bytes.
long ResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096;
}

std::string LineText(int I) {
  return "Zeile " + std::to_string(I) + ": Rechner WS-" + std::to_string(I % 97) + " hat Modul " +
         std::to_string(I % 52 + 1) + " angemeldet";
}

TArtOfText LineKind(int I) {
  static constexpr TArtOfText kinds[] = {rpInfo, rpText, rpWarning, rpInfo, rpError};
  return kinds[I % 5];
}

// Alternates between two search words, a search step each.
void SearchSteps(benchmark::State& State, TrhSearchBox* Bar, const QString& A, const QString& B,
                 const std::function<bool(bool)>& Found) {
  bool a = true;
  for (auto _ : State) {
    Bar->SetText(a ? A : B);
    Bar->Stop();
    if (!Found(a)) State.SkipWithError("search missed its line");
    a = !a;
  }
  Bar->TypingTimer()->stop();
}

std::unique_ptr<TReportPanel> ShownPanel() {
  auto panel = std::make_unique<TReportPanel>();
  panel->setObjectName(QStringLiteral("ReportPanel1"));
  panel->resize(900, 400);
  panel->show();
  QApplication::processEvents();
  return panel;
}

// Per block of 10,000 lines the fastest of the runs: the figures of a busy machine vary a lot.
void BM_Append100000Lines(benchmark::State& State) {
  std::vector<double> blockNs(kLines / kBlock, 0.0);
  long bytes = -1;
  for (auto _ : State) {
    State.PauseTiming();
    auto panel = ShownPanel();
    const long before = ResidentBytes();
    State.ResumeTiming();
    for (size_t block = 0; block < blockNs.size(); ++block) {
      QElapsedTimer t;
      t.start();
      const int first = int(block) * kBlock;
      for (int i = first; i < first + kBlock; ++i)
        panel->Write_Text(LineText(i), LineKind(i));
      const double ns = double(t.nsecsElapsed());
      if (blockNs[block] == 0.0 || ns < blockNs[block]) blockNs[block] = ns;
    }
    QApplication::processEvents();  // the last line shown
    State.PauseTiming();
    // the first run's growth: later runs reuse the memory the first one freed
    if (bytes < 0) bytes = ResidentBytes() - before;
    if (panel->Get_LineCount() != kLines + 1) State.SkipWithError("lines lost");
    panel.reset();
    State.ResumeTiming();
  }
  double total = 0;
  for (double ns : blockNs)
    total += ns;
  State.counters["ns_per_line"] = total / kLines;
  State.counters["first_10k_ns_per_line"] = blockNs.front() / kBlock;
  State.counters["last_10k_ns_per_line"] = blockNs.back() / kBlock;
  State.counters["last_to_first"] = blockNs.back() / blockNs.front();
  State.counters["bytes_per_line"] = double(bytes) / kLines;
}
BENCHMARK(BM_Append100000Lines)->Iterations(5)->Unit(benchmark::kMillisecond);

// Every search a new word whose only hit is one of the last lines: a walk over all lines.
void BM_Search100000Lines(benchmark::State& State) {
  auto panel = ShownPanel();
  for (int i = 0; i < kLines - 2; ++i)
    panel->Write_Text(LineText(i), LineKind(i));
  panel->Write_Text("Ende A erreicht", rpInfo);
  panel->Write_Text("Ende B erreicht", rpInfo);
  QApplication::processEvents();
  SearchSteps(
      State, panel->SearchBox(), QStringLiteral("Ende A"), QStringLiteral("Ende B"),
      [&](bool A) { return panel->TreeView()->currentIndex().row() == (A ? kLines - 1 : kLines); });
  State.counters["lines"] = kLines;
}
BENCHMARK(BM_Search100000Lines)->Unit(benchmark::kMillisecond);

// A word in every line: the hit count of all 100,000.
void BM_SearchAllHits(benchmark::State& State) {
  auto panel = ShownPanel();
  for (int i = 0; i < kLines; ++i)
    panel->Write_Text(LineText(i), LineKind(i));
  QApplication::processEvents();
  SearchSteps(State, panel->SearchBox(), QStringLiteral("Rechner"), QStringLiteral("angemeldet"),
              [&](bool) { return panel->SearchBox()->Anz() == kLines; });
  State.counters["hits"] = panel->SearchBox()->Anz();
}
BENCHMARK(BM_SearchAllHits)->Unit(benchmark::kMillisecond);

}  // namespace
