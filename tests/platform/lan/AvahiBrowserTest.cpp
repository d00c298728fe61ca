// The Avahi browser against a fake Avahi on a private bus: what it lists, what it leaves out, and
// that it ends when nobody answers. Also the host names of workstation services.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/lan/AvahiLanBrowser.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Runs the Avahi LAN browser against a fake Avahi server exported on a dbus-daemon the test starts
// itself, and checks which workstation hosts it lists. TFakeAvahi answers ServiceBrowserNew by
// replaying a TAvahiScript. It sends ItemNew signals from its own browser path and from a foreign
// one, then replies, errors or stays silent, and may end with AllForNow or another signal. Each
// test calls ServeAvahi before Browse, since Browse builds a fresh TAvahiLanBrowser on the shared
// private bus and blocks in Hosts(). WorkstationHostTest separately checks how a service name and
// domain become a host name.
const QString kBrowserPath = QStringLiteral("/Client1/ServiceBrowser1");
// A browser path that the reply never hands out; items sent from it must be left out of the list.
const QString kOtherPath = QStringLiteral("/Client7/ServiceBrowser3");
// The interface of every signal sent, ItemNew and the ending signal alike; it matches the class
// info of TFakeBrowserObject.
const QString kBrowserIface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");

// What the fake Avahi does when asked for a browser.
struct TAvahiScript {
  std::vector<std::pair<QString, QString>> Items = {};       // (name, domain) on the new browser
  std::vector<std::pair<QString, QString>> OtherItems = {};  // on another client's browser
  bool ItemsBeforeReply = false;  // the order a busy daemon may send them in
  bool Answer = true;             // false: the call is never answered
  // Takes precedence over Answer: with both set, an error goes back instead of a path.
  bool ErrorReply = false;
  const char* End = "AllForNow";  // the signal that ends the listing; nullptr: none
};

// Exported at kBrowserPath so that the browser's Free call reaches an object; Freed counts those
// calls for FreesItsBrowser.
class TFakeBrowserObject : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.ServiceBrowser")

 public:
  int Freed = 0;

 public Q_SLOTS:
  void Free() { ++Freed; }
};

// Fake server object exported at the root path under the name org.freedesktop.Avahi; it records
// the arguments of the last ServiceBrowserNew call and owns the browser object.
class TFakeAvahi : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.Server")

 public:
  // Keeps the connection that owns the Avahi name, so replies and signals leave from the name the
  // browser called.
  explicit TFakeAvahi(QDBusConnection Bus) : FBus(std::move(Bus)) {}

  TAvahiScript Script;
  // Arguments of the last ServiceBrowserNew call, checked after Browse returns; they stay empty
  // and 0 until a call arrives.
  QString AskedType;
  int AskedInterface = 0, AskedProtocol = 0;
  TFakeBrowserObject Browser;

 public Q_SLOTS:
  // The trailing QDBusMessage parameter makes QtDBus pass in the incoming call, so the reply can
  // be sent by hand at the point the script chooses.
  QDBusObjectPath ServiceBrowserNew(int Interface, int Protocol, const QString& Type,
                                    const QString& /*Domain*/, uint /*Flags*/,
                                    const QDBusMessage& Call) {
    AskedType = Type;
    AskedInterface = Interface;
    AskedProtocol = Protocol;
    // With the reply delayed, the empty path returned below is not sent; only the explicit reply
    // or error goes back, or nothing at all when Answer is false.
    Call.setDelayedReply(true);
    // With ItemsBeforeReply the items arrive before the reply tells the browser its path; the
    // cases below still expect them to be listed, and those from kOtherPath not.
    if (Script.ItemsBeforeReply) SendItems();
    if (Script.ErrorReply)
      FBus.send(Call.createErrorReply(QStringLiteral("org.freedesktop.Avahi.Failure"),
                                      QStringLiteral("Bad state")));
    else if (Script.Answer)
      FBus.send(Call.createReply(QVariant::fromValue(QDBusObjectPath(kBrowserPath))));
    if (!Script.ItemsBeforeReply) SendItems();
    // The end signal follows any reply, even an error one; with Answer false nothing more comes
    // and the browser can only stop at its timeout.
    if (Script.Answer && Script.End) Emit(kBrowserPath, Script.End, {});
    return {};
  }

 private:
  // Foreign items go first, so a browser that took any path's items would list them ahead of its
  // own.
  void SendItems() {
    for (const auto& [name, domain] : Script.OtherItems)
      Emit(kOtherPath, "ItemNew", Item(name, domain));
    for (const auto& [name, domain] : Script.Items)
      Emit(kBrowserPath, "ItemNew", Item(name, domain));
  }
  // Arguments in the order of Avahi's ItemNew signal: interface, protocol, name, type, domain,
  // flags. Every field but name and domain is fixed, so a repeated host yields identical items.
  static QList<QVariant> Item(const QString& Name, const QString& Domain) {
    return {2, 0, Name, QStringLiteral("_workstation._tcp"), Domain, 0u};
  }
  // Sends the signal without a destination, so every connection that matches it on the bus
  // receives it.
  void Emit(const QString& Path, const char* Member, const QList<QVariant>& Args) {
    QDBusMessage signal =
        QDBusMessage::createSignal(Path, kBrowserIface, QString::fromLatin1(Member));
    signal.setArguments(Args);
    FBus.send(signal);
  }

  QDBusConnection FBus;
};

