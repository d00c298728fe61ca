// The workstation view of the admin window against a register of 10,000 workstations (5 running
// modules on the one shown in the detail):
//   BM_FillRechnerTree_AllNew     refill from a library answer in which every name is new
//                                 (heap_bytes_per_workstation: what the filled tree holds)
//   BM_FillRechnerTree_Unchanged  refill with the same answer again
//   BM_Refresh_Unchanged          the whole 2.5 s refresh (tree, detail, service buttons) with
//                                 nothing changed: the window's own work, the library answering
//                                 at once
//   BM_ServiceRoundTrip           the same 10,000-workstation list fetched from a real juxAdmin
//                                 through the real client library: what the refresh waits for
//   BM_Refresh_Unchanged_Real     the whole refresh against that service
// The window's own work should stay below the round trip it waits for.
//
//   build-release/bench/register_views_bench     (offscreen unless QT_QPA_PLATFORM says else)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "admin/binding/JUXClientIFC.h"
#include "admin/binding/JUXClientLibrary.h"
#include "admin/mainwindow/DlgMain.h"
#include "base/core/TBStrings.h"
#include "base/core/juxDBGlob.h"
#include "base/ui/VclPages.h"
#include "controls/objtree/VSTObjTree.h"
#include "protocol/wire/RegisterLists.h"
#include "tests/admin/binding/FakeJUXClient.h"

namespace {

constexpr int kWorkstations = 10000;
constexpr int kModules = 5;

std::string WorkstationList(int Generation) {
  std::string list;
  for (int i = 0; i < kWorkstations; ++i)
    AppendRechnerListLine(
        list, "\\\\ARBEITSPLATZ-" + std::to_string(Generation) + "-" + std::to_string(i),
        100000 + i);
  return list;
}

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// The window with the workstation view in front, over the binding installed now.
TMainForm* ShownForm() {
  TMainForm* form = CreateForm<TMainForm>(nullptr);
  form->TimerPingAllg->stop();
  form->TimerRefresh->stop();
  form->CB_Start();
  form->PageControlMain->SetActivePage(form->TabSheetDetails);
  form->PageControl1->SetActivePage(form->TabSheetRechner);
  form->show();
  QApplication::processEvents();
  return form;
}

TFakeJUXClient& Fake() {
  static TFakeJUXClient fake = [] {
    TFakeJUXClient f;
    std::vector<TRunningModulRecord> records;
    for (uint8_t m = 1; m <= kModules; ++m)
      records.push_back({m, 45356.5, 0.0001 * m, cmv2025});
    f.Records = EncodeRunningModulRecords(records);
    f.AnmeldeZeit = 45356.5;
    return f;
  }();
  return fake;
}

void BM_FillRechnerTree_AllNew(benchmark::State& State) {
  const std::string lists[2] = {WorkstationList(0), WorkstationList(1)};
  SetJUXClient(&Fake());
  Fake().ListeRechner = lists[0];
  const size_t before = HeapInUse();
  TMainForm* form = ShownForm();
  form->FillRechnerTree();
  const size_t held = HeapInUse() - before;
  int generation = 0;
  for (auto _ : State) {
    Fake().ListeRechner = lists[++generation % 2];
    form->FillRechnerTree();
    QApplication::processEvents();
  }
  State.counters["heap_bytes_per_workstation"] = double(held) / kWorkstations;
  FreeForm(form);
  SetJUXClient(nullptr);
}

void BM_FillRechnerTree_Unchanged(benchmark::State& State) {
  SetJUXClient(&Fake());
  Fake().ListeRechner = WorkstationList(0);
  TMainForm* form = ShownForm();
  form->FillRechnerTree();
  for (auto _ : State) {
    form->FillRechnerTree();
    QApplication::processEvents();
  }
  FreeForm(form);
  SetJUXClient(nullptr);
}

// A refresh with one workstation in the middle selected, as a user leaves it.
void RefreshLoop(benchmark::State& State) {
  TMainForm* form = ShownForm();
  form->FillRechnerTree();
  TVSTObjTree* tree = form->VSTObjTreeRechner;
  tree->FocusItem(tree->Kats(tree->CountKat() / 2));
  // the connect at the first show may have hidden and shown the page again
  form->CB_Start();
  form->PageControlMain->SetActivePage(form->TabSheetDetails);
  if (form->PageControlMain->ActivePage() != form->TabSheetDetails)
    return State.SkipWithError("the register page is not in front");
  for (auto _ : State) {
    form->TimerRefreshTimer();
    form->TimerRefresh->stop();
    QApplication::processEvents();
  }
  FreeForm(form);
}

void BM_Refresh_Unchanged(benchmark::State& State) {
  SetJUXClient(&Fake());
  Fake().ListeRechner = WorkstationList(0);
  RefreshLoop(State);
  SetJUXClient(nullptr);
}

// --- the real service ---

class TRealService {
 public:
  TRealService() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    FPort = probe.serverPort();
    probe.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(FPort));
    env.insert(QStringLiteral("JUX_ADMIN_LISTEN_ADDRESS"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("JUX_ADMIN_LOG_DIR"), FDir.path());
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral(JUX_ADMIN_BINARY), {});
    for (int i = 0; i < 100 && !Listening(); ++i)
      QThread::msleep(50);
    ::setenv("JUX_ADMIN_HOST", "127.0.0.1", 1);
    ::setenv("JUX_ADMIN_PORT", std::to_string(FPort).c_str(), 1);
  }
  ~TRealService() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000)) FProcess.kill();
  }
  bool Listening() const {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, FPort);
    return s.waitForConnected(100);
  }

 private:
  QTemporaryDir FDir;
  quint16 FPort = 0;
  QProcess FProcess;
};

