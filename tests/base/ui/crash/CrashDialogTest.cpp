// The crash reporter in the program: the dialog's buttons and texts, sending, saving, closing,
// the non-interactive mode, freezes (also with the library's copy of the reporter in the same
// process), the screenshot and the error sink's hand-over. Every window runs through the dialog
// providers; the mail program through the fake system layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/ui/CrashDialog.h"
#include "base/ui/CrashReporter.h"
#include "base/ui/DialogProvider.h"
#include "platform/crash/CrashReport.h"
#include "platform/crash/ModuleCheck.h"
#include "platform/sink/ErrorSink.h"
#include "tests/support/DlgCapture.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/FakeWatchdogClock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Texts.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using testkit::CountOf;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A function-local static that collects every text the message-box hook receives. SetUp clears it
// before each test.
std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
void CaptureBox(const QString& Text) {
  Boxes().push_back(Text.toStdString());
}

// One place that fails, so that the same text makes the same report.
__attribute__((noinline, noipa)) void Fail(const std::string& Text) {
  // Every report comes from this one call site, so two calls with the same Text produce identical
  // reports. The reporter counts the second as a repeat.
  CrashReportException(std::runtime_error(Text));
}

// Notes, when the mail program runs, whether the send box is up; keeps what the attachments hold
// at that moment (the mail program reads them then).
class TWatchingApi : public systest::TFakeSystemApi {
 public:
  // Holds one entry for each RunProgram call, in the order of the calls.
  std::vector<bool> SendBoxUp;
  std::vector<std::vector<std::string>> AttachedTexts;
  TProgramRun RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                         std::chrono::milliseconds Timeout) override {
    // Scans the top-level widgets for a visible TCrashWaitBox titled "eMail senden" and named
    // SendAssistant. This tells whether the send box is up at the moment the mail program would
    // start.
    bool up = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      up = up || (qobject_cast<TCrashWaitBox*>(w) && w->isVisible() &&
                  w->windowTitle() == QStringLiteral("eMail senden") &&
                  w->objectName() == QStringLiteral("SendAssistant"));
    SendBoxUp.push_back(up);
    std::vector<std::string> texts;
    // Takes each "--attach" whose next argument ends in ".txt" and reads that file now, while the
    // reporter has it in place. The screenshot attachment is skipped.
    for (size_t i = 0; i + 1 < Args.size(); ++i)
      if (Args[i] == "--attach" && Args[i + 1].ends_with(".txt"))
        texts.push_back(testkit::ReadFile(Args[i + 1]));
    AttachedTexts.push_back(texts);
    // The base fake then records the run and answers with its RunResult. Tests read Ran and set
    // RunResult on it.
    return TFakeSystemApi::RunProgram(Program, Args, Timeout);
  }
};

class CrashReporterTest : public ::testing::Test {
 protected:
  // Clears both variables so the default mode and recipient apply. Swaps in the fake system layer
  // and the box hook, keeping the previous ones for TearDown, then installs the reporter.
  void SetUp() override {
    Dir = testkit::TestDir();
    unsetenv("JUX_CRASH_NONINTERACTIVE");
    unsetenv("JUX_CRASH_MAIL_TO");
    FPreviousApi = SetSystemApi(&Api);
    FPreviousBox = SetMessageBoxHook(&CaptureBox);
    Boxes().clear();
    Install();
    // by default every dialog is noted and continued
    Script([](TCrashDialog&) { return int(crContinue); });
  }
  // Undoes SetUp: the reporter goes first, then the dialog hooks, and the previous system layer
  // and box hook come back.
  void TearDown() override {
    UninstallCrashReporter();
    SetShowModalHook({});
    SetFileDialogHook({});
    SetSystemApi(FPreviousApi);
    SetMessageBoxHook(FPreviousBox);
    unsetenv("JUX_CRASH_NONINTERACTIVE");
    unsetenv("JUX_CRASH_MAIL_TO");
  }

  // Freezes are watched on Clock.
  void Install(std::chrono::milliseconds FreezePeriod = 0ms) {
    // The default period of 0 ms is also what the library case named program_without_freezes gives
    // a reporter that watches no freezes.
    TCrashReporterOptions o;
    o.Folder = Dir.string();
    o.FreezePeriod = FreezePeriod;
    o.FreezeClock = &Clock;
    // Counts instead of ending the test program, so the tests can check whether "close" was
    // chosen.
    o.Close = [this] { ++Closed; };
    InstallCrashReporter(o);
  }

