// The message-box sink: reports go to the program's message box; ReportException hands real
// exceptions to the crash reporter first.

#include <gtest/gtest.h>

#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/core/cadinterface.h"

namespace {
// Texts that reached the message-box hook, in the order they were shown.
std::vector<std::string> gBoxes;
std::vector<std::string> gCrashes;

void CaptureBox(const QString& text) {
  gBoxes.push_back(text.toStdString());
}
void CaptureCrash(const std::exception& e) {
  gCrashes.push_back(e.what());
}

// The fixture routes the box and the crash reporter into vectors and removes both hooks
// afterwards, so later tests use the real paths again.
class SinkMsgBox : public ::testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    gCrashes.clear();
    SetMessageBoxHook(&CaptureBox);
    SetCrashReportHook(&CaptureCrash);
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    SetCrashReportHook(nullptr);
  }
};
}  // namespace

TEST_F(SinkMsgBox, ShowsTextsInTheMessageBox) {
  ShowMessagePChar("Datei nicht gefunden");
  // A null pointer shows an empty text.
  ShowMessagePChar(nullptr);
  ShowMessageStr(QStringLiteral("Größe: ungültig"));
  EXPECT_EQ(gBoxes, (std::vector<std::string>{"Datei nicht gefunden", "", "Größe: ungültig"}));
  EXPECT_TRUE(gCrashes.empty());
}

TEST_F(SinkMsgBox, ReportExceptionCrashReportsOnlyRealExceptions) {
  // Only an exception derived from std::exception reaches the crash hook. An int or a null
  // exception_ptr shows just the prefix in the box.
  ReportException("Set_FilterAll: ", std::make_exception_ptr(std::runtime_error("kein Speicher")));
  ReportException("ApplGetMainPath: ", std::make_exception_ptr(7));
  ReportException("ApplGetPatternPath: ", nullptr);
  EXPECT_EQ(gBoxes, (std::vector<std::string>{"Set_FilterAll: kein Speicher",
                                              "ApplGetMainPath: ", "ApplGetPatternPath: "}));
  EXPECT_EQ(gCrashes, std::vector<std::string>{"kein Speicher"});
}

TEST_F(SinkMsgBox, WithoutHookTheBoxFallsBackToStderr) {
  // Without a hook the text goes to stderr with a newline added.
  SetMessageBoxHook(nullptr);
  ::testing::internal::CaptureStderr();
  ShowMessagePChar("ohne Fenster");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ohne Fenster\n");
}
