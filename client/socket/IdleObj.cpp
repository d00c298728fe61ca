/*
 * Runs a nested QEventLoop on the calling thread until StopIdle or the single-shot timer ends it.
 * Arm resets the flags and starts the timer, and StartIdle skips the loop when either has already
 * come. A thread-local counter tracks the running loops.
 */
#include "client/socket/IdleObj.h"

#include <QEventLoop>
#include <QTimer>

namespace {
thread_local int tRunning = 0;
}  // namespace

int TIdleObj::Running() {
  return tRunning;
}

// A negative time-out is clamped to 0, which means no time-out: Arm then stops the timer instead
// of starting it.
TIdleObj::TIdleObj(int32_t iMSTimeOut)
    : FiMSTimeOut(iMSTimeOut < 0 ? 0 : iMSTimeOut), FTimer(std::make_unique<QTimer>()) {
  // Single-shot: a timer left running after a time-out would end the next wait early.
  FTimer->setSingleShot(true);
  FTimer->setInterval(FiMSTimeOut);
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { TimerTimeOutTimer(); });
}

TIdleObj::~TIdleObj() {
  FTimer->stop();
  if (FLoop) FLoop->quit();
}

void TIdleObj::Arm() {
  bTimeOut = false;
  FbStopIdle = false;
  FbArmed = true;
  if (FiMSTimeOut > 0)
    FTimer->start();
  else
    FTimer->stop();
}

void TIdleObj::StartIdle() {
  if (!FbArmed) Arm();
  if (!FbStopIdle && !bTimeOut) {
    QEventLoop loop;
    QEventLoop* outer = FLoop;
    FLoop = &loop;
    {
      struct TCount {
        TCount() { ++tRunning; }
        ~TCount() { --tRunning; }
      } running;
      loop.exec(QEventLoop::AllEvents);
    }
    FLoop = outer;
    // Neither flag: the application is quitting and ended every loop.
    if (!FbStopIdle && !bTimeOut) FbStopIdle = true;
  }
  // Clearing FbArmed makes a later StartIdle without Arm arm again, so its time-out counts afresh.
  FTimer->stop();
  FbArmed = false;
}

void TIdleObj::StopIdle() {
  bTimeOut = false;
  FbStopIdle = true;
  FTimer->stop();
  if (FLoop) FLoop->quit();
}

void TIdleObj::TimerTimeOutTimer() {
  if (FbStopIdle) return;
  bTimeOut = true;
  if (FLoop) FLoop->quit();
}
