#pragma once
// The run-time binding of the client library: loaded by file name the first time a method needs
// it (the program's folder first), each export resolved by name on every call, so a missing
// library or export costs only that call: an error box, then the neutral result. A failed load
// leaves the library unloaded, so the next call tries (and tells) again.

#include <memory>
#include <string>

#include "admin/binding/IJUXClient.h"

class QLibrary;

// The client library's file name.
inline constexpr const char* JUXClientLibraryFile = "libJUXkClient_32.so";

class TJUXClientLibrary : public IJUXClient {
 public:
  // FileName is looked for in Folder first (the program's folder when empty).
  explicit TJUXClientLibrary(std::string FileName = JUXClientLibraryFile, std::string Folder = {});
  // Keeps a loaded library loaded: only FreeLibraryClientK unloads it.
  ~TJUXClientLibrary() override;
  TJUXClientLibrary(const TJUXClientLibrary&) = delete;
  TJUXClientLibrary& operator=(const TJUXClientLibrary&) = delete;

  bool Loaded() const override;

  bool GetAdminVers(uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4) override;
  std::string GetStandardHost() override;
  bool ConnectToHost(const std::string& Host) override;
  void DisConnectFromHost() override;
  void StopTimerPing() override;
  bool GetPingBase() override;
  bool GetDataFromModul(const std::string& sModulName, uint8_t iVersion, int32_t& iAnzahlVerwendet,
                        std::string& sListeRechner, std::string& sListeAnmeldezeiten) override;
  bool GetDataFromRechner(const std::string& sRechnerName, uint32_t ApplHandle,
                          double& dtAnmeldeZeit, double& dtTimeOut,
                          std::string& sModulListe) override;
  bool GetListeAngemeldeteteRechner(std::string& sListeRechner) override;
  bool MeldeModulAn(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                    uint8_t iVersion, bool bDoStartAndRegister) override;
  bool MeldeModulAb(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                    uint8_t iVersion) override;
  void MeldeFuncsAn(TCB_Report Report, TNotifyEvent Start, TNotifyEvent Stop) override;
  void SelectByDienst(std::vector<std::string>& Liste, TStBarInit Init, TStBarProgress Progress,
                      TStBarDone Done) override;
  bool MeldeRechner(const std::string& sRechnerName, uint32_t ApplHandle, bool bAnmelden) override;
  std::string GetAktHost() override;
  void FreeLibraryClientK() override;

 private:
  // The export Name, loading the library first when needed; nullptr after the error box.
  template <typename TFn>
  TFn Proc(const char* Name);
  std::string HostText(const char* Export);

  std::string FFileName;
  std::string FFolder;
  std::unique_ptr<QLibrary> FLib;
};
