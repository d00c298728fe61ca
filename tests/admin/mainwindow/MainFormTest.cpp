// The main window against a fake library, a fake service manager and a fake system layer.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "admin/binding/JUXClientLibrary.h"
#include "admin/mainwindow/CommonHostDlgProc.h"
#include "base/core/SysInfo.h"
#include "base/parser/ParserModule.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "tests/admin/binding/BindingTestSupport.h"
#include "tests/admin/mainwindow/MainFormTestSupport.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/DlgCapture.h"
#include "tests/support/FakeClock.h"
#include "views/reportpanel/ReportPanel.h"

namespace {

// Whether W's window gets the focus (isActiveWindow counts a window active while a window it owns
// has the focus).
bool WaitForFocus(QWidget* W) {
  W->activateWindow();
  return QTest::qWaitFor([W] { return QGuiApplication::focusWindow() == W->windowHandle(); });
}

bool Called(const std::vector<std::string>& Calls, const std::string& Call) {
  return std::find(Calls.begin(), Calls.end(), Call) != Calls.end();
}

// --- version panels (the test program's own file version is 3.2.0.15) ---

struct TPanelCase {
  uint32_t Service[4];
  bool Ping;
  const char* ConnectionRgb;
  const char* GuiRgb;
  const char* ServiceRgb;
  const char* GuiCaption;
  const char* ServiceCaption;
};

TEST_F(TMainFormTest, TheTickColoursTheToolBarPanels) {
  const TColor face = clBtnFace;
  const std::string faceRgb = Rgb(face);
  const TPanelCase cases[] = {
      {{3, 2, 0, 15},
       true,
       "30,158,30",
       "160,255,160",
       "160,255,160",
       "GUI-Version 3.2.0.15",
       "Admin-Version 3.2.0.15"},
      {{3, 1, 9, 20},
       true,
       "30,158,30",
       "255,255,0",
       "255,205,0",
       "GUI-Version 3.2.0.15",
       "Admin-Version 3.1.9.20"},
      {{4, 0, 0, 0},
       true,
       "30,158,30",
       "255,205,0",
       "255,255,0",
       "GUI-Version 3.2.0.15",
       "Admin-Version 4.0.0.0"},
      // no version from the service: the version panels stay as they were
      {{0, 0, 0, 0},
       false,
       "188,60,60",
       faceRgb.c_str(),
       faceRgb.c_str(),
       "GUI-Version",
       "Admin-Version"},
  };
  for (const TPanelCase& c : cases) {
    SCOPED_TRACE(c.ServiceCaption);
    std::copy(std::begin(c.Service), std::end(c.Service), Fake.Vers);
    Fake.Answer = c.Ping;
    Make();
    Form->TimerPingAllgTimer();
    EXPECT_EQ(Rgb(Color(Form->PanelVerbindungVorhanden)), c.ConnectionRgb);
    EXPECT_EQ(Rgb(Color(Form->PanelAdminGUIVers)), c.GuiRgb);
    EXPECT_EQ(Rgb(Color(Form->PanelAdminVers)), c.ServiceRgb);
    EXPECT_EQ(Str(Form->PanelAdminGUIVers->Caption()), c.GuiCaption);
    EXPECT_EQ(Str(Form->PanelAdminVers->Caption()), c.ServiceCaption);
    // the connection tick re-arms its timer for the next tick
    EXPECT_TRUE(Form->TimerPingAllg->isActive());
    EXPECT_EQ(Form->TimerPingAllg->interval(), 2000);
    FreeForm(Form);
  }
}

// --- the hidden test page ---

TEST_F(TMainFormTest, CtrlAltShiftDoubleClickOnTheToolBarShowsTheTestPage) {
  struct TCase {
    Qt::KeyboardModifiers Keys;
    bool Shown;
  };
  const TCase cases[] = {
      {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true},
      {Qt::ControlModifier | Qt::AltModifier, false},
      {Qt::ControlModifier | Qt::ShiftModifier, false},
      {Qt::AltModifier | Qt::ShiftModifier, false},
      {Qt::NoModifier, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Keys));
    Make();
    Form->show();
    StopTimers();
    EXPECT_FALSE(Form->TabSheetSpielWiese->TabVisible());
    // on the free part of the tool bar, right of the panels
    QTest::mouseDClick(Form->ToolBar1, Qt::LeftButton, c.Keys, QPoint(700, 12));
    EXPECT_EQ(Form->TabSheetSpielWiese->TabVisible(), c.Shown);
    FreeForm(Form);
  }
}

