#pragma once
// Screen density and DPI scaling.
//
// Forms are laid out at 96 dpi in Qt's logical pixels; Qt does the device scaling. So the layout
// density is always 96 and `DpiScale` returns its argument. The screen density `ScreenPpi`
// (logical dpi x device pixel ratio, e.g. 120 at a scale factor of 1.25) is fixed once per run
// after the application object exists; it names the form keys of the settings (a suffix per
// density) and decides how images are rendered crisp at device resolution.

#include <cstdint>

// Pixels per inch that forms are laid out in: 96.
inline constexpr int LayoutPpi = 96;

// A 96-dpi pixel value at the layout density (MulDiv with rounding to the closest integer).
int32_t DpiScale(int32_t Value);

// The screen density of this run: read from the primary screen at first use after the
// application object exists (96 before that and without a screen).
int ScreenPpi();
// Fixes the screen density for the rest of the run (tests; 0 reads the screen again).
void SetScreenPpi(int Ppi);

// MulDiv as the classic platform computes it: 64-bit product, rounded to the closest integer,
// halves away from zero.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);
