#pragma once
// TrhSearchBox: the search bar other windows put beside a list, tree or grid. A panel with a clear
// button (its drop-down: the options), a search button (its drop-down: the hits), and the search
// edit with the hit count inside it. What a step does is rhSearchEngine.h; this is the control:
// its parts, timers, layout, the search-word history and the settings it keeps under the owning
// base form's key, each named by the bar's Name followed by a fixed key text.
//
// The bar is built on its window (CreateWnd) when it is first shown, and again after DestroyWnd:
// the option ticks, the stored word and the history are read then. Every operation reports its
// failures as "TrhSearchBox.<operation>: " + message and gives its neutral result.

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <cstdint>
#include <memory>

#include "base/ui/SkinSettings.h"
#include "base/ui/VclPanels.h"
#include "controls/search/rhSearchEngine.h"

class QTimer;
class TImageList;
class TZolm_Allgemein;

// The texts of the options and of the stored values.
inline constexpr const char* kMenuGanzeWoerter = "... ganze Wörter suchen.";
inline constexpr const char* kMenuCaseSensitiv = "... Gross-/Kleinschreibung muss übereinstimmen.";
inline constexpr const char* kMenuRueckwaerts = "... rückwärts suchen.";
inline constexpr const char* kMenuAltesSuchwort = "... Suchwort bis zum nächsten mal merken.";
inline constexpr const char* kMenuEingeschraenkt = "... Eingeschränkte Ergebnismenge.";
inline constexpr const char* kMenuGenauNicht = "... das genau nicht.";

inline constexpr const char* KEY_LAST_SEARCH_WORD = "KEY_LAST_SEARCH_WORD";
inline constexpr const char* KEY_ALTES_SUCHWORT_MERKEN = "KEY_ALTES_SUCHWORT_MERKEN";
inline constexpr const char* KEY_EINGESCHRAENKTE_SUCHMENGE = "KEY_EINGESCHRAENKTE_SUCHMENGE";
inline constexpr const char* KEY_GANZE_WOERTER_SUCHEN = "KEY_GANZE_WOERTER_SUCHEN";
inline constexpr const char* KEY_WOERTER_CASE_SENSITIV = "KEY_WOERTER_CASE_SENSITIV";
inline constexpr const char* KEY_RUECKWAERTS_SUCHEN = "KEY_RUECKWAERTS_SUCHEN";
inline constexpr const char* KEY_DAS_GENAU_NICHT = "KEY_DAS_GENAU_NICHT";
inline constexpr const char* KEY_FAVORITEN = "KEY_FAVORITEN";

// Images of the bar's image list, in their order.
enum TSearchBoxImage : int {
  siPfeilLinks,
  siPfeilRechts,
  siSuche,
  siWortDel,
  siSucheStop,
  siSpaltenO,
  siSpaltenOB,
  siSpaltenOC
};

class TrhSearchBox : public TPanel, public TSkinColorHost, private ISearchView {
  Q_OBJECT

 public:
  explicit TrhSearchBox(QWidget* AOwner);
  ~TrhSearchBox() override;

  // --- searching ---
  QWidget* _SearchInObj() const { return F_SearchInObj; }
  // None stops the typing timer.
  void Set_SearchInObj(QWidget* Value);
  bool _OnlyWildCardMode() const { return FEngine.Options.OnlyWildCardMode; }
  void Set_OnlyWildCardMode(bool Value) { FEngine.Options.OnlyWildCardMode = Value; }
  bool _NurErsteKat() const { return FEngine.Options.NurErsteKat; }
  void Set_NurErsteKat(bool Value) { FEngine.Options.NurErsteKat = Value; }
  bool _EingeschrSuchmenge() const { return FEngine.EingeschrSuchmenge; }
  void Set_EingeschrSuchmenge(bool Value) { FEngine.EingeschrSuchmenge = Value; }
  TEingeschrSuchmengeTyp _EingeschrSuchmTyp() const { return FEngine.EingeschrSuchmTyp; }
  void Set_EingeschrSuchmTyp(TEingeschrSuchmengeTyp Value) { FEngine.EingeschrSuchmTyp = Value; }
  int32_t _iColNameForGrid() const { return FEngine.ColNameForGrid; }
  void Set_iColNameForGrid(int32_t Value) { FEngine.ColNameForGrid = Value; }
  QString _DataSetFieldName() const { return FEngine.DataSetFieldName; }
  void Set_DataSetFieldName(const QString& Value) { FEngine.DataSetFieldName = Value; }
  void Set_ProcDoBeforeSearchStringInLines(TProcDoBeforeSearchStringInLines Value) {
    FEngine.BeforeSearchLines = std::move(Value);
  }
  void Set_ProcDoInSearchStringInLines(TSearchFunction Value) {
    FEngine.InSearchLines = std::move(Value);
  }
  void Set_ProcGetListName(TProcGetListName Value) { FEngine.GetListName = std::move(Value); }
  void Set_OnSelect(TProcOnSelect Value) { FEngine.OnSelect = std::move(Value); }
  TNotifyEvent _CanReInitDlg;
  TNotifyEvent _OnChange;

  // --- the bar ---
  bool enabled() const { return isEnabled(); }
  // The bar, the count label, the tool bar, both buttons and the edit.
  void setEnabledAll(bool Value);
  bool _AltesSuchWortMerken() const;
  void Set_AltesSuchWortMerken(bool Value);
  bool _ZweiReihig() const { return F_ZweiReihig; }
  void Set_ZweiReihig(bool Value);
  bool _NieZweireihig() const { return F__NieZweireihig; }
  void Set_NieZweireihig(bool Value) { F__NieZweireihig = Value; }
  // The edit's text; a new non-empty text focuses the edit.
  QString Text() const;
  void SetText(const QString& Value);