// --- service buttons ---

TEST_F(TMainFormTest, SetButtonsFollowsTheLocalServiceOnly) {
  struct TCase {
    const char* DefaultHost;
    int32_t State;
    bool Start, Stop, Asked;
  };
  const TCase cases[] = {
      {"PC1", ServiceState::Unknown, false, false, true},  // not installed
      {"pc1", ServiceState::Stopped, true, false, true},
      {"\\\\PC1", ServiceState::Running, false, true, true},
      {"\\\\pc1", ServiceState::StartPending, true, false, true},
      {"\\\\OTHER", ServiceState::Running, false, false, false},  // another host: never asked
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.DefaultHost + std::string(" ") + std::to_string(c.State));
    Fake.StandardHost = c.DefaultHost;
    Svc.StateAnswer = c.State;
    Make();
    Form->SetButtons();
    EXPECT_EQ(Form->ButtonDienstStarten->isEnabled(), c.Start);
    EXPECT_EQ(Form->ButtonDienstBeenden->isEnabled(), c.Stop);
    EXPECT_EQ(Called(Svc.Calls, "State(localhost,juxA)"), c.Asked);
    FreeForm(Form);
  }
}

TEST_F(TMainFormTest, ButtonsKeepTheirStateWhenTheDefaultHostIsAnotherComputer) {
  Fake.StandardHost = "PC1";
  Svc.StateAnswer = ServiceState::Running;
  Make();
  Form->SetButtons();
  ASSERT_TRUE(Form->ButtonDienstBeenden->isEnabled());
  Fake.StandardHost = "\\\\OTHER";
  Svc.StateAnswer = ServiceState::Stopped;
  Form->TimerRefreshTimer();
  EXPECT_TRUE(Form->ButtonDienstBeenden->isEnabled());
  EXPECT_FALSE(Form->ButtonDienstStarten->isEnabled());
  EXPECT_TRUE(Form->TimerRefresh->isActive()) << "the refresh tick runs on";
}

TEST_F(TMainFormTest, StartAndStopRunSystemctlWithAnArgumentVector) {
  SetServiceControl(nullptr);  // the real service manager over the fake system layer
  Make();
  Form->ButtonDienstStartenClick();
  Form->ButtonDienstBeendenClick();
  ASSERT_EQ(Sys.Opened.size(), 2u);
  EXPECT_EQ(Sys.Opened[0].File, "systemctl");
  EXPECT_EQ(Sys.Opened[0].Args, (std::vector<std::string>{"start", "juxA.service"}));
  EXPECT_EQ(Sys.Opened[1].File, "systemctl");
  EXPECT_EQ(Sys.Opened[1].Args, (std::vector<std::string>{"stop", "juxA.service"}));
}

TEST_F(TMainFormTest, StoppingTheServiceRenewsTheButtons) {
  Fake.StandardHost = "PC1";
  Svc.StateAnswer = ServiceState::Running;
  Make();
  Form->SetButtons();
  Svc.StateAnswer = ServiceState::Stopped;
  Form->ButtonDienstBeendenClick();
  EXPECT_TRUE(Called(Svc.Calls, "Stop(juxA)"));
  EXPECT_TRUE(Form->ButtonDienstStarten->isEnabled());
  EXPECT_FALSE(Form->ButtonDienstBeenden->isEnabled());
  Form->ButtonDienstStartenClick();
  EXPECT_EQ(Svc.Calls.back(), "Start(juxA)");
}

// --- the library's callbacks ---

TEST_F(TMainFormTest, StartAndStopCallbacksShowAndHideTheRegisterPage) {
  Make();
  ASSERT_TRUE(Fake.Start.Code && Fake.Stop.Code && Fake.Report.Code);
  EXPECT_FALSE(Form->TabSheetDetails->TabVisible());
  EXPECT_EQ(Form->PageControlMain->ActivePage(), Form->TabSheetVerbindung);
  Fake.Start.Code(Fake.Start.Data, nullptr);
  EXPECT_TRUE(Form->TabSheetDetails->TabVisible());
  Fake.Stop.Code(Fake.Stop.Data, nullptr);
  EXPECT_FALSE(Form->TabSheetDetails->TabVisible());
  EXPECT_EQ(Rgb(Color(Form->PanelVerbindungVorhanden)), "188,60,60");
}

