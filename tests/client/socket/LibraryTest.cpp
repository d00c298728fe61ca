// The library's exports in process (the C++ side that the .so's C functions call), against the
// fake service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "base/core/SelfRegistry.h"
#include "base/parser/ParserModule.h"
#include "client/include/JUXkClient_32.h"
#include "client/lib/HilfObj.h"
#include "client/lib/JUXClientII.h"
#include "client/socket/SocketClientJUX.h"
#include "protocol/wire/RegisterLists.h"
#include "tests/client/socket/ClientTestSupport.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeClock.h"

using namespace clienttest;

namespace {

constexpr std::size_t kGuard = 64;
constexpr char kGuardByte = '\x5A';

// A caller's output buffer: JUX_CLIENT_BUFFER_SIZE zero bytes and guard bytes behind them.
struct TOutBuffer {
  std::vector<char> Bytes = std::vector<char>(JUX_CLIENT_BUFFER_SIZE + kGuard, '\0');
  TOutBuffer() { std::fill(Bytes.begin() + JUX_CLIENT_BUFFER_SIZE, Bytes.end(), kGuardByte); }
  char* data() { return Bytes.data(); }
  bool GuardIntact() const {
    return std::all_of(Bytes.begin() + JUX_CLIENT_BUFFER_SIZE, Bytes.end(),
                       [](char c) { return c == kGuardByte; });
  }
  // The zero byte that must stay at the end.
  bool Terminated() const { return Bytes[JUX_CLIENT_BUFFER_SIZE - 1] == '\0'; }
  std::string Prefix(std::size_t N) const { return std::string(Bytes.data(), N); }
};

std::string HostBuffer(const char* B) {
  return std::string(B + 1, static_cast<unsigned char>(B[0]));
}

class LibraryTest : public FakeServiceTest {
 protected:
  void SetUp() override {
    FakeServiceTest::SetUp();
    ClearCapturedReports();
    SetEnvVar("JUX_ADMIN_HOST", "127.0.0.1");
    TClientTimings timings = SmallTimings();
    timings.iPingMs = 300;
    ASSERT_TRUE(JUXClientII::StartLibrary(timings));
  }
  void TearDown() override {
    JUXClientII::EndLibrary();
    EXPECT_FALSE(JUXClientII::LibraryStarted());
    FakeServiceTest::TearDown();
  }
  void Connect() {
    ASSERT_TRUE(JUXClientII::ConnectToHost("\\\\127.0.0.1"));
    ASSERT_TRUE(JUXClientII::Client()->Active());
  }

