/*
 * TSelfReg wraps TRegistry around a remembered key path, _Current. Each read and write opens that
 * key, does one operation and closes it again, so no key stays open between calls. SetCurrent
 * opens (and with CanCreate creates) a path only to check it and record it. OpenCurrentForRead and
 * OpenCurrentForWrite reopen it later. InitApp chooses the root and the application key and stamps
 * "AppInit" once; SetApp stamps "AppChange". SelfRegInit and SelfRegDone do this for a given
 * object, or else create and delete SelfRegGlobal.
 */
#include "base/core/SelfRegistry.h"

#include <cstring>

#include "base/core/FormatSettings.h"
#include "base/core/cadinterface.h"

// It is created by SelfRegInit when no object is passed, and deleted and reset to null by
// SelfRegDone.
TSelfReg* SelfRegGlobal = nullptr;

namespace {

std::string NowText() {
  // The text is the local time in the program's format settings.
  return DateTimeToStr(SystemClock().Now());
}

std::string WithBackslashes(std::string s) {
  // Example: "App" becomes "\App\"; an empty name becomes a single "\".
  if (s.empty() || s.front() != '\\') s.insert(s.begin(), '\\');
  if (s.back() != '\\') s.push_back('\\');
  return s;
}

}  // namespace

TSelfReg::TSelfReg() : TRegistry(KEY_ALL_ACCESS) {}

TSelfReg::~TSelfReg() {
  // Closes any key left open by a call that did not close it.
  CloseKey();
}

bool TSelfReg::OpenKey(const std::string& Path, bool CanCreate) {
  bool ok;
  if (CanCreate) {
    // Writing and creating need all access; the other branch only reads.
    SetAccess(KEY_ALL_ACCESS);
    ok = TRegistry::OpenKey(Path, true);
  } else {
    ok = TRegistry::OpenKeyReadOnly(Path);
  }
  // _Current changes only on success, so a failed open keeps the previous path.
  if (ok) _Current = Path;
  return ok;
}

bool TSelfReg::SetCurrent(const std::string& Path, bool CanCreate) {
  // The previous key is closed first, and the new one is closed again at once, so only the path is
  // kept.
  CloseKey();
  bool ok = OpenKey(Path, CanCreate);
  CloseKey();
  return ok;
}

bool TSelfReg::OpenCurrentForRead() {
  CloseKey();
  return TRegistry::OpenKeyReadOnly(_Current);
}

bool TSelfReg::OpenCurrentForWrite() {
  CloseKey();
  SetAccess(KEY_ALL_ACCESS);
  return TRegistry::OpenKey(_Current, true);
}

bool TSelfReg::ValExist(const std::string& sName) {
  // If the key cannot be opened, ValueExists is not called; the key is closed either way.
  bool exists = OpenCurrentForRead() && ValueExists(sName);
  CloseKey();
  return exists;
}

void TSelfReg::SetAktKeyType(TSelfRegKeyCurrentType Type) {
  // For the same type nothing happens and the root stays as it is.
  if (Type == FSelfRegKeyCurrentType) return;
  FSelfRegKeyCurrentType = Type;
  SetRootKey(Type == srkctLocalMachine ? TRegRoot::LocalMachine : TRegRoot::CurrentUser);
}

void TSelfReg::InitApp(const std::string& AppName, TSelfRegKeyCurrentType Type,
                       const std::string& AppPath) {
  _AppName = AppName;
  _AppPath = AppPath;
  FSelfRegKeyCurrentType = Type;
  // The root is set directly here, so it is set even when Type equals the stored type.
  SetRootKey(Type == srkctLocalMachine ? TRegRoot::LocalMachine : TRegRoot::CurrentUser);
  SetCurrent(_AppPath, true);
  // This is written only when missing, so the time of the first start is kept.
  if (!ValExist("AppInit")) SetKey("AppInit", NowText());
}

void TSelfReg::SetApp() {
  SetCurrent(_AppPath, true);
  SetKey("AppChange", NowText());
}

uint32_t TSelfReg::GetKeyTyp(const std::string& sName) {
  uint32_t type = REG_NONE;
  // The result is REG_NONE when the key cannot be opened or the value is missing.
  if (OpenCurrentForRead()) type = GetDataType(sName).value_or(REG_NONE);
  CloseKey();
  return type;
}

int32_t TSelfReg::GetCurrentValues(std::vector<std::string>& sl) {
  sl.clear();
  if (OpenCurrentForRead()) sl = GetValueNames();
  CloseKey();
  return static_cast<int32_t>(sl.size());
}