  // The program's thread answers (again): it handles what was posted to it meanwhile, and its
  // event loop runs until the reporter's heartbeat has beaten; false when it does not beat.
  [[nodiscard]] bool Answer() {
    // Posted events run first, because a pending freeze dialog is posted to the program's thread.
    QCoreApplication::sendPostedEvents();
    // The heartbeat reads the clock, so a rise in Reads past this count means the heartbeat has
    // beaten. WaitFor gives false if that never happens.
    const std::size_t reads = Clock.Reads();
    return testkit::WaitFor([&] { return Clock.Reads() > reads; });
  }

  // Runs Answer on every crash dialog instead of showing it; notes each dialog's message.
  void Script(std::function<int(TCrashDialog&)> Answer) {
    // Dialogs that are not crash dialogs get 0 without being noted. Crash dialogs have their
    // message recorded before Answer decides the result.
    SetShowModalHook([this, Answer](QDialog* d) {
      auto* dialog = qobject_cast<TCrashDialog*>(d);
      if (!dialog) return 0;
      Messages.push_back(dialog->MessageLabel->text().toStdString());
      return Answer(*dialog);
    });
  }

  std::string Report() const { return testkit::ReadFile(Dir / CrashReportFileName); }

  fs::path Dir;
  TFakeWatchdogClock Clock;  // outlives the reporter, which TearDown takes away
  TWatchingApi Api;
  TDlgCapture MessageDlgs;
  std::vector<std::string> Messages;
  int Closed = 0;

 private:
  TSystemApi* FPreviousApi = nullptr;
  TMessageBoxHook FPreviousBox = nullptr;
};

// Lists the buttons in findChildren order. isVisibleTo is used so the list works before the dialog
// is ever shown.
std::vector<std::string> VisibleButtons(const QDialog& Dialog) {
  std::vector<std::string> out;
  for (const QPushButton* b : Dialog.findChildren<QPushButton*>())
    if (b->isVisibleTo(&Dialog)) out.push_back(b->text().toStdString());
  return out;
}

TEST_F(CrashReporterTest, DialogButtonsTextsFocusAndDetails) {
  bool checked = false;
  Script([&](TCrashDialog& d) {
    EXPECT_THAT(VisibleButtons(d),
                ElementsAre("Bugreport senden", "Bugreport speichern", "Anwendung fortsetzen",
                            "Anwendung schließen", "Details"));
    // Shown so that focus, the default button and the details toggle behave as they would on
    // screen.
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.focusWidget(), d.SendButton) << "the first button has the focus";
    EXPECT_TRUE(d.SendButton->isDefault());
    EXPECT_FALSE(d.DetailsView->isVisible());
    d.DetailsButton->click();
    EXPECT_TRUE(d.DetailsView->isVisible());
    EXPECT_THAT(d.DetailsView->toPlainText().toStdString(),
                HasSubstr("Fehler: std::runtime_error: kaputt\n"));
    d.DetailsButton->click();
    EXPECT_FALSE(d.DetailsView->isVisible());
    checked = true;
    return int(crContinue);
  });
  Fail("kaputt");
  EXPECT_TRUE(checked);
  EXPECT_THAT(Messages, ElementsAre("In der Anwendung ist ein Fehler aufgetreten."));
  // The report is written although the user only chose to continue.
  EXPECT_EQ(CountOf(Report(), "Fehler: std::runtime_error: kaputt\n"), 1) << "saved automatically";
  EXPECT_EQ(Closed, 0);
  EXPECT_TRUE(Api.Ran.empty()) << "nothing is sent by itself";
}

TEST_F(CrashReporterTest, RepeatedReportIsNeitherShownNorSavedAgain) {
  // the same calls from the same places; the second round in a new run of the reporter, which
  // knows the earlier reports from the file
  for (int round = 0; round < 2; ++round) {
    // Round 1 installs a new reporter, which reads the earlier reports from the file. Messages is
    // never cleared, so still 2 dialogs and 2 headers after round 1 means nothing was new.
    if (round == 1) {
      UninstallCrashReporter();
      Install();
    }
    for (int i = 0; i < 2; ++i)
      Fail("doppelt");
    Fail("anders");
    EXPECT_EQ(Messages.size(), 2u) << round;
    EXPECT_EQ(CountOf(Report(), CrashReportHeader), 2) << round;
  }
}

