/*
 * Builds the main window's controls in code and drives its life cycle. The constructor lays out
 * the tool bar, the protocol panel with its splitter and the pages, and starts the ping and
 * refresh timers. FormCreate restores the stored sizes and registers three library callbacks with
 * the window as their context; FormDestroy unregisters them and stores the sizes again. Activation
 * (the first show or focus, or a return from another window of the program) connects to the
 * default host and then searches the listed hosts. Each handler runs its body through Handle, so a
 * thrown failure becomes a protocol error line instead of leaving the handler.
 */
#include "admin/mainwindow/DlgMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "admin/binding/JUXClientIFC.h"
#include "admin/mainwindow/CommonHostDlgProc.h"
#include "admin/mainwindow/MainFormImages.h"
#include "base/core/SelfRegistry.h"
#include "base/core/SysInfo.h"
#include "base/core/juxDBGlob.h"
#include "base/core/juxDataGlob.h"
#include "base/parser/ParserModule.h"
#include "base/ui/BaseFormList.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/DialogColors.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/MyStatusBar.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclSplitter.h"
#include "base/ui/rhZolmGraphicHintWindow.h"
#include "controls/objtree/VSTObjTree.h"
#include "platform/services/ServiceControl.h"
#include "platform/sink/ErrorSink.h"
#include "protocol/hostconfig/HostConfig.h"
#include "views/reportpanel/ReportPanel.h"

namespace {

// The library calls these with the window as its object.
void ReportCallback(void* Self, const char* Text, uint8_t bError) {
  // A null Text reaches the window as an empty line; any non-zero bError makes it an error line.
  static_cast<TMainForm*>(Self)->MeldeReportFuncDlg(Text ? Text : "", bError != 0);
}
void StartCallback(void* Self, void* /*Sender*/) {
  static_cast<TMainForm*>(Self)->CB_Start();
}
void StopCallback(void* Self, void* /*Sender*/) {
  static_cast<TMainForm*>(Self)->CB_Stop();
}

// The page control is kept at least this high when the splitter is dragged.
constexpr int kPageControlKeptHeight = 353;

// A status panel of the tool bar at Left, wider than Width where its caption needs it (the fonts
// here run wider than the classic ones); returns its right edge.
int StatusPanel(TPanel*& Panel, QWidget* Parent, const char* Name, const char* Caption, int Left,
                int Width) {
  Panel = new TPanel(Parent);
  Panel->setObjectName(QLatin1String(Name));
  Panel->SetBevelOuter(bvLowered);
  Panel->SetCaption(QString::fromUtf8(Caption));
  const QFont font = Font(Panel);
  // The caption's text width plus a margin of 12, but never under Width: with Width 152 and a
  // caption 160 wide, the panel is 172 wide and the next panel starts 172 further right.
  const int width = std::max(Width, GetFontTextWidth(Panel->Caption(), &font) + 12);
  SetBounds(Panel, Left, 3, width, 22);
  return Left + width;
}

// A button, widened like the status panels.
QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top,
                    int Width) {
  auto* button = new QPushButton(Parent);
  button->setObjectName(QLatin1String(Name));
  SetCaption(button, QString::fromUtf8(Caption));
  const QFont font = Font(button);
  // Like StatusPanel, but with a margin of 16 and a fixed height of 25.
  SetBounds(button, Left, Top, std::max(Width, GetFontTextWidth(button->text(), &font) + 16), 25);
  return button;
}

QLabel* Label(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top) {
  auto* label = new QLabel(Parent);
  label->setObjectName(QLatin1String(Name));
  SetCaption(label, QString::fromUtf8(Caption));
  // Every label starts 120 x 17; callers narrow it where a neighbour sits closer, as LabelPortText
  // does.
  SetBounds(label, Left, Top, 120, 17);
  return label;
}

