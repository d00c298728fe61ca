/*
 * Toggles a control between its normal size and a collapsed size, and finds a control's base form
 * for data-state changes. Reduce_Control switches between Collapse and Expand according to
 * FReduceState. Collapse first saves and clears the constraints of the owned controls in the
 * collapsing direction (GetConstraintsOfControl), narrows the control's own constraints
 * (DoAtFirstTimeReducing), and then shrinks the bounds. Expand grows the bounds back by the stored
 * size, and DoAfterExpandNotReduced restores both sets of constraints. The data-state functions
 * walk up to the enclosing window or TZolm_Allgemein and act only when it is a TZolm_Allgemein.
 */
#include "base/ui/ReduceControl.h"

#include <QWidget>

#include <algorithm>
#include <exception>

#include "base/core/cadinterface.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"

TReduceControlObj::TReduceControlObj(QWidget* Control) : FControl(Control) {}

void TReduceControlObj::Reduce_Control(int32_t iSize, TReduceAlign ra) {
  try {
    if (!FControl) return;
    if (FReduceState)
      Expand();
    else
      Collapse(iSize, ra);
  } catch (const std::exception& e) {
    ReportError("TReduceControlObj.Reduce_Control", e);
  }
}

void TReduceControlObj::Collapse(int32_t iSize, TReduceAlign ra) {
  const TBounds b = Bounds(FControl);
  const bool vertical = ra == raToTop || ra == raToBottom;
  const int32_t current = vertical ? b.Height : b.Width;
  // Never more than there is: the expansion gives back exactly what was taken.
  const int32_t size = std::clamp(iSize, 0, std::max(current, 0));
  // Direction and size are stored before the constraints are touched, because Vertical() in the
  // helpers reads FReduceAlign.
  FReduceAlign = ra;
  FReduceSize = size;
  FConstraintsControls.clear();
  if (!DoAtFirstTimeReducing(size)) {
    // Not collapsed: what was already cleared comes back.
    SetConstraintsToControl();
    return;
  }
  switch (ra) {
    case raToTop:
      // raToTop keeps the top edge. raToBottom moves the top down by the same amount, so the
      // bottom edge stays where it was.
      SetBounds(FControl, b.Left, b.Top, b.Width, b.Height - size);
      break;
    case raToBottom:
      SetBounds(FControl, b.Left, b.Top + size, b.Width, b.Height - size);
      break;
    case raToLeft:
      SetBounds(FControl, b.Left, b.Top, b.Width - size, b.Height);
      break;
    case raToRight:
      SetBounds(FControl, b.Left + size, b.Top, b.Width - size, b.Height);
      break;
  }
  // This is set only after a successful collapse. After a failed one the object is still not
  // collapsed, so the next call tries to collapse again.
  FReduceState = true;
}

void TReduceControlObj::Expand() {
  const TBounds b = Bounds(FControl);
  const int32_t size = FReduceSize;
  // Expand uses the stored direction and size rather than the caller's arguments, so each edge
  // moves back exactly as far as Collapse moved it.
  switch (FReduceAlign) {
    case raToTop:
      SetBounds(FControl, b.Left, b.Top, b.Width, b.Height + size);
      break;
    case raToBottom:
      SetBounds(FControl, b.Left, b.Top - size, b.Width, b.Height + size);
      break;
    case raToLeft:
      SetBounds(FControl, b.Left, b.Top, b.Width + size, b.Height);
      break;
    case raToRight:
      SetBounds(FControl, b.Left - size, b.Top, b.Width + size, b.Height);
      break;
  }
  DoAfterExpandNotReduced();
  FReduceState = false;
}

bool TReduceControlObj::DoAtFirstTimeReducing(int32_t iSize) {
  try {
    if (!GetConstraintsOfControl()) return false;
    TSizeConstraints c = Constraints(FControl);
    const TBounds b = Bounds(FControl);
    if (Vertical()) {
      // The original limits go to FTmpMin and FTmpMax so that DoAfterExpandNotReduced can put them
      // back.
      FTmpMin = c.MinHeight;
      FTmpMax = c.MaxHeight;
      // The maximum is pinned to the current size and the minimum lowered to at most the target.
      // For example, with height 200 and iSize 50, MaxHeight becomes 200 and MinHeight at most
      // 150.
      c.MaxHeight = b.Height;
      c.MinHeight = std::min(std::abs(b.Height - iSize), c.MinHeight);
    } else {
      FTmpMin = c.MinWidth;
      FTmpMax = c.MaxWidth;
      c.MaxWidth = b.Width;
      c.MinWidth = std::min(std::abs(b.Width - iSize), c.MinWidth);
    }
    SetConstraints(FControl, c);
    return true;
  } catch (const std::exception& e) {
    ReportError("TReduceControlObj.DoAtFirstTimeReducing", e);
    return false;
  }
}