TEST_F(CrashReporterTest, SendHandsCopyReportFileAndScreenshotToTheMailProgramAndKeepsTheFile) {
  struct TCase {
    const char* MailToEnv;
    const char* Recipient;
  };
  // With no variable set, the mail goes to the built-in address. When JUX_CRASH_MAIL_TO is set, it
  // replaces that address; TearDown unsets it.
  const TCase cases[] = {{nullptr, "bugreport@zolm.de"}, {"it@firma.de", "it@firma.de"}};
  QWidget window;
  window.setGeometry(20, 30, 240, 120);
  window.show();
  int n = 0;
  for (const TCase& c : cases) {
    if (c.MailToEnv) setenv("JUX_CRASH_MAIL_TO", c.MailToEnv, 1);
    // Installed again after the variable is set, so each case's reporter starts with that case's
    // setting.
    Install();
    Api.Ran.clear();
    Script([](TCrashDialog& d) {
      d.SendButton->click();
      return int(crContinue);
    });
    // The counter makes each case's text different, so the second case is not taken as a repeat of
    // the first.
    Fail("senden " + std::to_string(n++));
    ASSERT_EQ(Api.Ran.size(), 1u) << c.Recipient;
    const std::string copy = (Dir / "mail" / "bugreport.txt").string();
    const std::string file = (Dir / "bugreport.txt").string();
    const std::string shot = (Dir / "mail" / "screenshot.png").string();
    EXPECT_EQ(Api.Ran[0].File, "xdg-email");
    // The attachments come in this order: the copy holding only this report, the whole report
    // file, then the screenshot. The recipient is the last argument.
    EXPECT_THAT(Api.Ran[0].Args,
                ElementsAre("--utf8", "--subject", "Bugreport", "--body", "Siehe Anhang.",
                            "--attach", copy, "--attach", file, "--attach", shot, c.Recipient));
    EXPECT_EQ(Api.SendBoxUp.back(), true) << "the send box is up while the mail is handed over";
    const auto reports = SplitCrashReports(Report());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(testkit::ReadFile(copy), reports.back()) << "the copy is the report alone";
    EXPECT_EQ(CountOf(Report(), CrashReportHeader), n) << "the report file stays after sending";
    const QImage image(QString::fromStdString(shot));
    EXPECT_EQ(image.depth(), 8);
    // The screenshot covers the one shown window in device pixels, e.g. 240x120 at ratio 1.25
    // gives 300x150.
    EXPECT_EQ(image.size(), window.size() * window.devicePixelRatioF());
  }
  // The hand-over succeeded both times, so no message dialog was shown.
  EXPECT_THAT(TDlgCapture::Shown(), IsEmpty()) << "the mail program took both mails";
}

TEST_F(CrashReporterTest, ReportsSavedBeforeGoWithTheNextMail) {
  // the first report is only saved (the user goes on), the second is sent
  bool send = false;
  Script([&](TCrashDialog& d) {
    if (send) d.SendButton->click();
    return int(crContinue);
  });
  Fail("zuerst gespeichert");
  send = true;
  Fail("dann gesendet");
  ASSERT_EQ(Api.AttachedTexts.size(), 1u);
  // Two .txt attachments. First comes the mail copy with only the new report; second the whole
  // file, which also holds the earlier report that was only saved.
  ASSERT_EQ(Api.AttachedTexts[0].size(), 2u) << "this report and the report file";
  EXPECT_EQ(CountOf(Api.AttachedTexts[0][0], CrashReportHeader), 1);
  EXPECT_THAT(Api.AttachedTexts[0][0], HasSubstr("dann gesendet"));
  EXPECT_EQ(CountOf(Api.AttachedTexts[0][1], CrashReportHeader), 2);
  EXPECT_THAT(Api.AttachedTexts[0][1], HasSubstr("zuerst gespeichert"));
}

// The same visible wait-box check as TWatchingApi, without the object-name test. Here it runs
// after the hand-over, when any box is shown.
bool SendBoxUp() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TCrashWaitBox*>(w) && w->isVisible() &&
        w->windowTitle() == QStringLiteral("eMail senden"))
      return true;
  return false;
}

// Notes each box and whether the send box was still up under it.
struct TBoxNote {
  std::string Caption, Text;
  bool SendBoxUp;
};
std::vector<TBoxNote> gBoxNotes;
// Notes the box and whether the send box is still visible, then answers with the request's default
// button.
TModalResult NoteBox(const TMessageDlgRequest& R) {
  gBoxNotes.push_back(
      {R.Caption ? R.Caption->toStdString() : std::string(), R.Text->toStdString(), SendBoxUp()});
  return R.Default;
}

