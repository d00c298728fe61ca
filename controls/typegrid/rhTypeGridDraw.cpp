// Drawing of the typed grid's cells, the hint of the cell under the mouse, the width-mode menu.

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "base/ui/ColorComboEdit.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/SysInfoUi.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclImageList.h"
#include "base/ui/VclPanels.h"
#include "controls/typegrid/rhTypeGrid.h"
#include "controls/typegrid/rhTypeGridView.h"

// Paints each cell of a typed string grid, shows a hint for the cell and glyph under the mouse,
// and offers a two-item menu that switches column widths between automatic and manual. The
// header's sections and the view's delegate both send painting to DrawCell, which fills the
// background, draws the corner glyph or a caption, and hands data cells to DrawContent.
// DrawContent lays out text and a right-aligned strip of 16-pixel glyph slots according to the
// column's type and which of its callbacks are set. Grid row 0 lives in the QHeaderView at
// negative viewport y when FixedRows() > 0, so model rows are one less than grid rows; CellRect
// and GetCellByXY convert between the two. Mouse moves restart a hint timer whose handler picks
// the hint text from the same slot geometry that drawing uses.
const char* const kTypeGridGlyphNames[kTypeGridGlyphCount] = {"TG_BEARBEITEN",
                                                              "TG_DOUBLE",
                                                              "TG_DOUBLE_DIS",
                                                              "TG_STRLIST",
                                                              "TG_SHOW",
                                                              "TG_TIPP",
                                                              "TG_CHECK_SHOW_ON",
                                                              "TG_CHECK_SHOW_OFF",
                                                              "TG_CHECK_CLICK_ON",
                                                              "TG_CHECK_CLICK_OFF",
                                                              "TG_CHECK_CLICK_OFF_DIS",
                                                              "TG_ATTRIBUT",
                                                              "TG_WARNING",
                                                              "TG_BEARBEITEN2",
                                                              "TG_DEL",
                                                              "TG_FOLDER",
                                                              "TG_MARKING",
                                                              "TG_INTEGER",
                                                              "TG_INTEGER_DIS",
                                                              "TG_FILENAME",
                                                              "TG_CALENDER",
                                                              "TG_LISTSHOWSWITCH",
                                                              "TG_00_A",
                                                              "TG_00_B"};

// Builds a Qt resource path from the glyph's name and loads it as RGB32; an index outside the
// table returns a null QImage instead of reading past the array.
QImage TypeGridGlyph(int Index) {
  if (Index < 0 || Index >= kTypeGridGlyphCount) return {};
  return QImage(QStringLiteral(":/controls_typegrid/%1.xpm")
                    .arg(QLatin1String(kTypeGridGlyphNames[Index])))
      .convertToFormat(QImage::Format_RGB32);
}

int Get_IdxFromActiveComp(TActiveComp AC, bool bDisabled) {
  // Maps a TActiveComp value, used directly as an index, to a glyph index, where -1 means no
  // glyph; a negative value cast to size_t becomes huge and also yields -1.
  static constexpr int kIdx[] = {-1,        tgiStrList,    -1,          -1,          tgiInteger,
                                 tgiDouble, tgiStrList,    tgiFilename, tgiCalender, tgiBearbeiten,
                                 -1,        tgiBearbeiten, tgiStrList};
  if (size_t(AC) >= std::size(kIdx)) return -1;
  const int idx = kIdx[AC];
  // Only the integer and double glyphs have disabled variants; every other entry is returned
  // unchanged even when bDisabled is set.
  if (bDisabled && idx == tgiInteger) return tgiIntegerDis;
  if (bDisabled && idx == tgiDouble) return tgiDoubleDis;
  return idx;
}

namespace {

constexpr TColor kGrey128 = RGB(128, 128, 128);
constexpr TColor kDarkRed = RGB(128, 0, 0);
constexpr TColor kYellow = RGB(255, 255, 0);
// Passed as both colours wherever a glyph is drawn in an enabled cell, in place of the black/grey
// pair used for disabled cells.
constexpr TColor kNoColor = -1;

bool ContainsLineBreak(const QString& Text) {
  // DrawCellText uses this to decide between line-by-line and single-line drawing.
  const QString t = TrimControls(Text);
  return t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'));
}

}  // namespace

// --- the two painters ---

TTypeGridHeader::TTypeGridHeader(TrhTypeGrid* Grid)
    : QHeaderView(Qt::Horizontal, Grid), FGrid(Grid) {}

QPoint TTypeGridHeader::ToViewport(const QPoint& Pos) const {
  // The header sits above the viewport, so header points come out with negative y, which
  // GetCellByXY reads as grid row 0.
  return FGrid->viewport()->mapFrom(FGrid, mapTo(FGrid, Pos));
}

