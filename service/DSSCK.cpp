#include "service/DSSCK.h"

#include <QHostAddress>
#include <QTimer>

#include <cstdlib>

#include <stdexcept>

#include "base/core/SelfRegistry.h"
#include "base/core/SysInfo.h"
#include "base/core/cadinterface.h"
#include "client/hostconfig/HostConfig.h"
#include "platform/system/ProgramPath.h"
#include "service/RechnerModulContainer.h"
#include "service/ServiceLog.h"
#include "service/SocketServerJUX.h"

namespace {

// Every handler and event: an exception is reported as "TjuxA.<Name>: " + message, result false.
template <typename F>
bool Guarded(const char* Where, F&& Body) {
  return RunReported(Where, std::forward<F>(Body), true);
}

// The register behind the caller's access; there is none before ServiceCreate and after
// ServiceDestroy.
TRechnerModulContainer& RMC(const TjuxARegisterAccess& Register) {
  if (!Register->RMC) throw std::logic_error("no register (ServiceCreate has not run)");
  return *Register->RMC;
}

}  // namespace

TjuxAOptions juxAOptionsFromEnvironment() {
  TjuxAOptions options;
  if (const char* stale = std::getenv("JUX_ADMIN_STALE_MS"); stale && *stale) {
    int32_t ms = 0;
    if (TryStrToInt(stale, ms) && ms >= 1 && ms <= 86400000)
      options.StaleAfter = std::chrono::milliseconds(ms);
    else
      ShowMessagePChar((std::string("juxAOptionsFromEnvironment: JUX_ADMIN_STALE_MS \"") + stale +
                        "\" ungültig, es gilt 60000")
                           .c_str());
  }
  if (const char* address = std::getenv("JUX_ADMIN_LISTEN_ADDRESS"); address && *address) {
    if (!QHostAddress().setAddress(QString::fromUtf8(address)))
      ShowMessagePChar((std::string("juxAOptionsFromEnvironment: JUX_ADMIN_LISTEN_ADDRESS \"") +
                        address + "\" ungültig, es gelten alle Adressen")
                           .c_str());
    else
      options.ListenAddress = address;
  }
  return options;
}

TjuxA::TjuxA(const TJuxClock& Clock, TjuxAOptions Options)
    : FClock(Clock), FOptions(std::move(Options)) {}

TjuxA::~TjuxA() {
  ServiceDestroy();
}

void TjuxA::ServiceInstall(TDaemonUnit& Unit) const {
  Unit.Description = juxADescription;
  // the unit's log folder; systemd creates it (LogsDirectory) below /var/log
  Unit.Environment.push_back("JUX_ADMIN_LOG_DIR=/var/log/juxAdmin");
  Unit.LogsDirectory = "juxAdmin";
}

bool TjuxA::ServiceCreate() {
  return Guarded("TjuxA.ServiceCreate", [&] {
    // the timer runs from creation on, started or not
    FTimerTimeOut = std::make_unique<QTimer>();
    FTimerTimeOut->setInterval(FOptions.TimerInterval);
    QObject::connect(FTimerTimeOut.get(), &QTimer::timeout, FTimerTimeOut.get(),
                     [this] { TimerTimeOutTimer(); });
    FTimerTimeOut->start();
    SelfRegInit("juxAdmin");
    FSelfRegInitDone = true;
    LockRegister()->RMC = std::make_unique<TRechnerModulContainer>(FClock, FOptions.StaleAfter);
    FServer = std::make_unique<TSocketServerJUX>(*this, FOptions.Port, FOptions.ListenAddress);
    return clear();
  });
}

bool TjuxA::ServiceStart() {
  const auto lock = LockRegister();
  return Guarded("TjuxA.ServiceStart", [&] {
    // a socket that cannot listen is a failed start, not a deaf service
    if (!FServer || !FServer->Start()) return false;
    ReportToFile("Dienst gestartet.");
    return true;
  });
}

bool TjuxA::ServiceStop() {
  const auto lock = LockRegister();
  return Guarded("TjuxA.ServiceStop", [&] {
    if (FServer) FServer->Stop();
    ReportToFile("Dienst gestoppt.");
    return true;
  });
}

void TjuxA::ServiceDestroy() {
  {
    const auto reg = LockRegister();
    Guarded("TjuxA.ServiceDestroy", [&] {
      FTimerTimeOut.reset();
      FServer.reset();
      reg->RMC.reset();
      return true;
    });
  }
  if (FSelfRegInitDone) {
    FSelfRegInitDone = false;
    SelfRegDone();
  }
}

bool TjuxA::MeldeRechnerAn(const TjuxARegisterAccess& Register, const std::string& sRechnerName,
                           int64_t ApplHandle) {
  return Guarded("TjuxA.MeldeRechnerAn",
                 [&] { return RMC(Register).AddRechner(sRechnerName, ApplHandle); });
}

bool TjuxA::MeldeRechnerAb(const TjuxARegisterAccess& Register, const std::string& sRechnerName,
                           int64_t ApplHandle) {
  return Guarded("TjuxA.MeldeRechnerAb",
                 [&] { return RMC(Register).MeldeRechnerAb(sRechnerName, ApplHandle); });
}

