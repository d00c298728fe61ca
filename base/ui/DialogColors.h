#pragma once
// The program-wide dialog colours: fourteen colours, twelve of them kept in the settings under
// the application key and synchronised with it each time a base form is made, so the first window
// of a program writes the defaults and a value changed there takes effect with the next window.
// Only default colours of a control are replaced by them. GUI thread only, no lock.

#include <vector>

#include "base/ui/VclColors.h"

class QWidget;
class TFormRegistryAccess;

struct TDialogColors {
  TColor PanelBG = clBtnFace;       // "cl_PanelBG": scroll boxes, panels, tool bars
  TColor StatusBarBG = clBtnFace;   // "cl_StatusBarBG"
  TColor ToolBarBG = clBtnFace;     // "cl_ToolBarBG": kept in the registry only
  TColor RadiogroupBG = clBtnFace;  // "cl_RadiogroupBG": kept in the registry only
  TColor EditsBG = clWindow;        // "cl_EditsBG": edits, combo boxes, spin and file-name edits
  TColor RxCalcEditBG = clWindow;   // "cl_RxCalcEditBG"
  TColor MemoBG = clWindow;         // "cl_MemoBG"
  TColor ListBoxBG = clWindow;      // "cl_ListBoxBG"
  TColor GridBG = clWindow;         // "cl_GridBG": string grids
  TColor ListsBG = clWindow;        // "cl_ListsBG": grids marked as not filtered
  TColor TextFarbe = clWindowText;  // "cl_TextFarbe": text of editable fields
  TColor TextROFarbe = clGrayText;  // "cl_TextROFarbe": text of read-only fields
  TColor ReadOnlyBG = clWindow;     // not stored: background of read-only fields
  TColor FilteredBG = clWindow;     // not stored: grids marked as filtered
};

// The program's dialog colours.
TDialogColors& DialogColors();
// Back to the defaults (tests; a program never needs it).
void ResetDialogColors();

// The registry value names of the twelve stored colours, in their order.
const std::vector<const char*>& DialogColorNames();

// For each stored colour in its order: a value of its name under the current key of Settings
// becomes the colour (one that is no integer leaves it); where there is none, the colour is
// written there.
void SyncStoredDialogColors(const TFormRegistryAccess& Settings);

// Colours Control (and with bRecursive every control it owns) with the dialog colours, replacing
// only default colours, class by class. Errors: "SetControlForXPtheme: " + message.
void SetControlForXPtheme(QWidget* Control, bool bRecursive);
