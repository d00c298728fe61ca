#pragma once
// The client library's state and the C++ side of its exports. The C functions of
// libJUXkClient_32.so (apps/JUXkClient_32/exports.cpp) only convert types and call these.
//
// The state is created by the first call (StartLibrary, or any export), on the calling thread,
// which owns it from then on: calls from any other thread return false or do nothing (the first
// of them in each thread is reported). Without a Qt application object in the process the
// library creates a QCoreApplication. The library's waits are nested event loops, so that thread
// need not run an event loop of its own: where none delivers the keeper's timer and the socket's
// events, the calls that need the connection give the keeper its turn (a look at the socket, and
// the ping or reconnect its timer owes).

#include <cstdint>
#include <exception>
#include <string>

#include "base/core/JuxDateTime.h"
#include "base/core/TBStatusBar.h"
#include "client/socket/ClientCallbacks.h"
#include "client/socket/ClientTimings.h"

class THilfObj;
class TSocketClientJUX;
struct TModulPingItem;

namespace JUXClientII {

// Creates the state unless it exists: settings under "clientk", machine identity, message-box
// hook, keeper and client. True when the state exists and the calling thread owns it. Clock (the
// keeper's monotonic clock) must outlive the state.
bool StartLibrary(const TClientTimings& Timings = {}, const TJuxClock& Clock = SystemClock());
// Frees client and keeper and ends the settings. Runs when the Qt application object is
// destroyed, at process exit, or when called (not at dlclose: the library stays loaded); only on
// the owning thread (a no-op elsewhere and without state). Not to be called while an export of
// the library waits.
void EndLibrary();
bool LibraryStarted();

// The owning thread's view of the state (null without state or on another thread).
THilfObj* Keeper();
TSocketClientJUX* Client();

// Prefix and the message of E through the registered report callback (error flag true), else
// through the framework's exception report.
void ReportClientError(const std::string& Prefix, std::exception_ptr E) noexcept;
// The keeper's per-item keep-alive: Item.bOK := the client's PingModulIsOk.
void PingModulOK(TModulPingItem& Item);

// --- the exports (C strings may be null: read as empty) ---

void MeldeFuncsAn(const TCB_Report& Report, const TNotifyEvent& Start, const TNotifyEvent& Stop);
bool MeldeRechnerAn(const char* sRechnerName, uint32_t ApplHandle);
bool MeldeRechnerAb(const char* sRechnerName, uint32_t ApplHandle);
bool MeldeModulAn(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul, uint8_t iVersion,
                  bool bDoStartAndRegister);
bool MeldeModulAb(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul, uint8_t iVersion);
bool GetModulOK(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul, uint8_t iVersion);
bool ConnectToHost(const char* Host);
void DisConnectFromHost();
void StopTimerPing();
bool GetPingBase();
bool GetAdminVers(uint32_t* V1, uint32_t* V2, uint32_t* V3, uint32_t* V4);
char* GetStandardHost(char* Buffer);
char* GetAktHost(char* Buffer);
void SelectByDienst(char* sRechnerListeVorgabe, const TStBarInit& CB_StBarInit,
                    const TStBarProgress& CB_StBarProgress, const TStBarDone& CB_StBarDone);
bool GetListeAngemeldeteteRechner(char* sListeRechner);
bool GetDataFromRechner(const char* sRechnerName, uint32_t ApplHandle, double* dtAnmeldeZeit,
                        double* dtTimeOut, char* sModulListe, int32_t* iLen);
bool GetDataFromModul(const char* sModulName, uint8_t iVersion, int32_t* iAnzahlVerwendet,
                      char* sListeRechner, char* sListeAnmeldezeiten);

}  // namespace JUXClientII
