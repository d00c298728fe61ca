#pragma once
// The service object of juxAdmin: owns the register, the socket server and the one-minute
// time-out timer, and offers the request handlers, which it hands to its socket server's
// dispatcher as an IRequestHandler.
//
// Threads (see platform/daemon/Daemon.h): ServiceCreate, the timer and ServiceDestroy run in the
// main thread; ServiceStart, the dispatcher and ServiceStop in the service thread. The register
// is reached only through its lock (LockRegister), which the dispatcher holds for each handler
// call, and TimerTimeOutTimer, ServiceStart, ServiceStop and ServiceDestroy for their whole run,
// so a request never overlaps the time-out check. The handlers run inside the caller's access.
//
// Failures: the handlers only name themselves (TReportScope); their guard is the caller's: the
// dispatcher's around each handler, or that of the operations below that take the lock
// themselves. A failure of a handler is reported as "TjuxA.<handler>: <message>". The register's
// operations catch their own failures (reported as "TRechnerModulContainer.<operation>: ...") and
// give false; the workstation data and the time-out check, which are the service's own, leave
// theirs to the handler. Either way the request is answered with an empty payload and result 2 (a
// ping with 1 and, when only the register failed, the version, as always).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/core/JuxDateTime.h"
#include "platform/daemon/Daemon.h"
#include "platform/system/TcpSockets.h"
#include "protocol/wire/SocketDataObjGlob.h"
#include "service/Locked.h"
#include "service/RequestHandler.h"

class QTimer;
class TSocketServerJUX;
struct TSocketServerLimits;

inline constexpr const char* juxAServiceName = "juxA";
inline constexpr const char* juxADisplayName = "juxAdmin";
inline constexpr const char* juxADescription =
    "This service performs administration functions for Tamrokin.";
inline constexpr std::chrono::milliseconds juxATimeOutInterval{60000};
// Replies waiting to be sent: on one connection, and on all connections together.
inline constexpr int64_t juxAReplyCapPerConnection = 64LL * 1024 * 1024;
inline constexpr int64_t juxAReplyBudget = 256LL * 1024 * 1024;
// Connections from one address: a terminal server may have hundreds of sessions behind one.
inline constexpr int juxAMaxConnectionsPerAddress = 1000;
// A request whose first byte has come must be complete within this.
inline constexpr std::chrono::milliseconds juxAFrameTimeout{30000};

struct TjuxAOptions {
  std::optional<uint16_t> Port;  // none: GetSocketPort()
  std::chrono::milliseconds TimerInterval = juxATimeOutInterval;
  // After how long without a sign of life an entry is stale.
  std::chrono::milliseconds StaleAfter{60000};
  // Address to listen on; empty: every address.
  std::string ListenAddress;
  // Bytes of replies waiting on one connection, and on all connections together, above which
  // connections that do not read are reset.
  int64_t ReplyCapPerConnection = juxAReplyCapPerConnection;
  int64_t ReplyBudget = juxAReplyBudget;
  int MaxConnectionsPerAddress = juxAMaxConnectionsPerAddress;
  std::chrono::milliseconds FrameTimeout = juxAFrameTimeout;
  // Connections open at once in all; 0: what the open-descriptor limit leaves room for.
  int MaxConnections = 0;
  // How long a connection that is done (its client ended its sending, its stream broke) may
  // acknowledge nothing of the replies on their way to it before it is reset.
  std::chrono::milliseconds ReplyStallTimeout{5000};
  // How long a client may acknowledge nothing of the replies on their way to it before it is
  // taken for one that does not read (and may be reset when a cap needs what it holds).
  std::chrono::milliseconds NotReadingTimeout{60000};
  // How long the peer's system of a connection with replies on their way may answer nothing at
  // all before the connection is taken for vanished and reset.
  std::chrono::milliseconds PeerSilenceTimeout{180000};
  // How soon a silent peer between requests is probed and given up.
  TKeepAliveTimes KeepAlive{60, 10, 6};
  // At the stop: how long replies already made may take to reach clients that make progress.
  std::chrono::milliseconds StopGrace{1000};
  // Settings that did not hold and fell back to their default, one German line each, naming the
  // variable ("JUX_ADMIN_STALE_MS \"abc\" ungültig, es gilt 60000").
  std::vector<std::string> Fallbacks;
  // Why the settings allow no start (a port that is none, an address that is not this
  // computer's), naming the variable and its value; empty when they do.
  std::string Refusal;
};

// The options a site sets in the service's environment; an empty variable counts as unset.
// JUX_ADMIN_STALE_MS (stale after, in milliseconds, 1 to 86,400,000),
// JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS (1 to 100,000) and JUX_ADMIN_FRAME_TIMEOUT_MS (100 to
// 3,600,000): a value that does not fit is reported and the default kept; so is a
// JUX_ADMIN_REPLY_KEY that is no key (the wire codec reports it). Each such one is also in
// Fallbacks. JUX_ADMIN_PORT (1 to 65535) and JUX_ADMIN_LISTEN_ADDRESS (see ListenAddress.h) fail
// closed: a value that is no port, or no address of this computer, is the options' Refusal, and
// the service does not start.
TjuxAOptions juxAOptionsFromEnvironment();

