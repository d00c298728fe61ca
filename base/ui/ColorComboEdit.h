#pragma once
// The colour edit `TColorComboEdit`: a combo edit that shows a colour. Its background is the
// colour, its centred text the colour's red, green and blue values as "r,g,b" in the contrasting
// font colour (ComplementColor), and its ellipsis button opens the colour dialog (through the
// dialog provider, DialogProvider.h). Nothing can be typed into it.
//
// Outside the control a colour travels as the text "R=r;G=g;B=b" (ColorToRGBStr and
// StrToColorRGB): `Text` reads and writes that form, the edit shows the "r,g,b" form. An empty
// Text means white. A negative colour (a system colour constant) is shown by the bytes of its
// negation; the background is painted in the system colour itself.
//
// Change events: every write of Text or Color, and every colour confirmed in the dialog, fires
// OnChange exactly once; a cancelled dialog fires none. When something outside writes the shown
// text directly (the base form emptying its input controls), the shown "r,g,b" text is converted
// to the "R=r;G=g;B=b" form before it is written back through Text.
//
// Beside it the small colour and font-metric routines of the typed grid and the hint painting.

#include <cstdint>
#include <string>

#include "base/ui/ComboEdit.h"
#include "base/ui/VclColors.h"

class QFont;
class QPaintDevice;

class TColorComboEdit : public TComboEdit {
  Q_OBJECT

 public:
  explicit TColorComboEdit(QWidget* Parent = nullptr);
  ~TColorComboEdit() override;

  // Stores the host's model handle.
  void InitComponent(uint32_t hModel);
  uint32_t hModel() const { return _hModel; }

  // "R=r;G=g;B=b" of the shown text.
  std::string Text() const;
  // "" counts as "R=255;G=255;B=255". Reads the colour (StrToColorRGB; what it cannot read is
  // black), paints the edit in it, shows it as "r,g,b", fires OnChange.
  void SetText(const std::string& Value);
  TColor Color() const { return FColor; }
  // Paints the edit in Value, shows its values in the contrasting colour, fires OnChange.
  void SetColor(TColor Value);

  // Marks the form as showing an outside dialog while the colour dialog is open; a confirmed
  // colour is written to Color.
  void ButtonClick() override;
  // Text written from outside: converted and written back through Text.
  void Change() override;

  // "R=0;G=128;B=255" to "0,128,255" and back.
  static std::string Get_ColorNameIntern(const std::string& Value);
  static std::string Get_ColorNameExtern(const std::string& Value);

 private:
  // Font colour and shown text for Value, without a change event.
  void Set_ColorIntern(TColor Value);
  // Colour and font colour from Value, without a change event.
  void Set_TextIntern(const std::string& Value);
  // Shows Text; called during an internal update only, so Change leaves it alone.
  void ShowText(const std::string& Text);

  uint32_t _hModel = 0;
  // An internal update runs: text and colour do not update each other.
  bool bIntern = false;
  TColor FColor = clWindow;
};

// --- colour and font-metric routines ---

// The colour whose three bytes are 255 minus those of Color (a negative Color negated first).
TColor ComplementColor(TColor Color);
// Delta added to red, green and blue, each held to 0 .. 255 (a negative Color negated first).
TColor AddToAllChannels(TColor Color, int Delta);

// Fonts given by a point size stand for the classic fonts given by character height (negative
// height); a font given by a pixel size has that size as its height, leading included.
bool FontHeightIsCharHeight(const QFont& Font);
// The internal leading on Device (nullptr: the screen) for a font given by character height, 0
// otherwise.
int GetInternalLeading(const QPaintDevice* Device, const QFont& Font);
// The font's height in pixels including its internal leading.
int GetFontCellHeight(const QPaintDevice* Device, const QFont& Font);
