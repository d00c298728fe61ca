/*
 * Keeps the register of logged-on workstations, each a name plus an application handle, and of the
 * modules running on them. Items are owned by vectors of unique_ptr and reached through hash
 * indexes beside them: workstations by name and handle, running entries by exact name and handle,
 * and by module and version, with those buckets kept sorted by a rising sequence number. A module
 * log-on takes over the newest stale entry of that module and version, or counts up the caller's
 * own entry, or creates a new one and logs its workstation on. Inserts reserve all room before
 * changing anything, and removals unindex entries before destroying them. Generation counters rise
 * on every change to either list.
 */
#include "service/RechnerModulContainer.h"

#include <algorithm>
#include <functional>
#include <string>

#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "base/core/juxDBGlob.h"
#include "base/core/juxDataGlob.h"
#include "platform/sink/ErrorSink.h"
#include "protocol/wire/RegisterLists.h"

// Workstation match: the handle exactly, the name regardless of case.
bool TRechnerItem::Equal(const std::string& sRechnerName, int64_t ApplHandle) const {
  return FApplHandle == ApplHandle && SameTextNoCase(FRechnerName, sRechnerName);
}

// Unlike TRechnerItem::Equal, a running entry's name must match exactly, case included.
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

namespace {
// Folds the handle's hash into the name's hash, so one name under different handles lands in
// different buckets; the shifted copies of Hash spread its bits before the xor.
std::size_t MixHandle(std::size_t Hash, int64_t Handle) {
  return Hash ^ (std::hash<int64_t>()(Handle) + 0x9e3779b97f4a7c15ull + (Hash << 6) + (Hash >> 2));
}

// Room for one more element, so that the push_back after it cannot fail. Grown as push_back
// grows: reserve(size() + 1) alone gives exactly that much, and every insert copies the whole
// list (a full register's 60,000 workstations logged on one by one: gigabytes copied).
template <class TVector>
void ReserveOneMore(TVector& Vector) {
  // Doubles the capacity only when it is used up. Example: size 4 and capacity 4 reserve 8, so the
  // next three calls reserve nothing; capacity 0 reserves 1.
  if (Vector.size() == Vector.capacity())
    Vector.reserve(std::max<std::size_t>(1, 2 * Vector.capacity()));
}
}  // namespace

// Must agree with TNoCaseEqual: names equal regardless of case must give the same hash.
std::size_t TRechnerModulContainer::TNoCaseHash::operator()(const TNameHandle& K) const noexcept {
  return MixHandle(HashTextNoCase(K.Name), K.Handle);
}

bool TRechnerModulContainer::TNoCaseEqual::operator()(const TNameHandle& A,
                                                      const TNameHandle& B) const noexcept {
  return A.Handle == B.Handle && SameTextNoCase(A.Name, B.Name);
}

// The two overloads hash alike, so a lookup by TNameHandle finds an entry stored under TExactKey
// without building an owning key.
std::size_t TRechnerModulContainer::TExactHash::operator()(const TExactKey& K) const noexcept {
  return MixHandle(std::hash<std::string_view>()(K.Name), K.Handle);
}

std::size_t TRechnerModulContainer::TExactHash::operator()(const TNameHandle& K) const noexcept {
  return MixHandle(std::hash<std::string_view>()(K.Name), K.Handle);
}

// The indexes are cleared before the lists that own the items, so no index points at a destroyed
// item at any moment.
void TRechnerModulContainer::clear() {
  FRechnerIndex.clear();
  FEntryIndex.clear();
  FModulIndex.clear();
  lLaufendeModule.clear();
  lRechner.clear();
  ++FRechnerGeneration;
  ++FModulGeneration;
}

// Time left before the timeout, in days. Example: timeout 60 s, last ping 20 s ago: 40 s left.
// Once the timeout has passed it is 0, and a negative age gives at most the full timeout.
TDateTime TRechnerModulContainer::RemainingTimeOut(std::chrono::nanoseconds PingMono) const {
  auto age = FClock.Monotonic() - PingMono;
  auto left = std::clamp(FTimeOut - age, std::chrono::nanoseconds(0), FTimeOut);
  return DurationToDays(left);
}

