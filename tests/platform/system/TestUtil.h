#pragma once
// Helpers of the system-information tests: temp folders in the sandbox, environment variables
// and the system layer set for one test. Files and message boxes: tests/support.

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/SystemApi.h"

namespace systest {

// A fresh folder below the test sandbox, removed again at the end.
class TTempDir {
 public:
  TTempDir() {
    const char* sandbox = std::getenv("JUX_TEST_SANDBOX");
    std::string tmpl = std::string(sandbox && *sandbox ? sandbox : "/tmp") + "/sysXXXXXX";
    std::filesystem::create_directories(std::filesystem::path(tmpl).parent_path());
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) FPath = buf.data();
  }
  ~TTempDir() {
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

// Sets (or with nullopt unsets) an environment variable until the end of the scope.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, std::optional<std::string> value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    Apply(value);
  }
  ~TScopedEnv() { Apply(FOld); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& v) {
    if (v)
      ::setenv(FName.c_str(), v->c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }
  std::string FName;
  std::optional<std::string> FOld;
};

// Installs a system layer until the end of the scope.
class TScopedSystemApi {
 public:
  explicit TScopedSystemApi(TSystemApi& api) : FPrevious(SetSystemApi(&api)) {}
  ~TScopedSystemApi() { SetSystemApi(FPrevious); }
  TScopedSystemApi(const TScopedSystemApi&) = delete;
  TScopedSystemApi& operator=(const TScopedSystemApi&) = delete;

 private:
  TSystemApi* FPrevious;
};

}  // namespace systest
