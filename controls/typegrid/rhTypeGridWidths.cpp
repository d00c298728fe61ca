// Column widths of the typed grid: automatic fitting, the manual mode, and the widths and the
// mode kept in the registry under the owning form.

#include <QHeaderView>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "base/core/SelfRegistry.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/FormRegistryAccess.h"
#include "base/ui/VclControl.h"
#include "controls/typegrid/rhTypeGrid.h"
#include "controls/typegrid/rhTypeGridView.h"

// Switching automatic fitting on fits every column, starting from pass 1. Switching it off puts
// the entries' widths and minimums back. Either way the header is repainted, so it shows the
// current mode.
void TrhTypeGrid::WriteOwnResize(bool Value) {
  RunReported("TrhTypeGrid.WriteOwnResize", [&] {
    FOwnResize = Value;
    if (Value) {
      MainFitCols(1, -1);
    } else {
      SetColWidthsFromEntries();
    }
    if (FHeader) FHeader->viewport()->update();
  });
}

void TrhTypeGrid::SetColWidthsFromEntries() {
  RunReported("TrhTypeGrid.SetColWidths", [&] {
    if (FUpdateCounter > 0) return;
    // While this is false, width changes made below start no fit through ColWidthsChanged.
    FDoColCachange = false;
    const int warn = WarningCol();
    // With a warning procedure, the warning column gets a fixed 16 scaled pixels, and the loop
    // below leaves it alone.
    if (FWarnProc && warn >= 0) SetColWidths(warn, DpiScale(16));
    const int count = std::min(int(aColWidths.size()), ColCount());
    for (int c = 0; c < count; ++c) {
      if (c == warn) continue;
      const TColWidths& e = aColWidths[size_t(c)];
      // A negative colwidth keeps the column's current width and only raises it to minWidth.
      // Otherwise colwidth is used, but never below minWidth: minWidth 40 with colwidth 30 gives
      // 40.
      if (e.colwidth < 0) {
        if (ColWidths(c) < e.minWidth) SetColWidths(c, e.minWidth);
      } else {
        SetColWidths(c, std::max(e.minWidth, e.colwidth));
      }
    }
  });
}

void TrhTypeGrid::MainFitCols(int pass, int iFromCol) {
  RunReported("TrhTypeGrid.MainFitCols", [&] {
    // Nothing happens when fitting is off, when a fit is already running (FDoColCachange is
    // false), after pass 4, or when there are no entries.
    if (!FOwnResize || !FDoColCachange || pass > 4 || aColWidths.empty()) return;
    // The reserve is 21 scaled pixels with more than four entries and 28 otherwise.
    const int reserve = aColWidths.size() > 4 ? DpiScale(21) : DpiScale(21) + DpiScale(7);
    SetColWidthsFromEntries();
    FDoColCachange = false;
    try {
      const int count = std::min(int(aColWidths.size()), ColCount());
      int total = 0;
      int flexible = 0;
      for (int c = 0; c < count; ++c) {
        // Each column counts its width plus one scaled pixel.
        total += ColWidths(c) + DpiScale(1);
        if (!aColWidths[size_t(c)].bFest) ++flexible;
      }
      int first = 0;
      int extra = 0;
      bool change = true;
      // The whole grid spreads its leftover width evenly over the columns that are not bFest. At
      // scale 1 with width 500, 4 columns, reserve 28, total 400 and 2 flexible columns, each gets
      // (8+500-4-28-400)/2 = 38.
      if (iFromCol == -1) {
        first = WarningCol() == 0 ? 1 : 0;
        if (flexible > 0) {
          extra = (DpiScale(8) + width() - ColCount() - reserve - total) / flexible;
        } else {
          change = false;
        }
      } else {
        // Only the columns after iFromCol share the leftover. It is reduced by 2*first and may be
        // negative, but the max below keeps each column at least at minWidth.
        first = iFromCol + 1;
        extra = first >= ColCount()
                    ? 0
                    : (DpiScale(11) + width() - reserve - total) / (ColCount() - first) - 2 * first;
      }
      for (int c = first; change && c < count; ++c) {
        const TColWidths& e = aColWidths[size_t(c)];
        if (!e.bFest) SetColWidths(c, std::max(e.minWidth, ColWidths(c) + extra));
      }
      // The editor over the edit cell follows its column; the list editors sit on the grid's
      // parent, so the column's left is taken over into their parent's coordinates.
      const int c = iGridColGlob;
      QWidget* editor = c >= 0 && c < count ? FaCols[size_t(c)].tgControl.data() : nullptr;
      if (editor && editor->isVisible()) {
        const QRect cell = CellRect(c, std::min(1, RowCount() - 1));
        const QPoint left =
            editor->parentWidget()->mapFromGlobal(viewport()->mapToGlobal(QPoint(cell.x(), 0)));
        editor->move(left.x(), editor->y());
        editor->resize(ColWidths(c), editor->height());
      }
    } catch (...) {
      FDoColCachange = true;
      throw;
    }
    FDoColCachange = true;
    // Each pass recurses until pass exceeds 4, so a call from pass 1 runs four passes.
    MainFitCols(pass + 1, iFromCol);
  });
}

