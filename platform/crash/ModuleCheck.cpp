/*
 * Compares a loaded module's build id with the one in its file on disk. CheckModuleOf uses
 * dl_iterate_phdr to find the module whose PT_LOAD segment holds the address and reads its GNU
 * build-id note from memory. CheckModuleFile then reads the same note from the file through
 * TElfFile and compares the hex strings. CheckModule goes through an atomic hook that tests can
 * swap in.
 */
#include "platform/crash/ModuleCheck.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/system/ElfFile.h"

namespace {

// Note segments larger than 1 MiB are skipped, both in memory and in the file.
constexpr uint64_t kMaxNotesBytes = 1 << 20;  // a notes segment is a few hundred bytes
constexpr uint32_t kBuildIdType = 3;          // NT_GNU_BUILD_ID

std::string Hex(std::string_view Bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(Bytes.size() * 2);
  for (unsigned char c : Bytes) {
    // High nibble first: a byte 0xa5 becomes "a5".
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The build id among the notes of one segment; "" when there is none.
std::string BuildIdInNotes(std::string_view Notes, uint64_t Align, bool BigEndian) {
  const std::optional<std::string_view> id =
      FindElfNote(Notes, Align, BigEndian, "GNU", kBuildIdType);
  return id ? Hex(*id) : std::string();
}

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
    // The subtraction happens only after address >= start, so it cannot wrap: a start of 0x1000
    // with p_memsz 0x200 holds 0x11ff but not 0x1200.
    inside = ph.p_type == PT_LOAD && address >= start && address - start < ph.p_memsz;
  }
  // Zero lets dl_iterate_phdr go on to the next module; the 1 below stops the walk.
  if (!inside) return 0;
  want->Found = true;
  want->Name = Info->dlpi_name ? Info->dlpi_name : "";
  // the running program is listed first, without a name
  want->MainProgram = want->Name.empty();
  for (int i = 0; i < Info->dlpi_phnum && want->BuildId.empty(); ++i) {
    const ElfW(Phdr)& ph = Info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE || ph.p_memsz > kMaxNotesBytes) continue;
    // A loaded PT_NOTE segment lies at the load bias plus its p_vaddr and is in the running
    // machine's byte order.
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
    const TElfFile elf(FileName);
    std::vector<TElfSegment> segments;
    if (!elf.Segments(segments)) return {};
    for (const TElfSegment& s : segments) {
      if (s.Type != PT_NOTE || s.FileSize > kMaxNotesBytes) continue;
      std::string notes(s.FileSize, '\0');
      // An unreadable segment is skipped; the first segment that carries a build id decides.
      if (!elf.Read(s.Offset, notes.data(), s.FileSize)) continue;
      std::string id = BuildIdInNotes(notes, s.Align, elf.BigEndian());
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
    // Without a loaded id the state stays Unknown and the file is not read.
    if (LoadedId.empty()) return out;
    out.FileId = FileBuildId(FileName);
    // A file that yields no id leaves FileId empty, so it counts as Corrupt.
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
    // When no module holds the address, the default check is returned: Unknown with an empty File.
    if (!loaded.Found) return {};
    TModuleCheck out = CheckModuleFile(
        loaded.BuildId, loaded.MainProgram ? std::string("/proc/self/exe") : loaded.Name);
    if (loaded.MainProgram) {
      // the program's own path, for the report
      char path[4096];
      const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
      // readlink writes no terminator; the byte count n bounds the copy.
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
