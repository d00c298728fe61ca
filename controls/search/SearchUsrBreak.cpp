/*
 * Holds one process-wide set of user-break hooks, starting with the framework's own; installing
 * new hooks returns the old set so a caller can put it back.
 */
#include "controls/search/SearchUsrBreak.h"

#include "base/ui/TBUsrBreak.h"

namespace {
TSearchUsrBreakHooks& Installed() {
  static TSearchUsrBreakHooks hooks{&UsrBreakStart, &UsrBreakEnd, &IsUsrBreak};
  return hooks;
}
}  // namespace

TSearchUsrBreakHooks SetSearchUsrBreakHooks(const TSearchUsrBreakHooks& Hooks) {
  TSearchUsrBreakHooks previous = Installed();
  Installed() = Hooks;
  return previous;
}

const TSearchUsrBreakHooks& SearchUsrBreakHooks() {
  return Installed();
}
