#pragma once
// File operations the framework needs beyond std::filesystem: whole-file reads that never block
// on a pipe, atomic and in-place replacement, the lock of a file's writers, appends, a file's
// stamp, permission bits and a writability probe.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What tells a writer whether a file is still the one it left: which file it is and its size.
struct TFileStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  bool operator==(const TFileStamp&) const = default;
};
// The stamp of a regular file; none for a missing file or anything else.
std::optional<TFileStamp> FileStamp(const std::string& Path) noexcept;

// The bytes of a regular file from offset From on. Throws std::system_error (errno) when it
// cannot be read and std::runtime_error for something that is not a regular file (a pipe or
// device could block).
std::string ReadFileBytes(const std::string& Path, int64_t From = 0);
// The same without exceptions: false when the file cannot be read.
bool TryReadFileBytes(const std::string& Path, std::string& Out, int64_t From = 0) noexcept;

// Replaces the file's content as one step: a temporary file in the same folder, synced, renamed
// over it, so a crash leaves the old or the new content, never a mix. Through a symbolic link the
// file it names is replaced. An existing file keeps its mode (and owner, where allowed); a new
// one gets 0666 less the umask. Throws std::system_error (errno). After: the new file's stamp.
// The temporary file is ".<name>.~tmp" and 8 hex digits beside the file (for a name of more than
// 241 bytes, which leaves no room for that, ".~tmp" and 8 hex digits, a form that all such files
// of a folder share), locked (flock) while it is written, so a crash leaves it behind unlocked;
// such leftovers of earlier saves are removed.
void ReplaceFileAtomically(const std::string& Path, std::string_view Bytes,
                           TFileStamp* After = nullptr);

// The same in steps, for a writer that lets others go on between them (the sync may take long):
// the temporary file is made and locked at construction and removed at destruction unless it
// took the file's place. A name that another process holds locked (one removing leftovers got
// there first), or that such a removal took away before the lock, is given up for another. Bytes
// written after Sync are not synced when the replacement takes the file's place. Throws
// std::system_error (errno).
class TFileReplacement {
 public:
  explicit TFileReplacement(const std::string& Path);
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The permission bits (07777) the file gets, instead of the old file's or 0666 less the umask.
  void SetMode(uint32_t Mode);
  void Write(std::string_view Bytes);
  void Sync();
  // Renames it over the file. After: the new file's stamp.
  void Commit(TFileStamp* After = nullptr);
  // The rename survives a crash of the system only once the folder is synced; no error when that
  // fails.
  void SyncFolder() const noexcept;
  // Removes the replacements of the same file that crashed or killed writers left behind (not
  // this one, nor any that another writer holds); how many. See RemoveAbandonedReplacements.
  int RemoveAbandoned() const noexcept;

 private:
  std::string FPath, FTarget, FFolder, FTemp;
  int FFd = -1;
  bool FCommitted = false;
  [[noreturn]] void Fail(int Code);
};
// Removes what replacements of Path a crash left beside it (those nobody holds locked); returns
// how many. For a name too long for its own form these are the unlocked files of the shared
// ".~tmp" form, whichever long-named file of the folder left them.
int RemoveAbandonedReplacements(const std::string& Path) noexcept;

// How long OpenLockedFile goes on in all while the file keeps being replaced.
inline constexpr std::chrono::seconds kFileLockPatience{5};

// Opens Path and locks it (flock, exclusive) for a writer that reads, changes and replaces the
// file as one step, with the other writers of it waiting meanwhile. Flags: O_RDONLY or O_RDWR,
// with O_CREAT a missing file is made (Mode less the umask; *Created tells whether this call made
// the file it returns). The lock is on the file itself, and a writer renames its replacement over
// the file while it holds it: having the lock, this checks that the name still leads to the file
// it opened, else it opens the new one and waits for that. It waits as long as another holds the
// lock, and takes the new file again and again for kFileLockPatience in all; then -1 with
// ETIMEDOUT. -1 with errno on any other failure, EISDIR or EINVAL for what is not a regular file.
// Closing the descriptor ends the lock. With Wait WithinPatience the wait for a holder counts
// against the patience as well: for a writer whose caller must not hang on a holder that never
// lets go (a program that keeps the lock while a dialog waits for its user).
enum class TLockWait { AsLongAsHeld, WithinPatience };
int OpenLockedFile(const std::string& Path, int Flags, uint32_t Mode = 0644,
                   bool* Created = nullptr, TLockWait Wait = TLockWait::AsLongAsHeld) noexcept;

// Replaces an existing file's content where it lies: Bytes from offset 0, the rest cut off, synced.
// Needs no room for a second copy, but a crash mid-write leaves a mix of old and new. False on
// any failure (a missing file is not created). After: the file's stamp.
bool RewriteFileInPlace(const std::string& Path, std::string_view Bytes,
                        TFileStamp* After = nullptr) noexcept;

// Appends Bytes; a missing file is created with Mode (less the umask). False on any failure.
// After: the file's stamp once written.
bool AppendToFile(const std::string& Path, std::string_view Bytes, uint32_t Mode = 0644,
                  TFileStamp* After = nullptr) noexcept;
// The same for Bytes made of pieces that end at the offsets Ends (ascending, the last one at
// Bytes' end): a write that stops short (full disk, file-size limit) cuts the file back to the end
// of the last piece written whole, so it never ends inside one. False then, with the write's errno.
bool AppendWholePieces(const std::string& Path, std::string_view Bytes,
                       std::span<const size_t> Ends, uint32_t Mode = 0644,
                       TFileStamp* After = nullptr) noexcept;
// Cuts an existing file to Size bytes. False on any failure (a missing file is not created).
bool TruncateFile(const std::string& Path, int64_t Size) noexcept;

// Permission bits (07777) of an existing file or folder.
std::optional<uint32_t> FileMode(const std::string& Path) noexcept;
bool SetFileMode(const std::string& Path, uint32_t Mode) noexcept;
// Size of a regular file.
std::optional<int64_t> FileSize(const std::string& Path) noexcept;

// Whether a file can be created in Dir, tried with an unnamed temporary file (nothing is left
// behind); a uniquely named one, removed at once, where the file system has no unnamed files.
bool CanCreateFileIn(const std::string& Dir) noexcept;

// Test switch: no file may be created in Dir (temporary files, appends to a missing file,
// OpenLockedFile of a missing file, the probe above), as in a folder without write permission,
// which does not stop root (EACCES).
void SetFolderReadOnly(const std::string& Dir, bool ReadOnly);
// Test seam: Probe is called with the temporary file of every replacement when it is made (before
// it is locked), before each write into it, before each sync of it and before it is renamed over
// the file; none: no calls.
enum class TReplacementStep { Made, Writing, Syncing, Renaming };
void SetReplacementProbe(
    std::function<void(TReplacementStep Step, const std::string& Temporary)> Probe);
// Test switch: File cannot be opened for writing (appends, in-place rewrites, OpenLockedFile with
// O_RDWR), as a file without write permission (EACCES); it can still be replaced, as the folder
// decides that.
void SetFileReadOnly(const std::string& File, bool ReadOnly);
// Test seam: Probe is called with the path each time OpenLockedFile has taken a lock, before it
// checks that the name still leads to the locked file; none: no calls.
void SetFileLockProbe(std::function<void(const std::string& Path)> Probe);
// Test switch: the clock that OpenLockedFile measures its patience with; none: the steady clock.
void SetFileLockClock(std::function<std::chrono::steady_clock::time_point()> Clock);
