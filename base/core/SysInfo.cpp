/*
 * Reads the machine identity (user, host, work group) once into shared globals under a mutex, and
 * offers process lookup, file versions, special folders and file opening on top of the platform
 * layer. Each public function catches std::exception, reports it through ReportError and returns
 * an empty, false or zero result. InitMachineIdentity must run before IsDeveloperMode, which reads
 * only the cached globals; ReleaseMachineIdentity resets them so that a later InitMachineIdentity
 * reads them again. ShellExecuteMsg prepares directory, quoting and argument list, hands the
 * unquoted file to SystemApi().ShellOpen and turns a code of 32 or less into a message.
 */
#include "base/core/SysInfo.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <array>
#include <mutex>
#include <new>

#include "base/core/AsciiText.h"
#include "base/core/MessageBox.h"
#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "platform/system/FileVersion.h"
#include "platform/system/SystemApi.h"

std::string sWinUserName;
std::string sWinComputerName;
std::string sWorkgroupName;
bool bDeveloperWorkgroup = false;

namespace {

using ascii_text::AsciiLower;
using ascii_text::AsciiUpper;
using ascii_text::FolderPart;

// Guards the four globals and gIdentityRead together; InitMachineIdentity and
// ReleaseMachineIdentity both take it.
std::mutex gIdentityMutex;
// Set only after all four globals are filled, so an exception midway leaves it false and the next
// InitMachineIdentity tries again.
bool gIdentityRead = false;

bool IsDeveloperWorkgroupName(const std::string& name) {
  return AsciiLower(name) == "zolm";
}

// First process whose upper-cased name contains Upper; an empty text matches nothing.
int32_t FindProcess(const std::string& Upper) {
  // An empty search text would be found in every name, so it is answered with 0 here.
  if (Upper.empty()) return 0;
  for (const auto& p : SystemApi().Processes())
    if (AsciiUpper(p.Name).find(Upper) != std::string::npos) return p.Pid;
  return 0;
}

// Without blanks and control characters at either end.
std::string TrimControl(const std::string& s) {
  size_t b = 0, e = s.size();
  // Every byte up to 0x20 counts, so tabs, line breaks and NUL are trimmed too; the unsigned cast
  // keeps UTF-8 bytes above 0x7F.
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
    --e;
  return s.substr(b, e - b);
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Each embedded quote is doubled: ab"c becomes "ab""c".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string QuotedIfBlank(const std::string& s) {
  bool blank = s.find(' ') != std::string::npos;
  // A text that already contains a quote is passed unchanged, as are texts without a blank.
  return blank && s.find('"') == std::string::npos ? Quoted(s) : s;
}

// A file name the caller put in quotes itself names the file inside them.
std::string Unquoted(const std::string& s) {
  // Only a text that both starts and ends with a quote is unwrapped; a lone quote of length 1
  // comes back as it is.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    out += s[i];
    // Reverses Quoted: a doubled quote inside becomes one, and the i + 2 test keeps the closing
    // quote out; "a""" gives a".
    if (s[i] == '"' && s[i + 1] == '"' && i + 2 < s.size()) ++i;
  }
  return out;
}

// Texts for the codes at or below 32; an unknown code gives "", so the message shows only the line
// breaks and the file name.
const char* ShellErrorText(int32_t code) {
  switch (code) {
    case 0:
      return "Systemressourcen erschöpft";
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Verzeichnis nicht gefunden";
    case 5:
      return "Fehler beim gemeinsamen Zugriff auf eine Datei oder beim Zugriff auf eine gesperrte "
             "Datei";
    case 8:
      return "nicht genügend Speicher vorhanden";
    case 11:
      return "ungültige Dateiverknüpfung (keine EXE-Datei)";
    case 26:
      return "share-Fehler";
    case 27:
      return "ungültige Dateiverknüpfung";
    case 28:
      return "DDE-Kommando fehlgeschlagen (timeout-Fehler)";
    case 29:
      return "DDE-Kommando fehlgeschlagen";
    case 30:
      return "Fehler bei Ausführung des DDE-Kommandos";
    case 31:
      return "Keine Dateiverknüpfung vorhanden";
    case 32:
      return "Bibliotheksdatei nicht gefunden";
    default:
      return "";
  }
}

}  // namespace

// Configuration: the developers' login names.
const std::vector<std::string>& DeveloperNames() {
  // Compared with the user name in IsDeveloperMode without regard to case.
  static const std::vector<std::string> names = {"entwickler", "developer", "zolm"};
  return names;
}

std::string GetWinUserName() {
  try {
    return SystemApi().UserName();
  } catch (const std::exception& e) {
    ReportError("GetWinUserName", e);
    return {};
  }
}

std::string GetWinComputerName() {
  try {
    return SystemApi().HostName();
  } catch (const std::exception& e) {
    ReportError("GetWinComputerName", e);
    return {};
  }
}

std::string GetWorkgroupName() {
  try {
    return SystemApi().WorkgroupName();
  } catch (const std::exception& e) {
    ReportError("GetWorkgroupName", e);
    return {};
  }
}

bool IsDeveloperWorkgroup() {
  try {
    return IsDeveloperWorkgroupName(GetWorkgroupName());
  } catch (const std::exception& e) {
    ReportError("IsDeveloperWorkgroup", e);
    return false;
  }
}