// Only created and given its interval; the caller decides when it starts.
QTimer* Timer(QObject* Owner, const char* Name, int Interval) {
  auto* timer = new QTimer(Owner);
  timer->setObjectName(QLatin1String(Name));
  timer->setInterval(Interval);
  return timer;
}

}  // namespace

// FClock points at the system clock until SetClock replaces it, so report lines always have a
// clock to read.
TMainForm::TMainForm(QWidget* AMainForm) : TZolm_Allgemein(AMainForm), FClock(&SystemClock()) {
  SetCaption(this, QStringLiteral(" Tamrokin - Administration"));
  SetBounds(this, x(), y(), 832, 586);
  // The classic minimum counted the frame (848 x 625); Qt's counts the client area.
  SetConstraints(this, {832, 586, 0, 0});

  BuildToolBar();
  // Bottom up: the protocol at the very bottom, the splitter above it.
  ReportPanel1 = new TReportPanel(Panel);
  ReportPanel1->setObjectName(QStringLiteral("ReportPanel1"));
  SetAlign(ReportPanel1, alBottom);
  SetConstraints(ReportPanel1, {0, 200, 0, 0});
  // Only the starting height; FormCreate replaces it with the stored height.
  SetHeight(ReportPanel1, DpiScale(200));
  SetShowHint(ReportPanel1, true);
  QFont courier = Font(ReportPanel1);
  courier.setFamily(QStringLiteral("Courier New"));
  SetFont(ReportPanel1, courier);
  ReportPanel1->SetProtocolTitle("Protokoll");
  ReportPanel1->SetSetObjHandle(false);

  RxSplitter1 = new TSplitter(Panel);
  RxSplitter1->setObjectName(QStringLiteral("RxSplitter1"));
  SetAlign(RxSplitter1, alBottom);
  SetHeight(RxSplitter1, 4);
  RxSplitter1->SetBeveled(true);
  // Dragging resizes the protocol panel, and RxSplitter1Moved then gives height back if the page
  // control fell below its kept height.
  RxSplitter1->SetResizeControl(ReportPanel1);
  RxSplitter1->SetMinSize(200);
  connect(RxSplitter1, &TSplitter::Moved, this, [this] { RxSplitter1Moved(); });

  // Built last, so the client-aligned pages fill what the top tool bar and the bottom panel and
  // splitter leave.
  BuildPages();

  // Ping every 2000 ms, refresh every 2500 ms, hint 50 ms. Only the first two start here;
  // FormActivate and Verbinden restart the ping with 1000 ms, and the ping tick sets 2000 again.
  TimerPingAllg = Timer(this, "TimerPingAllg", 2000);
  connect(TimerPingAllg, &QTimer::timeout, this, [this] { TimerPingAllgTimer(); });
  TimerRefresh = Timer(this, "TimerRefresh", 2500);
  connect(TimerRefresh, &QTimer::timeout, this, [this] { TimerRefreshTimer(); });
  TimerHint = Timer(this, "TimerHint", 50);
  connect(TimerHint, &QTimer::timeout, this, [this] { TimerHintTimer(); });
  TimerPingAllg->start();
  TimerRefresh->start();

  // Qt has no activation event of the classic kind, so focus changes of the application's windows
  // feed FocusWindowChanged, which rebuilds it.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
          [this](QWindow* Now) { FocusWindowChanged(Now); });
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildToolBar() {
  ToolBar1 = new TPanel(Panel);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->SetBevelOuter(bvNone);
  SetAlign(ToolBar1, alTop);
  SetHeight(ToolBar1, 29);
  // The filter turns a double click on the tool bar into ToolBar1DblClick.
  ToolBar1->installEventFilter(this);

  // Separators of 8 before and after the close button.
  ToolButton2 = new TSpeedButton(ToolBar1);
  ToolButton2->setObjectName(QStringLiteral("ToolButton2"));
  // The glyph is 16 pixels at 96 ppi, scaled by the screen: at 144 ppi the factor is 1.5.
  ToolButton2->SetGlyph(CloseButtonImage(16, ScreenPpi() / 96.0));
  ToolButton2->setAutoRaise(true);
  ToolButton2->setFocusPolicy(Qt::NoFocus);
  SetBounds(ToolButton2, 8, 3, 23, 22);
  connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });

  // Each panel starts at the previous one's right edge: 39 + 155 gives 194 for the GUI version and
  // 346 for the service version, or further right when a caption widened a panel.
  int left = StatusPanel(PanelVerbindungVorhanden, ToolBar1, "PanelVerbindungVorhanden",
                         "Verbindung zu Admin-Dienst", 39, 155);
  left = StatusPanel(PanelAdminGUIVers, ToolBar1, "PanelAdminGUIVers", "GUI-Version", left, 152);
  StatusPanel(PanelAdminVers, ToolBar1, "PanelAdminVers", "Admin-Version", left, 152);
}

