#include "platform/daemon/Daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <iostream>
#include <iterator>

namespace {

// Self-pipe: the handler may run in any thread and only writes one byte; the service thread's
// event loop reads it. Works whatever the other threads' signal masks are.
std::atomic<int> gStopPipeWrite{-1};

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handlers before ours, restored at the end (one set per process: there is one pipe).
struct sigaction gPrevious[std::size(kStopSignals) + 1];

extern "C" void OnStopSignal(int Signal) {
  const int saved = errno;
  const int fd = gStopPipeWrite.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const unsigned char b = static_cast<unsigned char>(Signal);
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);  // a full pipe already holds a stop
  }
  errno = saved;
}

// The stop signals' and SIGPIPE's handlers as they were before ours.
void RestorePreviousHandlers() {
  for (std::size_t i = 0; i <= std::size(kStopSignals); ++i)
    ::sigaction(i < std::size(kStopSignals) ? kStopSignals[i] : SIGPIPE, &gPrevious[i], nullptr);
}

std::string ProgramName(const QStringList& Arguments) {
  return Arguments.isEmpty() ? std::string("program")
                             : QFileInfo(Arguments.front()).fileName().toStdString();
}

void Usage(const TDaemonService& Service, const QStringList& Arguments, std::ostream& S) {
  const std::string name = ProgramName(Arguments);
  S << "Aufruf: " << name << " [--install | --uninstall]\n"
    << "  ohne Option   läuft als Dienst " << Service.DisplayName()
    << " (Ende mit SIGTERM, SIGHUP oder Strg+C)\n"
    << "  --install     richtet den systemd-Dienst " << Service.ServiceName() << " ein\n"
    << "  --uninstall   entfernt den systemd-Dienst " << Service.ServiceName() << "\n"
    << "  --help        zeigt diesen Text\n";
}

// One line, so that the journal keeps it whole.
int Failed(const TDaemonService& Service, const char* What, std::ostream& Err) {
  const std::string reason = Service.FailureReason();
  Err << Service.DisplayName() << ": " << What
      << (reason.empty() ? std::string(".") : ": " + reason) << std::endl;
  return DaemonExitFailure;
}

}  // namespace

TDaemonSignals::TDaemonSignals() {
  if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  gStopPipeWrite.store(FPipe[1]);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  FCaught = true;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    FCaught = ::sigaction(kStopSignals[i], &sa, &gPrevious[i]) == 0 && FCaught;
  // A client that goes away mid-reply must not end the program.
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  FCaught = ::sigaction(SIGPIPE, &ign, &gPrevious[std::size(kStopSignals)]) == 0 && FCaught;
}

TDaemonSignals::~TDaemonSignals() {
  if (FPipe[0] >= 0 && !FReleased) RestorePreviousHandlers();
  gStopPipeWrite.store(-1);
  for (int fd : FPipe)
    if (fd >= 0) ::close(fd);
}

void TDaemonSignals::RequestStop() const {
  OnStopSignal(SIGTERM);
}

int TDaemonSignals::Drain() const {
  int first = 0;
  unsigned char buf[64];
  for (ssize_t n; FPipe[0] >= 0 && (n = ::read(FPipe[0], buf, sizeof buf)) > 0;)
    if (first == 0) first = buf[0];
  return first;
}

void TDaemonSignals::Release() {
  if (FReleased || FPipe[0] < 0) return;
  FReleased = true;
  RestorePreviousHandlers();
  if (const int waiting = Drain(); waiting != 0) ::raise(waiting);
}

int RunDaemonService(TDaemonService& Service) {
  return RunDaemonService(Service, std::cerr);
}

int RunDaemonService(TDaemonService& Service, std::ostream& Err) {
  TDaemonSignals signals;
  return RunDaemonService(Service, signals, Err);
}

