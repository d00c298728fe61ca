#include "base/ui/CrashReporter.h"

#include <cxxabi.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "base/ui/CrashDialog.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/LanMail.h"
#include "platform/crash/CrashReport.h"
#include "platform/crash/FatalSignals.h"
#include "platform/crash/FreezeWatchdog.h"
#include "platform/crash/ModuleCheck.h"
#include "platform/crash/ProgramFreezeWatch.h"
#include "platform/crash/ThreadStack.h"
#include "platform/sink/ErrorSink.h"
#include "platform/system/Files.h"

namespace {

enum class TAction : uint8_t { Ask, Send, Save, Continue, Close };

struct TReporter {
  std::string Folder;
  std::string MailTo;
  std::function<void()> Close;
  std::chrono::milliseconds FreezePeriod{0};
  bool FreezeStack = false;
  pid_t WatchedThread = 0;
  std::set<std::string> Seen;  // fingerprints of this run
  std::unique_ptr<TFreezeWatchdog> Watchdog;
  QPointer<QTimer> Heartbeat;
};

// How long the watchdog waits for the frozen thread's stack (the text of FreezeStackNoAnswer).
constexpr std::chrono::milliseconds kFreezeStackWait{1000};

std::mutex gMutex;  // guards gReporter's fields against the watchdog's thread
std::unique_ptr<TReporter> gReporter;
std::atomic<bool> gDialogOpen{false};

TAction NonInteractiveAction() {
  const char* v = std::getenv("JUX_CRASH_NONINTERACTIVE");
  const std::string s = v ? v : "";
  if (s == "send") return TAction::Send;
  if (s == "save") return TAction::Save;
  if (s == "continue") return TAction::Continue;
  if (s == "close") return TAction::Close;
  return TAction::Ask;
}

bool OnGuiThread() {
  const QCoreApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

std::string ReporterFolder() {
  const std::lock_guard lock(gMutex);
  return gReporter ? gReporter->Folder : std::string();
}

std::string ClassName(const std::exception& E) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(E).name();
  std::free(name);
  return out;
}

// Notes the report and appends it to the report file; false for a repeat of an earlier one (in
// this run or in the file), which is neither saved again nor shown.
bool Record(const std::string& Text, const std::string& Fingerprint) {
  std::string file;
  {
    const std::lock_guard lock(gMutex);
    if (!gReporter || !gReporter->Seen.insert(Fingerprint).second) return false;
    file = gReporter->Folder + "/" + CrashReportFileName;
  }
  return AppendCrashReport(file, Text, Fingerprint) != TAppendResult::Duplicate;
}

void CloseProgram() {
  std::function<void()> close;
  {
    const std::lock_guard lock(gMutex);
    if (gReporter) close = gReporter->Close;
  }
  if (close) {
    close();
    return;
  }
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}

// A copy of this report, the report file with the reports saved before (fatal signals, freezes,
// reports the user went on from) and the screenshot go with the mail. The mail program reads them
// after we return, so they stay; the report file is not removed, since handing the mail over is no
// proof that it was sent.
void SendReport(QWidget* Parent, const std::string& Text, const QImage& Shot) {
  auto wait = std::make_unique<TCrashWaitBox>(Parent, CrashTexts::SendBoxTitle);
  wait->setObjectName(QString::fromLatin1(CrashTexts::SendAssistant));
  std::string mailTo;
  {
    const std::lock_guard lock(gMutex);
    if (!gReporter) return;
    mailTo = gReporter->MailTo;
  }
  const std::string folder = ReporterFolder() + "/mail";
  std::filesystem::create_directories(folder);
  const std::string copy = folder + "/" + CrashReportFileName;
  ReplaceFileAtomically(copy, Text);
  std::vector<std::string> attachments{copy};
  const std::string reportFile = ReporterFolder() + "/" + CrashReportFileName;
  if (std::filesystem::is_regular_file(reportFile)) attachments.push_back(reportFile);
  const std::string shotFile = folder + "/" + CrashTexts::ScreenshotFile;
  std::filesystem::remove(shotFile);
  if (!Shot.isNull() && Shot.save(QString::fromStdString(shotFile), "PNG"))
    attachments.push_back(shotFile);
  std::vector<std::string> mail{"to=" + mailTo, std::string("subject=") + CrashTexts::MailSubject,
                                std::string("body=") + CrashTexts::MailBody};
  for (size_t i = 0; i < attachments.size(); ++i)
    mail.push_back("attachment" + std::to_string(i) + "=" + attachments[i]);
  // the send box goes before a box saying that the mail program failed
  SendEMail(Parent, mail, [&wait] { wait.reset(); });
}

void SaveReportAs(QWidget* Parent, const std::string& Text) {
  const std::string reportFile = ReporterFolder() + "/" + CrashReportFileName;
  TFileDialogRequest request;
  request.Parent = Parent;
  request.Save = true;
  request.Title = QString::fromUtf8(CrashTexts::Save);
  request.NameFilters = VclFilterToNameFilters("Textdateien (*.txt)|*.txt");
  request.InitialDir = QString::fromStdString(ReporterFolder());
  request.FileName = QString::fromUtf8(CrashReportFileName);
  request.DefaultSuffix = QStringLiteral("txt");
  request.OnShow = [](QWidget* Dialog) {
    if (Dialog) Dialog->setObjectName(QString::fromLatin1(CrashTexts::SaveAssistant));
  };
  const TFileDialogAnswer answer = RunFileDialog(request);
  if (!answer.Accepted || answer.Files.isEmpty()) return;
  const std::string target = answer.Files.front().toStdString();
  std::error_code ec;
  // saved there already
  if (std::filesystem::equivalent(target, reportFile, ec)) return;
  if (!AppendToFile(target, Text))
    throw std::runtime_error(target + " kann nicht geschrieben werden");
}

// The dialog of a saved report, or the answer of the non-interactive mode. One at a time: a
// report while the dialog is open is saved, not shown.
void Present(const QString& Message, const std::string& Text, const QImage& Shot) {
  if (gDialogOpen.exchange(true)) return;
  struct TClear {
    ~TClear() { gDialogOpen = false; }
  } clear;
  switch (NonInteractiveAction()) {
    case TAction::Send:
      SendReport(nullptr, Text, Shot);
      return;
    case TAction::Save:  // saved automatically already
    case TAction::Continue:
      return;
    case TAction::Close:
      CloseProgram();
      return;
    case TAction::Ask:
      break;
  }
  TCrashDialog dialog(Message, QString::fromUtf8(Text.c_str()));
  dialog.OnSend = [&] {
    RunReported("TCrashDialog.Send", [&] { SendReport(&dialog, Text, Shot); });
  };
  dialog.OnSave = [&] { RunReported("TCrashDialog.Save", [&] { SaveReportAs(&dialog, Text); }); };
  if (ShowModalDialog(&dialog) == crClose) CloseProgram();
}

// A report made while the module's file is no longer the running one says so: its names and lines
// may come from another build; the loaded build id names the right one.
TCrashReport WithModuleCheck(TCrashReport R) {
  const TModuleCheck m = CheckModule(reinterpret_cast<const void*>(&CrashReportException));
  if (m.State != TModuleState::Corrupt) return R;
  R.Message = CrashTexts::CorruptModule;
  if (!R.Detail.empty()) R.Detail += "\n";
  R.Detail += "Modul " + m.File + ": Build-ID geladen " + m.LoadedId + ", Datei " +
              (m.FileId.empty() ? std::string("ohne") : m.FileId);
  return R;
}

void Report(const TCrashReport& Given, bool Frozen) {
  const TCrashReport R = WithModuleCheck(Given);
  const bool gui = !Frozen && OnGuiThread();
  // the program's windows as they are, before any of ours appears
  const QImage shot = gui ? GrabApplicationWindows() : QImage();
  std::unique_ptr<TCrashWaitBox> wait;
  if (gui) wait = std::make_unique<TCrashWaitBox>();
  const std::string text = R.Text(CrashReportTime());
  if (!Record(text, R.Fingerprint())) return;
  wait.reset();
  const QString message = QString::fromUtf8(R.Message.c_str());
  if (gui) {
    Present(message, text, shot);
  } else if (Frozen && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // shown once the program's thread answers again
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [message, text] {
          if (!ReporterFolder().empty()) Present(message, text, GrabApplicationWindows());
        },
        Qt::QueuedConnection);
  }
}