// What the socket server is given of the options.
TSocketServerLimits juxASocketServerLimits(const TjuxAOptions& Options);

class TjuxA : public TDaemonService, public IRequestHandler {
 public:
  explicit TjuxA(const TJuxClock& Clock = SystemClock(), TjuxAOptions Options = {});
  // Options read by ReadSettings, when the program runs as the service (juxAOptionsFromEnvironment
  // looks a host name up: not for --help or --install).
  TjuxA(const TJuxClock& Clock, std::function<TjuxAOptions()> Settings);
  ~TjuxA() override;
  TjuxA(const TjuxA&) = delete;
  TjuxA& operator=(const TjuxA&) = delete;

  // --- the service framework's events ---
  std::string ServiceName() const override { return juxAServiceName; }
  std::string DisplayName() const override { return juxADisplayName; }
  void ServiceInstall(TDaemonUnit& Unit) const override;
  // The options from the settings reader given, if any.
  void ReadSettings() override;
  // Timer (running from here on), settings "juxAdmin", register, socket server (logs the port
  // line), clear. Also raises the open-descriptor limit as far as allowed (a failure is logged).
  // Options with a Refusal create nothing: it is logged and is the failure reason.
  bool ServiceCreate() override;
  // Starts the socket server in the calling thread and logs "Dienst gestartet."; false, without
  // that line, when the socket cannot listen.
  bool ServiceStart() override;
  // Stops the socket server and logs "Dienst gestoppt."; the register stays.
  bool ServiceStop() override;
  // Frees timer, socket server and register, in this order; then the settings.
  void ServiceDestroy() override;
  // Why the create or start failed: the options' refusal, the socket's reason (naming the port),
  // else where the log is that holds it.
  std::string FailureReason() const override { return FFailure; }
  // The options' settings that fell back to their default.
  std::vector<std::string> Notices() const override { return FOptions.Fallbacks; }

  // --- request handlers: inside the caller's access and under the caller's guard ---
  // Refreshes the sign of life of a registered workstation only; gives the service's file
  // version. Result 1.
  THandlerReply<TPingReply> GotPing(const TjuxARegisterAccess& Register,
                                    const TPingRequest& Request) override;
  THandlerReply<TPingModulIsOkReply> GetPingModulIsOK(
      const TjuxARegisterAccess& Register, const TPingModulIsOkRequest& Request) override;
  THandlerReply<TMeldeRechnerReply> MeldeRechnerAn(const TjuxARegisterAccess& Register,
                                                   const TMeldeRechnerRequest& Request) override;
  THandlerReply<TMeldeRechnerReply> MeldeRechnerAb(const TjuxARegisterAccess& Register,
                                                   const TMeldeRechnerRequest& Request) override;
  THandlerReply<TGetDataFromRechnerReply> GetDataFromRechner(
      const TjuxARegisterAccess& Register, const TGetDataFromRechnerRequest& Request) override;
  THandlerReply<TGetDataFromModulReply> GetDataFromModul(
      const TjuxARegisterAccess& Register, const TGetDataFromModulRequest& Request) override;
  THandlerReply<TMeldeModulAnReply> MeldeModulAn(const TjuxARegisterAccess& Register,
                                                 const TMeldeModulAnRequest& Request) override;
  THandlerReply<TMeldeModulAbReply> MeldeModulAb(const TjuxARegisterAccess& Register,
                                                 const TMeldeModulAbRequest& Request) override;
  THandlerReply<TGetListeRechnerReply> GetListeRechner(
      const TjuxARegisterAccess& Register, const TGetListeRechnerRequest& Request) override;
  // The workstation list for a caller outside the dispatcher: takes the register lock and is its
  // own guard.
  bool GetListeRechner(std::string& sListeRechner);
  // The register's change counters of its lists (see TRechnerModulContainer).
  uint64_t RechnerListGeneration(const TjuxARegisterAccess& Register) const override;
  uint64_t ModulListGeneration(const TjuxARegisterAccess& Register) const override;

  // --- other operations (clear, the check and the timer take the register lock themselves) ---
  bool clear();
  bool CheckTimerOutForRechnerPingTime();
  // The timer's handler: disables the timer, runs the check, enables it again even on failure.
  void TimerTimeOutTimer();
  // File version of the running program (all 0 when it has none).
  void GetServiceVersion(uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4);

  TjuxARegisterAccess LockRegister() override { return FRegister.Lock(); }
  QTimer* TimerTimeOut() const { return FTimerTimeOut.get(); }
  TSocketServerJUX* SocketServer() const { return FServer.get(); }

 private:
  bool CheckTimerOutForRechnerPingTime(const TjuxARegisterAccess& Register);

  const TJuxClock& FClock;
  TjuxAOptions FOptions;
  std::function<TjuxAOptions()> FSettings;
  TLocked<TjuxARegister> FRegister;
  std::unique_ptr<QTimer> FTimerTimeOut;
  std::unique_ptr<TSocketServerJUX> FServer;
  bool FSelfRegInitDone = false;
  std::string FFailure;
  std::once_flag FVersionOnce;
  uint32_t FVersion[4] = {0, 0, 0, 0};
};
