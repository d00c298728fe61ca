#pragma once
// The admin program's routines around the client library: one per export it uses, under the
// export's name (MeldeRechner logs on or off), each calling the binding in use: the real run-time
// binding (JUXClientLibrary.h) unless SetJUXClient installed another. Beside them the routines
// that need no library: whether the default host is this computer, the local service's state,
// and the module item text.
//
// The library's exports themselves (client/include/JUXkClient_32.h) bear the same names with C
// linkage: the two headers never meet in one file.

#include <cstdint>
#include <string>
#include <vector>

#include "admin/binding/IJUXClient.h"

// The binding in use; never null.
IJUXClient& JUXClient();
// Installs Client (nullptr restores the real binding) and returns the previous one (nullptr for
// the real binding). The caller keeps ownership and keeps Client alive while it is installed.
IJUXClient* SetJUXClient(IJUXClient* Client) noexcept;

bool GetAdminVers(uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4);
std::string GetStandardHost();
bool ConnectToHost(const std::string& Host);
void DisConnectFromHost();
void StopTimerPing();
bool GetPingBase();
bool GetDataFromModul(const std::string& sModulName, uint8_t iVersion, int32_t& iAnzahlVerwendet,
                      std::string& sListeRechner, std::string& sListeAnmeldezeiten);
bool GetDataFromRechner(const std::string& sRechnerName, uint32_t ApplHandle, double& dtAnmeldeZeit,
                        double& dtTimeOut, std::string& sModulListe);
bool GetListeAngemeldeteteRechner(std::string& sListeRechner);
bool MeldeModulAn(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                  uint8_t iVersion, bool bDoStartAndRegister);
bool MeldeModulAb(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                  uint8_t iVersion);
void MeldeFuncsAn(TCB_Report Report, TNotifyEvent Start, TNotifyEvent Stop);
void SelectByDienst(std::vector<std::string>& Liste, TStBarInit Init, TStBarProgress Progress,
                    TStBarDone Done);
bool MeldeRechner(const std::string& sRechnerName, uint32_t ApplHandle, bool bAnmelden);
std::string GetAktHost();
// Unloads the library if it is loaded (once, when the program ends).
void FreeLibraryClientK();
// Whether the library is loaded now (a call then reaches it without a load attempt).
bool ClientLibraryLoaded();

// Whether the default host names this computer, with or without the leading "\\", in any case.
// True also when this computer's name cannot be read.
bool IsHostLocal();

// The state of Service on Machine with the service manager's numbers (1 stopped ... 4 running
// ... 7 paused); 0 when it cannot be read. Only "localhost" is asked.
int32_t GetServiceStatus(const char* Machine, const char* Service);
// Whether the service runs (state 4); bInstalled: whether its state could be read at all.
bool IsServiceRunning(const char* Machine, const char* Service, bool& bInstalled);

// Splits a module item "Name (Version)" into name and version; a text without "(" is all name.
void Split_Modul_Version(const std::string& Text, std::string& sName, std::string& sVersion);
