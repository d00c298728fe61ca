#include "client/lib/HilfObj.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "client/socket/IdleObj.h"
#include "protocol/hostconfig/HostConfig.h"
#include "protocol/wire/SocketDataObjGlob.h"

void ReportClientError(const TCB_Report& Report, const std::string& Prefix,
                       std::exception_ptr E) noexcept {
  try {
    if (Report) {
      Report(Prefix + ExceptionMessage(E), true);
      return;
    }
  } catch (...) {
  }
  ReportException(Prefix, E);
}

namespace {
// Counts a running tick or connect for as long as it runs, however it is left.
struct TBusy {
  int& Count;
  explicit TBusy(int& C) : Count(C) { ++Count; }
  ~TBusy() { --Count; }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};
}  // namespace

THilfObj::THilfObj(TPingModulOK PingModulOK, const TClientTimings& Timings, const TJuxClock& Clock)
    : F_PingModulOK(std::move(PingModulOK)),
      FTimings(Timings),
      FClock(Clock),
      FTimerPing(std::make_unique<QTimer>()) {
  FTimerPing->setInterval(FTimings.iRetryMs);
  QObject::connect(FTimerPing.get(), &QTimer::timeout, FTimerPing.get(), [this] { TimerFired(); });
}

THilfObj::~THilfObj() {
  FTimerPing->stop();
  for (TIdleObj* wait : FConnectWaits)
    wait->StopIdle();
}

void THilfObj::Connected() {
  for (TIdleObj* wait : FConnectWaits)
    wait->StopIdle();
}

void THilfObj::ClearPingResult() {
  FPing = TPingState{};
}

void THilfObj::StopPingTimer() {
  FTimerPing->stop();
}

bool THilfObj::TimerEnabled() const {
  return FTimerPing->isActive();
}

void THilfObj::SetTimerEnabled(bool bEnabled) {
  if (bEnabled)
    StartTimer(FTimerPing->interval());
  else
    FTimerPing->stop();
}

int32_t THilfObj::TimerInterval() const {
  return FTimerPing->interval();
}

void THilfObj::StartTimer(int32_t Ms) {
  FTimerPing->setInterval(Ms);
  FTimerPing->start();
  FTickDue = Now() + std::chrono::milliseconds(Ms);
}

void THilfObj::TimerFired() {
  // Inside one of the library's waits a host's call is running (in a host without an event loop
  // that is the only place the timer fires): the tick stays owed (its due time passed, the timer
  // runs on), for the next call's turn or the timer's next timeout, so that no call waits for a
  // tick on top of its own requests.
  if (TIdleObj::Running() > 0) return;
  TimerTimeOutTimer();
}

bool THilfObj::RunOverdueTick() {
  try {
    if (!FClientSocket || FiBusy > 0 || FsAkt_Host.empty()) return false;
    // A stopped timer owes nothing: after StopTimerPing, and after a socket error on the
    // connection, only the next explicit connect starts the keeper again.
    if (!FTimerPing->isActive()) return false;
    const auto now = Now();
    if (now < FTickDue) return false;
    // Connected, the tick owed is the keep-alive ping, which is what tells a polling host that
    // the service went away without closing the connection.
    if (!FClientSocket->Active() && FbAttempted &&
        now - FAttemptEnd < std::chrono::milliseconds(FTimings.iRetryMs))
      return false;
    const TBusy callTick(FiCallTicks);
    TimerTimeOutTimer();
    return true;
  } catch (...) {
    ReportClientError(FReport, "THilfObj.RunOverdueTick: ", std::current_exception());
    return false;
  }
}

void THilfObj::Turn() {
  try {
    if (!FClientSocket || FiBusy > 0) return;
    FClientSocket->LookAtConnection();
    if (!RunOverdueTick()) SendOwedKeepAlive();
  } catch (...) {
    ReportClientError(FReport, "THilfObj.Turn: ", std::current_exception());
  }
}

bool THilfObj::SendOwedKeepAlive() {
  const TBusy busy(FiBusy);
  try {
    while (FiKeepAlivesOwed > 0 && !FListPingModul.empty()) {
      --FiKeepAlivesOwed;
      if (FiKeepAliveNext >= FListPingModul.size()) FiKeepAliveNext = 0;
      TModulPingItem& item = *FListPingModul[FiKeepAliveNext++];
      const bool sends = FClientSocket && FClientSocket->Active();
      if (F_PingModulOK) F_PingModulOK(item);
      if (sends) return true;
    }
  } catch (...) {
    ReportClientError(FReport, "THilfObj.SendOwedKeepAlive: ", std::current_exception());
  }
  return false;
}

bool THilfObj::Ping(TPingState& State) {
  State = TPingState{};
  try {
    if (!FClientSocket) return false;
    State.bOK = FClientSocket->Ping(FsComputerName, HandleFromWindowHandle(FApplHandle), State.V1,
                                    State.V2, State.V3, State.V4);
  } catch (...) {
    ReportClientError(FReport, "Ping: ", std::current_exception());
    State.bOK = false;
  }
  return State.bOK;
}

