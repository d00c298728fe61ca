#include "base/ui/DpiSkalierung.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {
std::atomic<int> gScreenPpi{0};
}

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
  if (Denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(Number) * Numerator;
  const int64_t half = std::llabs(Denominator) / 2;
  const bool negative = (product < 0) != (Denominator < 0);
  const int64_t magnitude = (std::llabs(product) + half) / std::llabs(Denominator);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t DpiScale(int32_t Value) {
  return MulDiv(Value, LayoutPpi, 96);
}

int ScreenPpi() {
  int ppi = gScreenPpi.load();
  if (ppi > 0) return ppi;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return LayoutPpi;
  ppi = static_cast<int>(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
  if (ppi <= 0) ppi = LayoutPpi;
  int expected = 0;
  gScreenPpi.compare_exchange_strong(expected, ppi);
  return gScreenPpi.load();
}

void SetScreenPpi(int Ppi) {
  gScreenPpi.store(Ppi > 0 ? Ppi : 0);
}