int32_t TSelfReg::GetCurrentKeys(std::vector<std::string>& sl) {
  sl.clear();
  if (OpenCurrentForRead()) sl = GetKeyNames();
  CloseKey();
  return static_cast<int32_t>(sl.size());
}

namespace {
// Reads one value of the current key with Read, or gives Default.
template <typename T, typename F>
T ReadOr(TSelfReg& reg, bool opened, T Default, F&& Read) {
  std::optional<T> v;
  // Read runs only on an opened key. The default comes back when it could not be opened or the
  // value is missing, and the key is closed in both cases.
  if (opened) v = Read();
  reg.CloseKey();
  return v ? *v : Default;
}
}  // namespace

std::string TSelfReg::GetKey(const std::string& sName, const std::string& sWert) {
  return ReadOr(*this, OpenCurrentForRead(), sWert, [&] { return ReadString(sName); });
}

int32_t TSelfReg::GetKey(const std::string& sName, int32_t iWert) {
  return ReadOr(*this, OpenCurrentForRead(), iWert, [&] { return ReadInteger(sName); });
}

bool TSelfReg::GetKey(const std::string& sName, bool bWert) {
  return ReadOr(*this, OpenCurrentForRead(), bWert, [&] { return ReadBool(sName); });
}

double TSelfReg::GetKey(const std::string& sName, double dWert) {
  return ReadOr(*this, OpenCurrentForRead(), dWert, [&] { return ReadFloat(sName); });
}

TDateTime TSelfReg::GetDateTime(const std::string& sName, TDateTime pWert) {
  return ReadOr(*this, OpenCurrentForRead(), pWert, [&] { return ReadDateTime(sName); });
}

namespace {
// Callers answer an empty name themselves, before anything is opened.
template <typename F>
bool WriteWith(TSelfReg& reg, bool opened, F&& Write) {
  // Write is skipped when the open failed, and the key is closed either way.
  bool ok = opened && Write();
  reg.CloseKey();
  return ok;
}
}  // namespace

bool TSelfReg::SetKey(const std::string& sName, const std::string& sWert) {
  // An empty name reports success without writing anything.
  if (sName.empty()) return true;
  return WriteWith(*this, OpenCurrentForWrite(), [&] { return WriteString(sName, sWert); });
}

bool TSelfReg::SetKey(const std::string& sName, int32_t iWert) {
  if (sName.empty()) return true;
  return WriteWith(*this, OpenCurrentForWrite(), [&] { return WriteInteger(sName, iWert); });
}

bool TSelfReg::SetKey(const std::string& sName, bool bWert) {
  if (sName.empty()) return true;
  return WriteWith(*this, OpenCurrentForWrite(), [&] { return WriteBool(sName, bWert); });
}

bool TSelfReg::SetKey(const std::string& sName, double dWert) {
  if (sName.empty()) return true;
  return WriteWith(*this, OpenCurrentForWrite(), [&] { return WriteFloat(sName, dWert); });
}

bool TSelfReg::SetDateTime(const std::string& sName, TDateTime pWert) {
  if (sName.empty()) return true;
  return WriteWith(*this, OpenCurrentForWrite(), [&] { return WriteDateTime(sName, pWert); });
}

uint32_t TSelfReg::GetKeyL(const std::string& sName, uint32_t /*iWert*/) {
  try {
    std::optional<std::string> data;
    if (OpenCurrentForRead()) data = ReadBinaryData(sName);
    CloseKey();
    // Only values of exactly 8 bytes are accepted; anything else, a missing value included, gives
    // 0.
    if (!data || data->size() != 8) return 0;
    uint32_t v = 0;
    // The first four bytes are read as little-endian: 01 02 00 00 … gives 0x201 = 513.
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<uint8_t>((*data)[static_cast<size_t>(i)]);
    return v;
  } catch (const std::exception& e) {
    CloseKey();
    ReportError("TSelfReg.GetKeyL", e);
    return 0;
  }
}

bool TSelfReg::SetKeyL(const std::string& sName, uint32_t iWert) {
  try {
    if (sName.empty()) return true;
    // Eight bytes are written: the value in little-endian in the first four and zeros after them,
    // so 513 becomes 01 02 00 00 00 00 00 00.
    std::string data(8, '\0');
    for (int i = 0; i < 4; ++i)
      data[static_cast<size_t>(i)] = static_cast<char>(iWert >> (8 * i));
    return WriteWith(*this, OpenCurrentForWrite(), [&] { return WriteBinaryData(sName, data); });
  } catch (const std::exception& e) {
    CloseKey();
    ReportError("TSelfReg.SetKeyL", e);
    return false;
  }
}

