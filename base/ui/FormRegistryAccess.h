#pragma once
// A form's way to the program's settings object (SelfRegGlobal): values under the current key
// (normally the application key), or with bIsFormKey under the form's own key below it, current
// key + SelfRegFormKey(form) + "\". The current key is the same afterwards in every case. Reads
// give their default and writes false without a settings object, for a form key that is not
// there (a write makes it) and after any failure; only the raw texts raise, for the base form to
// report.

#include <cstdint>
#include <string>

class QWidget;
class TSelfReg;

class TFormRegistryAccess {
 public:
  explicit TFormRegistryAccess(const QWidget* Form) : FForm(Form) {}

  // T is std::string, int32_t, double or bool (the typed GetKey / SetKey of the settings object).
  template <class T>
  T Get(const std::string& sKey, const T& ValueDef, bool bIsFormKey) const;
  template <class T>
  bool Set(const std::string& sKey, const T& Value, bool bIsFormKey) const;
  uint32_t GetL(const std::string& sKey, uint32_t ValueDef, bool bIsFormKey) const;
  bool SetL(const std::string& sKey, uint32_t Value, bool bIsFormKey) const;
  // Registry data type (REG_NONE when missing).
  uint32_t GetTyp(const std::string& sKey, bool bIsFormKey) const;
  bool Exists(const std::string& sKey, bool bIsFormKey) const;

  // A text kept as raw bytes, with bEncode passed through RegTextScramble. "" without a settings
  // object and for a missing or empty value. Raises "iLen <> length(sInhalt)" when fewer bytes
  // can be read than the value holds, and whatever the settings object raises.
  std::string GetBytes(const std::string& sKey, bool bIsFormKey, bool bEncode) const;
  // Writes nothing for an empty text (false). Raises for a text too long for the settings object.
  bool SetBytes(const std::string& sKey, const std::string& Text, bool bIsFormKey,
                bool bEncode) const;

  // Makes Key current on Reg again (read-only where it exists, else created); never raises.
  static void MakeCurrent(TSelfReg& Reg, const std::string& Key) noexcept;

 private:
  const QWidget* FForm;
};

extern template std::string TFormRegistryAccess::Get(const std::string&, const std::string&,
                                                     bool) const;
extern template int32_t TFormRegistryAccess::Get(const std::string&, const int32_t&, bool) const;
extern template double TFormRegistryAccess::Get(const std::string&, const double&, bool) const;
extern template bool TFormRegistryAccess::Get(const std::string&, const bool&, bool) const;
extern template bool TFormRegistryAccess::Set(const std::string&, const std::string&, bool) const;
extern template bool TFormRegistryAccess::Set(const std::string&, const int32_t&, bool) const;
extern template bool TFormRegistryAccess::Set(const std::string&, const double&, bool) const;
extern template bool TFormRegistryAccess::Set(const std::string&, const bool&, bool) const;

// The scrambling of raw texts with bEncode: every byte XORed with the next byte of an xorshift32
// stream seeded with a fixed key. Length-preserving and its own inverse.
std::string RegTextScramble(const std::string& Bytes);
