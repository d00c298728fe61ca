// The host list page of the main window against the fake library: connecting, the manual connect,
// the host search with its progress, the list's colours and hints, and that a connect or search
// is never started again while one waits in the library.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <optional>

#include "admin/mainwindow/CommonHostDlgProc.h"
#include "admin/valuedlg/DlgValue.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/MyStatusBar.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclPages.h"
#include "base/ui/rhZolmGraphicHintWindow.h"
#include "platform/lan/LanHosts.h"
#include "protocol/hostconfig/HostConfig.h"
#include "tests/admin/mainwindow/MainFormTestSupport.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/PaintCounter.h"

namespace {

// Collects the list's texts in row order through Str, so a test can compare the whole list, order
// included, in one expectation.
std::vector<std::string> Items(const QListWidget* List) {
  std::vector<std::string> items;
  for (int i = 0; i < List->count(); ++i)
    items.push_back(Str(List->item(i)->text()));
  return items;
}

// Counts the logged calls that begin with Prefix, since rfind at position 0 is a prefix test; for
// example Calls {"GetAktHost", "ConnectToHost(\\A)", "ConnectToHost(\\B)"} with Prefix
// "ConnectToHost" gives 2.
size_t Count(const std::vector<std::string>& Calls, const std::string& Prefix) {
  return static_cast<size_t>(std::count_if(
      Calls.begin(), Calls.end(), [&](const std::string& c) { return c.rfind(Prefix, 0) == 0; }));
}

// The network as the fake shows it; Hosts also runs a hook (the search's state at that point).
class TFakeLan : public TLanBrowser {
 public:
  std::vector<std::string> Names;
  std::function<void()> OnHosts;
  std::vector<std::string> Hosts() override {
    // OnHosts runs before Names is returned, so a test can record the window's state at the moment
    // its search asks for the network's hosts.
    if (OnHosts) OnHosts();
    return Names;
  }
};

// Each test starts with the fake network installed, an empty configured host list, no
// JUX_ADMIN_HOST and an empty sAktHost; TearDown puts the previous network browser back.
class THostListTest : public TMainFormTest {
 protected:
  void SetUp() override {
    TMainFormTest::SetUp();
    ::unsetenv("JUX_ADMIN_HOST");
    // SetLanBrowser hands back the browser it replaces; it is kept so TearDown can restore it.
    FPrevLan = SetLanBrowser(&Lan);
    WriteConfiguredLanHosts(TRegRoot::CurrentUser, {});
    ClearCapturedReports();
    // sAktHost is global and outlives each window, so a host left by an earlier test or case would
    // otherwise decide colours, hints and selections here.
    sAktHost.clear();
  }
  void TearDown() override {
    // The modal hook captures this fixture; it is removed before the base TearDown so no dialog
    // shown afterwards reaches it.
    SetShowModalHook({});
    TMainFormTest::TearDown();
    SetLanBrowser(FPrevLan);
  }
  // The window with the hosts listed.
  QListWidget* MakeWithList(const std::vector<std::string>& Hosts) {
    // The items are added directly, with no search, so each test starts from exactly the list it
    // names.
    Make();
    for (const std::string& h : Hosts)
      Form->ListBoxLANpcs->addItem(QString::fromStdString(h));
    return Form->ListBoxLANpcs;
  }
  // The value dialog answers with Typed (nullopt: cancelled); counts how often it is shown.
  void ScriptDialog(std::optional<std::string> Typed) {
    // Typed is captured by value, so the hook stays valid after ScriptDialog returns; the count
    // rises before the check, so a rejected or cancelled dialog is counted too.
    SetShowModalHook([this, Typed](QDialog* Dialog) {
      ++DialogsShown;
      auto* dlg = qobject_cast<TDlgChangeValue*>(Dialog);
      if (!dlg || !Typed) return int(QDialog::Rejected);
      // The text the dialog offered is kept before it is overwritten; ManualConnect expects the
      // current host there.
      DialogShowed = Str(dlg->EditNewValue->text());
      dlg->EditNewValue->setText(QString::fromStdString(*Typed));
      return int(QDialog::Accepted);
    });
  }

  TFakeLan Lan;
  int DialogsShown = 0;
  std::string DialogShowed;

