// The main window with the real library of the build against the real service on a free port:
// it connects, the connection panel turns green, both version panels show the same version, the
// library's lines reach the protocol with their time. The connected window is written to
// build/screenshots/ for a look at it.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <regex>

#include "admin/binding/JUXClientLibrary.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "tests/admin/mainwindow/MainFormTestSupport.h"
#include "tests/admin/mainwindow/RealService.h"
#include "tests/support/DlgCapture.h"
#include "tests/support/EventWait.h"
#include "views/reportpanel/ReportPanel.h"

using namespace std::chrono_literals;

namespace {

TEST(MainFormReal, ConnectsAndShowsBothVersions) {
  TDlgCapture dlgs;
  SetFormatSettingsProvider(&GermanFormatSettings);
  const auto service = StartRealService();
  ASSERT_TRUE(service);
  ::setenv("JUX_ADMIN_HOST", "127.0.0.1", 1);
  // The library stays loaded: it keeps its state to the end of the process.
  static TJUXClientLibrary lib(JUXClientLibraryFile,
                               std::filesystem::path(JUX_CLIENT_LIBRARY).parent_path().string());
  SetJUXClient(&lib);

  TMainForm* form = CreateForm<TMainForm>(nullptr);
  form->show();
  const std::string version = JUX_PROJECT_VERSION;
  const bool connected = testkit::WaitFor(
      [&] {
        return Rgb(Color(form->PanelVerbindungVorhanden)) == "30,158,30" &&
               Str(form->PanelAdminVers->Caption()) == "Admin-Version " + version;
      },
      10s);
  EXPECT_TRUE(connected);
  EXPECT_EQ(Str(form->PanelAdminGUIVers->Caption()), "GUI-Version " + version);
  EXPECT_EQ(Rgb(Color(form->PanelAdminGUIVers)), "160,255,160");
  EXPECT_EQ(Rgb(Color(form->PanelAdminVers)), "160,255,160");
  EXPECT_TRUE(form->TabSheetDetails->TabVisible()) << "the library reported its start";
  // the library's own line, with the time and date it arrived
  const std::regex connectedLine(
      R"(Verbunden mit:  \\\\127\.0\.0\.1   \(\d\d:\d\d:\d\d - \d\d\.\d\d\.\d{4}\))");
  bool found = false;
  for (int32_t i = 0; i < form->ReportPanel1->Get_LineCount(); ++i)
    found = found || (std::regex_match(form->ReportPanel1->Get_Line(i), connectedLine) &&
                      form->ReportPanel1->Get_ArtOfText(i) == rpText);
  EXPECT_TRUE(found) << form->ReportPanel1->Read_Strings();

  const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  QDir().mkpath(QStringLiteral(JUX_SCREENSHOT_DIR));
  const QString file =
      QStringLiteral(JUX_SCREENSHOT_DIR "/mainwindow_connected_%1.png").arg(qRound(scale * 100));
  EXPECT_TRUE(form->grab().save(file));

  FreeForm(form);
  EXPECT_TRUE(TDlgCapture::Take().empty());
  SetJUXClient(nullptr);
  SetFormatSettingsProvider(nullptr);
  EXPECT_EQ(service->Stop(), 0);
}

}  // namespace
