#include "service/RechnerModulContainer.h"

#include <algorithm>
#include <string>

#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "base/core/juxDBGlob.h"
#include "base/core/juxDataGlob.h"
#include "base/sink/ErrorSink.h"
#include "client/protocol/RegisterLists.h"

bool TRechnerItem::Equal(const std::string& sRechnerName, int64_t ApplHandle) const {
  return FApplHandle == ApplHandle && SameTextNoCase(FRechnerName, sRechnerName);
}

bool TItemLaufendesModul::Equal(const std::string& sRechnerName, int64_t ApplHandle) const {
  return FApplHandle == ApplHandle && FRechnerName == sRechnerName;
}

bool TItemLaufendesModul::Equal(const std::string& sRechnerName, int64_t ApplHandle, uint8_t iModul,
                                uint8_t iVersion) const {
  return Equal(sRechnerName, ApplHandle) && Equal(iModul, iVersion);
}

bool TItemLaufendesModul::Equal(uint8_t iModul, uint8_t iVersion) const {
  return FModul == iModul && FVersion == iVersion;
}

TRechnerModulContainer::TRechnerModulContainer(const TJuxClock& Clock,
                                               std::chrono::nanoseconds TimeOut, TRegisterCaps Caps)
    : FClock(Clock), FTimeOut(TimeOut), FCaps(Caps) {}

TRechnerModulContainer::~TRechnerModulContainer() = default;

void TRechnerModulContainer::clear() {
  lLaufendeModule.clear();
  lRechner.clear();
}

TDateTime TRechnerModulContainer::RemainingTimeOut(std::chrono::nanoseconds PingMono) const {
  auto age = FClock.Monotonic() - PingMono;
  auto left = std::clamp(FTimeOut - age, std::chrono::nanoseconds(0), FTimeOut);
  return DurationToDays(left);
}

void TRechnerModulContainer::Touch(TDateTime& dtPingZeit,
                                   std::chrono::nanoseconds& PingMono) const {
  dtPingZeit = FClock.Now();
  PingMono = FClock.Monotonic();
}

bool TRechnerModulContainer::HasRoom(std::size_t Count, std::size_t Cap, bool& FullReported,
                                     const char* Where, const char* What) {
  if (Count < Cap) {
    FullReported = false;
    return true;
  }
  if (!FullReported) {
    FullReported = true;
    ShowMessagePChar((std::string(Where) + ": register full with " + std::to_string(Count) + " " +
                      What + ", further log-ons are refused")
                         .c_str());
  }
  return false;
}

bool TRechnerModulContainer::AcceptsName(std::string_view sRechnerName) const {
  return sRechnerName.size() <= FCaps.NameBytes &&
         sRechnerName.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
         sRechnerName.find(RechnerHandleSeparator) == std::string_view::npos &&
         !sRechnerName.ends_with(RechnerHandleSeparator.front());
}

TRechnerItem* TRechnerModulContainer::FindRechner(const std::string& sRechnerName,
                                                  int64_t ApplHandle) const {
  for (const auto& r : lRechner)
    if (r->Equal(sRechnerName, ApplHandle)) return r.get();
  return nullptr;
}

bool TRechnerModulContainer::HasRechner(const std::string& sRechnerName, int64_t ApplHandle) const {
  return FindRechner(sRechnerName, ApplHandle) != nullptr;
}

bool TRechnerModulContainer::AddRechner(const std::string& sRechnerName, int64_t ApplHandle) {
  static constexpr const char* Where = "TRechnerModulContainer.AddRechner";
  return RunNamed(Where, [&] {
    if (!AcceptsName(sRechnerName)) return false;
    if (TRechnerItem* r = FindRechner(sRechnerName, ApplHandle)) {
      Touch(r->dtPingZeit, r->PingMono);
      return true;
    }
    if (!HasRoom(lRechner.size(), FCaps.Rechner, FRechnerFullReported, Where, "workstations"))
      return false;
    auto r = std::make_unique<TRechnerItem>();
    r->FRechnerName = sRechnerName;
    r->FApplHandle = ApplHandle;
    Touch(r->dtPingZeit, r->PingMono);
    r->dtAnmeldeZeit = r->dtPingZeit;
    lRechner.push_back(std::move(r));
    return true;
  });
}