 private:
  TLanBrowser* FPrevLan = nullptr;
};

// --- connecting ---

TEST_F(THostListTest, ConnectWithoutHostTakesTheSelectionOrTheFirstItem) {
  struct TCase {
    std::vector<std::string> Items;
    int Selected;
    const char* Connect;  // nullptr: no connect at all
    int SelectedAfter;
  };
  // An empty list connects to nothing; with no selection the first item is taken and becomes
  // selected (row 0); a selected second item is taken as it is.
  const TCase cases[] = {
      {{}, -1, nullptr, -1},
      {{"\\\\A", "\\\\B"}, -1, "\\\\A", 0},
      {{"\\\\A", "\\\\B"}, 1, "\\\\B", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Items.size());
    // The registry's default host is reset before each case, so the first case can show it stays
    // when nothing is connected.
    WriteDefaultHostToReg("\\\\VORHER");
    QListWidget* list = MakeWithList(c.Items);
    list->setCurrentRow(c.Selected);
    Form->ButtonVerbindenClick();
    EXPECT_EQ(Count(Fake.Calls, "ConnectToHost"), c.Connect ? 1u : 0u);
    if (c.Connect) {
      EXPECT_EQ(Fake.Calls.back(), "ConnectToHost(" + std::string(c.Connect) + ")");
    }
    EXPECT_EQ(sAktHost, c.Connect ? c.Connect : "");
    // The connected host becomes the registry's default; "\\VORHER" stays only when no connect
    // happened.
    EXPECT_EQ(ReadDefaultHostFromReg(true), c.Connect ? c.Connect : "\\\\VORHER");
    EXPECT_EQ(list->currentRow(), c.SelectedAfter);
    // The ping timer runs with a 1000 ms interval even when no connect was made.
    EXPECT_TRUE(Form->TimerPingAllg->isActive());
    EXPECT_EQ(Form->TimerPingAllg->interval(), 1000) << "the next tick comes soon";
    // Every case frees its window; MakeWithList builds a new one in the next pass.
    FreeForm(Form);
  }
}

TEST_F(THostListTest, DoubleClickOnAnItemConnectsToIt) {
  QListWidget* list = MakeWithList({"\\\\A", "\\\\B"});
  Form->show();
  const QRect second = list->visualItemRect(list->item(1));
  // The single click selects the second item first; the double click then connects to that item.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(Fake.Calls.back(), "ConnectToHost(\\\\B)");
  EXPECT_EQ(sAktHost, "\\\\B");
}

TEST_F(THostListTest, AClickIntoTheListRenewsTheServiceButtons) {
  // "PC1" is the standard host and the service runs, so a click can only enable
  // ButtonDienstBeenden by renewing the service buttons.
  Fake.StandardHost = "PC1";  // this computer
  Svc.StateAnswer = ServiceState::Running;
  QListWidget* list = MakeWithList({"\\\\A"});
  Form->show();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  EXPECT_TRUE(Form->ButtonDienstBeenden->isEnabled());
  EXPECT_EQ(Count(Fake.Calls, "ConnectToHost"), 0u) << "a click only selects";
}

TEST_F(THostListTest, StopButtonStopsTheLibrarysAttempts) {
  Make();
  Form->ButtonStopVerbindungsVersuche->click();
  EXPECT_EQ(Fake.Calls.back(), "StopTimerPing");
}

// The library takes every host it is given as its current one (cut at 255 characters), whether it
// connects or not; a ping of the new host answered during the connect comes with CB_Start, a
// failed connect clears the ping state, and a connect that neither succeeds nor fails within the
// library's wait leaves the ping state of the host before.
enum class TConnectRoad { Answers, Fails, Hangs };

TEST_F(THostListTest, ManualConnect) {
  // 300 characters are more than the 255 that OnConnect keeps, so the fake's current host differs
  // from the typed one and the window reports a failure although Start was called.
  const std::string tooLong(300, 'h');
  using enum TConnectRoad;
  struct TCase {
    const char* Name;
    std::optional<std::string> Typed;
    bool PingBefore;  // the current host's connection is up
    TConnectRoad Road;
    const char* Connect;
    std::vector<std::string> Boxes;
    std::vector<std::string> ItemsAfter;
  };
  const std::vector<std::string> listed = {"\\\\A", "\\\\CUR", "\\\\10.1.2.3"};
  // The listed hosts with Host appended at the end, the list expected once a new host has been
  // added.
  auto plus = [&](const std::string& Host) {
    std::vector<std::string> items = listed;
    items.push_back(Host);
    return items;
  };
  // Connect nullptr means no ConnectToHost at all: cancelling, or typing the current host while
  // its ping is up, which only shows "bereits verbunden"; with that ping down the same host is
  // connected again.
  const TCase cases[] = {
      {"cancelled", std::nullopt, true, Answers, nullptr, {}, listed},
      {"the current host again",
       "\\\\CUR",
       true,
       Answers,
       nullptr,
       {"Zielcomputer ist bereits verbunden !"},
       listed},
      {"the current host again, its connection down",
       "\\\\CUR",
       false,
       Answers,
       "\\\\CUR",
       {"Verbunden mit \\\\CUR ."},
       listed},
      {"a new host", "srv2", true, Answers, "srv2", {"Verbunden mit srv2 ."}, plus("srv2")},
      {"a listed host in another case",
       "\\\\a",
       true,
       Answers,
       "\\\\a",
       {"Verbunden mit \\\\a ."},
       listed},
      {"a listed host without its backslashes",
       "10.1.2.3",
       true,
       Answers,
       "10.1.2.3",
       {"Verbunden mit 10.1.2.3 ."},
       listed},
      {"a host that does not exist",
       "nosuchhost.invalid",
       true,
       Fails,
       "nosuchhost.invalid",
       {"Fehler beim Verbinden !"},
       plus("nosuchhost.invalid")},
      {"a host that does not answer in time, the host before answered",
       "10.9.9.9",
       true,
       Hangs,
       "10.9.9.9",
       {"Fehler beim Verbinden !"},
       plus("10.9.9.9")},
      {"a host that does not answer in time, no connection before",
       "10.9.9.9",
       false,
       Hangs,
       "10.9.9.9",
       {"Fehler beim Verbinden !"},
       plus("10.9.9.9")},
      {"a name the library cuts",
       tooLong,
       true,
       Answers,
       tooLong.c_str(),
       {"Fehler beim Verbinden !"},
       plus(tooLong)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoxCapture boxes;
    Fake.AktHost = "\\\\CUR";
    Fake.Ping = c.PingBefore;
    // OnConnect acts as the library: its current host becomes the first 255 characters of Host;
    // Answers sets the ping and calls Start, Fails clears it and calls Stop, Hangs does neither,
    // so the ping of the host before stays.
    Fake.OnConnect = [&](const std::string& Host) {
      Fake.AktHost = Host.substr(0, 255);
      if (c.Road == Answers) {
        Fake.Ping = true;
        Fake.Start.Code(Fake.Start.Data, nullptr);
      } else if (c.Road == Fails) {
        Fake.Ping = false;
        Fake.Stop.Code(Fake.Stop.Data, nullptr);
      }
    };
    QListWidget* list = MakeWithList(listed);
    DialogsShown = 0;
    ScriptDialog(c.Typed);
    Form->BtnUVChangeClick();
    // The dialog is shown exactly once per click, cancelled or not.
    EXPECT_EQ(DialogsShown, 1);
    if (c.Typed) {
      EXPECT_EQ(DialogShowed, "\\\\CUR") << "the dialog offers the current host";
    }
    EXPECT_EQ(Count(Fake.Calls, "ConnectToHost"), c.Connect ? 1u : 0u);
    if (c.Connect) {
      EXPECT_EQ(sAktHost, c.Connect);
    }
    EXPECT_EQ(TBoxCapture::Texts(), c.Boxes);
    // A host that matches a listed item ignoring case or its leading backslashes adds no item;
    // only a new host is appended.
    EXPECT_EQ(Items(list), c.ItemsAfter);
    FreeForm(Form);
  }
}

// A host with or without its leading "\\", in any case, is one host: connecting to it adds no
// second item, and the search selects the item the current host is listed as.
TEST_F(THostListTest, AHostWithOrWithoutItsBackslashesIsOneHost) {
  struct TCase {
    const char* Host;
    bool Added;
    int Selected;  // after a search that keeps the list
  };
  const TCase cases[] = {
      {"10.1.2.3", false, 0},        {"\\\\10.1.2.3", false, 0},
      {"\\\\PC7", false, 1},         {"pc7", false, 1},
      {"PC7.lan", true, 2},          {"\\\\10.1.2.30", true, 2},
      {"\\\\\\\\10.1.2.3", true, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Host);
    QListWidget* list = MakeWithList({"\\\\10.1.2.3", "pc7"});
    Form->Verbinden(c.Host);
    std::vector<std::string> expected = {"\\\\10.1.2.3", "pc7"};
    if (c.Added) expected.push_back(c.Host);
    EXPECT_EQ(Items(list), expected) << "the listed items stay as they are";
    // sAktHost keeps the text exactly as it was passed, not the listed spelling.
    EXPECT_EQ(sAktHost, c.Host);
    // Reachable equals the list, so the search keeps it; the row is cleared first so the selection
    // afterwards can only come from the search.
    Fake.Reachable = expected;
    list->setCurrentRow(-1);
    Form->ToolButton6Click();  // a search: the listed hosts answer
    EXPECT_EQ(Items(list), expected);
    EXPECT_EQ(list->currentRow(), c.Selected);
    FreeForm(Form);
  }
}

// --- the search ---

TEST_F(THostListTest, SearchReplacesTheListByTheNetworksHostsThatAnswer) {
  Lan.Names = {"alpha", "beta.local"};
  WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"10.0.4.17"});
  // Network names are probed with "\\" in front, first the network's hosts and then the configured
  // ones, as the SelectByDienst call below shows.
  Fake.Reachable = {"\\\\beta.local", "\\\\10.0.4.17"};
  QListWidget* list = MakeWithList({"\\\\OLD"});
  // The refresh timer is started so the test can see it off during every probe and on again
  // afterwards.
  Form->TimerRefresh->start();
  std::vector<std::string> during;
  // When the network is asked, the panel already names the search, the list is emptied and the
  // wait cursor is set.
  Lan.OnHosts = [&] {
    during.push_back("panel:" + Str(Form->MyStatusBar1->PanelText(1)));
    during.push_back("items:" + std::to_string(list->count()));
    during.push_back(std::string("cursor:") + (QApplication::overrideCursor() ? "wait" : "-"));
  };
  // OnProbe runs after each progress step, so the panel must already show the host in parentheses.
  Fake.OnProbe = [&](const std::string& Host) {
    during.push_back("probe " + Host + ":" + Str(Form->MyStatusBar1->PanelText(1)));
    during.push_back(std::string("refresh:") + (Form->TimerRefresh->isActive() ? "on" : "off"));
  };
  Form->ToolButton6Click();
  const std::vector<std::string> expected = {
      "panel: Suche Computer ...",
      "items:0",
      "cursor:wait",
      "probe \\\\alpha: Suche Dienste... (\\\\alpha)",
      "refresh:off",
      "probe \\\\beta.local: Suche Dienste... (\\\\beta.local)",
      "refresh:off",
      "probe \\\\10.0.4.17: Suche Dienste... (\\\\10.0.4.17)",
      "refresh:off",
  };
  EXPECT_EQ(during, expected);
  EXPECT_EQ(Fake.Calls.back(), "SelectByDienst(\\\\alpha,\\\\beta.local,\\\\10.0.4.17,)");
  EXPECT_EQ(Items(list), Fake.Reachable);
  // After the search the panel is empty, the override cursor is gone and the refresh timer runs
  // again.
  EXPECT_EQ(Str(Form->MyStatusBar1->PanelText(1).trimmed()), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Form->TimerRefresh->isActive());
}

