/*
 * Serves one socket descriptor without blocking: Receive and Send each make one recv or send call.
 * Readiness comes from two QSocketNotifier objects, made on the first request to watch. A Close
 * from inside a callback is seen through FInCallback, so DropNotifiers defers deleting the
 * notifier that is still emitting. Once FFd is -1, every other method does nothing.
 */
#include "platform/system/TcpConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

#include "platform/system/TcpSockets.h"

TTcpConnection::TTcpConnection(intptr_t Descriptor) : FFd(Descriptor) {
  // In non-blocking mode, recv and send return EAGAIN instead of waiting. Close-on-exec keeps
  // started programs from inheriting the connection.
  const int fd = static_cast<int>(FFd);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

TTcpConnection::~TTcpConnection() {
  Close(false);
}

QSocketNotifier* TTcpConnection::MakeNotifier(int Type) {
  auto* notifier = new QSocketNotifier(FFd, static_cast<QSocketNotifier::Type>(Type));
  const bool read = Type == QSocketNotifier::Read;
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, read] {
    // Counts nested activations, so that DropNotifiers knows a notifier is inside its own signal.
    ++FInCallback;
    const std::function<void()>& callback = read ? FOnReadable : FOnWritable;
    if (callback) callback();
    --FInCallback;
  });
  return notifier;
}

void TTcpConnection::DropNotifiers() {
  for (QSocketNotifier** n : {&FRead, &FWrite}) {
    if (!*n) continue;
    (*n)->setEnabled(false);
    // Deleting a notifier during its own signal would free the sender in mid-emission. Instead it
    // is disconnected and deleted once control is back in the event loop.
    if (FInCallback > 0) {
      (*n)->disconnect();
      (*n)->deleteLater();
    } else {
      delete *n;
    }
    *n = nullptr;
  }
}

std::string TTcpConnection::PeerAddress() const {
  if (FFd < 0) return {};
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  if (::getpeername(static_cast<int>(FFd), reinterpret_cast<sockaddr*>(&a), &n) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    return ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) ? text : "";
  }
  if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
      return ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text) ? text : "";
    return ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) ? text : "";
  }
  return {};
}

void TTcpConnection::WatchReadable(bool On) {
  // Switching off a watch that was never made does nothing, rather than making a notifier just to
  // disable it.
  if (FFd < 0 || (!FRead && !On)) return;
  if (!FRead) FRead = MakeNotifier(QSocketNotifier::Read);
  if (FRead->isEnabled() != On) FRead->setEnabled(On);
}

void TTcpConnection::WatchWritable(bool On) {
  if (FFd < 0 || (!FWrite && !On)) return;
  if (!FWrite) FWrite = MakeNotifier(QSocketNotifier::Write);
  if (FWrite->isEnabled() != On) FWrite->setEnabled(On);
}

bool TTcpConnection::WatchingReadable() const {
  return FRead && FRead->isEnabled();
}

TTcpConnection::TReceived TTcpConnection::Receive(char* Buffer, int64_t Size) {
  TReceived r;
  if (FFd < 0 || Size <= 0) return r;
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(FFd), Buffer, static_cast<std::size_t>(Size), 0);
    if (n > 0) {
      r.Bytes = n;
    } else if (n == 0) {
      r.Ended = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      // On EAGAIN all fields stay zero, meaning there is nothing to read now. Any other error is
      // also kept in FError.
      r.Error = FError = errno;
    }
    return r;
  }
}

int64_t TTcpConnection::Send(const char* Data, int64_t Size) {
  if (FFd < 0) return -1;
  if (Size <= 0) return 0;
  for (;;) {
    // MSG_NOSIGNAL turns a write to a reset connection into EPIPE instead of SIGPIPE. A full send
    // buffer returns 0, so the caller waits for writability.
    const ssize_t n = ::send(static_cast<int>(FFd), Data, static_cast<std::size_t>(Size),
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    FError = errno;
    return -1;
  }
}

int64_t TTcpConnection::Unacknowledged() const {
  return FFd >= 0 ? UnacknowledgedBytes(FFd) : -1;
}

bool TTcpConnection::EndSending() {
  return FFd >= 0 && ::shutdown(static_cast<int>(FFd), SHUT_WR) == 0;
}

void TTcpConnection::Close(bool Reset) {
  if (FFd < 0) return;
  // The notifiers go before the descriptor is closed, since its number could then be reused.
  DropNotifiers();
  if (Reset) {
    // Lingering on with zero time makes close drop unsent data and send a reset.
    const linger now{1, 0};
    ::setsockopt(static_cast<int>(FFd), SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  ::close(static_cast<int>(FFd));
  FFd = -1;
}