TEST_F(CrashReporterTest, ReturnSendsAndAFailedHandOverIsShown) {
  const TMessageDlgHook previous = SetMessageDlgHook(&NoteBox);
  struct TCase {
    const char* What;
    TProgramRun Run;
    bool Box;
  };
  // A run that exited with code 0 counts as taken. Exit code 3, or a program that never started,
  // must bring up the error box.
  const TCase cases[] = {
      {"taken", {TProgramRun::Exited, 0, 7}, false},
      {"no mail program", {TProgramRun::Exited, 3, 7}, true},
      {"cannot start", {TProgramRun::NotStarted, 0, 0}, true},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Api.RunResult = c.Run;
    Api.Ran.clear();
    gBoxNotes.clear();
    Script([](TCrashDialog& d) {
      d.show();
      QApplication::processEvents();
      // Return triggers the default button, which is "Bugreport senden".
      QTest::keyClick(&d, Qt::Key_Return);
      return int(crContinue);
    });
    Fail("Eingabetaste " + std::to_string(n++));
    EXPECT_EQ(Api.Ran.size(), 1u) << "Return is \"Bugreport senden\"";
    EXPECT_EQ(Api.SendBoxUp.back(), true) << "the send box is up while the mail is handed over";
    if (c.Box) {
      ASSERT_EQ(gBoxNotes.size(), 1u);
      EXPECT_EQ(gBoxNotes[0].Caption, "Error");
      EXPECT_EQ(gBoxNotes[0].Text,
                "Fehler, Email konnte nicht im Standardmailprogramm generiert werden! Bitte "
                "manuell versenden");
      // The send box is closed before the error box opens.
      EXPECT_FALSE(gBoxNotes[0].SendBoxUp) << "the send box went before the box";
    } else {
      EXPECT_TRUE(gBoxNotes.empty());
    }
    EXPECT_FALSE(SendBoxUp());
  }
  SetMessageDlgHook(previous);
}

// The module's file as the test says it is.
TModuleCheck gModule;
// Ignores the address and returns whatever module state the current case put in gModule.
TModuleCheck FakeModuleCheck(const void*) {
  return gModule;
}

TEST_F(CrashReporterTest, ReportOfAModuleWhoseFileIsNoLongerTheRunningOneSaysSo) {
  struct TCase {
    const char* What;
    TModuleCheck Module;
    const char* Message;
    const char* Detail;  // "" when none
  };
  // Intact and Unknown keep the normal message and leave out any Build-ID line. Corrupt switches
  // the message and names the file and both IDs; an empty file ID is written as "ohne".
  const TCase cases[] = {
      {"intact",
       {TModuleState::Intact, "/opt/juxAdminGUI", "ab12", "ab12"},
       "In der Anwendung ist ein Fehler aufgetreten.",
       ""},
      {"no build id",
       {TModuleState::Unknown, "/opt/juxAdminGUI", "", ""},
       "In der Anwendung ist ein Fehler aufgetreten.",
       ""},
      {"replaced",
       {TModuleState::Corrupt, "/opt/juxAdminGUI", "ab12", "cd34"},
       "Das Modul ist korrupt.",
       "Modul /opt/juxAdminGUI: Build-ID geladen ab12, Datei cd34"},
      {"gone",
       {TModuleState::Corrupt, "/opt/libJUXkClient_32.so", "ab12", ""},
       "Das Modul ist korrupt.",
       "Modul /opt/libJUXkClient_32.so: Build-ID geladen ab12, Datei ohne"},
  };
  const TModuleCheckHook previous = SetModuleCheckHook(&FakeModuleCheck);
  int n = 0;
  for (const TCase& c : cases) {
    gModule = c.Module;
    Messages.clear();
    Fail("Modul " + std::to_string(n++));
    EXPECT_THAT(Messages, ElementsAre(c.Message)) << c.What;
    const std::string last = SplitCrashReports(Report()).back();
    EXPECT_THAT(last, HasSubstr(std::string("Meldung: ") + c.Message + "\n")) << c.What;
    EXPECT_THAT(last, HasSubstr("Fehler: std::runtime_error: Modul")) << c.What;
    if (*c.Detail)
      EXPECT_THAT(last, HasSubstr(c.Detail)) << c.What;
    else
      EXPECT_THAT(last, Not(HasSubstr("Build-ID"))) << c.What;
  }
  SetModuleCheckHook(previous);
}

TEST_F(CrashReporterTest, TheRunningTestIsItsOwnIntactModule) {
  // Checks the real module that holds CrashReportException, which the test expects to be this test
  // program itself.
  const TModuleCheck m = CheckModuleOf(reinterpret_cast<const void*>(&CrashReportException));
  EXPECT_EQ(int(m.State), int(TModuleState::Intact))
      << m.File << " " << m.LoadedId << " " << m.FileId;
  EXPECT_FALSE(m.LoadedId.empty());
  EXPECT_TRUE(m.File.ends_with("base_ui_crash_test")) << m.File;
}

