/*
 * Finds the program file through /proc/self/exe and a module's file through the dynamic linker's
 * link map. The directory helpers cut either path after its last '/'.
 */
#include "platform/system/ProgramPath.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string ProgramFilePath() {
  std::vector<char> buf(4096);
  for (;;) {
    // readlink neither ends the text with a null nor reports truncation, so a result that fills
    // the buffer may be cut. The buffer doubles (4096, 8192, ...) until the result is shorter than
    // it.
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
  // The slash stays: "/usr/bin/app" gives "/usr/bin/".
  return p.substr(0, pos + 1);
}

std::string ModuleFilePath(const void* Address) {
  if (!Address) return {};
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(Address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map)
    return {};
  // The program's own entry has no name (dladdr would give argv[0], which may be relative).
  if (!map->l_name || map->l_name[0] == '\0') return ProgramFilePath();
  // The link map's name may contain symbolic links. realpath's result is malloc'd and freed after
  // the copy.
  char* real = realpath(map->l_name, nullptr);
  if (!real) return {};
  std::string path(real);
  std::free(real);
  return path;
}

std::string ModuleDirectory(const void* Address) {
  const std::string p = ModuleFilePath(Address);
  const auto pos = p.rfind('/');
  if (pos == std::string::npos) return {};
  return p.substr(0, pos + 1);
}
