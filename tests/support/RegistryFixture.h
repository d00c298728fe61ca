#pragma once
// Fixture of the registry tests: every test gets registry files of its own below the binary's
// sandbox, so no case sees another's keys; reports the test did not take fail it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/support/CaptureSink.h"

namespace fs = std::filesystem;

inline void SetEnv(const char* Name, const std::string& Value) {
  ::setenv(Name, Value.c_str(), 1);
}
inline void UnsetEnv(const char* Name) {
  ::unsetenv(Name);
}

inline std::string FileBytes(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const fs::path& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kTouched) {
      const char* v = std::getenv(name);
      FSaved[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    const char* sandbox = std::getenv("JUX_TEST_SANDBOX");
    ASSERT_NE(sandbox, nullptr);
    FDir = fs::path(sandbox) / name;
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    SetEnv("JUX_REGISTRY_USER", UserFile());
    SetEnv("JUX_REGISTRY_MACHINE", MachineFile());
    UnsetEnv("JUX_REGISTRY_MACHINE_READONLY");
    ClearCapturedReports();
  }

  void TearDown() override {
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

  static std::vector<std::string> TakeReports() {
    auto texts = CapturedTexts();
    ClearCapturedReports();
    return texts;
  }

 private:
  static constexpr const char* kTouched[] = {"JUX_REGISTRY_USER", "JUX_REGISTRY_MACHINE",
                                             "JUX_REGISTRY_MACHINE_READONLY", "XDG_CONFIG_HOME",
                                             "HOME"};
  fs::path FDir;
  std::map<std::string, std::optional<std::string>> FSaved;
};
