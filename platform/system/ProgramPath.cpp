#include "platform/system/ProgramPath.h"

#include <unistd.h>

#include <vector>

std::string ProgramFilePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string ProgramDirectory() {
  std::string p = ProgramFilePath();
  auto pos = p.rfind('/');
  if (pos == std::string::npos) return {};
  return p.substr(0, pos + 1);
}
