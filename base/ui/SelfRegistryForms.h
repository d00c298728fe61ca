#pragma once
// What the settings store's form walks (TSelfReg::GetForm / SetForm, SelfRegistry.h) need of the
// widget layer beyond VclControl.h.
//
// The walks go over a control's child controls (ChildControls) and treat, in this order:
//   - a grid with TSelfRegGrid: it keeps its own layout (below); not entered;
//   - a splitter: nothing;
//   - a page control: its name holds the active page index; then entered (its tab sheets);
//   - group box, tab sheet, tab control, scroll box, panel: entered;
//   - a string grid: name + "_SB_" + column holds each column's width (at least 5 on restoring);
//   - anything else: nothing (a data-bound grid would keep name + "_DB_" + column here; there
//     are none in this system).
// Controls without a name store nothing (their keys would be ambiguous).

class QWidget;

// Implemented by the typed grid (TrhTypeGrid), which keeps its widths and its own-resize flag
// under keys of its own. The settings store calls, on the form key made current and with the
// global settings object (SelfRegGlobal) the grid writes through:
//   - restoring a form: GetRegOwnResize (the grid reads its own-resize flag; widths follow it);
//   - saving a form: SetRegWidths, then SetRegOwnResize.
// Whatever the grid reports it reports itself; the walks neither read nor write its columns.
class TSelfRegGrid {
 public:
  virtual void GetRegOwnResize() = 0;
  virtual void SetRegWidths() = 0;
  virtual void SetRegOwnResize() = 0;

 protected:
  ~TSelfRegGrid() = default;
};

// The border width of a form (the classic form's BorderWidth): a margin inside its edge that the
// align layout keeps free, so the form's own colour shows there as a frame. Kept as the form's
// contents margins, so it needs no painting of its own; the base form may read it to draw more.
// "Exp_Modus" sets it to 2 and the form's colour (VclControl.h Color) to clMoneyGreen.
int FormBorderWidth(const QWidget* Form);
void SetFormBorderWidth(QWidget* Form, int Value);  // negative counts as 0
