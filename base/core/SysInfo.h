#pragma once
// System information and process utilities: the machine identity read once at start, the
// developer-mode test, process lookup, file versions, special folders and starting files.
// All of it goes through the platform layer (platform/system/SystemApi.h).

#include <cstdint>
#include <string>
#include <vector>

// --- machine identity (filled by InitMachineIdentity, emptied by ReleaseMachineIdentity) ---

extern std::string sWinUserName;      // the effective user's login name
extern std::string sWinComputerName;  // the host name
extern std::string sWorkgroupName;    // the Samba work group ("" without smb.conf)
extern bool bDeveloperWorkgroup;      // sWorkgroupName is "zolm", ignoring case

// Fills the four globals. Runs once: later calls do nothing until ReleaseMachineIdentity.
void InitMachineIdentity();
// Empties them (program end).
void ReleaseMachineIdentity();

std::string GetWinUserName();
std::string GetWinComputerName();
std::string GetWorkgroupName();
bool IsDeveloperWorkgroup();

// The user names that count as developers (compared ignoring case).
const std::vector<std::string>& DeveloperNames();

// True only when bCheck is set, bDeveloperWorkgroup holds and sWinUserName is a developer
// name. bFlag has no effect.
bool IsDeveloperMode(bool bFlag, bool bCheck);

// --- processes ---

// Id of the first running process whose program file name contains ExeName (ASCII upper-cased
// both); failing that, one that contains the 8.3 form of ExeName (first six characters + "~1" +
// ".EXE"); 0 when none.
int32_t GetProcessID(const std::string& ExeName);
// Such a process exists and this program may signal it.
bool IsProcessRunning(const std::string& ExeName);

// --- files and folders ---

// The embedded file version of FileName; all four 0 when it has none (no message).
void GetFileVersionNumbers(uint32_t& Major, uint32_t& Minor, uint32_t& Release, uint32_t& Build,
                           const std::string& FileName);

// Kinds of getSpecialFolder.
enum TSpecialFolderKind : uint8_t {
  sfStartMenu = 0,   // the user's application entries
  sfPrograms = 1,    // the same
  sfDrives = 2,      // "/"
  sfDesktopDir = 3,  // the desktop folder
  sfPersonal = 4,    // documents
  sfAppData = 5,     // ${XDG_DATA_HOME:-~/.local/share}
  sfFavourites = 6,  // the home folder
  sfTemplates = 7,   // XDG_TEMPLATES_DIR, else ~/Templates
  sfDesktop = 8,     // the desktop folder
  sfStartup = 9      // ${XDG_CONFIG_HOME:-~/.config}/autostart
};

// Path of the folder of that kind without a trailing separator; "" for any other kind.
void getSpecialFolder(uint8_t Kind, std::string& Path);

// Opens FileName (a program with Params as its arguments, a document, a folder or a URL) in
// Directory (blank: FileName's folder). Returns a value above 32 on success, else the Windows
// ShellExecute error code; with bShowError a failure shows its text, two line breaks and the
// file name in the message box. A FileName (and with bQuoteParams, Params) with blanks and no
// double quote is quoted; Params are split into arguments as a command line would be, so quoted
// Params stay one argument. No shell is involved. Wnd and ShowCmd have no effect on Linux.
int32_t ShellExecuteMsg(uint32_t Wnd, const std::string& FileName, const std::string& Params,
                        const std::string& Directory, int32_t ShowCmd, bool bShowError,
                        bool bQuoteParams);
