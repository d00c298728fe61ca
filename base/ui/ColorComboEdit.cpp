/*
 * Provides a combo edit that shows and edits a colour. On screen it holds the short "r,g,b" form,
 * while Text and SetText speak the "R=r;G=g;B=b" form, and the two converters turn one into the
 * other. SetText and SetColor do their work through the Intern variants, which raise bIntern so
 * that the nested SetColor or SetText call and Change only update state and display;
 * TComboEdit::Change then fires once. The button opens a colour dialog while dsOutside is set.
 * Free helpers for complementary colours, channel shifts and the cell height of a point-sized font
 * follow.
 */
#include "base/ui/ColorComboEdit.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

#include "base/core/TBConvert.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/ReduceControl.h"
#include "base/ui/ScreenUtils.h"
#include "base/ui/VclControl.h"
#include "platform/sink/ErrorSink.h"

namespace {

constexpr const char* kButtonHint = "Auswahl einer Farbe";
constexpr const char* kEmptyText = "R=255;G=255;B=255";

// The bytes of a colour value: a system colour constant is negated first.
TColor ColorBytes(TColor Color) {
  return Color < 0 ? TColor(-int64_t(Color)) : Color;
}

void ReplaceFirst(std::string& Text, const std::string& From, const std::string& To) {
  // Only the first occurrence is replaced; a text without From stays unchanged.
  const size_t at = Text.find(From);
  if (at != std::string::npos) Text.replace(at, From.size(), To);
}

}  // namespace

TColorComboEdit::TColorComboEdit(QWidget* Parent) : TComboEdit(Parent) {
  RunReported("TColorComboEdit.Create", [&] {
    setAlignment(Qt::AlignCenter);
    SetButtonHint(QString::fromUtf8(kButtonHint));
    SetDirectInput(false);
    SetGlyphKind(gkEllipsis);
    // The classic edit gets its narrower button when its window is made; ours has it at once.
    SetButtonWidth(DpiScale(16));
    // Since bIntern is still false here, this goes through Set_ColorIntern and fires
    // TComboEdit::Change during construction.
    SetColor(clWindow);
  });
}

TColorComboEdit::~TColorComboEdit() = default;

void TColorComboEdit::InitComponent(uint32_t hModel) {
  _hModel = hModel;
}

std::string TColorComboEdit::Text() const {
  // A shown "12,34,56" is returned as "R=12;G=34;B=56".
  return RunReported("TColorComboEdit.Get_Text",
                     [&] { return Get_ColorNameExtern(text().toStdString()); });
}

void TColorComboEdit::SetText(const std::string& Value) {
  RunReported("TColorComboEdit.Set_Text", [&] {
    // An empty value stands for white in the external form.
    const std::string value = Value.empty() ? std::string(kEmptyText) : Value;
    // While Set_ColorIntern runs, the value is only shown, converted to the short form; no colour
    // is parsed and no change is fired.
    if (bIntern) {
      ShowText(Get_ColorNameIntern(value));
      return;
    }
    Set_TextIntern(value);
    TComboEdit::Change();
  });
}

void TColorComboEdit::Set_TextIntern(const std::string& Value) {
  RunReported("TColorComboEdit.Set_TextIntern", [&] {
    bIntern = true;
    // The guard clears the flag even when a nested call throws.
    const auto done = qScopeGuard([this] { bIntern = false; });  // also when it fails
    TColor color = 0;
    StrToColorRGB(Value.c_str(), color);  // a text it cannot read leaves its failure colour
    SetColor(color);
    SetFontColor(this, ComplementColor(color));
    // Shown as read, so that text and colour never disagree ("B=3;G=2;R=1" shows 1,2,3).
    ShowText(Get_ColorNameIntern(ColorToRGBStr(color)));
  });
}

void TColorComboEdit::SetColor(TColor Value) {
  RunReported("TColorComboEdit.Set_Color", [&] {
    // The stored colour and the painted background change even during the internal path; only the
    // text update and the change notification are skipped.
    FColor = Value;
    ::SetColor(this, Value);
    if (bIntern) return;
    Set_ColorIntern(Value);
    TComboEdit::Change();
  });
}

void TColorComboEdit::Set_ColorIntern(TColor Value) {
  RunReported("TColorComboEdit.Set_ColorIntern", [&] {
    bIntern = true;
    const auto done = qScopeGuard([this] { bIntern = false; });  // also when it fails
    SetFontColor(this, ComplementColor(Value));
    // Because bIntern is set, this SetText only shows the short form of the value.
    SetText(ColorToRGBStr(Value));
  });
}

