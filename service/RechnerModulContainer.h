#pragma once
// The register: the workstations that are logged on and the module instances that run on them.
// Kept only in memory. Staleness and remaining time-outs are measured on the monotonic clock, so
// a change of the wall clock neither expires nor revives an entry; the wall clock only gives the
// date-times that are shown and sent.
//
// The register holds no lock of its own: the service reaches it only under its register lock.
// Each operation catches its own failure, reports it under its own name
// ("TRechnerModulContainer.<operation>") and gives false (0); what it did before stays done.
//
// The lists keep their order (workstations by log-on, entries by creation); beside them the
// register is indexed by name and handle (workstations without regard to case, entries by the
// exact name) and the entries by module and version, so no request and no time-out check walks
// a whole list to find someone. The indexes hold no more than the lists: what a search in list
// order would find first is what they give first.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/core/JuxDateTime.h"
#include "protocol/wire/RegisterLists.h"
#include "protocol/wire/SocketDataObjGlob.h"

// One minute: an entry whose last sign of life is older than this is stale.
inline constexpr std::chrono::nanoseconds RechnerTimeOut = std::chrono::minutes(1);

// The longest workstation name the register takes, in bytes: a computer name is far shorter, and
// bytes, not characters, are what a list reply has to carry.
inline constexpr std::size_t RechnerNameMaxBytes = 255;

// --- caps: every list reply must fit ReplySizeCap, however full the register is ---
// Worst workstation line: name 255 + "@@" 2 + handle "-9223372036854775808" 20 = 277 bytes.
inline constexpr std::size_t RechnerHandleMaxChars = 20;
inline constexpr std::size_t RechnerListLineMaxBytes =
    RechnerNameMaxBytes + RechnerHandleSeparator.size() + RechnerHandleMaxChars;

// Lines with the CR LF between them: 277n + 2(n - 1).
constexpr std::size_t RechnerListMaxBytes(std::size_t n) {
  return n == 0 ? 0 : n * RechnerListLineMaxBytes + (n - 1) * RechnerLineBreak.size();
}
// The workstation list reply: int32 L1 + the list of all n workstations = 279n + 2.
constexpr std::size_t ListeRechnerReplyMaxBytes(std::size_t n) {
  return 4 + RechnerListMaxBytes(n);
}
// A module's data reply: 24 bytes of fixed fields + the list of its m entries + an 8-byte log-on
// time each = 287m + 22.
constexpr std::size_t DataFromModulReplyMaxBytes(std::size_t m) {
  return 24 + RechnerListMaxBytes(m) + 8 * m;
}
// A workstation's data reply: 20 bytes + an 18-byte record for each of its k entries.
constexpr std::size_t DataFromRechnerReplyMaxBytes(std::size_t k) {
  return 20 + k * RunningModulRecordSize;
}

// The most that every reply can carry: (16,777,216 - 2) / 279 = 60,133 workstations and
// (16,777,216 - 22) / 287 = 58,457 running entries (one module or one workstation may have them
// all; 20 + 18 * 58,457 bytes is far below the cap).
inline constexpr auto ReplyMaxBytes = static_cast<std::size_t>(ReplySizeCap);
inline constexpr std::size_t RechnerCap =
    (ReplyMaxBytes - 2) / (RechnerListLineMaxBytes + RechnerLineBreak.size());
inline constexpr std::size_t LaufendeModuleCap =
    (ReplyMaxBytes - 22) / (RechnerListLineMaxBytes + RechnerLineBreak.size() + 8);
static_assert(ListeRechnerReplyMaxBytes(RechnerCap) <= ReplyMaxBytes);
static_assert(ListeRechnerReplyMaxBytes(RechnerCap + 1) > ReplyMaxBytes);
static_assert(DataFromModulReplyMaxBytes(LaufendeModuleCap) <= ReplyMaxBytes);
static_assert(DataFromModulReplyMaxBytes(LaufendeModuleCap + 1) > ReplyMaxBytes);
static_assert(DataFromRechnerReplyMaxBytes(LaufendeModuleCap) <= ReplyMaxBytes);

// How much the register holds at most: workstations, running entries, bytes of a name. Only
// these defaults keep every reply within its cap; tests lower them, or raise them to see a reply
// that does not fit.
struct TRegisterCaps {
  std::size_t Rechner = RechnerCap;
  std::size_t LaufendeModule = LaufendeModuleCap;
  std::size_t NameBytes = RechnerNameMaxBytes;
};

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
  uint64_t Seq = 0;  // place in the list: entries are only appended, so it grows along the list
};

class TRechnerModulContainer {
 public:
  // TimeOut: after how long without a sign of life an entry is stale (one minute; tests and
  // sites may shorten it).
  explicit TRechnerModulContainer(const TJuxClock& Clock = SystemClock(),
                                  std::chrono::nanoseconds TimeOut = RechnerTimeOut,
                                  TRegisterCaps Caps = {});
  virtual ~TRechnerModulContainer();
  TRechnerModulContainer(const TRechnerModulContainer&) = delete;
  TRechnerModulContainer& operator=(const TRechnerModulContainer&) = delete;

  void clear();

