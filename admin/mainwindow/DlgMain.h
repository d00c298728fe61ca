#pragma once
// TMainForm: the administration program's only window at start. Its tool bar shows the connection
// state and the versions of program and service, the pages hold the hidden test page, the
// connection page with the service buttons and the register views, and at the bottom the
// protocol of everything the client library reports.
//
// Everything the window asks of the library goes through the binding (JUXClientIFC.h), the
// service state and the start and stop commands through the service manager (ServiceControl.h),
// so tests put fakes in their places. Every handler reports its own failure as an error line of
// the protocol ("TMainForm.<handler>: " + message), not in a message box. GUI thread only.

#include <QPointer>

#include <cstdint>
#include <exception>
#include <string>

#include "admin/mainwindow/DlgMainFuncs.h"
#include "base/core/TBStrings.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPainter;
class QMenu;
class QPushButton;
class QRect;
class QTimer;
class QWindow;
class TJuxClock;
class TMyStatusBar;
class TPageControl;
class TPanel;
class TReportPanel;
class TGroupBox;
class TSpeedButton;
class TSplitter;
class TStringGrid;
class TTabSheet;
class TVSTObjTree;

// The application key of the program's settings.
inline constexpr const char* kAdminAppName = "juxAdminGUI";
// The settings of the window's sizes, under its form key.
inline constexpr const char* REG_PANEL_LEFT = "REG_PANEL_LEFT";
inline constexpr const char* REG_PANEL_LEFT_B = "REG_PANEL_LEFT_B";
inline constexpr const char* REG_REPORT_PANEL = "REG_REPORT_PANEL";

// The service the buttons start and stop, and the machine name of this computer's service manager.
inline constexpr const char* kServiceName = "juxA";
inline constexpr const char* kLocalMachine = "localhost";

class TMainForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* AMainForm = nullptr);
  ~TMainForm() override;

  // --- handlers ---
  void FormCreate() override;
  void FormShow() override;
  void FormClose() override;
  void FormDestroy() override;
  // The first show or activation, whichever comes first, and each return to this window from
  // another window of the program.
  void FormActivate();

  void ToolButton2Click();
  void TimerPingAllgTimer();
  void TimerRefreshTimer();
  // Shows the test page's tab when Ctrl, Alt and Shift are all held at that moment.
  void ToolBar1DblClick();
  void ButtonDienstStartenClick();
  void ButtonDienstBeendenClick();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void ButtonModulAbmeldenClick();
  void ButtonStPingClick();

  // --- the host list (DlgMainHosts.cpp) ---
  // Connect to the list's selected host (its first when none is selected).
  void ButtonVerbindenClick();
  void ListBoxLANpcsDblClick();
  // The library stops pinging and reconnecting.
  void ButtonStopVerbindungsVersucheClick();
  // Connect to a host the user types.
  void BtnUVChangeClick();
  // The list becomes the computers of the network that run the service.
  void ToolButton6Click();
  void ListBoxLANpcsClick();
  // State: TOwnerDrawState (CommonHostDlgProc.h).
  void ListBoxLANpcsDrawItem(QListWidget* Control, int Index, const QRect& Rect, uint32_t State,
                             QPainter& Canvas);
  // The mouse over the list, in its client coordinates: the hint follows once it rests.
  void ListBoxLANpcsMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void TimerHintTimer();
  // The host search's progress on MyStatusBar1.
  void CB_StBarInit(int32_t iAnz, const std::string& mess, int32_t iPanel,
                    bool bMitZeitabschaetzung, double dDataSizeAll);
  void CB_StBarProgress(int32_t iCount, const std::string& mess, int32_t iPanel);
  void CB_StBarDone();
  // --- the register views (DlgMainRegister.cpp) ---
  // Column counts, widths and headings of the two grids.
  void InitGrids();
  // Refills the workstation tree from the register; the selected workstation stays selected.
  void FillRechnerTree();
  // Refills the module tree: the module and version pairs the logged-on workstations run.
  void FillModulTree();
  void VSTObjTreeRechnerClick();
  void ShowDataFromRechner(const std::string& sName, uint32_t Handle);
  void VSTObjTreeModuleClick();
  void ShowDataFromModul(const std::string& sName, uint8_t iVersion);
  // Any mouse button; X, Y in the grid's coordinates (its heading row included).
  void StringGridAngemeldetetModuleMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                             int X, int Y);
  void ModulmitTimeoutentfernen1Click();
  void TabSheetModulShow();

  // --- called by the library ---
  // A report line: the text with the time appended, an error line when bError.
  void MeldeReportFuncDlg(const std::string& sTTT, bool bError);
  // The library reached the service (after every answered ping) / the connection ended.
  void CB_Start();
  void CB_Stop();

  // --- for the other parts of the window ---
  void ReportError(const std::string& Text);
  // The service buttons from the local service's state; only when the default host is this
  // computer (for another host they keep their state).
  void SetButtons();
  // Connects to Host (the list's selection when empty) and lets the next tick come soon.
  void Verbinden(const std::string& Host);

  // The clock of the report lines' times (the system's by default); kept, not owned.
  void SetClock(const TJuxClock& Clock) { FClock = &Clock; }
  // The handle this program logs on with: its process id.
  static uint32_t ApplicationHandle();

  // --- the controls ---
  TPanel* ToolBar1 = nullptr;
  TSpeedButton* ToolButton2 = nullptr;
  TPanel* PanelVerbindungVorhanden = nullptr;
  TPanel* PanelAdminGUIVers = nullptr;
  TPanel* PanelAdminVers = nullptr;
  TPageControl* PageControlMain = nullptr;
  TTabSheet* TabSheetSpielWiese = nullptr;
  TTabSheet* TabSheetVerbindung = nullptr;
  TTabSheet* TabSheetDetails = nullptr;
  // The protocol.
  TReportPanel* ReportPanel1 = nullptr;
  TSplitter* RxSplitter1 = nullptr;
  QTimer* TimerPingAllg = nullptr;
  QTimer* TimerRefresh = nullptr;
  QTimer* TimerHint = nullptr;

  TPanel* ToolBar2 = nullptr;
  TSpeedButton* ToolButton6 = nullptr;
  QLabel* LabelZielcomputer = nullptr;
  QListWidget* ListBoxLANpcs = nullptr;
  QPushButton* ButtonVerbinden = nullptr;
  QPushButton* BtnUVChange = nullptr;
  QPushButton* ButtonStopVerbindungsVersuche = nullptr;
  TMyStatusBar* MyStatusBar1 = nullptr;
  // The register views.
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheetRechner = nullptr;
  TTabSheet* TabSheetModul = nullptr;
  TVSTObjTree* VSTObjTreeRechner = nullptr;
  TSplitter* SplitterRechner = nullptr;
  TGroupBox* GroupBoxRechner = nullptr;
  QLabel* LabelAnmeldeZeit = nullptr;
  QLabel* LabelTimeOutRestZeit = nullptr;
  TStringGrid* StringGridAngemeldetetModule = nullptr;
  QMenu* PopupMenu1Module = nullptr;
  QAction* ModulmitTimeoutentfernen1 = nullptr;
  TVSTObjTree* VSTObjTreeModule = nullptr;
  TSplitter* SplitterModul = nullptr;
  TStringGrid* StringGridModuleDetail = nullptr;

  QPushButton* ButtonDienstStarten = nullptr;
  QPushButton* ButtonDienstBeenden = nullptr;

  TPanel* PanelSpielWiese = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QLabel* LabelRechnerAnAbMelden = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* ButtonModulAbmelden = nullptr;
  QLabel* Label4 = nullptr;
  QPushButton* ButtonStPing = nullptr;
  QLabel* LabelPortText = nullptr;
  QLabel* LabelPort = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FocusWindowChanged(QWindow* Now);
  // The first activation, once: on the first show or the first focus, whichever comes first.
  void FirstActivation();
  // The window's three timers stop (closing, going).
  void StopTimers();
  void BuildToolBar();
  void BuildPages();
  void BuildTestPage();
  void BuildConnectionPage();
  // The host list's drawing, mouse and click events go to its handlers.
  void ConnectHostList();
  // The host search with this window's progress callbacks.
  void SucheHosts(bool bKeepList);
  void BuildDetailsPage();
  // The refresh of the register views: the active one's tree and detail.
  void RefreshRegisterViews();
  void FillTestPageCombos();
  // The page control keeps its least height when the splitter is dragged.
  void RxSplitter1Moved();
  // One line into the protocol.
  void WriteProtokoll(const std::string& Line, TArtOfText Kind);
  // Runs Body; a failure becomes the error line "TMainForm.<Handler>: " + message.
  template <class F>
  void Handle(const char* Handler, F&& Body) {
    try {
      Body();
    } catch (const std::exception& e) {
      ReportError(std::string("TMainForm.") + Handler + ": " + e.what());
    } catch (...) {
      ReportError(std::string("TMainForm.") + Handler + ": ");
    }
  }

  const TJuxClock* FClock = nullptr;
  // The widths of the register views' trees, kept in the settings.
  int32_t FiPanelLeft = 0;
  int32_t FiPanelLeftB = 0;
  // Activation: the first one, and whether the window was left for another of the program's.
  bool FActivatedOnce = false;
  bool FLeftForOwnWindow = false;
  bool FInActivate = false;
  bool FCallbacksRegistered = false;
  // The pings the library reported answered (CB_Start comes with each).
  uint64_t FAnsweredPings = 0;

 public:
  // The last mouse position over the host list.
  int32_t FiOldMoveX = 0;
  int32_t FiOldMoveY = 0;
};
