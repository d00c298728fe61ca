#pragma once
// TrhTypeGrid: a string grid whose columns are declared one by one, each with a column type and
// callbacks of the owning form. The grid keeps the cell texts, draws every cell by its column's
// type, edits it in place with an editor that fits the type and reports changes, clicks and
// check-mark toggles back through the column's callbacks. The owner keeps the data and answers
// the callbacks (is this cell ticked, disabled, which colour, which list entries).
//
// Definition i describes grid column i, fixed columns included (a warning column is column 0).
// The column count always equals the number of definitions.
//
// Coordinates. Cells are addressed as the string grid addresses them (column first, row 0 the
// header while there is a fixed row). Mouse positions and cell rectangles are in the viewport's
// coordinates; the header row lies above the viewport, at negative y. A cell rectangle is the
// area its painting gets (without the grid line); its "right edge" is x + width.
//
// Glyph slots: a column reserves iAnzBmpRechts slots of 16 pixels at the right edge of its cells;
// slot k (from 0 at the left of the strip) begins at Right + 1 - 16 x (iAnzBmpRechts - k). The
// check box area of a column with an is-checked callback is Left .. Left + 16.
//
// Owner's calling order: set _CheckWarningMark and the other properties; Init; one AddCol... per
// column, left to right; BeginUpdate; Rowcount and the cell texts; SetNoDataYet(false);
// EndUpdate.
//
// Failures are reported as "TrhTypeGrid.<method>: <message>" through the error sink; the method
// returns its neutral result. GUI thread only.

#include <QImage>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ui/SelfRegistryForms.h"
#include "base/ui/VclColors.h"
#include "base/ui/VclStringGrid.h"
#include "controls/attrprops/AttrTypeControl_GLOB.h"
#include "controls/attrprops/TBProps.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPainter;
class QTimer;
class TAttrControl_InitVal1;
class TAttrControl_InitVal2;
class TAttributComboEdit;
class TAttributTypeControl;
class TCheckedComboBox;
class TComboEdit;
class TImageList;
class TRxCalcEditForHiding;
class TRxSpinEditForHiding;
class TStatusBar;
class TTypeGridHeader;
class TZolm_Allgemein;

enum TrhColType : uint8_t {
  ctNone,
  ctWarning,
  ctEdit,
  ctInteger,
  ctDouble,
  ctList,
  ctCheckedList,
  ctWork,
  ctColor,
  ctDate,
  ctAttrTypeControl
};
enum TShowButtonBMP : uint8_t { sbbShow, sbbSwitch };
enum TBMPkind : uint8_t { bkNONE, bkWORK, bkDEL, bkFOLDER };
enum TwmWarnMark : uint8_t { wmOK, wmWarn, wmMark };

// State of a cell being drawn (a set of flags).
enum TGridDrawStateFlag : uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = uint8_t;

// Callbacks of the owner; iCol and iRow are grid indexes.
using tgCallBackStringChanged = std::function<void(int iCol, int iRow, const std::string& sOldValue,
                                                   const std::string& sNewValue)>;
using tgCallBackDoubleChanged = std::function<void(int iCol, int iRow, double dValue)>;
using tgCallBackIntegerChanged = std::function<void(int iCol, int iRow, int iValue)>;
using tgCallBackColorChanged = std::function<void(int iCol, int iRow, TColor Value)>;
using tgCallBackCheckClick = std::function<void(int iCol, int iRow)>;
using tgCallBackShowClick = std::function<void(int iCol, int iRow)>;
using tgCallBackTippClick = std::function<void(int iCol, int iRow)>;
using tgCallBackWorkClick = std::function<void(int iCol, int iRow)>;
using tgOnBeforeAttrShow = std::function<void(int iCol, int iRow, DynTPropsArray& AttrProps,
                                              TAttributTyp& AttributTyp, int& iBreite)>;