void TTypeGridHeader::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const {
  if (!Rect.isValid()) return;
  Painter->save();
  // The clip keeps DrawCell inside this section, and save/restore undoes the clip, pen and font
  // that DrawCell sets.
  Painter->setClipRect(Rect);
  FGrid->DrawCell(Painter, LogicalIndex, 0, Rect, gdFixed);
  Painter->restore();
}

void TTypeGridHeader::mouseMoveEvent(QMouseEvent* Event) {
  QHeaderView::mouseMoveEvent(Event);
  // Forwarding header moves lets hints work over captions as well as data cells.
  FGrid->GridMouseMove(ToViewport(Event->position().toPoint()));
}

void TTypeGridHeader::mouseReleaseEvent(QMouseEvent* Event) {
  QHeaderView::mouseReleaseEvent(Event);
  const QPoint at = ToViewport(Event->position().toPoint());
  // MouseUp receives viewport coordinates, so a click on a caption reaches it the same way as a
  // click on row 0.
  FGrid->MouseUp(Event->button(), Event->modifiers(), at.x(), at.y());
}

void TTypeGridHeader::contextMenuEvent(QContextMenuEvent* Event) {
  // The grid's width menu gets the first chance; the default header menu runs only when
  // DoContextPopup declines.
  if (FGrid->DoContextPopup(ToViewport(Event->pos()), Event->globalPos())) {
    Event->accept();
    return;
  }
  QHeaderView::contextMenuEvent(Event);
}

TTypeGridDelegate::TTypeGridDelegate(TrhTypeGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

void TTypeGridDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                              const QModelIndex& Index) const {
  // Model row to grid row: with a fixed row, the header is grid row 0. Example: FixedRows() = 1
  // and Index.row() = 4 gives row 5.
  const int row = Index.row() + (FGrid->FixedRows() > 0 ? 1 : 0);
  TGridDrawState state = 0;
  if (Option.state & QStyle::State_Selected) state |= gdSelected;
  if (Option.state & QStyle::State_HasFocus) state |= gdFocused;
  // Cells in fixed columns get gdFixed, so DrawCell paints them with the panel colour.
  if (row < FGrid->FixedRows() || Index.column() < FGrid->FixedCols()) state |= gdFixed;
  Painter->save();
  Painter->setClipRect(Option.rect);
  FGrid->DrawCell(Painter, Index.column(), row, Option.rect, state);
  Painter->restore();
}

// --- geometry ---

QRect TrhTypeGrid::CellRect(int ACol, int ARow) const {
  // Out-of-range cells give an empty rect, which ReDrawCell treats as nothing to repaint.
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return {};
  const int x = columnViewportPosition(ACol);
  const int w = columnWidth(ACol);
  // The fixed row is placed just above the viewport, at y equal to minus the header height.
  if (ARow == 0 && FixedRows() > 0) return QRect(x, -FHeader->height(), w, FHeader->height());
  const int model = ARow - (FixedRows() > 0 ? 1 : 0);
  const int grid = showGrid() ? 1 : 0;
  // When grid lines are shown, the cell shrinks by one pixel so that painting does not cover the
  // line.
  return QRect(x, rowViewportPosition(model), w - grid, rowHeight(model) - grid);
}

bool TrhTypeGrid::GetCellByXY(const QPoint& Pos, int& ACol, int& ARow) const {
  ACol = -1;
  ARow = -1;
  const int c = columnAt(Pos.x());
  if (c < 0) return false;
  int r = -1;
  // Negative y counts as row 0 only when a fixed row exists and the point lies within the header
  // height; otherwise the lookup fails and both outputs stay -1.
  if (Pos.y() < 0) {
    if (FixedRows() > 0 && Pos.y() >= -FHeader->height()) r = 0;
  } else {
    const int model = rowAt(Pos.y());
    if (model >= 0) r = model + (FixedRows() > 0 ? 1 : 0);
  }
  if (r < 0) return false;
  ACol = c;
  ARow = r;
  return true;
}

int TrhTypeGrid::SlotLeft(const QRect& Rect, int Slots, int k) {
  // Slots are 16 scaled pixels wide and right-aligned. Example at scale 1: x 0, width 100, Slots 2
  // gives 69 for k 0 and 85 for k 1.
  return Rect.x() + Rect.width() + DpiScale(1) - DpiScale(16) * (Slots - k);
}

