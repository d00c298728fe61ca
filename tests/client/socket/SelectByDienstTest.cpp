#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "client/include/JUXkClient_32.h"
#include "client/socket/SocketClientJUX.h"
#include "tests/client/socket/ClientTestSupport.h"
#include "tests/support/CaptureSink.h"

using namespace clienttest;

namespace {

// What the probe told the status bar.
struct TProgress {
  std::vector<std::string> Events;
  // Called with the step count after each progress event is recorded; the nested-call test uses it
  // to re-enter SelectByDienst.
  std::function<void(int32_t)> OnProgress;  // runs inside the probe

  // Each callback struct pairs a static trampoline with this object as its context pointer, so the
  // TProgress must outlive the SelectByDienst call that uses it.
  TStBarInit Init() { return {&OnInit, this}; }
  TStBarProgress Progress() { return {&OnProgressCb, this}; }
  TStBarDone Done() { return {&OnDone, this}; }

 private:
  static void OnInit(void* Self, int32_t iAnz, const char* mess, int32_t iPanel, uint8_t bZeit,
                     double dSize) {
    static_cast<TProgress*>(Self)->Events.push_back(
        "init " + std::to_string(iAnz) + " [" + mess + "] " + std::to_string(iPanel) + " " +
        std::to_string(bZeit) + " " + std::to_string(dSize));
  }
  static void OnProgressCb(void* Self, int32_t iCount, const char* mess, int32_t iPanel) {
    auto* p = static_cast<TProgress*>(Self);
    p->Events.push_back("progress " + std::to_string(iCount) + " [" + mess + "] " +
                        std::to_string(iPanel));
    if (p->OnProgress) p->OnProgress(iCount);
  }
  static void OnDone(void* Self) { static_cast<TProgress*>(Self)->Events.push_back("done"); }
};

// Services on 127.0.0.1 and 127.0.0.3 on one port; nothing listens on 127.0.0.2 there.
class SelectByDienstTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }
  void SetUp() override {
    ClearCapturedReports();
    // held while the test runs, so nobody listens on 127.0.0.2 there meanwhile
    Held = testkit::StartOnFreePort("the fake services", [&](uint16_t Port) {
      First = std::make_unique<TFakeService>(QHostAddress("127.0.0.1"), Port);
      Third = std::make_unique<TFakeService>(QHostAddress("127.0.0.3"), Port);
      // Both fakes must listen on the same port; if either cannot, the port is reported as taken.
      return First->Listening() && Third->Listening() ? testkit::TStartResult::Started
                                                      : testkit::TStartResult::PortTaken;
    });
    ASSERT_NE(Held.Port(), 0);
    // Set before the client is constructed, so the client built next is pointed at the fake
    // services' port.
    SetEnvVar("JUX_ADMIN_PORT", std::to_string(First->Port()));
    Client = std::make_unique<TSocketClientJUX>(&Keeper, SmallTimings());
  }
  void TearDown() override {
    Client.reset();
    ::unsetenv("JUX_ADMIN_PORT");
  }

  void ConnectClient() {
    Client->SetHost("127.0.0.1");
    Client->Start();
    // Start only begins connecting, so the test waits until the client reports itself active.
    ASSERT_TRUE(WaitFor([&] { return Client->Active(); }));
  }

  // The text is copied into a zero-filled buffer of Size bytes, so it stays terminated as long as
  // Size exceeds its length.
  static std::vector<char> Buffer(const std::string& Text, std::size_t Size) {
    std::vector<char> b(Size, '\0');
    std::memcpy(b.data(), Text.data(), Text.size());
    return b;
  }

  testkit::THeldPort Held = testkit::THeldPort::None();
  std::unique_ptr<TFakeService> First, Third;
  TFakeKeeper Keeper;
  std::unique_ptr<TSocketClientJUX> Client;
};

TEST_F(SelectByDienstTest, KeepsTheHostsThatAnswered) {
  ConnectClient();  // the probe pings only while the client itself is connected
  const std::string input = "\\\\127.0.0.1\r\n\\\\127.0.0.2\r\n\\\\127.0.0.3\r\n";
  auto buffer = Buffer(input, JUX_CLIENT_BUFFER_SIZE);
  TProgress progress;
  Client->SelectByDienst(buffer.data(), progress.Init(), progress.Progress(), progress.Done());

  EXPECT_STREQ(buffer.data(), "\\\\127.0.0.1\r\n\\\\127.0.0.3\r\n");
  // Init is told the 3 input lines before any host is tried, and done comes last.
  EXPECT_THAT(progress.Events,
              ::testing::ElementsAre("init 3 [ Suche Dienste...] 1 0 0.000000",
                                     "progress 1 [\\\\127.0.0.1] 1", "progress 2 [\\\\127.0.0.2] 1",
                                     // the count is the line's place in the list as it is now
                                     "progress 2 [\\\\127.0.0.3] 1", "done"));
  // the probe ping: name "Test", handle 0, on each probe connection
  EXPECT_EQ(Third->RequestsOf<TPingRequest>(), (std::vector<TPingRequest>{{"Test", 0}}));
  EXPECT_EQ(First->RequestsOf<TPingRequest>(), (std::vector<TPingRequest>{{"Test", 0}}));
  // No probe ping is left waiting and no reply was thrown away; the client's own connection stays
  // up and the select is no longer marked running.
  EXPECT_EQ(Client->OutstandingCount(), 0u);
  EXPECT_EQ(Client->DroppedReplies(), 0u);
  EXPECT_TRUE(Client->Active());
  EXPECT_FALSE(Client->SelectRunning());
}

