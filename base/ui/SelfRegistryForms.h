#pragma once
// The settings store's form part: placement of forms and the walks over their controls. It lives
// with the widgets, so that programs without widgets (the service) cannot reach it.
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

#include <string>

class QWidget;
class TSelfReg;

// Placement of a form from / to the current key of a settings object, which the caller has made
// the form key (SelfRegGetForm / SelfRegSetForm do). Failures are reported as "TSelfReg.<name>".
class TSelfRegForms {
 public:
  explicit TSelfRegForms(TSelfReg& Reg) : FReg(Reg) {}

  // Position always, size for sizeable borders only (stored sizes of 0 or less count as absent),
  // the size kept inside the work area of the form's screen, the form moved fully onto its
  // monitor, "Exp_Modus", then the restore walk. False for a nil form (with a message box).
  bool GetForm(QWidget* aForm);
  // "Top", "Left", "Height", "Width", the save walk, the alignment walk, "FrmChange". False for a
  // nil form (with a message box), for a minimised, maximised or full-screen form (nothing is
  // stored then) and when any write failed.
  bool SetForm(QWidget* aForm);

 private:
  void rek_Control_Durchlauf_holen(QWidget* Control);
  bool rek_Control_Durchlauf_setzen(QWidget* Control);
  bool rek_Panel_Align_setzen(QWidget* Control);

  TSelfReg& FReg;
};

// The form's sub key: its class name without the first letter ("TMainForm" -> "MainForm"), and
// "\" + MulDiv(100, ScreenPpi(), 96) when the screen density is not 96 ("MainForm\125" at 120
// ppi), so each density keeps its own placement. "" for nullptr.
std::string SelfRegFormKey(const QWidget* Control);
// The same for a class name (a form being destroyed no longer shows its derived class).
std::string SelfRegFormKeyOfClass(const char* ClassName);
// Makes the form key (application key + SelfRegFormKey + "\") current, writes "FrmInit" when it
// is missing, runs GetForm and makes the application key current again. Reg null: the global
// object. False without a form or a settings object, when the form key cannot be opened, or when
// GetForm or the "FrmInit" write failed; nothing is thrown.
bool SelfRegGetForm(QWidget* Form, TSelfReg* Reg = nullptr);
// The same around SetForm, without "FrmInit".
bool SelfRegSetForm(QWidget* Form, TSelfReg* Reg = nullptr);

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