TEST_F(THostListTest, TheSearchSelectsTheCurrentHostWhenItAnswers) {
  struct TCase {
    std::vector<std::string> Reachable;
    int Selected;
  };
  const TCase cases[] = {
      {{"\\\\A", "\\\\srv"}, 1},  // found without regard to case
      {{"\\\\A", "\\\\B"}, -1},   // the current host did not answer
  };
  for (const TCase& c : cases) {
    Fake.Reachable = c.Reachable;
    Lan.Names = {"A", "B", "SRV"};
    QListWidget* list = MakeWithList({});
    sAktHost = "\\\\SRV";
    list->setCurrentRow(-1);
    Form->ToolButton6Click();
    EXPECT_EQ(list->currentRow(), c.Selected);
    FreeForm(Form);
  }
}

TEST_F(THostListTest, ActivationConnectsToTheDefaultHostThenProbesTheListedHosts) {
  Fake.StandardHost = "\\\\SRV";
  Fake.Reachable = {"\\\\A", "\\\\SRV"};
  QListWidget* list = MakeWithList({"\\\\A", "\\\\B"});
  std::vector<std::string> kept;
  Fake.OnProbe = [&](const std::string&) { kept = Items(list); };
  // The activation probes only the listed hosts, so any question to the network fails the test.
  Lan.OnHosts = [&] { ADD_FAILURE() << "the activation searches the listed hosts only"; };
  Form->FormActivate();
  // The calls are copied so the two iterators point into one vector and EXPECT_LT can require the
  // connect before the search.
  const std::vector<std::string> calls(Fake.Calls.begin(), Fake.Calls.end());
  const auto connect = std::find(calls.begin(), calls.end(), "ConnectToHost(\\\\SRV)");
  const auto search = std::find(calls.begin(), calls.end(), "SelectByDienst(\\\\A,\\\\B,\\\\SRV,)");
  ASSERT_NE(connect, calls.end());
  ASSERT_NE(search, calls.end());
  EXPECT_LT(connect, search);
  // The connect already appended "\\SRV", and the list keeps all three items while the probes run;
  // only afterwards is it replaced, with SRV selected in row 1.
  EXPECT_EQ(kept, (std::vector<std::string>{"\\\\A", "\\\\B", "\\\\SRV"}))
      << "the list stays during the search";
  EXPECT_EQ(Items(list), Fake.Reachable);
  EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(THostListTest, AFailedSearchStillEmptiesTheStatusPanel) {
  Lan.Names = {"A"};
  Make();
  // An ASSERT inside the lambda returns from the lambda only, so on a wrong panel text nothing is
  // thrown and the checks below fail instead.
  Fake.OnProbe = [&](const std::string&) {
    ASSERT_EQ(Str(Form->MyStatusBar1->PanelText(1)), " Suche Dienste... (\\\\A)");
    throw std::runtime_error("Netz weg");
  };
  Form->ToolButton6Click();
  EXPECT_EQ(Str(Form->MyStatusBar1->PanelText(1).trimmed()), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Form->TimerRefresh->isActive());
  // The exception is caught by the window and leaves exactly one captured report, prefixed with
  // the name of the search step.
  const std::vector<std::string> reports = CapturedTexts();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "SucheListeRechnerDienste: Netz weg");
  // The report is cleared so it does not remain for the tests that follow.
  ClearCapturedReports();
}

