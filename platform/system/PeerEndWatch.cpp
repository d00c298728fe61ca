#include "platform/system/PeerEndWatch.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

TPeerEndWatch::TPeerEndWatch(TCallback OnEnd)
    : FPoll(::epoll_create1(EPOLL_CLOEXEC)), FOnEnd(std::move(OnEnd)) {
  if (FPoll < 0) return;
  // The poll's own descriptor is readable while one of the sockets in it has an event.
  FNotifier = new QSocketNotifier(FPoll, QSocketNotifier::Read);
  QObject::connect(FNotifier, &QSocketNotifier::activated, FNotifier, [this] { Deliver(); });
}

TPeerEndWatch::~TPeerEndWatch() {
  delete FNotifier;
  if (FPoll >= 0) ::close(FPoll);
}

bool TPeerEndWatch::Add(intptr_t Descriptor, uint64_t Key) {
  if (FPoll < 0) return false;
  // Only the end of the peer's sending is asked for (errors and hang-ups are told anyway): bytes
  // that come are none of the watch's business. Told once, so that a socket whose end stays
  // does not wake the thread again and again.
  epoll_event e{};
  e.events = EPOLLRDHUP | EPOLLONESHOT;
  e.data.u64 = Key;
  const int fd = static_cast<int>(Descriptor);
  if (::epoll_ctl(FPoll, EPOLL_CTL_ADD, fd, &e) == 0) return true;
  // watched before and told: armed again
  return errno == EEXIST && ::epoll_ctl(FPoll, EPOLL_CTL_MOD, fd, &e) == 0;
}

void TPeerEndWatch::Remove(intptr_t Descriptor) {
  if (FPoll >= 0) ::epoll_ctl(FPoll, EPOLL_CTL_DEL, static_cast<int>(Descriptor), nullptr);
}

void TPeerEndWatch::Deliver() {
  epoll_event events[64];
  const int n = ::epoll_wait(FPoll, events, 64, 0);
  for (int i = 0; i < n; ++i) {
    const bool broken = (events[i].events & (EPOLLERR | EPOLLHUP)) != 0;
    // the callback may add and remove sockets: the events taken are handed over as they are
    if (FOnEnd) FOnEnd(events[i].data.u64, broken);
  }
}
