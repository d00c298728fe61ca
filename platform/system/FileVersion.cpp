#include "platform/system/FileVersion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr char kSectionName[] = ".jux_fileversion";  // 16 characters and the NUL
constexpr char kMagic[8] = {'J', 'U', 'X', 'F', 'V', 'E', 'R', '1'};
constexpr uint32_t kShtNobits = 8;
constexpr uint32_t kShnXindex = 0xffff;
constexpr uint32_t kShnLoreserve = 0xff00;
constexpr uint64_t kHeadersPerChunk = 64;

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

// Random access to an open file whose size is known; every read is checked against that size.
class TReader {
 public:
  TReader(int fd, uint64_t size) : FFd(fd), FSize(size) {}
  uint64_t Size() const { return FSize; }

  bool Fits(uint64_t offset, uint64_t length) const {
    return offset <= FSize && length <= FSize - offset;
  }

  bool Read(uint64_t offset, void* buf, size_t length) const {
    if (!Fits(offset, length)) return false;
    auto* p = static_cast<unsigned char*>(buf);
    while (length > 0) {
      ssize_t n = ::pread(FFd, p, length, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // the file shrank under us, or a read error
      p += n;
      offset += static_cast<uint64_t>(n);
      length -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int FFd;
  uint64_t FSize;
};

// Decodes integers in the file's byte order.
struct TDecoder {
  bool BigEndian = false;

  uint64_t Get(const unsigned char* p, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      int at = BigEndian ? i : bytes - 1 - i;
      v = (v << 8) | p[at];
    }
    return v;
  }
  uint16_t U16(const unsigned char* p) const { return static_cast<uint16_t>(Get(p, 2)); }
  uint32_t U32(const unsigned char* p) const { return static_cast<uint32_t>(Get(p, 4)); }
  uint64_t U64(const unsigned char* p) const { return Get(p, 8); }
};

// Field positions of the two ELF classes.
struct TLayout {
  bool Is64;
  size_t EhdrSize, ShOff, ShEntSize, ShNum, ShStrNdx;
  size_t ShdrSize, ShName, ShType, ShOffset, ShSize, ShLink;
};
constexpr TLayout kElf32{false, 52, 32, 46, 48, 50, 40, 0, 4, 16, 20, 24};
constexpr TLayout kElf64{true, 64, 40, 58, 60, 62, 64, 0, 4, 24, 32, 40};

struct TSection {
  uint32_t Name = 0;
  uint32_t Type = 0;
  uint64_t Offset = 0;
  uint64_t Size = 0;
  uint32_t Link = 0;
};

TSection DecodeSection(const unsigned char* p, const TLayout& l, const TDecoder& d) {
  TSection s;
  s.Name = d.U32(p + l.ShName);
  s.Type = d.U32(p + l.ShType);
  s.Offset = l.Is64 ? d.U64(p + l.ShOffset) : d.U32(p + l.ShOffset);
  s.Size = l.Is64 ? d.U64(p + l.ShSize) : d.U32(p + l.ShSize);
  s.Link = d.U32(p + l.ShLink);
  return s;
}

// Whether the NUL-terminated name at Name in the string table is kSectionName.
bool HasOurName(const TReader& r, const TSection& strtab, uint32_t name) {
  constexpr size_t len = sizeof(kSectionName);  // with the NUL
  if (strtab.Type == kShtNobits || name > strtab.Size || len > strtab.Size - name) return false;
  char buf[len];
  if (!r.Read(strtab.Offset + name, buf, len)) return false;
  return std::memcmp(buf, kSectionName, len) == 0;
}

bool ReadElf(const TReader& r, TFileVersion& V) {
  unsigned char ident[16];
  if (!r.Read(0, ident, sizeof ident)) return false;
  if (ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return false;
  const TLayout* l = ident[4] == 1 ? &kElf32 : ident[4] == 2 ? &kElf64 : nullptr;
  if (!l) return false;
  TDecoder d;
  if (ident[5] != 1 && ident[5] != 2) return false;
  d.BigEndian = ident[5] == 2;

  unsigned char eh[64];
  if (!r.Read(0, eh, l->EhdrSize)) return false;
  uint64_t shoff = l->Is64 ? d.U64(eh + l->ShOff) : d.U32(eh + l->ShOff);
  uint32_t shentsize = d.U16(eh + l->ShEntSize);
  uint64_t shnum = d.U16(eh + l->ShNum);
  uint32_t shstrndx = d.U16(eh + l->ShStrNdx);
  if (shoff == 0 || shentsize < l->ShdrSize) return false;

  unsigned char sh[64];
  auto section = [&](uint64_t index, TSection& out) {
    // index < shnum and the table's bounds are checked by the callers
    if (!r.Read(shoff + index * shentsize, sh, l->ShdrSize)) return false;
    out = DecodeSection(sh, *l, d);
    return true;
  };

  // Extended numbering: the real counts live in section 0.
  if (shnum == 0 || shstrndx == kShnXindex) {
    TSection first;
    if (!r.Fits(shoff, shentsize) || !section(0, first)) return false;
    if (shnum == 0) shnum = first.Size;
    if (shstrndx == kShnXindex) shstrndx = first.Link;
  } else if (shstrndx >= kShnLoreserve) {
    return false;
  }
  if (shnum == 0 || shnum > r.Size() / shentsize || !r.Fits(shoff, shnum * shentsize)) return false;
  if (shstrndx >= shnum) return false;

  TSection strtab;
  if (!section(shstrndx, strtab)) return false;
  if (strtab.Type != kShtNobits && !r.Fits(strtab.Offset, strtab.Size)) return false;

  // Headers are read a chunk at a time: a few system calls for a normal binary, bounded memory
  // for a file with very many sections.
  std::vector<unsigned char> chunk;
  for (uint64_t first = 0; first < shnum; first += kHeadersPerChunk) {
    uint64_t count = std::min(kHeadersPerChunk, shnum - first);
    chunk.resize(static_cast<size_t>(count * shentsize));
    if (!r.Read(shoff + first * shentsize, chunk.data(), chunk.size())) return false;
    for (uint64_t i = 0; i < count; ++i) {
      TSection s = DecodeSection(chunk.data() + i * shentsize, *l, d);
      if (!HasOurName(r, strtab, s.Name)) continue;
      // The first section of that name decides.
      unsigned char rec[16];
      if (s.Type == kShtNobits || s.Size < sizeof rec || !r.Read(s.Offset, rec, sizeof rec))
        return false;
      if (std::memcmp(rec, kMagic, sizeof kMagic) != 0) return false;
      for (size_t k = 0; k < 4; ++k)
        V[k] = d.U16(rec + 8 + 2 * k);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadFileVersion(const std::string& FileName, TFileVersion& V) noexcept {
  V = {0, 0, 0, 0};
  try {
    // O_NONBLOCK: a FIFO or device named by mistake must not block the open.
    TFd fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) return false;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    TReader reader(fd.Get(), static_cast<uint64_t>(st.st_size));
    TFileVersion v{0, 0, 0, 0};
    if (!ReadElf(reader, v)) return false;
    V = v;
    return true;
  } catch (...) {
    V = {0, 0, 0, 0};
    return false;
  }
}
