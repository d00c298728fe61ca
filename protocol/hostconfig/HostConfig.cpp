/*
 * Resolves where client and service meet. The port comes from JUX_ADMIN_PORT as read by
 * TryStrToInt. The default host comes from JUX_ADMIN_HOST, then the per-user registry value, then
 * the per-machine one, then this computer's name. Writing stores the host under the machine key
 * and then removes the per-user value that would shadow it, or falls back to the user key. Each
 * public function catches std::exception, passes it to ReportError and returns a fallback.
 */
#include "protocol/hostconfig/HostConfig.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "base/core/SysInfo.h"
#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "platform/registry/Registry.h"

namespace {

// Two backslash characters: the UNC prefix added to hosts from the environment and to the computer
// name.
const char* const kUnc = "\\\\";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value of the wrong type is a damaged setting: reported by the caller, taken as absent.
std::string ReadHostValue(TRegistry& reg) {
  std::optional<std::string> v = reg.ReadString(DefaultHostValue);
  if (!v && reg.ValueExists(DefaultHostValue))
    throw std::runtime_error(std::string("Ungültiger Datentyp für '") + DefaultHostValue + "'");
  return v.value_or(std::string());
}

bool StoreHost(TRegistry& reg, const std::string& Host) {
  if (!Host.empty()) return reg.WriteString(DefaultHostValue, Host);
  // An empty Host removes the value; that counts as stored when the delete succeeds or the value
  // was not there.
  return reg.DeleteValue(DefaultHostValue) || !reg.ValueExists(DefaultHostValue);
}

}  // namespace

bool TryStrToInt(const std::string& S, int32_t& Value) {
  size_t i = 0;
  while (i < S.size() && (S[i] == ' ' || S[i] == '\t'))
    ++i;
  bool negative = false;
  // The sign comes before any hex prefix: "-$10" gives -16, while "$-10" fails because '-' is no
  // hex digit.
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  int base = 10;
  if (i < S.size() && S[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= S.size()) return false;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    int d = base == 16 ? HexDigit(S[i]) : (S[i] >= '0' && S[i] <= '9' ? S[i] - '0' : -1);
    if (d < 0) return false;
    v = v * base + d;
    // Allowing one past INT32_MAX lets "-2147483648" through the loop to become INT32_MIN below,
    // while "2147483648" fails at the range check; the early stop also keeps long digit runs from
    // overflowing int64.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
    return false;
  Value = static_cast<int32_t>(v);
  return true;
}

TSocketPortSetting ReadSocketPortSetting() {
  TSocketPortSetting setting;
  setting.Text = Env("JUX_ADMIN_PORT");
  if (setting.Text.empty()) return setting;
  // Number is only written when parsing succeeds, so it stays 0 for NotANumber.
  if (!TryStrToInt(setting.Text, setting.Number))
    setting.Kind = TSocketPortSetting::NotANumber;
  else if (setting.Number < 1 || setting.Number > 65535)
    setting.Kind = TSocketPortSetting::OutOfRange;
  else
    setting.Kind = TSocketPortSetting::Valid;
  return setting;
}

int32_t GetSocketPort() {
  try {
    const TSocketPortSetting setting = ReadSocketPortSetting();
    // Only an out-of-range number is reported, by throwing into the catch below; text that is no
    // number falls back to the default silently.
    if (setting.Kind == TSocketPortSetting::OutOfRange)
      throw std::out_of_range("Port " + std::to_string(setting.Number) +
                              " außerhalb von 1..65535, es gilt " +
                              std::to_string(DefaultSocketPort));
    return setting.Kind == TSocketPortSetting::Valid ? setting.Number : DefaultSocketPort;
  } catch (const std::exception& e) {
    ReportError("GetSocketPort", e);
    return DefaultSocketPort;
  }
}

std::string GetDefaultHostByEnviromentVariable() {
  try {
    std::string host = Env("JUX_ADMIN_HOST");
    if (host.empty()) return host;
    // Only the first "\\" is removed before the prefix is added, so "srv" and "\\srv" both give
    // "\\srv".
    if (auto pos = host.find(kUnc); pos != std::string::npos) host.erase(pos, 2);
    return kUnc + host;
  } catch (const std::exception& e) {
    ReportError("GetDefaultHostByEnviromentVariable", e);
    return {};
  }
}

std::string ReadDefaultHostFromReg(bool bReadOnly32) {
  std::string result;
  try {
    result = GetDefaultHostByEnviromentVariable();
    if (!result.empty()) return result;

    TRegistry reg(bReadOnly32 ? (KEY_READ | KEY_WOW64_32KEY) : KEY_ALL_ACCESS);
    reg.SetRootKey(TRegRoot::CurrentUser);
    // A per-user value, once present, decides alone: an empty string there returns "" without
    // looking at the machine key.
    if (reg.OpenKey(DienstStatusDlgKey, false) && reg.ValueExists(DefaultHostValue))
      return result = ReadHostValue(reg);
    reg.CloseKey();
    reg.SetRootKey(TRegRoot::LocalMachine);
    if (reg.OpenKey(DienstStatusDlgKey, false)) result = ReadHostValue(reg);
  } catch (const std::exception& e) {
    ReportError("ReadDefaultHostFromReg", e);
  }
  return result;
}

std::string _GetStandardHost() {
  std::string result;
  try {
    result = Utf8Left(ReadDefaultHostFromReg(true), MaxHostLength);
    if (result.empty()) {
      InitMachineIdentity();  // read once per program; a no-op after start-up
      result = Utf8Left(kUnc + sWinComputerName, MaxHostLength);
    }
  } catch (const std::exception& e) {
    ReportError("_GetStandardHost", e);
  }
  return result;
}

bool WriteDefaultHostToReg(const std::string& Host) {
  try {
    // A Host equal to what readers already resolve, the computer-name fallback included, writes
    // nothing.
    if (Host == _GetStandardHost()) return true;

    TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    reg.SetRootKey(TRegRoot::LocalMachine);
    if (reg.OpenKey(DienstStatusDlgKey, true)) {
      bool stored = StoreHost(reg, Host);
      reg.CloseKey();
      if (stored) {
        // the per-user value would hide the per-machine one; it goes only once that one is safe
        reg.SetRootKey(TRegRoot::CurrentUser);
        if (!reg.OpenKey(DienstStatusDlgKey, true)) return false;
        // After the machine value is stored, success means the per-user value is gone, whether it
        // was deleted now or never existed.
        reg.DeleteValue(DefaultHostValue);
        return !reg.ValueExists(DefaultHostValue);
      }
    }
    // Reached when the machine key cannot be opened or the value could not be stored there.
    reg.SetRootKey(TRegRoot::CurrentUser);
    if (!reg.OpenKey(DienstStatusDlgKey, true)) return false;
    return StoreHost(reg, Host);
  } catch (const std::exception& e) {
    ReportError("WriteDefaultHostToReg", e);
    return false;
  }
}
