// The register views with the real library of the build against the real service: host processes
// log workstations and modules on and fall silent, so their modules time out (the service's
// time-out is shortened); the window lists them, keeps the selected workstation across refreshes,
// offers "Modul entfernen ..." only at a remaining time of zero, removes the module in the
// service, and lists the workstations of a module with their log-on times. Both views are written
// to build/screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <filesystem>

#include "admin/binding/JUXClientLibrary.h"
#include "admin/mainwindow/RegisterViewsFuncs.h"
#include "base/core/juxDBGlob.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclStringGrid.h"
#include "controls/objtree/VSTObjTree.h"
#include "tests/admin/mainwindow/MainFormTestSupport.h"
#include "tests/admin/mainwindow/RealService.h"
#include "tests/support/DlgCapture.h"
#include "tests/support/EventWait.h"

using namespace std::chrono_literals;

namespace {

// A module entry of a silent host is stale after this long: its remaining time is zero then.
constexpr int kStaleMs = 4000;
constexpr uint32_t kSiebzehn = 1717;
constexpr uint32_t kZwei = 4294967295u;

// A host process that logs Name on with the modules and versions given, and exits.
QProcess* StartHost(QObject* Owner, const QString& Name, uint32_t Handle,
                    const std::vector<std::pair<int, int>>& Modules) {
  QStringList args{Name, QString::number(Handle)};
  for (const auto& [m, v] : Modules)
    args << QString::number(m) << QString::number(v);
  auto* host = new QProcess(Owner);
  host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host->start(QStringLiteral(JUX_TEST_HOST_BINARY), args);
  return host;
}

std::vector<std::string> Column(const TStringGrid* Grid, int Col) {
  std::vector<std::string> cells;
  for (int r = 1; r < Grid->RowCount(); ++r)
    cells.push_back(Str(Grid->Cells(Col, r)));
  return cells;
}

int RowOf(const TStringGrid* Grid, const std::string& Module) {
  for (int r = 1; r < Grid->RowCount(); ++r)
    if (Str(Grid->Cells(1, r)) == Module) return r;
  return -1;
}

// The centre of a row's cell in column 3, in the grid's coordinates.
QPoint RowCentre(TStringGrid* Grid, int Row) {
  return Grid->viewport()->mapTo(Grid, Grid->visualRect(Grid->CellIndex(3, Row)).center());
}

void Screenshot(QWidget* Form, const char* Name) {
  const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  QDir().mkpath(QStringLiteral(JUX_SCREENSHOT_DIR));
  const QString file = QStringLiteral(JUX_SCREENSHOT_DIR "/%1_%2.png")
                           .arg(QLatin1String(Name))
                           .arg(qRound(scale * 100));
  EXPECT_TRUE(Form->grab().save(file)) << file.toStdString();
}

TEST(RegisterViewsReal, WorkstationsAndModulesOfTheService) {
  TDlgCapture dlgs;
  SetFormatSettingsProvider(&GermanFormatSettings);
  const auto service = StartRealService({"JUX_ADMIN_STALE_MS=" + std::to_string(kStaleMs)});
  ASSERT_TRUE(service);
  ::setenv("JUX_ADMIN_HOST", "127.0.0.1", 1);
  static TJUXClientLibrary lib(JUXClientLibraryFile,
                               std::filesystem::path(JUX_CLIENT_LIBRARY).parent_path().string());
  SetJUXClient(&lib);

  // one workstation with 17 modules, one with two, the one shared with the first
  QObject hosts;
  std::vector<std::pair<int, int>> seventeen;
  for (int m = 1; m <= 17; ++m)
    seventeen.emplace_back(m, cmv2025);
  QProcess* a = StartHost(&hosts, QStringLiteral("WS-SIEBZEHN"), kSiebzehn, seventeen);
  QProcess* b = StartHost(&hosts, QStringLiteral("WS-ZWEI"), kZwei,
                          {{cmlTragwerk, cmv2025}, {cmlDach, cmv2020}});
  for (QProcess* host : {a, b}) {
    ASSERT_TRUE(host->waitForFinished(30000));
    EXPECT_EQ(host->readAllStandardOutput().trimmed().toStdString(), "an=1 modul=1");
  }

  TMainForm* form = CreateForm<TMainForm>(nullptr);
  form->show();
  ASSERT_TRUE(testkit::WaitFor([&] { return form->TabSheetDetails->TabVisible(); }, 10s))
      << "the library reported its start";
  form->PageControlMain->SetActivePage(form->TabSheetDetails);
  auto refresh = [&] {
    form->TimerRefreshTimer();
    form->TimerRefresh->stop();
  };

  // --- the workstation view ---
  refresh();
  TVSTObjTree* tree = form->VSTObjTreeRechner;
  ASSERT_EQ(tree->CountKat(), 2);
  TVSTobjTreedataCls* ws = tree->FindItemByName(nullptr, QStringLiteral("WS-SIEBZEHN@@1717"));
  ASSERT_NE(ws, nullptr);
  ASSERT_NE(tree->FindItemByName(nullptr, QStringLiteral("WS-ZWEI@@4294967295")), nullptr);
  tree->FocusItem(ws);
  form->VSTObjTreeRechnerClick();
  TStringGrid* grid = form->StringGridAngemeldetetModule;
  EXPECT_EQ(grid->RowCount(), 18) << "17 module rows under the heading";
  std::vector<std::string> names;
  for (int m = 1; m <= 17; ++m)
    names.push_back(cjuxModule[size_t(m)].sDisplayName);
  EXPECT_EQ(Column(grid, 1), names);
  EXPECT_EQ(Column(grid, 4), std::vector<std::string>(17, "2025"));
  EXPECT_FALSE(form->LabelAnmeldeZeit->text().isEmpty());
  const QRegularExpression logOn(
      QStringLiteral("^\\d\\d:\\d\\d:\\d\\d - \\d\\d\\.\\d\\d\\.\\d{4}$"));
  EXPECT_TRUE(logOn.match(grid->Cells(2, 1)).hasMatch()) << Str(grid->Cells(2, 1));

  // the silent host's modules time out; the workstation stays selected across the refreshes
  const std::vector<std::string> zero(17, "00:00:00");
  for (int i = 0; i < (kStaleMs + 8000) / 250 && Column(grid, 3) != zero; ++i) {
    testkit::RunEventsFor(250ms);
    refresh();
  }
  ASSERT_EQ(Column(grid, 3), zero);
  EXPECT_EQ(tree->FocusedItem(), ws);
  EXPECT_TRUE(ws->IsSelected());
  EXPECT_EQ(tree->CountKat(), 2);
  Screenshot(form, "register_rechner");

  // a fresh module beside the timed-out ones: only those can be removed
  ASSERT_TRUE(MeldeModulAn("WS-ZWEI", kZwei, cmlPlot, cmv2025, true));
  tree->FocusItem(tree->FindItemByName(nullptr, QStringLiteral("WS-ZWEI@@4294967295")));
  refresh();
  ASSERT_EQ(grid->RowCount(), 4);
  const int plot = RowOf(grid, "Plotten und Drucken");
  const int tragwerk = RowOf(grid, "Tragwerk");
  ASSERT_GT(plot, 0);
  ASSERT_GT(tragwerk, 0);
  // the second host's modules time out on their own clock; on a loaded machine a little later
  for (int i = 0; i < 8000 / 250 && Str(grid->Cells(3, tragwerk)) != "00:00:00"; ++i) {
    testkit::RunEventsFor(250ms);
    refresh();
  }
  ASSERT_EQ(Str(grid->Cells(3, tragwerk)), "00:00:00");
  EXPECT_NE(Str(grid->Cells(3, plot)), "00:00:00");
  QAction* entfernen = form->ModulmitTimeoutentfernen1;
  QPoint at = RowCentre(grid, plot);
  form->StringGridAngemeldetetModuleMouseDown(Qt::RightButton, Qt::NoModifier, at.x(), at.y());
  EXPECT_FALSE(entfernen->isEnabled());
  at = RowCentre(grid, tragwerk);
  form->StringGridAngemeldetetModuleMouseDown(Qt::RightButton, Qt::NoModifier, at.x(), at.y());
  EXPECT_TRUE(entfernen->isEnabled());
  entfernen->trigger();
  refresh();
  EXPECT_EQ(RowOf(grid, "Tragwerk"), -1) << "the service removed the module";
  EXPECT_EQ(grid->RowCount(), 3);
  int32_t count = -1;
  std::string users, times;
  ASSERT_TRUE(GetDataFromModul("TRAGWERK", cmv2025, count, users, times));
  EXPECT_EQ(users, "WS-SIEBZEHN@@1717");

  // --- the module view: the distinct pairs, and for one its workstations with log-on times ---
  ASSERT_TRUE(MeldeModulAn("WS-ZWEI", kZwei, cmlTragwerk, cmv2024, true));
  form->PageControl1->SetActivePage(form->TabSheetModul);
  TVSTObjTree* modules = form->VSTObjTreeModule;
  // 17 of the first workstation, three more of the second (its Tragwerk 2025 is the first's too)
  EXPECT_EQ(modules->CountKat(), 17 + 3) << "filled when the page shows";
  TVSTobjTreedataCls* dach =
      modules->FindItemByName(nullptr, QStringLiteral("Dachkonstruktion (2025)"));
  ASSERT_NE(dach, nullptr);
  ASSERT_NE(modules->FindItemByName(nullptr, QStringLiteral("Dachkonstruktion (2020)")), nullptr);
  modules->FocusItem(dach);
  refresh();
  EXPECT_EQ(modules->FocusedItem(), dach);
  TStringGrid* detail = form->StringGridModuleDetail;
  EXPECT_EQ(Column(detail, 1), std::vector<std::string>{"WS-SIEBZEHN@@1717"});
  EXPECT_TRUE(logOn.match(detail->Cells(2, 1)).hasMatch()) << Str(detail->Cells(2, 1));
  TVSTobjTreedataCls* neu = modules->FindItemByName(nullptr, QStringLiteral("Tragwerk (2024)"));
  ASSERT_NE(neu, nullptr);
  modules->FocusItem(neu);
  form->VSTObjTreeModuleClick();
  EXPECT_EQ(Column(detail, 1), std::vector<std::string>{"WS-ZWEI@@4294967295"});
  EXPECT_TRUE(logOn.match(detail->Cells(2, 1)).hasMatch()) << Str(detail->Cells(2, 1));
  modules->FocusItem(dach);
  refresh();
  Screenshot(form, "register_modul");

  FreeForm(form);
  EXPECT_TRUE(TDlgCapture::Take().empty());
  SetJUXClient(nullptr);
  SetFormatSettingsProvider(nullptr);
  EXPECT_EQ(service->Stop(), 0);
}

}  // namespace
