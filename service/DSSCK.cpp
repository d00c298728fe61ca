#include "service/DSSCK.h"

#include <QTimer>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "base/core/SelfRegistry.h"
#include "base/core/SysInfo.h"
#include "base/core/cadinterface.h"
#include "platform/sink/ErrorSink.h"
#include "platform/system/OpenFileLimit.h"
#include "platform/system/ProgramPath.h"
#include "protocol/hostconfig/HostConfig.h"
#include "service/Guarded.h"
#include "service/ListenAddress.h"
#include "service/RechnerModulContainer.h"
#include "service/ServiceLog.h"
#include "service/SocketServerJUX.h"

namespace {

TSocketErrorCode ResultOf(bool Ok) {
  return Ok ? seOK : seNotOK;
}

// The register behind the caller's access; there is none before ServiceCreate and after
// ServiceDestroy.
TRechnerModulContainer& RMC(const TjuxARegisterAccess& Register) {
  if (!Register->RMC) throw std::logic_error("kein Register (ServiceCreate ist nicht gelaufen)");
  return *Register->RMC;
}

// Logged under the reading's name, as ever, and kept for the operator's standard error.
void FellBack(TjuxAOptions& Options, std::string Note) {
  ShowMessagePChar(("juxAOptionsFromEnvironment: " + Note).c_str());
  Options.Fallbacks.push_back(std::move(Note));
}

// An integer setting from Min to Max: its value, or nothing when it is unset or empty, or does not
// fit (then it falls back to Default, and says so).
std::optional<int32_t> IntSetting(TjuxAOptions& Options, const char* Name, int32_t Min, int32_t Max,
                                  int64_t Default) {
  const char* value = std::getenv(Name);
  if (!value || !*value) return std::nullopt;
  int32_t n = 0;
  if (TryStrToInt(value, n) && n >= Min && n <= Max) return n;
  FellBack(Options,
           std::string(Name) + " \"" + value + "\" ungültig, es gilt " + std::to_string(Default));
  return std::nullopt;
}

void Refuse(TjuxAOptions& Options, const std::string& Why) {
  Options.Refusal += (Options.Refusal.empty() ? "" : "; ") + Why;
}

}  // namespace

TjuxAOptions juxAOptionsFromEnvironment() {
  TjuxAOptions options;
  // The library falls back to 8585 on a port that is none; a service doing so would run where
  // nobody looks for it.
  if (const TSocketPortSetting port = ReadSocketPortSetting();
      port.Kind == TSocketPortSetting::Valid)
    options.Port = static_cast<uint16_t>(port.Number);
  else if (port.Kind == TSocketPortSetting::Unset)
    options.Port = static_cast<uint16_t>(DefaultSocketPort);
  else
    Refuse(options, "JUX_ADMIN_PORT \"" + port.Text + "\" ist keine Portnummer von 1 bis 65535");
  if (const auto ms = IntSetting(options, "JUX_ADMIN_STALE_MS", 1, 86400000, 60000))
    options.StaleAfter = std::chrono::milliseconds(*ms);
  if (const char* address = std::getenv(ListenAddressVariable); address && *address) {
    TListenAddress listen = ListenAddressFromSetting(address);
    if (listen.Refusal.empty())
      options.ListenAddress = std::move(listen.Address);
    else
      Refuse(options, listen.Refusal);
  }
  if (const auto ms =
          IntSetting(options, "JUX_ADMIN_FRAME_TIMEOUT_MS", 100, 3600000, juxAFrameTimeout.count()))
    options.FrameTimeout = std::chrono::milliseconds(*ms);
  // read now, so that a key that is none is reported with the other settings (the codec logs it)
  ReplyKey();
  if (std::string fault = ReplyKeySettingFault(std::getenv(ReplyKeyVariable)); !fault.empty())
    options.Fallbacks.push_back(std::move(fault));
  if (const auto n = IntSetting(options, "JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS", 1, 100000,
                                juxAMaxConnectionsPerAddress))
    options.MaxConnectionsPerAddress = *n;
  return options;
}

TSocketServerLimits juxASocketServerLimits(const TjuxAOptions& Options) {
  return {.ReplyCapPerConnection = Options.ReplyCapPerConnection,
          .ReplyBudget = Options.ReplyBudget,
          .MaxConnectionsPerAddress = Options.MaxConnectionsPerAddress,
          .FrameTimeout = Options.FrameTimeout,
          .MaxConnections = Options.MaxConnections,
          .StallTimeout = Options.ReplyStallTimeout,
          .StopGrace = Options.StopGrace,
          .NotReadingTimeout = Options.NotReadingTimeout,
          .PeerSilenceTimeout = Options.PeerSilenceTimeout,
          .KeepAlive = Options.KeepAlive};
}

