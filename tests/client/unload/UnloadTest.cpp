// libJUXkClient_32.so loaded and unloaded 200 times by small host programs of each kind, each run
// as a child process: the host lives through it, and its descriptors and memory stay flat.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AdminProcess.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kRounds = 200;
// Figures are taken after this round, once everything made on first use exists.
constexpr int kWarm = 20;
// Growth of the resident memory allowed over the 180 rounds after kWarm: allocator noise stays
// far below it (under 100 KB over 1,000 rounds), a leak of 6 KB per round goes above. Under
// AddressSanitizer, whose allocator and bookkeeping grow by a few KB a round of their own (its
// leak check at exit watches for leaks there), a leak of 17 KB per round.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kRssToleranceKb = 3072;
#else
constexpr long kRssToleranceKb = 1024;
#endif

struct THostCase {
  const char* Name;
  const char* Binary;
  std::vector<const char*> Extra;
};

void PrintTo(const THostCase& Case, std::ostream* Os) {
  *Os << Case.Name;
}

// The key=value words of the host's output; "round" ends as the last round it reported.
std::map<std::string, long> Figures(const std::string& Out) {
  std::map<std::string, long> figures;
  std::istringstream lines(Out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      const auto eq = word.find('=');
      if (eq != std::string::npos) figures[word.substr(0, eq)] = std::stol(word.substr(eq + 1));
    }
  }
  return figures;
}

// The host's closing line of figures ("rounds=..."), for messages.
std::string SummaryLine(const std::string& Out) {
  const auto at = Out.rfind("rounds=");
  return at == std::string::npos ? std::string() : Out.substr(at);
}

class LibraryUnloadTest : public ::testing::TestWithParam<THostCase> {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }
};

TEST_P(LibraryUnloadTest, TwoHundredLoadsAndUnloadsLeaveTheHostWholeAndFlat) {
  testkit::TAdminProcess service(JUX_ADMIN_BINARY, testkit::TestDir() / "log");
  ASSERT_TRUE(service.StartOnFreePort());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("JUX_ADMIN_HOST"), QStringLiteral("127.0.0.1"));
  env.insert(QStringLiteral("JUX_ADMIN_PORT"), QString::number(service.Port()));
  // a sanitized host would hold up to 256 MB of freed memory back, which hides every leak
  const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=1"));
  QProcess host;
  host.setProcessEnvironment(env);
  QStringList args = {QStringLiteral(JUX_CLIENT_LIBRARY_PATH), QString::number(kRounds),
                      QString::number(kWarm)};
  for (const char* extra : GetParam().Extra)
    args << QString::fromUtf8(extra);
  host.start(QString::fromUtf8(GetParam().Binary), args);
  ASSERT_TRUE(host.waitForFinished(120000)) << "the host did not end";
  const std::string out = host.readAllStandardOutput().toStdString();
  const std::string err = host.readAllStandardError().toStdString();
  auto figures = Figures(out);
  const std::string summary = SummaryLine(out);
  ASSERT_EQ(host.exitStatus(), QProcess::NormalExit)
      << "the host died (signal " << host.exitCode() << ") after round " << figures["round"] << "\n"
      << err;
  ASSERT_EQ(host.exitCode(), 0) << err;

  ASSERT_EQ(figures["rounds"], kRounds) << summary;
  EXPECT_EQ(figures["logged_on"], kRounds);
  // the library stays loaded, and every later load finds the state of the first
  EXPECT_EQ(figures["resident"], kRounds);
  EXPECT_EQ(figures["state_kept"], kRounds - 1);
  EXPECT_GT(figures["fd_warm"], 0);
  EXPECT_EQ(figures["fd_end"], figures["fd_warm"]) << summary;
  EXPECT_GT(figures["rss_warm_kb"], 0);
  EXPECT_LE(figures["rss_end_kb"] - figures["rss_warm_kb"], kRssToleranceKb) << summary;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LibraryUnloadTest,
    ::testing::Values(THostCase{"PlainC", JUX_UNLOAD_HOST_C, {}},
                      THostCase{"GlibLoop", JUX_UNLOAD_HOST_GLIB, {}},
                      THostCase{"QtWithoutApplication", JUX_UNLOAD_HOST_QT, {}},
                      THostCase{"QtWithApplication", JUX_UNLOAD_HOST_QT, {"--own-app"}}),
    [](const ::testing::TestParamInfo<THostCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
