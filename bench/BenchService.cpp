/*
 * Starts a benchmark's service process and opens loopback TCP connections to it. BenchStartService
 * takes a port from BenchFreePort, forks and execs the program with JUX_ADMIN_PORT set to it, then
 * polls with BenchConnect until the child accepts. When the child exits first, it tries again on a
 * fresh port, up to five times.
 */
#include "bench/BenchService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

// Binding port 0 makes the system choose a free port, and getsockname reads it back. Closing the
// socket releases the port, so it is free only at that moment, which is why BenchStartService
// retries.
int BenchFreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

int BenchConnect(int Port, const char* From, bool Blocking, int ReceiveBuffer, int SegmentSize) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (ReceiveBuffer > 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ReceiveBuffer, sizeof ReceiveBuffer);
  if (SegmentSize > 0) ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &SegmentSize, sizeof SegmentSize);
  if (From) {
    // the port is chosen by connect, not by bind: binding port 0 searches all ports in use
    int one = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, From, &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return -1;
    }
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (!Blocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(Port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A non-blocking connect answers EINPROGRESS while the handshake is still under way; that
  // descriptor is returned as a success.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<TBenchService> BenchStartService(const std::string& Program,
                                               const std::vector<std::string>& Env, long NoFile,
                                               const std::function<void()>& BeforeAttempt) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (BeforeAttempt) BeforeAttempt();
    TBenchService s;
    s.Port = BenchFreePort();
    std::vector<std::string> env = {"JUX_ADMIN_PORT=" + std::to_string(s.Port)};
    env.insert(env.end(), Env.begin(), Env.end());
    s.Pid = ::fork();
    // In the child, putenv keeps pointers into env, whose strings stay alive until execl replaces
    // the process image.
    if (s.Pid == 0) {
      if (NoFile > 0) {
        rlimit l{static_cast<rlim_t>(NoFile), static_cast<rlim_t>(NoFile)};
        ::setrlimit(RLIMIT_NOFILE, &l);
      }
      for (const std::string& e : env)
        ::putenv(const_cast<char*>(e.c_str()));
      // Only standard output is silenced; standard error still reaches the terminal. Exit code 127
      // marks a failed execl.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(Program.c_str(), Program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // 200 probes 50 ms apart give the child about 10 s to start listening.
    for (int i = 0; i < 200; ++i) {
      if (const int fd = BenchConnect(s.Port); fd >= 0) {
        ::close(fd);
        return s;
      }
      // A child that has already exited is taken to have found its port in use, so the loop leaves
      // early and the next attempt picks a new port.
      if (::waitpid(s.Pid, nullptr, WNOHANG) == s.Pid) break;  // taken port: another one
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(s.Pid, SIGKILL);
    ::waitpid(s.Pid, nullptr, 0);
  }
  return std::nullopt;
}
