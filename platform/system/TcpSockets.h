#pragma once
// What the service needs of its connected TCP sockets beyond what Qt offers.

#include <cstdint>

// How soon a silent peer is probed and given up.
struct TKeepAliveTimes {
  int IdleSeconds;      // silence before the first probe
  int IntervalSeconds;  // between probes
  int Count;            // unanswered probes before the connection is dropped
};

// Sets the keep-alive times of the connected socket Descriptor (keep-alive itself is switched on
// by its owner), and lets unacknowledged data wait no longer than the probes would take, so a peer
// that vanished is noticed within that time whether or not replies were on their way. False when
// the system refused one of them.
bool SetTcpKeepAliveTimes(intptr_t Descriptor, const TKeepAliveTimes& Times);

// Fixes the system's send and receive buffers of the connected socket Descriptor at SendBytes and
// ReceiveBytes (the system doubles each for its own bookkeeping) instead of letting them grow with
// the connection, as they otherwise do, up to megabytes each. False when the system refused one.
bool SetSocketBufferSizes(intptr_t Descriptor, int SendBytes, int ReceiveBytes);

// Makes the close of the connected socket Descriptor reset the connection: what the socket still
// holds, sent or not, goes at once, instead of being left to the system to deliver. False when
// the system refused.
bool ResetOnClose(intptr_t Descriptor);

// Whether the peer has ended its sending (half-closed or closed) and nothing it sent is left
// unread on the socket. Looks without taking anything.
bool PeerEndedSending(intptr_t Descriptor);

// Ends the sending of the connected socket Descriptor (the peer reads the end once it has read
// everything sent before); reading goes on. False when the system refused.
bool EndSending(intptr_t Descriptor);

// Bytes sent on the socket Descriptor that the peer has not acknowledged yet, together with those
// not sent yet; -1 when the system does not say.
int64_t UnacknowledgedBytes(intptr_t Descriptor);

// Hands the system as much of Size bytes at Data as the connected socket Descriptor takes now,
// without waiting; the bytes taken (0 when none, also on an error, which the socket's owner
// meets on its next use of the socket).
int64_t SendWithoutWaiting(intptr_t Descriptor, const char* Data, int64_t Size);
