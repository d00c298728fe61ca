/*
 * Implements TRegistry on the store's transactions. A key path is resolved against the open key,
 * normalised and split into names carrying both spelling and case fold; each operation that
 * touches the file then runs its own ReadTxn or WriteTxn, walks the names from the root and reads
 * or writes one value as a Windows type number plus bytes. The object keeps only root, access mask
 * and the open key's path, so every call looks the key up again and finds nothing once another
 * program has removed it. Integers and doubles are stored as little-endian bytes, string lists as
 * NUL-terminated runs.
 */
#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>

#include <bit>
#include <cstring>

#include "platform/registry/RegistryStore.h"

using jux::registry::FoldName;
using jux::registry::ReadTxn;
using jux::registry::TName;
using jux::registry::TTxn;
using jux::registry::WriteTxn;

namespace {

// The limits of the Windows registry (in UTF-16 units), so nothing stored here is unusable there.
constexpr qsizetype kMaxKeyNameChars = 255;
constexpr qsizetype kMaxValueNameChars = 16383;
constexpr size_t kMaxKeyDepth = 512;

// Any of these bits makes the object want write access: KEY_READ (0x20019) holds neither, while
// KEY_WRITE and KEY_ALL_ACCESS hold both.
constexpr uint32_t kWriteBits = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
// Kept by OpenKeyReadOnly when it narrows the mask to KEY_READ.
constexpr uint32_t kViewBits = KEY_WOW64_32KEY | KEY_WOW64_64KEY;

// A name is valid UTF-8 without NUL and within the length limit; it is looked up by its Unicode
// case folding.
std::optional<TName> MakeName(const std::string& Spelling, qsizetype MaxChars) {
  // NUL is refused first; the UTF-8 round trip then rejects any bytes that are not valid UTF-8,
  // since those come back different, and the length is counted in UTF-16 units as the Windows
  // limits are.
  if (Spelling.find('\0') != std::string::npos) return std::nullopt;
  QByteArray bytes(Spelling.data(), static_cast<qsizetype>(Spelling.size()));
  QString text = QString::fromUtf8(bytes);
  if (text.size() > MaxChars || text.toUtf8() != bytes) return std::nullopt;
  return TName{Spelling, FoldName(Spelling)};
}

// "\a\\b\" -> "a\b".
std::string Normalise(const std::string& Path) {
  std::string out;
  size_t pos = 0;
  // pos runs up to one past the end so the last segment is taken too; with "\a\\b\" the segments
  // are "", "a", "", "b", "" and only the two non-empty ones are joined.
  while (pos <= Path.size()) {
    size_t end = Path.find('\\', pos);
    if (end == std::string::npos) end = Path.size();
    if (end > pos) {
      if (!out.empty()) out += '\\';
      out.append(Path, pos, end - pos);
    }
    pos = end + 1;
  }
  return out;
}

// The parts of a normalised path; nullopt when one is no valid key name or it is too deep.
std::optional<std::vector<TName>> SplitKey(const std::string& Normalised) {
  std::vector<TName> parts;
  size_t pos = 0;
  while (pos < Normalised.size()) {
    size_t end = Normalised.find('\\', pos);
    if (end == std::string::npos) end = Normalised.size();
    auto name = MakeName(Normalised.substr(pos, end - pos), kMaxKeyNameChars);
    // The depth test comes before the push, so at most kMaxKeyDepth names pass; an empty path
    // yields an empty vector, which stands for the root.
    if (!name || parts.size() == kMaxKeyDepth) return std::nullopt;
    parts.push_back(std::move(*name));
    pos = end + 1;
  }
  return parts;
}

// Low byte first: 0x01020304 becomes the bytes 04 03 02 01.
std::string Dword(uint32_t V) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<char>((V >> (8 * i)) & 0xFF);
  return out;
}

