// A reply key that is no key, given to an application module: the library reports it once
// through its error sink (standard error in a host without widgets), without repeating the
// value, and goes on with the default key, as the service does.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <string>

#include "protocol/wire/SocketDataObjGlob.h"
#include "tests/integration/IntegrationSupport.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/Texts.h"

TEST(IntegrationReplyKeyReport, TheLibraryReportsAKeyThatIsNoneOnce) {
  TestCoreApplication();
  const auto service = integ::StartedService();
  ASSERT_TRUE(service);
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(ReplyKeyVariable), QStringLiteral("zu kurz"));
  host.setProcessEnvironment(env);
  // two modules: the library builds several requests and reads several replies
  host.start(QStringLiteral(JUX_TEST_HOST_BINARY),
             {QStringLiteral("KEYHOST"), QStringLiteral("0x77"), QStringLiteral("1"),
              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")});
  ASSERT_TRUE(host.waitForFinished(30000));
  EXPECT_EQ(host.readAllStandardOutput().trimmed().toStdString(), "an=1 modul=1")
      << "both ends on the default key";
  const std::string err = host.readAllStandardError().toStdString();
  const std::string report =
      "ReplyKey: JUX_ADMIN_REPLY_KEY ungültig (7 Bytes; verlangt sind genau 12 druckbare "
      "ASCII-Zeichen), es gilt der Standardschlüssel\n";
  EXPECT_EQ(testkit::CountOf(err, report), 1) << err;
  EXPECT_EQ(err.find("zu kurz"), std::string::npos) << err;
  EXPECT_EQ(service->Stop(), 0);
}
