/*
 * Holds one function-local static hook set; setting replaces it and returns the previous hooks so
 * a caller can restore them.
 */
#include "views/search/SearchUsrBreak.h"

namespace {
TSearchUsrBreakHooks& Installed() {
  static TSearchUsrBreakHooks hooks;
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