std::optional<uint32_t> FromDword(const std::optional<std::pair<uint32_t, std::string>>& Raw) {
  if (!Raw || Raw->first != REG_DWORD || Raw->second.size() != 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= uint32_t(static_cast<unsigned char>(Raw->second[i])) << (8 * i);
  return v;
}

// The double's IEEE bits, low byte first: 1.0 (0x3FF0000000000000) gives 00 00 00 00 00 00 F0 3F.
std::string Binary8(double V) {
  auto bits = std::bit_cast<uint64_t>(V);
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i)
    out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

std::optional<double> FromBinary8(const std::optional<std::pair<uint32_t, std::string>>& Raw) {
  if (!Raw || Raw->first != REG_BINARY || Raw->second.size() != 8) return std::nullopt;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= uint64_t(static_cast<unsigned char>(Raw->second[i])) << (8 * i);
  return std::bit_cast<double>(bits);
}

// MULTI_SZ: every string followed by NUL, then one more NUL; the empty list is a single NUL.
// Reading also takes what other writers produce: no data at all, or the final NUL missing
// after the last string's. An empty string inside the list cannot be told from its end, so
// such data is malformed.
std::optional<std::vector<std::string>> FromMultiSz(const std::string& Data) {
  std::vector<std::string> out;
  if (Data.empty()) return out;
  // Trailing empty pieces are dropped before the check, so "a\0b\0\0" gives {a, b}, "a\0" gives
  // {a} and "\0" gives {}, while "a\0\0b\0" fails on its inner empty piece.
  if (Data.back() != '\0') return std::nullopt;
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < Data.size()) {
    size_t end = Data.find('\0', pos);
    pieces.push_back(Data.substr(pos, end - pos));
    pos = end + 1;
  }
  while (!pieces.empty() && pieces.back().empty())
    pieces.pop_back();
  for (auto& p : pieces) {
    if (p.empty()) return std::nullopt;
    out.push_back(std::move(p));
  }
  return out;
}

bool IsStringType(uint32_t Type) {
  return Type == REG_SZ || Type == REG_EXPAND_SZ;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TRegistry::TRegistry(uint32_t Access) : FAccess(Access) {}

TRegistry::~TRegistry() = default;

// The open path belongs to the old root, so it is dropped; later calls address the new root's own
// values until a key is opened.
void TRegistry::SetRootKey(TRegRoot Root) {
  CloseKey();
  FRoot = Root;
}

bool TRegistry::WantsWrite() const {
  return (FAccess & kWriteBits) != 0;
}

bool TRegistry::CanWrite() const {
  return WantsWrite() && RegistryRootWritable(FRoot);
}

// With no key open, relative and absolute keys both resolve from the root; with "a" open, "b"
// gives "a\b" and "\b" gives "b".
std::string TRegistry::Resolve(const std::string& Key) const {
  bool fromRoot = !Key.empty() && Key[0] == '\\';
  return Normalise(fromRoot || !FOpen ? Key : FPath + '\\' + Key);
}

bool TRegistry::Open(const std::string& Key, bool CanCreate) {
  std::string path = Resolve(Key);
  auto parts = SplitKey(path);
  if (!parts) return false;
  // The root itself (an empty path) counts as found without touching the file. A missing key is
  // created only when CanCreate and a write bit are both set; whether the root is writable is left
  // to OpenKey.
  bool found =
      parts->empty() || ReadTxn(FRoot, [&](TTxn& t) { return t.FindKey(*parts).has_value(); });
  if (!found && CanCreate && WantsWrite()) {
    found = WriteTxn(FRoot, true, [&](TTxn& t) { return t.MakeKey(*parts).has_value(); });
  }
  if (!found) return false;
  FOpen = true;
  FPath = std::move(path);
  return true;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  // Only opens that want write access check the root, so an object with KEY_READ can still open
  // keys of a machine file that cannot be written.
  if (WantsWrite() && !RegistryRootWritable(FRoot)) return false;
  return Open(Key, CanCreate);
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  uint32_t previous = FAccess;
  // On failure the old mask comes back, so a failed read-only open leaves the object as it was.
  FAccess = KEY_READ | (FAccess & kViewBits);
  if (Open(Key, false)) return true;
  FAccess = previous;
  return false;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FPath.clear();
}

bool TRegistry::KeyExists(const std::string& Key) {
  auto parts = SplitKey(Resolve(Key));
  if (!parts) return false;
  return parts->empty() || ReadTxn(FRoot, [&](TTxn& t) { return t.FindKey(*parts).has_value(); });
}

bool TRegistry::CreateKey(const std::string& Key) {
  if (!CanWrite()) return false;
  auto parts = SplitKey(Resolve(Key));
  if (!parts) return false;
  // The root always exists, so asking for it succeeds without a transaction; otherwise every
  // missing key along the path is made, and the file may be created too.
  return parts->empty() ||
         WriteTxn(FRoot, true, [&](TTxn& t) { return t.MakeKey(*parts).has_value(); });
}

bool TRegistry::DeleteKey(const std::string& Key) {
  if (!CanWrite()) return false;
  auto parts = SplitKey(Resolve(Key));
  if (!parts || parts->empty()) return false;  // the root itself cannot go
  // A missing file is not created for a delete; the call is false when the key is missing or the
  // store finds its subtree looped.
  return WriteTxn(FRoot, false, [&](TTxn& t) {
    auto id = t.FindKey(*parts);
    return id && t.DeleteKey(*id);
  });
}

std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  auto parts = SplitKey(FPath);
  if (!parts) return names;
  ReadTxn(FRoot, [&](TTxn& t) {
    auto ids = t.FindPath(*parts);
    if (ids) names = t.KeyNames(*ids);
    // Returning the transaction's own state makes a missing key give an empty list without
    // recording a failure.
    return t.Ok();
  });
  return names;
}

