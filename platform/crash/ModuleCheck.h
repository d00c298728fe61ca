#pragma once
// Whether the file of a loaded program or library is still the one that runs. A report's names and
// lines are read from the module's file; when the file was replaced (an update while the program
// runs) or damaged, they would be read from another build. The loaded image and the file each
// carry the linker's build id (the GNU build-id note); they must agree.

#include <cstdint>
#include <string>

enum class TModuleState : uint8_t {
  Intact,   // the file carries the loaded image's build id
  Corrupt,  // the file is missing, unreadable, no ELF file or of another build
  Unknown   // the loaded image has no build id: nothing to compare
};

struct TModuleCheck {
  TModuleState State = TModuleState::Unknown;
  std::string File;      // the module's file ("" when the address lies in no module)
  std::string LoadedId;  // hex, "" when none
  std::string FileId;    // hex, "" when none could be read
};

// The build id in the notes of an ELF file, as lower-case hex; "" for anything else. Reads the
// headers and notes only, with bounds checks.
std::string FileBuildId(const std::string& FileName) noexcept;

// Compares the build id of the loaded module that holds Address with its file's. The running
// program's file is read through /proc/self/exe, a library's through its path.
TModuleCheck CheckModuleOf(const void* Address) noexcept;

// The check of a loaded id against a file (CheckModuleOf's second half).
TModuleCheck CheckModuleFile(const std::string& LoadedId, const std::string& FileName) noexcept;

// Replaces CheckModuleOf for tests (nullptr restores it); returns the previous hook.
using TModuleCheckHook = TModuleCheck (*)(const void* Address);
TModuleCheckHook SetModuleCheckHook(TModuleCheckHook Hook) noexcept;
// CheckModuleOf, or the hook when one is set.
TModuleCheck CheckModule(const void* Address) noexcept;
