#pragma once
// Every time-out and interval of the client side in one place. The shipped library uses the
// defaults; in-process tests pass small values so that they do not wait seconds.

#include <cstdint>

struct TClientTimings {
  int32_t iReplyMs = 10000;   // a request's wait for its reply
  int32_t iConnectMs = 3000;  // the keeper's wait for a connection
  int32_t iProbeMs = 5000;    // the host probe's wait for a connection
  int32_t iPingMs = 14000;    // keeper: ping interval while connected
  int32_t iRetryMs = 2000;    // keeper: reconnect interval while disconnected
};

// The keeper's first tick after a connect attempt follows this soon.
inline constexpr int32_t KeeperKickMs = 10;
