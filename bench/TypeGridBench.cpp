// The typed grid with 10,000 rows of 20 typed columns: filling it (time and heap), scrolling it a
// page at a time, and painting one page at 10,000 rows against 100 rows in the same run (the
// ratio should stay near 1: painting draws only what is visible). Offscreen unless
// QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "controls/typegrid/rhTypeGrid.h"

namespace {

constexpr int kRows = 10'000;
constexpr int kCols = 20;

// Heap bytes in use.
double HeapBytes() {
  // uordblks counts bytes malloc has handed out from its arenas; blocks malloc serves by mmap are
  // counted in hblkhd instead, so they are missing from this figure.
  return double(mallinfo2().uordblks);
}

// The owner's answers: cheap, but asked for every painted cell as a real owner is.
struct TOwner {
  // Row 6 is checked (6 % 3 == 0), row 7 is disabled, row 21 is both, and odd rows paint white
  // while even rows get the light blue.
  bool IsChecked(int, int r) const { return r % 3 == 0; }
  bool IsDisabled(int, int r) const { return r % 7 == 0; }
  TColor Color(int, int r) const { return r % 2 ? clWhite : RGB(240, 240, 255); }
};

// Declares twelve columns in the loop, then five single ones, then three edit columns, 20 in all
// to match kCols; the grid reports ColCount as one more than that.
std::unique_ptr<TrhTypeGrid> Declared(TOwner& O) {
  auto g = std::make_unique<TrhTypeGrid>();
  g->setObjectName(QStringLiteral("BenchGrid"));
  g->resize(1400, 600);
  g->Set_CheckWarningMark([](int, int r) { return TwmWarnMark(r % 3); });
  g->Init(nullptr, "", 1, 1, 0, nullptr, "", nullptr);
  const auto checked = [&O](int c, int r) { return O.IsChecked(c, r); };
  const auto disabled = [&O](int c, int r) { return O.IsDisabled(c, r); };
  const auto click = [](int, int) {};
  const auto text = [](int, int, const std::string&, const std::string&) {};
  const auto fill = [](int, int, std::vector<std::string>& sl) { sl = {"a", "b"}; };
  for (int i = 0; i < 3; ++i) {
    g->AddColEdit("Text", -1, text, false, click, disabled, nullptr, -1, "", "", click, sbbShow,
                  "");
    g->AddColInteger("Zahl", -1, nullptr, checked, click, disabled, false, nullptr, 0, 0, "",
                     nullptr, "", "");
    g->AddColDouble("Wert", -1, nullptr, checked, click, disabled, false, nullptr, 0, 0, 2, "",
                    nullptr, "", "");
    g->AddColList("Liste", -1, text, fill, click, click, checked, click, nullptr, disabled, true,
                  sbbShow, false, "", "", "");
  }
  g->AddColCheckedList("Merkmale", -1, text, fill, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, true, sbbShow, false, "", "", "");
  g->AddColWork("Attribut", -1, click, checked, click, disabled, nullptr, text, nullptr, nullptr,
                bkFOLDER, "", "");
  g->AddColColor(
      "Farbe", -1, [](int, int, TColor) {}, [&O](int c, int r) { return O.Color(c, r); }, nullptr,
      "", "");
  g->AddColDate("Datum", -1, text, disabled, "", "");
  g->AddColAttrControl(
      "Eigenschaft", -1, rwcReadWrite, text, nullptr, nullptr,
      [](int, int r) { return TActiveComp(r % 13); }, disabled, "", "");
  for (const char* caption : {"Bemerkung", "Notiz", "Zusatz"})
    g->AddColEdit(caption, -1, text, false, nullptr, nullptr, nullptr, -1, "", "", nullptr, sbbShow,
                  "");
  return g;
}

void FillRows(TrhTypeGrid& G, int Rows) {
  G.BeginUpdate();
  // Data rows are numbered from 1 and row 0 is left out, so the row count is one more than Rows
  // (100 rows gives 101). The cells are likewise filled from column 1.
  G.SetRowcount(Rows + 1);
  for (int r = 1; r <= Rows; ++r)
    for (int c = 1; c < G.ColCount(); ++c)
      G.SetCells(c, r, QStringLiteral("Zeile %1 / %2").arg(r).arg(c));
  G.SetNoDataYet(false);
  G.EndUpdate();
}

void BM_Fill10000x20(benchmark::State& State) {
  TOwner owner;
  double bytes = 0;
  bool lost = false;
  for (auto _ : State) {
    // Building the grid, showing it and handling its first events are all left out of the timing,
    // so only the fill is measured.
    State.PauseTiming();
    auto g = Declared(owner);
    g->show();
    QApplication::processEvents();
    // The baseline is taken after the grid is shown, so the heap delta counts only what the fill
    // allocates.
    const double before = HeapBytes();
    State.ResumeTiming();
    FillRows(*g, kRows);
    QApplication::processEvents();
    State.PauseTiming();
    // This is overwritten on each iteration, so the counters report the last of the three fills.
    bytes = HeapBytes() - before;
    // The flag stays set once any iteration finds the size wrong, and the benchmark is then marked
    // failed after the loop.
    lost = lost || g->ColCount() != kCols + 1 || g->RowCount() != kRows + 1;
    // The grid is destroyed while the timing is paused, so teardown is not counted.
    g.reset();
    State.ResumeTiming();
  }
  if (lost) State.SkipWithError("grid lost rows or columns");
  State.counters["cells"] = double(kRows) * kCols;
  State.counters["heap_bytes_per_cell"] = bytes / (double(kRows) * kCols);
  State.counters["heap_MB"] = bytes / 1e6;
}
BENCHMARK(BM_Fill10000x20)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State& State) {
  TOwner owner;
  auto g = Declared(owner);
  FillRows(*g, kRows);
  g->show();
  QApplication::processEvents();
  QScrollBar* bar = g->verticalScrollBar();
  for (auto _ : State) {
    const int next = bar->value() + bar->pageStep();
    // Once the next page would pass the scrollbar's maximum, the view wraps back to the top, so
    // the loop can run for any number of iterations.
    bar->setValue(next > bar->maximum() ? 0 : next);
    // repaint paints at once rather than queueing an update, so the paint falls inside the
    // measured iteration.
    g->viewport()->repaint();
  }
  State.counters["page_rows"] = bar->pageStep();
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

// Both grids in one run, alternating, so that the machine's load hits them alike.
void BM_PagePaint10000Against100(benchmark::State& State) {
  TOwner owner;
  auto small = Declared(owner);
  auto large = Declared(owner);
  FillRows(*small, 100);
  FillRows(*large, kRows);
  for (TrhTypeGrid* g : {small.get(), large.get()}) {
    g->show();
    g->verticalScrollBar()->setValue(40);  // the same page of rows in both
  }
  // The paints that showing the grids queued are handled here, so they do not fall into the first
  // timed repaint.
  QApplication::processEvents();
  double smallNs = 0;
  double largeNs = 0;
  for (auto _ : State) {
    QElapsedTimer t;
    t.start();
    small->viewport()->repaint();
    smallNs += double(t.nsecsElapsed());
    t.restart();
    large->viewport()->repaint();
    largeNs += double(t.nsecsElapsed());
  }
  const double n = double(State.iterations());
  // Average per iteration in microseconds: 5,000,000 ns summed over 25 iterations gives 200,000
  // ns, which is 200 us.
  State.counters["paint_100_rows_us"] = smallNs / n / 1e3;
  State.counters["paint_10000_rows_us"] = largeNs / n / 1e3;
  // Taking the ratio of the sums equals taking the ratio of the averages, since both grids are
  // painted the same number of times; 220 us against 200 us gives 1.1.
  State.counters["ratio_10000_to_100"] = largeNs / smallNs;
}
BENCHMARK(BM_PagePaint10000Against100)->Unit(benchmark::kMillisecond);

}  // namespace
