#pragma once
// Log lines about connections that one peer address can call up again and again (a connection
// refused, one let go for not reading, for a request that does not come, for a broken frame): the
// first of a kind from an address is written at once; the ones after it are counted and summed up
// in one line a minute later, so that a flood from one address does not push the log's history
// out. After a minute without one, the next is written at once again.
//
// The addresses remembered are capped: a flood from more addresses than that (an IPv6 network
// gives a client as many as it likes) neither grows the service nor writes a line per address.
// Beyond the cap, and from then on while such lines keep coming, the lines of a kind from all
// other addresses are counted together and summed up in one line a minute.
//
// No Qt, no clock of its own: the caller says what time it is.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

class TConnectionNotices {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::seconds Period{60};
  // Addresses and kinds remembered at most: some 200 bytes each, and a line each a minute.
  static constexpr std::size_t MaxRemembered = 2048;

  // Write: where the lines go (the service log).
  explicit TConnectionNotices(std::function<void(const std::string&)> Write,
                              std::size_t Cap = MaxRemembered)
      : FWrite(std::move(Write)), FCap(Cap) {}

  // A line Where + ": " + Text about a connection from Peer; Kind names what happened, in the
  // words the summary uses ("zu viele Verbindungen von einer Adresse").
  void Note(TTime Now, const std::string& Where, const std::string& Peer, const std::string& Kind,
            const std::string& Text);
  // Writes the summaries whose minute is over: Where + ": <n> weitere Meldungen dieser Art für
  // Verbindungen von <peer> seit der letzten (<kind>)", and for the addresses beyond the cap
  // Where + ": <n> Meldungen dieser Art für Verbindungen von weiteren Adressen (<kind>)".
  void SumUp(TTime Now);
  // Writes the summaries of everything counted, whatever time it is (the service stops), and
  // forgets every kind.
  void Flush();
  // Whether anything waits to be summed up or may still be counted.
  bool Empty() const { return FKinds.empty() && FOthers.empty(); }
  // Addresses and kinds remembered now.
  std::size_t Remembered() const { return FKinds.size(); }

 private:
  void Write(const std::pair<std::string, std::string>& Key, int64_t More);
  void WriteOthers(const std::string& Kind);

  struct TKind {
    std::string Where;
    TTime Since;
    int64_t More = 0;  // since the last line
  };
  std::function<void(const std::string&)> FWrite;
  std::size_t FCap;
  std::map<std::pair<std::string, std::string>, TKind> FKinds;  // by peer and kind
  // By kind: the lines of addresses not remembered, counted since the last summary.
  std::map<std::string, TKind> FOthers;
};