// While a search or a connect waits in the library, another click starts nothing.
TEST_F(THostListTest, NoSecondConnectOrSearchWhileOneRuns) {
  Lan.Names = {"A", "B"};
  Fake.Reachable = {"\\\\A"};
  ScriptDialog(std::string("\\\\X"));
  QListWidget* list = MakeWithList({"\\\\A"});
  // Every entry point that could start a connect or a search, each tried from inside the one that
  // waits.
  auto clickEverything = [&] {
    Form->ButtonVerbindenClick();
    Form->ListBoxLANpcsDblClick();
    Form->BtnUVChangeClick();
    Form->ToolButton6Click();
    Form->FormActivate();
  };
  // during a search
  int probes = 0;
  Fake.OnProbe = [&](const std::string&) {
    ++probes;
    clickEverything();
  };
  Form->ToolButton6Click();
  // Two probes, for A and B from the network, and a single SelectByDienst show the nested clicks
  // started nothing, not even the dialog.
  EXPECT_EQ(probes, 2);
  EXPECT_EQ(Count(Fake.Calls, "SelectByDienst"), 1u);
  EXPECT_EQ(Count(Fake.Calls, "ConnectToHost"), 0u);
  EXPECT_EQ(DialogsShown, 0);
  // during a connect
  Fake.OnProbe = nullptr;
  // The log is cleared so the counts below cover the connect part alone.
  Fake.Calls.clear();
  int connects = 0;
  Fake.OnConnect = [&](const std::string&) {
    ++connects;
    clickEverything();
  };
  list->setCurrentRow(0);
  Form->ButtonVerbindenClick();
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(Count(Fake.Calls, "SelectByDienst"), 0u);
  EXPECT_EQ(DialogsShown, 0);
  // and afterwards everything works again
  Fake.OnConnect = nullptr;
  Form->ToolButton6Click();
  EXPECT_EQ(Count(Fake.Calls, "SelectByDienst"), 1u);
  Form->ButtonVerbindenClick();
  // Two connects: the one made while OnConnect ran, plus this one; none of the nested clicks added
  // another.
  EXPECT_EQ(Count(Fake.Calls, "ConnectToHost"), 2u);
}

