#pragma once
// The crash reporter of the admin program and the client library: ReportException hands it every
// exception, the freeze watchdog every time the program's thread stops answering (in the admin
// program with that thread's stack, asked for by a signal; the library leaves its host's signals
// alone, and leaves a thread that the program's reporter watches to that one), and (in the admin
// program only) the fatal-signal handlers their reports. A report is saved at once to
// bugreport.txt in the program's state folder (repeated identical reports are not: no second
// entry, no second dialog); then the dialog offers to send it by mail, save a copy, go on or end
// the program.
//
// JUX_CRASH_NONINTERACTIVE=send|save|continue|close answers the dialog without showing it (for
// tests and unattended runs). Otherwise the dialog runs through ShowModalDialog, the file dialog of
// "save" through RunFileDialog and the mail through SendEMail, so tests script all three.

#include <chrono>
#include <exception>
#include <functional>
#include <string>

class QImage;
class QWidget;
class TWatchdogClock;

// The texts of the reporter's settings.
namespace CrashTexts {
inline constexpr const char* Send = "Bugreport senden";
inline constexpr const char* Save = "Bugreport speichern";
inline constexpr const char* Continue = "Anwendung fortsetzen";
inline constexpr const char* Close = "Anwendung schließen";
inline constexpr const char* Details = "Details";
inline constexpr const char* Exception = "In der Anwendung ist ein Fehler aufgetreten.";
inline constexpr const char* Frozen = "Die Anwedung reagiert nicht mehr.";
// The message when the program's (or library's) file is no longer the one that runs.
inline constexpr const char* CorruptModule = "Das Modul ist korrupt.";
inline constexpr const char* PleaseWait = "Bitte warten.";
// The box shown while the mail is handed to the mail program.
inline constexpr const char* SendBoxTitle = "eMail senden";
inline constexpr const char* MailSubject = "Bugreport";
inline constexpr const char* MailBody = "Siehe Anhang.";
inline constexpr const char* ScreenshotFile = "screenshot.png";
// Object names of the windows the send and save roads show (the send box, the file dialog). The
// dialog offers no printing, so there is no print road.
inline constexpr const char* SendAssistant = "SendAssistant";
inline constexpr const char* SaveAssistant = "SaveAssistant";
// In a freeze report in place of the stack: the frozen thread did not answer the signal that asks
// for it in time (its signals blocked, or stuck where no signal reaches it), or the reporter may
// not ask (inside the library).
inline constexpr const char* FreezeStackNoAnswer =
    "(nicht erfasst: der Hauptthread hat binnen 1000 ms nicht geantwortet)";
inline constexpr const char* FreezeStackNotAsked =
    "(nicht erfasst: eine Bibliothek sendet den Threads ihres Programms keine Signale)";
}  // namespace CrashTexts

// The object name of the timer, a child of the application object, by which the watched thread's
// event loop beats the freeze watchdog.
inline constexpr const char* CrashReporterHeartbeat = "CrashReporterHeartbeat";

// Where crash-report mails go unless JUX_CRASH_MAIL_TO names another address.
inline constexpr const char* DefaultCrashMailTo = "bugreport@zolm.de";

// The dialog's results beside QDialog's own.
enum TCrashChoice : int { crContinue = 1, crClose = 2 };

struct TCrashReporterOptions {
  std::string Folder;  // "" = CrashReportFolder() (XDG state folder / program name)
  std::string MailTo;  // "" = $JUX_CRASH_MAIL_TO, else DefaultCrashMailTo
  // How long the program's thread may stay silent before it counts as frozen; 0 = not watched.
  std::chrono::milliseconds FreezePeriod{60000};
  // What the freeze watchdog goes by; nullptr = the steady clock and a thread of its own.
  TWatchdogClock* FreezeClock = nullptr;
  // Fatal-signal handlers: for the admin program, never inside the library.
  bool FatalSignals = false;
  // A freeze report with the stack of the frozen thread, taken through a signal sent to it: for
  // the admin program, never inside the library.
  bool FreezeStack = false;
  // Ends the program ("Anwendung schließen"); default: at once, with exit status 1.
  std::function<void()> Close;
};

// Sets the reporter up: ReportException's hook, the freeze watchdog on the calling thread (which
// must be the one with the program's event loop) and, when asked, the fatal-signal handlers. A
// later call replaces the options (the signal handlers, once installed, stay). A freeze of a thread
// that the program's reporter watches is its alone: the library's copy starts no watchdog for that
// thread, and one started before the program's reporter reports no freeze while that one watches.
void InstallCrashReporter(const TCrashReporterOptions& Options = {});
// The administration program's options: the defaults with the fatal-signal handlers and the stack
// of a frozen thread.
TCrashReporterOptions ProgramCrashReporterOptions();
// InstallCrashReporter(ProgramCrashReporterOptions()).
void InstallProgramCrashReporter();
// Takes the hook and the watchdog away again and forgets the reports of this run.
void UninstallCrashReporter();

// The folder the installed reporter writes to ("" when none is installed).
std::string CrashReporterFolder();

// What ReportException calls: a report of E with the calling thread's stack.
void CrashReportException(const std::exception& E);

// The program's visible windows (without Skip) in one picture at 8 bits per pixel, each where it
// stands on the screen; a null image when there is none.
QImage GrabApplicationWindows(const QWidget* Skip = nullptr);
