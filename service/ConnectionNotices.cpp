#include "service/ConnectionNotices.h"

void TConnectionNotices::Note(TTime Now, const std::string& Where, const std::string& Peer,
                              const std::string& Kind, const std::string& Text) {
  const std::pair<std::string, std::string> key{Peer, Kind};
  if (const auto it = FKinds.find(key); it != FKinds.end()) {
    ++it->second.More;
    return;
  }
  // Past the cap, and for as long as the others of that kind keep coming, a new address is
  // counted with them: a flood of addresses writes a line a minute, not one an address.
  if (const auto others = FOthers.find(Kind); others != FOthers.end() || FKinds.size() >= FCap) {
    TKind& k = others != FOthers.end() ? others->second : FOthers[Kind];
    if (k.More++ == 0 && others == FOthers.end()) {
      k.Where = Where;
      k.Since = Now;
    }
    return;
  }
  TKind& k = FKinds[key];
  k.Where = Where;
  k.Since = Now;
  FWrite(Where + ": " + Text);
}

void TConnectionNotices::Write(const std::pair<std::string, std::string>& Key, int64_t More) {
  FWrite(FKinds.at(Key).Where + ": " + std::to_string(More) +
         " weitere Meldungen dieser Art für Verbindungen von " + Key.first + " seit der letzten (" +
         Key.second + ")");
}

void TConnectionNotices::WriteOthers(const std::string& Kind) {
  const TKind& k = FOthers.at(Kind);
  FWrite(k.Where + ": " + std::to_string(k.More) +
         " Meldungen dieser Art für Verbindungen von weiteren Adressen (" + Kind + ")");
}

void TConnectionNotices::Flush() {
  for (const auto& [key, kind] : FKinds)
    if (kind.More > 0) Write(key, kind.More);
  for (const auto& [kind, others] : FOthers)
    if (others.More > 0) WriteOthers(kind);
  FKinds.clear();
  FOthers.clear();
}

void TConnectionNotices::SumUp(TTime Now) {
  for (auto it = FKinds.begin(); it != FKinds.end();) {
    TKind& k = it->second;
    if (Now - k.Since < Period) {
      ++it;
      continue;
    }
    if (k.More == 0) {  // a quiet minute: the next one is written at once again
      it = FKinds.erase(it);
      continue;
    }
    Write(it->first, k.More);
    k.More = 0;
    k.Since = Now;
    ++it;
  }
  for (auto it = FOthers.begin(); it != FOthers.end();) {
    TKind& k = it->second;
    if (Now - k.Since < Period) {
      ++it;
      continue;
    }
    if (k.More == 0) {  // the flood is over: addresses are remembered again
      it = FOthers.erase(it);
      continue;
    }
    WriteOthers(it->first);
    k.More = 0;
    k.Since = Now;
    ++it;
  }
}
