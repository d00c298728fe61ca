#pragma once
// Remembered network drives: reconnecting one before a file on it is tested or opened.
//
// The remembered drives are the sub keys of HKEY_CURRENT_USER\Network (one per drive letter),
// each with the string value "RemotePath". Linux paths carry no drive letter, so only a path that
// starts with a letter and ":" can name one; connecting a drive is not supported here.

#include <cstdint>
#include <string>
#include <vector>

using TDriveArray = std::vector<std::string>;

// Codes with the Windows numbers.
inline constexpr int32_t NETDRIVE_NO_ERROR = 0;
inline constexpr int32_t NETDRIVE_ERROR_NOT_SUPPORTED = 50;
inline constexpr int32_t NETDRIVE_ERROR_ALREADY_ASSIGNED = 85;

// Empties Drives and fills it with the names of the remembered network drives.
void GetNetworkDrives(TDriveArray& Drives);
// Whether Drive is one of them (compared in lower case).
bool IsNetworkDrive(const std::string& Drive);
// The share a remembered drive is mapped to; empty for any other drive.
std::string GetNetworkDriveRemotePath(const std::string& Drive);

// Connects RemoteName to LocalName. Not supported on Linux: always
// NETDRIVE_ERROR_NOT_SUPPORTED, and no box.
int32_t AddNetworkConnection(const std::string& LocalName, const std::string& RemoteName,
                             const std::string& UserName, const std::string& Password,
                             bool bUpdateProfile);
// AddNetworkConnection(Drive + ":", its remote path, ...) for a remembered drive; 0 otherwise.
int32_t ReconnectDrive(const std::string& Drive, const std::string& UserName,
                       const std::string& Password);
// True when Drive is remembered and connecting it succeeded or it is connected already.
bool ReconnectNetworkDrive(const std::string& Drive, const std::string& UserName,
                           const std::string& Password);

// The drive part of Path: a letter and ":" at its start, else empty.
std::string ExtractFileDrive(const std::string& Path);
// Reconnects the remembered drive Path starts with (outcome ignored); nothing for other paths.
void ReconnectDriveOfPath(const std::string& Path);

// The file (not a folder) or folder test, after reconnecting the drive of Path.
bool FileExistsReconnect(const std::string& Path);
bool DirectoryExistsReconnect(const std::string& Path);