TEST_F(TMainFormTest, DestroyStopsPingingAndUnregistersBeforeTheWindowGoes) {
  Make();
  FreeForm(Form);
  const auto stop = std::find(Fake.Calls.begin(), Fake.Calls.end(), "StopTimerPing");
  const auto unregister = std::find(Fake.Calls.begin(), Fake.Calls.end(), "MeldeFuncsAn");
  EXPECT_NE(stop, Fake.Calls.end());
  EXPECT_NE(unregister, Fake.Calls.end());
  EXPECT_FALSE(Fake.Report.Code);
  EXPECT_FALSE(Fake.Start.Code);
  EXPECT_FALSE(Fake.Stop.Code);
}

// A library that is not loaded (it could not be) is not asked at the end: the call would only try
// to load it again.
TEST_F(TMainFormTest, DestroyLeavesALibraryThatIsNotLoadedAlone) {
  Make();
  Fake.LibLoaded = false;
  FreeForm(Form);
  EXPECT_TRUE(Fake.Calls.empty()) << Fake.Calls.front();
}

// Closing ends the window's ticks before the library is told to disconnect.
TEST_F(TMainFormTest, CloseStopsTheTicksThenDisconnects) {
  Make();
  Form->TimerPingAllg->start();
  Form->TimerRefresh->start();
  bool ticking = true;
  Fake.OnDisconnect = [&] {
    ticking = Form->TimerPingAllg->isActive() || Form->TimerRefresh->isActive() ||
              Form->TimerHint->isActive();
  };
  Fake.Calls.clear();
  Form->close();
  EXPECT_EQ(Fake.Calls, std::vector<std::string>{"DisConnectFromHost"});
  EXPECT_FALSE(ticking) << "a tick could ask the library while it disconnects";
  // the focus coming back to the closing window (after a box of the close step) connects nothing
  Form->FormActivate();
  EXPECT_EQ(Fake.Calls, std::vector<std::string>{"DisConnectFromHost"});
}

// The program's formula parser lives with the main window, as the program's settings do.
TEST_F(TMainFormTest, TheProgramParserLivesWithTheWindow) {
  EXPECT_EQ(UkParserGlobal, nullptr);
  Make();
  ASSERT_NE(UkParserGlobal, nullptr);
  EXPECT_EQ(UkParserGlobal->Execute("IfThenElse(ja;Sqrt(16);0)"), 4);
  FreeForm(Form);
  EXPECT_EQ(UkParserGlobal, nullptr);
}

// --- the test page's buttons ---

TEST_F(TMainFormTest, TestPageCombosHoldTheCatalogue) {
  Make();
  EXPECT_EQ(Form->ComboBox1->count(), 53);
  EXPECT_EQ(Form->ComboBox1->currentIndex(), -1);
  EXPECT_EQ(Form->ComboBox2->count(), 18);
  EXPECT_EQ(Str(Form->ComboBox2->currentText()), "2027");
}

TEST_F(TMainFormTest, TestPageLogsOnAndOff) {
  Make();
  const std::string who = sWinComputerName + "," + std::to_string(TMainForm::ApplicationHandle());
  Form->Button4Click();
  EXPECT_EQ(Fake.Calls.back(), "MeldeRechner(" + who + ",1)");
  EXPECT_EQ(Str(Form->LabelRechnerAnAbMelden->text()), "OK");
  Fake.Answer = false;
  Form->Button5Click();
  EXPECT_EQ(Fake.Calls.back(), "MeldeRechner(" + who + ",0)");
  EXPECT_EQ(Str(Form->LabelRechnerAnAbMelden->text()), "False");

  // no module chosen: nothing is asked
  Fake.Calls.clear();
  Form->Label4->setText(QStringLiteral("x"));
  Form->Button6Click();
  Form->ButtonModulAbmeldenClick();
  EXPECT_TRUE(Fake.Calls.empty());
  EXPECT_EQ(Str(Form->Label4->text()), "");

  Form->ComboBox1->setCurrentIndex(Form->ComboBox1->findText(QStringLiteral("TRAGWERK")));
  Form->ComboBox2->setCurrentIndex(Form->ComboBox2->findText(QStringLiteral("2024")));
  Fake.Answer = true;
  Form->Button6Click();
  EXPECT_EQ(Fake.Calls.back(), "MeldeModulAn(" + who + ",7,14,1)");
  EXPECT_EQ(Str(Form->Label4->text()), "OK");
  // without a version the module is logged off with version 0
  Form->ComboBox2->setCurrentIndex(-1);
  Fake.Answer = false;
  Form->ButtonModulAbmeldenClick();
  EXPECT_EQ(Fake.Calls.back(), "MeldeModulAb(" + who + ",7,0)");
  EXPECT_EQ(Str(Form->Label4->text()), "Fehler");
  Form->Button6Click();
  EXPECT_EQ(Fake.Calls.back(), "MeldeModulAb(" + who + ",7,0)") << "no version: no log-on";
  Form->ButtonStPingClick();
  EXPECT_EQ(Fake.Calls.back(), "StopTimerPing");
}

