#pragma once
// Installing a daemon as a systemd service: the unit file that --install writes and
// --uninstall removes.

#include <iosfwd>
#include <string>
#include <vector>

// What goes into the unit file <Name>.service.
struct TDaemonUnit {
  std::string Name;                      // service name: the unit file is Name + ".service"
  std::string DisplayName;               // kept as X-DisplayName (systemd ignores X- keys)
  std::string Description;               // Description=; the display name when empty
  std::string ExecStart;                 // absolute path of the program
  std::vector<std::string> Environment;  // "VAR=value", one Environment= line each
  std::string LogsDirectory;             // below /var/log, created by systemd; none when empty
  std::string StateDirectory;            // below /var/lib, created by systemd; none when empty
  std::string Restart = "on-failure";
  std::string WantedBy = "multi-user.target";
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

// Write or remove the unit file; messages go to Out and Err. In the system folder both need a
// running systemd and end with "systemctl daemon-reload". Return the exit code (0 on success).
int InstallUnit(const TDaemonUnit& Unit, const TUnitPlace& Place, std::ostream& Out,
                std::ostream& Err);
int UninstallUnit(const std::string& Name, const TUnitPlace& Place, std::ostream& Out,
                  std::ostream& Err);