TEST_F(CrashReporterTest, ContinueGoesOnCloseEndsTheProgram) {
  struct TCase {
    // A pointer to member picks which of the dialog's buttons the case clicks.
    QPushButton* TCrashDialog::*Button;
    int Closed;
  };
  const TCase cases[] = {{&TCrashDialog::ContinueButton, 0}, {&TCrashDialog::CloseButton, 1}};
  int n = 0;
  for (const TCase& c : cases) {
    Closed = 0;
    Script([&](TCrashDialog& d) {
      (d.*c.Button)->click();
      // The click sets the dialog's result, which the hook hands back as if exec had returned it.
      // CloseButton's result makes the reporter call Close once.
      return d.result();
    });
    Fail("Knopf " + std::to_string(n++));
    EXPECT_EQ(Closed, c.Closed);
  }
}

TEST_F(CrashReporterTest, SaveAppendsTheReportWhereTheUserChooses) {
  struct TCase {
    const char* What;
    bool Accept;
    fs::path Target;
    int InTarget;  // reports in the chosen file afterwards
  };
  // Created again in every case, so the file dialog's target folder exists.
  const fs::path other = Dir / "kopie" / "meinbericht.txt";
  const TCase cases[] = {
      {"other file", true, other, 1},
      {"the report file itself", true, Dir / CrashReportFileName, 2},
      {"cancelled", false, other, 1},
  };
  TFileDialogRequest asked;
  int n = 0;
  for (const TCase& c : cases) {
    fs::create_directories(other.parent_path());
    SetFileDialogHook([&](const TFileDialogRequest& R) {
      asked = R;
      TFileDialogAnswer a;
      a.Accepted = c.Accept;
      a.Files = {QString::fromStdString(c.Target.string())};
      return a;
    });
    Script([](TCrashDialog& d) {
      d.SaveButton->click();
      return int(crContinue);
    });
    Fail("speichern " + std::to_string(n++));
    EXPECT_TRUE(asked.Save) << c.What;
    QWidget shown;
    ASSERT_TRUE(asked.OnShow) << c.What;
    // OnShow names the save dialog when it opens; here it is applied to a plain widget to read the
    // name it sets.
    asked.OnShow(&shown);
    EXPECT_EQ(shown.objectName(), QStringLiteral("SaveAssistant")) << c.What;
    EXPECT_EQ(asked.FileName, QStringLiteral("bugreport.txt")) << c.What;
    EXPECT_EQ(CountOf(testkit::ReadFile(c.Target), CrashReportHeader), c.InTarget) << c.What;
  }
}

TEST_F(CrashReporterTest, NonInteractiveModeAnswersWithoutDialog) {
  struct TCase {
    const char* Mode;
    size_t Dialogs, Mails;
    int Closed;
  };
  // "send" mails without a dialog and "close" calls Close. Any other value, including an empty
  // one, shows the dialog as usual.
  const TCase cases[] = {
      {"send", 0, 1, 0},  {"save", 0, 0, 0}, {"continue", 0, 0, 0},
      {"close", 0, 0, 1}, {"", 1, 0, 0},  // anything else asks
  };
  int n = 0;
  for (const TCase& c : cases) {
    setenv("JUX_CRASH_NONINTERACTIVE", c.Mode, 1);
    Messages.clear();
    Api.Ran.clear();
    Closed = 0;
    Fail("ohne Dialog " + std::to_string(n++));
    EXPECT_EQ(Messages.size(), c.Dialogs) << c.Mode;
    EXPECT_EQ(Api.Ran.size(), c.Mails) << c.Mode;
    EXPECT_EQ(Closed, c.Closed) << c.Mode;
    // n counts the cases run so far, and each case adds exactly one report whatever the mode.
    EXPECT_EQ(CountOf(Report(), CrashReportHeader), n) << c.Mode << ": saved in every mode";
  }
}

// A freeze period of the tests: on the fake clock its length only sets the heartbeat's interval
// (a tenth of it), which the tests wait for.
constexpr std::chrono::milliseconds kFreezePeriod = 100ms;

TEST_F(CrashReporterTest, FreezeIsSavedAndShownOnceWhenTheProgramAnswersAgain) {
  // The period is 100 ms, so the heartbeat runs at 10 ms or less.
  Install(kFreezePeriod);
  // the program's thread hangs six periods, the watchdog looking after each
  for (int i = 0; i < 6; ++i)
    Clock.Advance(kFreezePeriod);
  EXPECT_EQ(CountOf(Report(), "Meldung: Die Anwedung reagiert nicht mehr.\n"), 1)
      << "saved at once, and once";
  EXPECT_TRUE(Messages.empty()) << "shown only when the program answers again";
  // Only when posted events run again does the freeze dialog appear.
  ASSERT_TRUE(Answer()) << "no beat";
  EXPECT_THAT(Messages, ElementsAre("Die Anwedung reagiert nicht mehr."));
  // A new freeze straight after the beat must be seen as a repeat: no second dialog and no second
  // header.
  Clock.Advance(kFreezePeriod);  // after that beat, the same freeze again
  ASSERT_TRUE(Answer()) << "no beat";
  EXPECT_EQ(Messages.size(), 1u) << "the same freeze again is a repeat";
  EXPECT_EQ(CountOf(Report(), CrashReportHeader), 1);
}