bool TrhTypeGrid::InSlot(const QRect& Rect, int Slots, int k, int X) {
  const int right = Rect.x() + Rect.width();
  // Both bounds are inclusive, so a boundary x belongs to two neighbouring slots. Example: right
  // 100, Slots 2, k 1 accepts x from 84 to 100.
  return X >= right - DpiScale(16) * (Slots - k) && X <= right - DpiScale(16) * (Slots - k - 1);
}

bool TrhTypeGrid::InCheckArea(const QRect& Rect, int X) {
  // Same 16-pixel width that DrawContent reserves when DrawCheckbox draws a box.
  return X >= Rect.x() && X <= Rect.x() + DpiScale(16);
}

// --- drawing ---

bool TrhTypeGrid::IsDataCell(int ACol, int ARow) const {
  // True only below the fixed rows, after data has been loaded, and for a column that has a
  // TColDef.
  return ARow >= FFixedRows && !FNoDataYet && ACol >= 0 && ACol < int(FaCols.size());
}

bool TrhTypeGrid::CellEnabled(int ACol, int ARow) const {
  // A disabled grid disables every cell; fixed cells are otherwise enabled, and data cells ask the
  // column's CallBackIsDisabled when it is set.
  if (!isEnabled()) return false;
  if (!IsDataCell(ACol, ARow)) return true;
  const TColDef& d = FaCols[size_t(ACol)];
  return !(d.CallBackIsDisabled && d.CallBackIsDisabled(ACol, ARow));
}

void TrhTypeGrid::DrawGlyph(QPainter* Canvas, int Index, int X, int Top, bool ButtonMode,
                            TColor Replace, TColor NewColor, bool Disable) {
  const QImage& glyph = FImgList->Image(Index);
  if (glyph.isNull()) return;
  // The scratch bitmap is reused; masked pixels show the mask colour, the glyph's background.
  if (DrawBmp.size() != glyph.size() || DrawBmp.format() != QImage::Format_RGB888) {
    DrawBmp = QImage(glyph.size(), QImage::Format_RGB888);
  }
  DrawBmp.setDevicePixelRatio(glyph.devicePixelRatio());
  // Refilled on each call, so pixels the current glyph leaves uncovered show the mask colour
  // rather than the previous glyph.
  DrawBmp.fill(ColorToQColor(RGB(0, 255, 0)));
  {
    // The painter is scoped so it ends before MakeBMPdisabled and the final draw read the bitmap.
    QPainter p(&DrawBmp);
    p.drawImage(QPoint(0, 0), glyph);
  }
  if (Disable) MakeBMPdisabled(DrawBmp);
  DrawOnCanvasTransparent(Canvas, X, Top, NewColor, Replace, 0, ButtonMode, DrawBmp);
}

void TrhTypeGrid::DrawSlotGlyph(QPainter* Canvas, const QRect& Rect, int Slots, int k, int Index,
                                bool ButtonMode, TColor Replace, TColor NewColor, bool Disable) {
  // Centres the 16-pixel glyph vertically, one pixel lower. Example: y 10, height 20 gives top 13.
  const int top = Rect.y() + (Rect.height() - DpiScale(16)) / 2 + DpiScale(1);
  DrawGlyph(Canvas, Index, SlotLeft(Rect, Slots, k), top, ButtonMode, Replace, NewColor, Disable);
}

void TrhTypeGrid::Draw3D(QPainter* Canvas, const QRect& Rect) {
  // A flat grid gets no frame; otherwise grey right and bottom lines, white left and top lines,
  // and a black line one pixel left of the rect.
  if (F_Flat) return;
  const int one = DpiScale(1);
  const int l = Rect.x();
  const int t = Rect.y();
  const int r = Rect.x() + Rect.width();
  const int b = Rect.y() + Rect.height();
  Canvas->save();
  Canvas->setPen(QPen(ColorToQColor(clGray), one));
  Canvas->drawLine(r - one, t + one, r - one, b - one);
  Canvas->drawLine(r - one, b - one, l, b - one);
  Canvas->setPen(QPen(ColorToQColor(clWhite), one));
  Canvas->drawLine(l, b - one, l, t);
  Canvas->drawLine(l, t, r - one, t);
  Canvas->setPen(QPen(ColorToQColor(clBlack), one));
  Canvas->drawLine(l - one, t, l - one, b);
  Canvas->restore();
}