int32_t TSelfReg::GetKeyB(const std::string& sName, void* Buffer, int32_t iLen) {
  try {
    std::optional<std::string> data;
    if (OpenCurrentForRead()) data = ReadBinaryData(sName);
    CloseKey();
    if (!data || data->empty()) return 0;
    // A length of zero or less asks only for the size; nothing is copied.
    if (iLen <= 0) return static_cast<int32_t>(data->size());
    if (!Buffer) return 0;
    // never more than the caller said its buffer holds
    size_t n = std::min(data->size(), static_cast<size_t>(iLen));
    std::memcpy(Buffer, data->data(), n);
    return static_cast<int32_t>(n);
  } catch (const std::exception& e) {
    CloseKey();
    ReportError("TSelfReg.GetKeyB", e);
    return 0;
  }
}

bool TSelfReg::SetKeyB(const std::string& sName, const void* Buffer, int32_t iLen) {
  try {
    if (sName.empty()) return true;
    // A negative length, or a positive length with no buffer, is refused without writing.
    if (iLen < 0 || (iLen > 0 && !Buffer)) return false;
    std::string data(static_cast<const char*>(Buffer), static_cast<size_t>(iLen));
    return WriteWith(*this, OpenCurrentForWrite(), [&] { return WriteBinaryData(sName, data); });
  } catch (const std::exception& e) {
    CloseKey();
    ReportError("TSelfReg.SetKeyB", e);
    return false;
  }
}

void TSelfReg::GetKey(const std::string& sName, std::vector<std::string>& slResult) {
  std::optional<std::pair<uint32_t, std::string>> raw;
  if (OpenCurrentForRead()) raw = ReadRaw(sName);
  CloseKey();
  // Only REG_MULTI_SZ is accepted. slResult is appended to, never cleared, and is left as it was
  // for any other type.
  if (!raw || raw->first != REG_MULTI_SZ) return;
  const std::string& data = raw->second;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    // Empty pieces are skipped: "a\0b\0\0" gives "a" and "b", and an empty line written by SetKey
    // is lost on reading.
    if (end > start) slResult.push_back(data.substr(start, end - start));
    start = end + 1;
  }
}

bool TSelfReg::SetKey(const std::string& sName, const std::vector<std::string>& slWert) {
  if (sName.empty()) return true;
  std::string data;
  for (const auto& line : slWert) {
    data += line;
    data += '\0';
  }
  // The extra NUL ends the list; an empty list is written as a single NUL.
  data += '\0';
  return WriteWith(*this, OpenCurrentForWrite(),
                   [&] { return WriteRaw(sName, REG_MULTI_SZ, data); });
}

bool TSelfReg::GetExpModus() {
  // If the value is missing or cannot be read, the default is false.
  return GetKey("Exp_Modus", false);
}

bool TSelfReg::SetExpModus(bool bValue) {
  return SetKey("Exp_Modus", bValue);
}

std::string SelfRegBasePath() {
  return "\\Software\\Zolm";
}

bool SelfRegInit(const std::string& AppName, const std::string& SubPath, TSelfReg* Reg) {
  try {
    // SubPath is inserted as given, between the base path and the backslash-framed application
    // name.
    std::string path = SelfRegBasePath() + SubPath + WithBackslashes(AppName);
    if (Reg) {
      Reg->InitApp(AppName, srkctCurrentUser, path);
    } else {
      // Any previous global object is replaced; deleting a null pointer does nothing.
      delete SelfRegGlobal;
      SelfRegGlobal = new TSelfReg();
      SelfRegGlobal->InitApp(AppName, srkctCurrentUser, path);
    }
  } catch (...) {
  }
  // Exceptions are swallowed, so the result is true even when the setup failed.
  return true;
}

bool SelfRegDone(TSelfReg* Reg) {
  try {
    if (Reg) {
      // An object that was passed in is stamped but not deleted; only the global one is deleted
      // and reset.
      Reg->SetApp();
    } else if (SelfRegGlobal) {
      SelfRegGlobal->SetApp();
      delete SelfRegGlobal;
      SelfRegGlobal = nullptr;
    }
  } catch (...) {
  }
  return true;
}
