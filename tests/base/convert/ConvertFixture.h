#pragma once
// Pins the format settings of a test to German or English and captures message boxes.

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/core/MessageBox.h"
#include "tests/support/CaptureSink.h"

inline std::vector<std::string>& ConvertBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

inline TFormatSettings GermanProvider() {
  return FormatSettingsForLocale("de_DE");
}
inline TFormatSettings EnglishProvider() {
  return FormatSettingsForLocale("en_US");
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConvertBoxes().clear();
    ClearCapturedReports();
    SetMessageBoxHook([](const QString& text) { ConvertBoxes().push_back(text.toStdString()); });
    Pin("de_DE");
  }
  void TearDown() override {
    // nothing here may show anything unless a test says so
    EXPECT_TRUE(CapturedTexts().empty());
    SetMessageBoxHook(nullptr);
    SetFormatSettingsProvider(nullptr);
  }
  // "de_DE" or "en_US"; also resets the program's settings to that locale
  static void Pin(const std::string& locale) {
    SetFormatSettingsProvider(locale == "en_US" ? &EnglishProvider : &GermanProvider);
  }
};
