#pragma once
// What the service needs of its connected TCP sockets beyond what Qt offers.

#include <cstdint>

// How soon a silent peer is probed and given up.
struct TKeepAliveTimes {
  int IdleSeconds;      // silence before the first probe
  int IntervalSeconds;  // between probes
  int Count;            // unanswered probes before the connection is dropped
};

// Switches keep-alive on for the connected socket Descriptor with these times, and lets
// unacknowledged data wait no longer than the probes would take, so a peer that vanished is
// noticed within that time whether or not replies were on their way. False when the system
// refused one of them.
bool SetTcpKeepAlive(intptr_t Descriptor, const TKeepAliveTimes& Times);

// Sends small writes at once instead of holding them back until what went before is
// acknowledged (Nagle's delay). False when the system refused.
bool SetNoDelay(intptr_t Descriptor);

// Fixes the system's send and receive buffers of the connected socket Descriptor at SendBytes and
// ReceiveBytes (the system doubles each for its own bookkeeping) instead of letting them grow with
// the connection, as they otherwise do, up to megabytes each. False when the system refused one.
bool SetSocketBufferSizes(intptr_t Descriptor, int SendBytes, int ReceiveBytes);

// Bytes sent on the socket Descriptor that the peer has not acknowledged yet, together with those
// not sent yet; -1 when the system does not say.
int64_t UnacknowledgedBytes(intptr_t Descriptor);
