#pragma once
// Bounded waits on the calling thread's Qt events: every wait of the tests goes through these.

#include <chrono>
#include <functional>

namespace testkit {

using namespace std::chrono_literals;

// Handles the thread's events (objects deleted later included) until Done() holds or Limit has
// passed; returns Done(). Done is checked between events, never inside a handler. Without a Qt
// application object it only sleeps between the checks.
bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 10s);

// Handles the thread's events for about Time: for "nothing more happens" checks.
void RunEventsFor(std::chrono::milliseconds Time);

}  // namespace testkit
