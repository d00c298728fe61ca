#pragma once
// A system layer whose answers the test sets; it records what it was asked to open or run.

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/SystemApi.h"

namespace systest {

class TFakeSystemApi : public TSystemApi {
 public:
  struct TOpen {
    std::string File;
    std::vector<std::string> Args;
    std::string Dir;
  };

  std::string Host, User, Workgroup;
  std::vector<TProcessEntry> ProcessList;
  std::set<int32_t> Openable;
  std::map<TSpecialFolder, std::string> Folders;
  int32_t OpenResult = ShellCode::Ok;
  std::string FailWith;  // when set, every query throws std::runtime_error with it

  // What RunProgram answers, and what it was asked to run.
  TProgramRun RunResult{TProgramRun::Exited, 0, 4711};
  std::vector<TOpen> Ran;

  std::vector<TOpen> Opened;
  std::vector<int32_t> OpenAsked;  // pids given to CanOpenProcess

  std::string HostName() override { return Answer(Host); }
  std::string UserName() override { return Answer(User); }
  std::string WorkgroupName() override { return Answer(Workgroup); }
  std::vector<TProcessEntry> Processes() override {
    Check();
    return ProcessList;
  }
  bool CanOpenProcess(int32_t Pid) override {
    Check();
    OpenAsked.push_back(Pid);
    return Openable.count(Pid) > 0;
  }
  std::string SpecialFolder(TSpecialFolder Folder) override {
    Check();
    auto it = Folders.find(Folder);
    return it == Folders.end() ? std::string() : it->second;
  }
  int32_t ShellOpen(const std::string& File, const std::vector<std::string>& Args,
                    const std::string& Dir) override {
    Check();
    Opened.push_back({File, Args, Dir});
    return OpenResult;
  }
  TProgramRun RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                         std::chrono::milliseconds /*Timeout*/) override {
    Check();
    Ran.push_back({Program, Args, {}});
    return RunResult;
  }

 private:
  void Check() const {
    if (!FailWith.empty()) throw std::runtime_error(FailWith);
  }
  std::string Answer(const std::string& s) const {
    Check();
    return s;
  }
};

}  // namespace systest
