/*
 * Builds and maintains a grid whose columns are declared one at a time. The constructor swaps in
 * the grid's own header and delegate, sets up the timers and the glyph image list, and creates the
 * in-place editors. Each AddCol... call appends one definition to FaCols and one width entry to
 * aColWidths, then grows the column count to match. These are parallel vectors indexed by grid
 * column, so every path that changes one changes the other. The data methods batch repaints
 * between BeginUpdate and EndUpdate, cache row heights and fill the warning column. Most bodies
 * run inside RunReported, so a thrown error is reported and the method returns a neutral result.
 */
#include "controls/typegrid/rhTypeGrid.h"

#include <QApplication>

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include "base/ui/ComboEdit.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclImageList.h"
#include "controls/attrtype/AttributTypeControl.h"
#include "controls/attrwindow/AttributComboEdit.h"
#include "controls/checkcombo/CheckCombo.h"
#include "controls/mydropdown/MyDropDown.h"
#include "controls/typegrid/rhTypeGridView.h"

// Strips leading and trailing characters with a code of 0x20 or below, which covers the space and
// every ASCII control character; for example "\r\n ab\t" becomes "ab". Non-ASCII whitespace is
// kept.
QString TrimControls(const QString& Text) {
  qsizetype b = 0;
  qsizetype e = Text.size();
  while (b < e && Text[b].unicode() <= 0x20)
    ++b;
  // The loop stops at b, so an all-blank text gives b == e and an empty result.
  while (e > b && Text[e - 1].unicode() <= 0x20)
    --e;
  return Text.mid(b, e - b);
}

