// The port and the listen address from the service's environment, on this computer: a value that
// is no port or no address of this computer refuses the start (the service does not fall back to
// 8585 or to every address); an empty variable counts as unset.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "service/DSSCK.h"
#include "service/SocketServerJUX.h"
#include "tests/service/ServiceTestUtil.h"

namespace {

// Sets or unsets a variable for the test's run, and restores it after.
class TEnvValue {
 public:
  TEnvValue(const char* Name, const char* Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FOld = old;
    if (Value)
      ::setenv(Name, Value, 1);
    else
      ::unsetenv(Name);
  }
  ~TEnvValue() {
    if (FOld)
      ::setenv(FName, FOld->c_str(), 1);
    else
      ::unsetenv(FName);
  }
  TEnvValue(const TEnvValue&) = delete;
  TEnvValue& operator=(const TEnvValue&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

TEST(ServiceOptions, APortOrListenAddressThatIsNoneRefusesTheStart) {
  const std::string port = "JUX_ADMIN_PORT ";
  const std::string address = "JUX_ADMIN_LISTEN_ADDRESS ";
  const struct {
    const char* port;     // nullptr: unset
    const char* address;  // nullptr: unset
    uint16_t listenPort;  // when not refused
    const char* listen;
    std::string refusal;
  } cases[] = {
      {nullptr, nullptr, 8585, "", ""},
      {"", "", 8585, "", ""},
      {"65535", nullptr, 65535, "", ""},
      {"1", nullptr, 1, "", ""},
      {"abc", nullptr, 0, "", port + "\"abc\" ist keine Portnummer von 1 bis 65535"},
      {"70000", nullptr, 0, "", port + "\"70000\" ist keine Portnummer von 1 bis 65535"},
      {"-1", nullptr, 0, "", port + "\"-1\" ist keine Portnummer von 1 bis 65535"},
      {"0", nullptr, 0, "", port + "\"0\" ist keine Portnummer von 1 bis 65535"},
      {"8585x", nullptr, 0, "", port + "\"8585x\" ist keine Portnummer von 1 bis 65535"},
      {nullptr, "127.0.0.1", 8585, "127.0.0.1", ""},
      {nullptr, "::1", 8585, "::1", ""},
      {nullptr, "localhost", 8585, "127.0.0.1", ""},
      {nullptr, "0.0.0.0", 8585, "", ""},
      {nullptr, "::", 8585, "", ""},
      {nullptr, "not-an-address", 0, "",
       address + "\"not-an-address\" ist weder eine IP-Adresse noch ein bekannter Rechnername"},
      {nullptr, "256.1.1.1", 0, "", address + "\"256.1.1.1\" ist keine gültige IP-Adresse"},
      {nullptr, "255.255.255.255", 0, "",
       address + "\"255.255.255.255\" ist eine Broadcast-Adresse, keine Adresse dieses Rechners"},
      {nullptr, "224.0.0.1", 0, "",
       address + "\"224.0.0.1\" ist eine Multicast-Adresse, keine Adresse dieses Rechners"},
      // TEST-NET: no computer's own
      {nullptr, "203.0.113.77", 0, "",
       address + "\"203.0.113.77\" ist keine Adresse dieses Rechners"},
      // both, in one line
      {"abc", "203.0.113.77", 0, "",
       port + "\"abc\" ist keine Portnummer von 1 bis 65535; " + address +
           "\"203.0.113.77\" ist keine Adresse dieses Rechners"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("port ") + (c.port ? c.port : "(unset)") + ", address " +
                 (c.address ? c.address : "(unset)"));
    const TEnvValue portValue("JUX_ADMIN_PORT", c.port);
    const TEnvValue addressValue("JUX_ADMIN_LISTEN_ADDRESS", c.address);
    svctest::TLogReader log;
    log.Mark();
    const TjuxAOptions options = juxAOptionsFromEnvironment();
    EXPECT_EQ(options.Refusal, c.refusal);
    if (c.refusal.empty()) {
      EXPECT_EQ(options.Port, c.listenPort);
      EXPECT_EQ(options.ListenAddress, c.listen);
    }
    EXPECT_TRUE(options.Fallbacks.empty()) << "no fallback for these two";
    EXPECT_EQ(log.Take(), std::vector<std::string>{}) << "the refusal is logged by the service";
  }
}

// Refused settings make nothing, not even the port line: the refusal is the failure reason, as
// the framework writes it to standard error, and the log has it under the service's create.
TEST(ServiceOptions, ARefusalCreatesNothingAndIsTheFailureReason) {
  TjuxAOptions options;
  options.Refusal = "JUX_ADMIN_PORT \"abc\" ist keine Portnummer von 1 bis 65535";
  options.Fallbacks = {"JUX_ADMIN_STALE_MS \"abc\" ungültig, es gilt 60000"};
  svctest::TLogReader log;
  log.Mark();
  TjuxA service(SystemClock(), options);
  EXPECT_EQ(service.Notices(), options.Fallbacks);
  EXPECT_FALSE(service.ServiceCreate());
  EXPECT_EQ(service.SocketServer(), nullptr);
  EXPECT_EQ(service.TimerTimeOut(), nullptr);
  EXPECT_EQ(service.LockRegister()->RMC, nullptr);
  service.ServiceDestroy();
  EXPECT_EQ(service.FailureReason(), options.Refusal);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"TjuxA.ServiceCreate: " + options.Refusal});
}

}  // namespace
