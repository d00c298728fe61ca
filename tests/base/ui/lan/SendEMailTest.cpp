// The e-mail hand-off: the mail program's argument vector, its run with the program's windows
// disabled, and the box when it cannot be started or answers with a failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QWidget>

#include <chrono>
#include <string>
#include <vector>

#include "base/ui/LanMail.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/DlgCapture.h"
#include "tests/support/FakeSystemApi.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using TArgs = std::vector<std::string>;

// Arguments always start with --utf8, followed by subject, body and attachments, with the
// recipient last. Attachments are counted from attachment0 until one is missing or empty. Names
// ignore case and the first occurrence wins. Values keep everything after the first '=' and are
// passed without quoting.
TEST(MailArgumentsTest, SubjectBodyAttachmentsThenRecipient) {
  struct TCase {
    const char* What;
    std::vector<std::string> Mail;
    TArgs Args;
  };
  const TCase cases[] = {
      {"empty", {}, {"--utf8"}},
      {"all fields",
       {"to=a@b.de", "subject=Bericht", "body=Hallo\r\nWelt", "attachment0=/tmp/a.txt",
        "attachment1=/tmp/b c.txt"},
       {"--utf8", "--subject", "Bericht", "--body", "Hallo\r\nWelt", "--attach", "/tmp/a.txt",
        "--attach", "/tmp/b c.txt", "a@b.de"}},
      {"no recipient", {"subject=S", "to="}, {"--utf8", "--subject", "S"}},
      {"gap in the attachments",
       {"attachment0=/a", "attachment2=/c"},
       {"--utf8", "--attach", "/a"}},
      {"empty attachment ends the count",
       {"attachment0=/a", "attachment1=", "attachment2=/c"},
       {"--utf8", "--attach", "/a"}},
      {"no attachment0", {"attachment1=/b"}, {"--utf8"}},
      {"names ignore case, first line counts",
       {"TO=x@y.de", "to=later@y.de", "Subject=S"},
       {"--utf8", "--subject", "S", "x@y.de"}},
      {"value keeps further '='", {"subject=a=b"}, {"--utf8", "--subject", "a=b"}},
      {"UTF-8 and shell characters as they are",
       {"subject=Grüße $(rm -rf) ; `x`", "to=-x"},
       {"--utf8", "--subject", "Grüße $(rm -rf) ; `x`", "-x"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MailProgramArguments(c.Mail), c.Args) << c.What;
}

// Records, at the moment of the run, whether the windows were enabled.
class TWatchingSystemApi : public systest::TFakeSystemApi {
 public:
  std::vector<const QWidget*> Watched;
  std::vector<bool> EnabledAtStart;
  std::vector<std::chrono::milliseconds> Waits;
  // Snapshots each watched widget's enabled state and the timeout before delegating to the fake's
  // own run.
  TProgramRun RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                         std::chrono::milliseconds Timeout) override {
    for (const QWidget* w : Watched)
      EnabledAtStart.push_back(w->isEnabled());
    Waits.push_back(Timeout);
    return TFakeSystemApi::RunProgram(Program, Args, Timeout);
  }
};

class SendEMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetSystemApi returns the previous API, which TearDown restores.
    FPrevious = SetSystemApi(&Api);
    ClearCapturedReports();
    Main.show();
    Other.show();
    // Off starts disabled, so the test can check that re-enabling restores earlier states instead
    // of enabling everything.
    Off.setEnabled(false);
    Api.Watched = {&Main, &Other, &Off};
  }
  void TearDown() override { SetSystemApi(FPrevious); }

  TWatchingSystemApi Api;
  TDlgCapture Boxes;
  QWidget Main, Other, Off;

 private:
  TSystemApi* FPrevious = nullptr;
};

