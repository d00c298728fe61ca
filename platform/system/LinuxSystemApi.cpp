/*
 * Answers system questions on Linux for TLinuxSystemApi: host and user name, the workgroup from an
 * smb configuration, the processes listed under a proc root, special folders, and the starting of
 * programs. ShellOpen checks the folder and the file first and turns each failure into a
 * ShellCode; it then either runs an executable itself through StartDetached or hands the target to
 * the configured opener through OpenWithOpener. RunProgram spawns the program with its input from
 * /dev/null and polls for its end until the timeout, in a Qt event loop when the thread has a
 * dispatcher and by sleeping otherwise. A child still running then gets a detached thread that
 * reaps it. Paths pass between std::string bytes and QString through Qt's file-name encoding.
 */
#include "platform/system/LinuxSystemApi.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/sink/SystemErrorText.h"
#include "platform/system/SmbConf.h"

namespace {

QString Decode(const std::string& s) {
  return QFile::decodeName(QByteArray::fromStdString(s));
}
std::string Encode(const QString& s) {
  return QFile::encodeName(s).toStdString();
}

// A lone "/" stays as it is, so the root is never emptied; "//" becomes "/".
std::string WithoutTrailingSeparator(std::string p) {
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  return p;
}

std::string HomeDir() {
  return Encode(QDir::homePath());
}

// The root is special-cased so that Join("/", "x") gives "/x" and not "//x".
std::string Join(const std::string& folder, const char* name) {
  return (folder == "/" ? std::string() : folder) + "/" + name;
}

// An XDG base folder: the variable when it holds an absolute path, else the default below home.
std::string XdgBase(const char* var, const char* belowHome) {
  const char* v = std::getenv(var);
  // A relative value in the variable is ignored and the default below home is used.
  if (v && v[0] == '/') return WithoutTrailingSeparator(v);
  std::string home = HomeDir();
  if (home.empty()) return {};
  return Join(WithoutTrailingSeparator(home), belowHome);
}

std::string QtLocation(QStandardPaths::StandardLocation l) {
  return Encode(QStandardPaths::writableLocation(l));
}

// An empty name is not a number, so "." and ".." and every named entry of the proc root are
// skipped.
bool AllDigits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Reads a small file of /proc (no size in stat there); "" on failure.
std::string ReadSmall(const std::string& path, size_t max) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  // A single read of at most max bytes: longer content is cut short, and a failed read gives an
  // empty string.
  std::string out(max, '\0');
  ssize_t n;
  do {
    n = ::read(fd, out.data(), max);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string ReadLink(const std::string& path) {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
  // A result that fills the whole buffer may have been cut, so it counts as a failure; readlink
  // adds no terminator, hence the resize to n.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string ProcessName(const std::string& procDir) {
  std::string exe = ReadLink(procDir + "/exe");
  // The exe link of a process whose program file was removed ends in " (deleted)"; it is stripped
  // first, so "/usr/bin/foo (deleted)" gives "foo".
  static const std::string kDeleted = " (deleted)";
  if (exe.size() > kDeleted.size() &&
      exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    exe.resize(exe.size() - kDeleted.size());
  if (!exe.empty()) {
    auto slash = exe.rfind('/');
    std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
    if (!base.empty()) return base;
  }
  // Used when the exe link cannot be read or gives no base name; the trailing newline and any zero
  // bytes are dropped.
  std::string comm = ReadSmall(procDir + "/comm", 256);
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0'))
    comm.pop_back();
  return comm;
}

bool LooksRunnable(const std::string& path) {
  // Zeroed so that a short read never compares stale bytes: ELF magic needs 4 bytes, "#!" needs 2.
  unsigned char head[4] = {0, 0, 0, 0};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = ::pread(fd, head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return n >= 2 && head[0] == '#' && head[1] == '!';
}

// "a" gives ".", "/a" gives "/", "/a/b" gives "/a".
std::string ParentOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where File lies, as an absolute path; "" when it names nothing that could be looked up.
std::string Resolve(const std::string& File, const std::string& Dir) {
  std::string path = File;
  // A bare name is first searched on the PATH; when it is not found there, it is taken relative to
  // Dir and then to the current folder.
  if (File.find('/') == std::string::npos) {
    QString found = QStandardPaths::findExecutable(Decode(File));
    if (!found.isEmpty()) return Encode(found);
  }
  // File must not be empty, since front() is read unchecked; ShellOpen returns before this for an
  // empty File.
  if (path.front() != '/' && !Dir.empty()) path = Join(WithoutTrailingSeparator(Dir), File.c_str());
  if (path.front() != '/') path = Join(Encode(QDir::currentPath()), path.c_str());
  return path;
}

}  // namespace

TLinuxSystemApi::TLinuxSystemApi(TLinuxSystemOptions Options) : FOptions(std::move(Options)) {}

std::string TLinuxSystemApi::HostName() {
  // One byte more than the size passed to gethostname stays zero, so the name is terminated even
  // when it was cut.
  char buf[HOST_NAME_MAX + 2] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string TLinuxSystemApi::UserName() {
  // sysconf may give -1 here, in which case 1024 bytes are tried; on ERANGE the buffer doubles up
  // to 1 MiB.
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(hint > 0 ? static_cast<size_t>(hint) : 1024, '\0');
  for (;;) {
    struct passwd pw;
    struct passwd* result = nullptr;
    int rc = ::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result);
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || !result || !result->pw_name) return {};
    return result->pw_name;
  }
}

std::string TLinuxSystemApi::WorkgroupName() {
  return ReadSmbWorkgroup(FOptions.SmbConfPath);
}

std::vector<TProcessEntry> TLinuxSystemApi::Processes() {
  DIR* dir = ::opendir(FOptions.ProcRoot.c_str());
  if (!dir) throw std::runtime_error(FOptions.ProcRoot + ": " + SystemErrorText(errno));
  std::vector<TProcessEntry> out;
  // ProcessName or push_back may throw; the directory is closed before the exception goes on.
  try {
    while (dirent* e = ::readdir(dir)) {
      // More than 10 digits cannot fit an int32; a 10-digit value such as 4294967296 is caught by
      // the range check below.
      if (!AllDigits(e->d_name) || std::strlen(e->d_name) > 10) continue;
      long long pid = std::atoll(e->d_name);
      if (pid <= 0 || pid > INT32_MAX) continue;
      std::string name = ProcessName(FOptions.ProcRoot + "/" + e->d_name);
      // Processes whose name cannot be found are left out.
      if (!name.empty()) out.push_back({static_cast<int32_t>(pid), std::move(name)});
    }
  } catch (...) {
    ::closedir(dir);
    throw;
  }
  ::closedir(dir);
  return out;
}

bool TLinuxSystemApi::CanOpenProcess(int32_t Pid) {
  // kill() with 0 or a negative id would address process groups
  return Pid > 0 && ::kill(Pid, 0) == 0;
}

std::string TLinuxSystemApi::SpecialFolder(TSpecialFolder Folder) {
  std::string p;
  switch (Folder) {
    case TSpecialFolder::Applications:
      p = XdgBase("XDG_DATA_HOME", ".local/share");
      if (!p.empty()) p = Join(p, "applications");
      break;
    case TSpecialFolder::Root:
      return "/";
    case TSpecialFolder::Desktop:
      p = QtLocation(QStandardPaths::DesktopLocation);
      break;
    case TSpecialFolder::Documents:
      p = QtLocation(QStandardPaths::DocumentsLocation);
      break;
    case TSpecialFolder::GenericData:
      p = XdgBase("XDG_DATA_HOME", ".local/share");
      break;
    case TSpecialFolder::Favourites:
      p = HomeDir();
      break;
    case TSpecialFolder::Templates:
      p = QtLocation(QStandardPaths::TemplatesLocation);
      break;
    case TSpecialFolder::Autostart:
      p = XdgBase("XDG_CONFIG_HOME", ".config");
      if (!p.empty()) p = Join(p, "autostart");
      break;
  }
  return WithoutTrailingSeparator(p);
}

int32_t TLinuxSystemApi::ShellOpen(const std::string& File, const std::vector<std::string>& Args,
                                   const std::string& Dir) {
  // The folder is checked before anything else, for a URL as well.
  if (!Dir.empty()) {
    struct stat st;
    if (::stat(Dir.c_str(), &st) != 0)
      return errno == EACCES ? ShellCode::AccessDenied : ShellCode::PathNotFound;
    if (!S_ISDIR(st.st_mode)) return ShellCode::PathNotFound;
  }
  if (IsUrl(File)) return OpenWithOpener(File, Dir);
  if (File.empty()) return ShellCode::FileNotFound;

  std::string path = Resolve(File, Dir);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    switch (errno) {
      case EACCES:
        return ShellCode::AccessDenied;
      case ENOTDIR:
        return ShellCode::PathNotFound;
      case ENOENT:
        // A missing file in an existing folder is FileNotFound; a missing folder is PathNotFound.
        return IsDirectory(ParentOf(path)) ? ShellCode::FileNotFound : ShellCode::PathNotFound;
      default:
        return ShellCode::FileNotFound;
    }
  }
  if (S_ISDIR(st.st_mode)) return OpenWithOpener(path, Dir);
  if (!S_ISREG(st.st_mode)) return ShellCode::NoAssociation;

  // An execute-only file cannot be looked into: the kernel decides.
  bool executable = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  // Runs the file when it is an ELF or "#!" file, or when it cannot be read to tell; a readable
  // executable of any other kind goes to the opener instead.
  if (executable && (LooksRunnable(path) || ::access(path.c_str(), R_OK) != 0)) {
    if (::access(path.c_str(), X_OK) != 0) return ShellCode::AccessDenied;
    // Checked above: the file and the folder are there, so a failed start means the kernel
    // refused to run it (other machine type, missing interpreter).
    return StartDetached(path, Args, Dir) ? ShellCode::Ok : ShellCode::BadFormat;
  }
  if (::access(path.c_str(), R_OK) != 0) return ShellCode::AccessDenied;
  return OpenWithOpener(path, Dir);
}

int32_t TLinuxSystemApi::OpenWithOpener(const std::string& Target, const std::string& Dir) {
  std::string opener = FOptions.Opener;
  // A bare opener name is searched on the PATH; a path must be executable and not a folder.
  if (opener.find('/') == std::string::npos) {
    opener = Encode(QStandardPaths::findExecutable(Decode(opener)));
  } else if (::access(opener.c_str(), X_OK) != 0 || IsDirectory(opener)) {
    opener.clear();
  }
  if (opener.empty()) return ShellCode::NoAssociation;
  // The opener was found, so a failed start is reported as OutOfResources.
  return StartDetached(opener, {Target}, Dir) ? ShellCode::Ok : ShellCode::OutOfResources;
}

namespace {

// The child's state now, without waiting; false while it runs.
bool Ended(pid_t Pid, TProgramRun& Run) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(Pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  // WNOHANG gives 0 while the child is still alive.
  if (r == 0) return false;
  if (r < 0) {  // reaped by someone else: its status is lost
    Run.State = TProgramRun::Exited;
    Run.ExitCode = -1;
  } else if (WIFEXITED(status)) {
    Run.State = TProgramRun::Exited;
    Run.ExitCode = WEXITSTATUS(status);
  } else {
    Run.State = TProgramRun::Killed;
    // For a killed child, ExitCode carries the signal number.
    Run.ExitCode = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }
  return true;
}

}  // namespace

TProgramRun TLinuxSystemApi::RunProgram(const std::string& Program,
                                        const std::vector<std::string>& Args,
                                        std::chrono::milliseconds Timeout) {
  TProgramRun run;
  std::string path = Program;
  if (Program.find('/') == std::string::npos)
    path =
        Program.empty() ? std::string() : Encode(QStandardPaths::findExecutable(Decode(Program)));
  // run goes back unchanged, with no pid, when the program cannot be found or executed.
  if (path.empty() || IsDirectory(path) || ::access(path.c_str(), X_OK) != 0) return run;

  std::vector<char*> argv;
  argv.reserve(Args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : Args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return run;
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  run.Pid = pid;

  const QDeadlineTimer deadline(Timeout);
  // With a dispatcher, the event loop keeps the thread's events flowing while it polls every 10
  // ms; without one, the loop sleeps 5 ms between checks.
  if (QAbstractEventDispatcher::instance(QThread::currentThread())) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (Ended(pid, run) || deadline.hasExpired()) loop.quit();
    });
    // Checked once before the timer starts, so a child that already ended or a zero timeout never
    // enters the loop.
    if (!Ended(pid, run) && !deadline.hasExpired()) {
      poll.start(10);
      loop.exec();
    }
  } else {
    while (!Ended(pid, run) && !deadline.hasExpired())
      ::usleep(5000);
  }
  // State is still NotStarted only when Ended never saw the end before the deadline.
  if (run.State == TProgramRun::NotStarted) {
    run.State = TProgramRun::StillRunning;
    // nobody else waits for it: a thread does, so that it leaves no zombie
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return run;
}

bool TLinuxSystemApi::StartDetached(const std::string& Program,
                                    const std::vector<std::string>& Args, const std::string& Dir) {
  QStringList args;
  args.reserve(static_cast<qsizetype>(Args.size()));
  for (const auto& a : Args)
    args << Decode(a);
  // Each argument is passed as one item, with no shell in between.
  return QProcess::startDetached(Decode(Program), args, Decode(Dir));
}