void TMainForm::BuildPages() {
  PageControlMain = new TPageControl(Panel);
  PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
  PageControlMain->SetStyle(tsFlatButtons);
  SetAlign(PageControlMain, alClient);
  SetConstraints(PageControlMain, {0, 336, 0, 0});

  TabSheetSpielWiese = new TTabSheet(PageControlMain);
  TabSheetSpielWiese->setObjectName(QStringLiteral("TabSheetSpielWiese"));
  TabSheetSpielWiese->SetCaption(QStringLiteral("<<< JUX >>>"));
  TabSheetVerbindung = new TTabSheet(PageControlMain);
  TabSheetVerbindung->setObjectName(QStringLiteral("TabSheetVerbindung"));
  TabSheetVerbindung->SetCaption(QStringLiteral("Verbindung"));
  TabSheetDetails = new TTabSheet(PageControlMain);
  TabSheetDetails->setObjectName(QStringLiteral("TabSheetDetails"));
  TabSheetDetails->SetCaption(QStringLiteral("Rechner und Module"));

  BuildTestPage();
  BuildConnectionPage();
  BuildDetailsPage();
}

void TMainForm::BuildTestPage() {
  PanelSpielWiese = new TPanel(TabSheetSpielWiese);
  PanelSpielWiese->setObjectName(QStringLiteral("PanelSpielWiese"));
  PanelSpielWiese->SetBevelOuter(bvNone);
  SetColor(PanelSpielWiese, clOlive);
  SetAlign(PanelSpielWiese, alClient);

  QWidget* p = PanelSpielWiese;
  Button4 = Button(p, "Button4", "Rechner anmelden (arx start)", 16, 16, 200);
  Button5 = Button(p, "Button5", "Rechner abmelden (arx stop)", 16, 46, 200);
  LabelRechnerAnAbMelden = Label(p, "LabelRechnerAnAbMelden", "...", 228, 50);
  ComboBox1 = new QComboBox(p);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  SetBounds(ComboBox1, 16, 88, 200, 21);
  ComboBox2 = new QComboBox(p);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  SetBounds(ComboBox2, 228, 88, 100, 21);
  Button6 = Button(p, "Button6", "Modul anmelden", 16, 118, 200);
  ButtonModulAbmelden = Button(p, "ButtonModulAbmelden", "Modul abmelden", 16, 148, 200);
  Label4 = Label(p, "Label4", "", 228, 122);
  ButtonStPing = Button(p, "ButtonStPing", "StopPinging", 16, 190, 200);
  LabelPortText = Label(p, "LabelPortText", "Port:", 16, 232);
  SetWidth(LabelPortText, 30);
  LabelPort = Label(p, "LabelPort", "", 50, 232);

  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(ButtonModulAbmelden, &QPushButton::clicked, this, [this] { ButtonModulAbmeldenClick(); });
  connect(ButtonStPing, &QPushButton::clicked, this, [this] { ButtonStPingClick(); });
}