using tgCallBackIsChecked = std::function<bool(int iCol, int iRow)>;
using tgCallBackFillList = std::function<void(int iCol, int iRow, std::vector<std::string>& sl)>;
using tgExternalMouseUp = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                             Qt::KeyboardModifiers Shift, int X, int Y)>;
using tbCallBackIsDisabled = std::function<bool(int iCol, int iRow)>;
using tbCallBackNeedColor = std::function<TColor(int iCol, int iRow)>;
using tbCallBackNeedCellHeight = std::function<int(int iCol, int iRow)>;
// The set-up records stay the owner's.
using TGetInitValue1 = std::function<void(int iCol, int iRow, TModelHandle& hModel,
                                          QWidget*& AMainForm, TStatusBar*& StatusBar,
                                          TsSelect& dAuswahl, TAttrControl_InitVal1*& InitVal1)>;
using TGetInitValue2 = std::function<void(int iCol, int iRow, TModelHandle& hModel,
                                          QWidget*& AMainForm, TStatusBar*& StatusBar,
                                          TsSelect& dAuswahl, TAttrControl_InitVal2*& InitVal2)>;
using TGetACkind = std::function<TActiveComp(int iCol, int iRow)>;
using TCallBackColManuAuto = std::function<void(bool bValue)>;
using TcbHintTextVonAussen = std::function<void(int iCol, int iRow, std::string& sHint)>;
using TCallBackWarningMark = std::function<TwmWarnMark(int iCol, int iRow)>;
using TGridNotifyEvent = std::function<void(QObject* Sender)>;
using TGridDrawCellEvent = std::function<void(QObject* Sender, QPainter* Canvas, int ACol, int ARow,
                                              const QRect& Rect, TGridDrawState State)>;

// One column definition.
struct TColDef {
  TrhColType ColType = ctNone;
  std::string Caption;
  std::string sHint, sHint2, sHint3;
  bool bTextNotEmpty = false;
  double dMin = 0, dMax = 0;
  int iMin = 0, iMax = 0;
  int iNachkomma = 0;
  int iMaxLength = 0;           // -1 or 0: unlimited
  QPointer<QWidget> tgControl;  // the in-place editor last used here (not owned)
  int iAnzBmpRechts = 0;
  tgCallBackStringChanged CallBackString;
  tgCallBackDoubleChanged CallBackDouble;
  tgCallBackIntegerChanged CallBackInteger;
  tgCallBackColorChanged CallBackColor;
  tgCallBackIsChecked CallBackIsChecked;
  tgCallBackCheckClick CallBackCheckClick;
  tgCallBackShowClick CallBackShowClick;
  tgCallBackTippClick CallBackTippClick;
  tgCallBackWorkClick CallBackWorkClick;
  tgOnBeforeAttrShow CallBackBeforeAttrShow;
  TGetInitValue1 CallBackAttrTypeControl1;
  TGetInitValue2 CallBackAttrTypeControl2;
  TGetACkind CallBackGetACkind;
  TReadWriteCompo iRWC = rwcRead;
  tbCallBackIsDisabled CallBackIsDisabled;
  tbCallBackIsDisabled CallBackCheckIsDisabled;
  bool bShowAlwaysEnabled = true;
  TShowButtonBMP iShowButtonBMP = sbbShow;
  bool bSortedList = false;
  bool NUREingabeDisabled = false;
  std::string DisabledText;
  tbCallBackIsDisabled ChangeTruelyToDisabledText;
  tbCallBackNeedColor CallBackNeedColor;
  tgCallBackFillList CallBackFillList;
  TBMPkind BMPkind = bkNONE;
};
using TaColDef = std::vector<TColDef>;

// One width entry per column: colwidth >= 0 fixed; -1 automatic; below -1 the initial width of
// its absolute value, user-resizable and remembered. minWidth: room for check box and glyphs.
struct TColWidths {
  int colwidth = -1;
  int minWidth = 0;
  bool bFest = false;  // never stretched
};

