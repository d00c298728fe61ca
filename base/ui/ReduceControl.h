#pragma once
// Collapsing a control by a number of pixels toward one of its sides and expanding it back.
// While collapsed, the control's own size constraints in that direction are relaxed and those of
// the controls it owns (its descendants) are cleared; expanding puts them back.
//
// A collapse by more than the control's size collapses it to zero, and the expansion gives back
// exactly what was taken.
//
// The data-state helpers find the form a control sits on and mark it while an outside dialog is
// open, when it is a base form.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "base/ui/Dlg_Zolm_Allgemein.h"  // TDataStates

// The side toward which the control shrinks: raToTop keeps its top edge, raToBottom its bottom
// edge, raToLeft its left edge, raToRight its right edge.
enum TReduceAlign : uint8_t { raToTop, raToBottom, raToLeft, raToRight };

// Saved constraints of an owned control (the two of the collapsing direction).
struct TConstraintsControl {
  QPointer<QWidget> PControl;
  int32_t MaxH = 0;
  int32_t MaxW = 0;
  int32_t MinH = 0;
  int32_t MinW = 0;
};

class TReduceControlObj {
 public:
  // Not collapsed, raToTop, size 0. The control is not owned.
  explicit TReduceControlObj(QWidget* Control);

  bool Reduced() const { return FReduceState; }
  TReduceAlign ReduceAlign() const { return FReduceAlign; }
  // The pixels taken by the collapse (at most the size the control had).
  int32_t ReduceSize() const { return FReduceSize; }
  QWidget* Control() const { return FControl; }

  // Toggles: collapsed, it expands by the stored size in the stored direction (iSize and ra are
  // ignored); otherwise it collapses by iSize toward ra. Errors:
  // "TReduceControlObj.Reduce_Control: " + message; a failed collapse leaves it not collapsed.
  void Reduce_Control(int32_t iSize, TReduceAlign ra);
  // Puts the saved constraints back (owned controls, then the control's own).
  void DoAfterExpandNotReduced();

 private:
  bool Vertical() const { return FReduceAlign == raToTop || FReduceAlign == raToBottom; }
  void Collapse(int32_t iSize, TReduceAlign ra);
  void Expand();
  // Saves and relaxes the constraints (owned controls, then the control's own); false after a
  // failure (reported).
  bool DoAtFirstTimeReducing(int32_t iSize);
  bool GetConstraintsOfControl();
  void SetConstraintsToControl();

  TReduceAlign FReduceAlign = raToTop;
  int32_t FTmpMax = 0;
  int32_t FTmpMin = 0;
  std::vector<TConstraintsControl> FConstraintsControls;
  bool FReduceState = false;
  int32_t FReduceSize = 0;
  QPointer<QWidget> FControl;
};

// The first form among Control's parent, its parent and so on (a window, or a base form sitting
// inside another widget); nullptr when none. Errors: "Get_FormFromComponent: " + message.
QWidget* Get_FormFromComponent(QWidget* Control);
// When Control's form is a base form: include ds (only when not yet included) / exclude it.
void IncludeDataState_Component(TDataStates ds, QWidget* Control);
void ExcludeDataState_Component(TDataStates ds, QWidget* Control);
// Whether Control's form is a base form in data state ds; false otherwise.
bool IsInDataState_Component(TDataStates ds, QWidget* Control);
