// The README's example of a module (examples/module.c), built with the rest and run against a real
// juxAdmin as a module's developer would run it: from its folder beside the library, every call
// succeeds, and the service's log shows the module's whole round.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <string>
#include <vector>

#include "tests/integration/IntegrationSupport.h"
#include "tests/support/QtTestApp.h"

TEST(IntegrationExample, TheModuleExampleRunsItsRoundAgainstARealService) {
  TestCoreApplication();
  const auto service = integ::StartedService();
  ASSERT_TRUE(service);
  QProcess example;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("JUX_ADMIN_HOST"), QStringLiteral("127.0.0.1"));
  env.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(service->Port()));
  example.setProcessEnvironment(env);
  example.start(QStringLiteral(JUX_MODULE_EXAMPLE), {});
  ASSERT_TRUE(example.waitForStarted(10000));
  const qint64 pid = example.processId();  // the workstation's handle in the example
  ASSERT_TRUE(example.waitForFinished(60000)) << "the example did not end";
  const std::string out = example.readAllStandardOutput().toStdString();
  const std::string err = example.readAllStandardError().toStdString();
  EXPECT_EQ(example.exitCode(), 0) << out << err;
  EXPECT_NE(out.find("MeldeRechnerAn=1 MeldeModulAn=1 GetModulOK=1 GetListeAngemeldeteteRechner=1 "
                     "MeldeModulAb=1 MeldeRechnerAb=1"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("@@" + std::to_string(pid)), std::string::npos)
      << "the list holds the example's workstation: " << out;

  std::vector<std::string> round;
  for (const std::string& text : service->LogTexts())
    for (const char* tag : {"]Workst register", "]Modul register", "]Modul ok", "]Modul unregist",
                            "]Workst unregist"})
      if (text.find(tag) != std::string::npos) round.push_back(tag);
  EXPECT_EQ(round, (std::vector<std::string>{"]Workst register", "]Modul register", "]Modul ok",
                                             "]Modul unregist", "]Workst unregist"}));
}
