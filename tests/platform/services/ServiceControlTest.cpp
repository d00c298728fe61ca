// The service manager on systemd: the states mapped to the service manager's numbers, only this
// computer asked, start and stop as systemctl argument vectors, and (where a system bus with
// systemd answers) the real bus.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "platform/services/ServiceControl.h"
#include "platform/services/SystemdServiceControl.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/QtTestApp.h"

namespace {

// Records every unit name asked for and returns the preset Answer; an unset Answer plays a bus on
// which systemd gives no reply.
class TFakeUnitReader : public TUnitStateReader {
 public:
  std::optional<TUnitStates> Answer;
  std::vector<std::string> Asked;
  std::optional<TUnitStates> Read(const std::string& Unit) override {
    Asked.push_back(Unit);
    return Answer;
  }
};

// Inactive and failed both map to 1, active and reloading to 4; a not-found unit or an unknown or
// empty active state gives 0, while masked and error load states still follow the active state.
TEST(SystemdServiceControl, StatesMapToTheServiceManagersNumbers) {
  struct TCase {
    std::string Load, Active;
    int32_t State;
  };
  const std::vector<TCase> cases = {
      {"loaded", "inactive", 1},    {"loaded", "failed", 1},
      {"loaded", "activating", 2},  {"loaded", "deactivating", 3},
      {"loaded", "active", 4},      {"loaded", "reloading", 4},
      {"not-found", "inactive", 0}, {"not-found", "active", 0},
      {"loaded", "maintenance", 0}, {"loaded", "", 0},
      {"masked", "inactive", 1},    {"error", "inactive", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Load + "/" + c.Active);
    TFakeUnitReader reader;
    reader.Answer = TUnitStates{c.Load, c.Active};
    TSystemdServiceControl control(&reader);
    // The plain service name is read as "<name>.service".
    EXPECT_EQ(control.State("localhost", "juxA"), c.State);
    EXPECT_EQ(reader.Asked, std::vector<std::string>{"juxA.service"});
  }
}

// Only the exact lower-case "localhost" is queried; other spellings, other machines, a UNC-style
// prefix or an empty service name give 0 without asking, and a name already ending in ".service"
// is not suffixed twice.
TEST(SystemdServiceControl, OnlyThisComputerIsAskedAndOnlyWhenSystemdAnswers) {
  struct TCase {
    std::string Machine, Service;
    bool Asked;
  };
  const std::vector<TCase> cases = {
      {"localhost", "juxA", true},      {"localhost", "juxA.service", true},
      {"LOCALHOST", "juxA", false},     {"Localhost", "juxA", false},
      {"PC2", "juxA", false},           {"", "juxA", false},
      {"\\\\localhost", "juxA", false}, {"localhost", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Machine + "/" + c.Service);
    TFakeUnitReader reader;
    reader.Answer = TUnitStates{"loaded", "active"};
    TSystemdServiceControl control(&reader);
    EXPECT_EQ(control.State(c.Machine, c.Service), c.Asked ? 4 : 0);
    EXPECT_EQ(reader.Asked.size(), c.Asked ? 1u : 0u);
    if (c.Asked) {
      EXPECT_EQ(reader.Asked[0], "juxA.service");
    }
  }
  TFakeUnitReader silent;  // no systemd on the bus
  EXPECT_EQ(TSystemdServiceControl(&silent).State("localhost", "juxA"), 0);
}

// Installs the fake system API before each test and reinstalls the previous one afterwards, so
// later tests run against the real one again.
class SystemdServiceCommands : public ::testing::Test {
 protected:
  void SetUp() override { FPrev = SetSystemApi(&Api); }
  void TearDown() override { SetSystemApi(FPrev); }

  systest::TFakeSystemApi Api;
  TFakeUnitReader Reader;
  // Built on Reader so the tests can check that start and stop never query unit state.
  TSystemdServiceControl Control{&Reader};

