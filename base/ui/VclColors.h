#pragma once
// Colours as the forms keep them: a `TColor` is the classic 32-bit colour integer, stored in the
// registry and in skin files as it is.
//
//   - An RGB colour has red in the low byte, green in the second and blue in the third byte; the
//     high byte is 0 (`RGB`, `GetRValue`...).
//   - A system colour is 0xFF000000 | index (the classic system-colour indices, `clBtnFace` =
//     0xFF00000F). It stands for a colour of the current theme and is resolved when painting:
//     `ColorToRGB` looks the index up in one table that names a role of the application palette
//     (Fusion); an index the table does not know resolves to black.
//   - `clNone` (nothing is painted) and `clDefault` (the control's own default) are markers, not
//     colours.
//
// Painting code converts with `ColorToQColor`; code that reads colours from Qt converts back with
// `QColorToColor`.

#include <cstdint>

class QColor;

using TColor = int32_t;

// --- system colours (0xFF000000 | index) ---
constexpr TColor SystemColor(uint8_t Index) {
  return static_cast<TColor>(0xFF000000u | Index);
}

constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
// index 25 is not assigned
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// --- RGB colours ---
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16));
}
constexpr uint8_t GetRValue(TColor c) {
  return static_cast<uint8_t>(uint32_t(c) & 0xFFu);
}
constexpr uint8_t GetGValue(TColor c) {
  return static_cast<uint8_t>((uint32_t(c) >> 8) & 0xFFu);
}
constexpr uint8_t GetBValue(TColor c) {
  return static_cast<uint8_t>((uint32_t(c) >> 16) & 0xFFu);
}

constexpr TColor clBlack = RGB(0x00, 0x00, 0x00);
constexpr TColor clMaroon = RGB(0x80, 0x00, 0x00);
constexpr TColor clGreen = RGB(0x00, 0x80, 0x00);
constexpr TColor clOlive = RGB(0x80, 0x80, 0x00);
constexpr TColor clNavy = RGB(0x00, 0x00, 0x80);
constexpr TColor clPurple = RGB(0x80, 0x00, 0x80);
constexpr TColor clTeal = RGB(0x00, 0x80, 0x80);
constexpr TColor clGray = RGB(0x80, 0x80, 0x80);
constexpr TColor clSilver = RGB(0xC0, 0xC0, 0xC0);
constexpr TColor clRed = RGB(0xFF, 0x00, 0x00);
constexpr TColor clLime = RGB(0x00, 0xFF, 0x00);
constexpr TColor clYellow = RGB(0xFF, 0xFF, 0x00);
constexpr TColor clBlue = RGB(0x00, 0x00, 0xFF);
constexpr TColor clFuchsia = RGB(0xFF, 0x00, 0xFF);
constexpr TColor clAqua = RGB(0x00, 0xFF, 0xFF);
constexpr TColor clWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = RGB(0xC0, 0xDC, 0xC0);
constexpr TColor clSkyBlue = RGB(0xA6, 0xCA, 0xF0);
constexpr TColor clCream = RGB(0xFF, 0xFB, 0xF0);
constexpr TColor clMedGray = RGB(0xA0, 0xA0, 0xA4);

// --- markers ---
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// True for 0xFF000000 | index.
constexpr bool IsSystemColor(TColor c) {
  return (uint32_t(c) & 0xFF000000u) == 0xFF000000u;
}

// A system colour resolved through the current application palette (an unknown index: black);
// every other value is returned unchanged (markers included).
TColor ColorToRGB(TColor Color);

// The colour to paint with: system colours resolved, alpha opaque; clNone is transparent,
// clDefault an invalid QColor (the caller's default applies).
QColor ColorToQColor(TColor Color);

// The RGB colour of a QColor (alpha ignored); an invalid or fully transparent QColor is clNone.
TColor QColorToColor(const QColor& Color);