void TMainForm::BuildConnectionPage() {
  QWidget* p = TabSheetVerbindung;
  ToolBar2 = new TPanel(p);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  ToolBar2->SetBevelOuter(bvNone);
  SetAlign(ToolBar2, alTop);
  SetHeight(ToolBar2, 29);
  ToolButton6 = new TSpeedButton(ToolBar2);
  ToolButton6->setObjectName(QStringLiteral("ToolButton6"));
  ToolButton6->SetGlyph(SearchHostsImage(16, ScreenPpi() / 96.0));
  ToolButton6->setAutoRaise(true);
  ToolButton6->setFocusPolicy(Qt::NoFocus);
  SetBounds(ToolButton6, 8, 3, 23, 22);
  SetHint(ToolButton6, QStringLiteral("...suche Computer und Dienste."));
  SetShowHint(ToolButton6, true);
  LabelZielcomputer = new QLabel(ToolBar2);
  LabelZielcomputer->setObjectName(QStringLiteral("LabelZielcomputer"));
  SetCaption(LabelZielcomputer, QString::fromUtf8("   Zielcomputer für juxAdmin-Dienst:"));
  // adjustSize gives the label its natural size, which is then centred in the 29-high tool bar: a
  // label 17 high sits at top 6.
  LabelZielcomputer->adjustSize();
  SetBounds(LabelZielcomputer, 31, (29 - LabelZielcomputer->height()) / 2,
            LabelZielcomputer->width(), LabelZielcomputer->height());

  MyStatusBar1 = new TMyStatusBar(p);
  MyStatusBar1->setObjectName(QStringLiteral("MyStatusBar1"));
  SetAlign(MyStatusBar1, alBottom);
  MyStatusBar1->AddPanel({}, 225);
  MyStatusBar1->AddPanel({}, 50);

  ListBoxLANpcs = new QListWidget(p);
  ListBoxLANpcs->setObjectName(QStringLiteral("ListBoxLANpcs"));
  SetBounds(ListBoxLANpcs, 8, 32, 217, 263);
  // No right anchor: the list grows in height with the page, not in width.
  SetAnchors(ListBoxLANpcs, {akLeft, akTop, akBottom});

  // The connect buttons right of the list, the local service's below them.
  ButtonVerbinden = Button(p, "ButtonVerbinden", "Verbinden", 232, 32, 185);
  SetHint(ButtonVerbinden,
          QStringLiteral("Stellt Verbindung mit dem \r\nlinks selektierten Rechner her."));
  BtnUVChange = Button(p, "BtnUVChange", "Manuell Verbinden", 232, 62, 185);
  SetHint(BtnUVChange, QStringLiteral("manuell Verbinden durch Eingabe des Hostnames oder der "
                                      "IP-Adresse vom Zielcomputers"));
  ButtonStopVerbindungsVersuche =
      Button(p, "ButtonStopVerbindungsVersuche", "Stoppe Verbindungsversuche", 232, 92, 185);
  SetHint(ButtonStopVerbindungsVersuche, QStringLiteral("Stoppt die Verbindungsversuche."));
  ButtonDienstStarten = Button(p, "ButtonDienstStarten", "Dienst Starten", 232, 130, 90);
  SetHint(ButtonDienstStarten, QStringLiteral("lokalen Dienst starten"));
  // Placed 5 right of the start button's actual right edge, which Button may have widened: 232 +
  // 90 + 5 = 327 at the least.
  ButtonDienstBeenden = Button(p, "ButtonDienstBeenden", "Dienst Beenden",
                               Left(ButtonDienstStarten) + Width(ButtonDienstStarten) + 5, 130, 90);
  SetHint(ButtonDienstBeenden, QStringLiteral("lokalen Dienst beenden"));
  // Off until SetButtons finds the local service installed.
  for (QPushButton* b : {ButtonDienstStarten, ButtonDienstBeenden})
    b->setEnabled(false);
  for (QPushButton* b : {ButtonVerbinden, BtnUVChange, ButtonStopVerbindungsVersuche,
                         ButtonDienstStarten, ButtonDienstBeenden})
    SetShowHint(b, true);
  connect(ButtonVerbinden, &QPushButton::clicked, this, [this] { ButtonVerbindenClick(); });
  connect(BtnUVChange, &QPushButton::clicked, this, [this] { BtnUVChangeClick(); });
  connect(ButtonStopVerbindungsVersuche, &QPushButton::clicked, this,
          [this] { ButtonStopVerbindungsVersucheClick(); });
  connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
  connect(ButtonDienstStarten, &QPushButton::clicked, this, [this] { ButtonDienstStartenClick(); });
  connect(ButtonDienstBeenden, &QPushButton::clicked, this, [this] { ButtonDienstBeendenClick(); });
  ConnectHostList();
}

