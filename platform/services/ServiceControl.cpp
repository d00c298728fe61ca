/*
 * Keeps the installed service manager in an atomic pointer and falls back to a systemd controller,
 * built on first use, while none is installed.
 */
#include "platform/services/ServiceControl.h"

#include <atomic>

#include "platform/services/SystemdServiceControl.h"

namespace {
std::atomic<TServiceControl*> gControl{nullptr};

TServiceControl& DefaultControl() {
  static TSystemdServiceControl control;
  return control;
}
}  // namespace

TServiceControl& ServiceControl() {
  TServiceControl* control = gControl.load();
  return control ? *control : DefaultControl();
}

TServiceControl* SetServiceControl(TServiceControl* Control) noexcept {
  return gControl.exchange(Control);
}
