#pragma once
// The real juxAdmin program as a process of the test, with its log in a folder of the test's.

#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestPorts.h"

namespace testkit {

class TAdminProcess {
 public:
  // Binary: the juxAdmin to run; Extra: further "NAME=value" entries of its environment.
  TAdminProcess(std::string Binary, std::filesystem::path LogDir,
                std::vector<std::string> Extra = {});
  ~TAdminProcess();
  TAdminProcess(const TAdminProcess&) = delete;
  TAdminProcess& operator=(const TAdminProcess&) = delete;

  // Runs the service on Port (its log of this run only) and waits until the log says it has
  // started. PortTaken: it ended because it could not listen ("TSocketServerJUX.Start: ...");
  // Failed: anything else, told in Why().
  TStartResult Start(uint16_t Port);
  // Start on a free port, on another one while the one tried is taken. False when it never
  // started (the test has failed). The port stays held while the object lives, so a restart on
  // Port() finds it free.
  bool StartOnFreePort(int Tries = 5);
  // From now on Start keeps juxAdmin's standard error for Process() instead of passing it on.
  void KeepStandardError() { FKeepStandardError = true; }

  // Sends Signal and waits for the end, at most Limit: the exit code, -1 when it crashed or had to
  // be killed.
  int Stop(int Signal = SIGTERM, std::chrono::milliseconds Limit = std::chrono::seconds(20));
  bool Running() const;
  uint16_t Port() const { return FPort; }

  // Runs the program with Arguments and no port (the command-line modes); Extra is added to the
  // environment. Its output is kept for Process().
  void Launch(const QStringList& Arguments, const QProcessEnvironment& Extra = {});
  QProcess& Process() { return FProcess; }

  std::filesystem::path LogFile() const { return FLogDir / "juxAdminReport.txt"; }
  // The texts of the log's entries ("Port:  8585", "Dienst gestartet.", ...).
  std::vector<std::string> LogTexts() const;
  bool LogHas(const std::string& Text) const;
  // Whether an entry satisfying Match appears within Limit: a running service writes its entries
  // moments after it answered, so a test reading the log of a running service waits for them.
  bool WaitForLogEntry(const std::function<bool(const std::string&)>& Match,
                       std::chrono::milliseconds Limit = std::chrono::seconds(10)) const;
  const std::string& Why() const { return FWhy; }

 private:
  void Run(const QStringList& Arguments, const QProcessEnvironment& Extra);
  bool LogHasEntry(const std::function<bool(const std::string&)>& Match) const;

  std::string FBinary;
  std::filesystem::path FLogDir;
  std::vector<std::string> FExtra;
  QProcess FProcess;
  uint16_t FPort = 0;
  THeldPort FHeld = THeldPort::None();
  std::string FWhy;
  bool FKeepStandardError = false;
};

}  // namespace testkit