void TColorComboEdit::ShowText(const std::string& Text) {
  setText(QString::fromStdString(Text));
}

void TColorComboEdit::Change() {
  RunReported("TColorComboEdit.Change", [&] {
    if (bIntern) return;
    // Someone else wrote the shown text: it is the "r,g,b" form, Text wants the other one.
    const std::string shown = text().toStdString();
    // A cleared field becomes SetText(""), that is white; anything else is read as "r,g,b".
    SetText(shown.empty() ? std::string() : Get_ColorNameExtern(shown));
  });
}

void TColorComboEdit::ButtonClick() {
  RunReported("TColorComboEdit.ButtonClick", [&] {
    TComboEdit::ButtonClick();
    // dsOutside stays set for the whole dialog, and the guard removes it on every way out.
    IncludeDataState_Component(dsOutside, this);
    const auto done = qScopeGuard([this] { ExcludeDataState_Component(dsOutside, this); });
    TColorDialogRequest request;
    request.Parent = window();
    // The dialog starts on the current colour; a cancelled dialog leaves the colour as it was.
    request.Color = ColorToQColor(FColor);
    const TColorDialogAnswer answer = RunColorDialog(request);
    if (!answer.Accepted) return;
    SetColor(QColorToColor(answer.Color));
  });
}

std::string TColorComboEdit::Get_ColorNameIntern(const std::string& Value) {
  return RunReported("TColorComboEdit.Get_ColorNameIntern", [&] {
    std::string text = Value;
    // "R=1;G=2;B=3" becomes "1,2,3": the first of each prefix is removed and every ';' turns into
    // ','.
    ReplaceFirst(text, "R=", "");
    ReplaceFirst(text, "G=", "");
    ReplaceFirst(text, "B=", "");
    for (char& c : text)
      if (c == ';') c = ',';
    return text;
  });
}

std::string TColorComboEdit::Get_ColorNameExtern(const std::string& Value) {
  return RunReported("TColorComboEdit.Get_ColorNameExtern", [&] {
    // "1,2,3" becomes "R=1;G=2;B=3"; a text without commas comes back only with "R=" in front.
    std::string text = "R=" + Value;
    ReplaceFirst(text, ",", ";G=");
    ReplaceFirst(text, ",", ";B=");
    return text;
  });
}

// --- colour and font-metric routines ---

TColor ComplementColor(TColor Color) {
  const TColor c = ColorBytes(Color);
  // Each channel is mirrored: (10,200,255) becomes (245,55,0).
  return RGB(uint8_t(255 - GetRValue(c)), uint8_t(255 - GetGValue(c)), uint8_t(255 - GetBValue(c)));
}

TColor AddToAllChannels(TColor Color, int Delta) {
  // The same Delta is passed for the red, green and blue channels.
  return ChangeRGB(ColorBytes(Color), Delta, Delta, Delta);
}

bool FontHeightIsCharHeight(const QFont& Font) {
  // Qt reports -1 as the pixel size of a font set in points, so this is true exactly for
  // point-sized fonts.
  return Font.pixelSize() <= 0;
}

namespace {

// The character (em) height of a font given by its point size, on Device or the screen.
int CharHeight(const QPaintDevice* Device, const QFont& Font) {
  // Without a device, the pixel size of the font as resolved for the screen is used.
  if (!Device) return QFontInfo(Font).pixelSize();
  // Points are converted at the device's logical dpi: 8 pt at 96 dpi is 10.67, rounded to 11.
  return int(std::lround(Font.pointSizeF() * Device->logicalDpiY() / 72.0));
}

}  // namespace

int GetInternalLeading(const QPaintDevice* Device, const QFont& Font) {
  // A pixel-sized font counts as having no internal leading.
  if (!FontHeightIsCharHeight(Font)) return 0;
  const QFontMetrics metrics = Device ? QFontMetrics(Font, Device) : QFontMetrics(Font);
  // The line height minus the character height, clamped at zero: a line height of 13 against a
  // character height of 11 gives 2.
  return std::max(0, metrics.height() - CharHeight(Device, Font));
}

int GetFontCellHeight(const QPaintDevice* Device, const QFont& Font) {
  // For a pixel-sized font, its pixel size is taken as the whole cell.
  if (!FontHeightIsCharHeight(Font)) return Font.pixelSize();
  // 8 pt at 96 dpi gives 11 + 2 = 13 pixels.
  return CharHeight(Device, Font) + GetInternalLeading(Device, Font);
}