void OnFreeze() {
  try {
    TCrashReport r;
    r.Message = CrashTexts::Frozen;
    bool ask = false;
    pid_t thread = 0;
    {
      const std::lock_guard lock(gMutex);
      if (!gReporter) return;
      r.Detail = "Keine Antwort seit " + std::to_string(gReporter->FreezePeriod.count()) + " ms";
      ask = gReporter->FreezeStack;
      thread = gReporter->WatchedThread;
    }
    // the program's reporter, started after ours, reports this freeze with its stack
    if (ProgramWatchesFreezesOf(thread)) return;
    // where the frozen thread hangs; named here, outside its signal handler
    const TThreadStack stack = ask ? ThreadStack(thread, kFreezeStackWait) : TThreadStack();
    if (stack.Answered) r.Stack = ResolveStack(stack.Frames);
    if (r.Stack.empty())
      r.NoStack = ask ? CrashTexts::FreezeStackNoAnswer : CrashTexts::FreezeStackNotAsked;
    Report(r, true);
  } catch (...) {
    // the watchdog's thread has nobody to tell
  }
}

void OnException(const std::exception& E) {
  CrashReportException(E);
}

}  // namespace

void InstallCrashReporter(const TCrashReporterOptions& Options) {
  UninstallCrashReporter();
  auto r = std::make_unique<TReporter>();
  r->Folder = Options.Folder.empty() ? CrashReportFolder() : Options.Folder;
  const char* to = std::getenv("JUX_CRASH_MAIL_TO");
  r->MailTo = !Options.MailTo.empty() ? Options.MailTo
              : to && *to             ? std::string(to)
                                      : std::string(DefaultCrashMailTo);
  r->Close = Options.Close;
  r->FreezePeriod = Options.FreezePeriod;
  // The watched thread is this one. Where the program's reporter watches it already (inside the
  // library), a second watchdog would only double its reports.
  if (Options.FreezePeriod.count() > 0 && QCoreApplication::instance() &&
      !ProgramWatchesFreezesOf(CurrentThreadId())) {
    r->WatchedThread = CurrentThreadId();
    // the stack's signal handler only where asked for
    r->FreezeStack = Options.FreezeStack && InstallThreadStackSignal();
    r->Watchdog =
        std::make_unique<TFreezeWatchdog>(Options.FreezePeriod, &OnFreeze, Options.FreezeClock);
    // goes with the application object, should nobody take the reporter away before
    r->Heartbeat = new QTimer(QCoreApplication::instance());
    r->Heartbeat->setObjectName(QString::fromLatin1(CrashReporterHeartbeat));
    TFreezeWatchdog* dog = r->Watchdog.get();
    QObject::connect(r->Heartbeat, &QTimer::timeout, [dog] { dog->Beat(); });
    r->Heartbeat->start(dog->BeatInterval());
  }
  if (Options.FatalSignals) InstallFatalSignalHandlers(r->Folder, CrashTexts::Exception);
  const pid_t watched = r->Watchdog ? r->WatchedThread : 0;
  {
    const std::lock_guard lock(gMutex);
    gReporter = std::move(r);
  }
  SetFreezeWatchedThread(watched);
  SetCrashReportHook(&OnException);
}