// Indexes of the glyph list, in the list's order.
enum TTypeGridGlyph : uint8_t {
  tgiBearbeiten,
  tgiDouble,
  tgiDoubleDis,
  tgiStrList,
  tgiShow,
  tgiTipp,
  tgiCheckShowOn,
  tgiCheckShowOff,
  tgiCheckClickOn,
  tgiCheckClickOff,
  tgiCheckClickOffDis,
  tgiAttribut,
  tgiWarning,
  tgiBearbeiten2,
  tgiDel,
  tgiFolder,
  tgiMarking,
  tgiInteger,
  tgiIntegerDis,
  tgiFilename,
  tgiCalender,
  tgiListShowSwitch,
  tgi00A,
  tgi00B,
  kTypeGridGlyphCount
};
// The resource name of each glyph ("TG_BEARBEITEN" ...).
extern const char* const kTypeGridGlyphNames[kTypeGridGlyphCount];
// The glyph as drawn by us, 16 x 16 at device pixel ratio 1.
QImage TypeGridGlyph(int Index);

// The kind glyph of an attribute cell's value kind: an index of the glyph list or -1.
int Get_IdxFromActiveComp(TActiveComp AC, bool bDisabled);

// Bounds of the stored widths on reading them back (logical pixels).
inline constexpr int kTypeGridMinStoredWidth = 16;
inline constexpr int kTypeGridMaxStoredWidth = 4000;

class TrhTypeGrid : public TStringGrid, public TSelfRegGrid {
  Q_OBJECT

 public:
  explicit TrhTypeGrid(QWidget* aOwner = nullptr);
  ~TrhTypeGrid() override;

  // --- declaration ---

  void Init(tgExternalMouseUp cbExternalMouseUp, const std::string& MainHint, int iFixedRow,
            int iFixedCol, TModelHandle hModel, TCallBackColManuAuto CallBackColManuAuto,
            const std::string& sNameZusatz, tbCallBackNeedCellHeight cbGetCellHeight);
  void AddColEdit(const std::string& sCaption, int iColWidthFix,
                  tgCallBackStringChanged OnAfterEdit, bool TextNotEmpty,
                  tgCallBackWorkClick OnButtonClick, tbCallBackIsDisabled IsDisabled,
                  tbCallBackNeedColor OnNeedColor, int iMaxLength, const std::string& sHint,
                  const std::string& sHint2, tgCallBackShowClick ShowClickProc,
                  TShowButtonBMP iShowButtonBMP, const std::string& sHint3);
  void AddColDouble(const std::string& sCaption, int iColWidthFix,
                    tgCallBackDoubleChanged OnAfterDouble, tgCallBackIsChecked IsChecked,
                    tgCallBackCheckClick OnDoubleCheckClick, tbCallBackIsDisabled IsDisabled,
                    bool onlyTaschenRechnerDisabled, tbCallBackIsDisabled CheckIsDisabled,
                    double dMin, double dMax, int iNachkomma, const std::string& DisabledText,
                    tbCallBackIsDisabled ChangeTruelyToDisabledText, const std::string& sHint,
                    const std::string& sHint2);
  void AddColInteger(const std::string& sCaption, int iColWidthFix,
                     tgCallBackIntegerChanged OnAfterInteger, tgCallBackIsChecked IsChecked,
                     tgCallBackCheckClick OnIntegerCheckClick, tbCallBackIsDisabled IsDisabled,
                     bool onlySpinDisabled, tbCallBackIsDisabled CheckIsDisabled, int iMin,
                     int iMax, const std::string& DisabledText,
                     tbCallBackIsDisabled ChangeTruelyToDisabledText, const std::string& sHint,
                     const std::string& sHint2);
  void AddColList(const std::string& sCaption, int iColWidthFix,
                  tgCallBackStringChanged OnAfterList, tgCallBackFillList FillProc,
                  tgCallBackShowClick ShowClickProc, tgCallBackTippClick TippClickProc,
                  tgCallBackIsChecked IsChecked, tgCallBackCheckClick CheckClickProc,
                  tbCallBackIsDisabled CheckIsDisabled, tbCallBackIsDisabled RestIsDisabled,
                  bool bShowAlwaysEnabled, TShowButtonBMP iShowButtonBMP, bool bSortedList,
                  const std::string& sHint, const std::string& sHint2, const std::string& sHint3);
  void AddColCheckedList(const std::string& sCaption, int iColWidthFix,
                         tgCallBackStringChanged OnAfterList, tgCallBackFillList FillProc,
                         tgCallBackShowClick ShowClickProc, tgCallBackTippClick TippClickProc,
                         tgCallBackIsChecked IsChecked, tgCallBackCheckClick CheckClickProc,
                         tbCallBackIsDisabled CheckIsDisabled, tbCallBackIsDisabled RestIsDisabled,
                         bool bShowAlwaysEnabled, TShowButtonBMP iShowButtonBMP, bool bSortedList,
                         const std::string& sHint, const std::string& sHint2,
                         const std::string& sHint3);
  void AddColWork(const std::string& sCaption, int iColWidthFix, tgCallBackWorkClick OnWorkClick,
                  tgCallBackIsChecked IsChecked, tgCallBackCheckClick OnWorkCheckClick,
                  tbCallBackIsDisabled IsDisabled, tbCallBackIsDisabled CheckIsDisabled,
                  tgCallBackStringChanged OnAfterAttr, tgOnBeforeAttrShow OnBeforeAttrShow,
                  tbCallBackNeedColor OnNeedColor, TBMPkind BMPkind, const std::string& sHint,
                  const std::string& sHint2);
  void AddColColor(const std::string& sCaption, int iColWidthFix,
                   tgCallBackColorChanged OnAfterChange, tbCallBackNeedColor OnNeedColor,
                   tbCallBackIsDisabled IsDisabled, const std::string& sHint,
                   const std::string& sHint2);
  void AddColDate(const std::string& sCaption, int iColWidthFix,
                  tgCallBackStringChanged OnAfterChange, tbCallBackIsDisabled IsDisabled,
                  const std::string& sHint, const std::string& sHint2);
  void AddColAttrControl(const std::string& sCaption, int iColWidthFix, TReadWriteCompo iCompoType,
                         tgCallBackStringChanged OnAfterChange, TGetInitValue1 GetInitValue1,
                         TGetInitValue2 GetInitValue2, TGetACkind GetACkind,
                         tbCallBackIsDisabled IsDisabled, const std::string& sHint,
                         const std::string& sHint2);