// --- drawing ---

TEST_F(THostListTest, ItemColoursFollowTheCurrentHostAndItsPings) {
  struct TCase {
    const char* Item;
    bool Ping;
    bool Selected;
    const char* Rgb;
  };
  // The current host, pinged, is green (darker when selected), matched without regard to case;
  // without a ping, or for another host, the item is white, or light grey when selected.
  const TCase cases[] = {
      {"\\\\SRV", true, false, "50,178,50"},     {"\\\\srv", true, true, "25,153,25"},
      {"\\\\SRV", false, false, "255,255,255"},  {"\\\\SRV", false, true, "230,230,230"},
      {"\\\\OTHER", true, false, "255,255,255"}, {"\\\\OTHER", true, true, "230,230,230"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Item) + (c.Ping ? " ping" : "") + (c.Selected ? " selected" : ""));
    QListWidget* list = MakeWithList({"\\\\X", c.Item});
    sAktHost = "\\\\SRV";
    // GetPingBase answers Log's result together with Ping, and Log returns Answer; Ping keeps its
    // default, so Answer decides the ping that the tick reads.
    Fake.Answer = c.Ping;
    Form->TimerPingAllgTimer();  // the tick asks for the last ping
    // With the item not selected, row 0 ("\\X") is selected instead, so item 1 is drawn
    // unselected.
    list->setCurrentRow(c.Selected ? 1 : 0);
    Form->show();
    const QRect rect = list->visualItemRect(list->item(1));
    EXPECT_EQ(rect.height(), 13);
    const QImage shot = list->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    // right of the text, and at the rectangle's corners: the whole rectangle is filled
    for (const QPoint at : {QPoint(rect.right() - 2, rect.center().y()), rect.topRight(),
                            rect.bottomLeft() + QPoint(1, 0)}) {
      // The grab is in device pixels; at a ratio of 2 the logical point (100,6) is read at pixel
      // (200,12).
      const QColor px = shot.pixelColor(QPoint(qRound(at.x() * dpr), qRound(at.y() * dpr)));
      EXPECT_EQ(std::to_string(px.red()) + "," + std::to_string(px.green()) + "," +
                    std::to_string(px.blue()),
                c.Rgb)
          << at.x() << "," << at.y();
    }
    FreeForm(Form);
  }
}