// --- life cycle ---

void TMainForm::FormCreate() {
  SelfRegInit(kAdminAppName);
  InitUkParserGlobal();  // the program's formula parser lives with its main window, as its settings
  TZolm_Allgemein::FormCreate();  // restores the placement under the application key
  Handle("FormCreate", [&] {
    InitMachineIdentity();
    SetHintHidePause(10000);
    // No host is current until the first connect sets one.
    sAktHost.clear();
    // The stored tree widths, with DpiScale(200) as the default value passed along.
    FiPanelLeft = GetRegKey(REG_PANEL_LEFT, DpiScale(200), true);
    FiPanelLeftB = GetRegKey(REG_PANEL_LEFT_B, DpiScale(200), true);
    SetHeight(ReportPanel1, GetRegKey(REG_REPORT_PANEL, DpiScale(200), true));
    SetWidth(VSTObjTreeRechner, FiPanelLeft);
    SetWidth(VSTObjTreeModule, FiPanelLeftB);
    InitGrids();
    FillTestPageCombos();
    // Each pair is a function and its context; the callbacks cast the context back to this window,
    // so FormDestroy must clear all three before the window goes.
    MeldeFuncsAn({&ReportCallback, this}, {&StartCallback, this}, {&StopCallback, this});
    FCallbacksRegistered = true;
    // The test tab stays hidden until ToolBar1DblClick, the details tab until CB_Start reports a
    // reached service.
    TabSheetSpielWiese->SetTabVisible(false);
    PageControlMain->SetActivePage(TabSheetVerbindung);
    TabSheetDetails->SetTabVisible(false);
    SetControlForXPtheme(this, true);
  });
}

void TMainForm::FormShow() {
  TZolm_Allgemein::FormShow();
  Handle("FormShow", [&] { LabelPort->setText(QString::number(GetSocketPort())); });
  // A window shown without the focus (focus-stealing prevention, no window manager) may not be
  // activated for a long time: the first activation's connect does not wait for it. Queued, so
  // the window is on the screen before the connect waits.
  if (!FActivatedOnce) QTimer::singleShot(0, this, [this] { FirstActivation(); });
}

void TMainForm::FirstActivation() {
  // Both the queued call from FormShow and the first focus can land here; the flag makes the later
  // one do nothing.
  if (FActivatedOnce) return;
  FActivatedOnce = true;
  // A stale value could otherwise set off a second FormActivate at the next focus.
  FLeftForOwnWindow = false;
  FormActivate();
}

void TMainForm::FormActivate() {
  // A window that is closing connects no more (the focus comes back to it when a box of its
  // close step ends).
  if (FInActivate || IsClosing()) return;
  // The connect and the search wait in nested event loops, during which a focus change can call
  // FormActivate again; this flag drops that call. Handle catches every exception, so the flag is
  // always reset below.
  FInActivate = true;
  Handle("FormActivate", [&] {
    repaint();
    // The connect comes first, then the search with bKeepList, which probes the list's own items
    // instead of the network.
    Verbinden_1(ListBoxLANpcs, this);
    SucheHosts(true);
    SetButtons();
    // The next connection tick comes after 1000 ms; the tick itself sets 2000 again.
    TimerPingAllg->start(1000);
  });
  FInActivate = false;
}

