/*
 * Reads RLIMIT_NOFILE with getrlimit. RaiseOpenFileLimit lifts the soft limit to the hard one and
 * reports any failure as text, while OpenFileSoftLimit reports the soft limit with a cap.
 */
#include "platform/system/OpenFileLimit.h"

#include <sys/resource.h>

#include <cerrno>

#include "platform/sink/SystemErrorText.h"

std::string RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return std::string("getrlimit(RLIMIT_NOFILE): ") + SystemErrorText(errno);
  if (limit.rlim_cur == limit.rlim_max) return {};
  const rlim_t soft = limit.rlim_cur;
  // Only the soft value changes: for example, 1024 becomes the hard 524288. The old value is kept
  // in soft for the error text.
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
    return "setrlimit(RLIMIT_NOFILE, " + std::to_string(soft) + " -> " +
           std::to_string(limit.rlim_max) + "): " + SystemErrorText(errno);
  return {};
}

int64_t OpenFileSoftLimit() {
  rlimit limit{};
  // 2^30 stands for unlimited, and any larger soft limit is reported as this cap.
  constexpr int64_t kUnlimited = int64_t{1} << 30;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  return limit.rlim_cur > static_cast<rlim_t>(kUnlimited) ? kUnlimited
                                                          : static_cast<int64_t>(limit.rlim_cur);
}