TEST_F(CrashReporterTest, NoFreezeWhileTheProgramAnswers) {
  Install(kFreezePeriod);
  // The heartbeat timer is found by its object name among qApp's direct children.
  const auto* heartbeat = qApp->findChild<QTimer*>(QString::fromLatin1(CrashReporterHeartbeat),
                                                   Qt::FindDirectChildrenOnly);
  ASSERT_NE(heartbeat, nullptr);
  EXPECT_TRUE(heartbeat->isActive());
  // With a period of 100 ms, the interval must be 10 ms or less.
  EXPECT_LE(heartbeat->intervalAsDuration() * 10, kFreezePeriod)
      << "ten beats a period, so that a late one is no freeze";
  // between two beats the clock runs almost a period, six times: a watchdog that misses the beats
  // reports within them
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(Answer()) << "no beat";
    // Each step is 99 ms, just under a period. The clock still runs about six periods in total
    // without a freeze, because a beat comes between steps.
    Clock.Advance(kFreezePeriod - 1ms);
  }
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(Messages.empty());
  // No freeze means no report file is written at all.
  EXPECT_FALSE(fs::exists(Dir / CrashReportFileName));
}

// Where the program's thread hangs while the watchdogs' clock runs a minute on and they look, kept
// a function of its own so that the report can name it.
__attribute__((noinline, noipa)) void HangWhileTheWatchdogsLook(TFakeWatchdogClock& Clock) {
  // 60001 ms is one millisecond past the 60000 ms period the library test gives the program's
  // reporter, so a whole period passes while the thread sits here.
  Clock.Advance(60001ms);
}

TEST_F(CrashReporterTest, FreezeReportShowsWhereTheProgramsThreadHangs) {
  struct TCase {
    const char* Folder;
    bool FreezeStack;   // the admin program's setting; the library's is off
    bool BlockSignals;  // the thread takes no signal while it hangs
    const char* InStack;
  };
  // Stack asked and signals open gives the hanging function's name. Signals blocked gives
  // FreezeStackNoAnswer. FreezeStack off gives FreezeStackNotAsked.
  const TCase cases[] = {
      {"program", true, false, "HangWhileTheWatchdogsLook"},
      {"blocked", true, true, CrashTexts::FreezeStackNoAnswer},
      {"library", false, false, CrashTexts::FreezeStackNotAsked},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Folder);
    TCrashReporterOptions o;
    // Each case writes into a folder of its own, so each file holds only that case's report.
    o.Folder = (Dir / c.Folder).string();
    o.FreezePeriod = kFreezePeriod;
    o.FreezeClock = &Clock;
    o.FreezeStack = c.FreezeStack;
    InstallCrashReporter(o);
    sigset_t all, old;
    sigfillset(&all);
    // The old mask is saved and restored right after the hang, so later cases and tests get
    // signals again.
    if (c.BlockSignals) pthread_sigmask(SIG_BLOCK, &all, &old);
    HangWhileTheWatchdogsLook(Clock);
    if (c.BlockSignals) pthread_sigmask(SIG_SETMASK, &old, nullptr);
    const std::size_t shown = Messages.size();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Messages.size(), shown + 1);
    const std::string report = testkit::ReadFile(Dir / c.Folder / CrashReportFileName);
    ASSERT_THAT(report, HasSubstr("Stack:\n"));
    EXPECT_THAT(report.substr(report.find("Stack:\n")), HasSubstr(c.InStack)) << report;
    // The stack section must never be the "(keiner)" placeholder.
    EXPECT_THAT(report, Not(HasSubstr("(keiner)")));
  }
}

// The entry points of the hidden second copy of the reporter (LibraryCopy.cpp).
struct TLibraryCopy {
  void (*Install)(const char* Folder, TWatchdogClock* Clock) = nullptr;
  void (*Uninstall)() = nullptr;
  int (*Dialogs)() = nullptr;
};