void TMainForm::FormClose() {
  TZolm_Allgemein::FormClose();
  Handle("FormClose", [&] {
    // The window goes: its ticks end first, so none of them asks the library while its
    // disconnect (or the box about a missing library) waits.
    StopTimers();
    DisConnectFromHost();
  });
}

void TMainForm::FormDestroy() {
  Handle("FormDestroy", [&] {
    // The ticks stop before the library's callbacks are cleared, so no tick asks the library in
    // between.
    StopTimers();
    // The library must not call into a window that is going. A library that is not loaded has
    // nothing to stop or forget, and asking it would only load it, or tell once more that it is
    // missing.
    if (ClientLibraryLoaded()) {
      StopTimerPing();
      MeldeFuncsAn({}, {}, {});
    }
    // Cleared whether or not the library was loaded.
    FCallbacksRegistered = false;
    // Read back from the trees, as the user may have moved their splitters since FormCreate.
    FiPanelLeft = Width(VSTObjTreeRechner);
    FiPanelLeftB = Width(VSTObjTreeModule);
    SetRegKey(REG_PANEL_LEFT, FiPanelLeft, true);
    SetRegKey(REG_PANEL_LEFT_B, FiPanelLeftB, true);
    SetRegKey(REG_REPORT_PANEL, static_cast<int32_t>(Height(ReportPanel1)), true);
  });
  TZolm_Allgemein::FormDestroy();  // stores the placement
  // SelfRegDone only when the self-registry was set up; the parser ends last, paired with
  // InitUkParserGlobal in FormCreate.
  if (SelfRegGlobal) SelfRegDone();
  DoneUkParserGlobal();
}

void TMainForm::StopTimers() {
  TimerPingAllg->stop();
  TimerRefresh->stop();
  TimerHint->stop();
}

// Trace: main window to a dialog of the program sets FLeftForOwnWindow; back to the main window
// runs FormActivate. Main window to another program (Now null) clears the flag, so the return
// activates nothing.
void TMainForm::FocusWindowChanged(QWindow* Now) {
  // Activation as the classic forms know it: the first time the window gets the focus, and on each
  // return from another window of the program, not from other programs or message boxes.
  if (Now && Now == windowHandle()) {
    if (!FActivatedOnce) {
      FirstActivation();
      return;
    }
    if (!FLeftForOwnWindow) return;
    FLeftForOwnWindow = false;
    FormActivate();
    return;
  }
  // Cleared first, so only the latest leave counts: a window that is not one of the program's
  // forms leaves it false.
  FLeftForOwnWindow = false;
  if (!Now) return;
  for (TZolm_Allgemein* form : ApplicationBaseForms())
    if (form != this && form->windowHandle() == Now) FLeftForOwnWindow = true;
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The double click is handled and still passed on; the base filter's result decides whether the
  // event stops.
  if (Watched == ToolBar1 && Event->type() == QEvent::MouseButtonDblClick) ToolBar1DblClick();
  return TZolm_Allgemein::eventFilter(Watched, Event);
}

// --- handlers ---

void TMainForm::ToolButton2Click() {
  Handle("ToolButton2Click", [&] { close(); });
}

void TMainForm::TimerPingAllgTimer() {
  Handle("TimerPingTimer", [&] {
    // The GUI's version comes from the running executable's file; the service's parts start at 0
    // and keep that value when the library has no version.
    uint32_t gui[4] = {0, 0, 0, 0};
    GetFileVersionNumbers(gui[0], gui[1], gui[2], gui[3],
                          QCoreApplication::applicationFilePath().toStdString());
    TVersionParts service{0, 0, 0, 0};
    TimerPingAllgTimer_(TimerPingAllg, PanelVerbindungVorhanden, service[0], service[1], service[2],
                        service[3], ListBoxLANpcs);
    const TVersionDisplay d = VersionDisplay({gui[0], gui[1], gui[2], gui[3]}, service);
    // By now TimerPingAllgTimer_ has already restarted the timer and coloured the connection
    // panel; an unknown version only leaves the version panels as they are.
    if (!d.Known) return;
    SetColor(PanelAdminGUIVers, d.GuiColor);
    SetColor(PanelAdminVers, d.ServiceColor);
    // The protocol drops a repeat of the line before: the state is told once, not every tick.
    if (!d.Line.empty()) WriteProtokoll(d.Line, d.Kind);
    PanelAdminGUIVers->SetCaption(QString::fromStdString(d.GuiCaption));
    PanelAdminVers->SetCaption(QString::fromStdString(d.ServiceCaption));
  });
}

