#pragma once
// The guard of everything the service thread runs for a peer, an event or a timer: nothing it
// meets may stop that thread. Whatever the body throws (any object) is reported under Where, or
// under the innermost routine it left, and the body's default result is returned (false for the
// service's events).

#include <utility>

#include "platform/sink/ErrorSink.h"

template <typename F>
auto Guarded(const char* Where, F&& Body) {
  return RunReported(Where, std::forward<F>(Body), true);
}
