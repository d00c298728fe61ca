#pragma once
// What the admin program asks of the client library, one method per export it uses (MeldeRechner
// logs on or off). The real run-time binding is TJUXClientLibrary (JUXClientLibrary.h); tests
// and views put a fake in its place (JUXClientIFC.h). Implementations never throw: a missing
// library or export, or a failure, gives the neutral result the method names.

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/TBStatusBar.h"

// The library's callback functions, as its public header declares them (a second declaration of
// the same type; a header that drifts apart fails to compile where both meet): the object first.
using TCB_ReportFn = void (*)(void* Self, const char* Text, uint8_t bError);
using TNotifyEventFn = void (*)(void* Self, void* Sender);

// A callback that crosses the library boundary: the function and the object it is called on.
template <typename TFn>
struct TMethodPointer {
  TFn Code = nullptr;
  void* Data = nullptr;
};
// The report callback: a line of text and whether it is an error.
using TCB_Report = TMethodPointer<TCB_ReportFn>;
// Start and stop: the library's client object as sender.
using TNotifyEvent = TMethodPointer<TNotifyEventFn>;

class IJUXClient {
 public:
  virtual ~IJUXClient() = default;

  // The service's file version from the last ping; the result is that ping's success. Missing
  // library or export: false, V1 to V4 as the caller left them.
  virtual bool GetAdminVers(uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4) = 0;
  // The default host, "" when missing.
  virtual std::string GetStandardHost() = 0;
  virtual bool ConnectToHost(const std::string& Host) = 0;
  virtual void DisConnectFromHost() = 0;
  virtual void StopTimerPing() = 0;
  // Whether the connection answered the last ping.
  virtual bool GetPingBase() = 0;
  // The workstations using a module: their list (lines up to the first zero byte) and the whole
  // log-on time buffer (8 bytes a line, zero bytes included). Missing: false, count 0, both empty.
  virtual bool GetDataFromModul(const std::string& sModulName, uint8_t iVersion,
                                int32_t& iAnzahlVerwendet, std::string& sListeRechner,
                                std::string& sListeAnmeldezeiten) = 0;
  // A workstation's running modules: whole 18-byte records. Missing: false, the list empty, the
  // date-times as the caller left them.
  virtual bool GetDataFromRechner(const std::string& sRechnerName, uint32_t ApplHandle,
                                  double& dtAnmeldeZeit, double& dtTimeOut,
                                  std::string& sModulListe) = 0;
  virtual bool GetListeAngemeldeteteRechner(std::string& sListeRechner) = 0;
  virtual bool MeldeModulAn(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                            uint8_t iVersion, bool bDoStartAndRegister) = 0;
  virtual bool MeldeModulAb(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                            uint8_t iVersion) = 0;
  // The library keeps the callbacks and calls them later.
  virtual void MeldeFuncsAn(TCB_Report Report, TNotifyEvent Start, TNotifyEvent Stop) = 0;
  // Probes the hosts of Liste for the service and leaves those that answered; the callbacks
  // report the progress during the call. Missing: Liste stays as it was.
  virtual void SelectByDienst(std::vector<std::string>& Liste, TStBarInit Init,
                              TStBarProgress Progress, TStBarDone Done) = 0;
  // Logs the workstation on (bAnmelden) or off.
  virtual bool MeldeRechner(const std::string& sRechnerName, uint32_t ApplHandle,
                            bool bAnmelden) = 0;
  // The host of the current connection, "" when missing.
  virtual std::string GetAktHost() = 0;
  // Unloads the library if it is loaded.
  virtual void FreeLibraryClientK() = 0;
  // Whether the library is loaded now, so that a call reaches it without trying to load it (and
  // telling the user once more when it cannot). A binding that loads nothing answers true.
  virtual bool Loaded() const { return true; }
};
