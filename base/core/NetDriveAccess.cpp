/*
 * Reads the remembered network drives (the sub keys of "\Network" under the current user) and uses
 * them to reconnect the drive of a path before a file or folder test. Each IsNetworkDrive call
 * reads the registry again; nothing is cached. ReconnectDriveOfPath leads through
 * ReconnectNetworkDrive and ReconnectDrive to AddNetworkConnection, which answers
 * NETDRIVE_ERROR_NOT_SUPPORTED. So for a remembered drive the chain ends false, and the filesystem
 * tests then run on the path as given.
 */
#include "base/core/NetDriveAccess.h"

#include <QString>

#include <filesystem>

#include "base/core/cadinterface.h"
#include "platform/registry/Registry.h"

namespace {

const char* const kNetworkKey = "\\Network";

QString Lower(const std::string& S) {
  // Lowering through QString also folds non-ASCII letters, not only A-Z.
  return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())).toLower();
}

bool IsAsciiLetter(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

}  // namespace

void GetNetworkDrives(TDriveArray& Drives) {
  Drives.clear();
  try {
    // Any exception is reported and leaves Drives empty, which reads as "no remembered drives".
    TRegistry reg(KEY_READ);
    reg.SetRootKey(TRegRoot::CurrentUser);
    if (reg.OpenKeyReadOnly(kNetworkKey)) Drives = reg.GetKeyNames();
  } catch (const std::exception& E) {
    ReportError("GetNetworkDrives", E);
    Drives.clear();
  }
}

bool IsNetworkDrive(const std::string& Drive) {
  TDriveArray drives;
  GetNetworkDrives(drives);
  const QString wanted = Lower(Drive);
  // The comparison is linear and in lower case, so "z" matches a key "Z".
  for (const std::string& d : drives)
    if (Lower(d) == wanted) return true;
  return false;
}

std::string GetNetworkDriveRemotePath(const std::string& Drive) {
  try {
    if (!IsNetworkDrive(Drive)) return {};
    TRegistry reg(KEY_READ);
    reg.SetRootKey(TRegRoot::CurrentUser);
    if (!reg.OpenKeyReadOnly(std::string(kNetworkKey) + "\\" + Drive)) return {};
    // A missing "RemotePath" value gives an empty string.
    return reg.ReadString("RemotePath").value_or(std::string());
  } catch (const std::exception& E) {
    ReportError("GetNetworkDriveRemotePath", E);
    return {};
  }
}

int32_t AddNetworkConnection(const std::string& /*LocalName*/, const std::string& /*RemoteName*/,
                             const std::string& /*UserName*/, const std::string& /*Password*/,
                             bool /*bUpdateProfile*/) {
  // Shares are mounted by the system (fstab, autofs, the desktop), not by a program.
  return NETDRIVE_ERROR_NOT_SUPPORTED;
}

int32_t ReconnectDrive(const std::string& Drive, const std::string& UserName,
                       const std::string& Password) {
  // A drive that is not remembered counts as success (0), not as an error.
  if (!IsNetworkDrive(Drive)) return NETDRIVE_NO_ERROR;
  return AddNetworkConnection(Drive + ":", GetNetworkDriveRemotePath(Drive), UserName, Password,
                              true);
}

bool ReconnectNetworkDrive(const std::string& Drive, const std::string& UserName,
                           const std::string& Password) {
  if (!IsNetworkDrive(Drive)) return false;
  const int32_t code = ReconnectDrive(Drive, UserName, Password);
  // With AddNetworkConnection returning 50 here, a remembered drive gives false.
  return code == NETDRIVE_NO_ERROR || code == NETDRIVE_ERROR_ALREADY_ASSIGNED;
}

std::string ExtractFileDrive(const std::string& Path) {
  // For example, "Z:/data" gives "Z:", while "/home/u" and "1:" give "".
  if (Path.size() >= 2 && IsAsciiLetter(Path[0]) && Path[1] == ':') return Path.substr(0, 2);
  return {};
}

void ReconnectDriveOfPath(const std::string& Path) {
  const std::string drive = ExtractFileDrive(Path);
  if (drive.empty()) return;
  // Only the letter is passed, since the registry sub keys are named by the letter alone.
  const std::string letter = drive.substr(0, 1);
  if (IsNetworkDrive(letter)) ReconnectNetworkDrive(letter, {}, {});
}

bool FileExistsReconnect(const std::string& Path) {
  if (Path.empty()) return false;
  ReconnectDriveOfPath(Path);
  std::error_code ec;
  // Using the error_code overload means a missing or unreadable path gives false instead of
  // throwing.
  const auto st = std::filesystem::status(Path, ec);
  // A folder at Path counts as false; only a non-folder entry is a file here.
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

bool DirectoryExistsReconnect(const std::string& Path) {
  if (Path.empty()) return false;
  ReconnectDriveOfPath(Path);
  std::error_code ec;
  return std::filesystem::is_directory(Path, ec) && !ec;
}
