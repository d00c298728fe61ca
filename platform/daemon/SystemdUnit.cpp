#include "platform/daemon/SystemdUnit.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "platform/sink/SystemErrorText.h"
#include "platform/system/Files.h"

namespace {

constexpr const char* kSystemUnitDir = "/etc/systemd/system";

// systemd expands "%" specifiers in every value and "$" variables on command lines.
std::string EscapeSpecifiers(const std::string& S) {
  std::string out;
  for (char c : S) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

bool NeedsQuotes(const std::string& S) {
  for (char c : S)
    if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' ||
        static_cast<unsigned char>(c) < 0x20)
      return true;
  return S.empty();
}

// One word of a command line or an Environment= assignment, quoted where systemd would split or
// unescape it.
std::string QuoteWord(const std::string& S, bool CommandLine) {
  std::string body;
  for (char c : EscapeSpecifiers(S)) {
    if (CommandLine && c == '$')
      body += "$$";
    else if (c == '\n')
      body += "\\n";
    else if (c == '\t')
      body += "\\t";
    else if (c == '\r')
      body += "\\r";
    else if (c == '"' || c == '\\')
      body += std::string("\\") + c;
    else
      body += c;
  }
  return NeedsQuotes(S) ? "\"" + body + "\"" : body;
}

// Single-line values (Description): line breaks would end the value.
std::string OneLine(const std::string& S) {
  std::string out = EscapeSpecifiers(S);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

bool SystemdRuns(const TUnitPlace& Place) {
  return QFileInfo(QString::fromStdString(Place.SystemdRunDir)).isDir();
}

// Without systemd the system folder means nothing: refuse rather than leave a dead file.
bool CheckSystemd(const TUnitPlace& Place, const std::string& Name, const char* Action,
                  std::ostream& Err) {
  if (!Place.SystemFolder || SystemdRuns(Place)) return true;
  Err << "Fehler: systemd läuft nicht (" << Place.SystemdRunDir << " fehlt); der Dienst " << Name
      << " kann nicht " << Action << " werden.\n";
  return false;
}

// A new or removed unit is only seen by systemd after a reload.
bool DaemonReload(const TUnitPlace& Place, std::ostream& Err) {
  if (!Place.SystemFolder) return true;
  QProcess p;
  p.start(QStringLiteral("systemctl"), {QStringLiteral("daemon-reload")});
  const bool ok =
      p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!ok) {
    Err << "Fehler: \"systemctl daemon-reload\" ist fehlgeschlagen";
    if (!p.errorString().isEmpty()) Err << ": " << p.errorString().toStdString();
    Err << "\n";
  }
  return ok;
}

}  // namespace

std::vector<std::string> DaemonSandbox() {
  return {
      // a user of its own that exists while the service runs; it owns nothing else on the system
      "DynamicUser=yes",
      "CapabilityBoundingSet=",
      "NoNewPrivileges=yes",
      "UMask=0077",
      // read-only everywhere but LogsDirectory and StateDirectory; no homes, own /tmp and /dev
      "ProtectSystem=strict",
      "ProtectHome=yes",
      "PrivateTmp=yes",
      "PrivateDevices=yes",
      "PrivateMounts=yes",
      "ProtectKernelTunables=yes",
      "ProtectKernelModules=yes",
      "ProtectKernelLogs=yes",
      "ProtectControlGroups=yes",
      "ProtectClock=yes",
      "ProtectHostname=yes",
      // its own processes in /proc; /proc/self/exe stays readable (the file version)
      "ProtectProc=invisible",
      "ProcSubset=pid",
      // AF_UNIX: the name service resolves the dynamic user through a local socket
      "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX",
      "RestrictNamespaces=yes",
      "LockPersonality=yes",
      "MemoryDenyWriteExecute=yes",
      "RestrictRealtime=yes",
      "RestrictSUIDSGID=yes",
      "SystemCallArchitectures=native",
      "SystemCallFilter=@system-service",
      "SystemCallFilter=~@privileged @resources",
      // a refused call fails where it is made instead of killing the service
      "SystemCallErrorNumber=EPERM",
  };
}

std::string UnitFileText(const TDaemonUnit& Unit) {
  std::string t;
  t += "# " + OneLine(Unit.DisplayName) + ": written by --install, removed by --uninstall.\n";
  t += "[Unit]\n";
  t += "Description=" + OneLine(Unit.Description.empty() ? Unit.DisplayName : Unit.Description) +
       "\n";
  t += "X-DisplayName=" + OneLine(Unit.DisplayName) + "\n";
  // the network is up (addresses configured) before the start: a service asked to listen on one
  // address needs it
  t += "Wants=network-online.target\n";
  t += "After=network-online.target\n";
  t += "StartLimitIntervalSec=" + OneLine(Unit.StartLimitIntervalSec) + "\n";
  t += "StartLimitBurst=" + OneLine(Unit.StartLimitBurst) + "\n";
  t += "\n[Service]\n";
  t += "Type=simple\n";
  t += "ExecStart=" + QuoteWord(Unit.ExecStart, true) + "\n";
  for (const auto& e : Unit.Environment)
    t += "Environment=" + QuoteWord(e, false) + "\n";
  if (!Unit.LogsDirectory.empty()) t += "LogsDirectory=" + OneLine(Unit.LogsDirectory) + "\n";
  if (!Unit.StateDirectory.empty()) t += "StateDirectory=" + OneLine(Unit.StateDirectory) + "\n";
  if (!Unit.LimitNOFILE.empty()) t += "LimitNOFILE=" + OneLine(Unit.LimitNOFILE) + "\n";
  if (!Unit.MemoryMax.empty()) t += "MemoryMax=" + OneLine(Unit.MemoryMax) + "\n";
  if (!Unit.TasksMax.empty()) t += "TasksMax=" + OneLine(Unit.TasksMax) + "\n";
  t += "Restart=" + Unit.Restart + "\n";
  t += "RestartSec=" + OneLine(Unit.RestartSec) + "\n";
  for (const auto& line : Unit.Sandbox)
    t += line + "\n";
  t += "\n[Install]\n";
  t += "WantedBy=" + Unit.WantedBy + "\n";
  return t;
}