bool TReduceControlObj::GetConstraintsOfControl() {
  try {
    const bool vertical = Vertical();
    for (QObject* o : OwnedComponents(FControl)) {
      if (!o->isWidgetType()) continue;
      auto* w = static_cast<QWidget*>(o);
      TSizeConstraints c = Constraints(w);
      TConstraintsControl entry;
      entry.PControl = w;
      if (vertical) {
        // Controls with neither limit set in this direction are not recorded, because there is
        // nothing to restore for them.
        if (c.MaxHeight == 0 && c.MinHeight == 0) continue;
        entry.MaxH = c.MaxHeight;
        entry.MinH = c.MinHeight;
        c.MaxHeight = 0;
        c.MinHeight = 0;
      } else {
        if (c.MaxWidth == 0 && c.MinWidth == 0) continue;
        entry.MaxW = c.MaxWidth;
        entry.MinW = c.MinWidth;
        c.MaxWidth = 0;
        c.MinWidth = 0;
      }
      // The entry is recorded before the constraints are cleared. If a later control fails,
      // SetConstraintsToControl still restores this one.
      FConstraintsControls.push_back(entry);
      SetConstraints(w, c);
    }
    return true;
  } catch (const std::exception& e) {
    ReportError("TReduceControlObj.GetConstraintsOfControl", e);
    return false;
  }
}

void TReduceControlObj::SetConstraintsToControl() {
  try {
    const bool vertical = Vertical();
    for (const TConstraintsControl& entry : FConstraintsControls) {
      // A control that went away meanwhile is skipped.
      QWidget* w = entry.PControl;
      if (!w) continue;
      // A failure on one control does not stop the others from getting their values back.
      try {
        TSizeConstraints c = Constraints(w);
        if (vertical) {
          c.MaxHeight = entry.MaxH;
          c.MinHeight = entry.MinH;
        } else {
          c.MaxWidth = entry.MaxW;
          c.MinWidth = entry.MinW;
        }
        SetConstraints(w, c);
      } catch (const std::exception&) {
      }
    }
    // The list is cleared afterwards, so a second restore leaves the owned controls alone.
    FConstraintsControls.clear();
  } catch (const std::exception& e) {
    ReportError("TReduceControlObj.SetConstraintsToControl", e);
  }
}

void TReduceControlObj::DoAfterExpandNotReduced() {
  try {
    if (!FControl) return;
    // The owned controls get their limits back before the control itself, which is the reverse of
    // the collapse order.
    SetConstraintsToControl();
    TSizeConstraints c = Constraints(FControl);
    if (Vertical()) {
      c.MinHeight = FTmpMin;
      c.MaxHeight = FTmpMax;
    } else {
      c.MinWidth = FTmpMin;
      c.MaxWidth = FTmpMax;
    }
    SetConstraints(FControl, c);
  } catch (const std::exception& e) {
    ReportError("TReduceControlObj.DoAfterExpandNotReduced", e);
  }
}

// --- data state of a control's form ---

QWidget* Get_FormFromComponent(QWidget* Control) {
  try {
    if (!Control) return nullptr;
    // The walk starts at the parent, so Control itself is never returned. A Control that is itself
    // a window has no form.
    for (QWidget* p = Control->isWindow() ? nullptr : Control->parentWidget(); p;
         p = p->isWindow() ? nullptr : p->parentWidget()) {
      if (p->isWindow() || qobject_cast<TZolm_Allgemein*>(p)) return p;
    }
    return nullptr;
  } catch (const std::exception& e) {
    ReportError("Get_FormFromComponent", e);
    return nullptr;
  }
}

namespace {
TZolm_Allgemein* BaseFormOf(QWidget* Control) {
  return qobject_cast<TZolm_Allgemein*>(Get_FormFromComponent(Control));
}
}  // namespace

void IncludeDataState_Component(TDataStates ds, QWidget* Control) {
  try {
    // The state is checked first, so a state that is already included is not included a second
    // time.
    if (TZolm_Allgemein* form = BaseFormOf(Control))
      if (!form->IsInDataState(ds)) form->IncludeDataState(ds);
  } catch (const std::exception& e) {
    ReportError("IncludeDataState_Component", e);
  }
}

void ExcludeDataState_Component(TDataStates ds, QWidget* Control) {
  try {
    if (TZolm_Allgemein* form = BaseFormOf(Control)) form->ExcludeDataState(ds);
  } catch (const std::exception& e) {
    ReportError("ExcludeDataState_Component", e);
  }
}

bool IsInDataState_Component(TDataStates ds, QWidget* Control) {
  try {
    TZolm_Allgemein* form = BaseFormOf(Control);
    return form && form->IsInDataState(ds);
  } catch (const std::exception& e) {
    ReportError("IsInDataState_Component", e);
    return false;
  }
}
