/*
 * Keeps a byte count per open connection and sums over all of them: reply bytes queued but not yet
 * sent, system bytes, and request bytes. Queued bytes are kept as parts in queue order. A shared
 * payload queued on several connections is counted once in FSharedBytes, through a user count.
 * Each call for an id that was not opened, or was already closed, is ignored.
 */
#include "service/ConnectionBudget.h"

#include <algorithm>
#include <utility>

void TConnectionBudget::Open(TId Id) {
  // try_emplace leaves an existing entry as it is, so a second Open does not reset its counts.
  FConnections.try_emplace(Id);
}

void TConnectionBudget::Close(TId Id) {
  const auto it = FConnections.find(Id);
  if (it == FConnections.end()) return;
  for (const TPart& part : it->second.Parts)
    Release(part, true);
  FRequestBytes -= it->second.Requests;
  FSystemBytes -= it->second.System;
  FConnections.erase(it);
}

// Own bytes are taken off piecewise by Waiting, so here only the unsent rest is subtracted, and
// only when a whole connection closes. A shared payload leaves FSharedBytes only when its last
// user releases it.
void TConnectionBudget::Release(const TPart& Part, bool Whole) {
  if (!Part.Shared) {
    if (Whole) FOwnBytes -= Part.Left;
    return;
  }
  const auto use = FShared.find(Part.Shared);
  if (use == FShared.end() || --use->second.Users > 0) return;
  FSharedBytes -= use->second.Bytes;
  FShared.erase(use);
}

void TConnectionBudget::Queue(TId Id, int64_t Bytes, TShared Shared) {
  const auto it = FConnections.find(Id);
  // A count of 0 or less is ignored, so no empty part is queued.
  if (it == FConnections.end() || Bytes <= 0) return;
  TConnection& c = it->second;
  if (Shared) {
    TSharedUse& use = FShared[Shared];
    // Only the first user adds the payload's bytes. For example, a 200-byte shared reply queued on
    // three connections adds 200 to FSharedBytes but 200 to each connection's Waiting.
    if (use.Users++ == 0) {
      use.Bytes = Bytes;
      FSharedBytes += Bytes;
    }
  } else {
    FOwnBytes += Bytes;
  }
  c.Waiting += Bytes;
  // own bytes behind own bytes are one part: a pipeline of small replies keeps few parts, not a
  // part (of the size of a small reply) for each
  if (!Shared && !c.Parts.empty() && !c.Parts.back().Shared) {
    c.Parts.back().Left += Bytes;
    return;
  }
  c.Parts.push_back({Bytes, Shared});
}

void TConnectionBudget::Waiting(TId Id, int64_t Waiting) {
  const auto it = FConnections.find(Id);
  if (it == FConnections.end()) return;
  TConnection& c = it->second;
  // Example: Waiting 300 in parts own 100 then shared 200, and the caller reports 150 left. Then
  // gone is 150: the own part is used up and dropped, and the shared part keeps 150. A report at
  // or above Waiting changes nothing.
  int64_t gone = c.Waiting - std::max<int64_t>(Waiting, 0);
  while (gone > 0 && !c.Parts.empty()) {
    TPart& part = c.Parts.front();
    const int64_t take = std::min(gone, part.Left);
    part.Left -= take;
    c.Waiting -= take;
    gone -= take;
    if (!part.Shared) FOwnBytes -= take;
    // a shared payload stays in memory until its last byte has left
    if (part.Left == 0) {
      Release(part, false);
      c.Parts.pop_front();
    }
  }
}

void TConnectionBudget::SetRequestBytes(TId Id, int64_t Bytes) {
  const auto it = FConnections.find(Id);
  if (it == FConnections.end()) return;
  // Adding the difference keeps the total in step when a value is replaced; a negative value is
  // stored as given.
  FRequestBytes += Bytes - it->second.Requests;
  it->second.Requests = Bytes;
}

void TConnectionBudget::SetSystemBytes(TId Id, int64_t Bytes) {
  const auto it = FConnections.find(Id);
  if (it == FConnections.end()) return;
  Bytes = std::max<int64_t>(Bytes, 0);
  FSystemBytes += Bytes - it->second.System;
  it->second.System = Bytes;
}

int64_t TConnectionBudget::SystemBytes(TId Id) const {
  const auto it = FConnections.find(Id);
  return it == FConnections.end() ? 0 : it->second.System;
}

int64_t TConnectionBudget::RepliesWaiting(TId Id) const {
  const auto it = FConnections.find(Id);
  return it == FConnections.end() ? 0 : it->second.Waiting + it->second.System;
}

int64_t TConnectionBudget::Held(TId Id) const {
  const auto it = FConnections.find(Id);
  return it == FConnections.end() ? 0
                                  : it->second.Waiting + it->second.System + it->second.Requests;
}

std::vector<TConnectionBudget::TId> TConnectionBudget::ByHeld() const {
  std::vector<std::pair<int64_t, TId>> holders;
  for (const auto& [id, c] : FConnections)
    if (const int64_t held = c.Waiting + c.System + c.Requests; held > 0)
      holders.emplace_back(held, id);
  // Pairs compare by held first, so the largest holders come first; ties put the larger id first.
  // Connections holding nothing are left out.
  std::sort(holders.begin(), holders.end(), std::greater<>());
  std::vector<TId> ids;
  ids.reserve(holders.size());
  for (const auto& [held, id] : holders)
    ids.push_back(id);
  return ids;
}

std::size_t TConnectionBudget::Parts(TId Id) const {
  const auto it = FConnections.find(Id);
  return it == FConnections.end() ? 0 : it->second.Parts.size();
}