void TMainForm::TimerRefreshTimer() {
  Handle("TimerRefreshTimer", [&] {
    // Stopped during the refresh and started after it, so the 2500 ms count from the refresh's end
    // and no tick comes in while it works.
    TimerRefresh->stop();
    RefreshRegisterViews();
    SetButtons();
    // Repaints the host list, so each item's colour follows the current connection state.
    ListBoxLANpcs->viewport()->update();
    TimerRefresh->start();
  });
}

void TMainForm::ToolBar1DblClick() {
  Handle("ToolBar1DblClick", [&] {
    // Only these three keys are compared, so other held modifiers do not matter; Ctrl+Shift
    // without Alt leaves the tab hidden.
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    if ((QGuiApplication::queryKeyboardModifiers() & all) == all)
      TabSheetSpielWiese->SetTabVisible(true);
  });
}

void TMainForm::ButtonDienstStartenClick() {
  // No SetButtons here: the buttons follow the service's new state at the next refresh tick.
  Handle("ButtonDienstStartenClick", [&] { ServiceControl().Start(kServiceName); });
}

void TMainForm::ButtonDienstBeendenClick() {
  Handle("ButtonDienstBeendenClick", [&] {
    ServiceControl().Stop(kServiceName);
    SetButtons();
  });
}

uint32_t TMainForm::ApplicationHandle() {
  // The process id, cut to 32 bits.
  return static_cast<uint32_t>(QCoreApplication::applicationPid());
}

void TMainForm::Button4Click() {
  Handle("Button4Click", [&] {
    // "..." stands in the label while MeldeRechner works.
    LabelRechnerAnAbMelden->setText(QStringLiteral("..."));
    const bool ok = MeldeRechner(sWinComputerName, ApplicationHandle(), true);
    LabelRechnerAnAbMelden->setText(ok ? QStringLiteral("OK") : QStringLiteral("False"));
  });
}

void TMainForm::Button5Click() {
  Handle("Button5Click", [&] {
    const bool ok = MeldeRechner(sWinComputerName, ApplicationHandle(), false);
    LabelRechnerAnAbMelden->setText(ok ? QStringLiteral("OK") : QStringLiteral("False"));
  });
}

void TMainForm::Button6Click() {
  Handle("Button6Click", [&] {
    Label4->clear();
    // ComboBox1 starts with no selection, so nothing is sent and Label4 stays empty until a module
    // is picked.
    if (ComboBox1->currentIndex() < 0 || ComboBox2->currentIndex() < 0) return;
    const bool ok =
        MeldeModulAn(sWinComputerName, ApplicationHandle(),
                     ModulNummerFromModulName(ComboBox1->currentText().toStdString()),
                     VersionNummerFromVersionString(ComboBox2->currentText().toStdString()), true);
    Label4->setText(ok ? QStringLiteral("OK") : QStringLiteral("Fehler"));
  });
}

void TMainForm::ButtonModulAbmeldenClick() {
  Handle("ButtonModulAbmeldenClick", [&] {
    Label4->clear();
    if (ComboBox1->currentIndex() < 0) return;
    // With no version picked, version 0 is sent and the module is still logged off.
    const uint8_t version =
        ComboBox2->currentIndex() < 0
            ? 0
            : VersionNummerFromVersionString(ComboBox2->currentText().toStdString());
    const bool ok =
        MeldeModulAb(sWinComputerName, ApplicationHandle(),
                     ModulNummerFromModulName(ComboBox1->currentText().toStdString()), version);
    Label4->setText(ok ? QStringLiteral("OK") : QStringLiteral("Fehler"));
  });
}

