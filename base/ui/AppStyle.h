#pragma once
// Application set-up of the programs with widgets.
//
//   PrepareApplication();            // before the QApplication exists
//   QApplication app(argc, argv);
//   InitApplicationStyle();          // right after it
//
// Forms are designed at 96 dpi in logical pixels; Qt does the device scaling with the scale
// factor passed through unrounded. The look is Fusion with its own palette (the system colours
// resolve against it, VclColors.h), and the classic form fonts "MS Sans Serif" and
// "Microsoft Sans Serif" resolve to an installed sans font (DejaVu Sans where present), so
// 8 pt texts measure 11 pixels with a line height of 13.

class QString;

// Sets what must be set before the application object exists (high-DPI rounding PassThrough).
void PrepareApplication();

// Fusion style and palette, the font substitutions and the default font "MS Sans Serif" 8 pt.
// Needs the QApplication; does nothing without one.
void InitApplicationStyle();

// The installed family that "MS Sans Serif" and "Microsoft Sans Serif" resolve to.
QString SansSerifSubstitute();

// The application's default font family and point size.
extern const char* const kDefaultFontFamily;  // "MS Sans Serif"
constexpr int kDefaultFontPointSize = 8;
