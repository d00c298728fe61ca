#pragma once
// A wait that keeps the calling thread's events flowing: a nested QEventLoop that ends when
// StopIdle is called or its single-shot timer fires.
//
//   Wait.Arm();        // before the operation whose end is awaited
//   StartOperation();  // may call StopIdle at once (e.g. connect to an IP literal)
//   Wait.StartIdle();  // returns at once when it already ended
//
// One wait per object at a time: a nested StartIdle on the same object is not supported.

#include <cstdint>
#include <memory>

class QEventLoop;
class QTimer;

class TIdleObj {
 public:
  // iMSTimeOut 0: no time-out.
  explicit TIdleObj(int32_t iMSTimeOut);
  virtual ~TIdleObj();
  TIdleObj(const TIdleObj&) = delete;
  TIdleObj& operator=(const TIdleObj&) = delete;

  // Clears both flags and starts the time-out; the wait counts from here.
  void Arm();
  // Waits until StopIdle or the time-out, unless one of them came since Arm. Arms first when
  // Arm was not called. An application that quits ends the wait as a StopIdle would.
  void StartIdle();
  // Ends the wait (also one that has not begun yet): clears bTimeOut, stops the timer.
  void StopIdle();

  bool bTimeOut = false;
  bool Stopped() const { return FbStopIdle; }
  // Waits running on the calling thread (StartIdle's nested loops, however deep).
  static int Running();
  bool Waiting() const { return FLoop != nullptr; }
  int32_t TimeOutMs() const { return FiMSTimeOut; }

 private:
  void TimerTimeOutTimer();

  int32_t FiMSTimeOut;
  std::unique_ptr<QTimer> FTimer;
  QEventLoop* FLoop = nullptr;
  bool FbStopIdle = false;
  bool FbArmed = false;
};
