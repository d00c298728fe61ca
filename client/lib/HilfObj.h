#pragma once
// The connection keeper: keeps the library's one connection to the service alive. A ping timer
// pings the service while connected (and sends every registered module's keep-alive after each
// ping) and reconnects to the current host while disconnected. A host that runs no event loop
// never delivers the timer's ticks; its calls give the keeper its turn (Turn): a look at the
// socket and the tick the timer owes, so that such a host sees what a host with an event loop
// sees.
//
// What a call spends on the keeper is bounded: a turn waits at most for one connect and one reply
// (the tick a call runs pings but leaves the module keep-alives owed, one to each later turn), and
// a tick of the timer's that falls into one of the library's waits (inside a host's call) does not
// run there: it stays owed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/JuxDateTime.h"
#include "client/socket/ClientCallbacks.h"
#include "client/socket/ClientTimings.h"
#include "client/socket/SocketClientJUX.h"

class QTimer;
class TIdleObj;

// A module whose keep-alive the keeper sends after every ping.
struct TModulPingItem {
  std::string sRechnerName;  // at most 255 characters
  uint32_t ApplHandle = 0;
  uint8_t iModul = 0;
  uint8_t iVersion = 0;
  bool bOK = false;  // result of the last keep-alive
};

// The per-item keep-alive routine (the library's PingModulOK).
using TPingModulOK = std::function<void(TModulPingItem& Item)>;

// The library's ping state: the result of the last ping and the service's version from it.
struct TPingState {
  bool bOK = false;
  uint32_t V1 = 0, V2 = 0, V3 = 0, V4 = 0;
};

// The exports' error report: Prefix and the message of E through Report when it is set
// (error flag true), else through the framework's exception report. Never throws.
void ReportClientError(const TCB_Report& Report, const std::string& Prefix,
                       std::exception_ptr E) noexcept;

class THilfObj : public TClientKeeperLink {
 public:
  // The timer is created disabled; nothing runs before the first ConnectToHost. Clock: the
  // monotonic time the overdue tick is judged by.
  explicit THilfObj(TPingModulOK PingModulOK, const TClientTimings& Timings = {},
                    const TJuxClock& Clock = SystemClock());
  ~THilfObj() override;
  THilfObj(const THilfObj&) = delete;
  THilfObj& operator=(const THilfObj&) = delete;

  // TClientKeeperLink
  void Connected() override;
  void ClearPingResult() override;
  void StopPingTimer() override;
  std::string CurrentHost() const override { return FsAkt_Host; }

  // The ping tick: pings (and sends the module keep-alives) while connected, else reconnects to
  // FsAkt_Host. Also run directly by ConnectToHost and the workstation log-on. Run by a call
  // (RunOverdueTick), it leaves the keep-alives owed.
  void TimerTimeOutTimer();
  // What the timer's timeout runs: the tick, unless it falls into one of the library's waits.
  void TimerFired();
  // Every item's keep-alive (those owed included).
  void PingAllModule();
  // The first item with exactly these values (name case-sensitive), or null.
  TModulPingItem* GetModulPingItem(const std::string& sRechnerName, uint32_t ApplHandle,
                                   uint8_t iModul, uint8_t iVersion);
  // The existing item, or a new one that is added and kept alive at once; null on failure.
  TModulPingItem* AddModulPingItem(const std::string& sRechnerName, uint32_t ApplHandle,
                                   uint8_t iModul, uint8_t iVersion);
  // Runs the tick when the timer owes one: it is enabled (neither stopped nor stopped by a socket
  // error) and its tick was due by now; while disconnected, also the last connect attempt ended
  // at least a retry interval ago. Not inside a tick or a connect. True when it ran.
  bool RunOverdueTick();
  // A host's call gives the keeper its turn: the client looks at its socket (a close by the peer
  // is noticed now, with the handlers an event loop would have run), then the tick the timer owes
  // runs, or, when none is owed, one keep-alive that a tick left owed is sent. Waits at most for
  // one connect and one reply. Not inside a tick or a connect.
  void Turn();
  // Sends the next keep-alive owed; those that cannot be sent (no connection) fail at once, as in
  // the timer's round. True when one went out.
  bool SendOwedKeepAlive();
  // Keep-alives owed by ticks that left them to later turns.
  std::size_t KeepAlivesOwed() const { return FiKeepAlivesOwed; }
  // Remembers Host (UNC form) as the current host, reports "Versuche zu verbinden mit:  ",
  // connects and waits for the connection (at most the connect time-out), then ticks. True
  // also when no connection came about; false (reported) without a client.
  bool ConnectToHost(const std::string& Host);
  // The library's Ping: the client's ping with the computer name and the application handle.
  bool Ping(TPingState& State);

  bool TimerEnabled() const;
  // Enabling (re)starts the timer with its current interval.
  void SetTimerEnabled(bool bEnabled);
  int32_t TimerInterval() const;
  const TClientTimings& Timings() const { return FTimings; }

  const std::vector<std::unique_ptr<TModulPingItem>>& Items() const { return FListPingModul; }

  TSocketClientJUX* FClientSocket = nullptr;
  std::string FsAkt_Host;      // the current host as given to ConnectToHost, at most 255
  std::string FsComputerName;  // the name the ticks ping with
  uint32_t FApplHandle = 0;    // the handle the ticks ping with (0 until the log-on)
  TCB_Report FReport;          // the library's report callback
  TPingState FPing;

 private:
  // (Re)starts the timer with Ms and notes when its tick is due.
  void StartTimer(int32_t Ms);
  std::chrono::nanoseconds Now() const { return FClock.Monotonic(); }

  TPingModulOK F_PingModulOK;
  TClientTimings FTimings;
  const TJuxClock& FClock;
  std::chrono::nanoseconds FTickDue{};  // when the running timer's next tick is due
  std::chrono::nanoseconds FAttemptEnd{};
  bool FbAttempted = false;  // FAttemptEnd holds the end of a connect attempt
  int FiBusy = 0;            // ticks and connects running (an overdue tick never nests in them)
  int FiCallTicks = 0;       // ticks running that a call ran
  std::size_t FiKeepAlivesOwed = 0;
  std::size_t FiKeepAliveNext = 0;  // the item whose keep-alive is owed next
  std::unique_ptr<QTimer> FTimerPing;
  std::vector<std::unique_ptr<TModulPingItem>> FListPingModul;
  std::vector<TIdleObj*> FConnectWaits;  // running connect waits (ConnectToHost may nest)
};
