#pragma once
// The client end of the wire protocol: the library's one connection to the service, the
// synchronous requests on it, the host probe, and the texts of socket errors.
//
// Everything runs on the thread that created the client; a request waits in a nested event
// loop, so timers and other events of that thread (a keeper tick, another request) run inside
// it. Replies find their request by id, whatever their order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/TBStatusBar.h"
#include "client/socket/ClientCallbacks.h"
#include "client/socket/ClientTimings.h"
#include "protocol/wire/SocketBaseJUX.h"
#include "protocol/wire/SocketDataObjGlob.h"

class QObject;
class TIdleObj;
class TReplyChannel;
class TSocketDataObj;
struct TFrameView;

// What the client tells the connection keeper (THilfObj).
class TClientKeeperLink {
 public:
  virtual ~TClientKeeperLink() = default;
  // The connection is up: ends the keeper's connect wait.
  virtual void Connected() = 0;
  // A socket error or a closed connection: the last ping no longer holds.
  virtual void ClearPingResult() = 0;
  // A socket error hit an established connection: no more ticks until the next connect.
  virtual void StopPingTimer() = 0;
  // The host named in "Verbunden mit:  %s".
  virtual std::string CurrentHost() const = 0;
};

class TSocketClientJUX : public TSocketBaseJUX {
 public:
  // HilfsObj may be null (no keeper to tell). Host: the standard host; port: GetSocketPort.
  explicit TSocketClientJUX(TClientKeeperLink* HilfsObj, const TClientTimings& Timings = {});
  ~TSocketClientJUX() override;
  TSocketClientJUX(const TSocketClientJUX&) = delete;
  TSocketClientJUX& operator=(const TSocketClientJUX&) = delete;

  // Stops an active connection, then connects asynchronously (Active once it is up).
  void Start();
  // Active: calls FCB_Stop, reports "Verbindung wird beendet.", closes. A connection still
  // being made is dropped silently.
  void Stop();
  // The connection is up.
  bool Active() const override;
  // For a host without an event loop: lets the connection's socket handle what it holds now (a
  // reply, a close by the peer, an error), with the handlers an event loop would have run, so a
  // close is noticed by the call that looks. Does nothing while a request of this client waits
  // (its loop looks at the socket) or when the socket holds nothing.
  void LookAtConnection();

  // Host without the UNC backslashes; setting one closes an open connection first.
  const std::string& Host() const { return FHost; }
  void SetHost(const std::string& Host);
  int32_t Port() const { return FPort; }

  TCB_Report FCB_Report;
  TNotifyEvent FCB_Start;
  TNotifyEvent FCB_Stop;

  // --- requests: true when the reply's result byte is seOK; false when not connected, on
  // time-out, on a closed connection. Outputs are left alone when not connected, else set from
  // the reply (0 or empty without one).
  bool MeldeRechner(const std::string& sRechnerName, int64_t ApplHandle, bool bAnmelden);
  bool MeldeModulAn(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                    uint8_t iVersion, bool bDoStartAndRegister);
  bool MeldeModulAb(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                    uint8_t iVersion);
  bool PingModulIsOk(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                     uint8_t iVersion);
  // Not nested: a ping while another waits returns false at once. A failed ping stops the
  // connection; a successful one calls FCB_Start.
  bool Ping(const std::string& sRechnerName, int64_t ApplHandle, uint32_t& V1, uint32_t& V2,
            uint32_t& V3, uint32_t& V4);
  // dtAnmeldeZeit and dtTimeOut are set to 0 first; sModulListe: 18-byte records.
  bool GetDataFromRechner(const std::string& sRechnerName, int64_t ApplHandle,
                          TDateTime& dtAnmeldeZeit, TDateTime& dtTimeOut, std::string& sModulListe);
  bool GetDataFromModul(const std::string& sModulName, uint8_t iVersion, int32_t& iAnzahlVerwendet,
                        std::string& sListeRechner, std::string& sListeAnmeldezeiten);
  // bReplied: a reply came (an empty register and a failed request differ only in this).
  bool GetListeAngemeldeteteRechner(std::string& sListeRechner, bool* bReplied = nullptr);

