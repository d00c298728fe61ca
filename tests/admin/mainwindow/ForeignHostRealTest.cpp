// The main window with the real library of the build, the real service on 127.0.0.1 and a web
// server on the service's port of 127.0.0.2, as on a LAN where some host runs another program on
// that port. The search lists the web server's host and says nothing of its answer; connecting to
// it gives one error line in the protocol and a red panel, however often the library reconnects,
// no box and no crash report; "Stoppe Verbindungsversuche" ends the reconnecting. The window is
// written to build/screenshots/ at both scales.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "admin/binding/JUXClientLibrary.h"
#include "admin/mainwindow/CommonHostDlgProc.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "platform/lan/LanHosts.h"
#include "tests/admin/mainwindow/MainFormTestSupport.h"
#include "tests/admin/mainwindow/RealService.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/DlgCapture.h"
#include "tests/support/EventWait.h"

using namespace std::chrono_literals;

namespace {

class TNoLan : public TLanBrowser {
 public:
  std::vector<std::string> Hosts() override { return {}; }
};

// Answers whatever arrives with a 400 and closes, as a web server does.
class TWebServer {
 public:
  TWebServer(const QHostAddress& Address, quint16 Port) {
    FServer.listen(Address, Port);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
      while (QTcpSocket* conn = FServer.nextPendingConnection()) {
        ++Connections;
        QObject::connect(conn, &QTcpSocket::readyRead, conn, [conn] {
          conn->readAll();
          conn->write(
              "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 11\r\n"
              "Connection: close\r\n\r\nBad Request");
          conn->disconnectFromHost();
        });
        QObject::connect(conn, &QTcpSocket::disconnected, conn, &QObject::deleteLater);
      }
    });
  }
  bool Listening() const { return FServer.isListening(); }
  int Connections = 0;

 private:
  QTcpServer FServer;
};

// Every box or dialog that opens beside the window (the library's message boxes and crash dialog
// are its own widgets): its text is kept and it is closed at once, so a box cannot hold the test.
class TBoxWatch {
 public:
  explicit TBoxWatch(const QWidget* Window) : FWindow(Window) {
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Look(); });
    FTimer.start(20);
  }
  std::vector<std::string> Texts;

 private:
  void Look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (!dialog || w == FWindow || !w->isVisible()) continue;
      const auto* box = qobject_cast<QMessageBox*>(w);
      Texts.push_back(box ? box->text().toStdString() : w->windowTitle().toStdString());
      dialog->reject();
    }
  }
  const QWidget* FWindow;
  QTimer FTimer;
};

std::vector<std::string> Items(const QListWidget* List) {
  std::vector<std::string> items;
  for (int i = 0; i < List->count(); ++i)
    items.push_back(Str(List->item(i)->text()));
  return items;
}

// The protocol's error lines.
std::vector<std::string> ErrorLines(const TReportPanel& Panel) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < Panel.Get_LineCount(); ++i)
    if (Panel.Get_ArtOfText(i) == rpError) lines.push_back(Panel.Get_Line(i));
  return lines;
}

