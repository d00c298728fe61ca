#include "platform/crash/ModuleCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr uint64_t kMaxNotesBytes = 1 << 20;  // a notes segment is a few hundred bytes
constexpr uint32_t kBuildIdType = 3;          // NT_GNU_BUILD_ID

std::string Hex(std::string_view Bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(Bytes.size() * 2);
  for (unsigned char c : Bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

uint64_t Get(const unsigned char* p, int Bytes, bool BigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i)
    v = (v << 8) | p[BigEndian ? i : Bytes - 1 - i];
  return v;
}

uint64_t AlignUp(uint64_t V, uint64_t Align) {
  return (V + Align - 1) / Align * Align;
}

// The build id among the notes of one segment; "" when there is none.
std::string BuildIdInNotes(std::string_view Notes, uint64_t Align, bool BigEndian) {
  if (Align != 8) Align = 4;
  uint64_t at = 0;
  while (Notes.size() >= 12 && at <= Notes.size() - 12) {
    const auto* p = reinterpret_cast<const unsigned char*>(Notes.data() + at);
    const uint64_t nameSize = Get(p, 4, BigEndian);
    const uint64_t descSize = Get(p + 4, 4, BigEndian);
    const uint64_t type = Get(p + 8, 4, BigEndian);
    const uint64_t name = at + 12;
    const uint64_t desc = AlignUp(name + nameSize, Align);
    if (desc > Notes.size() || descSize > Notes.size() - desc) return {};
    if (type == kBuildIdType && nameSize == 4 &&
        Notes.substr(name, 4) == std::string_view("GNU\0", 4))
      return Hex(Notes.substr(desc, descSize));
    at = AlignUp(desc + descSize, Align);
  }
  return {};
}

class TFile {
 public:
  explicit TFile(const std::string& Name) : FFd(::open(Name.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st;
    if (FFd >= 0 && ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode))
      FSize = static_cast<uint64_t>(st.st_size);
  }
  ~TFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool Read(uint64_t Offset, void* Buf, uint64_t Length) const {
    if (FFd < 0 || Offset > FSize || Length > FSize - Offset) return false;
    auto* p = static_cast<unsigned char*>(Buf);
    while (Length > 0) {
      const ssize_t n = ::pread(FFd, p, Length, static_cast<off_t>(Offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      Offset += static_cast<uint64_t>(n);
      Length -= static_cast<uint64_t>(n);
    }
    return true;
  }

 private:
  int FFd;
  uint64_t FSize = 0;
};

struct TLoaded {
  const void* Address = nullptr;
  bool Found = false;
  bool MainProgram = false;
  std::string Name;
  std::string BuildId;
};

int VisitModule(dl_phdr_info* Info, size_t, void* Data) {
  auto* want = static_cast<TLoaded*>(Data);
  const auto address = reinterpret_cast<uintptr_t>(want->Address);
  bool inside = false;
  for (int i = 0; i < Info->dlpi_phnum && !inside; ++i) {
    const ElfW(Phdr)& ph = Info->dlpi_phdr[i];
    const uintptr_t start = Info->dlpi_addr + ph.p_vaddr;
    inside = ph.p_type == PT_LOAD && address >= start && address - start < ph.p_memsz;
  }
  if (!inside) return 0;
  want->Found = true;
  want->Name = Info->dlpi_name ? Info->dlpi_name : "";
  // the running program is listed first, without a name
  want->MainProgram = want->Name.empty();
  for (int i = 0; i < Info->dlpi_phnum && want->BuildId.empty(); ++i) {
    const ElfW(Phdr)& ph = Info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE || ph.p_memsz > kMaxNotesBytes) continue;
    const std::string_view notes(reinterpret_cast<const char*>(Info->dlpi_addr + ph.p_vaddr),
                                 ph.p_memsz);
    want->BuildId = BuildIdInNotes(notes, ph.p_align, __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
  }
  return 1;
}

std::atomic<TModuleCheckHook> gHook{nullptr};

}  // namespace

std::string FileBuildId(const std::string& FileName) noexcept {
  try {
    const TFile f(FileName);
    unsigned char ident[EI_NIDENT];
    if (!f.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return {};
    const bool is64 = ident[EI_CLASS] == ELFCLASS64;
    if (!is64 && ident[EI_CLASS] != ELFCLASS32) return {};
    const bool big = ident[EI_DATA] == ELFDATA2MSB;
    if (!big && ident[EI_DATA] != ELFDATA2LSB) return {};
    unsigned char eh[64];
    const uint64_t ehSize = is64 ? 64 : 52;
    if (!f.Read(0, eh, ehSize)) return {};
    const uint64_t phOff = is64 ? Get(eh + 32, 8, big) : Get(eh + 28, 4, big);
    const uint64_t phEntSize = Get(eh + (is64 ? 54 : 42), 2, big);
    const uint64_t phNum = Get(eh + (is64 ? 56 : 44), 2, big);
    const uint64_t phSize = is64 ? 56 : 32;
    if (phEntSize < phSize) return {};
    for (uint64_t i = 0; i < phNum; ++i) {
      unsigned char ph[56];
      if (!f.Read(phOff + i * phEntSize, ph, phSize)) return {};
      if (Get(ph, 4, big) != PT_NOTE) continue;
      const uint64_t offset = is64 ? Get(ph + 8, 8, big) : Get(ph + 4, 4, big);
      const uint64_t size = is64 ? Get(ph + 32, 8, big) : Get(ph + 16, 4, big);
      const uint64_t align = is64 ? Get(ph + 48, 8, big) : Get(ph + 28, 4, big);
      if (size > kMaxNotesBytes) continue;
      std::string notes(size, '\0');
      if (!f.Read(offset, notes.data(), size)) continue;
      std::string id = BuildIdInNotes(notes, align, big);
      if (!id.empty()) return id;
    }
    return {};
  } catch (...) {
    return {};
  }
}

TModuleCheck CheckModuleFile(const std::string& LoadedId, const std::string& FileName) noexcept {
  TModuleCheck out;
  try {
    out.File = FileName;
    out.LoadedId = LoadedId;
    if (LoadedId.empty()) return out;
    out.FileId = FileBuildId(FileName);
    out.State = out.FileId == LoadedId ? TModuleState::Intact : TModuleState::Corrupt;
  } catch (...) {
    out.State = TModuleState::Unknown;
  }
  return out;
}

TModuleCheck CheckModuleOf(const void* Address) noexcept {
  try {
    TLoaded loaded;
    loaded.Address = Address;
    dl_iterate_phdr(&VisitModule, &loaded);
    if (!loaded.Found) return {};
    TModuleCheck out = CheckModuleFile(
        loaded.BuildId, loaded.MainProgram ? std::string("/proc/self/exe") : loaded.Name);
    if (loaded.MainProgram) {
      // the program's own path, for the report
      char path[4096];
      const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
      if (n > 0) out.File.assign(path, static_cast<size_t>(n));
    }
    return out;
  } catch (...) {
    return {};
  }
}

TModuleCheckHook SetModuleCheckHook(TModuleCheckHook Hook) noexcept {
  return gHook.exchange(Hook);
}

TModuleCheck CheckModule(const void* Address) noexcept {
  const TModuleCheckHook hook = gHook.load();
  return hook ? hook(Address) : CheckModuleOf(Address);
}
