#pragma once
// Installing a daemon as a systemd service: the unit file that --install writes and
// --uninstall removes.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The fence systemd puts around a daemon, one "Key=value" line of [Service] each: a user of its
// own that systemd allots (DynamicUser), a read-only system with the unit's LogsDirectory and
// StateDirectory the only places it writes, no capabilities, only IP and local sockets, the
// system calls of an ordinary service. Enough for a daemon that serves a TCP port from 1024 up.
std::vector<std::string> DaemonSandbox();

// What goes into the unit file <Name>.service.
struct TDaemonUnit {
  std::string Name;                      // service name: the unit file is Name + ".service"
  std::string DisplayName;               // kept as X-DisplayName (systemd ignores X- keys)
  std::string Description;               // Description=; the display name when empty
  std::string ExecStart;                 // absolute path of the program
  std::vector<std::string> Environment;  // "VAR=value", one Environment= line each
  std::string LogsDirectory;             // below /var/log, created by systemd; none when empty
  std::string StateDirectory;            // below /var/lib, created by systemd; none when empty
  std::string LimitNOFILE;               // open-descriptor limit; systemd's default when empty
  std::string MemoryMax;                 // memory the service may use at most; none when empty
  std::string TasksMax;                  // threads (and processes) at most; none when empty
  // A start that fails (an address not there yet while the network comes up at boot) is tried
  // again every RestartSec seconds; more than StartLimitBurst starts within StartLimitIntervalSec
  // and systemd gives up: it tries for about 100 s.
  std::string Restart = "on-failure";
  std::string RestartSec = "5";
  std::string StartLimitIntervalSec = "120";
  std::string StartLimitBurst = "20";
  std::string WantedBy = "multi-user.target";
  std::vector<std::string> Sandbox = DaemonSandbox();  // written as they are
};

// The unit file's text.
std::string UnitFileText(const TDaemonUnit& Unit);

// Where unit files go, and how to tell whether systemd runs.
struct TUnitPlace {
  std::string UnitDir;
  bool SystemFolder = true;  // the system's unit folder (not overridden)
  std::string SystemdRunDir = "/run/systemd/system";

  // $JUX_SYSTEMD_UNIT_DIR when set (tests), else /etc/systemd/system.
  static TUnitPlace FromEnvironment();
  std::string UnitFile(const std::string& Name) const;
};

// The folder of the unit's sandbox that hides Program from the service ("/home", "/tmp", ...),
// with the setting that hides it; none when the service can see it.
struct THiddenPath {
  std::string Folder;
  std::string Setting;
};
std::optional<THiddenPath> HiddenBySandbox(const TDaemonUnit& Unit, const std::string& Program);

// Write or remove the unit file; messages go to Out and Err. In the system folder both need a
// running systemd and end with "systemctl daemon-reload". Return the exit code (0 on success).
// A program that the sandbox hides from the service is refused, since the service could not
// start.
int InstallUnit(const TDaemonUnit& Unit, const TUnitPlace& Place, std::ostream& Out,
                std::ostream& Err);
int UninstallUnit(const std::string& Name, const TUnitPlace& Place, std::ostream& Out,
                  std::ostream& Err);