// Wall-clock time for display, monotonic time for every timeout comparison.
void TRechnerModulContainer::Touch(TDateTime& dtPingZeit,
                                   std::chrono::nanoseconds& PingMono) const {
  dtPingZeit = FClock.Now();
  PingMono = FClock.Monotonic();
}

// A full register is reported once per stretch of refusals: the flag clears as soon as there is
// room again, so the next time the register fills it is reported anew.
bool TRechnerModulContainer::HasRoom(std::size_t Count, std::size_t Cap, bool& FullReported,
                                     const char* Where, const char* What) {
  if (Count < Cap) {
    FullReported = false;
    return true;
  }
  if (!FullReported) {
    FullReported = true;
    ShowMessagePChar((std::string(Where) + ": Register voll (" + What + ": " +
                      std::to_string(Count) + "), weitere Anmeldungen werden abgewiesen")
                         .c_str());
  }
  return false;
}

bool TRechnerModulContainer::AcceptsName(std::string_view sRechnerName) const {
  // The string_view of length 3 is needed for the NUL to be among the characters searched for.
  return sRechnerName.size() <= FCaps.NameBytes &&
         sRechnerName.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
         sRechnerName.find(RechnerHandleSeparator) == std::string_view::npos &&
         !sRechnerName.ends_with(RechnerHandleSeparator.front());
}

TRechnerItem* TRechnerModulContainer::FindRechner(const std::string& sRechnerName,
                                                  int64_t ApplHandle) const {
  const auto it = FRechnerIndex.find(TNameHandle{sRechnerName, ApplHandle});
  return it == FRechnerIndex.end() ? nullptr : it->second;
}

const TRechnerModulContainer::TEntries* TRechnerModulContainer::EntriesOf(
    std::string_view sRechnerName, int64_t ApplHandle) const {
  const auto it = FEntryIndex.find(TNameHandle{sRechnerName, ApplHandle});
  // a bucket left empty by a failed insert counts as none
  return it == FEntryIndex.end() || it->second.empty() ? nullptr : &it->second;
}

TRechnerModulContainer::TEntries& TRechnerModulContainer::ModulBucket(uint8_t iModul,
                                                                      uint8_t iVersion) {
  // Module in the high byte, version in the low one: module 3, version 2 is key 0x0302. operator[]
  // creates an empty bucket when none exists.
  return FModulIndex[static_cast<uint16_t>(iModul << 8 | iVersion)];
}

// Keeps the bucket sorted by Seq. The caller must have reserved room beforehand, which is what
// lets this be noexcept.
void TRechnerModulContainer::InsertBySeq(TEntries& Bucket, TItemLaufendesModul* Entry) noexcept {
  const auto at =
      std::lower_bound(Bucket.begin(), Bucket.end(), Entry->Seq,
                       [](const TItemLaufendesModul* E, uint64_t Seq) { return E->Seq < Seq; });
  Bucket.insert(at, Entry);  // within the reserved room: no allocation
}

void TRechnerModulContainer::EraseBySeq(TEntries& Bucket,
                                        const TItemLaufendesModul* Entry) noexcept {
  const auto at =
      std::lower_bound(Bucket.begin(), Bucket.end(), Entry->Seq,
                       [](const TItemLaufendesModul* E, uint64_t Seq) { return E->Seq < Seq; });
  // Each entry gets its own Seq, so lower_bound lands on the entry itself; the pointer check makes
  // an entry missing from the bucket erase nothing.
  if (at != Bucket.end() && *at == Entry) Bucket.erase(at);
}

// Buckets left empty are dropped, so EntriesOf and the module lookup see absence rather than an
// empty list.
void TRechnerModulContainer::Unindex(const TItemLaufendesModul* Entry) noexcept {
  if (const auto it = FEntryIndex.find(TNameHandle{Entry->FRechnerName, Entry->FApplHandle});
      it != FEntryIndex.end()) {
    EraseBySeq(it->second, Entry);
    if (it->second.empty()) FEntryIndex.erase(it);
  }
  if (const auto it = FModulIndex.find(static_cast<uint16_t>(Entry->FModul << 8 | Entry->FVersion));
      it != FModulIndex.end()) {
    EraseBySeq(it->second, Entry);
    if (it->second.empty()) FModulIndex.erase(it);
  }
}

