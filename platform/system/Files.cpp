#include "platform/system/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void ThrowErrno(int Code, const std::string& Path) {
  throw std::system_error(Code, std::generic_category(), Path);
}

// Done: how many bytes were written, also when a later write failed.
bool WriteAll(int Fd, std::string_view Bytes, size_t* Done = nullptr) {
  size_t done = 0;
  bool ok = true;
  while (done < Bytes.size()) {
    const ssize_t n = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (Done) *Done = done;
  return ok;
}

std::string FolderOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// The folders of SetFolderReadOnly and files of SetFileReadOnly; the flag spares everyone else
// the lock.
std::atomic<bool> gAnyReadOnly{false};
std::mutex gReadOnlyMutex;
std::set<std::string> gReadOnlyFolders;
std::set<std::string> gReadOnlyFiles;

std::string NormalPath(const std::string& Path) {
  std::string s = std::filesystem::path(Path.empty() ? "." : Path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/')
    s.pop_back();
  return s;
}

bool CreatingRefusedIn(const std::string& Folder) {
  if (!gAnyReadOnly.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(gReadOnlyMutex);
  return gReadOnlyFolders.count(NormalPath(Folder)) > 0;
}

// Sets errno as the system does for a file without write permission.
bool WritingRefused(const std::string& File) {
  if (!gAnyReadOnly.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(gReadOnlyMutex);
  if (gReadOnlyFiles.count(NormalPath(File)) == 0) return false;
  errno = EACCES;
  return true;
}

void SetReadOnly(std::set<std::string>& Paths, const std::string& Path, bool ReadOnly) {
  std::lock_guard lock(gReadOnlyMutex);
  if (ReadOnly)
    Paths.insert(NormalPath(Path));
  else
    Paths.erase(NormalPath(Path));
  gAnyReadOnly.store(!gReadOnlyFolders.empty() || !gReadOnlyFiles.empty(),
                     std::memory_order_release);
}

TFileStamp StampOf(const struct stat& St) {
  return {static_cast<uint64_t>(St.st_dev), static_cast<uint64_t>(St.st_ino),
          static_cast<int64_t>(St.st_size)};
}

bool StampOf(int Fd, TFileStamp* Out) {
  if (!Out) return true;
  struct stat st {};
  if (::fstat(Fd, &st) != 0) return false;
  *Out = StampOf(st);
  return true;
}

// Whether Path still names the file open as Fd.
bool NameLeadsTo(const std::string& Path, int Fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(Fd, &opened) == 0 && opened.st_nlink > 0 && ::lstat(Path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

constexpr std::string_view kTempTag = ".~tmp";
constexpr std::size_t kTempRandomChars = 8;
// A file name of at most 255 bytes: "." + name + tag + random.
constexpr std::size_t kTempNameMaxBase = 255 - 1 - kTempTag.size() - kTempRandomChars;

// Replacements of a file are named after it, ".<name>.~tmp" and 8 hex digits, so leftovers can
// be told apart by whose they are; a name too long for that gets the bare ".~tmp" form, which is
// no short name's form (that has at least a byte between "." and ".~tmp").
std::string TempPrefixFor(const std::string& Folder, const std::string& Name) {
  return Name.size() <= kTempNameMaxBase ? Folder + "." + Name + std::string(kTempTag)
                                         : Folder + std::string(kTempTag);
}

std::string TempNameFor(const std::string& Folder, const std::string& Name) {
  static thread_local std::minstd_rand rng(static_cast<unsigned>(
      ::getpid() ^ std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char kHex[] = "0123456789abcdef";
  std::string name = TempPrefixFor(Folder, Name);
  for (std::size_t i = 0; i < kTempRandomChars; ++i)
    name += kHex[rng() % 16];
  return name;
}

}  // namespace

std::optional<TFileStamp> FileStamp(const std::string& Path) noexcept {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return StampOf(st);
}

std::string ReadFileBytes(const std::string& Path, int64_t From) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(errno, Path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    ThrowErrno(code, Path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error(Path + ": not a regular file");
  }
  if (From > 0 && ::lseek(fd, static_cast<off_t>(From), SEEK_SET) < 0) {
    const int code = errno;
    ::close(fd);
    ThrowErrno(code, Path);
  }
  std::string bytes;
  if (st.st_size > From)
    bytes.reserve(static_cast<size_t>(st.st_size - std::max<int64_t>(From, 0)));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      ThrowErrno(code, Path);
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool TryReadFileBytes(const std::string& Path, std::string& Out, int64_t From) noexcept {
  try {
    Out = ReadFileBytes(Path, From);
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

std::atomic<bool> gProbeSet{false};
std::mutex gProbeMutex;
std::function<void(TReplacementStep, const std::string&)> gProbe;

void CallProbe(TReplacementStep Step, const std::string& Temporary) {
  if (!gProbeSet.load(std::memory_order_acquire)) return;
  std::function<void(TReplacementStep, const std::string&)> probe;
  {
    std::lock_guard lock(gProbeMutex);
    probe = gProbe;
  }
  if (probe) probe(Step, Temporary);
}

}  // namespace

void SetReplacementProbe(
    std::function<void(TReplacementStep Step, const std::string& Temporary)> Probe) {
  std::lock_guard lock(gProbeMutex);
  gProbeSet.store(static_cast<bool>(Probe), std::memory_order_release);
  gProbe = std::move(Probe);
}

TFileReplacement::TFileReplacement(const std::string& Path) : FPath(Path), FTarget(Path) {
  namespace fs = std::filesystem;
  if (Path.empty()) ThrowErrno(ENOENT, Path);
  struct stat st {};
  if (::lstat(FTarget.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(FTarget, ec);
    if (!ec) FTarget = resolved.string();
  }
  const bool exists = ::stat(FTarget.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) ThrowErrno(EISDIR, Path);

  FFolder = FolderOf(FTarget);
  if (CreatingRefusedIn(FFolder)) ThrowErrno(EACCES, Path);
  const std::string name = FTarget.substr(FFolder.size());
  int code = EEXIST;
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    FTemp = TempNameFor(FFolder, name);
    FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd < 0) {
      code = errno;
      if (code != EEXIST) break;
      continue;
    }
    CallProbe(TReplacementStep::Made, FTemp);
    // Held until the descriptor closes, also by a crash: a replacement nobody holds is a leftover.
    // Held by someone else, it is one that a removal of leftovers took: of no use to us.
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
      code = errno;
      ::close(FFd);
      FFd = -1;
      ::unlink(FTemp.c_str());
      if (code != EWOULDBLOCK) break;
    } else if (!NameLeadsTo(FTemp, FFd)) {
      // A removal of leftovers locked and removed it before our lock: a file without a name could
      // never take the file's place. The name is no longer ours to remove.
      code = ENOENT;
      ::close(FFd);
      FFd = -1;
    }
  }
  if (FFd < 0) {
    FTemp.clear();
    ThrowErrno(code, Path);
  }
  if (exists) {
    if (::fchmod(FFd, st.st_mode & 07777) != 0) {
      // no destructor runs for an object whose constructor throws
      code = errno;
      ::close(FFd);
      ::unlink(FTemp.c_str());
      ThrowErrno(code, Path);
    }
    // only a privileged process may give a file away; an ordinary one keeps its own
    [[maybe_unused]] int owner = ::fchown(FFd, st.st_uid, st.st_gid);
  }
}

TFileReplacement::~TFileReplacement() {
  if (FFd >= 0) ::close(FFd);
  if (!FCommitted && !FTemp.empty()) ::unlink(FTemp.c_str());
}

void TFileReplacement::Fail(int Code) {
  ThrowErrno(Code, FPath);
}

void TFileReplacement::SetMode(uint32_t Mode) {
  if (FFd < 0) Fail(EBADF);
  if (::fchmod(FFd, static_cast<mode_t>(Mode & 07777)) != 0) Fail(errno);
}

void TFileReplacement::Write(std::string_view Bytes) {
  if (FFd < 0) Fail(EBADF);
  CallProbe(TReplacementStep::Writing, FTemp);
  if (!WriteAll(FFd, Bytes)) Fail(errno);
}

void TFileReplacement::Sync() {
  if (FFd < 0) Fail(EBADF);
  CallProbe(TReplacementStep::Syncing, FTemp);
  if (::fsync(FFd) != 0) Fail(errno);
}

void TFileReplacement::Commit(TFileStamp* After) {
  if (FFd < 0) Fail(EBADF);
  if (!StampOf(FFd, After)) Fail(errno);
  // Renamed while still locked: unlocked first, it would look abandoned to a writer of the same
  // file removing leftovers, which could take it away before the rename.
  CallProbe(TReplacementStep::Renaming, FTemp);
  if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) Fail(errno);
  FCommitted = true;
  // the content is in place now: a late complaint of the close changes nothing of it
  ::close(FFd);
  FFd = -1;
}

void TFileReplacement::SyncFolder() const noexcept {
  const int dirFd =
      ::open(FFolder.empty() ? "." : FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

int TFileReplacement::RemoveAbandoned() const noexcept {
  // ours is locked, so it stays
  return RemoveAbandonedReplacements(FTarget);
}

void ReplaceFileAtomically(const std::string& Path, std::string_view Bytes, TFileStamp* After) {
  TFileReplacement replacement(Path);
  // replacements of saves that were killed mid-way would otherwise stay beside the file for good
  replacement.RemoveAbandoned();
  replacement.Write(Bytes);
  replacement.Sync();
  replacement.Commit(After);
  replacement.SyncFolder();
}

int RemoveAbandonedReplacements(const std::string& Path) noexcept {
  try {
    const std::string folder = FolderOf(Path);
    const std::string name = Path.substr(folder.size());
    if (name.empty()) return 0;
    // exactly the names TempNameFor gives replacements of this file, the bare form for a long name
    const std::string prefix = TempPrefixFor({}, name);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view entry(e->d_name);
      if (entry.size() == prefix.size() + kTempRandomChars && entry.starts_with(prefix) &&
          entry.find_first_not_of("0123456789abcdef", prefix.size()) == std::string_view::npos)
        found.emplace_back(entry);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& entry : found) {
      const std::string file = folder + entry;
      const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st {};
      // a replacement still being written is held by its writer
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
          ::unlink(file.c_str()) == 0)
        ++removed;
      ::close(fd);
    }
    return removed;
  } catch (...) {
    return 0;
  }
}

bool RewriteFileInPlace(const std::string& Path, std::string_view Bytes,
                        TFileStamp* After) noexcept {
  if (WritingRefused(Path)) return false;
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, Bytes) &&
            ::ftruncate(fd, static_cast<off_t>(Bytes.size())) == 0 && ::fsync(fd) == 0 &&
            StampOf(fd, After);
  ok = (::close(fd) == 0) && ok;
  return ok;
}

namespace {

int OpenForAppend(const std::string& Path, uint32_t Mode) {
  if (WritingRefused(Path)) return -1;
  const bool create = !CreatingRefusedIn(FolderOf(Path));
  const int fd = ::open(Path.c_str(), O_WRONLY | (create ? O_CREAT : 0) | O_APPEND | O_CLOEXEC,
                        static_cast<mode_t>(Mode));
  // the error of a folder without write permission
  if (fd < 0 && !create && errno == ENOENT) errno = EACCES;
  return fd;
}

}  // namespace

bool AppendToFile(const std::string& Path, std::string_view Bytes, uint32_t Mode,
                  TFileStamp* After) noexcept {
  const int fd = OpenForAppend(Path, Mode);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, Bytes) && StampOf(fd, After);
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool AppendWholePieces(const std::string& Path, std::string_view Bytes,
                       std::span<const size_t> Ends, uint32_t Mode, TFileStamp* After) noexcept {
  const int fd = OpenForAppend(Path, Mode);
  if (fd < 0) return false;
  size_t done = 0;
  if (!WriteAll(fd, Bytes, &done)) {
    const int code = errno;
    // behind the last piece that went in whole; the file's old end when none did
    const auto whole = std::upper_bound(Ends.begin(), Ends.end(), done);
    const size_t keep = whole == Ends.begin() ? 0 : *(whole - 1);
    struct stat st {};
    if (keep < done && ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(done)) {
      [[maybe_unused]] const int cut =
          ::ftruncate(fd, st.st_size - static_cast<off_t>(done - keep));
    }
    ::close(fd);
    errno = code;
    return false;
  }
  bool ok = StampOf(fd, After);
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool TruncateFile(const std::string& Path, int64_t Size) noexcept {
  if (WritingRefused(Path)) return false;
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            ::ftruncate(fd, static_cast<off_t>(Size)) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

std::optional<uint32_t> FileMode(const std::string& Path) noexcept {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint32_t>(st.st_mode & 07777);
}

bool SetFileMode(const std::string& Path, uint32_t Mode) noexcept {
  return ::chmod(Path.c_str(), static_cast<mode_t>(Mode & 07777)) == 0;
}

std::optional<int64_t> FileSize(const std::string& Path) noexcept {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

bool CanCreateFileIn(const std::string& Dir) noexcept {
  if (Dir.empty() || CreatingRefusedIn(Dir)) return false;
  int fd = ::open(Dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // Only a file system without unnamed files gets the fallback; any other error is the answer.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  std::string name = Dir + (Dir.back() == '/' ? "" : "/") + ".chk.XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::unlink(name.c_str());
  ::close(fd);
  return true;
}

namespace {

std::atomic<bool> gLockSeamsSet{false};
std::mutex gLockSeamMutex;
std::function<void(const std::string&)> gLockProbe;
std::function<std::chrono::steady_clock::time_point()> gLockClock;

void NoteLockSeams() {
  gLockSeamsSet.store(static_cast<bool>(gLockProbe) || static_cast<bool>(gLockClock),
                      std::memory_order_release);
}

std::chrono::steady_clock::time_point LockClockNow() {
  if (gLockSeamsSet.load(std::memory_order_acquire)) {
    std::function<std::chrono::steady_clock::time_point()> clock;
    {
      std::lock_guard lock(gLockSeamMutex);
      clock = gLockClock;
    }
    if (clock) return clock();
  }
  return std::chrono::steady_clock::now();
}

void CallLockProbe(const std::string& Path) {
  if (!gLockSeamsSet.load(std::memory_order_acquire)) return;
  std::function<void(const std::string&)> probe;
  {
    std::lock_guard lock(gLockSeamMutex);
    probe = gLockProbe;
  }
  if (probe) probe(Path);
}

// Path opened for the lock; Made: this call created the file. EEXIST: another made it between the
// two opens, to be tried again.
int OpenForLock(const std::string& Path, int Flags, uint32_t Mode, bool& Made) {
  Made = false;
  const int access = Flags & O_ACCMODE;
  if (access != O_RDONLY && WritingRefused(Path)) return -1;
  // O_NONBLOCK: a pipe at the name must not hold us up; a regular file does not heed it
  const int fd = ::open(Path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT || (Flags & O_CREAT) == 0) return fd;
  if (CreatingRefusedIn(FolderOf(Path))) {
    errno = EACCES;
    return -1;
  }
  const int made =
      ::open(Path.c_str(), access | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, Mode & 07777);
  Made = made >= 0;
  return made;
}

// Whether Path, followed as open does, still leads to the file open as Fd.
bool StillLeadsTo(const std::string& Path, int Fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(Fd, &opened) == 0 && opened.st_nlink > 0 && ::stat(Path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

int OpenLockedFile(const std::string& Path, int Flags, uint32_t Mode, bool* Created,
                   TLockWait Wait) noexcept {
  if (Created) *Created = false;
  // Measured in time, not in tries: writers that keep replacing the file may take it from under
  // a waiter any number of times in a row.
  const auto deadline = LockClockNow() + kFileLockPatience;
  for (;;) {
    bool made = false;
    const int fd = OpenForLock(Path, Flags, Mode, made);
    if (fd < 0 && errno != EEXIST) return -1;
    if (fd >= 0) {
      struct stat st {};
      int code = 0;
      if (::fstat(fd, &st) != 0)
        code = errno;
      else if (S_ISDIR(st.st_mode))
        code = EISDIR;
      else if (!S_ISREG(st.st_mode))
        code = EINVAL;
      if (code != 0) {
        ::close(fd);
        errno = code;
        return -1;
      }
      int locked;
      if (Wait == TLockWait::AsLongAsHeld) {
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
      } else {
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 &&
               (errno == EINTR || errno == EWOULDBLOCK)) {
          if (errno == EINTR) continue;
          if (LockClockNow() >= deadline) {
            errno = ETIMEDOUT;
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      if (locked != 0) {
        code = errno;
        ::close(fd);
        errno = code;
        return -1;
      }
      CallLockProbe(Path);
      if (StillLeadsTo(Path, fd)) {
        if (Created) *Created = made;
        return fd;
      }
      // the writer before us replaced or removed it while we waited
      ::close(fd);
    }
    if (LockClockNow() >= deadline) {
      errno = ETIMEDOUT;
      return -1;
    }
  }
}

void SetFileLockProbe(std::function<void(const std::string& Path)> Probe) {
  std::lock_guard lock(gLockSeamMutex);
  gLockProbe = std::move(Probe);
  NoteLockSeams();
}

void SetFileLockClock(std::function<std::chrono::steady_clock::time_point()> Clock) {
  std::lock_guard lock(gLockSeamMutex);
  gLockClock = std::move(Clock);
  NoteLockSeams();
}

void SetFolderReadOnly(const std::string& Dir, bool ReadOnly) {
  SetReadOnly(gReadOnlyFolders, Dir, ReadOnly);
}

void SetFileReadOnly(const std::string& File, bool ReadOnly) {
  SetReadOnly(gReadOnlyFiles, File, ReadOnly);
}
