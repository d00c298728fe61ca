// The exports of libJUXkClient_32.so: C linkage, the exact names of the public header. Each one
// converts the C types and hands over to the library unit; none lets an exception out.

#define JUX_CLIENT_BUILDING_LIBRARY 1
#include "client/include/JUXkClient_32.h"

#include <type_traits>

#include "base/core/TBStatusBar.h"
#include "client/lib/JUXClientII.h"
// The report exports are defined with the stream; declared in both headers, which the compiler
// holds in step here.
#include "base/stream/ReportExports.h"

// These checks make the C callback types of the public header identical to the library's own, so
// the pointers pass without casts. The build stops if either header changes.
static_assert(std::is_same_v<TStBarInitCFn, TStBarInitFn>);
static_assert(std::is_same_v<TStBarProgressCFn, TStBarProgressFn>);
static_assert(std::is_same_v<TStBarDoneCFn, TStBarDoneFn>);

namespace {
// Gives C callers exactly 0 or 1, whatever the bool's representation.
uint8_t B(bool V) {
  return V ? 1 : 0;
}
}  // namespace

extern "C" {

// Each callback is paired with its Self pointer into one object for the library. A thrown
// exception is swallowed, so a failed registration leaves the caller with no sign of it.
void MeldeFuncsAn(TCB_ReportFn Report, void* ReportSelf, TNotifyEventFn Start, void* StartSelf,
                  TNotifyEventFn Stop, void* StopSelf) {
  try {
    JUXClientII::MeldeFuncsAn(TCB_Report{Report, ReportSelf}, TNotifyEvent{Start, StartSelf},
                              TNotifyEvent{Stop, StopSelf});
  } catch (...) {
  }
}

uint8_t MeldeRechnerAn(const char* sRechnerName, uint32_t ApplHandle) {
  try {
    return B(JUXClientII::MeldeRechnerAn(sRechnerName, ApplHandle));
  } catch (...) {
    // A thrown exception returns 0, the same as a false result, so the caller cannot tell the two
    // apart. The other uint8_t exports do the same.
    return 0;
  }
}

uint8_t MeldeRechnerAb(const char* sRechnerName, uint32_t ApplHandle) {
  try {
    return B(JUXClientII::MeldeRechnerAb(sRechnerName, ApplHandle));
  } catch (...) {
    return 0;
  }
}

uint8_t MeldeModulAn(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                     uint8_t iVersion, uint8_t bDoStartAndRegister) {
  try {
    // Any non-zero byte counts as true, not only 1.
    return B(JUXClientII::MeldeModulAn(sRechnerName, ApplHandle, iModul, iVersion,
                                       bDoStartAndRegister != 0));
  } catch (...) {
    return 0;
  }
}

uint8_t MeldeModulAb(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                     uint8_t iVersion) {
  try {
    return B(JUXClientII::MeldeModulAb(sRechnerName, ApplHandle, iModul, iVersion));
  } catch (...) {
    return 0;
  }
}

uint8_t GetModulOK(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                   uint8_t iVersion) {
  try {
    return B(JUXClientII::GetModulOK(sRechnerName, ApplHandle, iModul, iVersion));
  } catch (...) {
    return 0;
  }
}

uint8_t ConnectToHost(const char* Host) {
  try {
    return B(JUXClientII::ConnectToHost(Host));
  } catch (...) {
    return 0;
  }
}

// The void exports give the caller no sign of success or failure.
void DisConnectFromHost(void) {
  try {
    JUXClientII::DisConnectFromHost();
  } catch (...) {
  }
}

void StopTimerPing(void) {
  try {
    JUXClientII::StopTimerPing();
  } catch (...) {
  }
}

uint8_t GetPingBase(void) {
  try {
    return B(JUXClientII::GetPingBase());
  } catch (...) {
    return 0;
  }
}

// The version pointers are passed through unchanged; what is written through them is up to the
// library call.
uint8_t GetAdminVers(uint32_t* V1, uint32_t* V2, uint32_t* V3, uint32_t* V4) {
  try {
    return B(JUXClientII::GetAdminVers(V1, V2, V3, V4));
  } catch (...) {
    return 0;
  }
}

// On success the caller gets the library's return value; on an exception it gets its own Buffer
// pointer back.
char* GetStandardHost(char* Buffer) {
  try {
    return JUXClientII::GetStandardHost(Buffer);
  } catch (...) {
    return Buffer;
  }
}

char* GetAktHost(char* Buffer) {
  try {
    return JUXClientII::GetAktHost(Buffer);
  } catch (...) {
    return Buffer;
  }
}

// The three status-bar callbacks are each bundled with their Self pointer, as the registration
// export does.
void SelectByDienst(char* sRechnerListeVorgabe, TStBarInitCFn Init, void* InitSelf,
                    TStBarProgressCFn Progress, void* ProgressSelf, TStBarDoneCFn Done,
                    void* DoneSelf) {
  try {
    JUXClientII::SelectByDienst(sRechnerListeVorgabe, TStBarInit{Init, InitSelf},
                                TStBarProgress{Progress, ProgressSelf}, TStBarDone{Done, DoneSelf});
  } catch (...) {
  }
}

uint8_t GetListeAngemeldeteteRechner(char* sListeRechner) {
  try {
    return B(JUXClientII::GetListeAngemeldeteteRechner(sListeRechner));
  } catch (...) {
    return 0;
  }
}

// The output pointers and buffers belong to the caller and go to the library as they are.
uint8_t GetDataFromRechner(const char* sRechnerName, uint32_t ApplHandle, double* dtAnmeldeZeit,
                           double* dtTimeOut, char* sModulListe, int32_t* iLen) {
  try {
    return B(JUXClientII::GetDataFromRechner(sRechnerName, ApplHandle, dtAnmeldeZeit, dtTimeOut,
                                             sModulListe, iLen));
  } catch (...) {
    return 0;
  }
}

uint8_t GetDataFromModul(const char* sModulName, uint8_t iVersion, int32_t* iAnzahlVerwendet,
                         char* sListeRechner, char* sListeAnmeldezeiten) {
  // The module is named by text here, not by number as in the registration exports.
  try {
    return B(JUXClientII::GetDataFromModul(sModulName, iVersion, iAnzahlVerwendet, sListeRechner,
                                           sListeAnmeldezeiten));
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