QString TrhTypeGrid::ShortTextToCell(const QFontMetrics& Metrics, const QRect& Rect,
                                     const QString& Text, bool& Shortened, int Offset) const {
  Shortened = false;
  // Keeps a two-pixel margin inside the cell.
  const int room = Rect.width() - DpiScale(2);
  QString s = Text;
  // No character is narrower than a pixel: a text longer than the room cannot fit.
  const qsizetype most = std::max(room - Offset, 0) + 1;
  if (s.size() > most) {
    s.truncate(most);
    Shortened = true;
  }
  // Drops characters from the end until the text fits; a surrogate pair is removed whole so no
  // half character is left. The result is empty when not even one character fits.
  while (!s.isEmpty() && Offset + Metrics.horizontalAdvance(s) > room) {
    s.chop(s.size() >= 2 && s.back().isLowSurrogate() ? 2 : 1);
    Shortened = true;
  }
  return s;
}

void TrhTypeGrid::DrawCellText(QPainter* Canvas, const QRect& Rect, const QString& Text, int Offset,
                               bool MultiLine) {
  const QFontMetrics fm(Canvas->font());
  // Multi-line drawing starts four pixels inside the cell with lines one font height apart and no
  // width check; the clip set by the header and delegate paint methods bounds any overflow.
  if (MultiLine && ContainsLineBreak(Text)) {
    const int x = Rect.x() + DpiScale(3) + DpiScale(1);
    int y = Rect.y() + DpiScale(3) + DpiScale(1);
    QString all = Text;
    // CRLF becomes a single LF first, so the split does not produce an empty line between the two
    // characters.
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : all.split(QLatin1Char('\n'))) {
      Canvas->drawText(QPoint(x, y + fm.ascent()), line);
      y += fm.height();
    }
    return;
  }
  bool shortened = false;
  const QString s = ShortTextToCell(fm, Rect, Text, shortened, Offset);
  // Single-line text starts Offset plus one pixel from the left, with its baseline two pixels
  // below the top.
  Canvas->drawText(QPoint(Rect.x() + Offset + DpiScale(1), Rect.y() + DpiScale(2) + fm.ascent()),
                   s);
}

bool TrhTypeGrid::DrawCheckbox(QPainter* Canvas, int ACol, int ARow, const QRect& Rect,
                               bool bIsDisabled) {
  return RunReported("TrhTypeGrid.DrawCheckbox", [&] {
    if (ACol < 0 || ACol >= int(FaCols.size()) || FNoDataYet) return false;
    const TColDef& d = FaCols[size_t(ACol)];
    if (!d.CallBackIsChecked) return false;
    const bool ticked = d.CallBackIsChecked(ACol, ARow);
    int idx;
    // A disabled box shows the show-on glyph when ticked and a disabled click-off glyph when not;
    // a clickable box uses the click glyphs, and any other box uses the show glyphs.
    if (bIsDisabled) {
      idx = ticked ? tgiCheckShowOn : tgiCheckClickOffDis;
    } else if (d.CallBackCheckClick) {
      idx = ticked ? tgiCheckClickOn : tgiCheckClickOff;
    } else {
      idx = ticked ? tgiCheckShowOn : tgiCheckShowOff;
    }
    DrawGlyph(Canvas, idx, Rect.x(), Rect.y() + DpiScale(1), false, kNoColor, kNoColor, false);
    return true;
  });
}

