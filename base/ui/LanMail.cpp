/*
 * Builds a list of the local network's computers from two host sources, and hands a prepared mail
 * to an external mail program. EnumLanComputers merges both sources through AddHost, which keeps
 * each "\\"-prefixed name once. SendEMail turns the name=value mail lines into program arguments
 * through MailProgramArguments and MailValue. It then runs the program while a TWindowsDisabled
 * object keeps this program's windows disabled, and maps the outcome of the run to 0 or 2.
 */
#include "base/ui/LanMail.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

#include "base/core/MessageBox.h"
#include "base/core/TBStrings.h"
#include "platform/lan/LanHosts.h"
#include "platform/sink/ErrorSink.h"
#include "platform/system/SystemApi.h"

namespace {

// The comparison ignores case, so the first spelling found wins and a later host that differs only
// in case is dropped.
void AddHost(std::vector<std::string>& List, const std::string& Host) {
  const std::string entry = "\\\\" + Host;
  for (const std::string& known : List)
    if (SameTextNoCase(known, entry)) return;
  List.push_back(entry);
}

// The value of the first line named Name; "" when there is none.
std::string MailValue(const std::vector<std::string>& Mail, const std::string& Name) {
  for (const std::string& line : Mail) {
    const size_t eq = line.find('=');
    // A line without '=' is skipped. A line such as "subject=" gives an empty value, which callers
    // treat like a missing one.
    if (eq != std::string::npos && SameTextNoCase(std::string_view(line).substr(0, eq), Name))
      return line.substr(eq + 1);
  }
  return {};
}

// Disables the program's enabled windows for its lifetime; the mail program's start must not
// meet a second click.
class TWindowsDisabled {
 public:
  TWindowsDisabled() {
    // Without a widget application there are no top-level widgets, so nothing is recorded and the
    // destructor has nothing to re-enable.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Windows that are already disabled are left out, so the destructor re-enables only the ones
      // this object disabled.
      if (!w->isEnabled()) continue;
      w->setEnabled(false);
      FDisabled.push_back(w);
    }
  }
  ~TWindowsDisabled() {
    // A QPointer turns null when its window was destroyed while the mail program ran, so that
    // window is skipped.
    for (const QPointer<QWidget>& w : FDisabled)
      if (w) w->setEnabled(true);
  }
  TWindowsDisabled(const TWindowsDisabled&) = delete;
  TWindowsDisabled& operator=(const TWindowsDisabled&) = delete;

 private:
  std::vector<QPointer<QWidget>> FDisabled;
};

}  // namespace

void EnumLanComputers(std::vector<std::string>& List) {
  List.clear();
  // a source that fails ends silently; the list keeps what the others found
  try {
    for (const std::string& host : LanBrowser().Hosts())
      AddHost(List, host);
  } catch (...) {
  }
  try {
    for (const std::string& host : ConfiguredLanHosts())
      AddHost(List, host);
  } catch (...) {
  }
}

std::vector<std::string> MailProgramArguments(const std::vector<std::string>& Mail) {
  // our texts are UTF-8 whatever the locale says
  std::vector<std::string> args{"--utf8"};
  const std::string subject = MailValue(Mail, "subject");
  if (!subject.empty()) args.insert(args.end(), {"--subject", subject});
  const std::string body = MailValue(Mail, "body");
  if (!body.empty()) args.insert(args.end(), {"--body", body});
  // Attachments are read from 0 up and may have no gaps. With attachment0 and attachment2 only
  // attachment0 is passed, because the missing attachment1 ends the loop.
  for (int i = 0;; ++i) {
    const std::string path = MailValue(Mail, "attachment" + std::to_string(i));
    if (path.empty()) break;
    args.insert(args.end(), {"--attach", path});
  }
  // The recipient goes last, after all options, as a positional argument.
  const std::string to = MailValue(Mail, "to");
  if (!to.empty()) args.push_back(to);
  return args;
}

int32_t SendEMail(QWidget* /*Window*/, const std::vector<std::string>& Mail,
                  const std::function<void()>& Answered) {
  try {
    const std::vector<std::string> args = MailProgramArguments(Mail);
    TProgramRun run;
    {
      // This scope ends before Answered runs, so the windows are enabled again before the caller's
      // callback and before any message box.
      const TWindowsDisabled disabled;
      run = SystemApi().RunProgram(MailProgram, args, MailProgramWait);
    }
    if (Answered) Answered();
    // A program that is still running when the wait ends counts as success, as does exit code 0. A
    // failed start or any other exit code falls through to the error box.
    if ((run.State == TProgramRun::Exited && run.ExitCode == 0) ||
        run.State == TProgramRun::StillRunning)
      return 0;
    const QString caption = QStringLiteral("Error");
    MessageDlg(QString::fromUtf8("Fehler, Email konnte nicht im Standardmailprogramm generiert "
                                 "werden! Bitte manuell versenden"),
               mtError, mbOK, mrOk, &caption);
    return 2;
  } catch (const std::exception& e) {
    ReportError("SendEMail", e);
    return 2;
  }
}
