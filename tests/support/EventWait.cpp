/*
 * Polls Done either by sleeping in 5 ms steps, when no Qt application exists, or by handling the
 * thread's events; both paths check Done once more after the deadline.
 */
#include "tests/support/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

namespace testkit {

bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
  if (Done()) return true;
  const QDeadlineTimer deadline(Limit);
  if (!QCoreApplication::instance()) {
    while (!deadline.hasExpired()) {
      QThread::msleep(5);
      if (Done()) return true;
    }
    return Done();
  }
  QTimer tick;  // wakes the wait below, so the deadline is seen without other events
  tick.start(5);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // processEvents does not delete objects marked with deleteLater, so their deferred-delete
    // events are sent here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Done()) return true;
  }
  return Done();
}

void RunEventsFor(std::chrono::milliseconds Time) {
  // Done never holds, so this always runs for the whole Time.
  WaitFor([] { return false; }, Time);
}

}  // namespace testkit
