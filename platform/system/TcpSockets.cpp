/*
 * Thin wrappers that tune and inspect a connected TCP socket on Linux through setsockopt,
 * getsockopt and ioctl, each narrowing the intptr_t descriptor to int. Setters return true only
 * when every option they touch was accepted; the queries return a count or milliseconds, or -1
 * when the kernel call fails. Nothing is kept between calls.
 */
#include "platform/system/TcpSockets.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

namespace {

// Every option here is an int passed by address; true only when setsockopt returns 0.
bool SetInt(int Fd, int Level, int Name, int Value) {
  return ::setsockopt(Fd, Level, Name, &Value, sizeof Value) == 0;
}

}  // namespace

bool SetTcpKeepAlive(intptr_t Descriptor, const TKeepAliveTimes& Times) {
  const int fd = static_cast<int>(Descriptor);
  // all are tried, so one refusal does not keep the others from taking effect
  const bool on = SetInt(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  const bool idle = SetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, Times.IdleSeconds);
  const bool interval = SetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, Times.IntervalSeconds);
  const bool count = SetInt(fd, IPPROTO_TCP, TCP_KEEPCNT, Times.Count);
  return on && idle && interval && count;
}

bool SetNoDelay(intptr_t Descriptor) {
  return SetInt(static_cast<int>(Descriptor), IPPROTO_TCP, TCP_NODELAY, 1);
}

bool SetSocketBufferSizes(intptr_t Descriptor, int SendBytes, int ReceiveBytes) {
  const int fd = static_cast<int>(Descriptor);
  // Both are tried before the results are combined, so a refused send size still lets the receive
  // size apply.
  const bool send = SetInt(fd, SOL_SOCKET, SO_SNDBUF, SendBytes);
  const bool receive = SetInt(fd, SOL_SOCKET, SO_RCVBUF, ReceiveBytes);
  return send && receive;
}

bool SetReceiveBufferSize(intptr_t Descriptor, int Bytes) {
  return SetInt(static_cast<int>(Descriptor), SOL_SOCKET, SO_RCVBUF, Bytes);
}

bool SetSendBufferSize(intptr_t Descriptor, int Bytes) {
  return SetInt(static_cast<int>(Descriptor), SOL_SOCKET, SO_SNDBUF, Bytes);
}

int64_t UnacknowledgedBytes(intptr_t Descriptor) {
  int bytes = 0;
  return ::ioctl(static_cast<int>(Descriptor), SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

int64_t UnreadBytes(intptr_t Descriptor) {
  int bytes = 0;
  return ::ioctl(static_cast<int>(Descriptor), SIOCINQ, &bytes) == 0 ? bytes : -1;
}

int64_t PeerSilentMs(intptr_t Descriptor) {
  tcp_info info{};
  socklen_t n = sizeof info;
  // The kernel may fill less of tcp_info than this build's struct holds; n is how much it filled,
  // and the field must lie wholly inside it, or its zero would read as a peer that just
  // acknowledged.
  if (::getsockopt(static_cast<int>(Descriptor), IPPROTO_TCP, TCP_INFO, &info, &n) != 0 ||
      n < offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv)
    return -1;
  return info.tcpi_last_ack_recv;
}
