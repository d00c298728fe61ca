#pragma once
// TAttributComboEdit: an edit with a button for choosing one attribute out of a list of
// descriptors. The button drops a TAttributWindow (a tree of the attributes that pass the value
// type filter, with a search bar); choosing a leaf writes "Ref : Name [unit]" into the edit.
//
// Nothing can be typed: the text changes through the window or through `SetAttribut`. Writing
// `Attribut` with a name that carries no unit completes it from the list, keeping its reference
// part, so that what is written reads like a choice in the window.

#include <QFont>

#include <cstdint>
#include <functional>
#include <string>

#include "base/ui/ComboEdit.h"
#include "base/ui/VclColors.h"
#include "controls/attrprops/TBProps.h"
#include "controls/popup/DlgWindowPopup.h"

class TAttributComboEdit : public TComboEdit {
  Q_OBJECT

 public:
  explicit TAttributComboEdit(QWidget* Owner = nullptr);
  ~TAttributComboEdit() override;

  // The attributes to choose from.
  DynTPropsArray PropList;

  // The font (and its colour) of reference-attribute groups in the window's tree: the default
  // font, red.
  QFont ARefNameFont;
  TColor ARefNameFontColor = clRed;

  // The value types the window offers.
  TAttributTyp AttributTyp() const { return AAttributTyp; }
  void SetAttributTyp(TAttributTyp Value) { AAttributTyp = Value; }
  // Minimum width of the window; 0: as wide as the edit.
  int32_t AWidthPopup() const { return AWidthWindow; }
  void SetAWidthPopup(int32_t Value) { AWidthWindow = Value; }

  // Fired with the window as sender when the window goes, or with the edit when there was nothing
  // to choose from.
  TCloseUpEvent OnCloseUp;

  // The text without its unit.
  std::string Attribut() const;
  void SetAttribut(const std::string& Value);
  // The unit part of the text ("[mm]", or "mm" with bStripBrackets).
  std::string GetUnit(bool bStripBrackets) const;

  // What the button (and Alt+Down) does: the combo edit's OnButtonClick first, then the window.
  void AttrWindowDropDown();
  void ButtonClick() override;

 private:
  TAttributTyp AAttributTyp;
  int32_t AWidthWindow = 0;
};
