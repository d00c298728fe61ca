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

namespace {

// Self-pipe: the handler may run in any thread and only writes one byte; the main thread's
// event loop reads it. Works whatever the other threads' signal masks are.
std::atomic<int> gStopPipeWrite{-1};

extern "C" void OnStopSignal(int Signal) {
  const int saved = errno;
  const int fd = gStopPipeWrite.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const unsigned char b = static_cast<unsigned char>(Signal);
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);  // a full pipe already holds a stop
  }
  errno = saved;
}

class TStopSignals {
 public:
  TStopSignals() = default;
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  bool Install() {
    if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    gStopPipeWrite.store(FPipe[1]);
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    FInstalled = ::sigaction(SIGTERM, &sa, &FOldTerm) == 0;
    FInstalled = ::sigaction(SIGINT, &sa, &FOldInt) == 0 && FInstalled;
    // A client that goes away mid-reply must not kill the daemon.
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    FInstalled = ::sigaction(SIGPIPE, &ign, &FOldPipe) == 0 && FInstalled;
    return FInstalled;
  }

  ~TStopSignals() {
    if (FInstalled) {
      ::sigaction(SIGTERM, &FOldTerm, nullptr);
      ::sigaction(SIGINT, &FOldInt, nullptr);
      ::sigaction(SIGPIPE, &FOldPipe, nullptr);
    }
    gStopPipeWrite.store(-1);
    for (int fd : FPipe)
      if (fd >= 0) ::close(fd);
  }

  int ReadFd() const { return FPipe[0]; }

  // The stop as if a signal had come.
  void RequestStop() const { OnStopSignal(SIGTERM); }

  void Drain() const {
    unsigned char buf[64];
    while (::read(FPipe[0], buf, sizeof buf) > 0) {
    }
  }

 private:
  int FPipe[2] = {-1, -1};
  bool FInstalled = false;
  struct sigaction FOldTerm {};
  struct sigaction FOldInt {};
  struct sigaction FOldPipe {};
};

std::string ProgramName(const QStringList& Arguments) {
  return Arguments.isEmpty() ? std::string("program")
                             : QFileInfo(Arguments.front()).fileName().toStdString();
}

void Usage(const TDaemonService& Service, const QStringList& Arguments, std::ostream& S) {
  const std::string name = ProgramName(Arguments);
  S << "Aufruf: " << name << " [--install | --uninstall]\n"
    << "  ohne Option   läuft als Dienst " << Service.DisplayName()
    << " (Ende mit SIGTERM oder Strg+C)\n"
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

int RunDaemonService(TDaemonService& Service) {
  return RunDaemonService(Service, std::cerr);
}

int RunDaemonService(TDaemonService& Service, std::ostream& Err) {
  TStopSignals stopSignals;
  if (!stopSignals.Install()) {
    Err << "Fehler: die Signale SIGTERM und SIGINT können nicht abgefangen werden.\n";
    return DaemonExitFailure;
  }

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
        auto* notifier = new QSocketNotifier(stopSignals.ReadFd(), QSocketNotifier::Read, inThread);
        QObject::connect(notifier, &QSocketNotifier::activated, inThread, [&, notifier] {
          stopSignals.Drain();
          notifier->setEnabled(false);
          Service.ServiceStop();
          QThread::currentThread()->quit();
        });
      },
      Qt::BlockingQueuedConnection);
  QCoreApplication::exec();

  // The main loop ended some other way: the service thread is stopped as by the signal.
  QObject::disconnect(quitWithThread);
  if (!thread.isFinished()) stopSignals.RequestStop();
  thread.wait();
  Service.ServiceDestroy();
  return DaemonExitOK;
}

int RunDaemon(TDaemonService& Service, const QStringList& Arguments, std::ostream& Out,
              std::ostream& Err) {
  const QStringList options = Arguments.mid(1);
  if (options.isEmpty()) return RunDaemonService(Service, Err);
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

int RunDaemon(TDaemonService& Service, const QStringList& Arguments) {
  return RunDaemon(Service, Arguments, std::cout, std::cerr);
}