TrhTypeGrid::TrhTypeGrid(QWidget* aOwner) : TStringGrid(aOwner) {
  RunReported("TrhTypeGrid.Create", [&] {
    // Row 0 is painted by a header of ours; it takes over the string grid's header settings.
    QHeaderView* old = horizontalHeader();
    // The replacement header first copies the old header's size, alignment and visibility, so
    // swapping it leaves row 0 looking the same.
    FHeader = new TTypeGridHeader(this);
    FHeader->setMinimumSectionSize(old->minimumSectionSize());
    FHeader->setDefaultSectionSize(old->defaultSectionSize());
    FHeader->setHighlightSections(false);
    FHeader->setSectionsClickable(false);
    FHeader->setDefaultAlignment(old->defaultAlignment());
    FHeader->setStretchLastSection(false);
    FHeader->setFixedHeight(old->height());
    FHeader->setVisible(!old->isHidden());
    setHorizontalHeader(FHeader);
    setItemDelegate(new TTypeGridDelegate(this));
    // Dragging a header section changes a column width and is reported through ColWidthsChanged.
    connect(FHeader, &QHeaderView::sectionResized, this, [this] { ColWidthsChanged(); });
    // Tracking is turned on for the grid, the header and both viewports, so mouse moves arrive
    // with no button held, which the hint handling needs.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    FHeader->setMouseTracking(true);
    FHeader->viewport()->setMouseTracking(true);

    // The column count starts at zero; from here on only the declaration methods raise it.
    SetColCount(0);
    GetRegOwnResize();
    // SyncRowHeights only adds entries for rows it has not seen yet; entries it already holds keep
    // their heights.
    FDoColCachange = true;
    SyncRowHeights();
    FUpdateCounter = 0;
    FDefaultDrawing = true;
    SetDefaultRowHeight(DpiScale(18));
    SyncRowHeights();

    // Only the intervals are set here (200 ms for hints, 50 ms for resizing); neither timer is
    // started.
    HintTimer = new QTimer(this);
    HintTimer->setInterval(200);
    connect(HintTimer, &QTimer::timeout, this, [this] { OnHinttimer(); });
    TimerResize = new QTimer(this);
    TimerResize->setInterval(50);
    connect(TimerResize, &QTimer::timeout, this, [this] { TimerResizeTimer(); });
    aColWidths.clear();

    FImgList = new TImageList(this);
    FImgList->SetSize(16, 16);
    // The ratio of screen density to layout density. For example, at 1.5 times the density the
    // glyph is scaled to int(16 * 1.5 + 0.5) = 24 device pixels, and the ratio of 1.5 keeps its
    // logical size at 16.
    const double dpr = double(ScreenPpi()) / LayoutPpi;
    for (int i = 0; i < kTypeGridGlyphCount; ++i) {
      QImage img = TypeGridGlyph(i);
      if (dpr != 1.0) {
        // Pixel art stays crisp when every pixel becomes whole device pixels.
        const int device = int(16 * dpr + 0.5);
        img = img.scaled(device, device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        img.setDevicePixelRatio(dpr);
      }
      QImage mask;
      // Only the attribute glyph gets a mask: pixels exactly pure green become white in it, all
      // others black. Every other glyph is added with a null mask.
      if (i == tgiAttribut) {
        mask = QImage(img.size(), QImage::Format_RGB32);
        mask.setDevicePixelRatio(img.devicePixelRatio());
        for (int y = 0; y < img.height(); ++y)
          for (int x = 0; x < img.width(); ++x)
            mask.setPixel(x, y,
                          ColorToQColor(RGB(0, 255, 0)).rgb() == img.pixel(x, y)
                              ? qRgb(255, 255, 255)
                              : qRgb(0, 0, 0));
      }
      FImgList->Add(img, mask);
    }
    // Rendered at the screen's density already.
    FImgList->SetTag(999);
    FImgList->SetScaled(true);
    const QImage& first = FImgList->Image(0);
    // The scratch bitmap for DrawGlyph takes the first glyph's size and ratio, which every glyph
    // shares after the loop above. It has no alpha channel.
    DrawBmp = QImage(first.size(), QImage::Format_RGB888);
    DrawBmp.setDevicePixelRatio(first.devicePixelRatio());

    CreateEditors();

    FPopUpMenu = new QMenu(this);
    FillInternPopUpMenu();

    // What the classic grid set once its properties were loaded.
    SetOptions((Options() | goColSizing | goRowSelect) & ~TGridOptions(goRangeSelect | goEditing));
    FDefaultDrawing = !F_Flat;
    MarkInternalChildren(this);
  });
}

TrhTypeGrid::~TrhTypeGrid() {
  RunReported("TrhTypeGrid.destroy", [&] {
    // The header outlives this part of the grid while the view takes itself apart.
    disconnect(FHeader, nullptr, this, nullptr);
    // Focus moves while the editors go with the widget part of the grid; this part is gone then.
    disconnect(qApp, nullptr, this, nullptr);
    // The timers are stopped before the definitions go, so no timeout handler runs against a
    // half-destroyed grid.
    HintTimer->stop();
    TimerResize->stop();
    freeDataRecord();
    // -1 marks that no cell is being edited.
    iGridColGlob = -1;
  });
}

QWidget* TrhTypeGrid::EditorParent() const {
  return viewport();
}

// The editors are listed in a fixed order; any pointer that is still null is left out.
std::vector<QWidget*> TrhTypeGrid::Editors() const {
  std::vector<QWidget*> result;
  for (QWidget* e :
       std::initializer_list<QWidget*>{FEdit, FComboEdit, FRxCalcEdit, FRxSpinEdit, FCombobox,
                                       FCheckedComboBox, FAttrComboEdit, FAttrTypeControlRead})
    if (e) result.push_back(e);
  return result;
}

// --- declaration ---

void TrhTypeGrid::freeDataRecord() {
  // Definitions and width entries are cleared together to keep them parallel. The column count
  // itself is not touched; Init sets it to zero before calling this.
  RunReported("TrhTypeGrid.freeDataRecord", [&] {
    FaCols.clear();
    aColWidths.clear();
  });
}

void TrhTypeGrid::Init(tgExternalMouseUp cbExternalMouseUp, const std::string& MainHint,
                       int iFixedRow, int iFixedCol, TModelHandle hModel,
                       TCallBackColManuAuto CallBackColManuAuto, const std::string& sNameZusatz,
                       tbCallBackNeedCellHeight cbGetCellHeight) {
  RunReported("TrhTypeGrid.Init", [&] {
    // The open edit is cancelled first, because its cell is about to lose its definition.
    DeActivate();
    FsNameZusatz = sNameZusatz;
    FCallBackColManuAuto = std::move(CallBackColManuAuto);
    // Raises NoDataYet; SetNoDataYet cancels the edit again and repaints only if the flag actually
    // changes.
    SetNoDataYet(true);
    _MainHint = MainHint;
    FModel = hModel;
    ExternalMouseUp = std::move(cbExternalMouseUp);
    // The fixed-row count is stored, and the row-height cache is resized to match. The
    // fixed-column count is stored below but only applied later, in EndUpdate or ResetColRowAnz.
    FFixedRows = iFixedRow;
    SyncRowHeights();
    // No phantom column: the count follows the definitions from here on.
    SetColCount(0);
    FFixedCols = iFixedCol;
    freeDataRecord();
    // If a warning callback is already set, the warning column is added straight after the clear,
    // so it becomes column 0. This is why _CheckWarningMark must be set before Init.
    if (FWarnProc) AddColWarning();
    FGetRowHeight = std::move(cbGetCellHeight);
  });
}

TColDef& TrhTypeGrid::AddColumn(TrhColType Type, const std::string& sCaption, int iColWidthFix,
                                int minWidth) {
  // The edit cell's column may be about to change its meaning.
  DeActivate();
  // A fixed width is DPI-scaled and marked bFest. A width of -1 stays -1, meaning automatic and
  // stretchable. For example, 80 gives DpiScale(80) with bFest true.
  TColWidths w;
  w.colwidth = iColWidthFix == -1 ? -1 : DpiScale(iColWidthFix);
  w.bFest = iColWidthFix != -1;
  w.minWidth = DpiScale(minWidth);
  aColWidths.push_back(w);
  // The returned reference points into FaCols and is invalidated by the next emplace_back, so each
  // caller finishes the definition before another column is added.
  TColDef& d = FaCols.emplace_back();
  d.ColType = Type;
  d.Caption = sCaption;
  return d;
}

void TrhTypeGrid::FinishColumn(TColDef& d, const std::string& sHint, const std::string& sHint2,
                               int Slots) {
  d.sHint = sHint;
  d.sHint2 = sHint2;
  // kSlotsByCallbacks counts glyph slots from the callbacks of the last column, which is d here.
  // For example, an edit column with a show callback gets 1 + 1 = 2 slots.
  d.iAnzBmpRechts = Slots == kSlotsByCallbacks ? GetAnzBmpRechts(int(FaCols.size()) - 1) : Slots;
  FinishColumn();
}

void TrhTypeGrid::FinishColumn() {
  const int n = int(FaCols.size());
  SetColCount(n);
  // The new last column takes its stored width from GetRegWidth.
  SetColWidths(n - 1, GetRegWidth(n - 1));
}

int TrhTypeGrid::GetAnzBmpRechts(int iCol) const {
  int result = 0;
  RunReported("TrhTypeGrid.GetAnzBmpRechts", [&] {
    // An index outside the definitions yields 0 slots.
    if (iCol < 0 || iCol >= int(FaCols.size())) return;
    const TColDef& d = FaCols[size_t(iCol)];
    if (d.CallBackTippClick) ++result;
    if (d.CallBackShowClick) ++result;
    // One slot each for the tip and show glyphs, plus one for an edit column or for any column
    // with a list filler. For example, a list column with a filler and a tip callback has 2 slots.
    if (d.ColType == ctEdit || d.CallBackFillList) ++result;
  });
  return result;
}

void TrhTypeGrid::AddColWarning() {
  RunReported("TrhTypeGrid.AddColWarning", [&] {
    // The entry is {colwidth 16 + 1 scaled, minWidth 16 scaled, bFest true}: a fixed column just
    // wide enough for one glyph.
    aColWidths.push_back({DpiScale(16) + DpiScale(1), DpiScale(16), true});
    FaCols.emplace_back();
    FaCols.back().ColType = ctWarning;
    FinishColumn();
    // Reapplies the stored widths of the fixed columns, bounded by the column count and the number
    // of width entries.
    for (int c = 0; c < FFixedCols && c < ColCount() && c < int(aColWidths.size()); ++c)
      SetColWidths(c, aColWidths[size_t(c)].colwidth);
  });
}

void TrhTypeGrid::AddColEdit(const std::string& sCaption, int iColWidthFix,
                             tgCallBackStringChanged OnAfterEdit, bool TextNotEmpty,
                             tgCallBackWorkClick OnButtonClick, tbCallBackIsDisabled IsDisabled,
                             tbCallBackNeedColor OnNeedColor, int iMaxLength,
                             const std::string& sHint, const std::string& sHint2,
                             tgCallBackShowClick ShowClickProc, TShowButtonBMP iShowButtonBMP,
                             const std::string& sHint3) {
  RunReported("TrhTypeGrid.AddColEdit", [&] {
    // The minimum width leaves 16 pixels for the edit glyph and 16 more when a show button exists.
    TColDef& d = AddColumn(ctEdit, sCaption, iColWidthFix, 16 + (ShowClickProc ? 16 : 0));
    d.CallBackString = std::move(OnAfterEdit);
    d.bTextNotEmpty = TextNotEmpty;
    d.CallBackWorkClick = std::move(OnButtonClick);
    d.CallBackIsDisabled = std::move(IsDisabled);
    d.CallBackNeedColor = std::move(OnNeedColor);
    d.iMaxLength = iMaxLength;
    d.sHint3 = sHint3;
    d.CallBackShowClick = std::move(ShowClickProc);
    d.iShowButtonBMP = iShowButtonBMP;
    // Edit columns always show their button as enabled; only list columns let the caller choose.
    d.bShowAlwaysEnabled = true;
    FinishColumn(d, sHint, sHint2, kSlotsByCallbacks);
  });
}

// What number and integer columns share: the check box, the disabled rules and texts.
void TrhTypeGrid::SetNumberColumnCommon(TColDef& d, tgCallBackIsChecked IsChecked,
                                        tgCallBackCheckClick OnCheckClick,
                                        tbCallBackIsDisabled IsDisabled, bool onlyEditorDisabled,
                                        tbCallBackIsDisabled CheckIsDisabled,
                                        const std::string& DisabledText,
                                        tbCallBackIsDisabled ChangeTruelyToDisabledText) {
  d.CallBackIsChecked = std::move(IsChecked);
  d.CallBackCheckClick = std::move(OnCheckClick);
  // IsDisabled is copied here, before the next line moves it. Swapping the two lines would leave
  // the check rule empty whenever no separate CheckIsDisabled is given.
  d.CallBackCheckIsDisabled = CheckIsDisabled ? std::move(CheckIsDisabled) : IsDisabled;
  d.CallBackIsDisabled = std::move(IsDisabled);
  d.NUREingabeDisabled = onlyEditorDisabled;
  d.DisabledText = DisabledText;
  d.ChangeTruelyToDisabledText = std::move(ChangeTruelyToDisabledText);
}

void TrhTypeGrid::AddColDouble(const std::string& sCaption, int iColWidthFix,
                               tgCallBackDoubleChanged OnAfterDouble, tgCallBackIsChecked IsChecked,
                               tgCallBackCheckClick OnDoubleCheckClick,
                               tbCallBackIsDisabled IsDisabled, bool onlyTaschenRechnerDisabled,
                               tbCallBackIsDisabled CheckIsDisabled, double dMin, double dMax,
                               int iNachkomma, const std::string& DisabledText,
                               tbCallBackIsDisabled ChangeTruelyToDisabledText,
                               const std::string& sHint, const std::string& sHint2) {
  RunReported("TrhTypeGrid.AddColDouble", [&] {
    // 16 pixels for the number glyph plus 16 for the check box when a check callback is set.
    TColDef& d = AddColumn(ctDouble, sCaption, iColWidthFix, 16 + (IsChecked ? 16 : 0));
    d.CallBackDouble = std::move(OnAfterDouble);
    d.dMin = dMin;
    d.dMax = dMax;
    d.iNachkomma = iNachkomma;
    SetNumberColumnCommon(d, std::move(IsChecked), std::move(OnDoubleCheckClick),
                          std::move(IsDisabled), onlyTaschenRechnerDisabled,
                          std::move(CheckIsDisabled), DisabledText,
                          std::move(ChangeTruelyToDisabledText));
    // Number columns always reserve exactly one glyph slot.
    FinishColumn(d, sHint, sHint2, 1);
  });
}

void TrhTypeGrid::AddColInteger(const std::string& sCaption, int iColWidthFix,
                                tgCallBackIntegerChanged OnAfterInteger,
                                tgCallBackIsChecked IsChecked,
                                tgCallBackCheckClick OnIntegerCheckClick,
                                tbCallBackIsDisabled IsDisabled, bool onlySpinDisabled,
                                tbCallBackIsDisabled CheckIsDisabled, int iMin, int iMax,
                                const std::string& DisabledText,
                                tbCallBackIsDisabled ChangeTruelyToDisabledText,
                                const std::string& sHint, const std::string& sHint2) {
  RunReported("TrhTypeGrid.AddColInteger", [&] {
    TColDef& d = AddColumn(ctInteger, sCaption, iColWidthFix, 16 + (IsChecked ? 16 : 0));
    d.CallBackInteger = std::move(OnAfterInteger);
    d.iMin = iMin;
    d.iMax = iMax;
    SetNumberColumnCommon(d, std::move(IsChecked), std::move(OnIntegerCheckClick),
                          std::move(IsDisabled), onlySpinDisabled, std::move(CheckIsDisabled),
                          DisabledText, std::move(ChangeTruelyToDisabledText));
    FinishColumn(d, sHint, sHint2, 1);
  });
}

void TrhTypeGrid::AddColListKind(TrhColType Type, const std::string& sCaption, int iColWidthFix,
                                 tgCallBackStringChanged OnAfterList, tgCallBackFillList FillProc,
                                 tgCallBackShowClick ShowClickProc,
                                 tgCallBackTippClick TippClickProc, tgCallBackIsChecked IsChecked,
                                 tgCallBackCheckClick CheckClickProc,
                                 tbCallBackIsDisabled CheckIsDisabled,
                                 tbCallBackIsDisabled RestIsDisabled, bool bShowAlwaysEnabled,
                                 TShowButtonBMP iShowButtonBMP, bool bSortedList,
                                 const std::string& sHint, const std::string& sHint2,
                                 const std::string& sHint3) {
  // 16 pixels per glyph callback and for the check box. For example, a filler and a check callback
  // give 32.
  const int minWidth = (FillProc ? 16 : 0) + (ShowClickProc ? 16 : 0) + (TippClickProc ? 16 : 0) +
                       (IsChecked ? 16 : 0);
  TColDef& d = AddColumn(Type, sCaption, iColWidthFix, minWidth);
  d.CallBackString = std::move(OnAfterList);
  d.CallBackFillList = std::move(FillProc);
  d.CallBackShowClick = std::move(ShowClickProc);
  d.CallBackTippClick = std::move(TippClickProc);
  d.CallBackIsChecked = std::move(IsChecked);
  d.CallBackCheckClick = std::move(CheckClickProc);
  // Same fallback as in SetNumberColumnCommon: RestIsDisabled is copied before it is moved on the
  // next line.
  d.CallBackCheckIsDisabled = CheckIsDisabled ? std::move(CheckIsDisabled) : RestIsDisabled;
  d.CallBackIsDisabled = std::move(RestIsDisabled);
  d.bShowAlwaysEnabled = bShowAlwaysEnabled;
  d.iShowButtonBMP = iShowButtonBMP;
  d.bSortedList = bSortedList;
  d.bTextNotEmpty = false;
  d.sHint3 = sHint3;
  // This helper has no RunReported of its own; AddColList and AddColCheckedList wrap it.
  FinishColumn(d, sHint, sHint2, kSlotsByCallbacks);
}

void TrhTypeGrid::AddColList(const std::string& sCaption, int iColWidthFix,
                             tgCallBackStringChanged OnAfterList, tgCallBackFillList FillProc,
                             tgCallBackShowClick ShowClickProc, tgCallBackTippClick TippClickProc,
                             tgCallBackIsChecked IsChecked, tgCallBackCheckClick CheckClickProc,
                             tbCallBackIsDisabled CheckIsDisabled,
                             tbCallBackIsDisabled RestIsDisabled, bool bShowAlwaysEnabled,
                             TShowButtonBMP iShowButtonBMP, bool bSortedList,
                             const std::string& sHint, const std::string& sHint2,
                             const std::string& sHint3) {
  RunReported("TrhTypeGrid.AddColList", [&] {
    AddColListKind(ctList, sCaption, iColWidthFix, std::move(OnAfterList), std::move(FillProc),
                   std::move(ShowClickProc), std::move(TippClickProc), std::move(IsChecked),
                   std::move(CheckClickProc), std::move(CheckIsDisabled), std::move(RestIsDisabled),
                   bShowAlwaysEnabled, iShowButtonBMP, bSortedList, sHint, sHint2, sHint3);
  });
}

void TrhTypeGrid::AddColCheckedList(
    const std::string& sCaption, int iColWidthFix, tgCallBackStringChanged OnAfterList,
    tgCallBackFillList FillProc, tgCallBackShowClick ShowClickProc,
    tgCallBackTippClick TippClickProc, tgCallBackIsChecked IsChecked,
    tgCallBackCheckClick CheckClickProc, tbCallBackIsDisabled CheckIsDisabled,
    tbCallBackIsDisabled RestIsDisabled, bool bShowAlwaysEnabled, TShowButtonBMP iShowButtonBMP,
    bool bSortedList, const std::string& sHint, const std::string& sHint2,
    const std::string& sHint3) {
  RunReported("TrhTypeGrid.AddColCheckedList", [&] {
    AddColListKind(ctCheckedList, sCaption, iColWidthFix, std::move(OnAfterList),
                   std::move(FillProc), std::move(ShowClickProc), std::move(TippClickProc),
                   std::move(IsChecked), std::move(CheckClickProc), std::move(CheckIsDisabled),
                   std::move(RestIsDisabled), bShowAlwaysEnabled, iShowButtonBMP, bSortedList,
                   sHint, sHint2, sHint3);
  });
}

void TrhTypeGrid::AddColWork(const std::string& sCaption, int iColWidthFix,
                             tgCallBackWorkClick OnWorkClick, tgCallBackIsChecked IsChecked,
                             tgCallBackCheckClick OnWorkCheckClick, tbCallBackIsDisabled IsDisabled,
                             tbCallBackIsDisabled CheckIsDisabled,
                             tgCallBackStringChanged OnAfterAttr,
                             tgOnBeforeAttrShow OnBeforeAttrShow, tbCallBackNeedColor OnNeedColor,
                             TBMPkind BMPkind, const std::string& sHint,
                             const std::string& sHint2) {
  RunReported("TrhTypeGrid.AddColWork", [&] {
    TColDef& d =
        AddColumn(ctWork, sCaption, iColWidthFix, (OnWorkClick ? 16 : 0) + (IsChecked ? 16 : 0));
    d.CallBackWorkClick = std::move(OnWorkClick);
    d.CallBackIsChecked = std::move(IsChecked);
    d.CallBackCheckClick = std::move(OnWorkCheckClick);
    // The copy of IsDisabled must happen before its move on the next line.
    d.CallBackCheckIsDisabled = CheckIsDisabled ? std::move(CheckIsDisabled) : IsDisabled;
    d.CallBackIsDisabled = std::move(IsDisabled);
    d.CallBackString = std::move(OnAfterAttr);
    d.CallBackBeforeAttrShow = std::move(OnBeforeAttrShow);
    d.CallBackNeedColor = std::move(OnNeedColor);
    d.BMPkind = BMPkind;
    d.bTextNotEmpty = false;
    FinishColumn(d, sHint, sHint2, 1);
  });
}

void TrhTypeGrid::AddColColor(const std::string& sCaption, int iColWidthFix,
                              tgCallBackColorChanged OnAfterChange, tbCallBackNeedColor OnNeedColor,
                              tbCallBackIsDisabled IsDisabled, const std::string& sHint,
                              const std::string& sHint2) {
  RunReported("TrhTypeGrid.AddColColor", [&] {
    TColDef& d = AddColumn(ctColor, sCaption, iColWidthFix, 16);
    d.CallBackColor = std::move(OnAfterChange);
    d.CallBackNeedColor = std::move(OnNeedColor);
    // The owner supplies no click handler here; a click opens the grid's own colour choice, and
    // the owner hears the new colour through CallBackColor.
    d.CallBackWorkClick = [this](int iCol, int iRow) { ClickOnColor(iCol, iRow); };
    d.CallBackIsDisabled = std::move(IsDisabled);
    d.BMPkind = bkWORK;
    FinishColumn(d, sHint, sHint2, 1);
  });
}

void TrhTypeGrid::AddColDate(const std::string& sCaption, int iColWidthFix,
                             tgCallBackStringChanged OnAfterChange, tbCallBackIsDisabled IsDisabled,
                             const std::string& sHint, const std::string& sHint2) {
  RunReported("TrhTypeGrid.AddColDate", [&] {
    TColDef& d = AddColumn(ctDate, sCaption, iColWidthFix, 16);
    d.CallBackString = std::move(OnAfterChange);
    // As for colours, a date click goes to the grid's own ClickOnDate, and the result reaches the
    // owner through CallBackString.
    d.CallBackWorkClick = [this](int iCol, int iRow) { ClickOnDate(iCol, iRow); };
    d.CallBackIsDisabled = std::move(IsDisabled);
    d.BMPkind = bkWORK;
    FinishColumn(d, sHint, sHint2, 1);
  });
}

void TrhTypeGrid::AddColAttrControl(const std::string& sCaption, int iColWidthFix,
                                    TReadWriteCompo iCompoType,
                                    tgCallBackStringChanged OnAfterChange,
                                    TGetInitValue1 GetInitValue1, TGetInitValue2 GetInitValue2,
                                    TGetACkind GetACkind, tbCallBackIsDisabled IsDisabled,
                                    const std::string& sHint, const std::string& sHint2) {
  RunReported("TrhTypeGrid.AddColAttrControl", [&] {
    TColDef& d = AddColumn(ctAttrTypeControl, sCaption, iColWidthFix, 16);
    d.CallBackString = std::move(OnAfterChange);
    d.CallBackAttrTypeControl1 = std::move(GetInitValue1);
    d.CallBackAttrTypeControl2 = std::move(GetInitValue2);
    d.CallBackGetACkind = std::move(GetACkind);
    d.CallBackIsDisabled = std::move(IsDisabled);
    d.iRWC = iCompoType;
    FinishColumn(d, sHint, sHint2, 1);
  });
}

void TrhTypeGrid::SetDoubleProps(int iCol, double dMin, double dMax, int iNachkomma) {
  RunReported("TrhTypeGrid.SetDoubleProps", [&] {
    // The thrown range error is caught by RunReported and reported; nothing is changed.
    if (iCol < 0 || iCol >= int(FaCols.size())) throw std::out_of_range("iCol out of range");
    TColDef& d = FaCols[size_t(iCol)];
    // A column that is not a double column only triggers a developer message; the bounds are still
    // stored.
    if (d.ColType != ctDouble) ShowMessagePChar("developer: This column is not double");
    d.dMin = dMin;
    d.dMax = dMax;
    d.iNachkomma = iNachkomma;
    viewport()->update();
  });
}

void TrhTypeGrid::SetCaptionOfTopic(int iCol, const std::string& sCaption) {
  RunReported("TrhTypeGrid.SetCaptionOfTopic", [&] {
    if (iCol < 0 || iCol >= int(FaCols.size())) throw std::out_of_range("iCol out of range");
    FaCols[size_t(iCol)].Caption = sCaption;
    // Both the header and the cells are repainted, because the caption is drawn in the header row.
    FHeader->viewport()->update();
    viewport()->update();
  });
}

// --- data ---

void TrhTypeGrid::BeginUpdate() {
  RunReported("TrhTypeGrid.BeginUpdate", [&] {
    // Calls nest: only the outermost BeginUpdate locks the control.
    if (FUpdateCounter == 0) LockControl(this, true, false);
    ++FUpdateCounter;
  });
}

void TrhTypeGrid::EndUpdate() {
  RunReported("TrhTypeGrid.EndUpdate", [&] {
    --FUpdateCounter;
    // One EndUpdate too many is reported and the counter reset to 0. That call then goes on as the
    // outermost one and unlocks the control.
    if (FUpdateCounter < 0) {
      ShowMessagePChar("rhTypegrid: ein EndUpdate zuviel.");
      FUpdateCounter = 0;
    }
    // Inner EndUpdates only count down; the finishing work below runs once per batch.
    if (FUpdateCounter != 0) return;
    SetFixedCols(FFixedCols);
    // The flag is cleared while the warning column's width is set and restored afterwards.
    FDoColCachange = false;
    const int warn = WarningCol();
    if (warn >= 0) {
      const TColWidths& w = aColWidths[size_t(warn)];
      // The warning column gets at least its minimum width. For example, colwidth 17 and minWidth
      // 16 give 17.
      SetColWidths(warn, std::max(w.colwidth, w.minWidth));
    }
    FDoColCachange = true;
    // Only data rows are checked; RecalcRowHeight can only raise a row's height.
    for (int r = FFixedRows; r < RowCount(); ++r)
      RecalcRowHeight(r);
    LockControl(this, false, true);
  });
}

int TrhTypeGrid::WarningCol() const {
  // The first column declared as a warning column, or -1 when there is none.
  for (size_t c = 0; c < FaCols.size(); ++c)
    if (FaCols[c].ColType == ctWarning) return int(c);
  return -1;
}

void TrhTypeGrid::Clear() {
  RunReported("TrhTypeGrid.Clear", [&] {
    DeActivate();
    // ClearGridRows drops the data rows, and SyncRowHeights then trims the height cache to the new
    // row count.
    ClearGridRows(this, true);
    SyncRowHeights();
    SetNoDataYet(true);
  });
}

void TrhTypeGrid::ClearStructure() {
  RunReported("TrhTypeGrid.ClearStructure", [&] {
    DeActivate();
    // Uses the fixed-column count the grid currently applies, clamped at 0. For example, one
    // warning column with five definitions keeps only the first.
    const size_t keep = size_t(std::max(FixedCols(), 0));
    if (FaCols.size() > keep) FaCols.resize(keep);
    if (aColWidths.size() > keep) aColWidths.resize(keep);
    SetColCount(int(FaCols.size()));
  });
}

bool TrhTypeGrid::FindRowAndColByString(const std::string& sSS, int& iRow, int& iCol) {
  // The outputs are reset before the search, so a failure inside RunReported leaves -1, -1.
  iRow = -1;
  iCol = -1;
  return RunReported("TrhTypeGrid.FindRowAndColByString", [&] {
    const QString wanted = QString::fromStdString(sSS);
    bool found = false;
    for (int r = std::max(FFixedRows, 0); r < RowCount(); ++r) {
      for (int c = 0; c < ColCount(); ++c) {
        if (Cells(c, r).compare(wanted, Qt::CaseInsensitive) == 0) {
          iRow = r;
          iCol = c;
          found = true;
          // The break only leaves the column loop, so later rows are still searched: the last
          // matching row wins, with its first matching column.
          break;
        }
      }
    }
    return found;
  });
}

int TrhTypeGrid::ReadRowCount() const {
  return RowCount();
}

void TrhTypeGrid::SetRowcount(int Value) {
  RunReported("TrhTypeGrid.SetRowcount", [&] {
    // An unchanged count does nothing, which skips the height sync and the fixed-row reset.
    if (Value == RowCount()) return;
    SetRowCount(Value);
    SyncRowHeights();
    // Resizing the grid can reset its fixed rows and columns; ResetColRowAnz applies the stored
    // counts again.
    ResetColRowAnz();
  });
}

void TrhTypeGrid::ResetColRowAnz() {
  RunReported("TrhTypeGrid.ResetColRowAnz", [&] {
    // The one data row starts empty.
    if (RowCount() == FFixedRows + 1) SetRows(FFixedRows, {});
    // Fixed counts are applied only while they stay below the row or column count, so at least one
    // scrolling row or column remains.
    if (FFixedRows < RowCount()) SetFixedRows(FFixedRows);
    if (FFixedCols < ColCount()) SetFixedCols(FFixedCols);
  });
}

int TrhTypeGrid::readFixedRows() const {
  return FFixedRows;
}

void TrhTypeGrid::WriteFixedRows(int Value) {
  RunReported("TrhTypeGrid.WriteFixedRows", [&] {
    // The stored count and the grid's fixed rows are set together, so later resets restore this
    // value.
    FFixedRows = Value;
    SetFixedRows(Value);
  });
}

bool TrhTypeGrid::ReadEnabled() const {
  return isEnabled();
}

void TrhTypeGrid::WriteEnabled(bool Value) {
  RunReported("TrhTypeGrid.WriteEnabled", [&] { setEnabled(Value); });
}

void TrhTypeGrid::SyncRowHeights() {
  const size_t rows = size_t(std::max(RowCount(), 0));
  // The cache shrinks or grows to the row count. New entries take the grid's current heights, for
  // example rows 3 and 4 when growing from 3 to 5 rows; existing entries are left as they are.
  if (FCustRowHeights.size() == rows) return;
  const size_t old = FCustRowHeights.size();
  FCustRowHeights.resize(rows);
  for (size_t r = old; r < rows; ++r)
    FCustRowHeights[r] = RowHeights(int(r));
}

bool TrhTypeGrid::RecalcRowHeight(int ARow) {
  return RunReported("TrhTypeGrid.RecalcRowHeight", [&] {
    // Header rows, rows out of range, and any row when no height callback is set are left
    // unchanged.
    if (ARow < FFixedRows || ARow >= RowCount() || !FGetRowHeight) return false;
    SyncRowHeights();
    bool grew = false;
    int& height = FCustRowHeights[size_t(ARow)];
    for (size_t c = 0; c < FaCols.size() && int(c) < ColCount(); ++c) {
      if (FaCols[c].ColType != ctEdit) continue;
      // Only edit cells whose trimmed text still contains a CRLF count, so a trailing line break
      // alone does not make a row taller.
      if (!TrimControls(Cells(int(c), ARow)).contains(QLatin1String("\r\n"))) continue;
      // The callback's height plus 3 pixels of padding above and below plus 1 for the line, all
      // DPI-scaled. At scale 1, a callback height of 30 gives 37.
      const int h = FGetRowHeight(int(c), ARow) + 2 * DpiScale(3) + DpiScale(1);
      if (h > height) {
        height = h;
        grew = true;
      }
    }
    // The grid is told only when the row grew; rows never shrink here.
    if (grew) SetRowHeights(ARow, height);
    return grew;
  });
}

void TrhTypeGrid::SetNoDataYet(bool Value) {
  RunReported("TrhTypeGrid.SetNoDataYet", [&] {
    // Setting the same value again does not cancel the open edit.
    if (Value == FNoDataYet) return;
    FNoDataYet = Value;
    DeActivate();
    viewport()->update();
  });
}

void TrhTypeGrid::PerformWarmMarkCheck(int iCol, int iRow) {
  RunReported("TrhTypeGrid.PerformWarmMarkCheck", [&] {
    // Nothing happens for an unknown column or for a header row.
    if (iCol == -1 || iRow < FFixedRows) return;
    // The warning column is the one declared as such, wherever the owner's data lies.
    const int warn = WarningCol();
    // The mark is written as its enum number into the warning cell of that row: wmOK is "0",
    // wmWarn "1", wmMark "2".
    if (FWarnProc && warn >= 0) SetCells(warn, iRow, QString::number(int(FWarnProc(iCol, iRow))));
    // The owner's button hook runs even when no warning column exists.
    if (FcbSetButtons) FcbSetButtons(this);
  });
}

void TrhTypeGrid::changeEvent(QEvent* Event) {
  // The base handling runs first; then, when the enabled state flips, the open edit is cancelled
  // and both the cells and the header are repainted in their new state.
  TStringGrid::changeEvent(Event);
  if (Event->type() == QEvent::EnabledChange) {
    DeActivate();
    viewport()->update();
    FHeader->viewport()->update();
  }
}