// A bus daemon of the test's own, with a policy that lets every client own and send anything.
class TPrivateBus {
 public:
  // Writes a bus config into the sandbox directory, or into /tmp when none is set, starts
  // dbus-daemon with it and reads the address it prints. If the file cannot be written, or the
  // daemon exits without printing, FAddress stays empty, which SetUp reports as a failed start.
  TPrivateBus() {
    const char* sandbox = std::getenv("JUX_TEST_SANDBOX");
    const QString dir = QString::fromLocal8Bit(sandbox ? sandbox : "/tmp");
    const QString config = dir + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" +
        dir.toLocal8Bit() +
        "</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    // --nofork keeps the daemon a child of the QProcess so the destructor can kill it;
    // --print-address puts the listening address on the first line of output.
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    // Stops waiting once the daemon has printed a line or has exited, so a daemon that failed to
    // start does not cost the full ten seconds.
    testkit::WaitFor(
        [&] { return FDaemon.canReadLine() || FDaemon.state() == QProcess::NotRunning; },
        std::chrono::seconds(10));
    FAddress = QString::fromLocal8Bit(FDaemon.readLine()).trimmed().toStdString();
  }
  ~TPrivateBus() {
    FDaemon.kill();
    FDaemon.waitForFinished(5000);
  }
  const std::string& Address() const { return FAddress; }

 private:
  QProcess FDaemon;
  std::string FAddress;
};

class AvahiBrowserTest : public ::testing::Test {
 protected:
  // A Qt core application must exist before any QDBusConnection. The server side connects under
  // the fixed name kServerName, so TearDown has to disconnect that name for the next test to get a
  // new connection rather than the old one.
  void SetUp() override {
    TestCoreApplication();
    ASSERT_FALSE(Bus().Address().empty()) << "dbus-daemon did not start";
    FServerBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(Bus().Address()), kServerName));
    ASSERT_TRUE(FServerBus->isConnected());
  }
  // The fake Avahi goes before the connection handle; disconnecting the named connection last
  // drops the Avahi name and the exported objects with it.
  void TearDown() override {
    FAvahi.reset();
    FServerBus.reset();
    QDBusConnection::disconnectFromBus(kServerName);
  }

  // One daemon for the whole test program, started by the first test that asks and killed at
  // program exit.
  static TPrivateBus& Bus() {
    static TPrivateBus bus;
    return bus;
  }

  // Puts a fake Avahi with Script on the bus.
  TFakeAvahi& ServeAvahi(TAvahiScript Script) {
    // One test may call ServeAvahi twice, and registerObject fails on a path already taken, so
    // both paths are freed before the new fake is exported.
    FServerBus->unregisterObject(QStringLiteral("/"));
    FServerBus->unregisterObject(kBrowserPath);
    FAvahi = std::make_unique<TFakeAvahi>(*FServerBus);
    FAvahi->Script = std::move(Script);
    EXPECT_TRUE(FServerBus->registerService(QStringLiteral("org.freedesktop.Avahi")));
    EXPECT_TRUE(FServerBus->registerObject(QStringLiteral("/"), FAvahi.get(),
                                           QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(FServerBus->registerObject(kBrowserPath, &FAvahi->Browser,
                                           QDBusConnection::ExportAllSlots));
    return *FAvahi;
  }

  // A fresh browser per call, so nothing carries over between cases; Hosts() returns on an end
  // signal, a failure or after TimeoutMs.
  std::vector<std::string> Browse(int TimeoutMs = 10000) {
    TAvahiLanBrowser browser({Bus().Address(), TimeoutMs});
    return browser.Hosts();
  }

  static inline const QString kServerName = QStringLiteral("fake-avahi");
  std::unique_ptr<QDBusConnection> FServerBus;
  std::unique_ptr<TFakeAvahi> FAvahi;
};

TEST_F(AvahiBrowserTest, ListsTheWorkstationsOfItsOwnBrowserEachOnce) {
  struct TCase {
    const char* What;
    TAvahiScript Script;
    std::vector<std::string> Hosts;
  };
  const std::pair<QString, QString> pc01{QStringLiteral("pc01 [00:11:22:aa:bb:cc]"),
                                         QStringLiteral("local")};
  const std::pair<QString, QString> srv{QStringLiteral("srv [00:11:22:aa:bb:dd]"),
                                        QStringLiteral("local")};
  // Hosts come in the order first seen, repeats dropped: {pc01, srv, pc01, pc01} gives pc01.local,
  // srv.local. A Failure end keeps what came before it, and an error reply gives nothing even
  // though items came first.
  const TCase cases[] = {
      {"nothing on the network", {}, {}},
      {"two hosts", {.Items = {pc01, srv}}, {"pc01.local", "srv.local"}},
      {"one host on two interfaces and protocols",
       {.Items = {pc01, srv, pc01, pc01}},
       {"pc01.local", "srv.local"}},
      {"items before the reply",
       {.Items = {pc01, srv}, .ItemsBeforeReply = true},
       {"pc01.local", "srv.local"}},
      {"another client's browser",
       {.Items = {srv}, .OtherItems = {pc01}, .ItemsBeforeReply = true},
       {"srv.local"}},
      {"Avahi fails after the first item", {.Items = {pc01}, .End = "Failure"}, {"pc01.local"}},
      {"an error reply", {.Items = {pc01}, .ItemsBeforeReply = true, .ErrorReply = true}, {}},
  };
  // Each case replaces the fake but keeps the bus; every call must ask for workstation services on
  // all interfaces and protocols, which Avahi writes as -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TFakeAvahi& avahi = ServeAvahi(c.Script);
    EXPECT_THAT(Browse(), ElementsAreArray(c.Hosts));
    EXPECT_EQ(avahi.AskedType.toStdString(), "_workstation._tcp");
    EXPECT_EQ(avahi.AskedInterface, -1);
    EXPECT_EQ(avahi.AskedProtocol, -1);
  }
}

