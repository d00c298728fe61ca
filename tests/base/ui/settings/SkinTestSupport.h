#pragma once
// Fixture of the skin tests: the skin file lives in the test's own folder, the user is "anna".

#include <gtest/gtest.h>

#include <string>

#include "base/core/SysInfo.h"
#include "base/ui/SkinSettings.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/RegistryFixture.h"

class SkinTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    InitMachineIdentity();
    FSavedUser = sWinUserName;
    sWinUserName = "anna";
    SetSkinFileFolder(Dir().string());
  }
  void TearDown() override {
    SetSkinFileFolder("");
    SetApplicationFormsProvider(nullptr);
    sWinUserName = FSavedUser;
    RegistryTest::TearDown();
  }

  fs::path SkinFile() const { return Dir() / "Skins.smc"; }
  // Writes the skin file as it would be after edits by hand (line ends LF or CR LF as given).
  void WriteSkinFile(const std::string& Text) const { WriteFile(SkinFile(), Text); }
  std::string SkinFileText() const { return ReadFile(SkinFile()); }

 private:
  std::string FSavedUser;
};