TCrashReporterOptions ProgramCrashReporterOptions() {
  TCrashReporterOptions options;
  options.FatalSignals = true;
  options.FreezeStack = true;
  return options;
}

void InstallProgramCrashReporter() {
  InstallCrashReporter(ProgramCrashReporterOptions());
}

void UninstallCrashReporter() {
  if (GetCrashReportHook() == &OnException) SetCrashReportHook(nullptr);
  SetFreezeWatchedThread(0);
  std::unique_ptr<TReporter> old;
  {
    const std::lock_guard lock(gMutex);
    old = std::move(gReporter);
  }
  if (!old) return;
  delete old->Heartbeat.data();
  old->Watchdog.reset();  // joins its thread, which may still be reporting
}

std::string CrashReporterFolder() {
  return ReporterFolder();
}

void CrashReportException(const std::exception& E) {
  try {
    TCrashReport r;
    r.Message = CrashTexts::Exception;
    r.What = ClassName(E) + ": " + E.what();
    r.Stack = CurrentStack(1);
    Report(r, false);
  } catch (...) {
    // the reporter must not fail the report it was handed
  }
}

QImage GrabApplicationWindows(const QWidget* Skip) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
  std::vector<QWidget*> windows;
  QRect area;
  qreal dpr = 1;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w == Skip || qobject_cast<TCrashDialog*>(w) ||
        qobject_cast<TCrashWaitBox*>(w))
      continue;
    windows.push_back(w);
    area |= w->geometry();
    dpr = std::max(dpr, w->devicePixelRatioF());
  }
  if (windows.empty() || area.isEmpty()) return {};
  QImage canvas(area.size() * dpr, QImage::Format_RGB32);
  canvas.setDevicePixelRatio(dpr);
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    for (QWidget* w : windows)
      p.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
  }
  // 8 bits per pixel keep the mail small; flat colours need no dithering
  return canvas.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}
