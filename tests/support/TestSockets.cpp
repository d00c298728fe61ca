#include "tests/support/TestSockets.h"

#include <linux/filter.h>
#include <sys/socket.h>

namespace testkit {

bool DropEverythingComingTo(int Fd) {
  // one instruction: take nothing of the packet
  sock_filter dropAll[] = {{BPF_RET | BPF_K, 0, 0, 0}};
  sock_fprog program{1, dropAll};
  return ::setsockopt(Fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

}  // namespace testkit