  void SetDoubleProps(int iCol, double dMin, double dMax, int iNachkomma);
  void SetCaptionOfTopic(int iCol, const std::string& sCaption);

  // The definitions and width entries (read-only views for the owner and the tests).
  const TaColDef& Cols() const { return FaCols; }
  const std::vector<TColWidths>& ColWidthEntries() const { return aColWidths; }

  // --- data ---

  void BeginUpdate();
  void EndUpdate();
  int UpdateCounter() const { return FUpdateCounter; }
  // Clears the data rows (fixed rows plus one remain) and sets NoDataYet.
  void Clear();
  // Cuts definitions, width entries and columns down to the current fixed-column count.
  void ClearStructure();
  // The last data row holding a cell equal to sSS (case-insensitive) and that cell's column.
  bool FindRowAndColByString(const std::string& sSS, int& iRow, int& iCol);

  int ReadRowCount() const;
  void SetRowcount(int Value);
  int readFixedRows() const;
  void WriteFixedRows(int Value);
  bool NoDataYet() const { return FNoDataYet; }
  void SetNoDataYet(bool Value);
  bool ReadEnabled() const;
  void WriteEnabled(bool Value);

  // Heights of the rows as the grid keeps them.
  const std::vector<int>& CustRowHeights() const { return FCustRowHeights; }
  // Raises the row to fit multi-line text cells (never lowers it); true when it grew.
  bool RecalcRowHeight(int ARow);
  void PerformWarmMarkCheck(int iCol, int iRow);

  // --- properties ---