// --- start: activation, settings ---

TEST_F(TMainFormTest, ActivationConnectsToTheDefaultHost) {
  Fake.StandardHost = "\\\\SRV";
  Make();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
  EXPECT_TRUE(Called(Fake.Calls, "ConnectToHost(\\\\SRV)"));
  EXPECT_EQ(sAktHost, "\\\\SRV");
  EXPECT_TRUE(Form->TimerPingAllg->isActive());
  EXPECT_EQ(Form->TimerPingAllg->interval(), 1000) << "the first tick comes soon";
  EXPECT_EQ(Str(Form->LabelPort->text()), std::to_string(8585));
}

// A window that the window system never activates (focus-stealing prevention, no window manager)
// connects all the same, once, and the focus coming later does not connect again.
TEST_F(TMainFormTest, AWindowShownWithoutTheFocusConnectsOnce) {
  Fake.StandardHost = "\\\\SRV";
  Make();
  bool focused = false;
  const QMetaObject::Connection watch = QObject::connect(
      qGuiApp, &QGuiApplication::focusWindowChanged,
      [&](QWindow* Now) { focused = focused || (Now && Now == Form->windowHandle()); });
  // shown to the widgets, never to the window system: nothing gives it the focus
  Form->setAttribute(Qt::WA_DontShowOnScreen);
  Form->show();
  auto connects = [&] {
    return std::count(Fake.Calls.begin(), Fake.Calls.end(), "ConnectToHost(\\\\SRV)");
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return connects() > 0; }, 5000));
  QObject::disconnect(watch);
  EXPECT_FALSE(focused);
  EXPECT_EQ(connects(), 1);
  EXPECT_EQ(sAktHost, "\\\\SRV");
  EXPECT_EQ(Form->TimerPingAllg->interval(), 1000) << "the first tick comes soon";

  // the focus that comes at last is no second first activation
  Form->setAttribute(Qt::WA_DontShowOnScreen, false);
  Form->hide();
  Form->show();
  ASSERT_TRUE(WaitForFocus(Form));
  QApplication::processEvents();
  EXPECT_EQ(connects(), 1);
}

TEST_F(TMainFormTest, ActivationCountsOnReturnFromTheProgramsOwnWindowsOnly) {
  Make();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
  StopTimers();
  auto connects = [&] {
    return std::count_if(Fake.Calls.begin(), Fake.Calls.end(),
                         [](const std::string& c) { return c.rfind("ConnectToHost", 0) == 0; });
  };
  ASSERT_EQ(connects(), 1);

  // another window that is not one of the program's forms: no activation on return
  QWidget other;
  other.show();
  ASSERT_TRUE(WaitForFocus(&other));
  ASSERT_TRUE(WaitForFocus(Form));
  EXPECT_EQ(connects(), 1);

  // another form of the program: activation on return
  TFormPtr<TZolm_Allgemein> dialog(CreateForm<TZolm_Allgemein>(nullptr));
  dialog->show();
  ASSERT_TRUE(WaitForFocus(dialog.get()));
  dialog->hide();
  ASSERT_TRUE(WaitForFocus(Form));
  EXPECT_EQ(connects(), 2);
}

TEST_F(TMainFormTest, TheReportPanelHeightIsKept) {
  Make();
  EXPECT_EQ(Height(Form->ReportPanel1), 200);
  SetHeight(Form->ReportPanel1, 260);
  FreeForm(Form);
  Make();
  EXPECT_EQ(Height(Form->ReportPanel1), 260);
  SetHeight(Form->ReportPanel1, 120);
  EXPECT_EQ(Height(Form->ReportPanel1), 200) << "never below its least height";
}

// --- the protocol ---