// Two passes: the first unindexes each doomed entry while it still lives, the second destroys
// them. Doomed must answer alike both times, and the generation rises only when something matched.
template <class F>
void TRechnerModulContainer::EraseEntries(F Doomed) {
  bool any = false;
  for (const auto& m : lLaufendeModule)
    if (Doomed(*m)) {
      Unindex(m.get());
      any = true;
    }
  if (!any) return;
  std::erase_if(lLaufendeModule, [&](const auto& m) { return Doomed(*m); });
  ++FModulGeneration;
}

bool TRechnerModulContainer::HasRechner(const std::string& sRechnerName, int64_t ApplHandle) const {
  return FindRechner(sRechnerName, ApplHandle) != nullptr;
}

bool TRechnerModulContainer::AddRechner(const std::string& sRechnerName, int64_t ApplHandle) {
  static constexpr const char* Where = "TRechnerModulContainer.AddRechner";
  return RunNamed(Where, [&] {
    if (!AcceptsName(sRechnerName)) return false;
    // A known workstation logging on again only counts as a ping.
    if (TRechnerItem* r = FindRechner(sRechnerName, ApplHandle)) {
      Touch(r->dtPingZeit, r->PingMono);
      return true;
    }
    if (!HasRoom(lRechner.size(), FCaps.Rechner, FRechnerFullReported, Where, "Rechner"))
      return false;
    auto r = std::make_unique<TRechnerItem>();
    r->FRechnerName = sRechnerName;
    r->FApplHandle = ApplHandle;
    Touch(r->dtPingZeit, r->PingMono);
    r->dtAnmeldeZeit = r->dtPingZeit;
    // what can fail comes first: the list and the index change together or not at all
    ReserveOneMore(lRechner);
    // The key is built from the item's own name, which lives on the heap and so does not move when
    // the unique_ptr moves into the list.
    FRechnerIndex.emplace(TNameHandle{r->FRechnerName, r->FApplHandle}, r.get());
    lRechner.push_back(std::move(r));
    ++FRechnerGeneration;
    return true;
  });
}

