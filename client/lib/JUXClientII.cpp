#include "client/lib/JUXClientII.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/core/MessageBox.h"
#include "base/core/SelfRegistry.h"
#include "base/core/SysInfo.h"
#include "base/core/cadinterface.h"
#include "base/parser/ParserModule.h"
#include "base/ui/CrashReporter.h"
#include "base/ui/WidgetMessageBox.h"
#include "client/lib/HilfObj.h"
#include "client/lib/OutputBuffers.h"
#include "client/socket/SocketClientJUX.h"
#include "protocol/hostconfig/HostConfig.h"
#include "protocol/wire/SocketDataObjGlob.h"

namespace JUXClientII {
namespace {

struct TLibraryState {
  TCB_Report Report;  // also kept apart from the client, for the library's own reports
  int32_t iStep = 0;  // log-on step of MeldeRechnerAn, named in its report
  std::unique_ptr<THilfObj> Keeper;
  std::unique_ptr<TSocketClientJUX> Client;
};

std::mutex gStartMutex;
std::atomic<TLibraryState*> gState{nullptr};
// Read by every thread; the state itself only by the owner.
std::atomic<std::thread::id> gOwner{};
bool gAtExitRegistered = false;

// Message box of the library: a widget box only on the application's thread (a QMessageBox
// elsewhere would crash), else stderr.
void LibraryMessageBox(const QString& Text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) {
    WidgetMessageBox(Text);
    return;
  }
  std::fprintf(stderr, "%s\n", Text.toUtf8().constData());
  std::fflush(stderr);
}

void EndLibraryHook() {
  EndLibrary();
}

std::string Str(const char* S) {
  return S ? std::string(S) : std::string();
}

bool OwnedByCaller() {
  return gOwner.load() == std::this_thread::get_id();
}

// Whether this thread was told that its calls are refused.
thread_local bool tRefusalReported = false;

// The state for an export: created by the first call; null on another thread. A refused thread
// is told once, with its first refused call: a host that calls from the wrong thread in a loop
// would otherwise flood its output. A refusal is a misuse, not a crash: it goes to the sink as a
// text, without the crash reporter and its stack.
TLibraryState* Enter(const char* Prefix) {
  if (!gState.load()) StartLibrary();
  if (!gState.load()) return nullptr;  // the start failed and was reported
  if (!OwnedByCaller()) {
    if (!tRefusalReported) {
      tRefusalReported = true;
      const std::string text = std::string(Prefix) +
                               "Aufruf aus einem anderen Thread als dem, der die Bibliothek "
                               "zuerst benutzt hat; abgewiesen";
      ShowMessagePChar(text.c_str());
    }
    return nullptr;
  }
  return gState.load();
}

// A call that needs the connection gives the keeper its turn: a host without an event loop
// delivers no timer ticks and no socket events, so without it a module would neither see the
// service go (no keep-alive ping, no close noticed) nor get the connection back.
void KeeperTurn(TLibraryState& State) {
  if (State.Keeper) State.Keeper->Turn();
}

// GetModulOK's work after the turn: the module's item, kept alive at once when it is new or its
// last keep-alive failed.
bool ModulOK(TLibraryState& State, const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
             uint8_t iVersion) {
  TModulPingItem* item =
      State.Keeper->AddModulPingItem(Str(sRechnerName), ApplHandle, iModul, iVersion);
  if (!item) return false;
  if (!item->bOK) PingModulOK(*item);
  return item->bOK;
}

}  // namespace