void THilfObj::TimerTimeOutTimer() {
  const TBusy busy(FiBusy);
  try {
    FTimerPing->stop();
    if (FClientSocket && FClientSocket->Active()) {
      TPingState state;
      Ping(state);
      FPing = state;
      // whether or not the ping succeeded; a call that runs the tick waits for the ping only,
      // the keep-alives follow one to each later turn (or all with the timer's next round)
      if (FiCallTicks > 0) {
        FiKeepAlivesOwed = FListPingModul.size();
      } else {
        PingAllModule();
      }
      FTimerPing->setInterval(FTimings.iPingMs);
    } else if (FClientSocket) {
      FPing = TPingState{};
      if (!FsAkt_Host.empty()) {
        ConnectToHost(FsAkt_Host);
        FTimerPing->setInterval(FTimings.iRetryMs);
      }
    }
  } catch (...) {
    ReportClientError(FReport, "THilfObj.TimerTimeOutTimer: ", std::current_exception());
  }
  try {
    StartTimer(FTimerPing->interval());  // also after a failure, so the keeper never falls silent
  } catch (...) {
    ReportClientError(FReport, "THilfObj.TimerTimeOutTimer: ", std::current_exception());
  }
}

void THilfObj::PingAllModule() {
  try {
    FiKeepAlivesOwed = 0;
    // Over the items present when the pass starts; items are never removed.
    const std::size_t count = FListPingModul.size();
    for (std::size_t i = 0; i < count && i < FListPingModul.size(); ++i) {
      TModulPingItem* item = FListPingModul[i].get();
      if (F_PingModulOK) F_PingModulOK(*item);
    }
  } catch (...) {
    ReportClientError(FReport, "THilfObj.PingAllModule: ", std::current_exception());
  }
}

TModulPingItem* THilfObj::GetModulPingItem(const std::string& sRechnerName, uint32_t ApplHandle,
                                           uint8_t iModul, uint8_t iVersion) {
  try {
    for (const auto& item : FListPingModul)
      if (item->sRechnerName == sRechnerName && item->ApplHandle == ApplHandle &&
          item->iModul == iModul && item->iVersion == iVersion)
        return item.get();
  } catch (...) {
    ReportClientError(FReport, "THilfObj.GetModulPingItem: ", std::current_exception());
  }
  return nullptr;
}

TModulPingItem* THilfObj::AddModulPingItem(const std::string& sRechnerName, uint32_t ApplHandle,
                                           uint8_t iModul, uint8_t iVersion) {
  try {
    const std::string name = Utf8Left(sRechnerName, MaxHostLength);
    if (TModulPingItem* item = GetModulPingItem(name, ApplHandle, iModul, iVersion)) return item;
    auto item = std::make_unique<TModulPingItem>();
    item->sRechnerName = name;
    item->ApplHandle = ApplHandle;
    item->iModul = iModul;
    item->iVersion = iVersion;
    TModulPingItem* added = item.get();
    FListPingModul.push_back(std::move(item));
    if (F_PingModulOK) F_PingModulOK(*added);
    return added;
  } catch (...) {
    ReportClientError(FReport, "THilfObj.AddModulPingItem: ", std::current_exception());
    return nullptr;
  }
}

bool THilfObj::ConnectToHost(const std::string& Host) {
  const TBusy busy(FiBusy);
  try {
    FsAkt_Host = Utf8Left(Host, MaxHostLength);
    if (!FClientSocket) throw std::runtime_error("FClientSocket = nil");
    if (FClientSocket->Active()) FClientSocket->Stop();
    // The last ping was of the connection that goes now: until the new one answers, nothing
    // says it is up (a host that does not answer at all keeps the wait for its full time).
    FPing = TPingState{};
    std::string host = FsAkt_Host;
    if (auto at = host.find("\\\\"); at != std::string::npos) host.erase(at, 2);
    FClientSocket->SetHost(host);
    if (FReport) FReport("Versuche zu verbinden mit:  " + FsAkt_Host, false);

    // Armed before Start: a connect to an IP literal can signal before the wait begins.
    TIdleObj wait(FTimings.iConnectMs);
    FConnectWaits.push_back(&wait);
    struct TUnregister {
      std::vector<TIdleObj*>& Waits;
      TIdleObj* Wait;
      ~TUnregister() { std::erase(Waits, Wait); }
    } unregister{FConnectWaits, &wait};
    wait.Arm();
    FClientSocket->Start();
    if (FClientSocket->Active()) wait.StopIdle();
    wait.StartIdle();  // a refused connection does not end it early
    FAttemptEnd = Now();
    FbAttempted = true;

    StartTimer(KeeperKickMs);
    if (FClientSocket && FClientSocket->Active()) TimerTimeOutTimer();
    return true;
  } catch (...) {
    ReportClientError(FReport, "ConnectToHost: ", std::current_exception());
    return false;
  }
}
