/*
 * Forwards each library routine to the binding that JUXClient returns. That is the one installed
 * through gClient, or else a TJUXClientLibrary built on first use that lives until the program
 * ends. SetJUXClient swaps gClient in one atomic step and hands back the previous value, but a
 * call already running keeps the binding it looked up. Beside the forwarders, the file decides
 * whether the default host is this computer, reads a service's state through ServiceControl, and
 * splits module item texts. Their failures go to ReportError or through RunReported.
 */
#include "admin/binding/JUXClientIFC.h"

#include <atomic>
#include <exception>

#include "admin/binding/JUXClientLibrary.h"
#include "base/core/TBStrings.h"
#include "platform/services/ServiceControl.h"
#include "platform/sink/ErrorSink.h"
#include "platform/system/SystemApi.h"

namespace {
// nullptr stands for the real binding. Atomic, so exchange returns exactly the value it replaced.
std::atomic<IJUXClient*> gClient{nullptr};

IJUXClient& RealBinding() {
  // A function-local static is built on first use rather than at program start, and the language
  // makes that construction thread-safe.
  static TJUXClientLibrary binding;
  return binding;
}
}  // namespace

IJUXClient& JUXClient() {
  IJUXClient* client = gClient.load();
  return client ? *client : RealBinding();
}

IJUXClient* SetJUXClient(IJUXClient* Client) noexcept {
  return gClient.exchange(Client);
}

bool GetAdminVers(uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4) {
  return JUXClient().GetAdminVers(V1, V2, V3, V4);
}

std::string GetStandardHost() {
  return JUXClient().GetStandardHost();
}

bool ConnectToHost(const std::string& Host) {
  return JUXClient().ConnectToHost(Host);
}

void DisConnectFromHost() {
  JUXClient().DisConnectFromHost();
}

void StopTimerPing() {
  JUXClient().StopTimerPing();
}

bool GetPingBase() {
  return JUXClient().GetPingBase();
}

bool GetDataFromModul(const std::string& sModulName, uint8_t iVersion, int32_t& iAnzahlVerwendet,
                      std::string& sListeRechner, std::string& sListeAnmeldezeiten) {
  return JUXClient().GetDataFromModul(sModulName, iVersion, iAnzahlVerwendet, sListeRechner,
                                      sListeAnmeldezeiten);
}

bool GetDataFromRechner(const std::string& sRechnerName, uint32_t ApplHandle, double& dtAnmeldeZeit,
                        double& dtTimeOut, std::string& sModulListe) {
  return JUXClient().GetDataFromRechner(sRechnerName, ApplHandle, dtAnmeldeZeit, dtTimeOut,
                                        sModulListe);
}

bool GetListeAngemeldeteteRechner(std::string& sListeRechner) {
  return JUXClient().GetListeAngemeldeteteRechner(sListeRechner);
}

bool MeldeModulAn(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                  uint8_t iVersion, bool bDoStartAndRegister) {
  return JUXClient().MeldeModulAn(sRechnerName, ApplHandle, iModul, iVersion, bDoStartAndRegister);
}

bool MeldeModulAb(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                  uint8_t iVersion) {
  return JUXClient().MeldeModulAb(sRechnerName, ApplHandle, iModul, iVersion);
}

void MeldeFuncsAn(TCB_Report Report, TNotifyEvent Start, TNotifyEvent Stop) {
  JUXClient().MeldeFuncsAn(Report, Start, Stop);
}

void SelectByDienst(std::vector<std::string>& Liste, TStBarInit Init, TStBarProgress Progress,
                    TStBarDone Done) {
  JUXClient().SelectByDienst(Liste, Init, Progress, Done);
}

bool MeldeRechner(const std::string& sRechnerName, uint32_t ApplHandle, bool bAnmelden) {
  return JUXClient().MeldeRechner(sRechnerName, ApplHandle, bAnmelden);
}

std::string GetAktHost() {
  return JUXClient().GetAktHost();
}

void FreeLibraryClientK() {
  JUXClient().FreeLibraryClientK();
}

bool ClientLibraryLoaded() {
  return JUXClient().Loaded();
}

bool IsHostLocal() {
  try {
    const std::string host = GetStandardHost();
    const std::string computer = SystemApi().HostName();
    if (computer.empty()) return true;  // a name that cannot be read is taken for this computer
    // Example: with computer name "PC1", host "pc1" and host "\\PC1" both match, because the
    // comparison ignores case.
    return SameTextNoCase(host, computer) || SameTextNoCase(host, "\\\\" + computer);
  } catch (const std::exception& e) {
    ReportError("IsHostLocal", e);
    // An exception answers the same as an unreadable name: local.
    return true;
  }
}

int32_t GetServiceStatus(const char* Machine, const char* Service) {
  return RunReported("GetServiceStatus", [&] {
    // Null arguments give 0, the same value as a state that cannot be read.
    if (!Machine || !Service) return 0;
    return ServiceControl().State(Machine, Service);
  });
}

bool IsServiceRunning(const char* Machine, const char* Service, bool& bInstalled) {
  // Cleared before the call, so an exception inside the lambda leaves it false.
  bInstalled = false;
  return RunReported("IsServiceRunning", [&] {
    const int32_t state = GetServiceStatus(Machine, Service);
    // Any state other than ServiceState::Unknown counts as installed.
    bInstalled = state != ServiceState::Unknown;
    return state == ServiceState::Running;
  });
}

namespace {
// Start of the UTF-8 character that ends before End (Begin when there is none).
std::size_t PreviousCharStart(const std::string& S, std::size_t Begin, std::size_t End) {
  if (End <= Begin) return Begin;
  std::size_t i = End - 1;
  // Steps back over UTF-8 continuation bytes (10xxxxxx). For "ä" (C3 A4) with End just after A4, i
  // starts at A4, a continuation byte, and stops at C3.
  while (i > Begin && (static_cast<unsigned char>(S[i]) & 0xC0) == 0x80)
    --i;
  return i;
}
}  // namespace

void Split_Modul_Version(const std::string& Text, std::string& sName, std::string& sVersion) {
  sName = Text;
  sVersion.clear();
  const std::size_t open = Text.find('(');
  if (open == std::string::npos) return;
  // the character before "(" (a blank) and the last one (")") belong to neither part
  sName = Text.substr(0, PreviousCharStart(Text, 0, open));
  const std::size_t first = open + 1;
  // Continuing the example: first is 7 and the last character starts at 10, so sVersion =
  // substr(7, 3) = "2.1". A text that ends right after "(" gives an empty version, because
  // PreviousCharStart returns Begin.
  sVersion = Text.substr(first, PreviousCharStart(Text, first, Text.size()) - first);
}
