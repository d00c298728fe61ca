#include "base/ui/VclColors.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace {

struct TSysColorRole {
  bool Known;
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

constexpr TSysColorRole Role(QPalette::ColorRole r, QPalette::ColorGroup g = QPalette::Active) {
  return {true, g, r};
}
constexpr TSysColorRole kUnknown{false, QPalette::Active, QPalette::NoRole};

// The one table from system-colour index to palette role. Where the theme has no role of that
// meaning, the role that looks alike in Fusion stands in.
constexpr std::array<TSysColorRole, 31> kSysColors = {
    Role(QPalette::Midlight),                        // 0 clScrollBar
    Role(QPalette::Dark),                            // 1 clBackground
    Role(QPalette::Highlight),                       // 2 clActiveCaption
    Role(QPalette::Mid),                             // 3 clInactiveCaption
    Role(QPalette::Window),                          // 4 clMenu
    Role(QPalette::Base),                            // 5 clWindow
    Role(QPalette::Shadow),                          // 6 clWindowFrame
    Role(QPalette::WindowText),                      // 7 clMenuText
    Role(QPalette::WindowText),                      // 8 clWindowText
    Role(QPalette::HighlightedText),                 // 9 clCaptionText
    Role(QPalette::Window),                          // 10 clActiveBorder
    Role(QPalette::Window),                          // 11 clInactiveBorder
    Role(QPalette::Dark),                            // 12 clAppWorkSpace
    Role(QPalette::Highlight),                       // 13 clHighlight
    Role(QPalette::HighlightedText),                 // 14 clHighlightText
    Role(QPalette::Button),                          // 15 clBtnFace
    Role(QPalette::Dark),                            // 16 clBtnShadow
    Role(QPalette::Text, QPalette::Disabled),        // 17 clGrayText
    Role(QPalette::ButtonText),                      // 18 clBtnText
    Role(QPalette::WindowText, QPalette::Disabled),  // 19 clInactiveCaptionText
    Role(QPalette::Light),                           // 20 clBtnHighlight
    Role(QPalette::Shadow),                          // 21 cl3DDkShadow
    Role(QPalette::Midlight),                        // 22 cl3DLight
    Role(QPalette::ToolTipText),                     // 23 clInfoText
    Role(QPalette::ToolTipBase),                     // 24 clInfoBk
    kUnknown,                                        // 25 not assigned
    Role(QPalette::Link),                            // 26 clHotLight
    Role(QPalette::Highlight),                       // 27 clGradientActiveCaption
    Role(QPalette::AlternateBase),                   // 28 clGradientInactiveCaption
    Role(QPalette::Highlight),                       // 29 clMenuHighlight
    Role(QPalette::Window),                          // 30 clMenuBar
};

QPalette CurrentPalette() {
  // Without an application object there is no theme; Qt's default palette stands in.
  return QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
}

}  // namespace

TColor ColorToRGB(TColor Color) {
  if (!IsSystemColor(Color)) return Color;
  const uint32_t index = uint32_t(Color) & 0xFFu;
  if (index >= kSysColors.size() || !kSysColors[index].Known) return clBlack;
  const TSysColorRole& entry = kSysColors[index];
  const QColor c = CurrentPalette().color(entry.Group, entry.Role);
  return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

QColor ColorToQColor(TColor Color) {
  if (Color == clNone) return QColor(Qt::transparent);
  if (Color == clDefault) return QColor();
  const TColor rgb = ColorToRGB(Color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& Color) {
  if (!Color.isValid() || Color.alpha() == 0) return clNone;
  const QColor rgb = Color.toRgb();
  return RGB(uint8_t(rgb.red()), uint8_t(rgb.green()), uint8_t(rgb.blue()));
}
