#pragma once
// Log lines about connections that one peer address can call up again and again (a connection
// refused, one let go for not reading, for a request that does not come, for a broken frame): the
// first of a kind from an address is written at once; the ones after it are counted and summed up
// in one line a minute later, so that a flood from one address does not push the log's history
// out. After a minute without one, the next is written at once again.
//
// No Qt, no clock of its own: the caller says what time it is.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

class TConnectionNotices {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::seconds Period{60};

  // Write: where the lines go (the service log).
  explicit TConnectionNotices(std::function<void(const std::string&)> Write)
      : FWrite(std::move(Write)) {}

  // A line Where + ": " + Text about a connection from Peer; Kind names what happened, in the
  // words the summary uses ("zu viele Verbindungen von einer Adresse").
  void Note(TTime Now, const std::string& Where, const std::string& Peer, const std::string& Kind,
            const std::string& Text);
  // Writes the summaries whose minute is over: Where + ": <n> weitere Meldungen dieser Art für
  // Verbindungen von <peer> seit der letzten (<kind>)".
  void SumUp(TTime Now);
  // Writes the summaries of everything counted, whatever time it is (the service stops), and
  // forgets every kind.
  void Flush();
  // Whether anything waits to be summed up or may still be counted.
  bool Empty() const { return FKinds.empty(); }

 private:
  void Write(const std::pair<std::string, std::string>& Key, int64_t More);

  struct TKind {
    std::string Where;
    TTime Since;
    int64_t More = 0;  // since the last line
  };
  std::function<void(const std::string&)> FWrite;
  std::map<std::pair<std::string, std::string>, TKind> FKinds;  // by peer and kind
};