TEST_F(TMainFormTest, TheProtocolHoldsTheVersionStateOnceAndEveryLibraryLineWithItsTime) {
  // the test program's own file version: the service is up to date
  const uint32_t own[4] = {3, 2, 0, 15};
  std::copy(std::begin(own), std::end(own), Fake.Vers);
  Make();
  TFakeClock clock(45356.5878125);  // 05.03.2024 14:06:27
  Form->SetClock(clock);
  for (int tick = 0; tick < 3; ++tick)
    Form->TimerPingAllgTimer();
  ASSERT_NE(Fake.Report.Code, nullptr);
  Fake.Report.Code(Fake.Report.Data, "Verbunden mit:  \\\\PC1", 0);
  Fake.Report.Code(Fake.Report.Data, "Keine Verbindung zu:  \\\\PC2", 1);
  const std::vector<std::string> expected = {
      "0: ",
      "0:Admin-Dienst ist auf dem neusten Stand.",
      "0:Verbunden mit:  \\\\PC1   (14:06:27 - 05.03.2024)",
      "3:Keine Verbindung zu:  \\\\PC2   (14:06:27 - 05.03.2024)",
  };
  EXPECT_EQ(ProtocolLines(*Form->ReportPanel1), expected);
  EXPECT_EQ(Form->ReportPanel1->ProtocolTitle(), "Protokoll");
  EXPECT_FALSE(Form->ReportPanel1->SetObjHandle());
}

TEST_F(TMainFormTest, AFailingHandlerWritesItsErrorLine) {
  Make();
  Fake.FailWith = "Bibliothek weg";
  Form->Button4Click();
  const std::vector<std::string> lines = ProtocolLines(*Form->ReportPanel1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("3:TMainForm.Button4Click: Bibliothek weg   (", 0), 0u)
      << lines.back();
}

// --- a missing library ---

TEST_F(TMainFormTest, AMissingLibraryShowsTheLoadMessageOnEveryCall) {
  const std::filesystem::path empty =
      std::filesystem::path(std::getenv("JUX_TEST_SANDBOX")) / "nolib";
  std::filesystem::create_directories(empty);
  TJUXClientLibrary missing(JUXClientLibraryFile, empty.string());
  SetJUXClient(&missing);
  TDlgCapture dlgs;
  Make();
  const std::string head = LoadBoxHead(JUXClientLibraryFile);
  auto loadBoxes = [&] {
    const std::vector<std::string> shown = TDlgCapture::Take();
    return std::count_if(shown.begin(), shown.end(),
                         [&](const std::string& s) { return s.rfind(head, 0) == 0; });
  };
  EXPECT_EQ(loadBoxes(), 1) << "registering the callbacks";
  for (int tick = 0; tick < 2; ++tick) {
    Form->TimerPingAllgTimer();
    EXPECT_EQ(loadBoxes(), 2) << "last ping and version, tick " << tick;
  }
  EXPECT_EQ(Str(Form->PanelAdminVers->Caption()), "Admin-Version");
  // Closing the program: the one box of the disconnect, none at the end
  TBoxCapture plain;
  Form->close();
  EXPECT_EQ(loadBoxes(), 1) << "disconnecting at close";
  FreeForm(Form);
  EXPECT_TRUE(TDlgCapture::Take().empty()) << "no box at the end";
  EXPECT_TRUE(TBoxCapture::Shown().empty());
  EXPECT_FALSE(missing.Loaded());
}

// --- connecting ---

TEST(MainFormConnect, Verbinden2TakesTheHostOrTheListsChoice) {
  TFakeJUXClient fake;
  IJUXClient* prev = SetJUXClient(&fake);
  QListWidget list;
  // no host and an empty list: nothing at all
  sAktHost = "old";
  Verbinden_2(&list, "", nullptr);
  EXPECT_TRUE(fake.Calls.empty());
  EXPECT_EQ(sAktHost, "old");
  // a host not listed yet is added at the end
  list.addItem(QStringLiteral("\\\\A"));
  Verbinden_2(&list, "\\\\B", nullptr);
  EXPECT_EQ(fake.Calls.back(), "ConnectToHost(\\\\B)");
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(Str(list.item(1)->text()), "\\\\B");
  EXPECT_EQ(sAktHost, "\\\\B");
  // a listed host in another case is not added again
  Verbinden_2(&list, "\\\\a", nullptr);
  EXPECT_EQ(list.count(), 2);
  // no host and no selection: the first item, selected
  list.setCurrentRow(-1);
  Verbinden_2(&list, "", nullptr);
  EXPECT_EQ(fake.Calls.back(), "ConnectToHost(\\\\A)");
  EXPECT_EQ(list.currentRow(), 0);
  SetJUXClient(prev);
}

}  // namespace