TjuxA::TjuxA(const TJuxClock& Clock, TjuxAOptions Options)
    : FClock(Clock), FOptions(std::move(Options)) {}

TjuxA::TjuxA(const TJuxClock& Clock, std::function<TjuxAOptions()> Settings)
    : FClock(Clock), FSettings(std::move(Settings)) {}

void TjuxA::ReadSettings() {
  if (FSettings) FOptions = FSettings();
}

TjuxA::~TjuxA() {
  ServiceDestroy();
}

void TjuxA::ServiceInstall(TDaemonUnit& Unit) const {
  Unit.Description = juxADescription;
  // The service runs as a dynamic user on a read-only system: it writes only the folders systemd
  // creates for it, the log below /var/log and its own settings (SelfRegInit, SelfRegDone) below
  // /var/lib. The machine's settings stay readable where they are.
  Unit.Environment.push_back("JUX_ADMIN_LOG_DIR=/var/log/juxAdmin");
  Unit.Environment.push_back("JUX_REGISTRY_USER=/var/lib/juxAdmin/registry.sqlite3");
  Unit.LogsDirectory = "juxAdmin";
  Unit.StateDirectory = "juxAdmin";
  Unit.LimitNOFILE = "65536";  // one descriptor per client connection
  // What the budgets let it hold: replies and requests of all connections 256 MiB, the register
  // at its caps and its two shared lists some 100 MB, each of up to 65,536 connections a few KB
  // of its own; above that something is wrong, and the service is stopped (and restarted).
  Unit.MemoryMax = "1G";
  // its two threads and the few Qt starts
  Unit.TasksMax = "16";
}

namespace {

std::string SeeTheLog() {
  return "Näheres im Protokoll " + ServiceLogFileName();
}

}  // namespace

bool TjuxA::ServiceCreate() {
  FFailure.clear();
  // settings that would have it listen elsewhere than asked: nothing is made
  if (!FOptions.Refusal.empty()) {
    ShowMessagePChar(("TjuxA.ServiceCreate: " + FOptions.Refusal).c_str());
    FFailure = FOptions.Refusal;
    return false;
  }
  const bool created = Guarded("TjuxA.ServiceCreate", [&] {
    // every client connection is a descriptor; without room for them the service stays up but
    // turns clients away
    if (const std::string failed = RaiseOpenFileLimit(); !failed.empty())
      ShowMessagePChar(("TjuxA.ServiceCreate: " + failed).c_str());
    // the timer runs from creation on, started or not
    FTimerTimeOut = std::make_unique<QTimer>();
    FTimerTimeOut->setInterval(FOptions.TimerInterval);
    QObject::connect(FTimerTimeOut.get(), &QTimer::timeout, FTimerTimeOut.get(),
                     [this] { TimerTimeOutTimer(); });
    FTimerTimeOut->start();
    SelfRegInit("juxAdmin");
    FSelfRegInitDone = true;
    LockRegister()->RMC = std::make_unique<TRechnerModulContainer>(FClock, FOptions.StaleAfter);
    FServer = std::make_unique<TSocketServerJUX>(*this, FOptions.Port, FOptions.ListenAddress,
                                                 juxASocketServerLimits(FOptions));
    // the version file is read here, not under the register lock of the first ping
    uint32_t version[4];
    GetServiceVersion(version[0], version[1], version[2], version[3]);
    return clear();
  });
  if (!created) FFailure = SeeTheLog();
  return created;
}

bool TjuxA::ServiceStart() {
  const auto lock = LockRegister();
  FFailure.clear();
  const bool started = Guarded("TjuxA.ServiceStart", [&] {
    // a socket that cannot listen is a failed start, not a deaf service
    if (!FServer || !FServer->Start()) {
      if (FServer) FFailure = FServer->StartFailure();
      return false;
    }
    ReportToFile("Dienst gestartet.");
    return true;
  });
  if (!started && FFailure.empty()) FFailure = SeeTheLog();
  return started;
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
  // the event loop that writes the log's batches may already have ended
  FlushServiceLog();
}

THandlerReply<TPingReply> TjuxA::GotPing(const TjuxARegisterAccess& Register,
                                         const TPingRequest& Request) {
  TReportScope scope("TjuxA.GotPing");
  // AddRechner refreshes the first matching workstation; an unknown one is not registered
  TRechnerModulContainer& reg = RMC(Register);
  if (reg.HasRechner(Request.sRechnerName, Request.ApplHandle))
    reg.AddRechner(Request.sRechnerName, Request.ApplHandle);
  THandlerReply<TPingReply> out{seOK, {}};
  GetServiceVersion(out.Reply.V1, out.Reply.V2, out.Reply.V3, out.Reply.V4);
  return out;
}