// Removes the workstation's running entries too. The index entry goes before the item, whose name
// its key was built from.
bool TRechnerModulContainer::MeldeRechnerAb(const std::string& sRechnerName, int64_t ApplHandle) {
  return RunNamed("TRechnerModulContainer.MeldeRechnerAb", [&] {
    const auto found = FRechnerIndex.find(TNameHandle{sRechnerName, ApplHandle});
    if (found == FRechnerIndex.end()) return false;
    const TRechnerItem* r = found->second;
    // Skips the scan of every running entry when the workstation has none.
    if (EntriesOf(sRechnerName, ApplHandle))
      EraseEntries([&](const TItemLaufendesModul& m) { return m.Equal(sRechnerName, ApplHandle); });
    FRechnerIndex.erase(found);
    std::erase_if(lRechner, [r](const auto& p) { return p.get() == r; });
    ++FRechnerGeneration;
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

    // The caller's own entry for this module and version, if any.
    const TEntries* own = EntriesOf(sRechnerName, ApplHandle);
    TItemLaufendesModul* ownEntry = nullptr;
    if (own)
      for (TItemLaufendesModul* m : *own)
        if (m->Equal(iModul, iVersion)) {
          ownEntry = m;
          break;
        }

    if (!bDoStartAndRegister) {
      // keep-alive: never creates an entry
      if (!ownEntry) return false;
      Touch(ownEntry->dtPingZeit, ownEntry->PingMono);
      return true;
    }

    // log-on: the LAST stale entry of this module and version changes hands; failing that the
    // caller's own entry counts up
    const auto staleBefore = FClock.Monotonic() - FTimeOut;
    // An entry is stale when its last ping is older than the timeout: timeout 60 s and monotonic
    // time 1000 s give staleBefore 940 s, so a ping at 939 s is stale. The bucket is sorted by
    // Seq, so scanning from the back meets the newest-created stale entry first; it may be the
    // caller's own.
    TItemLaufendesModul* stale = nullptr;
    if (const auto it = FModulIndex.find(static_cast<uint16_t>(iModul << 8 | iVersion));
        it != FModulIndex.end())
      for (auto m = it->second.rbegin(); m != it->second.rend(); ++m)
        if ((*m)->PingMono < staleBefore) {
          stale = *m;
          break;
        }
    if (stale) {
      TDateTime now = 0;
      std::chrono::nanoseconds mono{};
      Touch(now, mono);
      // the new key first (it can fail), then the entry moves without anything that can fail
      std::string name = sRechnerName;
      // operator[] may allocate, so it comes before anything is changed. If the stale entry
      // already has this name and handle, from and to are the same bucket, which must then be kept
      // even while empty.
      TEntries& to = FEntryIndex[TExactKey{sRechnerName, ApplHandle}];
      ReserveOneMore(to);
      if (const auto from = FEntryIndex.find(TNameHandle{stale->FRechnerName, stale->FApplHandle});
          from != FEntryIndex.end()) {
        EraseBySeq(from->second, stale);
        if (from->second.empty() && &from->second != &to) FEntryIndex.erase(from);
      }
      // swap cannot throw; the old name passes into name and is freed when it goes out of scope.
      stale->FRechnerName.swap(name);
      stale->FApplHandle = ApplHandle;
      InsertBySeq(to, stale);
      // The take-over counts as a new log-on: both times restart, while iAppCounter stays as it
      // was.
      stale->dtPingZeit = stale->dtAnmeldeZeit = now;
      stale->PingMono = mono;
      ++FModulGeneration;
      return true;
    }
    if (ownEntry) {
      // One more log-on of the same module by the same caller; MeldeModulAb counts it down again.
      ++ownEntry->iAppCounter;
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
    // Decided before anything changes, so that a new workstation also needs room in its own list.
    const bool newRechner = !FindRechner(sRechnerName, ApplHandle);
    if (!HasRoom(lLaufendeModule.size(), FCaps.LaufendeModule, FModuleFullReported, Where,
                 "laufende Module") ||
        (newRechner &&
         !HasRoom(lRechner.size(), FCaps.Rechner, FRechnerFullReported, Where, "Rechner")))
      return false;
    auto m = std::make_unique<TItemLaufendesModul>();
    m->FRechnerName = sRechnerName;
    m->FApplHandle = ApplHandle;
    m->FModul = iModul;
    m->FVersion = iVersion;
    m->iAppCounter = 1;
    Touch(m->dtPingZeit, m->PingMono);
    m->dtAnmeldeZeit = m->dtPingZeit;
    // Seq only rises, so appending at the back keeps both buckets sorted.
    m->Seq = ++FNextSeq;
    // room everywhere first, then the entry goes in without anything that can fail
    ReserveOneMore(lLaufendeModule);
    TEntries& byName = FEntryIndex[TExactKey{sRechnerName, ApplHandle}];
    ReserveOneMore(byName);
    TEntries& byModul = ModulBucket(iModul, iVersion);
    ReserveOneMore(byModul);
    byName.push_back(m.get());  // the newest entry: last in list order
    byModul.push_back(m.get());
    lLaufendeModule.push_back(std::move(m));
    ++FModulGeneration;
    // Room for the workstation was checked above, before the entry went in.
    if (newRechner) AddRechner(sRechnerName, ApplHandle);
    return true;
  });
}

bool TRechnerModulContainer::MeldeModulAb(const std::string& sRechnerName, int64_t ApplHandle,
                                          uint8_t iModul, uint8_t iVersion) {
  return RunNamed("TRechnerModulContainer.MeldeModulAb", [&] {
    const TEntries* own = EntriesOf(sRechnerName, ApplHandle);
    if (!own) return false;
    const auto it = std::find_if(own->begin(), own->end(), [&](const TItemLaufendesModul* m) {
      return m->Equal(iModul, iVersion);
    });
    if (it == own->end()) return false;
    TItemLaufendesModul* entry = *it;
    // The entry goes only when its last log-on is undone; pointer identity makes EraseEntries
    // remove exactly this one.
    if (--entry->iAppCounter <= 0)
      EraseEntries([entry](const TItemLaufendesModul& m) { return &m == entry; });
    return true;
  });
}

bool TRechnerModulContainer::GetListeRechner(std::string& sListeRechner) {
  // Cleared outside RunNamed, so a failure leaves an empty list rather than a part of the old one.
  sListeRechner.clear();
  return RunNamed("TRechnerModulContainer.GetListeRechner", [&] {
    for (const auto& r : lRechner) {
      // FBeforeListLine, when set, is called before every line.
      if (FBeforeListLine) FBeforeListLine();
      AppendRechnerListLine(sListeRechner, r->FRechnerName, r->FApplHandle);
    }
    return true;
  });
}

bool TRechnerModulContainer::GetListeModuleByRechnerName(const std::string& sRechnerName,
                                                         int64_t ApplHandle,
                                                         std::string& sListeModule) {
  sListeModule.clear();
  return RunNamed("TRechnerModulContainer.GetListeModuleByRechnerName", [&] {
    // In Seq order, oldest entry first; an unknown workstation gives an empty list and still true.
    if (const TEntries* own = EntriesOf(sRechnerName, ApplHandle))
      for (const TItemLaufendesModul* m : *own)
        AppendRunningModulRecord(sListeModule, {m->FModul, m->dtAnmeldeZeit,
                                                RemainingTimeOut(m->PingMono), m->FVersion});
    return true;
  });
}

bool TRechnerModulContainer::GetDataFromModul(const std::string& sModulName, uint8_t iVersion,
                                              int32_t& iAnzahlVerwendet, std::string& sListeRechner,
                                              std::string& sListeAnmeldeZeiten) {
  // Outputs are reset even when the name is empty and false is returned.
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
    const auto it = FModulIndex.find(static_cast<uint16_t>(iModul << 8 | iVersion));
    // A module and version nobody runs is a success with count 0 and empty lists.
    if (it == FModulIndex.end()) return true;
    for (const TItemLaufendesModul* m : it->second) {
      if (FBeforeListLine) FBeforeListLine();
      ++iAnzahlVerwendet;
      AppendRechnerListLine(sListeRechner, m->FRechnerName, m->FApplHandle);
      AppendDateTime(sListeAnmeldeZeiten, m->dtAnmeldeZeit);
    }
    return true;
  });
}

