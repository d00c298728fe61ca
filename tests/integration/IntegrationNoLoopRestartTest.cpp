// The service stops and comes back while a module runs in a host without any event loop (a plain
// C program, its library loaded with dlopen): the module's calls fail while the service is away
// and succeed again once it is back, with nothing but the module's own calls to drive the library.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/integration/IntegrationSupport.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

namespace {

struct TPass {
  long Number = 0;
  int An = -1;
  int Ab = -1;
};

// "pass=N an=A ab=B", else nothing.
bool ParsePass(const std::string& Line, TPass& Pass) {
  return std::sscanf(Line.c_str(), "pass=%ld an=%d ab=%d", &Pass.Number, &Pass.An, &Pass.Ab) == 3;
}

// Reads the host's lines until a pass satisfies Match, or Limit has passed.
bool WaitForPass(integ::TNoLoopHost& Host, const std::function<bool(const TPass&)>& Match,
                 std::chrono::milliseconds Limit) {
  return Host.WaitForLine(
      [&](const std::string& Line) {
        TPass pass;
        return ParsePass(Line, pass) && Match(pass);
      },
      Limit);
}

TEST(IntegrationNoLoopRestart, AModuleWithoutEventLoopGetsTheServiceBack) {
  TestCoreApplication();  // for the service process only; the host has none of its own

  // the port stays held, so the restart below finds it free
  const auto started = integ::StartedService();
  ASSERT_TRUE(started);
  testkit::TAdminProcess& service = *started;
  integ::TNoLoopHost host(service.Port());
  ASSERT_TRUE(host.Started());

  ASSERT_TRUE(host.WaitForLine([](const std::string& L) { return L == "rechner=1"; }, 20s))
      << host.Errors();
  ASSERT_TRUE(WaitForPass(
      host, [](const TPass& P) { return P.An == 1 && P.Ab == 1; }, 20s))
      << host.Errors();

  ASSERT_EQ(service.Stop(), 0);
  // the host's next call finds the connection closed
  ASSERT_TRUE(WaitForPass(
      host, [](const TPass& P) { return P.An == 0; }, 20s))
      << host.Errors();

  ASSERT_EQ(service.Start(service.Port()), testkit::TStartResult::Started) << service.Why();
  // the keeper's next tick is owed at most a ping interval (14 s) after its last ping; each of
  // its connects waits up to 3 s, and the retries come 2 s apart
  EXPECT_TRUE(WaitForPass(
      host, [](const TPass& P) { return P.An == 1 && P.Ab == 1; }, 60s))
      << "no module log-on succeeded after the service came back\n"
      << (host.Lines.empty() ? std::string() : host.Lines.back()) << "\n"
      << host.Errors();

  EXPECT_EQ(host.Finish(), 0) << host.Errors();
  EXPECT_FALSE(host.Lines.empty());
  EXPECT_EQ(host.Lines.back(), "done");
  EXPECT_EQ(service.Stop(), 0);
}

}  // namespace