void TrhTypeGrid::DrawContent(QPainter* Canvas, const TColDef& d, int ACol, int ARow,
                              const QRect& Rect, bool Enabled) {
  const bool gridEnabled = isEnabled();
  // n is the number of glyph slots at the right edge; glyphs are placed by their slot index k
  // counted from the left of the strip.
  const int n = d.iAnzBmpRechts;
  const TColor grey = Enabled ? kNoColor : kGrey128;
  const TColor black = Enabled ? kNoColor : clBlack;
  const auto checkOffset = [&] {
    // Defaults to the grid's enabled state; a CallBackCheckIsDisabled overrides it, and for number
    // columns the box counts as disabled only while NUREingabeDisabled is false.
    bool disabled = !gridEnabled;
    if (d.CallBackCheckIsDisabled) {
      disabled = d.CallBackCheckIsDisabled(ACol, ARow);
      if (d.ColType == ctInteger || d.ColType == ctDouble)
        disabled = disabled && !d.NUREingabeDisabled;
    }
    return DrawCheckbox(Canvas, ACol, ARow, Rect, disabled) ? DpiScale(16) : 0;
  };
  const QString text = Cells(ACol, ARow);
  // Text stops before the glyph strip instead of running under the glyphs.
  const auto textRect = [&](int Slots) {
    // Capped at the cell width so the text rect never gets a negative width.
    return Rect.adjusted(0, 0, -std::min(DpiScale(16) * Slots, Rect.width()), 0);
  };
  // The show glyph stays as it is in a disabled cell when the column says so.
  const auto showGlyph = [&](int k, bool ButtonMode) {
    const bool recolour = !Enabled && !d.bShowAlwaysEnabled;
    // iShowButtonBMP picks between the show glyph and the list-show-switch glyph.
    DrawSlotGlyph(Canvas, Rect, n, k, d.iShowButtonBMP == sbbShow ? tgiShow : tgiListShowSwitch,
                  ButtonMode, recolour ? clBlack : kNoColor, recolour ? kGrey128 : kNoColor, false);
  };
  switch (d.ColType) {
    case ctWarning: {
      // Without FWarnProc a warning column stays empty; otherwise its glyph sits at the left edge,
      // centred vertically.
      if (!FWarnProc) break;
      const int top = Rect.y() + (Rect.height() - DpiScale(16)) / 2 + DpiScale(1);
      const int x = Rect.x() + DpiScale(1);
      switch (FWarnProc(ACol, ARow)) {
        case wmWarn:
          DrawGlyph(Canvas, tgiWarning, x, top, true, kNoColor, kNoColor, !gridEnabled);
          break;
        case wmMark:
          if (gridEnabled) {
            DrawGlyph(Canvas, tgiMarking, x, top, true, kNoColor, kNoColor, false);
          } else {
            // In a disabled grid the mark glyph is drawn with the black/grey colour pair instead
            // of the disable flag used for the warn glyph.
            DrawGlyph(Canvas, tgiMarking, x, top, false, clBlack, kGrey128, false);
          }
          break;
        case wmOK:
          break;
      }
      break;
    }
    case ctEdit: {
      // Edit cells allow multi-line text; the work glyph, then the show glyph, take slots from the
      // left of the strip.
      DrawCellText(Canvas, textRect(n), text, 0, true);
      int k = 0;
      if (d.CallBackWorkClick)
        DrawSlotGlyph(Canvas, Rect, n, k++, tgiBearbeiten2, false, black, grey, false);
      if (d.CallBackShowClick) showGlyph(k++, false);
      break;
    }
    case ctInteger:
    case ctDouble: {
      const int box = checkOffset();
      QString s = text;
      // In a disabled grid DisabledText replaces the value, unless ChangeTruelyToDisabledText is
      // set and returns false for this cell.
      if (!gridEnabled && !d.DisabledText.empty() &&
          (!d.ChangeTruelyToDisabledText || d.ChangeTruelyToDisabledText(ACol, ARow)))
        s = QString::fromStdString(d.DisabledText);
      const int tw = QFontMetrics(Canvas->font()).horizontalAdvance(s);
      // Right-aligns the number so it ends 17 pixels before the right edge, but never left of the
      // check box. Example at scale 1: width 100, text 30, no box gives max(0, 54) - 1 = 53.
      const int offset = std::max(box, Rect.width() - tw - DpiScale(16)) - DpiScale(1);
      DrawCellText(Canvas, Rect, s, offset, false);
      // The number-type glyph always takes the last slot, n - 1.
      if (d.ColType == ctInteger) {
        if (Enabled) {
          DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiInteger, true, kNoColor, kNoColor, false);
        } else {
          DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiIntegerDis, false, kDarkRed, kNoColor, false);
        }
      } else if (Enabled) {
        DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiDouble, false, kNoColor, kNoColor, false);
      } else {
        DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiDoubleDis, false, kDarkRed, kNoColor, false);
      }
      break;
    }
    case ctList:
    case ctCheckedList: {
      // List text starts after any check box; slots hold the fill-list, show and tipp glyphs in
      // that order, each only when its callback is set.
      DrawCellText(Canvas, textRect(n), text, checkOffset(), false);
      int k = 0;
      if (d.CallBackFillList)
        DrawSlotGlyph(Canvas, Rect, n, k++, tgiStrList, true, black, grey, false);
      if (d.CallBackShowClick) showGlyph(k++, true);
      if (d.CallBackTippClick)
        DrawSlotGlyph(Canvas, Rect, n, k++, tgiTipp, true, black, grey, false);
      break;
    }
    case ctWork: {
      DrawCellText(Canvas, textRect(n), text, checkOffset(), false);
      if (d.CallBackWorkClick) {
        // BMPkind picks the glyph in the last slot; without a work callback, a CallBackString
        // column shows the attribute glyph there instead.
        switch (d.BMPkind) {
          case bkWORK:
            DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiBearbeiten, true, black, grey, false);
            break;
          case bkFOLDER:
            DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiFolder, true, Enabled ? kNoColor : kYellow,
                          grey, false);
            break;
          case bkDEL:
            DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiDel, true, kNoColor, kNoColor, !Enabled);
            break;
          case bkNONE:
            break;
        }
      } else if (d.CallBackString) {
        DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiAttribut, false, black, grey, false);
      }
      break;
    }
    case ctColor:
      // Colour cells draw no text here; only the edit glyph, and only when both the colour
      // callback and bkWORK are present.
      if (d.CallBackColor && d.BMPkind == bkWORK)
        DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiBearbeiten, true, black, grey, false);
      break;
    case ctDate:
      DrawCellText(Canvas, textRect(n), text, 0, false);
      if (d.CallBackString && d.BMPkind == bkWORK)
        DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiBearbeiten, true, black, grey, false);
      break;
    case ctAttrTypeControl: {
      // The text area shrinks by one more slot when a kind callback exists; the kind glyph takes
      // slot n - 2, beside the edit glyph, and kinds that map to -1 draw nothing.
      DrawCellText(Canvas, textRect(n + (d.CallBackGetACkind ? 1 : 0)), text, 0, false);
      DrawSlotGlyph(Canvas, Rect, n, n - 1, tgiBearbeiten2, true, black, grey, false);
      if (d.CallBackGetACkind) {
        const int idx = Get_IdxFromActiveComp(d.CallBackGetACkind(ACol, ARow), !Enabled);
        if (idx >= 0) {
          const bool dim = !Enabled || !gridEnabled;
          // Button mode is off only for the double glyph in an enabled grid.
          DrawSlotGlyph(Canvas, Rect, n, n - 2, idx, !(idx == tgiDouble && gridEnabled),
                        dim ? clBlack : kNoColor, dim ? kGrey128 : kNoColor, false);
        }
      }
      break;
    }
    case ctNone:
      break;
  }
}

