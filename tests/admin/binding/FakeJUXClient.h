#pragma once
// A client library binding whose answers the test sets; it records every call with its
// arguments ("ConnectToHost(\\H)"). Install it with SetJUXClient.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/binding/IJUXClient.h"

class TFakeJUXClient : public IJUXClient {
 public:
  std::string StandardHost, AktHost;
  bool Answer = true;  // result of every Boolean call
  uint32_t Vers[4] = {0, 0, 0, 0};
  std::string ListeRechner;  // GetListeAngemeldeteteRechner, GetDataFromModul
  std::string Records;       // GetDataFromRechner
  // GetDataFromRechner of one workstation ("name@@handle"); others get Records.
  std::map<std::string, std::string> RecordsOf;
  double AnmeldeZeit = 0, TimeOut = 0;  // GetDataFromRechner
  // GetDataFromModul: the list when set (else ListeRechner) and the log-on time buffer.
  std::map<std::string, std::string> ListeOfModul;  // by "name,version"
  std::string Zeiten = std::string(8, '\0');
  std::vector<std::string> Reachable;  // hosts SelectByDienst keeps
  // Run inside ConnectToHost and inside SelectByDienst after each progress step (with the host
  // probed), where the library waits in a nested event loop.
  std::function<void(const std::string&Host)> OnConnect, OnProbe;
  // Run inside GetDataFromRechner and GetDataFromModul, where the library waits for the service
  // in a nested event loop (the window may paint).
  std::function<void()> OnData;
  std::function<void()> OnDisconnect;  // run inside DisConnectFromHost
  bool Ping = true;                    // GetPingBase: the last ping was answered (and Answer)
  bool LibLoaded = true;               // Loaded
  TCB_Report Report;
  TNotifyEvent Start, Stop;

  std::vector<std::string> Calls;
  std::string FailWith;  // when set, every call throws std::runtime_error with it

  bool GetAdminVers(uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4) override {
    Log("GetAdminVers");
    V1 = Vers[0];
    V2 = Vers[1];
    V3 = Vers[2];
    V4 = Vers[3];
    return Answer;
  }
  std::string GetStandardHost() override {
    Log("GetStandardHost");
    return StandardHost;
  }
  bool ConnectToHost(const std::string& Host) override {
    const bool result = Log("ConnectToHost(" + Host + ")");
    if (OnConnect) OnConnect(Host);
    return result;
  }
  void DisConnectFromHost() override {
    Log("DisConnectFromHost");
    if (OnDisconnect) OnDisconnect();
  }
  void StopTimerPing() override { Log("StopTimerPing"); }
  bool GetPingBase() override { return Log("GetPingBase") && Ping; }
  bool GetDataFromModul(const std::string& sModulName, uint8_t iVersion, int32_t& iAnzahlVerwendet,
                        std::string& sListeRechner, std::string& sListeAnmeldezeiten) override {
    const std::string key = sModulName + "," + std::to_string(iVersion);
    const auto own = ListeOfModul.find(key);
    sListeRechner = own != ListeOfModul.end() ? own->second : ListeRechner;
    iAnzahlVerwendet = sListeRechner.empty() ? 0 : 1;
    sListeAnmeldezeiten = Zeiten;
    if (OnData) OnData();
    return Log("GetDataFromModul(" + key + ")");
  }
  bool GetDataFromRechner(const std::string& sRechnerName, uint32_t ApplHandle,
                          double& dtAnmeldeZeit, double& dtTimeOut,
                          std::string& sModulListe) override {
    const auto own = RecordsOf.find(sRechnerName + "@@" + std::to_string(ApplHandle));
    sModulListe = own != RecordsOf.end() ? own->second : Records;
    dtAnmeldeZeit = AnmeldeZeit;
    dtTimeOut = TimeOut;
    if (OnData) OnData();
    return Log("GetDataFromRechner(" + sRechnerName + "," + std::to_string(ApplHandle) + ")");
  }
  bool GetListeAngemeldeteteRechner(std::string& sListeRechner) override {
    sListeRechner = ListeRechner;
    return Log("GetListeAngemeldeteteRechner");
  }
  bool MeldeModulAn(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                    uint8_t iVersion, bool bDoStartAndRegister) override {
    return Log("MeldeModulAn(" + sRechnerName + "," + std::to_string(ApplHandle) + "," +
               std::to_string(iModul) + "," + std::to_string(iVersion) + "," +
               std::to_string(bDoStartAndRegister) + ")");
  }
  bool MeldeModulAb(const std::string& sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                    uint8_t iVersion) override {
    return Log("MeldeModulAb(" + sRechnerName + "," + std::to_string(ApplHandle) + "," +
               std::to_string(iModul) + "," + std::to_string(iVersion) + ")");
  }
  void MeldeFuncsAn(TCB_Report R, TNotifyEvent S, TNotifyEvent E) override {
    Log("MeldeFuncsAn");
    Report = R;
    Start = S;
    Stop = E;
  }
  // Reports its progress as the library does: Init with the number of hosts, one step per host
  // with the host's name, Done (not after a failure of OnProbe).
  void SelectByDienst(std::vector<std::string>& Liste, TStBarInit Init, TStBarProgress Progress,
                      TStBarDone Done) override {
    std::string hosts;
    for (const std::string& h : Liste)
      hosts += h + ",";
    Log("SelectByDienst(" + hosts + ")");
    if (Init) Init(static_cast<int32_t>(Liste.size()), " Suche Dienste...", 1, false, 0);
    for (size_t i = 0; i < Liste.size(); ++i) {
      if (Progress) Progress(static_cast<int32_t>(i + 1), Liste[i].c_str(), 1);
      if (OnProbe) OnProbe(Liste[i]);
    }
    if (Done) Done();
    Liste = Reachable;
  }
  bool MeldeRechner(const std::string& sRechnerName, uint32_t ApplHandle, bool bAnmelden) override {
    return Log("MeldeRechner(" + sRechnerName + "," + std::to_string(ApplHandle) + "," +
               std::to_string(bAnmelden) + ")");
  }
  std::string GetAktHost() override {
    Log("GetAktHost");
    return AktHost;
  }
  void FreeLibraryClientK() override { Log("FreeLibraryClientK"); }
  bool Loaded() const override { return LibLoaded; }

 private:
  bool Log(const std::string& Call) {
    Calls.push_back(Call);
    if (!FailWith.empty()) throw std::runtime_error(FailWith);
    return Answer;
  }
};
