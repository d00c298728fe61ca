#pragma once
// Per-program settings in the registry: one application key per program below "\Software\Zolm",
// a current key that every accessor opens, uses and closes again (no key stays open between
// calls), and typed values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/core/JuxDateTime.h"
#include "platform/registry/Registry.h"

enum TSelfRegKeyCurrentType : uint8_t { srkctCurrentUser, srkctLocalMachine };

class TSelfReg : public TRegistry {
 public:
  TSelfReg();
  ~TSelfReg();

  // Opens Path with full access (creating it) when CanCreate, else read-only; on success the
  // path becomes the current key.
  bool OpenKey(const std::string& Path, bool CanCreate);
  // OpenKey and close again: only moves the current key.
  bool SetCurrent(const std::string& Path, bool CanCreate);
  bool ValExist(const std::string& sName);

  const std::string& Get_Current() const { return _Current; }
  const std::string& Get_AppName() const { return _AppName; }
  const std::string& Get_AppPath() const { return _AppPath; }

  TSelfRegKeyCurrentType AktKeyType() const { return FSelfRegKeyCurrentType; }
  void SetAktKeyType(TSelfRegKeyCurrentType Type);

  void InitApp(const std::string& AppName, TSelfRegKeyCurrentType Type, const std::string& AppPath);
  void SetApp();

  // Registry data type of a value of the current key; REG_NONE when key or value is missing.
  uint32_t GetKeyTyp(const std::string& sName);
  int32_t GetCurrentValues(std::vector<std::string>& sl);
  int32_t GetCurrentKeys(std::vector<std::string>& sl);

  // Typed accessors on the current key. A read returns its default when the key or value is
  // missing or of another type; a write with an empty name does nothing and returns true,
  // otherwise it returns whether the value was stored.
  std::string GetKey(const std::string& sName, const std::string& sWert);
  std::string GetKey(const std::string& sName, const char* sWert) {
    return GetKey(sName, std::string(sWert ? sWert : ""));
  }
  int32_t GetKey(const std::string& sName, int32_t iWert);
  bool GetKey(const std::string& sName, bool bWert);
  double GetKey(const std::string& sName, double dWert);
  bool SetKey(const std::string& sName, const std::string& sWert);
  bool SetKey(const std::string& sName, const char* sWert) {
    return SetKey(sName, std::string(sWert ? sWert : ""));
  }
  bool SetKey(const std::string& sName, int32_t iWert);
  bool SetKey(const std::string& sName, bool bWert);
  bool SetKey(const std::string& sName, double dWert);
  TDateTime GetDateTime(const std::string& sName, TDateTime pWert);
  bool SetDateTime(const std::string& sName, TDateTime pWert);
  // 32-bit unsigned in an 8-byte binary (value in the first four bytes); 0 when missing.
  uint32_t GetKeyL(const std::string& sName, uint32_t iWert);
  bool SetKeyL(const std::string& sName, uint32_t iWert);
  // Raw bytes. iLen > 0: copies at most iLen stored bytes into Buffer and returns how many;
  // iLen <= 0: returns the stored size. 0 for a missing value or one of another type.
  int32_t GetKeyB(const std::string& sName, void* Buffer, int32_t iLen);
  bool SetKeyB(const std::string& sName, const void* Buffer, int32_t iLen);
  // Lists: appends every non-empty part to sl (without clearing it); stored as REG_MULTI_SZ.
  void GetKey(const std::string& sName, std::vector<std::string>& slResult);
  bool SetKey(const std::string& sName, const std::vector<std::string>& slWert);

  bool GetExpModus();
  bool SetExpModus(bool bValue);

 private:
  bool OpenCurrentForRead();
  bool OpenCurrentForWrite();

  std::string _AppName;
  TSelfRegKeyCurrentType FSelfRegKeyCurrentType = srkctCurrentUser;
  std::string _AppPath;
  std::string _Current;
};

// The program's settings object: from SelfRegInit to SelfRegDone, else nullptr.
extern TSelfReg* SelfRegGlobal;

// "\Software\Zolm"
std::string SelfRegBasePath();
// Builds the application key (base path + SubPath + "\" AppName "\") and initialises Reg, or
// creates SelfRegGlobal when Reg is null. Always true.
bool SelfRegInit(const std::string& AppName, const std::string& SubPath = "",
                 TSelfReg* Reg = nullptr);
// Writes "AppChange"; frees SelfRegGlobal when Reg is null. Always true.
bool SelfRegDone(TSelfReg* Reg = nullptr);
