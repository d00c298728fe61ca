#pragma once
// What the system-information routines need of the operating system, behind one interface so
// that tests can put a fake in its place. The default is TLinuxSystemApi (LinuxSystemApi.h).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct TProcessEntry {
  int32_t Pid = 0;
  std::string Name;  // program file name without folder
};

enum class TSpecialFolder : uint8_t {
  Applications,  // menu entries of the user's programs
  Root,          // the file system as a whole
  Desktop,
  Documents,
  GenericData,
  Favourites,
  Templates,
  Autostart
};

// Results of ShellOpen: the Windows ShellExecute codes, so that callers keep their error table.
namespace ShellCode {
inline constexpr int32_t OutOfResources = 0;
inline constexpr int32_t FileNotFound = 2;
inline constexpr int32_t PathNotFound = 3;
inline constexpr int32_t AccessDenied = 5;
inline constexpr int32_t OutOfMemory = 8;
inline constexpr int32_t BadFormat = 11;
inline constexpr int32_t NoAssociation = 31;
inline constexpr int32_t Ok = 42;  // any value above 32 is success
}  // namespace ShellCode

// How a program run by RunProgram went.
struct TProgramRun {
  enum TState : uint8_t {
    NotStarted,   // not found, not executable, or the start failed
    Exited,       // ended by itself; ExitCode holds its status
    Killed,       // ended by a signal
    StillRunning  // not ended within the wait; left to run (and reaped when it ends)
  };
  TState State = NotStarted;
  int32_t ExitCode = 0;
  int32_t Pid = 0;  // 0 when not started
};

class TSystemApi {
 public:
  virtual ~TSystemApi() = default;

  // "" when unknown.
  virtual std::string HostName() = 0;
  virtual std::string UserName() = 0;
  virtual std::string WorkgroupName() = 0;

  // A snapshot of the running processes. Throws std::runtime_error when none can be taken.
  virtual std::vector<TProcessEntry> Processes() = 0;
  // Whether the process exists and this program may signal it.
  virtual bool CanOpenProcess(int32_t Pid) = 0;

  // The folder's path without a trailing separator ("/" stays); "" when unknown.
  virtual std::string SpecialFolder(TSpecialFolder Folder) = 0;

  // Opens File: a program is started detached with Args as its argument vector and Dir (when
  // not empty) as its working folder; a document, folder or URL goes to the desktop's opener.
  // Never through a shell. Returns a ShellCode.
  virtual int32_t ShellOpen(const std::string& File, const std::vector<std::string>& Args,
                            const std::string& Dir) = 0;

  // Runs Program (a name searched in PATH, or a path) with Args as its argument vector, never
  // through a shell, and waits at most Timeout for its end. While it waits, the calling thread's
  // events keep flowing (when it has an event loop), so windows repaint and timers run.
  virtual TProgramRun RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                                 std::chrono::milliseconds Timeout) = 0;
};

// The layer in use; never null.
TSystemApi& SystemApi();

// Installs Api (nullptr restores the default) and returns the previous one (nullptr when that
// was the default). The caller keeps ownership and keeps Api alive while it is installed.
TSystemApi* SetSystemApi(TSystemApi* Api) noexcept;

// "scheme://..." or "mailto:...": handed to the opener as it is, never taken as a file name.
bool IsUrl(const std::string& S);
