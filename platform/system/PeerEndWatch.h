#pragma once
// Tells when the peer of a connected TCP socket has ended its sending or the connection has
// broken, without reading the socket: what the peer sent before its end may still wait in the
// socket, unread, for as long as its owner likes. One watch serves many sockets on the event loop
// of the thread that made it (the system's event poll, itself watched by one socket notifier).
//
// Not thread-safe: everything runs in the thread that made it.

#include <cstdint>
#include <functional>

class QSocketNotifier;

class TPeerEndWatch {
 public:
  // Broken: the connection has failed (reset by the peer, given up by the system); else the peer
  // has ended its sending.
  using TCallback = std::function<void(uint64_t Key, bool Broken)>;

  explicit TPeerEndWatch(TCallback OnEnd);
  ~TPeerEndWatch();
  TPeerEndWatch(const TPeerEndWatch&) = delete;
  TPeerEndWatch& operator=(const TPeerEndWatch&) = delete;

  // Whether the system's event poll could be made; without it nothing is watched.
  bool Valid() const { return FPoll >= 0; }

  // Watches Descriptor under Key: its end is told once (then the descriptor is no longer watched
  // until it is added again). False when the system refused.
  bool Add(intptr_t Descriptor, uint64_t Key);
  // Stops watching Descriptor (before it is closed).
  void Remove(intptr_t Descriptor);

 private:
  void Deliver();

  int FPoll = -1;
  QSocketNotifier* FNotifier = nullptr;  // owned
  TCallback FOnEnd;
};