void TrhTypeGrid::DrawCell(QPainter* Canvas, int ACol, int ARow, const QRect& Rect,
                           TGridDrawState AState) {
  RunReported("TrhTypeGrid.DrawCell", [&] {
    // Painting is skipped entirely while FUpdateCounter is positive.
    if (FUpdateCounter > 0) return;
    if (Rect.width() == 0 && Rect.height() == 0) return;
    const bool enabled = CellEnabled(ACol, ARow);
    const bool defined = ACol >= 0 && ACol < int(FaCols.size());
    const bool fixedCol = ACol < FixedCols();
    TColor back;
    TColor fore = clBlack;
    // Background order: fixed cells take the parent TPanel's colour or the button face; then the
    // column's colour callback; then white, or the highlight colour when selected; disabled cells
    // are white with grey text, and the current row is darkened by 20 per channel.
    if (ARow < FFixedRows || fixedCol) {
      QWidget* parent = ParentControl(this);
      back = qobject_cast<TPanel*>(parent) ? Color(parent) : clBtnFace;
    } else if (defined && FaCols[size_t(ACol)].CallBackNeedColor) {
      back = FaCols[size_t(ACol)].CallBackNeedColor(ACol, ARow);
    } else if (enabled) {
      const bool selected = (AState & gdSelected) != 0;
      back = selected ? clHighlight : clWhite;
      fore = selected ? clWhite : clBlack;
    } else {
      back = ARow == Row() ? AddToAllChannels(clWhite, -20) : clWhite;
      fore = clGrayText;
    }
    Canvas->fillRect(Rect, ColorToQColor(back));
    Canvas->setPen(ColorToQColor(fore));
    QFont font = this->font();
    // The corner cell shows the auto/manual width glyph instead of a caption, choosing tgi00A
    // while FOwnResize is set.
    if (ACol == 0 && ARow == 0) {
      const int top = Rect.y() + (Rect.height() - DpiScale(16)) / 2;
      DrawGlyph(Canvas, FOwnResize ? tgi00A : tgi00B, Rect.x() + DpiScale(1), top, true, kNoColor,
                kNoColor, !isEnabled());
    } else if (defined) {
      const TColDef& d = FaCols[size_t(ACol)];
      font.setBold(ARow == 0);
      Canvas->setFont(font);
      if (ARow == 0) {
        const QFontMetrics fm(font);
        bool shortened = false;
        // The caption is bold with a leading space, so the shortening offset is the width of that
        // space.
        const QString caption =
            QLatin1Char(' ') + ShortTextToCell(fm, Rect, QString::fromStdString(d.Caption),
                                               shortened, fm.horizontalAdvance(QLatin1Char(' ')));
        Canvas->drawText(QPoint(Rect.x() + DpiScale(1), Rect.y() + DpiScale(2) + fm.ascent()),
                         caption);
        Draw3D(Canvas, Rect);
      }
      // Data rows are drawn only after data has loaded, and fixed columns get the 3D frame over
      // their content.
      if (ARow >= FFixedRows && !FNoDataYet) {
        DrawContent(Canvas, d, ACol, ARow, Rect, enabled);
        if (fixedCol) Draw3D(Canvas, Rect);
      }
    }
    // OnDrawCell runs last, so it can paint over anything drawn above.
    if (OnDrawCell) OnDrawCell(this, Canvas, ACol, ARow, Rect, AState);
  });
}

