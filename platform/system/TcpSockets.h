#pragma once
// What the service needs of its connected TCP sockets beyond what Qt offers.

#include <cstdint>

// How soon a silent peer is probed and given up.
struct TKeepAliveTimes {
  int IdleSeconds;      // silence before the first probe
  int IntervalSeconds;  // between probes
  int Count;            // unanswered probes before the connection is dropped
};

// Switches keep-alive on for the connected socket Descriptor with these times: a silent peer that
// answers none of the probes is given up by the system (the socket fails). Only while nothing is
// on its way: the system's own time-out for unacknowledged bytes is left alone, because it would
// also cut a peer that keeps answering but opens its window only now and then (a client reading
// slowly); a peer that vanished with bytes on their way is for the owner to notice
// (PeerSilentMs). False when the system refused one of them.
bool SetTcpKeepAlive(intptr_t Descriptor, const TKeepAliveTimes& Times);

// Sends small writes at once instead of holding them back until what went before is
// acknowledged (Nagle's delay). False when the system refused.
bool SetNoDelay(intptr_t Descriptor);

// Fixes the system's send and receive buffers of the connected socket Descriptor at SendBytes and
// ReceiveBytes (the system doubles each for its own bookkeeping) instead of letting them grow with
// the connection, as they otherwise do, up to megabytes each. False when the system refused one.
bool SetSocketBufferSizes(intptr_t Descriptor, int SendBytes, int ReceiveBytes);
// The same for the receive buffer alone; 0 gives the system's least. Set on a listening socket, it
// holds for the connections it accepts from their first segment on (the window the system offers
// in its answer to a connection's first segment is taken from it, and a receive buffer cut below
// a window offered already drops what comes until the peer's retransmissions fit).
bool SetReceiveBufferSize(intptr_t Descriptor, int Bytes);
// The same for the send buffer alone.
bool SetSendBufferSize(intptr_t Descriptor, int Bytes);

// Bytes sent on the socket Descriptor that the peer has not acknowledged yet, together with those
// not sent yet; -1 when the system does not say.
int64_t UnacknowledgedBytes(intptr_t Descriptor);

// Bytes that have come on the socket Descriptor and are not read yet; -1 when the system does not
// say.
int64_t UnreadBytes(intptr_t Descriptor);

// Milliseconds since the peer's system last acknowledged anything on the socket Descriptor (data,
// or a probe of its window); -1 when the system does not say. A peer that keeps answering, however
// slowly it reads, acknowledges the system's probes at least every two minutes.
int64_t PeerSilentMs(intptr_t Descriptor);