// The real library against a service that holds the 10,000 workstations; null when either is
// missing.
TJUXClientLibrary* RealLibrary() {
  static std::unique_ptr<TRealService> service;
  static std::unique_ptr<TJUXClientLibrary> lib;
  static bool tried = false;
  if (!tried) {
    tried = true;
    service = std::make_unique<TRealService>();
    if (!service->Listening()) return nullptr;
    lib = std::make_unique<TJUXClientLibrary>(
        JUXClientLibraryFile, std::filesystem::path(JUX_CLIENT_LIBRARY).parent_path().string());
    for (int i = 0; i < kWorkstations; ++i)
      if (!lib->MeldeRechner("ARBEITSPLATZ-0-" + std::to_string(i), uint32_t(100000 + i), true)) {
        lib.reset();
        return nullptr;
      }
    // the modules of the workstation the refresh shows (the middle of what the buffer carries)
    std::string list;
    lib->GetListeAngemeldeteteRechner(list);
    const std::size_t middle = SplitLines(list).size() / 2;
    for (uint8_t m = 1; m <= kModules; ++m)
      lib->MeldeModulAn("ARBEITSPLATZ-0-" + std::to_string(middle), uint32_t(100000 + middle), m,
                        cmv2025, true);
  }
  return lib.get();
}

void BM_ServiceRoundTrip(benchmark::State& State) {
  TJUXClientLibrary* lib = RealLibrary();
  if (!lib) return State.SkipWithError("no service or library");
  std::string list;
  for (auto _ : State) {
    lib->GetListeAngemeldeteteRechner(list);
    benchmark::DoNotOptimize(list);
  }
  // the service sends every line; the library's 100,000-byte buffer keeps the whole lines that fit
  State.counters["lines_received"] = double(SplitLines(list).size());
}

void BM_Refresh_Unchanged_Real(benchmark::State& State) {
  TJUXClientLibrary* lib = RealLibrary();
  if (!lib) return State.SkipWithError("no service or library");
  SetJUXClient(lib);
  RefreshLoop(State);
  SetJUXClient(nullptr);
}

BENCHMARK(BM_FillRechnerTree_AllNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRechnerTree_Unchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh_Unchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh_Unchanged_Real)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // the window keeps its settings: in a folder of the run's own, never the user's
  QTemporaryDir registry;
  ::setenv("JUX_REGISTRY_USER", QDir(registry.path()).filePath("user.sqlite3").toUtf8(), 1);
  ::setenv("JUX_REGISTRY_MACHINE", QDir(registry.path()).filePath("machine.sqlite3").toUtf8(), 1);
  ::setenv("JUX_REGISTRY_MACHINE_READONLY", "1", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
