/*
 * SetUp records every variable of kTouched and points JUX_REGISTRY_USER and JUX_REGISTRY_MACHINE
 * at user.sqlite3 and machine.sqlite3 in a folder named after the running test. It also unsets
 * JUX_REGISTRY_MACHINE_READONLY, clears captured reports and notes the busy time-out. TearDown
 * undoes this in turn: it puts the time-out back, requires that no captured report is left, and
 * sets or unsets each recorded variable.
 */
#pragma once
// Fixture of the registry tests: every test gets registry files of its own below the binary's
// sandbox, so no case sees another's keys; reports the test did not take fail it. A busy time-out
// a test sets is undone after it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

inline void SetEnv(const char* Name, const std::string& Value) {
  ::setenv(Name, Value.c_str(), 1);
}
inline void UnsetEnv(const char* Name) {
  ::unsetenv(Name);
}

using testkit::ReadFile;
using testkit::WriteFile;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kTouched) {
      const char* v = std::getenv(name);
      // nullopt marks a variable that was unset, so TearDown unsets it again instead of leaving it
      // set to an empty text.
      FSaved[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    FDir = testkit::TestDir();
    SetEnv("JUX_REGISTRY_USER", UserFile());
    SetEnv("JUX_REGISTRY_MACHINE", MachineFile());
    UnsetEnv("JUX_REGISTRY_MACHINE_READONLY");
    ClearCapturedReports();
    FBusyTimeout = RegistryBusyTimeout();
  }

  void TearDown() override {
    SetRegistryBusyTimeout(FBusyTimeout);
    EXPECT_THAT(CapturedTexts(), ::testing::IsEmpty()) << "reports the test did not expect";
    ClearCapturedReports();
    for (const auto& [name, value] : FSaved) {
      if (value)
        SetEnv(name.c_str(), *value);
      else
        UnsetEnv(name.c_str());
    }
  }

  const fs::path& Dir() const { return FDir; }
  std::string UserFile() const { return (FDir / "user.sqlite3").string(); }
  std::string MachineFile() const { return (FDir / "machine.sqlite3").string(); }

  // Returns and clears the reports in one step, so a test that expects reports takes them here and
  // is not failed by TearDown's check.
  static std::vector<std::string> TakeReports() {
    auto texts = CapturedTexts();
    ClearCapturedReports();
    return texts;
  }

 private:
  // XDG_CONFIG_HOME and HOME are not changed in SetUp; they are listed so a test that changes them
  // gets them back.
  static constexpr const char* kTouched[] = {"JUX_REGISTRY_USER", "JUX_REGISTRY_MACHINE",
                                             "JUX_REGISTRY_MACHINE_READONLY", "XDG_CONFIG_HOME",
                                             "HOME"};
  fs::path FDir;
  std::chrono::milliseconds FBusyTimeout{};
  std::map<std::string, std::optional<std::string>> FSaved;
};
