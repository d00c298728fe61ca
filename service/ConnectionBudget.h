#pragma once
// What the service's client connections hold in memory, and who goes when it is too much.
//
// A connection holds the bytes of replies it was given and has not sent yet, and the bytes of
// requests it received and has not answered yet. A reply payload that many replies share (a list
// built once for everyone who asks) is in memory once, however many connections hold it: the
// total counts it once, for as long as any connection still holds it. What one connection holds,
// from its own point of view, counts every reply in full. The bytes of replies that the system
// holds for a connection (handed to its socket, not yet acknowledged by the client) are the
// connection's own: the system keeps a copy for each.
//
// No Qt, no sockets: the socket server reports what it wrote, what left and what it buffers; the
// budget keeps the sums.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

class TConnectionBudget {
 public:
  using TId = uint64_t;
  // A shared payload, by the address of its bytes (the socket server's list buffer).
  using TShared = const void*;

  void Open(TId Id);
  // Forgets the connection and everything it held.
  void Close(TId Id);
  bool Has(TId Id) const { return FConnections.count(Id) != 0; }

  // Bytes of a reply handed to the connection's socket, behind everything before: Bytes of its
  // own, or Bytes of the shared payload Shared.
  void Queue(TId Id, int64_t Bytes, TShared Shared = nullptr);
  // The socket still holds Waiting bytes of replies: what left since is taken off, oldest first.
  void Waiting(TId Id, int64_t Waiting);
  // Bytes of requests the connection has received and not answered yet.
  void SetRequestBytes(TId Id, int64_t Bytes);
  // Bytes of replies the system holds for the connection, as it last said.
  void SetSystemBytes(TId Id, int64_t Bytes);
  int64_t SystemBytes(TId Id) const;
  // What the systems hold for all connections together, as they last said.
  int64_t SystemBytes() const { return FSystemBytes; }

  // Replies waiting on the connection (its own and its socket's, and the system's) and its request
  // bytes.
  int64_t RepliesWaiting(TId Id) const;
  int64_t Held(TId Id) const;
  // What all connections hold in memory: own reply bytes, each shared payload once, the system's
  // reply bytes, requests.
  int64_t Total() const { return FOwnBytes + FSharedBytes + FSystemBytes + FRequestBytes; }
  int64_t RequestBytes() const { return FRequestBytes; }
  // Whether the total is within Budget: up to it and at it, not one byte above.
  bool Within(int64_t Budget) const { return Total() <= Budget; }

  // The connections by what they hold, most first (those holding nothing left out).
  std::vector<TId> ByHeld() const;
  // Parts the budget keeps for the connection's waiting replies (its own bookkeeping).
  std::size_t Parts(TId Id) const;

 private:
  struct TPart {
    int64_t Left;
    TShared Shared;
  };
  struct TConnection {
    std::deque<TPart> Parts;  // oldest first; no two own parts side by side
    int64_t Waiting = 0;      // sum of Parts' Left
    int64_t System = 0;
    int64_t Requests = 0;
  };
  struct TSharedUse {
    int64_t Bytes = 0;
    int Users = 0;  // parts that hold it
  };

  void Release(const TPart& Part, bool Whole);

  std::unordered_map<TId, TConnection> FConnections;
  std::unordered_map<TShared, TSharedUse> FShared;
  int64_t FOwnBytes = 0;
  int64_t FSharedBytes = 0;
  int64_t FSystemBytes = 0;
  int64_t FRequestBytes = 0;
};