void InitMachineIdentity() {
  try {
    std::lock_guard lock(gIdentityMutex);
    // Later calls return at once and keep the values read first.
    if (gIdentityRead) return;
    sWinUserName = GetWinUserName();
    sWinComputerName = GetWinComputerName();
    sWorkgroupName = GetWorkgroupName();
    // Taken from the cached work group rather than IsDeveloperWorkgroup, so the work group is read
    // only once.
    bDeveloperWorkgroup = IsDeveloperWorkgroupName(sWorkgroupName);
    gIdentityRead = true;
  } catch (const std::exception& e) {
    ReportError("InitMachineIdentity", e);
  }
}

void ReleaseMachineIdentity() {
  std::lock_guard lock(gIdentityMutex);
  sWinUserName.clear();
  sWinComputerName.clear();
  sWorkgroupName.clear();
  bDeveloperWorkgroup = false;
  gIdentityRead = false;
}

bool IsDeveloperMode(bool /*bFlag*/, bool bCheck) {
  try {
    // Uses only the cached globals; before InitMachineIdentity bDeveloperWorkgroup is false and
    // the answer is false.
    if (!bCheck || !bDeveloperWorkgroup) return false;
    QString user = QString::fromUtf8(sWinUserName);
    for (const auto& name : DeveloperNames())
      if (user.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) return true;
    return false;
  } catch (const std::exception& e) {
    ReportError("IsDeveloperMode", e);
    return false;
  }
}

// Both searches upper-case the text: "Programm.exe" searches "PROGRAMM.EXE", then "PROGRA~1.EXE".
int32_t GetProcessID(const std::string& ExeName) {
  try {
    if (int32_t pid = FindProcess(AsciiUpper(ExeName))) return pid;
    // a long name that only runs under its short form
    return FindProcess(AsciiUpper(Utf8Left(ExeName, 6) + "~1.EXE"));
  } catch (const std::exception& e) {
    ReportError("GetProcessID", e);
    return 0;
  }
}

bool IsProcessRunning(const std::string& ExeName) {
  try {
    int32_t pid = GetProcessID(ExeName);
    // A pid from the process list must also pass CanOpenProcess to count as running.
    return pid != 0 && SystemApi().CanOpenProcess(pid);
  } catch (const std::exception& e) {
    ReportError("IsProcessRunning", e);
    return false;
  }
}

void GetFileVersionNumbers(uint32_t& Major, uint32_t& Minor, uint32_t& Release, uint32_t& Build,
                           const std::string& FileName) {
  TFileVersion v{0, 0, 0, 0};
  ReadFileVersion(FileName, v);  // leaves 0.0.0.0 on any failure; no message by design
  Major = v[0];
  Minor = v[1];
  Release = v[2];
  Build = v[3];
}

void getSpecialFolder(uint8_t Kind, std::string& Path) {
  // Indexed by TSpecialFolderKind, so the order must follow that enum; kinds 0 and 1, and 3 and 8,
  // give the same folder.
  static constexpr std::array<TSpecialFolder, 10> kFolders = {
      TSpecialFolder::Applications, TSpecialFolder::Applications, TSpecialFolder::Root,
      TSpecialFolder::Desktop,      TSpecialFolder::Documents,    TSpecialFolder::GenericData,
      TSpecialFolder::Favourites,   TSpecialFolder::Templates,    TSpecialFolder::Desktop,
      TSpecialFolder::Autostart};
  Path.clear();
  try {
    // A Kind of 10 or more leaves Path empty without a report.
    if (Kind < kFolders.size()) Path = SystemApi().SpecialFolder(kFolders[Kind]);
  } catch (const std::exception& e) {
    Path.clear();
    ReportError("getSpecialFolder", e);
  }
}

int32_t ShellExecuteMsg(uint32_t /*Wnd*/, const std::string& FileName, const std::string& Params,
                        const std::string& Directory, int32_t /*ShowCmd*/, bool bShowError,
                        bool bQuoteParams) {
  try {
    std::string dir = TrimControl(Directory);
    // URLs get no working directory; otherwise a blank Directory becomes the folder part of the
    // unquoted file name.
    if (dir.empty() && !IsUrl(FileName)) dir = FolderPart(Unquoted(FileName));

    // Only for the error message; ShellOpen receives Unquoted(FileName).
    std::string shownFile = QuotedIfBlank(FileName);
    // With bQuoteParams, Params a b become "a b" and splitCommand yields one argument instead of
    // two.
    std::string params = bQuoteParams ? QuotedIfBlank(Params) : Params;
    std::vector<std::string> args;
    for (const QString& a : QProcess::splitCommand(QString::fromUtf8(params)))
      args.push_back(a.toUtf8().toStdString());

    int32_t code;
    try {
      code = SystemApi().ShellOpen(Unquoted(FileName), args, dir);
    } catch (const std::bad_alloc&) {
      // A failed allocation becomes an error code with its message instead of reaching the outer
      // catch, which returns 0 silently.
      code = ShellCode::OutOfMemory;
    }
    // Codes above 32 mean success and are returned without a message.
    if (code > 32) return code;

    if (bShowError)
      ShowMessageBox(QString::fromUtf8(std::string(ShellErrorText(code)) + "\r\n\r\n" + shownFile));
    return code;
  } catch (const std::exception& e) {
    ReportError("ShellExecuteMsg", e);
    return 0;
  }
}
