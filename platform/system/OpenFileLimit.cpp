#include "platform/system/OpenFileLimit.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

std::string RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return std::string("getrlimit(RLIMIT_NOFILE): ") + std::strerror(errno);
  if (limit.rlim_cur == limit.rlim_max) return {};
  const rlim_t soft = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
    return "setrlimit(RLIMIT_NOFILE, " + std::to_string(soft) + " -> " +
           std::to_string(limit.rlim_max) + "): " + std::strerror(errno);
  return {};
}
