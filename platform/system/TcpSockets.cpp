#include "platform/system/TcpSockets.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

bool SetInt(int Fd, int Level, int Name, int Value) {
  return ::setsockopt(Fd, Level, Name, &Value, sizeof Value) == 0;
}

}  // namespace

bool SetTcpKeepAlive(intptr_t Descriptor, const TKeepAliveTimes& Times) {
  const int fd = static_cast<int>(Descriptor);
  const int giveUpMs = (Times.IdleSeconds + Times.IntervalSeconds * Times.Count) * 1000;
  // all are tried, so one refusal does not keep the others from taking effect
  const bool on = SetInt(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  const bool idle = SetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, Times.IdleSeconds);
  const bool interval = SetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, Times.IntervalSeconds);
  const bool count = SetInt(fd, IPPROTO_TCP, TCP_KEEPCNT, Times.Count);
  const bool user = SetInt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, giveUpMs);
  return on && idle && interval && count && user;
}

bool SetNoDelay(intptr_t Descriptor) {
  return SetInt(static_cast<int>(Descriptor), IPPROTO_TCP, TCP_NODELAY, 1);
}

bool SetSocketBufferSizes(intptr_t Descriptor, int SendBytes, int ReceiveBytes) {
  const int fd = static_cast<int>(Descriptor);
  const bool send = SetInt(fd, SOL_SOCKET, SO_SNDBUF, SendBytes);
  const bool receive = SetInt(fd, SOL_SOCKET, SO_RCVBUF, ReceiveBytes);
  return send && receive;
}

int64_t UnacknowledgedBytes(intptr_t Descriptor) {
  int bytes = 0;
  return ::ioctl(static_cast<int>(Descriptor), SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}