// Crash reports written under the test's state folder.
int CrashReports() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (!state) return 0;
  int n = 0;
  QDirIterator it(QString::fromUtf8(state), {QStringLiteral("bugreport.txt")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

TEST(ForeignHostReal, OneLineNoBoxAndTheReconnectingCanBeStopped) {
  TDlgCapture dlgs;
  ClearCapturedReports();
  SetFormatSettingsProvider(&GermanFormatSettings);
  TNoLan lan;
  SetLanBrowser(&lan);
  // a crash report, should one come, is saved without a dialog
  ::setenv("JUX_CRASH_NONINTERACTIVE", "continue", 1);
  const auto service = StartRealService();
  ASSERT_TRUE(service);
  const auto port = static_cast<quint16>(std::atoi(std::getenv("JUX_ADMIN_PORT")));
  TWebServer web(QHostAddress(QStringLiteral("127.0.0.2")), port);
  ASSERT_TRUE(web.Listening());
  ::setenv("JUX_ADMIN_HOST", "127.0.0.1", 1);
  ASSERT_TRUE(WriteConfiguredLanHosts(TRegRoot::CurrentUser, {"127.0.0.1", "127.0.0.2"}));
  static TJUXClientLibrary lib(JUXClientLibraryFile,
                               std::filesystem::path(JUX_CLIENT_LIBRARY).parent_path().string());
  SetJUXClient(&lib);

  TMainForm* form = CreateForm<TMainForm>(nullptr);
  TBoxWatch boxes(form);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  auto connected = [&] { return Rgb(Color(form->PanelVerbindungVorhanden)) == "30,158,30"; };
  ASSERT_TRUE(testkit::WaitFor(connected, 10s));

  // the search: the web server's host accepted the connection, so it is listed; its answer to the
  // probe's ping raises nothing
  QListWidget* list = form->ListBoxLANpcs;
  const int beforeSearch = web.Connections;
  form->ToolButton6->click();
  EXPECT_EQ(Items(list), (std::vector<std::string>{"\\\\127.0.0.1", "\\\\127.0.0.2"}));
  EXPECT_GT(web.Connections, beforeSearch);
  testkit::RunEventsFor(200ms);
  EXPECT_TRUE(ErrorLines(*form->ReportPanel1).empty()) << form->ReportPanel1->Read_Strings();
  EXPECT_TRUE(connected());

  // connecting to it: one error line, the panel red
  const QPoint item = list->visualItemRect(list->item(1)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);
  EXPECT_EQ(sAktHost, "\\\\127.0.0.2");
  const std::string expected =
      "Client Error:  Protokollfehler, \\\\127.0.0.2 antwortet nicht wie ein juxAdmin-Dienst: "
      "Antwortrahmen: Länge 1109405744 über der Grenze von 16777216   (";
  EXPECT_TRUE(testkit::WaitFor([&] { return !ErrorLines(*form->ReportPanel1).empty(); }, 10s));
  EXPECT_THAT(boxes.Texts, ::testing::IsEmpty());
  EXPECT_EQ(CrashReports(), 0);
  EXPECT_TRUE(testkit::WaitFor(
      [&] { return Rgb(Color(form->PanelVerbindungVorhanden)) == "188,60,60"; }, 10s));
  EXPECT_FALSE(form->TabSheetDetails->TabVisible());
  testkit::RunEventsFor(200ms);
  // the picture while the line is the newest
  const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  QDir().mkpath(QStringLiteral(JUX_SCREENSHOT_DIR));
  const QString file =
      QStringLiteral(JUX_SCREENSHOT_DIR "/mainwindow_foreign_host_%1.png").arg(qRound(scale * 100));
  EXPECT_TRUE(form->grab().save(file));

  // again and again, by hand and by the library's own reconnecting: still the one line
  for (int i = 0; i < 2; ++i) {
    const int before = web.Connections;
    form->ButtonVerbinden->click();
    EXPECT_TRUE(testkit::WaitFor([&] { return web.Connections > before; }));
  }
  const int afterClicks = web.Connections;
  ASSERT_TRUE(testkit::WaitFor([&] { return web.Connections > afterClicks; }, 30s))
      << "the library reconnects by itself";
  testkit::RunEventsFor(200ms);
  const auto lines = ErrorLines(*form->ReportPanel1);
  ASSERT_EQ(lines.size(), 1u) << form->ReportPanel1->Read_Strings();
  EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0];

  // "Stoppe Verbindungsversuche": no more connects (the library retries every 2 s)
  form->ButtonStopVerbindungsVersuche->click();
  testkit::RunEventsFor(300ms);
  const int stopped = web.Connections;
  testkit::RunEventsFor(5s);
  EXPECT_EQ(web.Connections, stopped);

  EXPECT_THAT(boxes.Texts, ::testing::IsEmpty());
  EXPECT_EQ(CrashReports(), 0);
  EXPECT_TRUE(CapturedReports().empty());
  FreeForm(form);
  EXPECT_TRUE(TDlgCapture::Take().empty());
  SetJUXClient(nullptr);
  SetLanBrowser(nullptr);
  SetFormatSettingsProvider(nullptr);
  EXPECT_EQ(service->Stop(), 0);
}

}  // namespace
