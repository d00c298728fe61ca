#pragma once
// Our small service framework for Linux: runs one service object as a daemon, or installs or
// removes it as a systemd service.
//
// Run without options, the program is the service, with exactly two threads:
//   main thread     ServiceCreate, timers created there, ServiceDestroy
//   service thread  a QThread with its own event loop: ServiceStart, what it creates (listening
//                   sockets and their connections), ServiceStop
// SIGTERM, SIGINT and SIGHUP (the service manager's stop, Ctrl+C, the terminal of a service started
// by hand closing) stop the service: the service thread watches for them, so the stop does not
// wait for whatever holds up the main thread; ServiceStop there, the thread ends, then the main
// thread's loop ends, ServiceDestroy and exit code 0. A program catches them from its first moment
// (TDaemonSignals made first in main), so that a stop that comes while it starts up is not lost.

#include <QtCore/qcontainerfwd.h>  // QStringList

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/daemon/SystemdUnit.h"

// The stop signals SIGTERM, SIGINT and SIGHUP, caught from the moment this object exists until it
// is gone or released (then the previous handlers are back); SIGPIPE is ignored meanwhile, so that
// a client that goes away mid-reply does not end the program. A caught signal waits in a pipe
// (the handler only writes a byte to it), where the service thread's event loop sees it.
class TDaemonSignals {
 public:
  TDaemonSignals();
  ~TDaemonSignals();
  TDaemonSignals(const TDaemonSignals&) = delete;
  TDaemonSignals& operator=(const TDaemonSignals&) = delete;

  // Whether every handler is in place.
  bool Caught() const { return FCaught; }
  // Readable while a stop waits.
  int ReadFd() const { return FPipe[0]; }
  // The stop as if a signal had come.
  void RequestStop() const;
  // Takes the stops that wait; the signal of the first, 0 when none waited.
  int Drain() const;
  // The previous handlers back; a stop that came meanwhile is raised again, so that a program that
  // does not run the service (--help, --install) ends as the signal says.
  void Release();

 private:
  int FPipe[2] = {-1, -1};
  bool FCaught = false;
  bool FReleased = false;
};

class TDaemonService {
 public:
  virtual ~TDaemonService() = default;

  // Unit name (Name.service) and the name shown for it.
  virtual std::string ServiceName() const = 0;
  virtual std::string DisplayName() const = 0;
  // The install step: completes the unit before it is written (description, environment).
  virtual void ServiceInstall(TDaemonUnit& /*Unit*/) const {}

  // Main thread, first when the program runs as the service, with the stop signals caught: reads
  // what the service takes from its environment (which may take a while: a host name is looked
  // up). Not run for --help, --install, --uninstall.
  virtual void ReadSettings() {}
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
// runs the service until a stop signal; --install / --uninstall write / remove its unit
// (TUnitPlace::FromEnvironment); --help prints the usage; anything else prints it to Err and
// gives DaemonExitUsage. Signals: the program's, caught since its start (released for everything
// but the service); without them, caught from here. Needs a QCoreApplication. Returns the exit
// code.
int RunDaemon(TDaemonService& Service, const QStringList& Arguments, TDaemonSignals& Signals,
              std::ostream& Out, std::ostream& Err);
int RunDaemon(TDaemonService& Service, const QStringList& Arguments, std::ostream& Out,
              std::ostream& Err);
int RunDaemon(TDaemonService& Service, const QStringList& Arguments,
              TDaemonSignals& Signals);  // stdout, stderr

// Only the running of the service: read the settings, create, start in the service thread, wait
// for a stop signal (one that came before, since Signals catch them, stops it as soon as it has
// started), stop, destroy.
// The service's notices go to Err first, one line each after the display name. A failed create or
// start ends with one line on Err: the display name and the failure reason.
int RunDaemonService(TDaemonService& Service, TDaemonSignals& Signals, std::ostream& Err);
// With signals caught from here until the return.
int RunDaemonService(TDaemonService& Service, std::ostream& Err);
int RunDaemonService(TDaemonService& Service);  // stderr
