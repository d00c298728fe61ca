// The service is killed and started again, twice, while a host without any event loop (a plain C
// program, its library loaded with dlopen) only asks every 50 ms whether it answers
// (GetPingBase, then GetAdminVers): the answers turn false once the service is gone and true again
// once it is back, with nothing but those calls to drive the library.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/integration/IntegrationSupport.h"
#include "tests/support/QtTestApp.h"

using namespace std::chrono_literals;

namespace {

struct TPoll {
  long Number = 0;
  int Ping = -1;
  int Vers = -1;
};

// "poll=N ping=P vers=V", else nothing.
bool ParsePoll(const std::string& Line, TPoll& Poll) {
  return std::sscanf(Line.c_str(), "poll=%ld ping=%d vers=%d", &Poll.Number, &Poll.Ping,
                     &Poll.Vers) == 3;
}

// Reads the host's lines until a poll gives Answer for both calls, or Limit has passed.
bool WaitForAnswer(integ::TNoLoopHost& Host, int Answer, std::chrono::milliseconds Limit) {
  return Host.WaitForLine(
      [&](const std::string& Line) {
        TPoll poll;
        return ParsePoll(Line, poll) && poll.Ping == Answer && poll.Vers == Answer;
      },
      Limit);
}

int Count(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (auto at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
    ++n;
  return n;
}

TEST(IntegrationNoLoopPoll, APollingHostSeesTheServiceGoAndComeBack) {
  TestCoreApplication();  // for the service process only; the host has none of its own

  // the port stays held, so the restarts below find it free
  const auto started = integ::StartedService();
  ASSERT_TRUE(started);
  testkit::TAdminProcess& service = *started;
  integ::TNoLoopHost host(service.Port(), {QStringLiteral("poll")});
  ASSERT_TRUE(host.Started());
  ASSERT_TRUE(host.WaitForLine([](const std::string& L) { return L == "rechner=1"; }, 20s))
      << host.Errors();
  ASSERT_TRUE(WaitForAnswer(host, 1, 10s)) << host.Errors();

  for (const char* round : {"first restart", "second restart"}) {
    SCOPED_TRACE(round);
    ASSERT_EQ(service.Stop(SIGKILL), -1) << "killed";
    // the next call notices the connection closed: well before the ping owed (14 s) would
    ASSERT_TRUE(WaitForAnswer(host, 0, 10s))
        << "the host still hears a killed service\n"
        << (host.Lines.empty() ? std::string() : host.Lines.back()) << "\n"
        << host.Errors();
    ASSERT_EQ(service.Start(service.Port()), testkit::TStartResult::Started) << service.Why();
    // the tick owed connects: at most a ping interval (14 s) after the last ping; a connect
    // waits up to 3 s
    ASSERT_TRUE(WaitForAnswer(host, 1, 40s))
        << "no answer after the service came back\n"
        << (host.Lines.empty() ? std::string() : host.Lines.back()) << "\n"
        << host.Errors();
  }

  EXPECT_EQ(host.Finish(), 0);
  const std::string errors = host.Errors();
  // the log-on's connect and one for each restart at least
  EXPECT_GE(Count(errors, "I:Versuche zu verbinden mit:  \\\\127.0.0.1"), 3) << errors;
  EXPECT_FALSE(host.Lines.empty());
  EXPECT_EQ(host.Lines.back(), "done");
  EXPECT_EQ(service.Stop(), 0);
}

}  // namespace