  TRecorder Rec;
};

TEST_F(LibraryTest, SettingsLiveUnderClientkUntilTheEnd) {
  ASSERT_NE(SelfRegGlobal, nullptr);
  EXPECT_EQ(SelfRegGlobal->Get_AppName(), "clientk");
  ASSERT_NE(JUXClientII::Keeper(), nullptr);
  EXPECT_EQ(JUXClientII::Keeper()->FClientSocket, JUXClientII::Client());
  EXPECT_FALSE(JUXClientII::Keeper()->TimerEnabled());  // nothing runs before a connect
  EXPECT_FALSE(JUXClientII::Client()->Active());
  JUXClientII::EndLibrary();
  EXPECT_EQ(SelfRegGlobal, nullptr);
  EXPECT_EQ(JUXClientII::Client(), nullptr);
  EXPECT_EQ(JUXClientII::Keeper(), nullptr);
}

// The library makes its formula parser with its state, on the first export called, and frees it
// at its end.
TEST_F(LibraryTest, TheProgramParserLivesWithTheLibrary) {
  ASSERT_NE(UkParserGlobal, nullptr);
  JUXClientII::EndLibrary();
  EXPECT_EQ(UkParserGlobal, nullptr);
  JUXClientII::GetPingBase();
  ASSERT_NE(UkParserGlobal, nullptr);
  EXPECT_EQ(UkParserGlobal->Execute("MaxInt(Sqrt(16);TRUE)"), 4);
  JUXClientII::EndLibrary();
  EXPECT_EQ(UkParserGlobal, nullptr);
}

TEST_F(LibraryTest, WorkstationAndModuleLogOnAndOff) {
  JUXClientII::MeldeFuncsAn(Rec.Report(), Rec.Start(), Rec.Stop());
  const uint32_t handle = 0xFFFFFFFFu;
  const int64_t wide = 4294967295LL;
  ASSERT_TRUE(JUXClientII::MeldeRechnerAn("ws-lib", handle));
  EXPECT_NE(Rec.Find("Versuche zu verbinden mit:  \\\\127.0.0.1"), nullptr);
  EXPECT_EQ(Fake->RequestsOf<TMeldeRechnerRequest>(),
            (std::vector<TMeldeRechnerRequest>{{"ws-lib", wide, true}}));
  // the keeper's pings carry the handle of the log-on
  ASSERT_FALSE(Fake->RequestsOf<TPingRequest>().empty());
  EXPECT_EQ(Fake->RequestsOf<TPingRequest>().back().ApplHandle, wide);
  EXPECT_TRUE(JUXClientII::GetPingBase());
  uint32_t v[4] = {};
  EXPECT_TRUE(JUXClientII::GetAdminVers(&v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ((std::vector<uint32_t>(v, v + 4)), (std::vector<uint32_t>{1, 2, 3, 4}));
  char host[JUX_CLIENT_HOST_BUFFER_SIZE] = {};
  EXPECT_EQ(JUXClientII::GetAktHost(host), host);
  EXPECT_EQ(HostBuffer(host), "\\\\127.0.0.1");

  ASSERT_TRUE(JUXClientII::MeldeModulAn("ws-lib", handle, 12, 3, true));
  EXPECT_EQ(Fake->RequestsOf<TMeldeModulAnRequest>(),
            (std::vector<TMeldeModulAnRequest>{{"ws-lib", wide, 12, 3, true}}));
  // registered for the keep-alive at once
  ASSERT_FALSE(Fake->RequestsOf<TPingModulIsOkRequest>().empty());
  EXPECT_EQ(Fake->RequestsOf<TPingModulIsOkRequest>().front(),
            (TPingModulIsOkRequest{"ws-lib", wide, 12, 3}));
  EXPECT_TRUE(JUXClientII::GetModulOK("ws-lib", handle, 12, 3));
  EXPECT_EQ(JUXClientII::Keeper()->Items().size(), 1u);

  EXPECT_TRUE(JUXClientII::MeldeModulAb("ws-lib", handle, 12, 3));
  EXPECT_EQ(JUXClientII::Keeper()->Items().size(), 1u);  // the item stays
  EXPECT_TRUE(JUXClientII::MeldeRechnerAb("ws-lib", handle));
  EXPECT_EQ(Fake->RequestsOf<TMeldeRechnerRequest>().back(),
            (TMeldeRechnerRequest{"ws-lib", wide, false}));
  EXPECT_FALSE(JUXClientII::Client()->Active());  // disconnected
  EXPECT_TRUE(JUXClientII::Keeper()->TimerEnabled());
  JUXClientII::StopTimerPing();
  EXPECT_FALSE(JUXClientII::Keeper()->TimerEnabled());
  EXPECT_TRUE(CapturedTexts().empty());
}

// The library started anew on a port where no service listens: the log-on fails and nothing is
// sent, neither by the calls nor by the keeper's retries. The fake service the library was
// started with before keeps listening: nothing of the new library may reach it.
TEST_F(LibraryTest, WithoutServiceLogOnFailsAndNothingIsSent) {
  const auto refusing = RefusingPort();
  SetEnvVar("JUX_ADMIN_PORT", std::to_string(refusing.Port()));
  JUXClientII::EndLibrary();  // the client reads the port when it is made
  ASSERT_TRUE(JUXClientII::StartLibrary(SmallTimings()));
  JUXClientII::MeldeFuncsAn(Rec.Report(), Rec.Start(), Rec.Stop());
  EXPECT_FALSE(JUXClientII::MeldeRechnerAn("ws", 1));
  EXPECT_FALSE(JUXClientII::GetPingBase());
  EXPECT_FALSE(JUXClientII::MeldeModulAn("ws", 1, 1, 1, true));  // no successful ping yet
  EXPECT_FALSE(JUXClientII::MeldeRechnerAb("ws", 1));
  EXPECT_GE(Rec.CountPrefix("Client Error:  10061"), 1);
  // still retrying, at the refusing port only
  EXPECT_TRUE(JUXClientII::Keeper()->TimerEnabled());
  const int attempts = Rec.Count("Versuche zu verbinden mit:  \\\\127.0.0.1");
  EXPECT_TRUE(WaitFor(
      [&] { return Rec.Count("Versuche zu verbinden mit:  \\\\127.0.0.1") >= attempts + 2; }));
  JUXClientII::StopTimerPing();
  EXPECT_EQ(Rec.Starts, 0);
  EXPECT_EQ(Fake->Connections, 0);
  EXPECT_EQ(Fake->BytesReceived, 0);
  EXPECT_TRUE(Fake->Requests.empty());
}

// The shipped library starts with its own time-outs and intervals: the library's state, started
// by a host's first call, holds them, and the keeper's timer runs with them. The values are
// written out on purpose; none of them is waited for.
TEST_F(LibraryTest, TheShippedLibraryRunsWithTheShippedTimings) {
  JUXClientII::EndLibrary();
  JUXClientII::MeldeFuncsAn(Rec.Report(), Rec.Start(), Rec.Stop());  // starts it, as a host does
  ASSERT_TRUE(JUXClientII::LibraryStarted());
  const TClientTimings& client = JUXClientII::Client()->Timings();
  const TClientTimings& keeper = JUXClientII::Keeper()->Timings();
  struct Case {
    const char* Name;
    int32_t Used;  // where the shipped code takes it
    int32_t Shipped;
  };
  const std::vector<Case> cases = {
      {"reply time-out of a request", client.iReplyMs, 10000},
      {"host probe's connect time-out", client.iProbeMs, 5000},
      {"keeper's connect time-out", keeper.iConnectMs, 3000},
      {"keeper's ping interval", keeper.iPingMs, 14000},
      {"keeper's retry interval", keeper.iRetryMs, 2000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.Used, c.Shipped) << c.Name;

  // the timer: made with the retry interval and off until the first connect ...
  THilfObj& hilf = *JUXClientII::Keeper();
  EXPECT_FALSE(hilf.TimerEnabled());
  EXPECT_EQ(hilf.TimerInterval(), 2000);
  // ... then the ping interval while connected ...
  ASSERT_TRUE(JUXClientII::ConnectToHost("\\\\127.0.0.1"));
  ASSERT_TRUE(JUXClientII::GetPingBase());
  EXPECT_TRUE(hilf.TimerEnabled());
  EXPECT_EQ(hilf.TimerInterval(), 14000);
  // ... and the retry interval for the tick after one that found the connection down
  JUXClientII::DisConnectFromHost();
  hilf.TimerTimeOutTimer();
  EXPECT_TRUE(JUXClientII::Client()->Active()) << "that tick connected again";
  EXPECT_EQ(hilf.TimerInterval(), 2000);
  JUXClientII::StopTimerPing();
}

TEST_F(LibraryTest, WorkstationListIsCutAtAWholeLine) {
  std::string full;
  for (int i = 0; full.size() <= 130000; ++i)
    AppendRechnerListLine(full, "arbeitsplatz-" + std::to_string(i * 7919), 1000000 + i);
  Fake->ListeReply.sListeRechner = full;
  Connect();
  TOutBuffer out;
  EXPECT_TRUE(JUXClientII::GetListeAngemeldeteteRechner(out.data()));
  const std::size_t n = std::strlen(out.data());
  ASSERT_GT(n, 0u);
  EXPECT_LE(n, JUX_CLIENT_BUFFER_SIZE - 1);
  EXPECT_EQ(out.Prefix(n), full.substr(0, n));
  EXPECT_EQ(full.substr(n, 2), "\r\n");  // ends where a line ends
  const std::size_t next = full.find("\r\n", n + 2);
  EXPECT_GT(next, JUX_CLIENT_BUFFER_SIZE - 1);  // and the next line would not have fit
  EXPECT_TRUE(out.Terminated());
  EXPECT_TRUE(out.GuardIntact());
}

TEST_F(LibraryTest, ModuleRecordsAreWrittenWhole) {
  std::vector<TRunningModulRecord> records;
  for (int i = 0; i < 6000; ++i)
    records.push_back({static_cast<uint8_t>(1 + i % 52), 45000.0 + i, 0.0, 1});
  Fake->RechnerReply = {45123.5, 0.25, EncodeRunningModulRecords(records)};
  Connect();
  TOutBuffer out;
  double dtA = 0, dtB = 0;
  int32_t len = -1;
  EXPECT_TRUE(JUXClientII::GetDataFromRechner("ws", 1, &dtA, &dtB, out.data(), &len));
  EXPECT_EQ(len, 99990);  // 5555 records of 18 bytes
  EXPECT_EQ(out.Prefix(99990), Fake->RechnerReply.sListeModule.substr(0, 99990));
  for (std::size_t i = 99990; i < JUX_CLIENT_BUFFER_SIZE; ++i)
    ASSERT_EQ(out.Bytes[i], '\0') << i;
  EXPECT_TRUE(out.GuardIntact());
  EXPECT_EQ(dtA, 45123.5);
  EXPECT_EQ(dtB, 0.25);
}

TEST_F(LibraryTest, ModuleListAndLogOnTimesMatch) {
  struct Case {
    const char* Name;
    int Lines;
    std::string Name0;  // name pattern: long names cut by bytes, short ones by the times
  };
  const std::vector<Case> cases = {
      {"long lines: cut by the list", 4000, "rechner-mit-langem-namen-"},
      {"short lines: cut by the times", 20000, "r"},
  };
  Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string list, times;
    for (int i = 0; i < c.Lines; ++i) {
      AppendRechnerListLine(list, c.Name0 + std::to_string(i % 10), i % 10);
      AppendDateTime(times, 45000.0 + i / 100000.0);
    }
    Fake->ModulReply = {0, c.Lines, 0, list, times};
    TOutBuffer outList, outTimes;
    int32_t count = -1;
    EXPECT_TRUE(JUXClientII::GetDataFromModul("ALP", 1, &count, outList.data(), outTimes.data()));
    EXPECT_EQ(count, c.Lines);
    const std::size_t n = std::strlen(outList.data());
    ASSERT_GT(n, 0u);
    EXPECT_EQ(outList.Prefix(n), list.substr(0, n));
    EXPECT_EQ(list.substr(n, 2), "\r\n");
    const std::size_t lines = ParseRechnerList(outList.Prefix(n)).Entries.size();
    // exactly one time per line written, and nothing behind them
    EXPECT_EQ(outTimes.Prefix(lines * 8), times.substr(0, lines * 8));
    EXPECT_LE(lines * 8, JUX_CLIENT_BUFFER_SIZE - 1u);
    EXPECT_TRUE(std::all_of(outTimes.Bytes.begin() + static_cast<std::ptrdiff_t>(lines * 8),
                            outTimes.Bytes.begin() + JUX_CLIENT_BUFFER_SIZE,
                            [](char b) { return b == '\0'; }));
    EXPECT_TRUE(outList.GuardIntact());
    EXPECT_TRUE(outTimes.GuardIntact());
  }
}

TEST_F(LibraryTest, ListWithoutConnectionIsTrueAndLeavesTheBuffer) {
  TOutBuffer out;
  std::memcpy(out.data(), "vorher", 6);
  EXPECT_TRUE(JUXClientII::GetListeAngemeldeteteRechner(out.data()));
  EXPECT_STREQ(out.data(), "vorher");
  EXPECT_TRUE(Fake->Requests.empty());
}

TEST_F(LibraryTest, EmptyRegisterGivesAnEmptyList) {
  Fake->ListeReply.sListeRechner.clear();
  Connect();
  TOutBuffer out;
  EXPECT_TRUE(JUXClientII::GetListeAngemeldeteteRechner(out.data()));
  EXPECT_STREQ(out.data(), "");
  EXPECT_EQ(Fake->RequestsOf<TGetListeRechnerRequest>().size(), 1u);
}

TEST_F(LibraryTest, StandardHostIsLengthPrefixed) {
  struct Case {
    std::string Env;
    std::string Expected;
  };
  const std::string longName(300, 'h');
  const std::vector<Case> cases = {
      {"pc7", "\\\\pc7"},
      {"\\\\pc7", "\\\\pc7"},
      {longName, "\\\\" + longName.substr(0, 253)},
  };
  for (const auto& c : cases) {
    SetEnvVar("JUX_ADMIN_HOST", c.Env);
    char buffer[JUX_CLIENT_HOST_BUFFER_SIZE];
    std::memset(buffer, 0x7F, sizeof buffer);
    EXPECT_EQ(JUXClientII::GetStandardHost(buffer), buffer);
    EXPECT_EQ(HostBuffer(buffer), c.Expected);
  }
}

TEST_F(LibraryTest, HostProbeDisablesTheTimerOnlyWhileItRuns) {
  Connect();
  ASSERT_TRUE(JUXClientII::Keeper()->TimerEnabled());
  struct TSeen {
    bool TimerDuringProbe = true;
  } seen;
  TStBarProgress progress{[](void* Self, int32_t, const char*, int32_t) {
                            static_cast<TSeen*>(Self)->TimerDuringProbe =
                                JUXClientII::Keeper()->TimerEnabled();
                          },
                          &seen};
  std::string input = "\\\\127.0.0.1\r\n";
  std::vector<char> buffer(input.begin(), input.end());
  buffer.push_back('\0');
  JUXClientII::SelectByDienst(buffer.data(), {}, progress, {});
  EXPECT_FALSE(seen.TimerDuringProbe);
  EXPECT_TRUE(JUXClientII::Keeper()->TimerEnabled());
  EXPECT_STREQ(buffer.data(), "\\\\127.0.0.1\r\n");

  JUXClientII::StopTimerPing();
  JUXClientII::SelectByDienst(buffer.data(), {}, {}, {});
  EXPECT_FALSE(JUXClientII::Keeper()->TimerEnabled());  // and stays off when it was off
}

TEST_F(LibraryTest, DisconnectLeavesTheTimerSoTheNextTickReconnects) {
  Connect();
  JUXClientII::DisConnectFromHost();
  EXPECT_FALSE(JUXClientII::Client()->Active());
  EXPECT_TRUE(WaitFor([] { return JUXClientII::Client()->Active(); }));
  EXPECT_EQ(Fake->Connections, 2);
}

// A library whose keeper's timer never ticks by itself within a test (intervals of minutes), and
// whose clock only the test moves: the host's calls alone drive it, as in a host without an
// event loop.
class LibraryTurnTest : public LibraryTest {
 protected:
  static TClientTimings Timings() {
    TClientTimings t = SmallTimings();
    t.iPingMs = 600000;
    t.iRetryMs = 120000;
    return t;
  }
  void SetUp() override {
    LibraryTest::SetUp();
    JUXClientII::EndLibrary();
    ASSERT_TRUE(JUXClientII::StartLibrary(Timings(), Clock));
  }

  TFakeClock Clock;
};

// Each export that needs the connection, called while it is down: it fails and nothing is sent
// while the keeper's timer owes no tick; once it owes one, the call runs it, connects again and
// is answered.
TEST_F(LibraryTurnTest, CallsThatNeedTheConnectionGiveTheKeeperItsOwedTick) {
  Fake->ListeReply.sListeRechner = "ws\t1\r\n";
  TOutBuffer out;
  double dtA = 0, dtB = 0;
  int32_t len = 0, count = 0;
  uint32_t v[4] = {};
  struct TCase {
    const char* Name;
    std::function<bool()> Call;  // true: the call succeeded
    uint8_t iSent;               // its request, sent once connected again (0: none of its own)
  };
  const std::vector<TCase> cases = {
      {"MeldeModulAn", [] { return JUXClientII::MeldeModulAn("ws", 1, 12, 3, true); },
       smMeldeModulAn},
      {"MeldeModulAb", [] { return JUXClientII::MeldeModulAb("ws", 1, 12, 3); }, smMeldeModulAb},
      {"GetModulOK", [] { return JUXClientII::GetModulOK("ws", 1, 14, 3); }, smPingModulIsOk},
      {"GetListeAngemeldeteteRechner",
       [&] {
         // true in any case: whether the list came tells
         out = TOutBuffer{};
         return JUXClientII::GetListeAngemeldeteteRechner(out.data()) &&
                std::string(out.data()) == "ws\t1\r\n";
       },
       smGetListeRechner},
      {"GetDataFromRechner",
       [&] { return JUXClientII::GetDataFromRechner("ws", 1, &dtA, &dtB, out.data(), &len); },
       smGetDataFromRechner},
      {"GetDataFromModul",
       [&] { return JUXClientII::GetDataFromModul("ALP", 1, &count, out.data(), out.data()); },
       smGetDataFromModul},
      {"GetPingBase", [] { return JUXClientII::GetPingBase(); }, 0},
      {"GetAdminVers", [&] { return JUXClientII::GetAdminVers(&v[0], &v[1], &v[2], &v[3]); }, 0},
      {"MeldeRechnerAb", [] { return JUXClientII::MeldeRechnerAb("ws", 1); }, smMeldeRechner},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Connect();
    Fake->CloseConnections();
    ASSERT_TRUE(WaitFor([] { return !JUXClientII::Client()->Active(); }));
    const int connections = Fake->Connections;
    const std::size_t requests = Fake->Requests.size();

    EXPECT_FALSE(c.Call());
    EXPECT_EQ(Fake->Connections, connections) << "no tick owed yet";
    EXPECT_EQ(Fake->Requests.size(), requests) << "nothing sent";

    Clock.Advance(std::chrono::milliseconds(Timings().iPingMs));
    EXPECT_TRUE(c.Call());
    EXPECT_EQ(Fake->Connections, connections + 1);
    ASSERT_GT(Fake->Requests.size(), requests);
    EXPECT_EQ(Fake->Requests[requests].iID, smPing) << "the owed tick pinged first";
    if (c.iSent != 0) {
      EXPECT_TRUE(std::any_of(Fake->Requests.begin() + static_cast<std::ptrdiff_t>(requests),
                              Fake->Requests.end(),
                              [&](const auto& In) { return In.iID == c.iSent; }));
    }
  }
}

// A host that only asks whether the service answers, and handles no event between its calls:
// each answer is what a host with an event loop would see. The ping the timer owes is sent by the
// call (a silent service turns the answer false after the ping's wait), a close by the service is
// noticed by the next call, and the tick owed after it connects again.
TEST_F(LibraryTurnTest, APollingHostSeesTheServiceGoAndComeBack) {
  const auto ping = std::chrono::milliseconds(Timings().iPingMs);
  struct TCall {
    const char* Name;
    std::function<bool()> Call;
  };
  uint32_t v[4] = {};
  const std::vector<TCall> calls = {
      {"GetPingBase", [] { return JUXClientII::GetPingBase(); }},
      {"GetAdminVers", [&] { return JUXClientII::GetAdminVers(&v[0], &v[1], &v[2], &v[3]); }},
  };
  const auto silent = [](TFakeService&, const TFakeService::TIncoming&) {};
  for (const auto& c : calls) {
    SCOPED_TRACE(c.Name);
    Fake->OnRequest = nullptr;
    Connect();
    const int connections = Fake->Connections;
    auto pings = [&] { return Fake->RequestsOf<TPingRequest>().size(); };
    std::size_t sent = pings();

    // connected, nothing owed: the last ping's answer, nothing sent
    Clock.Advance(ping - 1ms);
    EXPECT_TRUE(c.Call());
    EXPECT_EQ(pings(), sent);
    // the ping owed is sent by the call
    Clock.Advance(1ms);
    EXPECT_TRUE(c.Call());
    EXPECT_EQ(pings(), ++sent);
    // the service stops answering: the next ping owed ends false after its wait
    Fake->OnRequest = silent;
    Clock.Advance(ping);
    EXPECT_FALSE(c.Call());
    EXPECT_EQ(pings(), ++sent);
    EXPECT_FALSE(c.Call()) << "and stays false";
    EXPECT_EQ(pings(), sent);
    // it answers again: the tick owed connects again
    Fake->OnRequest = nullptr;
    Clock.Advance(ping);
    EXPECT_TRUE(c.Call());
    EXPECT_EQ(Fake->Connections, connections + 1);
    // the service closes the connection: the next call notices
    Fake->CloseConnections();
    ASSERT_TRUE(Fake->ClientEndReadable());
    EXPECT_FALSE(c.Call());
    EXPECT_FALSE(JUXClientII::Client()->Active());
    EXPECT_EQ(Fake->Connections, connections + 1) << "not before the tick owed";
    Clock.Advance(ping);
    EXPECT_TRUE(c.Call());
    EXPECT_EQ(Fake->Connections, connections + 2);
  }
  EXPECT_EQ(v[2], 3u);
}

// What one call waits for on the keeper, against a service that answers its pings but lets every
// module keep-alive wait out its reply time: the tick owed (the reconnect and the ping, or the
// ping while connected) and the call's own requests, no keep-alive. Those follow, one to each
// later call, until every module's went out.
TEST_F(LibraryTurnTest, OneCallWaitsForTheOwedTickTheKeepAlivesFollowOneACall) {
  const std::vector<uint8_t> moduls = {1, 2, 3};
  struct TCase {
    const char* Name;
    bool Closed;  // the connection closed before: the tick owed reconnects
    std::function<bool()> Call;
    uint8_t iOwn;  // the call's own request (0: none)
  };
  const std::vector<TCase> cases = {
      {"GetPingBase, connected", false, [] { return JUXClientII::GetPingBase(); }, 0},
      {"GetPingBase, closed", true, [] { return JUXClientII::GetPingBase(); }, 0},
      {"MeldeModulAn, connected", false,
       [] { return JUXClientII::MeldeModulAn("ws", 1, 1, 3, true); }, smMeldeModulAn},
      {"MeldeModulAn, closed", true, [] { return JUXClientII::MeldeModulAn("ws", 1, 1, 3, true); },
       smMeldeModulAn},
  };
  std::size_t from = 0;
  auto sent = [&](uint8_t iID) {
    return std::count_if(Fake->Requests.begin() + static_cast<std::ptrdiff_t>(from),
                         Fake->Requests.end(), [&](const auto& In) { return In.iID == iID; });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Fake->OnRequest = nullptr;
    Connect();
    for (const uint8_t m : moduls)
      ASSERT_TRUE(JUXClientII::GetModulOK("ws", 1, m, 3));
    if (c.Closed) {
      Fake->CloseConnections();
      ASSERT_TRUE(WaitFor([] { return !JUXClientII::Client()->Active(); }));
    }
    Fake->OnRequest = [](TFakeService& F, const TFakeService::TIncoming& In) {
      if (In.iID != smPingModulIsOk) F.AnswerDefault(In);
    };
    const int connections = Fake->Connections;
    from = Fake->Requests.size();
    Clock.Advance(std::chrono::milliseconds(Timings().iPingMs));
    EXPECT_TRUE(c.Call());
    EXPECT_EQ(Fake->Connections, connections + (c.Closed ? 1 : 0));
    EXPECT_EQ(sent(smPing), 1);
    EXPECT_EQ(sent(smPingModulIsOk), 0) << "no keep-alive in the call that ran the tick";
    if (c.iOwn != 0) {
      EXPECT_EQ(sent(c.iOwn), 1);
    }
    EXPECT_EQ(JUXClientII::Keeper()->KeepAlivesOwed(), moduls.size());

    // the calls after it: one keep-alive each, every module's once
    Fake->OnRequest = nullptr;
    std::set<uint8_t> kept;
    for (std::size_t i = 0; i < moduls.size(); ++i) {
      from = Fake->Requests.size();
      EXPECT_TRUE(JUXClientII::GetPingBase());
      ASSERT_EQ(Fake->Requests.size(), from + 1);
      const auto* k = std::get_if<TPingModulIsOkRequest>(&Fake->Requests.back().Request);
      ASSERT_NE(k, nullptr);
      kept.insert(k->iModul);
    }
    EXPECT_EQ(kept, std::set<uint8_t>(moduls.begin(), moduls.end()));
    from = Fake->Requests.size();
    EXPECT_TRUE(JUXClientII::GetPingBase());
    EXPECT_EQ(Fake->Requests.size(), from) << "none owed any more";
  }
}

// Every export refuses a thread other than the one that started the library.
TEST_F(LibraryTest, CallFromAnotherThreadIsRefusedAndReported) {
  Connect();
  char host[JUX_CLIENT_HOST_BUFFER_SIZE] = {3, 'a', 'b', 'c'};
  TOutBuffer out;
  std::memcpy(out.data(), "vorher", 6);
  uint32_t v = 77;
  struct Case {
    const char* Prefix;
    std::function<bool()> Call;  // true: the call was refused as it should be
  };
  const std::vector<Case> cases = {
      {"MeldeRechnerAn: ", [] { return !JUXClientII::MeldeRechnerAn("x", 1); }},
      {"GetPingBase: ", [] { return !JUXClientII::GetPingBase(); }},
      {"GetAdminVers: ", [&] { return !JUXClientII::GetAdminVers(&v, &v, &v, &v) && v == 77; }},
      {"ConnectToHost: ", [] { return !JUXClientII::ConnectToHost("\\\\127.0.0.1"); }},
      {"GetListeAngemeldeteteRechner: ",
       [&] {
         return !JUXClientII::GetListeAngemeldeteteRechner(out.data()) &&
                std::string(out.data()) == "vorher";
       }},
      {"GetStandardHost: ",
       [&] { return JUXClientII::GetStandardHost(host) == host && HostBuffer(host) == "abc"; }},
      {"DisConnectFromHost: ",
       [] {
         JUXClientII::DisConnectFromHost();
         return true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Prefix);
    ClearCapturedReports();
    bool refused = false;
    std::thread other([&] { refused = c.Call(); });
    other.join();
    EXPECT_TRUE(refused);
    const auto texts = CapturedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(c.Prefix, 0), 0u) << texts[0];
    EXPECT_THAT(texts[0], ::testing::HasSubstr("anderen Thread"));
  }
  EXPECT_TRUE(JUXClientII::Client()->Active());  // the refused disconnect did nothing
  EXPECT_TRUE(Fake->RequestsOf<TMeldeRechnerRequest>().empty());
}

// A thread that goes on calling after its refusal: every call is refused, and the thread is told
// once, as a text of the sink, not as an exception for the crash reporter (which would take the
// stack of every call). Each thread is told for itself.
TEST_F(LibraryTest, ARefusedThreadIsToldOnce) {
  Connect();
  constexpr int kRounds = 500;
  const std::vector<std::function<bool()>> calls = {
      [] { return JUXClientII::GetPingBase(); },
      [] {
        uint32_t v[4] = {};
        return JUXClientII::GetAdminVers(&v[0], &v[1], &v[2], &v[3]);
      },
      [] { return JUXClientII::MeldeModulAn("ws", 1, 12, 3, true); },
      [] { return JUXClientII::GetModulOK("ws", 1, 12, 3); },
  };
  ClearCapturedReports();
  for (const char* thread : {"first thread", "second thread"}) {
    SCOPED_TRACE(thread);
    int accepted = 0;
    std::thread other([&] {
      for (int round = 0; round < kRounds; ++round)
        for (const auto& call : calls)
          if (call()) ++accepted;
    });
    other.join();
    EXPECT_EQ(accepted, 0);
  }
  const auto reports = CapturedReports();
  ASSERT_EQ(reports.size(), 2u) << "one report per thread";
  for (const auto& r : reports) {
    EXPECT_EQ(r.Text.rfind("GetPingBase: ", 0), 0u) << "the first refused call names itself";
    EXPECT_THAT(r.Text, ::testing::HasSubstr("anderen Thread"));
    EXPECT_FALSE(r.ViaReportException) << "no crash report for a refusal";
  }
  EXPECT_TRUE(JUXClientII::GetPingBase()) << "the owner's calls go on";
  EXPECT_TRUE(Fake->RequestsOf<TMeldeModulAnRequest>().empty());
  EXPECT_TRUE(JUXClientII::Keeper()->Items().empty());
}

TEST_F(LibraryTest, ErrorsGoToTheReportCallbackWithThePrefix) {
  JUXClientII::MeldeFuncsAn(Rec.Report(), Rec.Start(), Rec.Stop());
  JUXClientII::Keeper()->FClientSocket = nullptr;  // the keeper's connect then fails
  EXPECT_FALSE(JUXClientII::ConnectToHost("\\\\x"));
  JUXClientII::Keeper()->FClientSocket = JUXClientII::Client();
  const auto* line = Rec.Find("ConnectToHost: FClientSocket = nil");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->bError);
  EXPECT_TRUE(CapturedTexts().empty());
}

}  // namespace
