/*
 * Reads and writes form settings on the global settings object, under its current key or under the
 * form's subkey below it. OnKey records the current key in a TKeptCurrent guard, switches to the
 * form key when asked and runs the operation; the guard puts the old key back on every exit.
 * Quietly turns any exception into the default, and the typed getters and setters go through it,
 * while GetBytes runs through OnKey alone so its failures reach the caller. RegTextScramble is
 * applied alike on writing and reading.
 */
#include "base/ui/FormRegistryAccess.h"

#include <climits>
#include <stdexcept>
#include <utility>

#include "base/core/SelfRegistry.h"
#include "base/ui/SelfRegistryForms.h"

namespace {

std::string WithSeparator(std::string Key) {
  // An empty key becomes a lone backslash; "Software\App" becomes "Software\App\", so the form key
  // can be appended directly.
  if (Key.empty() || Key.back() != '\\') Key += '\\';
  return Key;
}

// Makes the current key of Reg current again when it goes, however the scope is left.
class TKeptCurrent {
 public:
  // The old key is taken before any SetCurrent, so the destructor restores it even when SetCurrent
  // fails or Op throws; MakeCurrent swallows its own errors, so the destructor does not raise.
  explicit TKeptCurrent(TSelfReg& Reg) : FReg(Reg), FOld(Reg.Get_Current()) {}
  ~TKeptCurrent() { TFormRegistryAccess::MakeCurrent(FReg, FOld); }
  TKeptCurrent(const TKeptCurrent&) = delete;
  TKeptCurrent& operator=(const TKeptCurrent&) = delete;
  const std::string& Old() const { return FOld; }

 private:
  TSelfReg& FReg;
  std::string FOld;
};

// Runs Op on the settings object, under the form key when bIsFormKey (opened for writing when
// bWrite); Default without a settings object or when the form key cannot be opened. Failures
// pass on.
template <class T, class F>
T OnKey(const QWidget* Form, bool bIsFormKey, bool bWrite, T Default, F&& Op) {
  TSelfReg* reg = SelfRegGlobal;
  if (!reg) return Default;
  // kept is made before the switch so the early Default return and the normal return both restore
  // the key.
  const TKeptCurrent kept(*reg);
  // The form key is built on the key current at entry; bWrite is handed to SetCurrent as its
  // second argument.
  if (bIsFormKey &&
      !reg->SetCurrent(WithSeparator(kept.Old()) + SelfRegFormKey(Form) + "\\", bWrite))
    return Default;
  return std::forward<F>(Op)(*reg);
}

// The same, any failure giving Default.
template <class T, class F>
T Quietly(const QWidget* Form, bool bIsFormKey, bool bWrite, T Default, F&& Op) noexcept {
  // Exceptions from SetCurrent, SelfRegFormKey and Op all end here, which keeps the noexcept
  // promise.
  try {
    return OnKey(Form, bIsFormKey, bWrite, Default, std::forward<F>(Op));
  } catch (...) {
    return Default;
  }
}

}  // namespace

template <class T>
T TFormRegistryAccess::Get(const std::string& sKey, const T& ValueDef, bool bIsFormKey) const {
  // Reads pass false for bWrite; a missing form key or any failure returns ValueDef.
  return Quietly(FForm, bIsFormKey, false, ValueDef,
                 [&](TSelfReg& r) { return r.GetKey(sKey, ValueDef); });
}

template <class T>
bool TFormRegistryAccess::Set(const std::string& sKey, const T& Value, bool bIsFormKey) const {
  return Quietly(FForm, bIsFormKey, true, false,
                 [&](TSelfReg& r) { return r.SetKey(sKey, Value); });
}

// Explicit instantiations matching the extern declarations of the header; Get or Set with any
// other T has no definition to link against.
template std::string TFormRegistryAccess::Get(const std::string&, const std::string&, bool) const;
template int32_t TFormRegistryAccess::Get(const std::string&, const int32_t&, bool) const;
template double TFormRegistryAccess::Get(const std::string&, const double&, bool) const;
template bool TFormRegistryAccess::Get(const std::string&, const bool&, bool) const;
template bool TFormRegistryAccess::Set(const std::string&, const std::string&, bool) const;
template bool TFormRegistryAccess::Set(const std::string&, const int32_t&, bool) const;
template bool TFormRegistryAccess::Set(const std::string&, const double&, bool) const;
template bool TFormRegistryAccess::Set(const std::string&, const bool&, bool) const;