TUnitPlace TUnitPlace::FromEnvironment() {
  TUnitPlace p;
  const char* env = std::getenv("JUX_SYSTEMD_UNIT_DIR");
  if (env && *env) {
    p.UnitDir = env;
    p.SystemFolder = false;
  } else {
    p.UnitDir = kSystemUnitDir;
  }
  return p;
}

std::string TUnitPlace::UnitFile(const std::string& Name) const {
  std::string dir = UnitDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + Name + ".service";
}

std::optional<THiddenPath> HiddenBySandbox(const TDaemonUnit& Unit, const std::string& Program) {
  // what each setting puts out of the service's sight
  static const struct {
    const char* Setting;
    const char* Folders[3];
  } kHiding[] = {
      {"ProtectHome=yes", {"/home", "/root", "/run/user"}},
      {"ProtectHome=tmpfs", {"/home", "/root", "/run/user"}},
      {"PrivateTmp=yes", {"/tmp", "/var/tmp", nullptr}},
  };
  // the file itself, not a link to it, is what the service starts
  const QString canonical = QFileInfo(QString::fromStdString(Program)).canonicalFilePath();
  const std::string path = canonical.isEmpty() ? Program : canonical.toStdString();
  for (const auto& hiding : kHiding) {
    if (std::find(Unit.Sandbox.begin(), Unit.Sandbox.end(), hiding.Setting) == Unit.Sandbox.end())
      continue;
    for (const char* folder : hiding.Folders)
      if (folder && (path == folder || path.rfind(std::string(folder) + "/", 0) == 0))
        return THiddenPath{folder, hiding.Setting};
  }
  return std::nullopt;
}

int InstallUnit(const TDaemonUnit& Unit, const TUnitPlace& Place, std::ostream& Out,
                std::ostream& Err) {
  if (const auto hidden = HiddenBySandbox(Unit, Unit.ExecStart)) {
    Err << "Fehler: Das Programm " << Unit.ExecStart << " liegt unter " << hidden->Folder
        << ", das der Dienst nicht sieht (" << hidden->Setting << "); er könnte nicht starten.\n"
        << "Kopieren Sie das Programm in einen Ordner des Systems, etwa /usr/local/bin, und rufen "
           "Sie es dort mit --install auf.\n";
    return 1;
  }
  if (!CheckSystemd(Place, Unit.Name, "installiert", Err)) return 1;
  const std::string file = Place.UnitFile(Unit.Name);
  const std::string text = UnitFileText(Unit);
  std::error_code made;
  std::filesystem::create_directories(Place.UnitDir, made);
  int error = made.value();
  if (error == 0) {
    // whole or not at all, also when the system stops meanwhile
    try {
      TFileReplacement unitFile(file);
      unitFile.SetMode(0644);
      unitFile.Write(text);
      unitFile.Sync();
      unitFile.Commit();
      unitFile.SyncFolder();
    } catch (const std::system_error& e) {
      error = e.code().value();
    }
  }
  if (error != 0) {
    Err << "Fehler: " << file << " kann nicht geschrieben werden: " << SystemErrorText(error)
        << "\n";
    return 1;
  }
  Out << "Dienst " << Unit.Name << " (" << Unit.DisplayName << ") installiert: " << file << "\n";
  return DaemonReload(Place, Err) ? 0 : 1;
}

int UninstallUnit(const std::string& Name, const TUnitPlace& Place, std::ostream& Out,
                  std::ostream& Err) {
  if (!CheckSystemd(Place, Name, "deinstalliert", Err)) return 1;
  const std::string file = Place.UnitFile(Name);
  std::error_code removed;
  if (!std::filesystem::exists(file, removed)) {
    Err << "Fehler: Der Dienst " << Name << " ist nicht installiert (" << file << " fehlt).\n";
    return 1;
  }
  if (!std::filesystem::remove(file, removed)) {
    Err << "Fehler: " << file
        << " kann nicht entfernt werden: " << SystemErrorText(removed ? removed.value() : ENOENT)
        << "\n";
    return 1;
  }
  Out << "Dienst " << Name << " deinstalliert: " << file << "\n";
  return DaemonReload(Place, Err) ? 0 : 1;
}