// Not under RunNamed itself; only the module list part is. An unknown workstation leaves every
// output zeroed or empty and returns false.
bool TRechnerModulContainer::GetDataFromRechner(const std::string& sRechnerName, int64_t ApplHandle,
                                                TDateTime& dtAnmeldeZeit, TDateTime& dtTimeOut,
                                                std::string& sListeModule) {
  dtAnmeldeZeit = 0;
  dtTimeOut = 0;
  sListeModule.clear();
  const TRechnerItem* r = FindRechner(sRechnerName, ApplHandle);
  if (!r) return false;
  dtAnmeldeZeit = r->dtAnmeldeZeit;
  dtTimeOut = RemainingTimeOut(r->PingMono);
  return GetListeModuleByRechnerName(sRechnerName, ApplHandle, sListeModule);
}

// Removes workstations whose last ping is older than the timeout and that have no running entries
// left; one with entries stays however old. The index entry is erased inside the predicate, while
// the item still lives. Returns how many went.
int TRechnerModulContainer::RemoveTimedOutRechner() {
  // what can fail comes first: the pass below fails nowhere
  const auto staleBefore = FClock.Monotonic() - FTimeOut;
  int removed = 0;
  // one pass: each workstation looks its entries up by name and handle
  std::erase_if(lRechner, [&](const std::unique_ptr<TRechnerItem>& r) {
    if (r->PingMono >= staleBefore || EntriesOf(r->FRechnerName, r->FApplHandle)) return false;
    FRechnerIndex.erase(TNameHandle{r->FRechnerName, r->FApplHandle});
    ++removed;
    return true;
  });
  if (removed) ++FRechnerGeneration;
  return removed;
}