TEST_F(SendEMailTest, RunsTheMailProgramWithItsWindowsDisabledMeanwhile) {
  EXPECT_EQ(SendEMail(&Main, {"to=a@b.de", "subject=S"}), 0);
  ASSERT_EQ(Api.Ran.size(), 1u);
  EXPECT_EQ(Api.Ran[0].File, "xdg-email");
  EXPECT_EQ(Api.Ran[0].Args, (TArgs{"--utf8", "--subject", "S", "a@b.de"}));
  // Opened staying empty shows the program was run and waited for, not launched in the background.
  EXPECT_TRUE(Api.Opened.empty()) << "run and waited for, not started and forgotten";
  EXPECT_THAT(Api.Waits, ElementsAre(MailProgramWait));
  EXPECT_GT(MailProgramWait.count(), 0);
  // All three widgets, including Off, are disabled while the program runs.
  EXPECT_THAT(Api.EnabledAtStart, ElementsAre(false, false, false));
  // enabled again, and the one that was off stays off
  EXPECT_TRUE(Main.isEnabled());
  EXPECT_TRUE(Other.isEnabled());
  EXPECT_FALSE(Off.isEnabled());
  EXPECT_THAT(TDlgCapture::Shown(), IsEmpty());
}

// Result is 0 when the program exits with 0 or is still running at the timeout; any other outcome,
// including not starting, yields 2 and an error box.
TEST_F(SendEMailTest, TheMailProgramsAnswerDecides) {
  struct TCase {
    const char* What;
    TProgramRun Run;
    int32_t Result;  // 2: with the box
  };
  const TCase cases[] = {
      {"exit 0", {TProgramRun::Exited, 0, 10}, 0},
      {"still busy opening the mail", {TProgramRun::StillRunning, 0, 10}, 0},
      {"no mail program (xdg-email's 3)", {TProgramRun::Exited, 3, 10}, 2},
      {"action failed (4)", {TProgramRun::Exited, 4, 10}, 2},
      {"exit 1", {TProgramRun::Exited, 1, 10}, 2},
      {"killed by a signal", {TProgramRun::Killed, 9, 10}, 2},
      {"cannot start", {TProgramRun::NotStarted, 0, 0}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Api.RunResult = c.Run;
    Api.Ran.clear();
    // runs after the mail program, before any box
    std::vector<size_t> answered;
    // The third argument is a callback. It sees one recorded run and no box yet, so it runs after
    // the program and before any box.
    EXPECT_EQ(SendEMail(&Main, {"to=a@b.de"},
                        [&] {
                          answered.push_back(Api.Ran.size());
                          answered.push_back(TDlgCapture::Shown().size());
                        }),
              c.Result);
    EXPECT_THAT(answered, ElementsAre(1u, 0u));
    if (c.Result == 0) {
      EXPECT_THAT(TDlgCapture::Shown(), IsEmpty());
    } else {
      ASSERT_EQ(TDlgCapture::Shown().size(), 1u);
      const auto& box = TDlgCapture::Shown()[0];
      EXPECT_EQ(box.Caption, "Error");
      EXPECT_EQ(box.Text,
                "Fehler, Email konnte nicht im Standardmailprogramm generiert werden! Bitte "
                "manuell versenden");
      EXPECT_EQ(box.Type, mtError);
      EXPECT_EQ(box.Buttons, mbOK);
    }
    // The recorded boxes are cleared so the next case counts from zero.
    TDlgCapture::Shown().clear();
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_TRUE(Other.isEnabled());
  }
}

// When the fake API fails with FailWith, SendEMail returns 2, records the message prefixed with
// "SendEMail: ", shows no box and still re-enables the windows.
TEST_F(SendEMailTest, FailedPreparationIsReportedAndEnablesTheWindowsAgain) {
  Api.FailWith = "no processes";
  EXPECT_EQ(SendEMail(&Main, {"to=a@b.de"}), 2);
  EXPECT_THAT(CapturedTexts(), ElementsAre("SendEMail: no processes"));
  EXPECT_TRUE(Main.isEnabled());
  EXPECT_TRUE(Other.isEnabled());
  EXPECT_THAT(TDlgCapture::Shown(), IsEmpty());
}

}  // namespace