bool TRechnerModulContainer::MeldeRechnerAb(const std::string& sRechnerName, int64_t ApplHandle) {
  return RunNamed("TRechnerModulContainer.MeldeRechnerAb", [&] {
    auto it = std::find_if(lRechner.begin(), lRechner.end(),
                           [&](const auto& r) { return r->Equal(sRechnerName, ApplHandle); });
    if (it == lRechner.end()) return false;
    std::erase_if(lLaufendeModule,
                  [&](const auto& m) { return m->Equal(sRechnerName, ApplHandle); });
    lRechner.erase(it);
    return true;
  });
}

bool TRechnerModulContainer::CanStartModul(const std::string& sRechnerName, int64_t ApplHandle,
                                           uint8_t iModul, uint8_t iVersion,
                                           bool bDoStartAndRegister) {
  return RunNamed("TRechnerModulContainer.CanStartModul", [&] {
    if (sRechnerName.empty() || !IsValidModulNr(iModul) || !IsValidVersionNr(iVersion))
      return false;
    // a take-over gives the entry the caller's name, so the name is checked before it
    if (bDoStartAndRegister && !AcceptsName(sRechnerName)) return false;

    if (!bDoStartAndRegister) {
      // keep-alive: never creates an entry
      for (const auto& m : lLaufendeModule)
        if (m->Equal(sRechnerName, ApplHandle, iModul, iVersion)) {
          Touch(m->dtPingZeit, m->PingMono);
          return true;
        }
      return false;
    }

    // log-on: the LAST stale entry of this module and version changes hands; failing that the
    // caller's own entry counts up. One pass finds both.
    const auto staleBefore = FClock.Monotonic() - FTimeOut;
    TItemLaufendesModul* stale = nullptr;
    TItemLaufendesModul* own = nullptr;
    for (const auto& m : lLaufendeModule) {
      if (!m->Equal(iModul, iVersion)) continue;
      if (m->PingMono < staleBefore) stale = m.get();
      if (!own && m->Equal(sRechnerName, ApplHandle)) own = m.get();
    }
    if (stale) {
      stale->FRechnerName = sRechnerName;
      stale->FApplHandle = ApplHandle;
      Touch(stale->dtPingZeit, stale->PingMono);
      stale->dtAnmeldeZeit = stale->dtPingZeit;
      return true;
    }
    if (own) {
      ++own->iAppCounter;
      return true;
    }
    return DoStartAndRegister(sRechnerName, ApplHandle, iModul, iVersion);
  });
}

bool TRechnerModulContainer::DoStartAndRegister(const std::string& sRechnerName, int64_t ApplHandle,
                                                uint8_t iModul, uint8_t iVersion) {
  static constexpr const char* Where = "TRechnerModulContainer.DoStartAndRegister";
  return RunNamed(Where, [&] {
    if (!IsValidVersionNr(iVersion) || !IsValidModulNr(iModul)) return false;
    if (!AcceptsName(sRechnerName)) return false;
    const bool newRechner = !FindRechner(sRechnerName, ApplHandle);
    if (!HasRoom(lLaufendeModule.size(), FCaps.LaufendeModule, FModuleFullReported, Where,
                 "running modules") ||
        (newRechner &&
         !HasRoom(lRechner.size(), FCaps.Rechner, FRechnerFullReported, Where, "workstations")))
      return false;
    auto m = std::make_unique<TItemLaufendesModul>();
    m->FRechnerName = sRechnerName;
    m->FApplHandle = ApplHandle;
    m->FModul = iModul;
    m->FVersion = iVersion;
    m->iAppCounter = 1;
    Touch(m->dtPingZeit, m->PingMono);
    m->dtAnmeldeZeit = m->dtPingZeit;
    lLaufendeModule.push_back(std::move(m));
    if (newRechner) AddRechner(sRechnerName, ApplHandle);
    return true;
  });
}

bool TRechnerModulContainer::MeldeModulAb(const std::string& sRechnerName, int64_t ApplHandle,
                                          uint8_t iModul, uint8_t iVersion) {
  return RunNamed("TRechnerModulContainer.MeldeModulAb", [&] {
    auto it = std::find_if(lLaufendeModule.begin(), lLaufendeModule.end(), [&](const auto& m) {
      return m->Equal(sRechnerName, ApplHandle, iModul, iVersion);
    });
    if (it == lLaufendeModule.end()) return false;
    if (--(*it)->iAppCounter <= 0) lLaufendeModule.erase(it);
    return true;
  });
}

