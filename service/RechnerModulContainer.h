#pragma once
// The register: the workstations that are logged on and the module instances that run on them.
// Kept only in memory. Staleness and remaining time-outs are measured on the monotonic clock, so
// a change of the wall clock neither expires nor revives an entry; the wall clock only gives the
// date-times that are shown and sent.
//
// The register holds no lock of its own: the service reaches it only under its register lock.
// Each operation reports a failure under its own name ("TRechnerModulContainer.<operation>") and
// then gives false (0, empty); inside a guard of the service it leaves the catching to that guard.

#include <chrono>
#include <cstdint>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/JuxDateTime.h"

// One minute: an entry whose last sign of life is older than this is stale.
inline constexpr std::chrono::nanoseconds RechnerTimeOut = std::chrono::minutes(1);

class TRechnerItem {
 public:
  virtual ~TRechnerItem() = default;

  const std::string& RechnerName() const { return FRechnerName; }
  int64_t ApplHandle() const { return FApplHandle; }

  // Same workstation: name without regard to case, equal handle.
  bool Equal(const std::string& sRechnerName, int64_t ApplHandle) const;

  std::string FRechnerName;
  int64_t FApplHandle = 0;
  TDateTime dtAnmeldeZeit = 0;
  TDateTime dtPingZeit = 0;
  std::chrono::nanoseconds PingMono{0};  // monotonic time of the last sign of life
};

class TItemLaufendesModul {
 public:
  virtual ~TItemLaufendesModul() = default;

  const std::string& RechnerName() const { return FRechnerName; }
  int64_t ApplHandle() const { return FApplHandle; }
  uint8_t Modul() const { return FModul; }
  uint8_t Version() const { return FVersion; }

  // Same workstation: name byte for byte, equal handle.
  bool Equal(const std::string& sRechnerName, int64_t ApplHandle) const;
  bool Equal(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
             uint8_t iVersion) const;
  bool Equal(uint8_t iModul, uint8_t iVersion) const;

  std::string FRechnerName;
  int64_t FApplHandle = 0;
  uint8_t FModul = 0;
  uint8_t FVersion = 0;
  int32_t iAppCounter = 1;
  TDateTime dtAnmeldeZeit = 0;
  TDateTime dtPingZeit = 0;
  std::chrono::nanoseconds PingMono{0};
};

class TRechnerModulContainer {
 public:
  // TimeOut: after how long without a sign of life an entry is stale (one minute; tests and
  // sites may shorten it).
  explicit TRechnerModulContainer(const TJuxClock& Clock = SystemClock(),
                                  std::chrono::nanoseconds TimeOut = RechnerTimeOut);
  virtual ~TRechnerModulContainer();
  TRechnerModulContainer(const TRechnerModulContainer&) = delete;
  TRechnerModulContainer& operator=(const TRechnerModulContainer&) = delete;

  void clear();

  // The log-ons (AddRechner, CanStartModul with bDoStartAndRegister, DoStartAndRegister) refuse
  // a name that AcceptsName rejects.
  bool AddRechner(const std::string& sRechnerName, int64_t ApplHandle);
  bool MeldeRechnerAb(const std::string& sRechnerName, int64_t ApplHandle);
  bool CanStartModul(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                     uint8_t iVersion, bool bDoStartAndRegister);
  bool DoStartAndRegister(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                          uint8_t iVersion);
  bool MeldeModulAb(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                    uint8_t iVersion);
  bool GetListeRechner(std::string& sListeRechner);
  bool GetListeModuleByRechnerName(const std::string& sRechnerName, int64_t ApplHandle,
                                   std::string& sListeModule);
  bool GetDataFromModul(const std::string& sModulName, uint8_t iVersion, int32_t& iAnzahlVerwendet,
                        std::string& sListeRechner, std::string& sListeAnmeldeZeiten);
  bool GetDataFromModul(uint8_t iModul, uint8_t iVersion, int32_t& iAnzahlVerwendet,
                        std::string& sListeRechner, std::string& sListeAnmeldeZeiten);

  // What the service's data request on one workstation answers: its log-on time, remaining
  // time-out and running-module records; false (and zeros) when it is not registered.
  bool GetDataFromRechner(const std::string& sRechnerName, int64_t ApplHandle,
                          TDateTime& dtAnmeldeZeit, TDateTime& dtTimeOut,
                          std::string& sListeModule);

  // The one-minute check: removes every stale workstation that runs no entry any more.
  // Returns how many were removed.
  int RemoveTimedOutRechner();

  // The time-out minus the age, never negative, never more than the time-out (in days).
  TDateTime RemainingTimeOut(std::chrono::nanoseconds PingMono) const;

  // Whether the workstation is registered. No name of its own: a failure is its caller's.
  bool HasRechner(const std::string& sRechnerName, int64_t ApplHandle) const;

  // The lists, read-only, in list order: workstations in order of log-on, running entries in
  // order of creation.
  auto Rechner() const { return std::views::transform(lRechner, Item<TRechnerItem>); }
  auto LaufendeModule() const {
    return std::views::transform(lLaufendeModule, Item<TItemLaufendesModul>);
  }

 private:
  template <class T>
  static const T& Item(const std::unique_ptr<T>& P) {
    return *P;
  }
  TRechnerItem* FindRechner(const std::string& sRechnerName, int64_t ApplHandle) const;
  void Touch(TDateTime& dtPingZeit, std::chrono::nanoseconds& PingMono) const;
  // Whether a name may enter the register: no CR, LF or NUL. A line break inside a name would add
  // a line of its own to every workstation list (a workstation that never logged on), a NUL cuts
  // the name short for a C client. "@@" may stay: the list parser takes the name up to the LAST
  // "@@", and the handle after it never holds one.
  bool AcceptsName(std::string_view sRechnerName) const;

  const TJuxClock& FClock;
  const std::chrono::nanoseconds FTimeOut;
  std::vector<std::unique_ptr<TRechnerItem>> lRechner;
  std::vector<std::unique_ptr<TItemLaufendesModul>> lLaufendeModule;
};