void TrhTypeGrid::ReDrawCell(int iCol, int iRow) {
  RunReported("TrhTypeGrid.ReDrawCell", [&] {
    // repaint draws immediately. The fixed row repaints the whole header viewport, and other cells
    // repaint only when they intersect the visible viewport.
    const QRect r = CellRect(iCol, iRow);
    if (r.isEmpty()) return;
    if (iRow == 0 && FixedRows() > 0) {
      FHeader->viewport()->repaint();
    } else if (r.intersects(viewport()->rect())) {
      viewport()->repaint(r);
    }
  });
}

void TrhTypeGrid::ReDrawCol(int iCol) {
  RunReported("TrhTypeGrid.ReDrawCol", [&] {
    if (iCol < 0 || iCol >= ColCount()) return;
    // Covers data rows only; the caption is left alone.
    for (int r = FFixedRows; r < RowCount(); ++r)
      ReDrawCell(iCol, r);
  });
}

void TrhTypeGrid::RepaintZeile(int iRow) {
  RunReported("TrhTypeGrid.RepaintZeile", [&] {
    // Covers every column that has a TColDef.
    for (int c = 0; c < int(FaCols.size()); ++c)
      ReDrawCell(c, iRow);
  });
}

void TrhTypeGrid::Set_Flat(bool Value) {
  if (Value == F_Flat) return;
  F_Flat = Value;
  // FDefaultDrawing is kept as the opposite of flat, and both viewports are updated because header
  // sections draw frames too.
  FDefaultDrawing = !Value;
  viewport()->update();
  FHeader->viewport()->update();
}

// --- hints ---

void TrhTypeGrid::mouseMoveEvent(QMouseEvent* Event) {
  TStringGrid::mouseMoveEvent(Event);
  GridMouseMove(Event->position().toPoint());
}

void TrhTypeGrid::GridMouseMove(const QPoint& Pos) {
  RunReported("TrhTypeGrid.MouseMove", [&] {
    // Each move stops the timer, but only a real change of position hides the hint and restarts
    // the timer; the stored position is what OnHinttimer tests later.
    HintTimer->stop();
    if (Pos.x() != iHintTimerX || Pos.y() != iHintTimerY) {
      SetShowHint(this, false);
      HintTimer->start();
    }
    iHintTimerX = Pos.x();
    iHintTimerY = Pos.y();
  });
}

std::string TrhTypeGrid::OwnersHint(int ACol, int ARow, const std::string& Current) {
  // When the outside hint callback is set, its text is used even if it leaves the string empty;
  // otherwise Current is returned.
  if (!F_HintTextVonAussen) return Current;
  std::string hint;
  F_HintTextVonAussen(ACol, ARow, hint);
  return hint;
}

std::string TrhTypeGrid::HintFor(const TColDef& d, int ACol, int ARow, const QRect& Rect, int X) {
  // Starts from _MainHint and overrides it by column type and by which area X falls in, following
  // the slot layout DrawContent uses.
  std::string hint = _MainHint;
  switch (d.ColType) {
    case ctEdit:
      hint = InLastSlot(Rect, X) ? d.sHint : OwnersHint(ACol, ARow, hint);
      break;
    case ctInteger:
    case ctDouble:
      if (d.CallBackIsChecked && InCheckArea(Rect, X)) {
        if (d.CallBackCheckClick) hint = d.sHint;
      } else if (InLastSlot(Rect, X)) {
        hint = d.sHint2;
      }
      break;
    case ctList:
    case ctCheckedList: {
      const int n = d.iAnzBmpRechts;
      // others counts the slots besides fill-list. With one, the last slot means tipp or show and
      // anywhere else gives the owner's hint; with two, the last slot is tipp and the one before
      // it is show.
      const int others = n - (d.CallBackFillList ? 1 : 0);
      if (d.CallBackIsChecked && InCheckArea(Rect, X)) {
        if (d.CallBackCheckClick) hint = d.sHint;
      } else if (d.CallBackFillList && InSlot(Rect, n, 0, X)) {
        hint = d.sHint2;
      } else if (others == 1) {
        if (!InLastSlot(Rect, X)) {
          hint = OwnersHint(ACol, ARow, hint);
        } else if (d.CallBackTippClick) {
          hint = "Tippen";
        } else if (d.CallBackShowClick) {
          hint = d.sHint3.empty() ? "Zeigen" : d.sHint3;
        }
      } else if (others == 2) {
        if (InLastSlot(Rect, X) && d.CallBackTippClick) {
          hint = "Tippen";
        } else if (InSlotBeforeLast(Rect, X) && d.CallBackShowClick) {
          hint = "Zeigen";
        }
      }
      break;
    }
    case ctWork:
      if (d.CallBackIsChecked && InCheckArea(Rect, X)) {
        if (d.CallBackCheckClick) hint = d.sHint;
      } else if (InLastSlot(Rect, X) && d.CallBackWorkClick) {
        hint = d.sHint2;
      }
      break;
    default:
      break;
  }
  return hint;
}

