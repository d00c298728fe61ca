// A "service" that accepts the connection and never answers: the library's ping ends after its
// time-out (the shipped 10 seconds), the connection is given up and reported, and nothing hangs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#include "tests/integration/IntegrationSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

TEST(IntegrationTimeout, RequestToASilentServiceEndsAfterItsTimeOut) {
  TestCoreApplication();

  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  QByteArray received;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection())
      QObject::connect(s, &QTcpSocket::readyRead, [s, &received] { received += s->readAll(); });
  });
  ::setenv("JUX_ADMIN_PORT", std::to_string(silent.serverPort()).c_str(), 1);

  integ::TClientLibrary lib;
  ASSERT_TRUE(lib.Loaded()) << lib.Lib.errorString().toStdString();
  integ::TCallbacks cb;
  cb.Register(lib);
  // connects at once, then waits for the ping's reply until the shipped time-out of 10 seconds
  // (a coarse timer may end it up to 5 % early)
  QElapsedTimer waited;
  waited.start();
  EXPECT_EQ(lib.ConnectToHost("\\\\127.0.0.1"), 1);
  EXPECT_GE(waited.elapsed(), 9500) << "the reply time-out is 10 s";
  EXPECT_LT(waited.elapsed(), 20000);
  lib.StopTimerPing();
  EXPECT_EQ(lib.GetPingBase(), 0);
  ASSERT_GE(received.size(), 13) << "the ping went out";
  EXPECT_EQ(static_cast<uint8_t>(received[8]), 1) << "message id of a ping";
  testkit::WaitFor([&] { return cb.HasReport("I:Verbindung wird beendet."); }, 5s);
  EXPECT_TRUE(cb.HasReport("I:Verbindung wird beendet."));
  EXPECT_GE(cb.Stops, 1);
}