TEST_F(SelectByDienstTest, WithoutOwnConnectionTheProbeOnlyConnects) {
  auto buffer = Buffer("\\\\127.0.0.2\r\n\\\\127.0.0.3\r\n", 64);
  // Empty callback structs are accepted here.
  Client->SelectByDienst(buffer.data(), {}, {}, {});
  EXPECT_STREQ(buffer.data(), "\\\\127.0.0.3\r\n");
  EXPECT_EQ(Third->Connections, 1);
  EXPECT_TRUE(Third->Requests.empty());
}

// No host answered: the caller gets the empty text, never its candidates back as if they had
// answered; whether or not the client has a connection of its own.
TEST_F(SelectByDienstTest, NoHostAnsweredLeavesAnEmptyList) {
  struct Case {
    const char* Name;
    std::string Input;
    std::size_t Lines;
  };
  const std::vector<Case> cases = {
      {"one host", "\\\\127.0.0.2\r\n", 1},
      {"two hosts", "\\\\127.0.0.2\r\n\\\\127.0.0.4\r\n", 2},
      {"no CR LF after the last", "\\\\127.0.0.2\r\n\\\\127.0.0.4", 2},
      {"a line without a host name", "\\\\\r\n\\\\127.0.0.2\r\n", 2},
  };
  // The unconnected pass must run first, because ConnectClient leaves the client connected for
  // every later case.
  for (const bool connected : {false, true}) {
    if (connected) ConnectClient();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (connected ? ", connected" : ", not connected"));
      auto buffer = Buffer(c.Input, 128);
      TProgress progress;
      Client->SelectByDienst(buffer.data(), progress.Init(), progress.Progress(), progress.Done());
      // Every case leaves the whole buffer empty, including the line that has nothing after the
      // backslashes.
      EXPECT_STREQ(buffer.data(), "");
      ASSERT_EQ(progress.Events.size(), c.Lines + 2) << "init, a step per line, done";
      EXPECT_EQ(progress.Events.back(), "done");
    }
  }
  EXPECT_TRUE(First->Requests.empty()) << "no probe ping without an answering host";
  EXPECT_EQ(Third->Connections, 0);
  EXPECT_TRUE(Client->Active());
  EXPECT_TRUE(CapturedReports().empty());
}

// The output never needs more room than the input had (its length plus the terminator): whole
// lines are left out rather than writing past it.
TEST_F(SelectByDienstTest, NeverWritesMoreThanTheInputTook) {
  struct Case {
    const char* Input;
    const char* Output;
  };
  // In the LF case the input takes 11 + 1 + 11 = 23 bytes plus the terminator, 24 in all; keeping
  // both lines would need 11 + 2 + 11 + 1 = 25, so the second line is dropped whole.
  const std::vector<Case> cases = {
      {"\\\\127.0.0.1", "\\\\127.0.0.1"},                                    // no room for CR LF
      {"\\\\127.0.0.1\n\\\\127.0.0.3", "\\\\127.0.0.1\r\n"},                 // LF-separated input
      {"\\\\127.0.0.1\r\n\\\\127.0.0.3", "\\\\127.0.0.1\r\n\\\\127.0.0.3"},  // last loses CR LF
      {"\\\\127.0.0.3\r\n", "\\\\127.0.0.3\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    const std::size_t length = std::strlen(c.Input);
    std::vector<char> buffer(length + 1 + 32, '\x5A');  // guard bytes behind the terminator
    std::memcpy(buffer.data(), c.Input, length + 1);
    Client->SelectByDienst(buffer.data(), {}, {}, {});
    EXPECT_STREQ(buffer.data(), c.Output);
    // The first changed guard byte stops the case and names the offset written.
    for (std::size_t i = length + 1; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], '\x5A') << "written past the input at " << i;
  }
}

TEST_F(SelectByDienstTest, NestedCallReturnsAtOnceAndLeavesItsBuffer) {
  const std::string nestedInput = "\\\\127.0.0.2\r\n\\\\127.0.0.3\r\n";
  auto nested = Buffer(nestedInput, 64);
  const auto nestedBefore = nested;
  TProgress inner;
  bool ranNested = false;
  TProgress outer;
  // Runs on the outer probe's first progress step, while the select is still marked running.
  outer.OnProgress = [&](int32_t) {
    if (ranNested) return;
    ranNested = true;
    EXPECT_TRUE(Client->SelectRunning());
    Client->SelectByDienst(nested.data(), inner.Init(), inner.Progress(), inner.Done());
  };
  auto buffer = Buffer("\\\\127.0.0.3\r\n", 64);
  Client->SelectByDienst(buffer.data(), outer.Init(), outer.Progress(), outer.Done());
  EXPECT_TRUE(ranNested);
  // The nested call must leave its input unchanged and invoke none of its callbacks.
  EXPECT_EQ(nested, nestedBefore);
  EXPECT_TRUE(inner.Events.empty());
  EXPECT_STREQ(buffer.data(), "\\\\127.0.0.3\r\n");
  EXPECT_EQ(Third->Connections, 1);  // the nested call probed nothing
}

TEST_F(SelectByDienstTest, NullBufferDoesNothing) {
  TProgress progress;
  // A null buffer returns before the init callback and before any connection is made.
  Client->SelectByDienst(nullptr, progress.Init(), progress.Progress(), progress.Done());
  EXPECT_TRUE(progress.Events.empty());
  EXPECT_EQ(Third->Connections, 0);
}

}  // namespace
