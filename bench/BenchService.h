#pragma once
// The service process of the benchmarks that start a juxAdmin of their own, and their loopback
// connections to it.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A loopback port free at the moment of asking.
int BenchFreePort();

// A TCP connection to Port on the loopback address, without Nagle's delay; From: the local
// address to connect from (any of 127/8), none for the system's choice; a connection that is not
// blocking may still be under way; ReceiveBuffer and SegmentSize, when not 0, are set before it
// connects (a segment size as on a LAN, 1448, where loopback would take 64 KB). -1 when it failed.
int BenchConnect(int Port, const char* From = nullptr, bool Blocking = true, int ReceiveBuffer = 0,
                 int SegmentSize = 0);

struct TBenchService {
  pid_t Pid = 0;
  int Port = 0;
};

// Starts Program (its standard output to /dev/null) with Env and JUX_ADMIN_PORT on a free port,
// and waits until it takes a connection (10 s at most); on another port while the one tried was
// taken (at most 5 tries). NoFile: its descriptor limit, 0 for ours; BeforeAttempt runs before
// each try.
std::optional<TBenchService> BenchStartService(const std::string& Program,
                                               const std::vector<std::string>& Env, long NoFile = 0,
                                               const std::function<void()>& BeforeAttempt = {});