TEST_F(AvahiBrowserTest, FreesItsBrowser) {
  TFakeAvahi& avahi = ServeAvahi({.Items = {{QStringLiteral("pc01"), QStringLiteral("local")}}});
  EXPECT_THAT(Browse(), ElementsAre("pc01.local"));
  // Waits for the Free call rather than checking at once, since it may reach the fake only after
  // Browse has returned.
  EXPECT_TRUE(testkit::WaitFor([&] { return avahi.Browser.Freed == 1; }));
}

TEST_F(AvahiBrowserTest, TimeOutKeepsWhatCameAndAnUnansweredCallGivesNothing) {
  TAvahiScript noEnd;
  noEnd.Items = {{QStringLiteral("pc01"), QStringLiteral("local")}};
  noEnd.End = nullptr;
  ServeAvahi(noEnd);
  // Without an end signal the browser stops after 300 ms and keeps the item it already has.
  EXPECT_THAT(Browse(300), ElementsAre("pc01.local"));

  TAvahiScript silent = noEnd;
  silent.Answer = false;
  ServeAvahi(silent);
  // Without a reply the browser never learns its path, so even the items that were sent are not
  // listed.
  EXPECT_THAT(Browse(300), IsEmpty());
}

TEST_F(AvahiBrowserTest, NoAvahiOrNoBusGivesNothing) {
  EXPECT_THAT(Browse(), IsEmpty());  // the bus has nobody of that name
  // An address where no bus listens gives an empty list too, not an error.
  TAvahiLanBrowser nowhere({"unix:path=/nonexistent/bus", 10000});
  EXPECT_THAT(nowhere.Hosts(), IsEmpty());
}

// A trailing space plus a bracketed six-part hex address is cut off in either letter case;
// anything else in brackets stays. A non-empty domain follows after a dot. " [00:11:22:aa:bb:cc]"
// leaves an empty name, and then no domain is added.
TEST(WorkstationHostTest, TakesTheAddressSuffixOffAndAddsTheDomain) {
  struct TCase {
    const char* Name;
    const char* Domain;
    const char* Host;
  } const cases[] = {
      {"pc01 [00:11:22:aa:bb:cc]", "local", "pc01.local"},
      {"PC01 [00:11:22:AA:BB:CC]", "local", "PC01.local"},
      {"pc01", "local", "pc01.local"},
      {"pc01", "", "pc01"},
      {"my pc [00:11:22:aa:bb:cc]", "local", "my pc.local"},
      {"pc01 [not a mac]", "local", "pc01 [not a mac].local"},
      {"pc01 [00:11:22:aa:bb]", "local", "pc01 [00:11:22:aa:bb].local"},
      {"pc01 [00:11:22:aa:bb:cg]", "local", "pc01 [00:11:22:aa:bb:cg].local"},
      {"[00:11:22:aa:bb:cc]", "local", "[00:11:22:aa:bb:cc].local"},
      {" [00:11:22:aa:bb:cc]", "local", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WorkstationHost(c.Name, c.Domain), c.Host) << c.Name;
}

}  // namespace

#include "AvahiBrowserTest.moc"