bool StartLibrary(const TClientTimings& Timings, const TJuxClock& Clock) {
  std::lock_guard lock(gStartMutex);
  if (gState.load()) return OwnedByCaller();
  try {
    if (!QCoreApplication::instance()) {
      // The waits and the timer need Qt's event dispatcher on this thread.
      static int argc = 1;
      static char name[] = "JUXkClient_32";
      static char* argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);  // stays for the life of the process
    }
    SetMessageBoxHook(&LibraryMessageBox);
    // no signal handlers: the host's signals are the host's; and no freeze watch of a thread that
    // the admin program's reporter watches already
    InstallCrashReporter();
    SelfRegInit("clientk");
    InitMachineIdentity();

    auto state = std::make_unique<TLibraryState>();
    state->Keeper =
        std::make_unique<THilfObj>([](TModulPingItem& Item) { PingModulOK(Item); }, Timings, Clock);
    state->Keeper->FsComputerName = sWinComputerName;
    state->Client = std::make_unique<TSocketClientJUX>(state->Keeper.get(), Timings);
    state->Keeper->FClientSocket = state->Client.get();
    InitUkParserGlobal();  // the library's own program-wide parser, apart from its host's

    gOwner.store(std::this_thread::get_id());
    gState.store(state.release());
    // Freed while Qt is still whole: when the application object goes, or at exit. The library
    // is never unloaded (linked nodelete), so a dlclose frees nothing and the next load goes on
    // with this state.
    qAddPostRoutine(&EndLibraryHook);
    if (!gAtExitRegistered) {
      gAtExitRegistered = true;
      std::atexit(&EndLibraryHook);
    }
    return true;
  } catch (...) {
    ReportException("JUXkClient_32: ", std::current_exception());
    return false;
  }
}

void EndLibrary() {
  try {
    std::lock_guard lock(gStartMutex);
    TLibraryState* state = gState.load();
    if (!state) return;
    qRemovePostRoutine(&EndLibraryHook);
    if (!OwnedByCaller()) return;  // another thread's objects: left alone
    gState.store(nullptr);
    gOwner.store(std::thread::id{});
    if (state->Keeper) state->Keeper->FClientSocket = nullptr;
    state->Client.reset();
    state->Keeper.reset();
    delete state;
    DoneUkParserGlobal();
    UninstallCrashReporter();  // its thread must not outlive the library's code
    SelfRegDone();
  } catch (...) {
    // program end: nowhere left to report to
  }
}

bool LibraryStarted() {
  return gState.load() != nullptr;
}

THilfObj* Keeper() {
  TLibraryState* state = gState.load();
  return state && OwnedByCaller() ? state->Keeper.get() : nullptr;
}

TSocketClientJUX* Client() {
  TLibraryState* state = gState.load();
  return state && OwnedByCaller() ? state->Client.get() : nullptr;
}

void ReportClientError(const std::string& Prefix, std::exception_ptr E) noexcept {
  TLibraryState* state = OwnedByCaller() ? gState.load() : nullptr;
  ::ReportClientError(state ? state->Report : TCB_Report{}, Prefix, E);
}

void PingModulOK(TModulPingItem& Item) {
  try {
    TLibraryState* state = OwnedByCaller() ? gState.load() : nullptr;
    if (state && state->Client)
      Item.bOK = state->Client->PingModulIsOk(
          Item.sRechnerName, HandleFromWindowHandle(Item.ApplHandle), Item.iModul, Item.iVersion);
  } catch (...) {
    ReportClientError("PingModulOK: ", std::current_exception());
  }
}

// --- exports ---

void MeldeFuncsAn(const TCB_Report& Report, const TNotifyEvent& Start, const TNotifyEvent& Stop) {
  TLibraryState* state = Enter("MeldeFuncsAn: ");
  if (!state) return;
  try {
    state->Report = Report;
    if (state->Keeper) state->Keeper->FReport = Report;
    if (state->Client) {
      state->Client->FCB_Report = Report;
      state->Client->FCB_Start = Start;
      state->Client->FCB_Stop = Stop;
    }
  } catch (...) {
    ReportClientError("MeldeFuncsAn: ", std::current_exception());
  }
}

bool MeldeRechnerAn(const char* sRechnerName, uint32_t ApplHandle) {
  TLibraryState* state = Enter("MeldeRechnerAn: ");
  if (!state) return false;
  bool result = false;
  try {
    state->iStep = 1000;
    state->iStep = 2000;
    state->Keeper->FApplHandle = ApplHandle;  // the handle the keeper's pings carry
    state->iStep = 3000;
    state->iStep = 5000;
    state->Keeper->ConnectToHost(_GetStandardHost());
    state->iStep = 6000;
    state->iStep = 6501;
    state->Keeper->TimerTimeOutTimer();
    state->iStep = 9000;
    if (state->Keeper->FPing.bOK) {
      state->iStep = 9500;
      if (state->Client) {
        state->iStep = 9510;
        result = state->Client->MeldeRechner(Str(sRechnerName), HandleFromWindowHandle(ApplHandle),
                                             true);
        state->iStep = 9520;
      }
    }
    state->iStep = 9999;
  } catch (...) {
    ReportClientError("MeldeRechnerAn: (" + std::to_string(state->iStep) + ")",
                      std::current_exception());
    result = false;
  }
  return result;
}