bool TRegistry::HasSubKeys() {
  auto parts = SplitKey(FPath);
  if (!parts) return false;
  return ReadTxn(FRoot, [&](TTxn& t) {
    auto ids = t.FindPath(*parts);
    return ids && t.HasSubKeys(*ids);
  });
}

// --- values ----------------------------------------------------------------------------------

std::optional<std::pair<uint32_t, std::string>> TRegistry::ReadRaw(const std::string& Name) {
  auto parts = SplitKey(FPath);
  auto name = MakeName(Name, kMaxValueNameChars);
  if (!parts || !name) return std::nullopt;
  std::optional<jux::registry::TValue> value;
  ReadTxn(FRoot, [&](TTxn& t) {
    auto id = t.FindKey(*parts);
    if (id) value = t.ReadValue(*id, name->Fold);
    // Returning whether a value was found lets a missing value end the read without counting as a
    // failure; the lookup goes by fold, so any spelling of the name matches.
    return value.has_value();
  });
  if (!value) return std::nullopt;
  return std::make_pair(value->Type, std::move(value->Data));
}

bool TRegistry::WriteRaw(const std::string& Name, uint32_t Type, const std::string& Data) {
  if (!CanWrite()) return false;
  auto parts = SplitKey(FPath);
  auto name = MakeName(Name, kMaxValueNameChars);
  if (!parts || !name) return false;
  // Only the root's own values may bring a missing file into being; any other key must exist.
  return WriteTxn(FRoot, parts->empty(), [&](TTxn& t) {
    auto id = t.FindKey(*parts);
    return id && t.WriteValue(*id, *name, Type, Data);
  });
}

bool TRegistry::UpdateRaw(
    const std::string& Name,
    const std::function<bool(std::optional<std::pair<uint32_t, std::string>>& Value)>& Change) {
  if (!CanWrite()) return false;
  auto parts = SplitKey(FPath);
  auto name = MakeName(Name, kMaxValueNameChars);
  if (!parts || !name) return false;
  return WriteTxn(FRoot, parts->empty(), [&](TTxn& t) {
    auto id = t.FindKey(*parts);
    if (!id) return false;
    std::optional<std::pair<uint32_t, std::string>> value;
    // Ok is checked because a failed read also yields no value and must not pass for a missing
    // one.
    if (auto stored = t.ReadValue(*id, name->Fold)) value.emplace(stored->Type, stored->Data);
    if (!t.Ok()) return false;
    const auto before = value;
    if (!Change(value)) return false;
    // A Change that leaves the value as read writes nothing and succeeds; a nullopt result deletes
    // the value, which succeeds only when a row was removed.
    if (value == before) return true;
    return value ? t.WriteValue(*id, *name, value->first, value->second)
                 : t.DeleteValue(*id, name->Fold);
  });
}

bool TRegistry::ValueExists(const std::string& Name) {
  return ReadRaw(Name).has_value();
}