void TrhTypeGrid::ColWidthsChanged() {
  if (FUpdateCounter > 0 || !FDoColCachange) return;
  // A width change from outside, made while no update counts and no fit runs, gets one final pass.
  MainFitCols(4, -1);
}

void TrhTypeGrid::resizeEvent(QResizeEvent* Event) {
  TStringGrid::resizeEvent(Event);
  // Restarting the timer on every resize puts the fit off until the resizing stops for the timer's
  // interval.
  if (TimerResize) TimerResize->start();
}

void TrhTypeGrid::TimerResizeTimer() {
  TimerResize->stop();
  MainFitCols(1, -1);
}

TZolm_Allgemein* TrhTypeGrid::GetForm() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* form = qobject_cast<TZolm_Allgemein*>(w)) return form;
  return nullptr;
}

// For example, name "Grid", suffix "X" and index 3 give "GridX-width3".
std::string TrhTypeGrid::WidthValueName(int Index) const {
  return Name(this).toStdString() + FsNameZusatz + "-width" + std::to_string(Index);
}

// A non-negative colwidth is returned without reading the registry. Otherwise the fallback is the
// absolute colwidth, or the current width when colwidth is -1 or there is no entry. A stored value
// equal to the fallback returns the fallback.
int TrhTypeGrid::GetRegWidth(int Index) {
  int result = ColWidths(Index);
  RunReported("TrhTypeGrid.GetRegWidth", [&] {
    const bool entry = Index >= 0 && Index < int(aColWidths.size());
    const int colwidth = entry ? aColWidths[size_t(Index)].colwidth : -1;
    const int fallback = entry && colwidth != -1 ? std::abs(colwidth) : ColWidths(Index);
    result = fallback;
    if (entry && colwidth >= 0) return;
    TZolm_Allgemein* form = GetForm();
    if (!form || !SelfRegGlobal) return;
    const int stored =
        TFormRegistryAccess(form).Get<int32_t>(WidthValueName(Index), fallback, true);
    if (stored == fallback) return;
    // A stored width of nothing or of several screens is no width the user gave.
    const int least =
        std::max(entry ? aColWidths[size_t(Index)].minWidth : 0, DpiScale(kTypeGridMinStoredWidth));
    result = std::clamp(stored, least, DpiScale(kTypeGridMaxStoredWidth));
  });
  return result;
}

// Only the widths of the non-fixed columns are written.
void TrhTypeGrid::SetRegWidths() {
  RunReported("TrhTypeGrid.SetRegWidths", [&] {
    if (!GetForm() || !SelfRegGlobal) return;
    for (int c = FixedCols(); c < ColCount(); ++c)
      SelfRegGlobal->SetKey(WidthValueName(c), int32_t(ColWidths(c)));
  });
}

void TrhTypeGrid::GetRegOwnResize() {
  RunReported("TrhTypeGrid.GetRegOwnResize", [&] {
    TZolm_Allgemein* form = GetForm();
    if (!form) return;
    // The value goes through WriteOwnResize, so the widths follow at once.
    WriteOwnResize(form->GetRegKey(Name(this).toStdString() + "Key_OWNRESIZE", true, false));
  });
}

void TrhTypeGrid::SetRegOwnResize() {
  RunReported("TrhTypeGrid.SetRegOwnResize", [&] {
    TZolm_Allgemein* form = GetForm();
    if (!form) return;
    form->SetRegKey(Name(this).toStdString() + "Key_OWNRESIZE", FOwnResize, false);
  });
}