  TCallBackWarningMark _CheckWarningMark() const { return FWarnProc; }
  void Set_CheckWarningMark(TCallBackWarningMark Value) { FWarnProc = std::move(Value); }
  bool _OwnResize() const { return FOwnResize; }
  void WriteOwnResize(bool Value);
  TGridNotifyEvent _DoSetButtons() const { return FcbSetButtons; }
  void Set_DoSetButtons(TGridNotifyEvent Value) { FcbSetButtons = std::move(Value); }
  bool _Flat() const { return F_Flat; }
  void Set_Flat(bool Value);
  TcbHintTextVonAussen _HintTextVonAussen() const { return F_HintTextVonAussen; }
  void Set_HintTextVonAussen(TcbHintTextVonAussen Value) { F_HintTextVonAussen = std::move(Value); }
  const std::string& MainHint() const { return _MainHint; }
  const std::string& NameZusatz() const { return FsNameZusatz; }
  TModelHandle Model() const { return FModel; }
  bool DefaultDrawing() const { return FDefaultDrawing; }
  bool DoColCachange() const { return FDoColCachange; }

  // Receives every cell after the grid drew it.
  TGridDrawCellEvent OnDrawCell;

  // --- drawing ---

  void DrawCell(QPainter* Canvas, int ACol, int ARow, const QRect& Rect, TGridDrawState AState);
  bool DrawCheckbox(QPainter* Canvas, int ACol, int ARow, const QRect& Rect, bool bIsDisabled);
  void Draw3D(QPainter* Canvas, const QRect& Rect);
  // Text loses its last character until Offset plus its width fits into Rect's width less 2.
  QString ShortTextToCell(const QFontMetrics& Metrics, const QRect& Rect, const QString& Text,
                          bool& Shortened, int Offset) const;
  void ReDrawCell(int iCol, int iRow);
  void ReDrawCol(int iCol);
  void RepaintZeile(int iRow);
  TImageList* ImageList() const { return FImgList; }

  // --- geometry shared by drawing, hints and clicks ---

  // The painted area of a cell (see the top); empty for a cell outside the grid.
  QRect CellRect(int ACol, int ARow) const;
  // The cell under a viewport point; false (and -1, -1) for none.
  bool GetCellByXY(const QPoint& Pos, int& ACol, int& ARow) const;
  // Left edge of slot k of a strip of Slots slots.
  static int SlotLeft(const QRect& Rect, int Slots, int k);
  // X within slot k of Slots (both ends included): Right - 16 (Slots - k) .. Right - 16 (Slots - k
  // - 1).
  static bool InSlot(const QRect& Rect, int Slots, int k, int X);
  static bool InLastSlot(const QRect& Rect, int X) { return InSlot(Rect, 1, 0, X); }
  static bool InSlotBeforeLast(const QRect& Rect, int X) { return InSlot(Rect, 2, 0, X); }
  static bool InCheckArea(const QRect& Rect, int X);
  int GetAnzBmpRechts(int iCol) const;

  // --- widths ---

  void MainFitCols(int pass, int iFromCol);
  void SetColWidthsFromEntries();  // the classic SetColWidths
  int GetRegWidth(int Index);
  void GetRegOwnResize() override;
  void SetRegWidths() override;
  void SetRegOwnResize() override;
  TZolm_Allgemein* GetForm() const;

  // --- hints and the width menu ---

  // The hint of the cell under Pos as the hint timer builds it.
  void OnHinttimer();
  QTimer* HintTimerObj() const { return HintTimer; }
  QTimer* ResizeTimerObj() const { return TimerResize; }
  QMenu* PopUpMenu() const { return FPopUpMenu; }
  void PopUpMenuItemOnClick(int Index);

  // --- in-place editing ---
  //
  // One editor at a time is open over the edit cell (iGridColGlob, iGridRowGlob). Every way an
  // edit ends goes through EndEdit: leaving the editor, Enter, choosing an entry, closing a list
  // (without a choice it keeps the entry preselected for the cell text), moving to another cell
  // and Finish commit; Escape in a text or number editor, a structure change (Init, AddCol...,
  // ClearStructure, Clear, NoDataYet) and disabling cancel.