  // The host probe. sRechnerListeVorgabe: zero-terminated host names, one a line; receives the
  // hosts where a service accepted a connection, each followed by CR LF, zero-terminated, never
  // longer than the text passed in (whole lines are left out to stay within it); the empty text
  // when none answered. A nested call while one runs returns at once.
  void SelectByDienst(char* sRechnerListeVorgabe, const TStBarInit& CB_StBarInit,
                      const TStBarProgress& CB_StBarProgress, const TStBarDone& CB_StBarDone);

  // Removes hObj from the outstanding requests and frees it; reports when it is not there.
  void DeleteFromList(TSocketDataObj* hObj);

  // "<code>" followed, for the codes of the WinSock table, by its text.
  static std::string TranslateErrorCode(int32_t Code);
  // The WinSock number of a QAbstractSocket::SocketError (given as int to keep Qt out of this
  // header). QtErrorText tells a network that is unreachable (10051) from one that is down.
  static int32_t WinSockErrorCode(int QtSocketError, const std::string& QtErrorText = {});

  bool PingIsUp() const { return FbPingIsUp; }
  bool SelectRunning() const { return FbSelectRunning; }
  std::size_t OutstandingCount() const { return FSocketDataObjList.size(); }
  // Replies that matched no outstanding request and were dropped.
  uint64_t DroppedReplies() const { return FDroppedReplies; }
  const TClientTimings& Timings() const { return FTimings; }

 private:
  struct TListGuard;

  void ConnectMainSignals();
  // Events of the connection.
  void ClientSocket1Connect();
  void ClientSocket1DisConnect();
  void ClientSocket1Error(int QtSocketError);
  // OnRead of the connection and of each probe connection: the replies find their request.
  void ClientSocket1Read(TReplyChannel& Channel);
  // Events of a probe connection of SelectByDienst; each ends the probe's wait.
  void ClientSocketPingAlleConnect_FR(TReplyChannel& Probe, TIdleObj& Wait);
  void ClientSocketPingAlleDisconnect_FR(TReplyChannel& Probe, TIdleObj& Wait);
  void ClientSocketPingAlleError_FR(TIdleObj& Wait);
  void OnProtocolError(TReplyChannel& Channel, const std::string& Fault);
  void StopConnection(bool bDeferCallbacks);
  void AbortQuietly(TReplyChannel& Channel);
  void AbandonOutstanding(const TReplyChannel& Channel);
  // Runs Fn later on this thread, from the event loop (never inside a socket handler).
  void Defer(std::function<void()> Fn);

  TSocketDataObj* NewRequest(TReplyChannel& Channel, TSockMessID iCMD);
  TSocketDataObj* FindOutstanding(const TReplyChannel& Channel, uint32_t Token) const;
  bool RunRequest(const char* Method, const TRequest& Request, const char* Where,
                  const char* SendErrorText,
                  const std::function<void(const TSocketDataObj&)>& TakeOutputs);

  bool ProbeHost(const std::string& Line, TIdleObj& Wait);
  void ProbePing(TReplyChannel& Probe);

  TClientKeeperLink* FHilfsObj;
  TClientTimings FTimings;
  std::unique_ptr<QObject> FContext;
  std::unique_ptr<TReplyChannel> FMain;
  std::vector<std::unique_ptr<TSocketDataObj>> FSocketDataObjList;
  std::string FHost;
  int32_t FPort = 0;
  int FiStopping = 0;
  bool FbPingIsUp = false;
  bool FbSelectRunning = false;
  bool FbPingAllError_FR = false;
  std::string FsFaultReportedFor;  // host whose protocol fault was reported last
  uint64_t FDroppedReplies = 0;
};