 private:
  TSystemApi* FPrev = nullptr;
};

TEST_F(SystemdServiceCommands, StartAndStopRunSystemctlWithAnArgumentVector) {
  EXPECT_TRUE(Control.Start("juxA"));
  EXPECT_TRUE(Control.Stop("juxA"));
  ASSERT_EQ(Api.Opened.size(), 2u);
  const std::vector<std::vector<std::string>> expected = {{"systemctl", "start", "juxA.service"},
                                                          {"systemctl", "stop", "juxA.service"}};
  for (size_t i = 0; i < 2; ++i) {
    // File followed by Args rebuilds the whole argument vector, showing systemctl runs directly
    // with separate arguments rather than through one command string.
    std::vector<std::string> argv{Api.Opened[i].File};
    argv.insert(argv.end(), Api.Opened[i].Args.begin(), Api.Opened[i].Args.end());
    EXPECT_EQ(argv, expected[i]);
    EXPECT_EQ(Api.Opened[i].Dir, "");
  }
  EXPECT_TRUE(Reader.Asked.empty());
}

TEST_F(SystemdServiceCommands, ACommandThatCannotStartIsFalse) {
  // Whichever of these failure codes the fake reports, both start and stop return false.
  for (int32_t code : {ShellCode::FileNotFound, ShellCode::AccessDenied, ShellCode::BadFormat}) {
    SCOPED_TRACE(code);
    Api.OpenResult = code;
    EXPECT_FALSE(Control.Start("juxA"));
    EXPECT_FALSE(Control.Stop("juxA"));
  }
  Api.Opened.clear();
  // An empty service name is rejected before any command is opened.
  EXPECT_FALSE(Control.Start(""));
  EXPECT_TRUE(Api.Opened.empty()) << "no unit, no command";
}

// The default is the systemd control; SetServiceControl returns the one installed before (nullptr
// while the default is in use), and passing nullptr brings the default back.
TEST(ServiceControl, TheInstalledControlIsUsedUntilTheDefaultIsRestored) {
  EXPECT_NE(dynamic_cast<TSystemdServiceControl*>(&ServiceControl()), nullptr);
  TFakeUnitReader reader;
  TSystemdServiceControl mine(&reader);
  EXPECT_EQ(SetServiceControl(&mine), nullptr);
  EXPECT_EQ(&ServiceControl(), &mine);
  EXPECT_EQ(SetServiceControl(nullptr), &mine);
  EXPECT_NE(&ServiceControl(), &mine);
}

TEST(SystemdServiceControl, RealBusAnswersForAMissingUnit) {
  TestCoreApplication();
  QDBusConnection bus = QDBusConnection::systemBus();
  // Runs only where a system bus is connected and systemd's service is registered on it.
  if (!bus.isConnected() || !bus.interface() ||
      !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.systemd1")))
    GTEST_SKIP() << "no systemd on a system bus here";
  TDBusUnitStateReader reader;
  // A unit that does not exist still gets an answer, with load state "not-found", which maps to 0.
  const auto missing = reader.Read("jux-test-no-such-unit-4711.service");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->LoadState, "not-found");
  TSystemdServiceControl control;
  EXPECT_EQ(control.State("localhost", "jux-test-no-such-unit-4711"), 0);
  // The bus daemon's own unit must be active for this connection to exist, so it must map to 4.
  const auto bus_unit = reader.Read("dbus.service");
  ASSERT_TRUE(bus_unit.has_value());
  EXPECT_EQ(ServiceStateOf(*bus_unit), 4) << "the bus we talk over runs";
}

TEST(SystemdServiceControl, NoBusMeansUnknown) {
  TestCoreApplication();
  if (QDBusConnection::systemBus().isConnected()) GTEST_SKIP() << "a system bus is here";
  // With no system bus the reader gives no answer, and State falls back to 0.
  EXPECT_FALSE(TDBusUnitStateReader().Read("juxA.service").has_value());
  EXPECT_EQ(TSystemdServiceControl().State("localhost", "juxA"), 0);
}

}  // namespace