  // The log-ons (AddRechner, CanStartModul with bDoStartAndRegister, DoStartAndRegister) refuse
  // a name that AcceptsName rejects, and a new workstation or entry beyond the caps.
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
  // time-out and running-module records; false (and zeros) when it is not registered. The
  // service's own routine: no name of its own, a failure is its caller's (the module records
  // stay the register's operation, reported under its name).
  bool GetDataFromRechner(const std::string& sRechnerName, int64_t ApplHandle,
                          TDateTime& dtAnmeldeZeit, TDateTime& dtTimeOut,
                          std::string& sListeModule);

  // The one-minute check: removes every stale workstation that runs no entry any more.
  // Returns how many were removed. The service's own routine: no name of its own, a failure is
  // its caller's, and nothing is removed then.
  int RemoveTimedOutRechner();

  // The time-out minus the age, never negative, never more than the time-out (in days).
  TDateTime RemainingTimeOut(std::chrono::nanoseconds PingMono) const;

  // Change counters of what the lists give: the first grows whenever the workstation list could
  // read differently (a workstation added or removed), the second whenever a module's data could
  // (an entry added, removed or taken over). A list made at one value is still right at the same
  // value; keep-alives change neither.
  uint64_t RechnerListGeneration() const { return FRechnerGeneration; }
  uint64_t ModulListGeneration() const { return FModulGeneration; }

  // Seam for tests: called before each line of the workstation list or of a module's data is
  // added; what it throws fails the list as a refused allocation would.
  void SetBeforeListLine(std::function<void()> Hook) { FBeforeListLine = std::move(Hook); }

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
  // A name and a handle; the name is a view of a text that lives as long as the index entry.
  struct TNameHandle {
    std::string_view Name;
    int64_t Handle = 0;
  };
  // Workstations: the same without regard to case.
  struct TNoCaseHash {
    std::size_t operator()(const TNameHandle& K) const noexcept;
  };
  struct TNoCaseEqual {
    bool operator()(const TNameHandle& A, const TNameHandle& B) const noexcept;
  };
  // Running entries: the same name byte for byte. The key owns its name, since entries change
  // hands; lookups go by view.
  struct TExactKey {
    std::string Name;
    int64_t Handle = 0;
  };
  struct TExactHash {
    using is_transparent = void;
    std::size_t operator()(const TExactKey& K) const noexcept;
    std::size_t operator()(const TNameHandle& K) const noexcept;
  };
  struct TExactEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& X, const B& Y) const noexcept {
      return X.Handle == Y.Handle && std::string_view(X.Name) == std::string_view(Y.Name);
    }
  };
  using TEntries = std::vector<TItemLaufendesModul*>;  // in list order (by Seq)

  TRechnerItem* FindRechner(const std::string& sRechnerName, int64_t ApplHandle) const;
  // The entries of a name (exact) and handle, in list order; null when there are none.
  const TEntries* EntriesOf(std::string_view sRechnerName, int64_t ApplHandle) const;
  // The bucket of a module and version, made when missing.
  TEntries& ModulBucket(uint8_t iModul, uint8_t iVersion);
  // Inserts into a bucket at its place by Seq; the bucket must have room (reserved), so this
  // cannot fail.
  static void InsertBySeq(TEntries& Bucket, TItemLaufendesModul* Entry) noexcept;
  static void EraseBySeq(TEntries& Bucket, const TItemLaufendesModul* Entry) noexcept;
  // Takes an entry out of both indexes (not out of the list).
  void Unindex(const TItemLaufendesModul* Entry) noexcept;
  // Deletes the entries for which Doomed holds from the list and both indexes.
  template <class F>
  void EraseEntries(F Doomed);
  void Touch(TDateTime& dtPingZeit, std::chrono::nanoseconds& PingMono) const;
  // Whether a name may enter the register: at most NameBytes, no CR, LF or NUL, and no "@@" in
  // the name followed by the separator. A line break inside a name would add a line of its own to
  // every workstation list (a workstation that never logged on), a NUL cuts the name short for a
  // C client. The administration program splits a list line at its FIRST "@@", so a name holding
  // "@@", or ending in "@", would come apart in the wrong place there.
  bool AcceptsName(std::string_view sRechnerName) const;
  // Whether a list of Count items may take one more. The first refusal of a spell of fullness
  // is reported under Where, so that the log says why the log-ons that follow fail.
  static bool HasRoom(std::size_t Count, std::size_t Cap, bool& FullReported, const char* Where,
                      const char* What);

  const TJuxClock& FClock;
  const std::chrono::nanoseconds FTimeOut;
  const TRegisterCaps FCaps;
  bool FRechnerFullReported = false;
  bool FModuleFullReported = false;
  std::vector<std::unique_ptr<TRechnerItem>> lRechner;
  std::vector<std::unique_ptr<TItemLaufendesModul>> lLaufendeModule;
  // Keys view the item's own name, which a workstation keeps for life.
  std::unordered_map<TNameHandle, TRechnerItem*, TNoCaseHash, TNoCaseEqual> FRechnerIndex;
  std::unordered_map<TExactKey, TEntries, TExactHash, TExactEqual> FEntryIndex;
  std::unordered_map<uint16_t, TEntries> FModulIndex;  // by module << 8 | version
  uint64_t FNextSeq = 0;
  uint64_t FRechnerGeneration = 0;
  uint64_t FModulGeneration = 0;
  std::function<void()> FBeforeListLine;
};