void TMainForm::ButtonStPingClick() {
  Handle("ButtonStPingClick", [&] { StopTimerPing(); });
}

// --- the library's callbacks ---

void TMainForm::MeldeReportFuncDlg(const std::string& sTTT, bool bError) {
  try {
    // Catches here instead of using Handle: Handle's catch calls ReportError, which comes back
    // into this method, so a failing write would recurse. The free ReportError takes the failure
    // instead.
    WriteProtokoll(ReportLineText(sTTT, FClock->Now()), bError ? rpError : rpText);
  } catch (const std::exception& e) {
    ::ReportError("TMainForm.MeldeReportFuncDlg", e);
  }
}

void TMainForm::CB_Start() {
  // Counted before Handle, so a failing tab change does not lose the count.
  ++FAnsweredPings;
  Handle("CB_Start", [&] { TabSheetDetails->SetTabVisible(true); });
}

void TMainForm::CB_Stop() {
  Handle("CB_Stop", [&] {
    TabSheetDetails->SetTabVisible(false);
    // The panel changes colour at once instead of waiting for the next connection tick.
    SetColor(PanelVerbindungVorhanden, DisconnectedColor());
    ForgetPingAnswered(ListBoxLANpcs);
  });
}

// --- for the other parts ---

void TMainForm::ReportError(const std::string& Text) {
  // Goes through MeldeReportFuncDlg, so the line gets its time like any library report.
  MeldeReportFuncDlg(Text, true);
}

void TMainForm::SetButtons() {
  Handle("SetButtons", [&] {
    if (!IsHostLocal()) return;
    bool installed = false;
    // installed is filled by IsServiceRunning. Installed and stopped enables only the start
    // button; installed and running only the stop button; not installed disables both.
    const bool running = IsServiceRunning(kLocalMachine, kServiceName, installed);
    ButtonDienstStarten->setEnabled(installed && !running);
    ButtonDienstBeenden->setEnabled(installed && running);
  });
}

void TMainForm::Verbinden(const std::string& Host) {
  Handle("Verbinden", [&] {
    // Dropped while a connect or search waits in its nested loop, not run inside it.
    if (HostWorkRunning()) return;
    Verbinden_2(ListBoxLANpcs, Host, this);
    TimerPingAllg->start(1000);
  });
}

// --- helpers ---

void TMainForm::FillTestPageCombos() {
  ComboBox1->clear();
  // One entry per module short name, cmlLast in all.
  for (int i = 0; i < cmlLast; ++i)
    ComboBox1->addItem(QString::fromUtf8(cjuxModule[static_cast<size_t>(i)].sModulKuerzel));
  // No module is selected at start, the last version string is.
  ComboBox1->setCurrentIndex(-1);
  ComboBox2->clear();
  for (const char* version : cjuxVersionStrings)
    ComboBox2->addItem(QString::fromUtf8(version));
  ComboBox2->setCurrentIndex(ComboBox2->count() - 1);
  // Widens each drop-down list to fit its items.
  CorrectComboDropDownWidth(ComboBox1, 0);
  CorrectComboDropDownWidth(ComboBox2, 0);
}

void TMainForm::RxSplitter1Moved() {
  // Example: the page control at 340 is 13 short of 353, so the protocol panel becomes 13 lower
  // and the pages gain that height.
  const int short_by = kPageControlKeptHeight - Height(PageControlMain);
  if (short_by > 0) SetHeight(ReportPanel1, Height(ReportPanel1) - short_by);
}

void TMainForm::WriteProtokoll(const std::string& Line, TArtOfText Kind) {
  // Kind decides how the panel marks the line, as an error or as plain text.
  ReportPanel1->Write_Text(Line, Kind);
}
