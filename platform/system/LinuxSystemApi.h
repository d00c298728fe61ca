#pragma once
// The system-information layer on Linux: gethostname, the password database, smb.conf, /proc,
// XDG folders, QProcess and the desktop's opener (xdg-open).

#include <string>
#include <vector>

#include "platform/system/SystemApi.h"

struct TLinuxSystemOptions {
  std::string SmbConfPath = "/etc/samba/smb.conf";
  std::string ProcRoot = "/proc";
  // Opens documents, folders and URLs: a name searched in PATH, or a path.
  std::string Opener = "xdg-open";
};

class TLinuxSystemApi : public TSystemApi {
 public:
  explicit TLinuxSystemApi(TLinuxSystemOptions Options = {});

  std::string HostName() override;
  std::string UserName() override;
  std::string WorkgroupName() override;
  std::vector<TProcessEntry> Processes() override;
  bool CanOpenProcess(int32_t Pid) override;
  std::string SpecialFolder(TSpecialFolder Folder) override;
  // A relative File is taken from Dir (or the current folder); a name without "/" is searched
  // in PATH first. Executable files that are ELF binaries or "#!" scripts (or cannot be read)
  // are started; other files, folders and URLs go to the opener with File as its only argument
  // (Args are a program's only).
  int32_t ShellOpen(const std::string& File, const std::vector<std::string>& Args,
                    const std::string& Dir) override;
  // Started with posix_spawn (standard input from /dev/null, output to ours); a child still
  // running after Timeout is reaped by a thread of its own once it ends.
  TProgramRun RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                         std::chrono::milliseconds Timeout) override;

 protected:
  // Starts Program (an absolute path) detached, without a shell; false when it did not start.
  virtual bool StartDetached(const std::string& Program, const std::vector<std::string>& Args,
                             const std::string& Dir);

 private:
  int32_t OpenWithOpener(const std::string& Target, const std::string& Dir);

  TLinuxSystemOptions FOptions;
};
