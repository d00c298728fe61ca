/*
 * Keeps one process-wide TDialogColors, links its twelve stored fields to their settings names
 * through a table of member pointers, and recolours controls. SyncStoredDialogColors walks that
 * table to read each name or write the current colour back. SetControlForXPtheme then applies the
 * current colours. A control is changed only where it still shows the expected system default, so
 * colours that a form sets itself stay.
 */
#include "base/ui/DialogColors.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

#include <cstdint>
#include <exception>

#include "base/ui/ControlKinds.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/FormRegistryAccess.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStringGrid.h"
#include "platform/sink/ErrorSink.h"

namespace {

// Ties a settings name to a TDialogColors member pointer, so reading, writing and the name list
// all follow one table in one order.
struct TDialogColorEntry {
  const char* Name;
  TColor TDialogColors::*Field;
};

// ReadOnlyBG and FilteredBG have no entry, so they are never read from or written to the settings.
const TDialogColorEntry kStoredColors[] = {
    {"cl_PanelBG", &TDialogColors::PanelBG},     {"cl_StatusBarBG", &TDialogColors::StatusBarBG},
    {"cl_ToolBarBG", &TDialogColors::ToolBarBG}, {"cl_RadiogroupBG", &TDialogColors::RadiogroupBG},
    {"cl_EditsBG", &TDialogColors::EditsBG},     {"cl_RxCalcEditBG", &TDialogColors::RxCalcEditBG},
    {"cl_MemoBG", &TDialogColors::MemoBG},       {"cl_ListBoxBG", &TDialogColors::ListBoxBG},
    {"cl_GridBG", &TDialogColors::GridBG},       {"cl_ListsBG", &TDialogColors::ListsBG},
    {"cl_TextFarbe", &TDialogColors::TextFarbe}, {"cl_TextROFarbe", &TDialogColors::TextROFarbe},
};

// Replaces the default colours of one control, class by class.
void ThemeControl(QWidget* c) {
  if (PublishesProperty(c, "ParentBackground")) c->setProperty("ParentBackground", false);
  const TDialogColors& d = DialogColors();
  // Changes a colour only while it still equals the From default, so a control that its form has
  // already coloured keeps its colour.
  const auto background = [c](TColor From, TColor To) {
    if (Color(c) == From) SetControlColor(c, To);
  };
  const auto text = [c](TColor From, TColor To) {
    if (FontColor(c) == From) SetControlFontColor(c, To);
  };
  // The calculator and file-name edits are edits on Qt too: they are told apart first.
  if (qobject_cast<TScrollBox*>(c) || qobject_cast<TPanel*>(c) || IsToolBar(c)) {
    background(clBtnFace, d.PanelBG);
  } else if (IsStatusBar(c)) {
    background(clBtnFace, d.StatusBarBG);
  } else if (IsMemoControl(c)) {
    background(clWindow, d.MemoBG);
    text(clWindowText, d.TextFarbe);
  } else if (IsRxCalcEdit(c)) {
    background(clWindow, d.RxCalcEditBG);
    text(clWindowText, d.TextFarbe);
  } else if (IsFilenameEdit(c)) {
    background(clWindow, d.EditsBG);
    text(clWindowText, d.TextFarbe);
  } else if (((qobject_cast<QLineEdit*>(c) || IsComboEditControl(c)) && !IsColorComboEdit(c)) ||
             qobject_cast<QComboBox*>(c)) {
    // Colour combo edits are kept out of this branch and fall through to the remaining tests.
    background(clWindow, d.EditsBG);
    text(clWindowText, d.TextFarbe);
  } else if (qobject_cast<QAbstractSpinBox*>(c)) {
    background(clWindow, d.EditsBG);
    text(clWindowText, d.TextFarbe);
  } else if (IsListBoxControl(c)) {
    background(clWindow, d.ListBoxBG);
  } else if (qobject_cast<TStringGrid*>(c)) {
    background(clWindow, d.GridBG);
  }
}

}  // namespace

TDialogColors& DialogColors() {
  // Function-local static, built on first use and shared by all callers. ResetDialogColors assigns
  // a default-constructed object into it.
  static TDialogColors colors;
  return colors;
}

void ResetDialogColors() {
  DialogColors() = TDialogColors();
}

const std::vector<const char*>& DialogColorNames() {
  // Built once from kStoredColors, so the names keep that table's order.
  static const std::vector<const char*> names = [] {
    std::vector<const char*> out;
    for (const TDialogColorEntry& e : kStoredColors)
      out.push_back(e.Name);
    return out;
  }();
  return names;
}

void SyncStoredDialogColors(const TFormRegistryAccess& Settings) {
  TDialogColors& colors = DialogColors();
  for (const TDialogColorEntry& entry : kStoredColors) {
    TColor& colour = colors.*entry.Field;
    // Get receives the current colour as its fallback. TColor goes to and from the settings as
    // int32_t.
    if (Settings.Exists(entry.Name, false))
      colour = Settings.Get(entry.Name, int32_t(colour), false);
    else
      Settings.Set(entry.Name, int32_t(colour), false);
  }
}

void SetControlForXPtheme(QWidget* Control, bool bRecursive) {
  try {
    if (!Control) return;
    // The control itself is coloured before the controls it owns.
    ThemeControl(Control);
    if (bRecursive)
      for (QWidget* w : OwnedControls(Control))
        ThemeControl(w);
  } catch (const std::exception& e) {
    ReportError("SetControlForXPtheme", e);
  }
}
