#include "service/ConnectionNotices.h"

void TConnectionNotices::Note(TTime Now, const std::string& Where, const std::string& Peer,
                              const std::string& Kind, const std::string& Text) {
  const auto [it, first] = FKinds.try_emplace({Peer, Kind});
  if (!first) {
    ++it->second.More;
    return;
  }
  it->second.Where = Where;
  it->second.Since = Now;
  FWrite(Where + ": " + Text);
}

void TConnectionNotices::Write(const std::pair<std::string, std::string>& Key, int64_t More) {
  FWrite(FKinds.at(Key).Where + ": " + std::to_string(More) +
         " weitere Meldungen dieser Art für Verbindungen von " + Key.first + " seit der letzten (" +
         Key.second + ")");
}

void TConnectionNotices::Flush() {
  for (const auto& [key, kind] : FKinds)
    if (kind.More > 0) Write(key, kind.More);
  FKinds.clear();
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
}