bool MeldeRechnerAb(const char* sRechnerName, uint32_t ApplHandle) {
  TLibraryState* state = Enter("MeldeRechnerAb: ");
  if (!state) return false;
  bool result = false;
  try {
    KeeperTurn(*state);
    if (state->Keeper->FPing.bOK && state->Client)
      result =
          state->Client->MeldeRechner(Str(sRechnerName), HandleFromWindowHandle(ApplHandle), false);
  } catch (...) {
    ReportClientError("MeldeRechnerAb: ", std::current_exception());
    result = false;
  }
  DisConnectFromHost();  // in every case
  return result;
}

bool MeldeModulAn(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul, uint8_t iVersion,
                  bool bDoStartAndRegister) {
  TLibraryState* state = Enter("MeldeModulAn: ");
  if (!state) return false;
  try {
    KeeperTurn(*state);
    if (!state->Keeper->FPing.bOK || !state->Client) return false;
    bool result = state->Client->MeldeModulAn(Str(sRechnerName), HandleFromWindowHandle(ApplHandle),
                                              iModul, iVersion, bDoStartAndRegister);
    // the call had its turn already: one turn per call
    if (result) ModulOK(*state, sRechnerName, ApplHandle, iModul, iVersion);
    return result;
  } catch (...) {
    ReportClientError("MeldeModulAn: ", std::current_exception());
    return false;
  }
}

bool MeldeModulAb(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul, uint8_t iVersion) {
  TLibraryState* state = Enter("MeldeModulAb: ");
  if (!state) return false;
  try {
    KeeperTurn(*state);
    if (!state->Client) return false;
    return state->Client->MeldeModulAb(Str(sRechnerName), HandleFromWindowHandle(ApplHandle),
                                       iModul, iVersion);
  } catch (...) {
    ReportClientError("MeldeModulAb: ", std::current_exception());
    return false;
  }
}

bool GetModulOK(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul, uint8_t iVersion) {
  TLibraryState* state = Enter("GetModulOK: ");
  if (!state) return false;
  try {
    KeeperTurn(*state);
    return ModulOK(*state, sRechnerName, ApplHandle, iModul, iVersion);
  } catch (...) {
    ReportClientError("GetModulOK: ", std::current_exception());
    return false;
  }
}

bool ConnectToHost(const char* Host) {
  TLibraryState* state = Enter("ConnectToHost: ");
  if (!state) return false;
  try {
    return state->Keeper->ConnectToHost(Str(Host));
  } catch (...) {
    ReportClientError("ConnectToHost: ", std::current_exception());
    return false;
  }
}

void DisConnectFromHost() {
  TLibraryState* state = Enter("DisConnectFromHost: ");
  if (!state) return;
  try {
    // The ping timer is left alone: while it runs, the next tick connects again.
    if (state->Client) state->Client->Stop();
  } catch (...) {
    ReportClientError("DisConnectFromHost: ", std::current_exception());
  }
}

void StopTimerPing() {
  TLibraryState* state = Enter("StopTimerPing: ");
  if (!state) return;
  try {
    state->Keeper->SetTimerEnabled(false);
  } catch (...) {
    ReportClientError("StopTimerPing: ", std::current_exception());
  }
}

bool GetPingBase() {
  TLibraryState* state = Enter("GetPingBase: ");
  if (!state) return false;
  KeeperTurn(*state);
  return state->Keeper->FPing.bOK;
}

bool GetAdminVers(uint32_t* V1, uint32_t* V2, uint32_t* V3, uint32_t* V4) {
  TLibraryState* state = Enter("GetAdminVers: ");
  if (!state) return false;
  KeeperTurn(*state);
  const TPingState& ping = state->Keeper->FPing;
  if (V1) *V1 = ping.V1;
  if (V2) *V2 = ping.V2;
  if (V3) *V3 = ping.V3;
  if (V4) *V4 = ping.V4;
  return ping.bOK;
}