  // The action of the cell under the viewport point (X, Y) after a mouse release.
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  // Cancels the open edit; hides every in-place editor and gives it back to the grid.
  void DeActivate();
  // Commits the editor that is open, whatever callbacks its column has (a column without one is
  // read from its cells).
  void Finish();
  void WorkButtonClick(int iCol, int iRow);
  void ClickOnColor(int iCol, int iRow);
  void ClickOnDate(int iCol, int iRow);
  void ShowEditColControl(int iCol, int iRow);
  void ShowDoubleColControl(int iCol, int iRow, bool bDrop);
  void ShowIntegerColControl(int iCol, int iRow, int Step);
  void ShowListColControl(int iCol, int iRow);
  void ShowCheckedListColControl(int iCol, int iRow);
  void ShowWorkColControl(int iCol, int iRow, bool bDrop);
  // Mode 1: proposals; 2: Step added to an integer value, then the drop-down; -1: focus.
  void ShowAttrTypeControl(int iCol, int iRow, int Step, int Mode);
  // The editor open over the edit cell (nullptr for none).
  QWidget* OpenEditor() const { return FOpenEditor; }
  // Published for owners that bind them to their own editors.
  void OnEditChange(QWidget* Sender);
  void OnAttrTypeComboExit();
  // Where editors live while hidden (the viewport: cell rectangles are its coordinates).
  QWidget* EditorParent() const;
  int iGridColGlob = -1;
  int iGridRowGlob = -1;
  QLineEdit* FEdit = nullptr;
  TComboEdit* FComboEdit = nullptr;
  TRxCalcEditForHiding* FRxCalcEdit = nullptr;
  TRxSpinEditForHiding* FRxSpinEdit = nullptr;
  QComboBox* FCombobox = nullptr;
  TCheckedComboBox* FCheckedComboBox = nullptr;
  TAttributComboEdit* FAttrComboEdit = nullptr;
  TAttributTypeControl* FAttrTypeControlRead = nullptr;
  std::vector<QWidget*> Editors() const;