void TrhTypeGrid::OnHinttimer() {
  RunReported("TrhTypeGrid.OnHinttimer", [&] {
    HintTimer->stop();
    std::string hint = _MainHint;
    bool again = false;
    int c = -1;
    int r = -1;
    // Positions outside any cell, or before data has loaded, keep _MainHint.
    if (!FNoDataYet && GetCellByXY(QPoint(iHintTimerX, iHintTimerY), c, r)) {
      if (c == 0 && r == 0) {
        hint = "Spaltenbreite automatisch: an/aus";
      } else if (c < int(FaCols.size()) && FaCols[size_t(c)].ColType != ctNone) {
        hint = HintFor(FaCols[size_t(c)], c, r, CellRect(c, r), iHintTimerX);
        again = true;
      }
    }
    SetHint(this, QString::fromStdString(hint));
    SetShowHint(this, true);
    // Forced refresh so a hint that is already showing changes as the mouse crosses glyph slots
    // within one cell.
    if (again) RefreshControlHint(this);
  });
}

// --- the width-mode menu ---

void TrhTypeGrid::FillInternPopUpMenu() {
  RunReported("TrhTypeGrid.FillInternPopUpMenu", [&] {
    // Without a menu, a message is shown and nothing is built.
    if (!FPopUpMenu) {
      ShowMessagePChar("FPopUpMenu = nil");
      return;
    }
    FPopUpMenu->clear();
    const char* const texts[] = {"Spaltenbreite automatisch", "Spaltenbreite manuell"};
    for (int i = 0; i < 2; ++i) {
      QAction* a = FPopUpMenu->addAction(QString::fromUtf8(texts[i]));
      a->setCheckable(true);
      // The captured index reaches PopUpMenuItemOnClick: 0 means automatic width, 1 means manual.
      connect(a, &QAction::triggered, this, [this, i] { PopUpMenuItemOnClick(i); });
    }
  });
}

void TrhTypeGrid::SetRightChecks() {
  const QList<QAction*> items = FPopUpMenu->actions();
  // Requires the two actions built by FillInternPopUpMenu; with fewer, the checks are left as they
  // are.
  if (items.size() < 2) return;
  items[0]->setChecked(FOwnResize);
  items[1]->setChecked(!FOwnResize);
}

bool TrhTypeGrid::DoContextPopup(const QPoint& Pos, const QPoint& GlobalPos) {
  return RunReported("TrhTypeGrid.DoContextPopup", [&] {
    int c = -1;
    int r = -1;
    if (!GetCellByXY(Pos, c, r)) return false;
    // Only row 0 opens the menu, and only when it is fixed or the column is fixed. Example:
    // FFixedRows 0 and column 3 with no fixed columns returns false.
    if (r != 0 || (r >= FFixedRows && c >= FixedCols())) return false;
    SetRightChecks();
    FPopUpMenu->popup(GlobalPos);
    return true;
  });
}

void TrhTypeGrid::contextMenuEvent(QContextMenuEvent* Event) {
  if (DoContextPopup(Event->pos(), Event->globalPos())) {
    Event->accept();
    return;
  }
  TStringGrid::contextMenuEvent(Event);
}

void TrhTypeGrid::PopUpMenuItemOnClick(int Index) {
  RunReported("TrhTypeGrid.PopUpMenuItemOnClick", [&] {
    if (Index == 0) {
      // Automatic mode also sets FDoColCachange and refits columns; manual mode only records the
      // choice.
      WriteOwnResize(true);
      FDoColCachange = true;
      MainFitCols(1, -1);
    } else {
      WriteOwnResize(false);
    }
    // The callback receives FOwnResize as it stands after the switch.
    if (FCallBackColManuAuto) FCallBackColManuAuto(FOwnResize);
  });
}