char* GetStandardHost(char* Buffer) {
  TLibraryState* state = Enter("GetStandardHost: ");
  if (!state || !Buffer) return Buffer;
  try {
    WriteHostBuffer(Buffer, _GetStandardHost());
  } catch (...) {
    ReportClientError("GetStandardHost: ", std::current_exception());
  }
  return Buffer;
}

char* GetAktHost(char* Buffer) {
  TLibraryState* state = Enter("GetAktHost: ");
  if (!state || !Buffer) return Buffer;
  try {
    WriteHostBuffer(Buffer, state->Keeper ? state->Keeper->FsAkt_Host : std::string());
  } catch (...) {
    ReportClientError("GetAktHost: ", std::current_exception());
  }
  return Buffer;
}

void SelectByDienst(char* sRechnerListeVorgabe, const TStBarInit& CB_StBarInit,
                    const TStBarProgress& CB_StBarProgress, const TStBarDone& CB_StBarDone) {
  TLibraryState* state = Enter("SelectByDienst (main): ");
  if (!state) return;
  const bool timerWasEnabled = state->Keeper->TimerEnabled();
  try {
    state->Keeper->SetTimerEnabled(false);  // no tick among the probes
    if (state->Client)
      state->Client->SelectByDienst(sRechnerListeVorgabe, CB_StBarInit, CB_StBarProgress,
                                    CB_StBarDone);
  } catch (...) {
    ReportClientError("SelectByDienst (main): ", std::current_exception());
  }
  state->Keeper->SetTimerEnabled(timerWasEnabled);
}

bool GetListeAngemeldeteteRechner(char* sListeRechner) {
  TLibraryState* state = Enter("GetListeAngemeldeteteRechner: ");
  if (!state) return false;
  try {
    KeeperTurn(*state);
    if (!state->Client) return true;
    std::string list;
    bool replied = false;
    state->Client->GetListeAngemeldeteteRechner(list, &replied);
    if (replied) WriteRechnerList(sListeRechner, list);
    return true;  // whatever the request's own result
  } catch (...) {
    ReportClientError("GetListeAngemeldeteteRechner: ", std::current_exception());
    return false;
  }
}

bool GetDataFromRechner(const char* sRechnerName, uint32_t ApplHandle, double* dtAnmeldeZeit,
                        double* dtTimeOut, char* sModulListe, int32_t* iLen) {
  TLibraryState* state = Enter("GetDataFromRechner: ");
  if (!state) return false;
  try {
    KeeperTurn(*state);
    if (!state->Client) return false;
    // Start from the caller's values: a client without connection leaves them as they are.
    TDateTime anmelde = dtAnmeldeZeit ? *dtAnmeldeZeit : 0;
    TDateTime timeOut = dtTimeOut ? *dtTimeOut : 0;
    std::string records;
    const bool result = state->Client->GetDataFromRechner(
        Str(sRechnerName), HandleFromWindowHandle(ApplHandle), anmelde, timeOut, records);
    if (dtAnmeldeZeit) *dtAnmeldeZeit = anmelde;
    if (dtTimeOut) *dtTimeOut = timeOut;
    const std::size_t written = WriteModulRecords(sModulListe, records);
    if (iLen) *iLen = static_cast<int32_t>(written);
    return result;
  } catch (...) {
    ReportClientError("GetDataFromRechner: ", std::current_exception());
    return false;
  }
}

bool GetDataFromModul(const char* sModulName, uint8_t iVersion, int32_t* iAnzahlVerwendet,
                      char* sListeRechner, char* sListeAnmeldezeiten) {
  TLibraryState* state = Enter("GetDataFromModul: ");
  if (!state) return false;
  try {
    KeeperTurn(*state);
    if (!state->Client) return false;
    int32_t count = iAnzahlVerwendet ? *iAnzahlVerwendet : 0;
    std::string liste, zeiten;
    const bool result =
        state->Client->GetDataFromModul(Str(sModulName), iVersion, count, liste, zeiten);
    if (iAnzahlVerwendet) *iAnzahlVerwendet = count;
    WriteModulLists(sListeRechner, sListeAnmeldezeiten, liste, zeiten);
    return result;
  } catch (...) {
    ReportClientError("GetDataFromModul: ", std::current_exception());
    return false;
  }
}

}  // namespace JUXClientII