// Green says that the current host's own connection answers: not the ping of the host before a
// connect, nor one of a connection that has ended since the last tick.
TEST_F(THostListTest, TheCurrentHostIsGreenOnlyWhileItsOwnConnectionAnswers) {
  QListWidget* list = MakeWithList({"\\\\A", "\\\\B"});
  list->setCurrentRow(-1);
  Form->show();
  auto colourOf = [&](int Row) {
    const QRect rect = list->visualItemRect(list->item(Row));
    const QImage shot = list->viewport()->grab().toImage();
    const QPoint at(rect.right() - 2, rect.center().y());
    const qreal dpr = shot.devicePixelRatio();
    const QColor px = shot.pixelColor(QPoint(qRound(at.x() * dpr), qRound(at.y() * dpr)));
    return std::to_string(px.red()) + "," + std::to_string(px.green()) + "," +
           std::to_string(px.blue());
  };
  const std::string green = "50,178,50";
  const std::string white = "255,255,255";

  Form->Verbinden("\\\\A");
  Form->TimerPingAllgTimer();
  ASSERT_EQ(colourOf(0), green);
  // Right after the new connect A is no longer current and B has had no tick, so neither is green.
  Form->Verbinden("\\\\B");  // no tick yet: nothing has answered on B's connection
  EXPECT_EQ(colourOf(0), white);
  EXPECT_EQ(colourOf(1), white);
  Form->TimerPingAllgTimer();
  EXPECT_EQ(colourOf(1), green);

  // CB_Stop turns B white at once, without waiting for the next tick.
  Form->CB_Stop();  // the library says the connection ended, between two ticks
  EXPECT_EQ(colourOf(1), white);
}

TEST_F(THostListTest, TheTicksRepaintTheList) {
  QListWidget* list = MakeWithList({"\\\\A"});
  Form->show();
  // Waiting lets the first paints finish before counting, so counted paints come from the ticks.
  QTest::qWait(20);
  TPaintCounter paints;
  list->viewport()->installEventFilter(&paints);
  Form->TimerPingAllgTimer();
  QTest::qWait(20);
  EXPECT_GT(paints.Paints, 0) << "connection tick";
  paints.Paints = 0;
  Form->TimerRefreshTimer();
  QTest::qWait(20);
  EXPECT_GT(paints.Paints, 0) << "refresh tick";
}

