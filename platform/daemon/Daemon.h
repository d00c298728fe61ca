#pragma once
// Our small service framework for Linux: runs one service object as a daemon, or installs or
// removes it as a systemd service.
//
// Run without options, the program is the service, with exactly two threads:
//   main thread     ServiceCreate, timers created there, ServiceDestroy
//   service thread  a QThread with its own event loop: ServiceStart, what it creates (listening
//                   sockets and their connections), ServiceStop
// SIGTERM and SIGINT (the service manager's stop, Ctrl+C) stop the service: the service thread
// watches for them, so the stop does not wait for whatever holds up the main thread; ServiceStop
// there, the thread ends, then the main thread's loop ends, ServiceDestroy and exit code 0.

#include <QtCore/qcontainerfwd.h>  // QStringList

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/daemon/SystemdUnit.h"

class TDaemonService {
 public:
  virtual ~TDaemonService() = default;

  // Unit name (Name.service) and the name shown for it.
  virtual std::string ServiceName() const = 0;
  virtual std::string DisplayName() const = 0;
  // The install step: completes the unit before it is written (description, environment).
  virtual void ServiceInstall(TDaemonUnit& /*Unit*/) const {}

  // Main thread. False: the program ends with DaemonExitFailure (after ServiceDestroy).
  virtual bool ServiceCreate() = 0;
  // Service thread. False: a failed start, the program ends with DaemonExitFailure.
  virtual bool ServiceStart() = 0;
  // Service thread; runs once after a successful start.
  virtual bool ServiceStop() = 0;
  // Main thread, always last (also after a failed create or start).
  virtual void ServiceDestroy() = 0;
  // Why the create or start failed, in German, read after it failed: written to standard error
  // (the journal under systemd). Empty: the service says nothing more than that it failed.
  virtual std::string FailureReason() const { return {}; }
  // What the operator is to know before the service is created (settings that fell back to
  // their default), in German, one line each: written to standard error as a failure reason is.
  virtual std::vector<std::string> Notices() const { return {}; }
};

inline constexpr int DaemonExitOK = 0;
inline constexpr int DaemonExitFailure = 1;
inline constexpr int DaemonExitUsage = 2;

// The program: Arguments as QCoreApplication::arguments() gives them (program first). No option
// runs the service until SIGTERM/SIGINT; --install / --uninstall write / remove its unit
// (TUnitPlace::FromEnvironment); --help prints the usage; anything else prints it to Err and
// gives DaemonExitUsage. Needs a QCoreApplication. Returns the exit code.
int RunDaemon(TDaemonService& Service, const QStringList& Arguments, std::ostream& Out,
              std::ostream& Err);
int RunDaemon(TDaemonService& Service, const QStringList& Arguments);  // stdout, stderr

// Only the running of the service: create, start in the service thread, wait for SIGTERM/SIGINT,
// stop, destroy. The signal handlers are in place from before ServiceCreate until the return, then
// the previous ones are back.
// The service's notices go to Err first, one line each after the display name. A failed create or
// start ends with one line on Err: the display name and the failure reason.
int RunDaemonService(TDaemonService& Service, std::ostream& Err);
int RunDaemonService(TDaemonService& Service);  // stderr
