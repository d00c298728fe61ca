/*
 * Maps the service manager interface onto systemd. State turns a service name into a unit name,
 * asks a TUnitStateReader for the unit's LoadState and ActiveState, and maps that pair to a
 * ServiceState number. The default reader makes blocking calls on the system bus, each bounded by
 * its timeout: it resolves the unit's object path with GetUnit or LoadUnit, then reads the two
 * properties through org.freedesktop.DBus.Properties.Get. Start and Stop launch systemctl through
 * SystemApi().ShellOpen, and their result only says whether the launch itself succeeded.
 */
#include "platform/services/SystemdServiceControl.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

#include <vector>

#include "platform/system/SystemApi.h"

namespace {

const QString kSystemd = QStringLiteral("org.freedesktop.systemd1");

// The first argument of a reply; an invalid QVariant for an error reply.
QVariant FirstArgument(const QDBusMessage& Reply) {
  // An error reply has type ErrorMessage, and a reply without arguments has nothing to return;
  // both give an invalid QVariant, which callers treat as "no answer".
  if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty()) return {};
  return Reply.arguments().constFirst();
}

std::optional<QString> UnitProperty(QDBusConnection& Bus, const QString& Path, const char* Name,
                                    int TimeoutMs) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kSystemd, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QStringLiteral("org.freedesktop.systemd1.Unit") << QString::fromLatin1(Name);
  const QVariant value = FirstArgument(Bus.call(get, QDBus::Block, TimeoutMs));
  if (!value.isValid()) return std::nullopt;
  // Properties.Get wraps the value in a D-Bus variant, so it is unwrapped once before converting
  // it to text.
  return value.value<QDBusVariant>().variant().toString();
}

}  // namespace

std::optional<TUnitStates> TDBusUnitStateReader::Read(const std::string& Unit) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return std::nullopt;
  const QString unit = QString::fromStdString(Unit);
  auto unitPath = [&](const char* Method) -> QString {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kSystemd, QStringLiteral("/org/freedesktop/systemd1"),
        QStringLiteral("org.freedesktop.systemd1.Manager"), QString::fromLatin1(Method));
    call << unit;
    // On an error reply the invalid QVariant converts to a default QDBusObjectPath, whose path is
    // empty; the caller uses that empty path to fall back to LoadUnit or give up.
    return FirstArgument(bus.call(call, QDBus::Block, FTimeoutMs)).value<QDBusObjectPath>().path();
  };
  // GetUnit knows only units systemd holds in memory; LoadUnit also reads an idle unit's file
  // (and answers "not-found" for a unit that has none).
  QString path = unitPath("GetUnit");
  if (path.isEmpty()) path = unitPath("LoadUnit");
  if (path.isEmpty()) return std::nullopt;
  const auto load = UnitProperty(bus, path, "LoadState", FTimeoutMs);
  const auto active = UnitProperty(bus, path, "ActiveState", FTimeoutMs);
  // Both properties are needed for the mapping, so one failed read makes the whole answer nullopt
  // instead of a half-filled TUnitStates.
  if (!load || !active) return std::nullopt;
  return TUnitStates{load->toStdString(), active->toStdString()};
}

std::string SystemdUnitName(const std::string& Service) {
  static const std::string kSuffix = ".service";
  // The suffix test uses compare at the tail, so "backup" becomes "backup.service" and
  // "backup.service" stays as it is.
  if (Service.size() >= kSuffix.size() &&
      Service.compare(Service.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
    return Service;
  return Service + kSuffix;
}

int32_t ServiceStateOf(const TUnitStates& States) {
  // Checked before ActiveState so that LoadUnit's answer for a unit without a file reads as
  // Unknown and not as Stopped.
  if (States.LoadState == "not-found") return ServiceState::Unknown;
  const std::string& a = States.ActiveState;
  // A failed unit is not running, so it counts as Stopped for callers that only expect the
  // manager's states.
  if (a == "inactive" || a == "failed") return ServiceState::Stopped;
  if (a == "activating") return ServiceState::StartPending;
  if (a == "deactivating") return ServiceState::StopPending;
  if (a == "active" || a == "reloading") return ServiceState::Running;
  // Any ActiveState not listed above has no counterpart among these states.
  return ServiceState::Unknown;
}

// FOwnReader is declared before FReader, so it is already built when FReader takes its pointer;
// swapping the declarations would store a null reader.
TSystemdServiceControl::TSystemdServiceControl(TUnitStateReader* Reader)
    : FOwnReader(Reader ? nullptr : new TDBusUnitStateReader),
      FReader(Reader ? Reader : FOwnReader.get()) {}

TSystemdServiceControl::~TSystemdServiceControl() = default;

int32_t TSystemdServiceControl::State(const std::string& Machine, const std::string& Service) {
  // systemd manages this computer only; it has no counterpart of a remote service manager
  if (Machine != "localhost" || Service.empty()) return ServiceState::Unknown;
  const auto states = FReader->Read(SystemdUnitName(Service));
  // A reader that got no answer (no bus, a refused call) also ends as Unknown.
  return states ? ServiceStateOf(*states) : ServiceState::Unknown;
}

bool TSystemdServiceControl::Start(const std::string& Service) {
  return RunSystemctl("start", Service);
}

bool TSystemdServiceControl::Stop(const std::string& Service) {
  return RunSystemctl("stop", Service);
}

bool TSystemdServiceControl::RunSystemctl(const char* Verb, const std::string& Service) {
  // Without this check an empty name would become the unit ".service" and still start systemctl.
  if (Service.empty()) return false;
  const std::vector<std::string> args{Verb, SystemdUnitName(Service)};
  return SystemApi().ShellOpen("systemctl", args, "") > 32;  // ShellOpen's codes: above 32 is done
}
