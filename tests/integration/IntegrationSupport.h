#pragma once
// What the end-to-end tests stand on: the real juxAdmin process from build/bin on a free loopback
// port, and the real client library loaded by file name, as an application module loads it.

#include <QLibrary>
#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "client/include/JUXkClient_32.h"

namespace integ {

// A free TCP port on loopback (bound once and released).
uint16_t FreePort();

// Handles the calling thread's events until Done() or the deadline; true when Done().
bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Limit);

class TServiceProcess {
 public:
  // Log folder and environment of the service; Extra holds further "NAME=value" entries.
  TServiceProcess(uint16_t Port, std::string LogDir, std::vector<std::string> Extra = {});
  ~TServiceProcess();

  // Starts the program and waits until its port accepts connections.
  bool Start();
  // SIGTERM and wait for the end; the exit code (-1 when it had to be killed).
  int Stop();
  bool Running() const;

  // The log's entries with the date-time text cut off ("Port:  8585", "[OK ]Ping ...").
  std::vector<std::string> LogTexts() const;
  std::string LogFile() const;

 private:
  uint16_t FPort;
  std::string FLogDir;
  std::vector<std::string> FExtra;
  QProcess FProcess;
};

// The library's exports, resolved by name from build/bin/libJUXkClient_32.so.
struct TClientLibrary {
  TClientLibrary();
  bool Loaded() const { return Lib.isLoaded(); }

  QLibrary Lib;
  TMeldeFuncsAnFn MeldeFuncsAn = nullptr;
  TMeldeRechnerAnFn MeldeRechnerAn = nullptr;
  TMeldeRechnerAbFn MeldeRechnerAb = nullptr;
  TMeldeModulAnFn MeldeModulAn = nullptr;
  TMeldeModulAbFn MeldeModulAb = nullptr;
  TGetModulOKFn GetModulOK = nullptr;
  TConnectToHostFn ConnectToHost = nullptr;
  TDisConnectFromHostFn DisConnectFromHost = nullptr;
  TStopTimerPingFn StopTimerPing = nullptr;
  TGetPingBaseFn GetPingBase = nullptr;
  TGetAdminVersFn GetAdminVers = nullptr;
  TGetStandardHostFn GetStandardHost = nullptr;
  TGetAktHostFn GetAktHost = nullptr;
  TSelectByDienstFn SelectByDienst = nullptr;
  TGetListeAngemeldeteteRechnerFn GetListeAngemeldeteteRechner = nullptr;
  TGetDataFromRechnerFn GetDataFromRechner = nullptr;
  TGetDataFromModulFn GetDataFromModul = nullptr;
};

// What the library reported through the callbacks of MeldeFuncsAn.
struct TCallbacks {
  std::vector<std::string> Reports;  // "E:" for error lines, "I:" for the others
  int Starts = 0;
  int Stops = 0;

  void Register(TClientLibrary& Lib);
  bool HasReport(const std::string& Text) const;
};

// The test's folder below the sandbox.
std::string SandboxDir(const std::string& Name);

}  // namespace integ
