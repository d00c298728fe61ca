#pragma once
// What the end-to-end tests stand on: the real juxAdmin process on a free port (tests/support),
// and the real client library loaded by file name, as an application module loads it.

#include <QLibrary>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/include/JUXkClient_32.h"
#include "tests/support/AdminProcess.h"

namespace integ {

// The real juxAdmin of the build on a free port (held, for a restart there), its log in the
// folder LogDir of the test's (default: the running test's), Extra added to its environment.
// JUX_ADMIN_PORT then names that port to the library the test loads next. Null when it did not
// start (the test has failed).
std::unique_ptr<testkit::TAdminProcess> StartedService(std::vector<std::string> Extra = {},
                                                       const std::string& LogDir = {});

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

// The plain C host without any event loop (NoLoopHost.c) as a child process, for the service on
// Port, as workstation NOLOOP-HOST with handle 0x77 and module 12 version 3; Extra follows those
// arguments ("poll"). Its standard output is read line by line as it comes.
class TNoLoopHost {
 public:
  explicit TNoLoopHost(uint16_t Port, const QStringList& Extra = {});
  ~TNoLoopHost();
  TNoLoopHost(const TNoLoopHost&) = delete;
  TNoLoopHost& operator=(const TNoLoopHost&) = delete;

  // Reads the host's lines until one satisfies Match (true), or Limit has passed or the host has
  // ended (false).
  bool WaitForLine(const std::function<bool(const std::string&)>& Match,
                   std::chrono::milliseconds Limit);
  // Tells the host to end and waits for it: its exit code, -1 when it did not end normally.
  int Finish();
  std::string Errors();
  bool Started();

  std::vector<std::string> Lines;

 private:
  QProcess FProcess;
};

}  // namespace integ