bool TjuxA::GotPing(const TjuxARegisterAccess& Register, const std::string& sRechnerName,
                    int64_t ApplHandle, uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4) {
  V1 = V2 = V3 = V4 = 0;
  return Guarded("TjuxA.GotPing", [&] {
    // AddRechner refreshes the first matching workstation; an unknown one is not registered
    if (RMC(Register).HasRechner(sRechnerName, ApplHandle))
      RMC(Register).AddRechner(sRechnerName, ApplHandle);
    GetServiceVersion(V1, V2, V3, V4);
    return true;
  });
}

bool TjuxA::GetPingModulIsOK(const TjuxARegisterAccess& Register, const std::string& sRechnerName,
                             int64_t ApplHandle, uint8_t iModul, uint8_t iVersion) {
  return Guarded("TjuxA.GetPingModulIsOK", [&] {
    return RMC(Register).CanStartModul(sRechnerName, ApplHandle, iModul, iVersion, false);
  });
}

bool TjuxA::MeldeModulAn(const TjuxARegisterAccess& Register, const std::string& sRechnerName,
                         int64_t ApplHandle, uint8_t iModul, uint8_t iVersion,
                         bool bDoStartAndRegister) {
  return Guarded("TjuxA.MeldeModulAn", [&] {
    return RMC(Register).CanStartModul(sRechnerName, ApplHandle, iModul, iVersion,
                                       bDoStartAndRegister);
  });
}

bool TjuxA::MeldeModulAb(const TjuxARegisterAccess& Register, const std::string& sRechnerName,
                         int64_t ApplHandle, uint8_t iModul, uint8_t iVersion) {
  return Guarded("TjuxA.MeldeModulAb", [&] {
    return RMC(Register).MeldeModulAb(sRechnerName, ApplHandle, iModul, iVersion);
  });
}

bool TjuxA::GetDataFromRechner(const TjuxARegisterAccess& Register, const std::string& sRechnerName,
                               int64_t ApplHandle, TDateTime& dtAnmeldeZeit, TDateTime& dtTimeOut,
                               std::string& sListeModule) {
  dtAnmeldeZeit = 0;
  dtTimeOut = 0;
  sListeModule.clear();
  return Guarded("TjuxA.GetDataFromRechner", [&] {
    return RMC(Register).GetDataFromRechner(sRechnerName, ApplHandle, dtAnmeldeZeit, dtTimeOut,
                                            sListeModule);
  });
}

bool TjuxA::GetDataFromModul(const TjuxARegisterAccess& Register, const std::string& sModulName,
                             uint8_t iVersion, int32_t& iAnzahlVerwendet,
                             std::string& sListeRechner, std::string& sListeAnmeldeZeiten) {
  iAnzahlVerwendet = 0;
  sListeRechner.clear();
  sListeAnmeldeZeiten.clear();
  return Guarded("TjuxA.GetDataFromModul", [&] {
    return RMC(Register).GetDataFromModul(sModulName, iVersion, iAnzahlVerwendet, sListeRechner,
                                          sListeAnmeldeZeiten);
  });
}

bool TjuxA::GetListeRechner(const TjuxARegisterAccess& Register, std::string& sListeRechner) {
  sListeRechner.clear();
  return Guarded("TjuxA.GetListeRechner",
                 [&] { return RMC(Register).GetListeRechner(sListeRechner); });
}

bool TjuxA::GetListeRechner(std::string& sListeRechner) {
  return GetListeRechner(LockRegister(), sListeRechner);
}

bool TjuxA::clear() {
  const auto reg = LockRegister();
  return Guarded("TjuxA.clear", [&] {
    RMC(reg).clear();
    return true;
  });
}

bool TjuxA::CheckTimerOutForRechnerPingTime() {
  return CheckTimerOutForRechnerPingTime(LockRegister());
}

bool TjuxA::CheckTimerOutForRechnerPingTime(const TjuxARegisterAccess& Register) {
  return Guarded("TjuxA.CheckTimerOutForRechnerPingTime", [&] {
    RMC(Register).RemoveTimedOutRechner();
    return true;
  });
}

void TjuxA::TimerTimeOutTimer() {
  const auto reg = LockRegister();
  Guarded("TjuxA.TimerTimeOutTimer", [&] {
    if (FTimerTimeOut) FTimerTimeOut->stop();
    CheckTimerOutForRechnerPingTime(reg);  // reports its own failure
    // the next check comes one interval after the end of this one
    if (FTimerTimeOut) FTimerTimeOut->start();
    return true;
  });
}

void TjuxA::GetServiceVersion(uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4) {
  // The running program's version cannot change while it runs; read the file once.
  std::call_once(FVersionOnce, [this] {
    GetFileVersionNumbers(FVersion[0], FVersion[1], FVersion[2], FVersion[3], ProgramFilePath());
  });
  V1 = FVersion[0];
  V2 = FVersion[1];
  V3 = FVersion[2];
  V4 = FVersion[3];
}