// Loaded once and kept, as a host keeps the client library.
const TLibraryCopy& LibraryCopy() {
  // Runs only once. RTLD_LOCAL keeps the library's symbols out of the global scope, so it keeps
  // its own copy of the reporter. If dlopen fails, every entry stays null and the test's assertion
  // prints dlerror.
  static const TLibraryCopy copy = [] {
    TLibraryCopy c;
    void* lib = dlopen(JUX_CRASH_LIBRARY_COPY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return c;
    c.Install = reinterpret_cast<decltype(c.Install)>(dlsym(lib, "LibraryCopyInstall"));
    c.Uninstall = reinterpret_cast<decltype(c.Uninstall)>(dlsym(lib, "LibraryCopyUninstall"));
    c.Dialogs = reinterpret_cast<decltype(c.Dialogs)>(dlsym(lib, "LibraryCopyDialogs"));
    return c;
  }();
  return copy;
}

TEST_F(CrashReporterTest, OneFreezeIsOneReportWhenTheProgramAndItsLibraryBothWatch) {
  const TLibraryCopy& library = LibraryCopy();
  ASSERT_TRUE(library.Install && library.Uninstall && library.Dialogs) << dlerror();
  enum class TProgram { None, NoFreezes, Watches };
  struct TCase {
    const char* Name;
    TProgram Program;
    bool ProgramFirst;  // the program's reporter starts before the library's
    std::size_t Watchdogs;
    int ProgramReports, LibraryReports;
    const char* InStack;
  };
  // Watchdogs is the expected count of watchers on the clock. With the program's reporter first it
  // is 1; with the library first it is 2. In both cases the program's file gets the single freeze
  // report.
  const TCase cases[] = {
      {"program_first", TProgram::Watches, true, 1, 1, 0, "HangWhileTheWatchdogsLook"},
      {"library_first", TProgram::Watches, false, 2, 1, 0, "HangWhileTheWatchdogsLook"},
      {"program_without_freezes", TProgram::NoFreezes, true, 1, 0, 1,
       CrashTexts::FreezeStackNotAsked},
      {"no_program_reporter", TProgram::None, true, 1, 0, 1, CrashTexts::FreezeStackNotAsked},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UninstallCrashReporter();
    TFakeWatchdogClock clock;
    // both reporters leave the clock before it goes, also when a check ends the case early
    struct TLeave {
      const TLibraryCopy& Library;
      ~TLeave() {
        Library.Uninstall();
        UninstallCrashReporter();
      }
    } leave{library};
    const fs::path programDir = Dir / c.Name / "program";
    const fs::path libraryDir = Dir / c.Name / "library";
    auto startProgram = [&] {
      if (c.Program == TProgram::None) return;
      TCrashReporterOptions o = ProgramCrashReporterOptions();
      // Set to false so the reporter leaves the test process's signal handlers alone.
      o.FatalSignals = false;  // the test's own signals stay as they are
      o.Folder = programDir.string();
      o.FreezePeriod = c.Program == TProgram::Watches ? 60000ms : 0ms;
      o.FreezeClock = &clock;
      o.Close = [this] { ++Closed; };
      InstallCrashReporter(o);
    };
    if (c.ProgramFirst) startProgram();
    library.Install(libraryDir.string().c_str(), &clock);
    if (!c.ProgramFirst) startProgram();
    EXPECT_EQ(clock.Watchers(), c.Watchdogs);

    Messages.clear();
    // Counted before the hang, so the check below sees only this case's library dialogs.
    const int libraryDialogs = library.Dialogs();
    HangWhileTheWatchdogsLook(clock);
    // the dialogs come once the program's thread answers again
    QCoreApplication::sendPostedEvents();

    const std::string programFile = testkit::ReadFile(programDir / CrashReportFileName);
    const std::string libraryFile = testkit::ReadFile(libraryDir / CrashReportFileName);
    EXPECT_EQ(CountOf(programFile, "Meldung: Die Anwedung reagiert nicht mehr.\n"),
              c.ProgramReports);
    EXPECT_EQ(CountOf(libraryFile, "Meldung: Die Anwedung reagiert nicht mehr.\n"),
              c.LibraryReports);
    EXPECT_EQ(Messages.size(), std::size_t(c.ProgramReports));
    EXPECT_EQ(library.Dialogs() - libraryDialogs, c.LibraryReports);
    // Reads whichever file the case expects to hold the freeze report.
    const std::string& report = c.ProgramReports ? programFile : libraryFile;
    const std::size_t stack = report.find("Stack:\n");
    ASSERT_NE(stack, std::string::npos) << report;
    EXPECT_THAT(report.substr(stack), HasSubstr(c.InStack)) << report;

    // Both reporters are uninstalled here so the watcher count can be checked as 0 before the case
    // ends.
    library.Uninstall();
    UninstallCrashReporter();
    EXPECT_EQ(clock.Watchers(), 0u);
  }
}

TEST_F(CrashReporterTest, ScreenshotShowsTheProgramsWindowsAt8Bits) {
  // Window a is at (10,20) with size 200x100 and b at (300,50) with size 100x150. Their union
  // spans x 10 to 400 and y 20 to 200, i.e. 390x180. The crash dialog at (600,600) must not widen
  // that.
  QWidget a, b;
  a.setGeometry(10, 20, 200, 100);
  b.setGeometry(300, 50, 100, 150);
  QPalette red;
  red.setColor(QPalette::Window, Qt::red);
  a.setPalette(red);
  a.setAutoFillBackground(true);
  a.show();
  b.show();
  TCrashDialog ours(QStringLiteral("x"), QStringLiteral("y"));
  ours.setGeometry(600, 600, 100, 100);
  ours.show();
  QApplication::processEvents();
  const QImage shot = GrabApplicationWindows();
  const qreal dpr = a.devicePixelRatioF();
  EXPECT_EQ(shot.depth(), 8);
  EXPECT_EQ(shot.size(), QSize(390, 180) * dpr) << "both windows, the reporter's own left out";
  // (5,5) in the shot lies inside a, whose background is red.
  EXPECT_EQ(shot.pixelColor(QPoint(5, 5) * dpr), QColor(Qt::red));
  // Given b, the grab leaves it out, leaving only a's 200x100.
  EXPECT_EQ(GrabApplicationWindows(&b).size(), QSize(200, 100) * dpr);
}

TEST_F(CrashReporterTest, ProgramsSinkHandsExceptionsToTheReporter) {
  // The sink shows its prefix plus the exception's what() in a box and also hands the exception to
  // the reporter.
  ReportException("TMainForm.Tick: ", std::make_exception_ptr(std::runtime_error("Sinkfehler")));
  EXPECT_THAT(Messages, ElementsAre("In der Anwendung ist ein Fehler aufgetreten."));
  EXPECT_THAT(Report(), HasSubstr("Fehler: std::runtime_error: Sinkfehler\n"));
  EXPECT_THAT(Boxes(), ElementsAre("TMainForm.Tick: Sinkfehler"));
  // a raised object that is no exception: the prefix alone, no report
  ReportException("Set_FilterAll: ", std::make_exception_ptr(42));
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(CountOf(Report(), CrashReportHeader), 1);
  // without the reporter the sink only shows the message
  UninstallCrashReporter();
  // With the reporter gone, the file keeps the single report from before.
  ReportException("X: ", std::make_exception_ptr(std::runtime_error("ohne")));
  EXPECT_EQ(CountOf(Report(), CrashReportHeader), 1);
}

// The dialog and the box at this run's scale, for a look; their parts fit and do not overlap.
TEST_F(CrashReporterTest, DialogRendersWholeAtThisScale) {
  // A sample report with one stack frame, so the details view has realistic content.
  const QString report = QString::fromStdString(
      TCrashReport{"In der Anwendung ist ein Fehler aufgetreten.",
                   "std::runtime_error: Beispiel",
                   "",
                   {{"juxAdminGUI", 0x1a3f, "TMainForm::Tick()", "DlgMain.cpp", 210}},
                   ""}
          .Text("2024-05-01 12:00:00"));
  TCrashDialog d(QString::fromUtf8(CrashTexts::Exception), report);
  d.show();
  QApplication::processEvents();
  // The scale as a percentage for the file name, e.g. a pixel ratio of 1.25 gives 125.
  const int scale = qRound(d.devicePixelRatioF() * 100);
  QDir().mkpath(QStringLiteral(JUX_SCREENSHOT_DIR));
  auto save = [scale](QWidget& w, const char* Name) {
    EXPECT_TRUE(w.grab().save(
        QStringLiteral(JUX_SCREENSHOT_DIR "/%1_%2.png").arg(QLatin1String(Name)).arg(scale)));
  };
  for (bool details : {false, true}) {
    d.DetailsButton->setChecked(details);
    QApplication::processEvents();
    save(d, details ? "crash_dialog_details" : "crash_dialog");
    std::vector<QWidget*> parts{d.MessageLabel,   d.SendButton,  d.SaveButton,
                                d.ContinueButton, d.CloseButton, d.DetailsButton};
    if (details) parts.push_back(d.DetailsView);
    // Every part must lie inside the dialog, be at least as wide as its minimum size hint, and
    // overlap no other part.
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_TRUE(d.rect().contains(parts[i]->geometry())) << i;
      EXPECT_GE(parts[i]->width(), parts[i]->minimumSizeHint().width()) << i;
      for (size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry())) << i << " " << j;
    }
  }
  TCrashWaitBox wait;
  save(wait, "crash_wait_box");
  // The wait box must be at least as wide as its text, so the text is not cut off.
  EXPECT_GE(wait.width(), wait.fontMetrics().horizontalAdvance(QStringLiteral("Bitte warten.")));
}

}  // namespace
