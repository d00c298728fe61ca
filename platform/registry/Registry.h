#pragma once
// Registry emulation: one SQLite file per root.
//   HKEY_CURRENT_USER : $JUX_REGISTRY_USER,
//                       else ${XDG_CONFIG_HOME:-~/.config}/zolm/registry.sqlite3
//   HKEY_LOCAL_MACHINE: $JUX_REGISTRY_MACHINE, else /var/lib/zolm/registry.sqlite3; writable only
//                       where file and folder are writable and JUX_REGISTRY_MACHINE_READONLY != 1.
// Key paths are separated by "\"; leading, trailing and double separators are ignored; names are
// case-insensitive and case-preserving. Values carry the Windows type numbers; a read of the wrong
// type or size is absent. Every write is one transaction; a write that fails returns false.
// A file damaged where an operation meets it, a lock held longer than the busy time-out and a
// full disk fail the operation and are reported once per file through the error sink (the lock
// once for reads and once for writes), naming the file; RegistryFailure says why, for callers
// with a message of their own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TRegRoot : uint8_t { CurrentUser, LocalMachine };

inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;

// Access masks with the Windows numbers. Any write bit makes an open ask for write access.
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr uint32_t KEY_WOW64_32KEY = 0x0200;  // accepted, no effect
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Path of a root's file as the environment names it now.
std::string RegistryFilePath(TRegRoot Root);
// Whether the root's file may be written (file/folder writable, not forced read-only).
bool RegistryRootWritable(TRegRoot Root);
// How long one operation waits in all while other programs keep the file locked (5 s unless
// set; tests shorten it); then it fails, and the first such failure per file is reported. For
// operations that start afterwards.
std::chrono::milliseconds RegistryBusyTimeout();
void SetRegistryBusyTimeout(std::chrono::milliseconds Timeout);

// Why this thread's last transaction on a root's file failed, in German as the reports say it:
// "von einem anderen Programm gesperrt", "Datenträger voll", "beschädigt oder nicht lesbar: …",
// or why a new file could not be created; empty when it succeeded or found nothing (a missing
// file, key or value is no failure). Operations that fail before they reach the file (no write
// access, a root that cannot be written, a name that is not valid) leave it as it was: clear it
// before the calls in question.
std::string RegistryFailure();
void ClearRegistryFailure();
// Test seam: Probe is called with the file's path and whether it writes before every transaction
// on a root's file, before the file is created or opened; none: no calls. It must not use the
// registry.
void SetRegistryFileProbe(std::function<void(const std::string& Path, bool Write)> Probe);

// The registry object of the framework: a root, an access mask and one open key at a time.
class TRegistry {
 public:
  explicit TRegistry(uint32_t Access = KEY_ALL_ACCESS);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRegRoot RootKey() const { return FRoot; }
  void SetRootKey(TRegRoot Root);  // closes the open key
  uint32_t Access() const { return FAccess; }
  void SetAccess(uint32_t Access) { FAccess = Access; }

  // A key starting with "\" is taken from the root, any other from the open key (or the root
  // when none is open). With write access the open fails on a root that cannot be written.
  bool OpenKey(const std::string& Key, bool CanCreate);
  // Opens for reading on any root; on success Access becomes KEY_READ (the view bits kept), so
  // later writes through this object fail until SetAccess, as with the VCL.
  bool OpenKeyReadOnly(const std::string& Key);
  void CloseKey();
  bool HasOpenKey() const { return FOpen; }
  // Normalised path of the open key ("" for the root itself).
  const std::string& CurrentPath() const { return FPath; }

  bool KeyExists(const std::string& Key);
  bool CreateKey(const std::string& Key);
  // With all sub-keys and values; "" is the open key itself. The root cannot be deleted.
  bool DeleteKey(const std::string& Key);
  std::vector<std::string> GetKeyNames();  // case-insensitive order, spelled as created
  bool HasSubKeys();

  // Values of the open key (the root's own values when none is open). Names are case-insensitive
  // and case-preserving ("" is the default value); enumeration is in order of creation.
  // Strings are stored as their bytes without terminator; REG_MULTI_SZ as every string followed
  // by NUL plus a final NUL (the empty list is one NUL), and a list with an empty string or a NUL
  // inside a string cannot be written.
  bool ValueExists(const std::string& Name);
  bool DeleteValue(const std::string& Name);
  std::vector<std::string> GetValueNames();
  std::optional<uint32_t> GetDataType(const std::string& Name);
  std::optional<uint32_t> GetDataSize(const std::string& Name);

  std::optional<std::string> ReadString(const std::string& Name);  // REG_SZ or REG_EXPAND_SZ
  bool WriteString(const std::string& Name, const std::string& Value);
  bool WriteExpandString(const std::string& Name, const std::string& Value);
  std::optional<int32_t> ReadInteger(const std::string& Name);  // REG_DWORD, 4 bytes
  bool WriteInteger(const std::string& Name, int32_t Value);
  std::optional<bool> ReadBool(const std::string& Name);  // REG_DWORD != 0
  bool WriteBool(const std::string& Name, bool Value);
  std::optional<double> ReadFloat(const std::string& Name);  // REG_BINARY, 8 bytes LE
  bool WriteFloat(const std::string& Name, double Value);
  std::optional<double> ReadDateTime(const std::string& Name);  // as ReadFloat
  bool WriteDateTime(const std::string& Name, double Value);
  std::optional<std::string> ReadBinaryData(const std::string& Name);  // REG_BINARY, any size
  bool WriteBinaryData(const std::string& Name, const std::string& Data);
  std::optional<std::vector<std::string>> ReadMultiSz(const std::string& Name);
  bool WriteMultiSz(const std::string& Name, const std::vector<std::string>& Values);

  // Raw access: type and bytes as stored.
  std::optional<std::pair<uint32_t, std::string>> ReadRaw(const std::string& Name);
  bool WriteRaw(const std::string& Name, uint32_t Type, const std::string& Data);
  // Reads, changes and writes one value in one write transaction, so that no other writer comes
  // in between. Change gets the value as stored (nullopt when missing) and may alter it, set it
  // or reset it (the value is then deleted); it returns false to leave everything as it was,
  // which fails the call. False too when the key is missing or the transaction fails. Change
  // must not use the registry itself.
  bool UpdateRaw(
      const std::string& Name,
      const std::function<bool(std::optional<std::pair<uint32_t, std::string>>& Value)>& Change);

 private:
  bool WantsWrite() const;
  bool CanWrite() const;  // write access asked and the root writable
  std::string Resolve(const std::string& Key) const;
  bool Open(const std::string& Key, bool CanCreate);

  TRegRoot FRoot = TRegRoot::CurrentUser;
  uint32_t FAccess;
  bool FOpen = false;
  std::string FPath;
};