int RunDaemonService(TDaemonService& Service, TDaemonSignals& Signals, std::ostream& Err) {
  if (!Signals.Caught()) {
    Err << "Fehler: die Signale SIGTERM, SIGINT und SIGHUP können nicht abgefangen werden.\n";
    return DaemonExitFailure;
  }
  Service.ReadSettings();
  for (const std::string& notice : Service.Notices())
    Err << Service.DisplayName() << ": " << notice << std::endl;

  if (!Service.ServiceCreate()) {
    Service.ServiceDestroy();
    return Failed(Service, "Der Dienst lässt sich nicht einrichten", Err);
  }

  QThread thread;
  thread.setObjectName(QStringLiteral("service"));
  // Runs the service's calls in the service thread; deleted there when the thread ends.
  auto* inThread = new QObject;
  inThread->moveToThread(&thread);
  QObject::connect(&thread, &QThread::finished, inThread, &QObject::deleteLater);
  thread.start();

  bool started = false;
  QMetaObject::invokeMethod(
      inThread, [&] { started = Service.ServiceStart(); }, Qt::BlockingQueuedConnection);
  if (!started) {
    thread.quit();
    thread.wait();
    Service.ServiceDestroy();
    return Failed(Service, "Der Dienst startet nicht", Err);
  }

  // The stop signal is watched in the service thread: that thread takes the requests, so it stops
  // taking them at once, whatever holds up the main thread (a log trim waiting for the disk). A
  // signal that came before is still in the pipe and is seen at once. The main thread's loop
  // ends with the service thread; ServiceDestroy follows there.
  const QMetaObject::Connection quitWithThread = QObject::connect(
      &thread, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);
  QMetaObject::invokeMethod(
      inThread,
      [&] {
        auto* notifier = new QSocketNotifier(Signals.ReadFd(), QSocketNotifier::Read, inThread);
        QObject::connect(notifier, &QSocketNotifier::activated, inThread, [&, notifier] {
          Signals.Drain();
          notifier->setEnabled(false);
          Service.ServiceStop();
          QThread::currentThread()->quit();
        });
      },
      Qt::BlockingQueuedConnection);
  QCoreApplication::exec();

  // The main loop ended some other way: the service thread is stopped as by the signal.
  QObject::disconnect(quitWithThread);
  if (!thread.isFinished()) Signals.RequestStop();
  thread.wait();
  Service.ServiceDestroy();
  return DaemonExitOK;
}

int RunDaemon(TDaemonService& Service, const QStringList& Arguments, std::ostream& Out,
              std::ostream& Err) {
  TDaemonSignals signals;
  return RunDaemon(Service, Arguments, signals, Out, Err);
}

int RunDaemon(TDaemonService& Service, const QStringList& Arguments, TDaemonSignals& Signals,
              std::ostream& Out, std::ostream& Err) {
  const QStringList options = Arguments.mid(1);
  if (options.isEmpty()) return RunDaemonService(Service, Signals, Err);
  // not the service: a stop ends the program as it would have without the service's handlers
  Signals.Release();
  if (options.size() == 1) {
    const QString& o = options.front();
    if (o == QLatin1String("--help") || o == QLatin1String("-h")) {
      Usage(Service, Arguments, Out);
      return DaemonExitOK;
    }
    if (o == QLatin1String("--install")) {
      TDaemonUnit unit;
      unit.Name = Service.ServiceName();
      unit.DisplayName = Service.DisplayName();
      unit.ExecStart = QCoreApplication::applicationFilePath().toStdString();
      Service.ServiceInstall(unit);
      return InstallUnit(unit, TUnitPlace::FromEnvironment(), Out, Err);
    }
    if (o == QLatin1String("--uninstall"))
      return UninstallUnit(Service.ServiceName(), TUnitPlace::FromEnvironment(), Out, Err);
  }
  Err << "Unbekannte Option: " << options.join(QLatin1Char(' ')).toStdString() << "\n";
  Usage(Service, Arguments, Err);
  return DaemonExitUsage;
}

int RunDaemon(TDaemonService& Service, const QStringList& Arguments, TDaemonSignals& Signals) {
  return RunDaemon(Service, Arguments, Signals, std::cout, std::cerr);
}