// --- hints ---

TEST_F(THostListTest, TheHintNamesTheHostUnderTheMouse) {
  struct TCase {
    const char* Where;
    int Row;  // -1: below the items
    std::string Hint;
  };
  const TCase cases[] = {
      {"current host", 1, "Host hat den Admin-Dienst installiert.\r\n(Mein Standardhost.)"},
      {"other host", 0, "Host hat den Admin-Dienst installiert."},
      {"empty area", -1, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    Make();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    // The first item differs only in case, and its expected hint lacks "(Mein Standardhost.)", so
    // the hint compares the host exactly, unlike the colours.
    sAktHost = "\\\\SRV";  // exact: the first item differs in case
    QListWidget* list = Form->ListBoxLANpcs;
    list->addItems({QStringLiteral("\\\\srv"), QStringLiteral("\\\\SRV")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->visualItemRect(list->item(1)).isEmpty(); }));
    const QRect last = list->visualItemRect(list->item(1));
    // Row -1 points 20 pixels below the last item, where no item lies.
    const QPoint at = c.Row >= 0 ? list->visualItemRect(list->item(c.Row)).center()
                                 : QPoint(last.center().x(), last.bottom() + 20);
    QCursor::setPos(list->viewport()->mapToGlobal(at));
    // An old position of -1 differs from any point, so the move counts as a real movement.
    Form->FiOldMoveX = -1;  // the mouse came from elsewhere
    Form->ListBoxLANpcsMouseMove({}, at.x(), at.y());
    EXPECT_TRUE(Form->TimerHint->isActive());
    // While the mouse moves, hints are off and the hint timer runs; the hint is decided when the
    // timer stops.
    EXPECT_FALSE(ShowHint(list)) << "hints off while the mouse moves";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->TimerHint->isActive(); }, 1000));
    EXPECT_EQ(Str(Hint(list)), c.Hint);
    EXPECT_EQ(ShowHint(list), !c.Hint.empty());
    TZolmGraphicHintWindow* window = ApplicationHintWindow();
    ASSERT_NE(window, nullptr);
    if (!c.Hint.empty()) {
      EXPECT_EQ(window->HintText(), c.Hint) << "shown at once";
    }
    // the mouse did not move: the hint stays as it is
    Form->TimerHint->stop();
    SetShowHint(list, true);
    // A move to the stored old position counts as no movement: the hint stays on and the timer is
    // not started again.
    Form->ListBoxLANpcsMouseMove({}, Form->FiOldMoveX, Form->FiOldMoveY);
    EXPECT_TRUE(ShowHint(list));
    EXPECT_FALSE(Form->TimerHint->isActive());
    CancelHint();
    FreeForm(Form);
  }
}

// --- the page ---

TEST_F(THostListTest, ThePageHoldsItsControlsWhereTheyBelong) {
  Make();
  EXPECT_EQ(Form->ListBoxLANpcs->parentWidget(), static_cast<QWidget*>(Form->TabSheetVerbindung));
  EXPECT_EQ(Left(Form->ListBoxLANpcs), 8);
  EXPECT_EQ(Top(Form->ListBoxLANpcs), 32);
  EXPECT_EQ(Width(Form->ListBoxLANpcs), 217);
  for (QPushButton* b :
       {Form->ButtonVerbinden, Form->BtnUVChange, Form->ButtonStopVerbindungsVersuche}) {
    EXPECT_EQ(Left(b), 232);
    EXPECT_EQ(Width(b), 185);
  }
  EXPECT_EQ(Form->MyStatusBar1->PanelCount(), 2);
  EXPECT_EQ(Form->MyStatusBar1->Panel(0).Width, 225);
  EXPECT_EQ(Form->MyStatusBar1->Panel(1).Width, 50);
  EXPECT_FALSE(Form->TimerHint->isActive());
  EXPECT_EQ(Form->TimerHint->interval(), 50);
  // the list ends above the status bar
  EXPECT_LE(Top(Form->ListBoxLANpcs) + Height(Form->ListBoxLANpcs), Top(Form->MyStatusBar1));
}

}  // namespace
