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

bool SetTcpKeepAliveTimes(intptr_t Descriptor, const TKeepAliveTimes& Times) {
  const int fd = static_cast<int>(Descriptor);
  const int giveUpMs = (Times.IdleSeconds + Times.IntervalSeconds * Times.Count) * 1000;
  // all four are tried, so one refusal does not keep the others from taking effect
  const bool idle = SetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, Times.IdleSeconds);
  const bool interval = SetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, Times.IntervalSeconds);
  const bool count = SetInt(fd, IPPROTO_TCP, TCP_KEEPCNT, Times.Count);
  const bool user = SetInt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, giveUpMs);
  return idle && interval && count && user;
}

bool SetSocketBufferSizes(intptr_t Descriptor, int SendBytes, int ReceiveBytes) {
  const int fd = static_cast<int>(Descriptor);
  const bool send = SetInt(fd, SOL_SOCKET, SO_SNDBUF, SendBytes);
  const bool receive = SetInt(fd, SOL_SOCKET, SO_RCVBUF, ReceiveBytes);
  return send && receive;
}

bool ResetOnClose(intptr_t Descriptor) {
  const linger now{1, 0};
  return ::setsockopt(static_cast<int>(Descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now) == 0;
}

bool PeerEndedSending(intptr_t Descriptor) {
  char byte = 0;
  return ::recv(static_cast<int>(Descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool EndSending(intptr_t Descriptor) {
  return ::shutdown(static_cast<int>(Descriptor), SHUT_WR) == 0;
}

int64_t UnacknowledgedBytes(intptr_t Descriptor) {
  int bytes = 0;
  return ::ioctl(static_cast<int>(Descriptor), SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

int64_t SendWithoutWaiting(intptr_t Descriptor, const char* Data, int64_t Size) {
  if (Size <= 0) return 0;
  const ssize_t n = ::send(static_cast<int>(Descriptor), Data, static_cast<std::size_t>(Size),
                           MSG_DONTWAIT | MSG_NOSIGNAL);
  return n > 0 ? n : 0;
}