  // --- operations ---
  // Builds the bar on its window (runs by itself at the first show and after DestroyWnd).
  void CreateWnd();
  void DestroyWnd();
  bool WndCreated() const { return FWndCreated; }
  bool Focused() const;
  void SetFocus();
  void SetReadyState();
  // A step 500 ms from now, when there is a target.
  void DoSearch();
  // A step now, as the search button's click.
  void Stop();
  // Empties the edit, stops the typing timer and frees menus and tool bar: only destruction
  // may follow.
  void Clear();
  bool IsInSearch() const;
  void GetResults(QStringList& sl);
  bool IsInSearchSet(const QString& sName, QStringList& sl);
  QString GetAktPath() const { return FEngine.AktPath(); }
  int32_t Anz() const { return FEngine.Anz(); }
  void UsrBreakStart_();
  bool bIsUsrBreak();
  void UsrBreakEnd_();
  // The base form whose key holds the settings; nullptr when none.
  TZolm_Allgemein* GetParentWindowAsZolmDlg() const;

  // --- parts, for owners and tests ---
  QWidget* ToolBar() const { return FToolBar1; }
  QToolButton* ClearButton() const { return FToolButton3; }
  QToolButton* SearchButton() const { return FToolButton2; }
  QWidget* EditPanel() const { return FPanel1; }
  QLineEdit* Edit() const { return FEdit; }
  QLabel* CountLabel() const { return FLabel; }
  QMenu* OptionsMenu() const { return FPopupMenu2; }
  QMenu* ResultsMenu() const { return FPopupMenu1; }
  QMenu* HistoryMenu() const { return FPopupMenu3; }
  QTimer* TypingTimer() const { return Timer1; }
  QTimer* HintTimer() const { return TimerHint; }
  QAction* MenuItemGanzeWoerter() const { return FMenuItem_GanzeWoerterSuchen; }
  QAction* MenuItemCaseSensitiv() const { return FMenuItem_CaseSensitiv; }
  QAction* MenuItemRueckwaerts() const { return FMenuItem_Rueckwaerts; }
  QAction* MenuItemAltesSuchWort() const { return FMenuItem_AltesSuchWortMerken; }
  QAction* MenuItemEingeschraenkt() const { return FMenuItem_EingeschraenkteSuchMenge; }
  QAction* MenuItemGenauNicht() const { return FMenuItem_GenauDasNicht; }
  TImageList* Images() const { return FImgList; }
  TSearchEngine& Engine() { return FEngine; }
  // The words of the history, newest first.
  QStringList HistoryWords() const;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // ISearchView
  QString EditText() const override;
  void SetEditColor(TColor Color) override;
  void ShowCount(int32_t Count) override { FLabelPrintOut(Count); }
  void AddPositiveSearchWord(const QString& Word) override;
  bool IsUsrBreak() override { return bIsUsrBreak(); }
  QObject* Sender() override { return this; }

  void BuildParts();
  void DetachParts();
  QAction* MakeOption(const char* Caption, bool Checked);
  void GoAndFindInSearchObj(bool Forward, bool FromTimer);
  bool SearchForward() const;
  void SchraenkeSuchmengeEin();
  void FLabelPrintOut(int32_t Count);
  void SetLabelPos(bool Visible);
  void SetZweiReihig();
  void PanelResize();
  void Timer2Timer();
  void TimerHintTimer();
  void ToolBar1MouseMove(QToolButton* Button, const QPoint& Pos);
  void Edit1Change();
  void ShowHistory();
  void MenuItem2Click(QAction* Item);
  void PopupMenu1Popup();
  QStringList DisplayTexts(int Max);
  void MenuItem3Click(QAction* Item);
  void InsertStartEntries3();
  void ReadFavsFromReg();
  void WriteFavsToReg();
  void SetValuesToReg();
  void GetValuesFromReg();
  void ReadOptionTicks(TZolm_Allgemein* Form);
  void SyncOptions();
  QToolButton* MakeToolButton(const char* Name, QMenu* Menu, int Image, const char* HintText);
  void SetButtonImage(QToolButton* Button, int Index);
  void AddHistoryItem(const QString& Word, QAction* Before);
  std::string KeyName(const char* Key) const;

  TSearchEngine FEngine;
  QPointer<QWidget> F_SearchInObj;

  QPointer<QWidget> FToolBar1;
  QPointer<QToolButton> FToolButton3;
  QPointer<QToolButton> FToolButton2;
  QPointer<QWidget> FSeperator1;
  QPointer<QWidget> FPanel1;
  QPointer<QLineEdit> FEdit;
  QPointer<QLabel> FLabel;
  QPointer<QMenu> FPopupMenu1;
  QPointer<QMenu> FPopupMenu2;
  QPointer<QMenu> FPopupMenu3;
  QPointer<QAction> FMenuItem_GanzeWoerterSuchen;
  QPointer<QAction> FMenuItem_CaseSensitiv;
  QPointer<QAction> FMenuItem_Rueckwaerts;
  QPointer<QAction> FMenuItem_AltesSuchWortMerken;
  QPointer<QAction> FMenuItem_EingeschraenkteSuchMenge;
  QPointer<QAction> FMenuItem_GenauDasNicht;
  TImageList* FImgList = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* FTimer2 = nullptr;
  QTimer* TimerHint = nullptr;

  bool F_ZweiReihig = false;
  bool F__NieZweireihig = false;
  bool FbNoPanelResize = false;
  bool FbFirstStart = false;
  bool FWndCreated = false;
  bool FCleared = false;
  bool FbUsrBreak = false;
  bool FBreakStarted = false;
  QElapsedTimer FBreakPoll;
  QPoint FHintPos;
  QPointer<QToolButton> FSenderHint;
};