THandlerReply<TPingModulIsOkReply> TjuxA::GetPingModulIsOK(const TjuxARegisterAccess& Register,
                                                           const TPingModulIsOkRequest& Request) {
  TReportScope scope("TjuxA.GetPingModulIsOK");
  return {ResultOf(RMC(Register).CanStartModul(Request.sRechnerName, Request.ApplHandle,
                                               Request.iModul, Request.iVersion, false)),
          {}};
}

THandlerReply<TMeldeRechnerReply> TjuxA::MeldeRechnerAn(const TjuxARegisterAccess& Register,
                                                        const TMeldeRechnerRequest& Request) {
  TReportScope scope("TjuxA.MeldeRechnerAn");
  return {ResultOf(RMC(Register).AddRechner(Request.sRechnerName, Request.ApplHandle)), {}};
}

THandlerReply<TMeldeRechnerReply> TjuxA::MeldeRechnerAb(const TjuxARegisterAccess& Register,
                                                        const TMeldeRechnerRequest& Request) {
  TReportScope scope("TjuxA.MeldeRechnerAb");
  return {ResultOf(RMC(Register).MeldeRechnerAb(Request.sRechnerName, Request.ApplHandle)), {}};
}

THandlerReply<TGetDataFromRechnerReply> TjuxA::GetDataFromRechner(
    const TjuxARegisterAccess& Register, const TGetDataFromRechnerRequest& Request) {
  TReportScope scope("TjuxA.GetDataFromRechner");
  THandlerReply<TGetDataFromRechnerReply> out;
  TGetDataFromRechnerReply& r = out.Reply;
  out.iError = ResultOf(RMC(Register).GetDataFromRechner(
      Request.sRechnerName, Request.ApplHandle, r.dtAnmeldeZeit, r.dtTimeOut, r.sListeModule));
  return out;
}

THandlerReply<TGetDataFromModulReply> TjuxA::GetDataFromModul(
    const TjuxARegisterAccess& Register, const TGetDataFromModulRequest& Request) {
  TReportScope scope("TjuxA.GetDataFromModul");
  THandlerReply<TGetDataFromModulReply> out;
  TGetDataFromModulReply& r = out.Reply;
  out.iError = ResultOf(RMC(Register).GetDataFromModul(Request.sModulKuerzel, Request.iVersion,
                                                       r.iAnzahlVerwendet, r.sListeRechner,
                                                       r.sListeAnmeldeZeiten));
  return out;
}

THandlerReply<TMeldeModulAnReply> TjuxA::MeldeModulAn(const TjuxARegisterAccess& Register,
                                                      const TMeldeModulAnRequest& Request) {
  TReportScope scope("TjuxA.MeldeModulAn");
  return {
      ResultOf(RMC(Register).CanStartModul(Request.sRechnerName, Request.ApplHandle, Request.iModul,
                                           Request.iVersion, Request.bDoStartAndRegister)),
      {}};
}

THandlerReply<TMeldeModulAbReply> TjuxA::MeldeModulAb(const TjuxARegisterAccess& Register,
                                                      const TMeldeModulAbRequest& Request) {
  TReportScope scope("TjuxA.MeldeModulAb");
  return {ResultOf(RMC(Register).MeldeModulAb(Request.sRechnerName, Request.ApplHandle,
                                              Request.iModul, Request.iVersion)),
          {}};
}

THandlerReply<TGetListeRechnerReply> TjuxA::GetListeRechner(const TjuxARegisterAccess& Register,
                                                            const TGetListeRechnerRequest&) {
  TReportScope scope("TjuxA.GetListeRechner");
  THandlerReply<TGetListeRechnerReply> out;
  out.iError = ResultOf(RMC(Register).GetListeRechner(out.Reply.sListeRechner));
  return out;
}

bool TjuxA::GetListeRechner(std::string& sListeRechner) {
  sListeRechner.clear();
  return Guarded("TjuxA.GetListeRechner", [&] {
    auto answer = GetListeRechner(LockRegister(), TGetListeRechnerRequest{});
    sListeRechner = std::move(answer.Reply.sListeRechner);
    return answer.iError == seOK;
  });
}

// Asked by the dispatcher as the first step of the list's handler, under its name.
uint64_t TjuxA::RechnerListGeneration(const TjuxARegisterAccess& Register) const {
  TReportScope scope("TjuxA.GetListeRechner");
  return RMC(Register).RechnerListGeneration();
}

uint64_t TjuxA::ModulListGeneration(const TjuxARegisterAccess& Register) const {
  TReportScope scope("TjuxA.GetDataFromModul");
  return RMC(Register).ModulListGeneration();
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

// Its own guard: the timer goes on after a failed check.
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