bool TRegistry::DeleteValue(const std::string& Name) {
  if (!CanWrite()) return false;
  auto parts = SplitKey(FPath);
  auto name = MakeName(Name, kMaxValueNameChars);
  if (!parts || !name) return false;
  // A missing file is not created: with nothing stored there, the delete simply fails.
  return WriteTxn(FRoot, false, [&](TTxn& t) {
    auto id = t.FindKey(*parts);
    return id && t.DeleteValue(*id, name->Fold);
  });
}

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> names;
  auto parts = SplitKey(FPath);
  if (!parts) return names;
  ReadTxn(FRoot, [&](TTxn& t) {
    auto id = t.FindKey(*parts);
    if (id) names = t.ValueNames(*id);
    return t.Ok();
  });
  return names;
}

std::optional<uint32_t> TRegistry::GetDataType(const std::string& Name) {
  auto raw = ReadRaw(Name);
  if (!raw) return std::nullopt;
  return raw->first;
}

std::optional<uint32_t> TRegistry::GetDataSize(const std::string& Name) {
  auto raw = ReadRaw(Name);
  if (!raw) return std::nullopt;
  return static_cast<uint32_t>(raw->second.size());
}

std::optional<std::string> TRegistry::ReadString(const std::string& Name) {
  auto raw = ReadRaw(Name);
  // REG_EXPAND_SZ is returned as stored, without expanding anything.
  if (!raw || !IsStringType(raw->first)) return std::nullopt;
  return std::move(raw->second);
}

bool TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  return WriteRaw(Name, REG_SZ, Value);
}

bool TRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
  return WriteRaw(Name, REG_EXPAND_SZ, Value);
}

std::optional<int32_t> TRegistry::ReadInteger(const std::string& Name) {
  auto v = FromDword(ReadRaw(Name));
  if (!v) return std::nullopt;
  // The stored bits are reinterpreted, so 0xFFFFFFFF reads as -1.
  return static_cast<int32_t>(*v);
}

bool TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  return WriteRaw(Name, REG_DWORD, Dword(static_cast<uint32_t>(Value)));
}

std::optional<bool> TRegistry::ReadBool(const std::string& Name) {
  auto v = FromDword(ReadRaw(Name));
  if (!v) return std::nullopt;
  // Any non-zero DWORD reads as true; WriteBool stores only 0 or 1.
  return *v != 0;
}

bool TRegistry::WriteBool(const std::string& Name, bool Value) {
  return WriteRaw(Name, REG_DWORD, Dword(Value ? 1 : 0));
}

std::optional<double> TRegistry::ReadFloat(const std::string& Name) {
  return FromBinary8(ReadRaw(Name));
}

bool TRegistry::WriteFloat(const std::string& Name, double Value) {
  return WriteRaw(Name, REG_BINARY, Binary8(Value));
}

std::optional<double> TRegistry::ReadDateTime(const std::string& Name) {
  return FromBinary8(ReadRaw(Name));
}

bool TRegistry::WriteDateTime(const std::string& Name, double Value) {
  return WriteRaw(Name, REG_BINARY, Binary8(Value));
}

std::optional<std::string> TRegistry::ReadBinaryData(const std::string& Name) {
  auto raw = ReadRaw(Name);
  if (!raw || raw->first != REG_BINARY) return std::nullopt;
  return std::move(raw->second);
}

bool TRegistry::WriteBinaryData(const std::string& Name, const std::string& Data) {
  return WriteRaw(Name, REG_BINARY, Data);
}

std::optional<std::vector<std::string>> TRegistry::ReadMultiSz(const std::string& Name) {
  auto raw = ReadRaw(Name);
  if (!raw || raw->first != REG_MULTI_SZ) return std::nullopt;
  return FromMultiSz(raw->second);
}

bool TRegistry::WriteMultiSz(const std::string& Name, const std::vector<std::string>& Values) {
  std::string data;
  for (const auto& v : Values) {
    // An empty string would read back as the list's end and an inner NUL would split it, so either
    // fails the whole write; an empty Values gives the single NUL.
    if (v.empty() || v.find('\0') != std::string::npos) return false;  // would end the list
    data += v;
    data += '\0';
  }
  data += '\0';
  return WriteRaw(Name, REG_MULTI_SZ, data);
}
