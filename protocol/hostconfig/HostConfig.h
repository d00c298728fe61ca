#pragma once
// Where client and service meet: the TCP port both use and the default host on which a client
// looks for the service. Hosts are held in UNC form: "\\" followed by the name or address.

#include <cstdint>
#include <string>

inline constexpr int32_t DefaultSocketPort = 8585;
inline constexpr size_t MaxHostLength = 255;
inline constexpr const char* DienstStatusDlgKey = "software\\Zolm\\DienstStatusDlg";
inline constexpr const char* DefaultHostValue = "DefaultHost";

// What $JUX_ADMIN_PORT holds, read once for both ends: nothing (unset or empty), a port in
// 1..65535, a number outside that range, or no number (as TryStrToInt reads it).
struct TSocketPortSetting {
  enum TKind { Unset, Valid, OutOfRange, NotANumber };
  TKind Kind = Unset;
  int32_t Number = 0;  // Valid and OutOfRange: the number
  std::string Text;    // the variable's value
};
TSocketPortSetting ReadSocketPortSetting();

// $JUX_ADMIN_PORT when it holds a number in 1..65535, else 8585 (a number out of range is
// reported). The client library's reading; the service refuses to start on anything but a port.
int32_t GetSocketPort();
// $JUX_ADMIN_HOST in UNC form, or "".
std::string GetDefaultHostByEnviromentVariable();
// The environment's host, else the per-user "DefaultHost", else the per-machine one, else "".
// bReadOnly32: open read-only (in the 32-bit view); otherwise with full access.
std::string ReadDefaultHostFromReg(bool bReadOnly32);
// The default host, never empty: as above, else "\\" + this computer's name (255 characters).
std::string _GetStandardHost();
// Stores Host as the default (per machine when allowed, else per user) unless it already is.
bool WriteDefaultHostToReg(const std::string& Host);

// Converts like the runtime's integer conversion: optional blanks and sign, decimal digits or
// "$"/"0x" hexadecimal, nothing after them, within 32 bits.
bool TryStrToInt(const std::string& S, int32_t& Value);
