#include "platform/lan/AvahiLanBrowser.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kBrowserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
const QString kServiceType = QStringLiteral("_workstation._tcp");
constexpr int kIfaceUnspec = -1;  // every interface
constexpr int kProtoUnspec = -1;  // IPv4 and IPv6

// Collects what the browsers on the bus announce. Avahi may send a new browser's first items
// before the reply that names the browser's path, so the signals of every path are kept until
// that path is known.
class TBrowseSession : public QObject {
  Q_OBJECT

 public:
  struct TItem {
    QString Path;
    std::string Host;
  };

  std::vector<TItem> Items;
  std::vector<QString> EndedPaths;  // AllForNow or Failure
  QString Path;                     // ours, once the reply is there
  QEventLoop Loop;

  bool Ended() const {
    return !Path.isEmpty() &&
           std::find(EndedPaths.begin(), EndedPaths.end(), Path) != EndedPaths.end();
  }
  void QuitWhenEnded() {
    if (Ended()) Loop.quit();
  }

 public Q_SLOTS:
  // (interface, protocol, name, type, domain, flags)
  void ItemNew(const QDBusMessage& Message) {
    const QList<QVariant> args = Message.arguments();
    if (args.size() < 5) return;
    Items.push_back({Message.path(), WorkstationHost(args[2].toString().toStdString(),
                                                     args[4].toString().toStdString())});
  }
  void ListEnded(const QDBusMessage& Message) {
    EndedPaths.push_back(Message.path());
    QuitWhenEnded();
  }
};

// A connection of our own to a bus given by address, closed again at the end of the browse.
class TBusHandle {
 public:
  explicit TBusHandle(const std::string& Address) {
    if (Address.empty()) {
      FBus = QDBusConnection::systemBus();
      return;
    }
    static std::atomic<int> counter{0};
    FName = QStringLiteral("jux-lan-browse-%1").arg(++counter);
    FBus = QDBusConnection::connectToBus(QString::fromStdString(Address), FName);
  }
  ~TBusHandle() {
    if (!FName.isEmpty()) QDBusConnection::disconnectFromBus(FName);
  }
  TBusHandle(const TBusHandle&) = delete;
  TBusHandle& operator=(const TBusHandle&) = delete;
  QDBusConnection& Bus() { return FBus; }

 private:
  QString FName;
  QDBusConnection FBus{QString()};
};

bool IsMacSuffix(const std::string& S) {
  // "xx:xx:xx:xx:xx:xx"
  if (S.size() != 17) return false;
  for (size_t i = 0; i < S.size(); ++i) {
    const bool colon = i % 3 == 2;
    if (colon ? S[i] != ':' : std::isxdigit(static_cast<unsigned char>(S[i])) == 0) return false;
  }
  return true;
}

}  // namespace

std::string WorkstationHost(const std::string& ServiceName, const std::string& Domain) {
  std::string host = ServiceName;
  const size_t open = host.rfind(" [");
  if (open != std::string::npos && host.back() == ']' &&
      IsMacSuffix(host.substr(open + 2, host.size() - open - 3)))
    host.erase(open);
  if (host.empty() || Domain.empty()) return host;
  return host + '.' + Domain;
}

std::vector<std::string> TAvahiLanBrowser::Hosts() {
  // the bus and the wait need an application object with its event dispatcher
  if (!QCoreApplication::instance()) return {};
  TBusHandle handle(FOptions.BusAddress);
  QDBusConnection& bus = handle.Bus();
  if (!bus.isConnected()) return {};

  TBrowseSession session;
  // before the browser exists: its first signals may come before the reply
  bus.connect(kAvahi, QString(), kBrowserInterface, QStringLiteral("ItemNew"), &session,
              SLOT(ItemNew(QDBusMessage)));
  for (const char* ended : {"AllForNow", "Failure"})
    bus.connect(kAvahi, QString(), kBrowserInterface, QString::fromLatin1(ended), &session,
                SLOT(ListEnded(QDBusMessage)));

  QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"),
                                                     QStringLiteral("org.freedesktop.Avahi.Server"),
                                                     QStringLiteral("ServiceBrowserNew"));
  call << kIfaceUnspec << kProtoUnspec << kServiceType << QString() << 0u;
  // a stopped daemon is not started for a look at the network
  call.setAutoStartService(false);
  QDBusPendingCallWatcher watcher(bus.asyncCall(call, FOptions.TimeoutMs));
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &session,
                   [&session](QDBusPendingCallWatcher* w) {
                     const QDBusPendingReply<QDBusObjectPath> reply = *w;
                     if (reply.isError()) {
                       session.Loop.quit();
                       return;
                     }
                     session.Path = reply.value().path();
                     session.QuitWhenEnded();
                   });
  QTimer::singleShot(FOptions.TimeoutMs, &session.Loop, &QEventLoop::quit);
  session.Loop.exec();

  for (const char* signal : {"ItemNew", "AllForNow", "Failure"})
    bus.disconnect(kAvahi, QString(), kBrowserInterface, QString::fromLatin1(signal), &session,
                   nullptr);
  std::vector<std::string> hosts;
  if (session.Path.isEmpty()) return hosts;
  bus.send(QDBusMessage::createMethodCall(kAvahi, session.Path, kBrowserInterface,
                                          QStringLiteral("Free")));
  for (const auto& item : session.Items) {
    // one host shows once per interface and protocol
    if (item.Path == session.Path && !item.Host.empty() &&
        std::find(hosts.begin(), hosts.end(), item.Host) == hosts.end())
      hosts.push_back(item.Host);
  }
  return hosts;
}

#include "AvahiLanBrowser.moc"