uint32_t TFormRegistryAccess::GetL(const std::string& sKey, uint32_t ValueDef,
                                   bool bIsFormKey) const {
  return Quietly(FForm, bIsFormKey, false, ValueDef,
                 [&](TSelfReg& r) { return r.GetKeyL(sKey, ValueDef); });
}

bool TFormRegistryAccess::SetL(const std::string& sKey, uint32_t Value, bool bIsFormKey) const {
  return Quietly(FForm, bIsFormKey, true, false,
                 [&](TSelfReg& r) { return r.SetKeyL(sKey, Value); });
}

uint32_t TFormRegistryAccess::GetTyp(const std::string& sKey, bool bIsFormKey) const {
  // REG_NONE is also the default, so a missing value and a failed read look the same.
  return Quietly(FForm, bIsFormKey, false, uint32_t(REG_NONE),
                 [&](TSelfReg& r) { return r.GetKeyTyp(sKey); });
}

bool TFormRegistryAccess::Exists(const std::string& sKey, bool bIsFormKey) const {
  return Quietly(FForm, bIsFormKey, false, false, [&](TSelfReg& r) { return r.ValExist(sKey); });
}

std::string TFormRegistryAccess::GetBytes(const std::string& sKey, bool bIsFormKey,
                                          bool bEncode) const {
  // Through OnKey rather than Quietly, so exceptions from the settings object and the length check
  // reach the caller.
  return OnKey(FForm, bIsFormKey, false, std::string(), [&](TSelfReg& r) {
    // The buffer takes its size from the stored value.
    const int32_t size = r.GetKeyB(sKey, nullptr, 0);
    if (size <= 0) return std::string();
    std::string stored(size_t(size), '\0');
    // The second read must return exactly size bytes, otherwise it raises.
    if (r.GetKeyB(sKey, stored.data(), size) != size)
      throw std::runtime_error("iLen <> length(sInhalt)");
    // Unscrambling uses the same function as scrambling, because XOR with the same stream is its
    // own inverse.
    return bEncode ? RegTextScramble(stored) : stored;
  });
}

bool TFormRegistryAccess::SetBytes(const std::string& sKey, const std::string& Text,
                                   bool bIsFormKey, bool bEncode) const {
  // Checked before scrambling, so an empty text or no settings object returns false at once.
  if (Text.empty() || !SelfRegGlobal) return false;
  // SetKeyB takes an int32_t length; this throw lies outside Quietly and so reaches the caller.
  if (Text.size() > size_t(INT32_MAX)) throw std::length_error("text too long");
  const std::string stored = bEncode ? RegTextScramble(Text) : Text;
  return Quietly(FForm, bIsFormKey, true, false, [&](TSelfReg& r) {
    return r.SetKeyB(sKey, stored.data(), int32_t(stored.size()));
  });
}

void TFormRegistryAccess::MakeCurrent(TSelfReg& Reg, const std::string& Key) noexcept {
  try {
    // Returns early when Key is already current; otherwise it opens read-only first and only then
    // calls SetCurrent with true. Errors are dropped because it runs from TKeptCurrent's
    // destructor.
    if (Reg.Get_Current() == Key) return;
    if (!Reg.SetCurrent(Key, false)) Reg.SetCurrent(Key, true);
  } catch (...) {
  }
}

std::string RegTextScramble(const std::string& Bytes) {
  std::string out = Bytes;
  uint32_t x = 0x5A6F6C6Du;  // "Zolm"
  // Each byte is XORed with the top byte of the next xorshift32 state (shifts 13, 17, 5). The
  // state depends only on the seed and the byte's position, so applying the function twice
  // restores the input; an empty input gives an empty output.
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(uint8_t(c) ^ uint8_t(x >> 24));
  }
  return out;
}
