#include "platform/system/SmbConf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace {

constexpr size_t kMaxBytes = 1 << 20;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b]))
    ++b;
  while (e > b && IsBlank(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

// Samba ignores case and all white space in section and parameter names.
std::string NormalName(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!IsBlank(c)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads up to kMaxBytes of a regular file; false when it cannot be read.
bool ReadHead(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    out.resize(kMaxBytes);
    size_t have = 0;
    while (have < kMaxBytes) {
      ssize_t n = ::read(fd, out.data() + have, kMaxBytes - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    out.resize(have);
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::string ReadSmbWorkgroup(const std::string& Path) {
  std::string text;
  if (!ReadHead(Path, text)) return {};

  std::string result = "WORKGROUP";
  bool global = true;  // lines before the first section count as global
  size_t pos = 0;
  while (pos < text.size()) {
    // One logical line: a line ending in "\" goes on in the next.
    std::string line;
    for (;;) {
      size_t nl = text.find('\n', pos);
      size_t end = nl == std::string::npos ? text.size() : nl;
      std::string part = text.substr(pos, end - pos);
      pos = nl == std::string::npos ? text.size() : nl + 1;
      while (!part.empty() && IsBlank(part.back()))
        part.pop_back();
      if (!part.empty() && part.back() == '\\' && pos < text.size()) {
        part.pop_back();
        line += part;
        continue;
      }
      line += part;
      break;
    }
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close == std::string::npos) continue;  // not a section line: ignored
      global = NormalName(line.substr(1, close - 1)) == "global";
      continue;
    }
    size_t eq = line.find('=');
    if (!global || eq == std::string::npos) continue;
    if (NormalName(line.substr(0, eq)) == "workgroup") result = Trim(line.substr(eq + 1));
  }
  return result;
}