bool TRechnerModulContainer::GetListeRechner(std::string& sListeRechner) {
  sListeRechner.clear();
  return RunNamed("TRechnerModulContainer.GetListeRechner", [&] {
    for (const auto& r : lRechner)
      AppendRechnerListLine(sListeRechner, r->FRechnerName, r->FApplHandle);
    return true;
  });
}

bool TRechnerModulContainer::GetListeModuleByRechnerName(const std::string& sRechnerName,
                                                         int64_t ApplHandle,
                                                         std::string& sListeModule) {
  sListeModule.clear();
  return RunNamed("TRechnerModulContainer.GetListeModuleByRechnerName", [&] {
    for (const auto& m : lLaufendeModule)
      if (m->Equal(sRechnerName, ApplHandle))
        AppendRunningModulRecord(sListeModule, {m->FModul, m->dtAnmeldeZeit,
                                                RemainingTimeOut(m->PingMono), m->FVersion});
    return true;
  });
}

bool TRechnerModulContainer::GetDataFromModul(const std::string& sModulName, uint8_t iVersion,
                                              int32_t& iAnzahlVerwendet, std::string& sListeRechner,
                                              std::string& sListeAnmeldeZeiten) {
  iAnzahlVerwendet = 0;
  sListeRechner.clear();
  sListeAnmeldeZeiten.clear();
  return RunNamed("TRechnerModulContainer.GetDataFromModul", [&] {
    if (sModulName.empty()) return false;
    return GetDataFromModul(ModulNummerFromModulName(sModulName), iVersion, iAnzahlVerwendet,
                            sListeRechner, sListeAnmeldeZeiten);
  });
}

bool TRechnerModulContainer::GetDataFromModul(uint8_t iModul, uint8_t iVersion,
                                              int32_t& iAnzahlVerwendet, std::string& sListeRechner,
                                              std::string& sListeAnmeldeZeiten) {
  iAnzahlVerwendet = 0;
  sListeRechner.clear();
  sListeAnmeldeZeiten.clear();
  return RunNamed("TRechnerModulContainer.GetDataFromModul", [&] {
    if (!IsValidVersionNr(iVersion) || !IsValidModulNr(iModul)) return false;
    for (const auto& m : lLaufendeModule)
      if (m->Equal(iModul, iVersion)) {
        ++iAnzahlVerwendet;
        AppendRechnerListLine(sListeRechner, m->FRechnerName, m->FApplHandle);
        AppendDateTime(sListeAnmeldeZeiten, m->dtAnmeldeZeit);
      }
    return true;
  });
}

bool TRechnerModulContainer::GetDataFromRechner(const std::string& sRechnerName, int64_t ApplHandle,
                                                TDateTime& dtAnmeldeZeit, TDateTime& dtTimeOut,
                                                std::string& sListeModule) {
  dtAnmeldeZeit = 0;
  dtTimeOut = 0;
  sListeModule.clear();
  return RunNamed("TRechnerModulContainer.GetDataFromRechner", [&] {
    const TRechnerItem* r = FindRechner(sRechnerName, ApplHandle);
    if (!r) return false;
    dtAnmeldeZeit = r->dtAnmeldeZeit;
    dtTimeOut = RemainingTimeOut(r->PingMono);
    return GetListeModuleByRechnerName(sRechnerName, ApplHandle, sListeModule);
  });
}

int TRechnerModulContainer::RemoveTimedOutRechner() {
  int removed = 0;
  RunNamed("TRechnerModulContainer.RemoveTimedOutRechner", [&] {
    const auto staleBefore = FClock.Monotonic() - FTimeOut;
    for (size_t i = 0; i < lRechner.size();) {
      const TRechnerItem& r = *lRechner[i];
      bool keep = r.PingMono >= staleBefore ||
                  std::any_of(lLaufendeModule.begin(), lLaufendeModule.end(), [&](const auto& m) {
                    return m->Equal(r.FRechnerName, r.FApplHandle);
                  });
      if (keep) {
        ++i;
      } else {
        lRechner.erase(lRechner.begin() + static_cast<ptrdiff_t>(i));
        ++removed;
      }
    }
    return true;
  });
  return removed;
}
