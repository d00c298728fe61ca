#pragma once
// Pins the format settings of a test to German or English and captures message boxes.

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/core/MessageBox.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/CaptureSink.h"

inline TFormatSettings GermanProvider() {
  return FormatSettingsForLocale("de_DE");
}
inline TFormatSettings EnglishProvider() {
  return FormatSettingsForLocale("en_US");
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCapturedReports();
    FBoxes.emplace();
    Pin("de_DE");
  }
  void TearDown() override {
    // nothing here may show anything unless a test says so
    EXPECT_TRUE(CapturedTexts().empty());
    FBoxes.reset();
    SetFormatSettingsProvider(nullptr);
  }
  // "de_DE" or "en_US"; also resets the program's settings to that locale
  static void Pin(const std::string& locale) {
    SetFormatSettingsProvider(locale == "en_US" ? &EnglishProvider : &GermanProvider);
  }

  std::optional<TBoxCapture> FBoxes;
};