 protected:
  friend class TTypeGridHeader;
  friend class TTypeGridDelegate;
  void resizeEvent(QResizeEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Header events come here in viewport coordinates.
  void GridMouseMove(const QPoint& Pos);
  bool DoContextPopup(const QPoint& Pos, const QPoint& GlobalPos);

 private:
  TColDef& AddColumn(TrhColType Type, const std::string& sCaption, int iColWidthFix, int minWidth);
  static void SetNumberColumnCommon(TColDef& d, tgCallBackIsChecked IsChecked,
                                    tgCallBackCheckClick OnCheckClick,
                                    tbCallBackIsDisabled IsDisabled, bool onlyEditorDisabled,
                                    tbCallBackIsDisabled CheckIsDisabled,
                                    const std::string& DisabledText,
                                    tbCallBackIsDisabled ChangeTruelyToDisabledText);
  // The last column's hints and glyph slots (kSlotsByCallbacks: one per glyph callback), then
  // the column itself with its width.
  static constexpr int kSlotsByCallbacks = -1;
  void FinishColumn(TColDef& d, const std::string& sHint, const std::string& sHint2, int Slots);
  void FinishColumn();
  void AddColWarning();
  void AddColListKind(TrhColType Type, const std::string& sCaption, int iColWidthFix,
                      tgCallBackStringChanged OnAfterList, tgCallBackFillList FillProc,
                      tgCallBackShowClick ShowClickProc, tgCallBackTippClick TippClickProc,
                      tgCallBackIsChecked IsChecked, tgCallBackCheckClick CheckClickProc,
                      tbCallBackIsDisabled CheckIsDisabled, tbCallBackIsDisabled RestIsDisabled,
                      bool bShowAlwaysEnabled, TShowButtonBMP iShowButtonBMP, bool bSortedList,
                      const std::string& sHint, const std::string& sHint2,
                      const std::string& sHint3);
  void freeDataRecord();
  // --- in-place editing ---
  enum TEditEnd : uint8_t { eeCommit, eeCancel };
  void CreateEditors();
  void EndEdit(TEditEnd How);
  // Ends the open edit (committing), then makes Editor the open one over the edit cell.
  bool BeginEdit(QWidget* Editor, int iCol, int iRow);
  void PlaceEditor(QWidget* Editor, const QRect& R);
  void HideEditor(QWidget* Editor);
  void FocusChanged(QWidget* Old, QWidget* Now);
  void CloseUp(QWidget* Editor);
  bool EditCellValid() const;
  bool CellDisabled(const TColDef& Def, int iCol, int iRow) const;
  void ListCellClick(const TColDef& Def, int iCol, int iRow, const QRect& R, int X,
                     void (TrhTypeGrid::*Open)(int, int));
  void CellClick(const TColDef& Def, int iCol, int iRow, const QRect& R, int X, int Y);
  void CheckClick(const TColDef& Def, int iCol, int iRow);
  // The cell takes Text; the column's text callback hears (old text, Text).
  void WriteCellText(int iCol, int iRow, const std::string& Text);
  void OnEditExit();
  void OnDoubleExit();
  void OnIntegerExit();
  void OnListCloseUp();
  void OnCheckedListCloseUp();
  void OnAttrChange();
  void OnAttrCloseUp();
  void OnAttrTypeChange(QObject* Sender);
  void OnComboButtonClick();
  void SetListDropWidth();
  // BeginEdit for a list editor, which moves to the grid's parent (returned; nullptr for none).
  QWidget* BeginListEdit(QWidget* Editor, int iCol, int iRow);
  static std::vector<std::string> ListEntries(const TColDef& Def, int iCol, int iRow);
  void SyncRowHeights();
  void ResetColRowAnz();
  void FillInternPopUpMenu();
  void SetRightChecks();
  void ColWidthsChanged();
  void TimerResizeTimer();
  int WarningCol() const;
  bool CellEnabled(int ACol, int ARow) const;
  bool IsDataCell(int ACol, int ARow) const;
  void DrawContent(QPainter* Canvas, const TColDef& Def, int ACol, int ARow, const QRect& Rect,
                   bool Enabled);
  // Copies glyph Index into the scratch bitmap and draws it.
  void DrawGlyph(QPainter* Canvas, int Index, int X, int Top, bool ButtonMode, TColor Replace,
                 TColor NewColor, bool Disable);
  void DrawSlotGlyph(QPainter* Canvas, const QRect& Rect, int Slots, int k, int Index,
                     bool ButtonMode, TColor Replace, TColor NewColor, bool Disable);
  void DrawCellText(QPainter* Canvas, const QRect& Rect, const QString& Text, int Offset,
                    bool MultiLine);
  std::string HintFor(const TColDef& Def, int ACol, int ARow, const QRect& Rect, int X);
  std::string OwnersHint(int ACol, int ARow, const std::string& Current);
  std::string WidthValueName(int Index) const;

  std::vector<TColWidths> aColWidths;
  int FUpdateCounter = 0;
  bool FOwnResize = true;
  TImageList* FImgList = nullptr;
  TaColDef FaCols;
  bool FNoDataYet = false;
  QImage DrawBmp;
  int FFixedRows = 1;
  int FFixedCols = 0;
  QMenu* FPopUpMenu = nullptr;
  TCallBackColManuAuto FCallBackColManuAuto;
  tgExternalMouseUp ExternalMouseUp;
  bool FDoColCachange = true;
  std::vector<int> FCustRowHeights;
  tbCallBackNeedCellHeight FGetRowHeight;
  QTimer* HintTimer = nullptr;
  int iHintTimerX = -1;
  int iHintTimerY = -1;
  QTimer* TimerResize = nullptr;
  std::string _MainHint;
  TModelHandle FModel = 0;
  TCallBackWarningMark FWarnProc;
  TGridNotifyEvent FcbSetButtons;
  std::string FsNameZusatz;
  bool F_Flat = false;
  TcbHintTextVonAussen F_HintTextVonAussen;
  bool FDefaultDrawing = true;
  TTypeGridHeader* FHeader = nullptr;
  QPointer<QWidget> FOpenEditor;
  // Counts the edits begun, so that a late close-up check knows whether its edit still runs.
  unsigned FEditSerial = 0;
};
