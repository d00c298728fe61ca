// Preloaded into a service by service_log_kill_bench --sync-ms N: every fsync and fdatasync takes
// $JUX_BENCH_SYNC_MS milliseconds longer, as on a disk busy with the writes of other programs.

#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace {

void Delay() {
  static const long ms = [] {
    const char* value = std::getenv("JUX_BENCH_SYNC_MS");
    return value ? std::atol(value) : 0L;
  }();
  if (ms <= 0) return;
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0) {
  }
}

template <typename F>
F Next(const char* Name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, Name));
}

}  // namespace

extern "C" int fsync(int Fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  Delay();
  return real(Fd);
}

extern "C" int fdatasync(int Fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  Delay();
  return real(Fd);
}
