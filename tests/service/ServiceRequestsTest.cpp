// The service answers every kept message over a real socket, with the register's result, and
// logs each one byte-exact; the time-out check and a restart keep the register as they should.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

#include "base/core/juxDBGlob.h"
#include "protocol/wire/RegisterLists.h"
#include "service/RechnerModulContainer.h"
#include "service/SocketServerJUX.h"
#include "tests/service/ServiceTestUtil.h"

using namespace std::chrono_literals;

// A workstation list entry as a failure message shows it (control characters escaped).
static void PrintTo(const TRechnerEntry& Entry, std::ostream* Os) {
  *Os << ::testing::PrintToString(Entry.sRechnerName) << "@@" << Entry.ApplHandle;
}

using svctest::ServiceTest;
using svctest::TRawClient;
using svctest::TReplyFrame;

namespace {

// 7 characters in 8 bytes: padded to 12 characters, not to 12 bytes.
const std::string kBuero = "PC-Büro";
// 17 characters: the log shows the first 12, "Großraumbüro" (14 bytes).
const std::string kGross = "Großraumbüro-Nord";
// 13 two-byte characters: a cut at 12 bytes would show only 6 of them.
const std::string kUmlaute = "ÄÄÄÄÄÄÄÄÄÄÄÄÄ";
// A negative handle; the log and the list both print it as a signed decimal, as in "Handle: -5"
// and "PC-Büro@@-5".
constexpr int64_t kHBuero = -5;
constexpr int64_t kHGross = 4294967295;  // a 32-bit window handle widened: unsigned value

// Most requests use module GRUNDRISS and version 2024. The log pads the module text to 18
// characters and prints the version as a number.
constexpr uint8_t M = cmlGrundriss, V = cmv2024;

// The version the test program carries (CMake embeds it, as it does in juxAdmin).
const TPingReply kVersion{0, 0, 7, 6, 5, 4};

// Each step is one request of a scripted conversation. The steps run in order on one connection,
// so each step sees the register that the earlier steps left.
struct Step {
  const char* what;
  TRequest request;
  TSocketErrorCode result;
  std::optional<std::string> line;  // the log line; none: not logged
  std::function<TReply()> reply;    // the expected reply payload; none: not checked
};

}  // namespace

// Walks every message type through one connection. After each request it checks the result code,
// the decoded payload where one is given, and the exact log lines the request produced.
TEST_F(ServiceTest, EveryMessageIsAnsweredAndLoggedByteExact) {
  // No step advances the clock, so every time stamp the register records during the script equals
  // this value.
  const TDateTime now = FClock.Now();
  // One minute in days. This is the remaining time-out reported for a workstation seen just now:
  // 60 s of allowed silence minus 0 s of silence.
  const TDateTime minute = DurationToDays(1min);
  // The order matters. The first ping must come before any log-on to show that a ping registers
  // nothing. The two log-offs of GRUNDRISS and of PC-Büro are each repeated to get the failing
  // case.
  const std::vector<Step> steps = {
      {"ping of an unregistered workstation: version, result 1", TPingRequest{kBuero, kHBuero},
       seOK, "[OK ]Ping            - WS: PC-Büro      Handle: -5", [] { return TReply{kVersion}; }},
      {"... and it registered nothing", TGetListeRechnerRequest{}, seOK, std::nullopt,
       [] { return TReply{TGetListeRechnerReply{""}}; }},
      {"workstation log-on", TMeldeRechnerRequest{kBuero, kHBuero, true}, seOK,
       "[OK ]Workst register - WS: PC-Büro      Handle: -5", nullptr},
      {"module log-on registers its workstation too",
       TMeldeModulAnRequest{kGross, kHGross, M, V, true}, seOK,
       "[OK ]Modul register  - WS: Großraumbüro Handle: 4294967295 Modul: GRUNDRISS          "
       "Version: 2024",
       nullptr},
      {"module keep-alive", TPingModulIsOkRequest{kGross, kHGross, M, V}, seOK,
       "[OK ]Modul ok        - WS: Großraumbüro Handle: 4294967295 Modul: GRUNDRISS          "
       "Version: 2024",
       nullptr},
      {"module data", TGetDataFromModulRequest{"GRUNDRISS", V}, seOK,
       "[OK ]Modul data      - Modul: GRUNDRISS          Version: 2024 Used: 1",
       [&] {
         // Used is 1. The single user appears with its full 17-character name and its handle, not
         // cut as the log shows it. Its start time is encoded as a one-item list holding now.
         return TReply{TGetDataFromModulReply{0, 1, 0, "Großraumbüro-Nord@@4294967295",
                                              EncodeDateTimeList({now})}};
       }},
      {"workstation data: answered, not logged", TGetDataFromRechnerRequest{kGross, kHGross}, seOK,
       std::nullopt,
       [&] {
         // The workstation registered by the module log-on reports now as its last contact and one
         // minute remaining. It has one running record for GRUNDRISS, built from now, minute and
         // V.
         return TReply{TGetDataFromRechnerReply{now, minute,
                                                EncodeRunningModulRecords({{M, now, minute, V}})}};
       }},
      {"workstation data of an unknown workstation", TGetDataFromRechnerRequest{"UNBEKANNT", 1},
       seNotOK, std::nullopt, [] { return TReply{TGetDataFromRechnerReply{}}; }},
      {"workstation list: answered, not logged", TGetListeRechnerRequest{}, seOK, std::nullopt,
       [] {
         // Workstations are listed in registration order and joined by CRLF, with no trailing
         // separator. Großraumbüro-Nord is here only through its module log-on.
         return TReply{TGetListeRechnerReply{"PC-Büro@@-5\r\nGroßraumbüro-Nord@@4294967295"}};
       }},
      {"module log-off", TMeldeModulAbRequest{kGross, kHGross, M, V}, seOK,
       "[OK ]Modul unregist  - WS: Großraumbüro Handle: 4294967295 Modul: GRUNDRISS          "
       "Version: 2024",
       nullptr},
      {"module log-off of an entry that does not exist",
       TMeldeModulAbRequest{kGross, kHGross, M, V}, seNotOK,
       "[ERR]Modul unregist  - WS: Großraumbüro Handle: 4294967295 Modul: GRUNDRISS          "
       "Version: 2024",
       nullptr},
      {"numbers beyond the catalogue's tables are shown as decimals",
       TMeldeModulAnRequest{kBuero, kHBuero, 200, 18, true}, seNotOK,
       "[ERR]Modul register  - WS: PC-Büro      Handle: -5 Modul: 200                Version: 18",
       nullptr},
      {"the last rows of the tables are still texts",
       TPingModulIsOkRequest{kBuero, kHBuero, cmlLast, cmv2027}, seNotOK,
       "[ERR]Modul ok        - WS: PC-Büro      Handle: -5 Modul: (leer)             "
       "Version: 2027",
       nullptr},
      {"module data of a short name not in the catalogue", TGetDataFromModulRequest{"NICHTDA", V},
       seNotOK, "[ERR]Modul data      - Modul: NICHTDA            Version: 2024 Used: 0",
       [] { return TReply{TGetDataFromModulReply{}}; }},
      {"a requested short name is cut to 18 characters",
       TGetDataFromModulRequest{"VISUALISIERUNG-EXTRALANG", 255}, seNotOK,
       "[ERR]Modul data      - Modul: VISUALISIERUNG-EXT Version: 255 Used: 0", nullptr},
      {"workstation log-off", TMeldeRechnerRequest{kBuero, kHBuero, false}, seOK,
       "[OK ]Workst unregist - WS: PC-Büro      Handle: -5", nullptr},
      {"log-off of a workstation that is not registered",
       TMeldeRechnerRequest{kBuero, kHBuero, false}, seNotOK,
       "[ERR]Workst unregist - WS: PC-Büro      Handle: -5", nullptr},
      {"a name is cut at 12 characters, never inside one", TPingRequest{kUmlaute, 0}, seOK,
       "[OK ]Ping            - WS: ÄÄÄÄÄÄÄÄÄÄÄÄ Handle: 0", nullptr},
      {"an empty name is 12 blanks", TPingRequest{"", -9223372036854775807 - 1}, seOK,
       "[OK ]Ping            - WS:              Handle: -9223372036854775808", nullptr},
  };

  // One connection serves all steps, so the register state carries from step to step.
  auto client = Connect();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Sends the request frame and waits for the matching reply frame.
    const TReplyFrame reply = client->Request(s.request);
    EXPECT_EQ(reply.iError, s.result);
    // Steps with a null reply function only check the result code and the log.
    if (s.reply) {
      EXPECT_EQ(reply.Decoded(), s.reply());
    }
    // the line is written before the reply is sent, so it is there now
    EXPECT_EQ(FLog.Take(), s.line ? std::vector<std::string>{*s.line} : std::vector<std::string>{});
  }
}

// Only the last byte of the frame changes, so the test shows that a flag byte of 2 is treated as a
// log-on, just like 1.
TEST_F(ServiceTest, MeldeRechnerWithFlagTwoIsALogOn) {
  auto client = Connect();
  // The frame is built with true, and the assertion confirms that this is encoded as a final byte
  // of 1 before the byte is patched.
  TBytes frame = BuildRequestFrame(client->NextRequestID(), TMeldeRechnerRequest{"FLAG2", 2, true});
  ASSERT_EQ(frame.back(), 1);
  frame.back() = 2;
  client->Send(frame);
  ASSERT_TRUE(client->WaitReplies(1));
  EXPECT_EQ(client->Replies[0].iError, seOK);
  EXPECT_EQ(FLog.Take(),
            std::vector<std::string>{"[OK ]Workst register - WS: FLAG2        Handle: 2"});
  // The list shows FLAG2 as registered, so the log-on was applied and not only answered.
  EXPECT_EQ(ListeRechner(*client), "FLAG2@@2");
}

// A stale module entry taken over by another workstation no longer belongs to the first. The first
// workstation's keep-alive fails and is logged as ERR, while the new owner's keep-alive succeeds.
TEST_F(ServiceTest, KeepAliveOfAnEntryTakenOverByAnotherWorkstationAnswersFalse) {
  auto client = Connect();
  EXPECT_EQ(client->Request(TMeldeModulAnRequest{"A", 1, M, V, true}).iError, seOK);
  // 61 s is past the one-minute stale limit used by the default options.
  FClock.Advance(61s);  // A's entry is stale now
  // B logs on the same module and version. Because A's entry is stale, B's log-on takes it over.
  EXPECT_EQ(client->Request(TMeldeModulAnRequest{"B", 2, M, V, true}).iError, seOK);
  // Discards the setup's log lines so that only the two keep-alives are compared.
  FLog.Take();

  EXPECT_EQ(client->Request(TPingModulIsOkRequest{"A", 1, M, V}).iError, seNotOK);
  EXPECT_EQ(client->Request(TPingModulIsOkRequest{"B", 2, M, V}).iError, seOK);
  EXPECT_EQ(FLog.Take(),
            (std::vector<std::string>{
                "[ERR]Modul ok        - WS: A            Handle: 1 Modul: GRUNDRISS          "
                "Version: 2024",
                "[OK ]Modul ok        - WS: B            Handle: 2 Modul: GRUNDRISS          "
                "Version: 2024"}));
}

// Stopping and starting the service closes the connections and writes one line each, but the
// register survives.
TEST_F(ServiceTest, StopAndStartAgainKeepTheRegister) {
  auto client = Connect();
  EXPECT_EQ(client->Request(TMeldeRechnerRequest{"A", 1, true}).iError, seOK);
  EXPECT_EQ(client->Request(TMeldeModulAnRequest{"B", 2, M, V, true}).iError, seOK);
  FLog.Take();

  // ServiceStop must succeed; otherwise the remaining checks would measure a running server.
  ASSERT_TRUE(FService->ServiceStop());
  EXPECT_FALSE(FService->SocketServer()->Active());
  // The client must see its socket closed by the server, not time out.
  EXPECT_TRUE(client->WaitClosed()) << "stopping closes the client connections";
  ASSERT_TRUE(FService->ServiceStart());
  // Only the two state lines are logged; no log-off line is written for the registered entries.
  EXPECT_EQ(FLog.Take(), (std::vector<std::string>{"Dienst gestoppt.", "Dienst gestartet."}));

  // A fresh connection is needed because the old one was closed by the stop.
  auto again = Connect();
  // Both entries survive: A from a workstation log-on, and B registered through its module log-on.
  EXPECT_EQ(ListeRechner(*again), "A@@1\r\nB@@2");
}

// Reads the log file itself, not FLog, because only what ServiceDestroy flushes reaches the file.
TEST_F(ServiceTest, DestroyWritesWhatTheLogStillHolds) {
  // Nothing runs the test thread's events from here on, as after the daemon's event loop has
  // ended: only ServiceDestroy can bring the stop line into the file.
  FLog.Take();
  // The reader opens the file by its name as the service reports it.
  testkit::TServiceLogReader file(ServiceLogFileName());  // looks at the file as it is
  // Only lines written after this mark are returned by Take.
  file.Mark();
  // Runs the destroy path, which must write the stop line without any event processing.
  StopService();
  EXPECT_EQ(file.Take(), std::vector<std::string>{"Dienst gestoppt."});
}

// Closing a connection does not log off what it registered; the entries stay for other clients.
TEST_F(ServiceTest, AClosedConnectionLogsNobodyOff) {
  {
    auto client = Connect();
    EXPECT_EQ(client->Request(TMeldeModulAnRequest{"WEG", 3, M, V, true}).iError, seOK);
    // The client closes, and the server side must notice before the new connection checks the
    // list.
    client->Socket().disconnectFromHost();
    EXPECT_TRUE(client->WaitClosed());
  }
  auto other = Connect();
  EXPECT_EQ(ListeRechner(*other), "WEG@@3");
  // WEG's module entry is still running, so its keep-alive from another connection succeeds.
  EXPECT_EQ(other->Request(TPingModulIsOkRequest{"WEG", 3, M, V}).iError, seOK);
}

// The time-out check drops workstations silent for over a minute only when they have no running
// module, and it writes nothing to the log.
TEST_F(ServiceTest, TimeOutCheckRemovesSilentWorkstationsWithoutModules) {
  auto client = Connect();
  EXPECT_EQ(client->Request(TMeldeRechnerRequest{"STILL", 1, true}).iError, seOK);
  EXPECT_EQ(client->Request(TMeldeRechnerRequest{"PINGT", 2, true}).iError, seOK);
  EXPECT_EQ(client->Request(TMeldeModulAnRequest{"MODUL", 3, M, V, true}).iError, seOK);
  // After 30 s every entry is still fresh. The ping then renews PINGT's last contact.
  FClock.Advance(30s);
  // A ping under the lower-case name renews the upper-case entry because names are compared
  // ignoring case.
  EXPECT_EQ(client->Request(TPingRequest{"pingt", 2}).iError, seOK);  // names ignore case
  // Now STILL and MODUL have been silent for 61 s and PINGT for 31 s, so only STILL qualifies for
  // removal.
  FClock.Advance(31s);
  FLog.Take();

  // Calls the timer's slot directly. It runs the check and must restart the timer.
  FService->TimerTimeOutTimer();
  // STILL is gone; PINGT and MODUL remain in registration order.
  EXPECT_EQ(ListeRechner(*client), "PINGT@@2\r\nMODUL@@3");
  EXPECT_TRUE(FService->TimerTimeOut()->isActive()) << "the timer runs again after the check";
  EXPECT_EQ(FLog.Take(), std::vector<std::string>{}) << "the check writes nothing";

  // PINGT is now silent far beyond the limit. MODUL is kept by its running module even though it
  // is silent too.
  FClock.Advance(10min);
  EXPECT_TRUE(FService->CheckTimerOutForRechnerPingTime());
  EXPECT_EQ(ListeRechner(*client), "MODUL@@3") << "a running module keeps its workstation";
}

// With the service's own time-out: silent for exactly one minute is not stale, one tick more is,
// for the time-out check, the remaining time-out and the take-over of a module entry alike.
TEST_F(ServiceTest, StaleOnlyWhenSilentForMoreThanOneMinute) {
  // silent is how long the entry stays without contact. remaining is the expected reported
  // time-out. stale says whether the check and a take-over treat it as expired.
  struct Case {
    std::chrono::nanoseconds silent;
    std::chrono::nanoseconds remaining;
    bool stale;
  };
  // 60 s minus 1 ns leaves 1 ns. Exactly 60 s leaves 0 and is still fresh. 60 s plus 1 ns is
  // stale, and the remaining time does not go below 0.
  const Case cases[] = {{60s - 1ns, 1ns, false}, {60s, 0ns, false}, {60s + 1ns, 0ns, true}};
  auto client = Connect();
  // Returns the result code and the workstation-data payload, or a default payload when the reply
  // decodes to another type.
  auto rechnerData = [&](const std::string& Name, int64_t Handle) {
    const TReplyFrame frame = client->Request(TGetDataFromRechnerRequest{Name, Handle});
    const TReply reply = frame.Decoded();
    const auto* data = std::get_if<TGetDataFromRechnerReply>(&reply);
    return std::pair(frame.iError, data ? *data : TGetDataFromRechnerReply{});
  };
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("silent for " + std::to_string(c.silent.count()) + " ns");
    // names and a module of each case's own, so earlier cases do not count
    const std::string still = "STILL" + std::to_string(i);
    // Each case uses its own module number from cmlDach upward, so a take-over in one case cannot
    // hit an earlier case's entry.
    const uint8_t modul = static_cast<uint8_t>(cmlDach + i);
    // Handle i keeps each case's workstations apart from those of earlier cases.
    ASSERT_EQ(client->Request(TMeldeRechnerRequest{still, i, true}).iError, seOK);
    // Workstation A gets the case's module running. Its entry is what B may take over later.
    ASSERT_EQ(client->Request(TMeldeModulAnRequest{"A", i, modul, V, true}).iError, seOK);
    // Advancing the clock by the case's silence applies to both STILL and A, since both were last
    // seen now.
    FClock.Advance(c.silent);

    // Asking for the data does not renew the contact time, so the check that follows still sees
    // the full silence.
    const auto [found, data] = rechnerData(still, i);
    EXPECT_EQ(found, seOK);
    // The reported time-out is the stale limit minus the silence, with a floor of zero.
    EXPECT_EQ(data.dtTimeOut, DurationToDays(c.remaining));
    // The check succeeds in every case; only the list of survivors depends on the silence.
    EXPECT_TRUE(FService->CheckTimerOutForRechnerPingTime());
    EXPECT_EQ(rechnerData(still, i).first, c.stale ? seNotOK : seOK) << "removed by the check";
    // B's log-on always succeeds, either as a new entry or by taking over A's stale one.
    EXPECT_EQ(client->Request(TMeldeModulAnRequest{"B", i, modul, V, true}).iError, seOK);
    // A keeps its one running record, 18 bytes, unless B took the entry over, in which case A has
    // none.
    EXPECT_EQ(rechnerData("A", i).second.sListeModule.size(), c.stale ? 0u : 18u)
        << "A's entry taken over by B";
  }
}

// Runs the service with a 20 ms timer so the periodic check fires on its own within the test.
class ServiceTimerTest : public ServiceTest {
 protected:
  void SetUp() override {
    TjuxAOptions options;
    options.TimerInterval = 20ms;
    StartService(options);
  }

  // Reads the register directly under its lock and compares names exactly.
  bool Registered(const std::string& Name) {
    // The lock is held until the function returns, so the scan sees a consistent register.
    const auto reg = FService->LockRegister();
    for (const TRechnerItem& r : reg->RMC->Rechner())
      if (r.FRechnerName == Name) return true;
    return false;
  }
};

TEST_F(ServiceTimerTest, TheTimerRunsTheCheckAgainAndAgain) {
  // interval() is in milliseconds, so 20 matches the 20 ms option.
  EXPECT_EQ(FService->TimerTimeOut()->interval(), 20);
  auto client = Connect();
  // Two rounds show that the timer fires again after its first check, not just once.
  for (const char* name : {"ERST", "DANN"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(client->Request(TMeldeRechnerRequest{name, 1, true}).iError, seOK);
    EXPECT_TRUE(Registered(name));
    FClock.Advance(61s);
    // Waits until a timer run has removed the workstation silent for 61 s.
    EXPECT_TRUE(testkit::WaitFor([&] { return !Registered(name); }))
        << "the timer's check removes the silent workstation";
  }
}

// ServiceCreate alone reads the port from the environment and starts a one-minute timer. It does
// not open the server. ServiceDestroy releases the timer, the server and the register.
TEST(ServiceDefaults, TimerOfOneMinuteRunsFromCreationAndPortComesFromTheEnvironment) {
  svctest::TLogReader log;
  log.Mark();
  ::setenv("JUX_ADMIN_PORT", "1", 1);  // created, never started: nothing listens on it
  TjuxA service;
  ASSERT_TRUE(service.ServiceCreate());
  ::unsetenv("JUX_ADMIN_PORT");
  // ServiceCreate logs the port it read, with two spaces after the colon.
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Port:  1"});
  ASSERT_NE(service.TimerTimeOut(), nullptr);
  EXPECT_TRUE(service.TimerTimeOut()->isActive());
  // 60000 ms is the one-minute default.
  EXPECT_EQ(service.TimerTimeOut()->interval(), 60000);
  EXPECT_EQ(service.SocketServer()->Port(), 1);
  EXPECT_FALSE(service.SocketServer()->Active());
  service.ServiceDestroy();
  EXPECT_EQ(service.TimerTimeOut(), nullptr);
  EXPECT_EQ(service.SocketServer(), nullptr);
  // The register pointer is null after destroy, so handlers called later would take the
  // no-register path.
  EXPECT_EQ(service.LockRegister()->RMC, nullptr);
}

// Without ServiceCreate there is no register. Each handler logs that under its own name and
// returns false instead of touching a null register.
TEST(ServiceDefaults, HandlersWithoutARegisterReportAndAnswerFalse) {
  svctest::TLogReader log;
  log.Mark();
  TjuxA service;  // ServiceCreate has not run
  std::string list;
  // The list output parameter is passed but the call reports failure.
  EXPECT_FALSE(service.GetListeRechner(list));
  EXPECT_FALSE(service.CheckTimerOutForRechnerPingTime());
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            "TjuxA.GetListeRechner: kein Register (ServiceCreate ist nicht "
                            "gelaufen)",
                            "TjuxA.CheckTimerOutForRechnerPingTime: kein Register (ServiceCreate "
                            "ist nicht gelaufen)"}));
}

// Control characters in client text are replaced by '?' in the log, so a name cannot start a new
// log line.
TEST_F(ServiceTest, ControlCharactersOfClientTextsCannotForgeLogLines) {
  auto client = Connect();
  EXPECT_EQ(client->Request(TMeldeRechnerRequest{std::string("A\r\nB\0C", 6), 1, true}).iError,
            seNotOK);
  // An LF in a module short name is escaped the same way. The name matches nothing, so the request
  // fails with Used 0.
  EXPECT_EQ(client->Request(TGetDataFromModulRequest{"X\nY", cmv2020}).iError, seNotOK);
  EXPECT_EQ(FLog.Take(),
            (std::vector<std::string>{
                "[ERR]Workst register - WS: A??B?C       Handle: 1",
                "[ERR]Modul data      - Modul: X?Y                Version: 2020 Used: 0"}));
}

// A name that would add a line of its own to the workstation list, one that would split at the
// wrong "@@", or one longer than 255 bytes, is refused by every log-on, each with its one "ERR"
// line, and never takes over a stale entry: the list stays byte for byte as it was. The lists,
// as a client parses them, show only what logged on.
TEST_F(ServiceTest, NamesThatWouldForgeListEntriesAreRefused) {
  // PC1 is a workstation only. PC2 also runs GRUNDRISS, so its entry can be taken over once stale.
  auto client = Connect();
  ASSERT_EQ(client->Request(TMeldeRechnerRequest{"PC1", 1, true}).iError, seOK);
  ASSERT_EQ(client->Request(TMeldeModulAnRequest{"PC2", 2, M, V, true}).iError, seOK);
  FClock.Advance(61s);  // PC2's entry is stale: a log-on of the same module would take it over

  // taken is true when the name is accepted; the log tag and the result both follow from it.
  struct Case {
    std::string name;
    const char* column;  // the name as the log line shows it
    bool taken;
  };
  // CR, LF, NUL, 256 bytes, an embedded "@@" and a trailing '@' are all refused. With "@@handle"
  // appended, "PC@" gives "PC@@@107", whose first "@@" splits off "PC". A single '@' inside a name
  // and exactly 255 bytes are accepted.
  const Case cases[] = {
      {"EVIL\r\nFILESERVER@@4242", "EVIL??FILESE", false},
      {"EVIL\nFILESERVER@@4242", "EVIL?FILESER", false},
      {"EVIL\rFILESERVER@@4242", "EVIL?FILESER", false},
      {std::string("EVIL\0FILESERVER", 15), "EVIL?FILESER", false},
      {std::string(256, 'N'), "NNNNNNNNNNNN", false},
      {"FILESERVER@@4242", "FILESERVER@@", false},
      {"PC@", "PC@         ", false},
      {"user@PC", "user@PC     ", true},
      {std::string(255, 'L'), "LLLLLLLLLLLL", true},
  };
  // listed holds the expected workstation list in registration order. dach collects the expected
  // users of the DACH module.
  std::vector<TRechnerEntry> listed = {{"PC1", 1}, {"PC2", 2}}, dach;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.column);
    // The handle 100 + i makes each case's log line and list entry distinct.
    const int64_t handle = 100 + static_cast<int64_t>(i);
    const TSocketErrorCode result = c.taken ? seOK : seNotOK;
    // The column is the name cut or padded to 12 characters, so 256 N's show as 12.
    const std::string ws = " WS: " + std::string(c.column) + " Handle: " + std::to_string(handle);
    const std::string tag = c.taken ? "[OK ]" : "[ERR]";
    FLog.Take();
    // A snapshot of the list, used to prove that a refused name leaves it byte for byte unchanged.
    const std::string before = ListeRechner(*client);
    EXPECT_EQ(client->Request(TMeldeRechnerRequest{c.name, handle, true}).iError, result);
    // A module log-on also registers the workstation, so it must refuse the same names.
    EXPECT_EQ(client->Request(TMeldeModulAnRequest{c.name, handle, cmlDach, V, true}).iError,
              result);
    if (!c.taken) {
      // A refused name must not take over PC2's stale GRUNDRISS entry either.
      EXPECT_EQ(client->Request(TMeldeModulAnRequest{c.name, handle, M, V, true}).iError, seNotOK);
    }
    std::vector<std::string> lines = {
        tag + "Workst register -" + ws,
        tag + "Modul register  -" + ws + " Modul: DACH               Version: 2024"};
    if (!c.taken)
      lines.push_back("[ERR]Modul register  -" + ws + " Modul: GRUNDRISS          Version: 2024");
    // Each request writes exactly one line, so a refused case yields three ERR lines and an
    // accepted case two OK lines.
    EXPECT_EQ(FLog.Take(), lines);
    if (!c.taken) {
      EXPECT_EQ(ListeRechner(*client), before);
    } else {
      listed.push_back({c.name, handle});
      dach.push_back({c.name, handle});
    }
  }

  // Parses the list as a client would. Zero skipped lines means every line split cleanly into a
  // name and a handle.
  const TRechnerList list = ParseRechnerList(ListeRechner(*client));
  EXPECT_EQ(list.Entries, listed);
  EXPECT_EQ(list.SkippedLines, 0u);
  for (const auto& [modul, entries] :
       {std::pair{"GRUNDRISS", std::vector<TRechnerEntry>{{"PC2", 2}}}, std::pair{"DACH", dach}}) {
    SCOPED_TRACE(modul);
    const TReply reply = client->Request(TGetDataFromModulRequest{modul, V}).Decoded();
    ASSERT_TRUE(std::holds_alternative<TGetDataFromModulReply>(reply));
    const TRechnerList users =
        ParseRechnerList(std::get<TGetDataFromModulReply>(reply).sListeRechner);
    EXPECT_EQ(users.Entries, entries);
    EXPECT_EQ(users.SkippedLines, 0u);
  }
}

// Over the wire: two names are one workstation only when they are case variants; names that are
// not valid UTF-8 compare byte for byte. The log-off of the second name leaves the first, when the
// two differ, with its running entry and its details; running entries go by the exact name.
TEST_F(ServiceTest, WorkstationNamesMergeOnlyAsCaseVariants) {
  struct Case {
    std::string first, second;
    bool one;
  };
  // The \x bytes are not valid UTF-8 and are compared byte for byte. Only valid UTF-8 names, or
  // byte-identical ones apart from ASCII case, merge.
  const Case cases[] = {
      {"B\xfcro", "B\xe4ro", false},  // Latin-1: a lossy decoding makes both U+FFFD
      {"B\xfcro", "B\xdcro", false},  // Latin-1 case variants are only bytes here
      {"Büro", "B\xfcro", false},    {"BÜRO", "büro", true}, {"B\xfcro", "b\xfcRO", true},
  };
  auto client = Connect();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(::testing::PrintToString(c.first) + " / " + ::testing::PrintToString(c.second));
    // A handle per case lets entriesOf ignore the entries left by earlier cases.
    const auto h = static_cast<int64_t>(i + 1);
    const auto entriesOf = [&](const std::string& list) {
      std::vector<TRechnerEntry> mine;
      for (const TRechnerEntry& e : ParseRechnerList(list).Entries)
        if (e.ApplHandle == h) mine.push_back(e);
      return mine;
    };
    // Returns this case's users of a module, or none when the reply is not module data.
    const auto users = [&](const char* modul) {
      const TReply reply = client->Request(TGetDataFromModulRequest{modul, V}).Decoded();
      const auto* data = std::get_if<TGetDataFromModulReply>(&reply);
      return data ? entriesOf(data->sListeRechner) : std::vector<TRechnerEntry>{};
    };
    ASSERT_EQ(client->Request(TMeldeModulAnRequest{c.first, h, M, V, true}).iError, seOK);
    // The second name logs on another module. It either merges into the first workstation or
    // becomes a workstation of its own.
    ASSERT_EQ(client->Request(TMeldeModulAnRequest{c.second, h, cmlDach, V, true}).iError, seOK);
    std::vector<TRechnerEntry> both = {{c.first, h}};
    if (!c.one) both.push_back({c.second, h});
    // Merged names appear once, under the first name registered.
    EXPECT_EQ(entriesOf(ListeRechner(*client)), both);

    // The log-off under the second name succeeds whether or not the two names merged.
    EXPECT_EQ(client->Request(TMeldeRechnerRequest{c.second, h, false}).iError, seOK);
    const std::vector<TRechnerEntry> left = {{c.first, h}};
    // When the names merged, the log-off removes the shared workstation. Otherwise the first name
    // stays listed.
    EXPECT_EQ(entriesOf(ListeRechner(*client)), c.one ? std::vector<TRechnerEntry>{} : left);
    // GRUNDRISS was started under the exact first name, so it stays running even after a merged
    // log-off.
    EXPECT_EQ(users("GRUNDRISS"), left);
    // DACH was started under the exact second name, so the log-off removes it in every case.
    EXPECT_EQ(users("DACH"), std::vector<TRechnerEntry>{});
    const TReplyFrame detail = client->Request(TGetDataFromRechnerRequest{c.first, h});
    // After a merged log-off the first name has no workstation entry, so its details fail.
    EXPECT_EQ(detail.iError, c.one ? seNotOK : seOK);
    if (!c.one) {
      const TReply reply = detail.Decoded();
      const auto* data = std::get_if<TGetDataFromRechnerReply>(&reply);
      ASSERT_NE(data, nullptr);
      // Only GRUNDRISS remains, so the detail holds exactly one running record.
      EXPECT_EQ(data->sListeModule.size(), RunningModulRecordSize) << "its one running entry";
    }
  }
}

// A register at its caps refuses a log-on with result 2 and its "ERR" line; the first refusal
// also says that the register is full.
TEST_F(ServiceTest, ALogOnBeyondTheCapsIsRefused) {
  // Replaces the register with one capped at one workstation and one running module, using the
  // same clock and RechnerTimeOut.
  FService->LockRegister()->RMC =
      std::make_unique<TRechnerModulContainer>(FClock, RechnerTimeOut, TRegisterCaps{1, 1});
  struct Case {
    const char* what;
    TRequest request;
    TSocketErrorCode result;
    std::vector<std::string> lines;
  };
  // Caps count workstations and running modules separately. The refused module differs from the
  // running one only in its version.
  const Case cases[] = {
      {"the first workstation",
       TMeldeRechnerRequest{"PC1", 1, true},
       seOK,
       {"[OK ]Workst register - WS: PC1          Handle: 1"}},
      {"its first module",
       TMeldeModulAnRequest{"PC1", 1, cmlDach, V, true},
       seOK,
       {"[OK ]Modul register  - WS: PC1          Handle: 1 Modul: DACH               "
        "Version: 2024"}},
      {"a second workstation",
       TMeldeRechnerRequest{"PC2", 2, true},
       seNotOK,
       {"TRechnerModulContainer.AddRechner: Register voll (Rechner: 1), weitere Anmeldungen "
        "werden abgewiesen",
        "[ERR]Workst register - WS: PC2          Handle: 2"}},
      {"a second module",
       TMeldeModulAnRequest{"PC1", 1, cmlDach, cmv2025, true},
       seNotOK,
       {"TRechnerModulContainer.DoStartAndRegister: Register voll (laufende Module: 1), "
        "weitere Anmeldungen werden abgewiesen",
        "[ERR]Modul register  - WS: PC1          Handle: 1 Modul: DACH               "
        "Version: 2025"}},
  };
  auto client = Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(client->Request(c.request).iError, c.result);
    EXPECT_EQ(FLog.Take(), c.lines);
  }
  // Neither refusal changed the register: only PC1 is listed.
  EXPECT_EQ(ListeRechner(*client), "PC1@@1");
}

// A list whose making fails halfway (an allocation refused) is answered with result 2 and an
// empty payload, and is kept nowhere: the next request, with the register unchanged, makes it
// again, whole.
TEST_F(ServiceTest, AListCutShortIsNeitherSentNorKept) {
  // Three workstations share handle 1 and all run GRUNDRISS, so both lists have three lines to cut
  // short.
  auto client = Connect();
  for (const char* name : {"PC1", "PC2", "PC3"})
    ASSERT_EQ(client->Request(TMeldeModulAnRequest{name, 1, M, V, true}).iError, seOK);
  // Only lines written from here on are compared, not the log-ons.
  FLog.Mark();
  const TDateTime now = FClock.Now();
  const std::string all = "PC1@@1\r\nPC2@@1\r\nPC3@@1";
  // The shared body of the module-data log line; the tag prefix and the used count are added per
  // case.
  const std::string data = "]Modul data      - Modul: GRUNDRISS          Version: 2024 Used: ";
  struct Case {
    const char* what;
    TRequest request;
    TReply empty;
    std::vector<std::string> failed;  // the log of the failed request
    TReply whole;
    std::vector<std::string> made;  // the log of the one after it
  };
  const Case cases[] = {
      {"workstation list",
       TGetListeRechnerRequest{},
       TGetListeRechnerReply{},
       {"TRechnerModulContainer.GetListeRechner: std::bad_alloc"},
       TGetListeRechnerReply{all},
       {}},
      {"module data",
       TGetDataFromModulRequest{"GRUNDRISS", V},
       TGetDataFromModulReply{},
       {"TRechnerModulContainer.GetDataFromModul: std::bad_alloc", "[ERR" + data + "0"},
       TGetDataFromModulReply{0, 3, 0, all, EncodeDateTimeList({now, now, now})},
       {"[OK " + data + "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int lines = 0;
    // The hook runs before each list line and throws on the second, so the list breaks after one
    // line.
    FService->LockRegister()->RMC->SetBeforeListLine([&lines] {
      if (++lines == 2) throw std::bad_alloc();
    });
    const TReplyFrame failed = client->Request(c.request);
    EXPECT_EQ(failed.iError, seNotOK);
    // The failed reply carries an empty payload, not the one line made before the throw.
    EXPECT_EQ(failed.Decoded(), c.empty) << "nothing of the list cut short is sent";
    EXPECT_EQ(FLog.Take(), c.failed);
    // The hook is still set, but its counter is already past 2, so this run completes.
    const TReplyFrame made = client->Request(c.request);
    // Removing the hook keeps it from affecting the next case, which starts a fresh counter.
    FService->LockRegister()->RMC->SetBeforeListLine({});
    EXPECT_EQ(made.iError, seOK);
    // Three users with three start times of now prove the list was rebuilt from the register.
    EXPECT_EQ(made.Decoded(), c.whole) << "made again, not taken from a cache";
    EXPECT_EQ(FLog.Take(), c.made);
  }
}

// The service on a clock that fails on demand, started on a free port.
class ServiceFailureTest : public ::testing::Test {
 protected:
  // StartedService chooses the port, and *options.Port is read back to connect the client.
  void SetUp() override {
    TjuxAOptions options;
    FService = svctest::StartedService(FClock, options, FLog);
    ASSERT_TRUE(FService);
    FClient = std::make_unique<TRawClient>(*options.Port);
  }

  // A clock that can be made to fail its Now or Monotonic reading on demand.
  TFailingClock FClock;
  std::unique_ptr<TjuxA> FService;
  std::unique_ptr<TRawClient> FClient;
  svctest::TLogReader FLog;
};

// A failure in a handler, or in the register below it, is reported once, under the innermost
// routine it left, and the request is still answered, with result 2 (a ping with 1), an empty
// payload and its log line.
TEST_F(ServiceFailureTest, AFailureIsReportedUnderItsRoutineAndAnsweredWithAnEmptyPayload) {
  using TFail = TFailingClock::TFail;
  // ClockNow and ClockMonotonic make the clock fail. NoRegister takes the register out for one
  // request.
  enum class TFault { ClockNow, ClockMonotonic, NoRegister };
  // PC1 with GRUNDRISS is the one entry the failures must leave in place.
  ASSERT_EQ(FClient->Request(TMeldeModulAnRequest{"PC1", 1, M, V, true}).iError, seOK);
  FLog.Mark();

  const std::string ws = " WS: PC1          Handle: 1";
  const std::string modul = ws + " Modul: GRUNDRISS          Version: 2024";
  // The suffix of a report caused by the failing clock.
  const std::string stopped = std::string(": ") + TFailingClock::Message;
  // The suffix of a report made when a handler finds no register.
  const std::string none = ": kein Register (ServiceCreate ist nicht gelaufen)";
  struct Case {
    const char* what;
    TFault fault;
    TRequest request;
    TSocketErrorCode result;
    TReply reply;
    std::vector<std::string> lines;
  };
  // Each report names the innermost routine the failure left. The request line follows unless the
  // message type is never logged.
  const Case cases[] = {
      {"workstation log-on",
       TFault::ClockNow,
       TMeldeRechnerRequest{"PC2", 2, true},
       seNotOK,
       TMeldeRechnerReply{},
       {"TRechnerModulContainer.AddRechner" + stopped,
        "[ERR]Workst register - WS: PC2          Handle: 2"}},
      {"module log-on",
       TFault::ClockMonotonic,
       TMeldeModulAnRequest{"PC1", 1, M, V, true},
       seNotOK,
       TMeldeModulAnReply{},
       {"TRechnerModulContainer.CanStartModul" + stopped, "[ERR]Modul register  -" + modul}},
      {"module log-on of a new entry: the innermost operation",
       TFault::ClockNow,
       TMeldeModulAnRequest{"PC2", 2, M, V, true},
       seNotOK,
       TMeldeModulAnReply{},
       {"TRechnerModulContainer.DoStartAndRegister" + stopped,
        "[ERR]Modul register  - WS: PC2          Handle: 2 Modul: GRUNDRISS          Version: "
        "2024"}},
      {"workstation data",
       TFault::ClockMonotonic,
       TGetDataFromRechnerRequest{"PC1", 1},
       seNotOK,
       TGetDataFromRechnerReply{},
       {"TjuxA.GetDataFromRechner" + stopped}},
      // the register's operation catches its failure: the ping goes on to the version
      {"ping: still result 1, with the version",
       TFault::ClockNow,
       TPingRequest{"PC1", 1},
       seOK,
       kVersion,
       {"TRechnerModulContainer.AddRechner" + stopped, "[OK ]Ping            -" + ws}},
      // without a register every handler fails under its own name
      {"ping",
       TFault::NoRegister,
       TPingRequest{"PC1", 1},
       seOK,
       TPingReply{},
       {"TjuxA.GotPing" + none, "[OK ]Ping            -" + ws}},
      {"module keep-alive",
       TFault::NoRegister,
       TPingModulIsOkRequest{"PC1", 1, M, V},
       seNotOK,
       TPingModulIsOkReply{},
       {"TjuxA.GetPingModulIsOK" + none, "[ERR]Modul ok        -" + modul}},
      {"workstation log-on",
       TFault::NoRegister,
       TMeldeRechnerRequest{"PC1", 1, true},
       seNotOK,
       TMeldeRechnerReply{},
       {"TjuxA.MeldeRechnerAn" + none, "[ERR]Workst register -" + ws}},
      {"workstation log-off",
       TFault::NoRegister,
       TMeldeRechnerRequest{"PC1", 1, false},
       seNotOK,
       TMeldeRechnerReply{},
       {"TjuxA.MeldeRechnerAb" + none, "[ERR]Workst unregist -" + ws}},
      {"workstation data",
       TFault::NoRegister,
       TGetDataFromRechnerRequest{"PC1", 1},
       seNotOK,
       TGetDataFromRechnerReply{},
       {"TjuxA.GetDataFromRechner" + none}},
      {"module data",
       TFault::NoRegister,
       TGetDataFromModulRequest{"GRUNDRISS", V},
       seNotOK,
       TGetDataFromModulReply{},
       {"TjuxA.GetDataFromModul" + none,
        "[ERR]Modul data      - Modul: GRUNDRISS          Version: 2024 Used: 0"}},
      {"module log-on",
       TFault::NoRegister,
       TMeldeModulAnRequest{"PC1", 1, M, V, true},
       seNotOK,
       TMeldeModulAnReply{},
       {"TjuxA.MeldeModulAn" + none, "[ERR]Modul register  -" + modul}},
      {"module log-off",
       TFault::NoRegister,
       TMeldeModulAbRequest{"PC1", 1, M, V},
       seNotOK,
       TMeldeModulAbReply{},
       {"TjuxA.MeldeModulAb" + none, "[ERR]Modul unregist  -" + modul}},
      {"workstation list",
       TFault::NoRegister,
       TGetListeRechnerRequest{},
       seNotOK,
       TGetListeRechnerReply{},
       {"TjuxA.GetListeRechner" + none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TRechnerModulContainer> kept;
    if (c.fault == TFault::NoRegister)
      kept = std::move(FService->LockRegister()->RMC);
    else
      FClock.Fail(c.fault == TFault::ClockNow ? TFail::Now : TFail::Monotonic);
    const TReplyFrame reply = FClient->Request(c.request);
    // The clock is reset before the checks, so a failed expectation cannot leave it failing for
    // the next case.
    FClock.Fail(TFail::None);
    // Restores the register before the next case, which may expect it.
    if (kept) FService->LockRegister()->RMC = std::move(kept);

    EXPECT_EQ(reply.iError, c.result);
    EXPECT_EQ(reply.Decoded(), c.reply);
    EXPECT_EQ(FLog.Take(), c.lines);
  }
  // After all cases the list still shows only PC1, so no failing request changed the register.
  EXPECT_EQ(FClient->Request(TGetListeRechnerRequest{}).Decoded(),
            TReply{TGetListeRechnerReply{"PC1@@1"}})
      << "the failures changed nothing";
}

// The time-out check is the service's own routine: its failure is reported under its name and
// answers false; the timer still goes on.
TEST_F(ServiceFailureTest, AFailedTimeOutCheckIsReportedAndTheTimerGoesOn) {
  FLog.Mark();
  // A Monotonic failure makes the check throw inside its own routine.
  FClock.Fail(TFailingClock::TFail::Monotonic);
  EXPECT_FALSE(FService->CheckTimerOutForRechnerPingTime());
  // The timer's slot runs the same check, and it must still restart the timer after the failure.
  FService->TimerTimeOutTimer();
  FClock.Fail(TFailingClock::TFail::None);
  EXPECT_TRUE(FService->TimerTimeOut()->isActive()) << "the timer runs again after a failed check";
  const std::string line =
      std::string("TjuxA.CheckTimerOutForRechnerPingTime: ") + TFailingClock::Message;
  // Two identical lines, one from the direct call and one from the slot.
  EXPECT_EQ(FLog.Take(), (std::vector<std::string>{line, line}));
}

// Settings that do not fit fall back to their default, and say so in the log and in the
// options' fallbacks; a listen address that is none is no fallback but a refusal.
TEST(ServiceOptions, FromTheEnvironment) {
  // Each pointer gives an environment value. The other fields are the expected parsed options,
  // their fallback texts and the refusal.
  struct Case {
    const char* stale;       // nullptr: unset
    const char* address;     // nullptr: unset
    const char* perAddress;  // nullptr: unset
    const char* frame;       // nullptr: unset
    int64_t staleMs;
    const char* listen;
    int maxPerAddress;
    int64_t frameMs;
    std::vector<std::string> fallbacks;
    std::string refusal;
  };
  // Ranges in force: a stale time above 0; a frame time-out from 100 to 3600000; connections per
  // address from 1 to 100000. Empty values count as unset. Fallbacks are listed in the order
  // stale, frame, per-address. An unresolvable address is a refusal and leaves ListenAddress
  // empty.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, 60000, "", 1000, 30000, {}, ""},
      {"", "", "", "", 60000, "", 1000, 30000, {}, ""},
      {"1500", "127.0.0.1", "1", "100", 1500, "127.0.0.1", 1, 100, {}, ""},
      {nullptr, nullptr, "100000", "3600000", 60000, "", 100000, 3600000, {}, ""},
      {"0",
       "::1",
       "100001",
       "99",
       60000,
       "::1",
       1000,
       30000,
       {"JUX_ADMIN_STALE_MS \"0\" ungültig, es gilt 60000",
        "JUX_ADMIN_FRAME_TIMEOUT_MS \"99\" ungültig, es gilt 30000",
        "JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS \"100001\" ungültig, es gilt 1000"},
       ""},
      {"zwei",
       "nirgendwo",
       "0",
       "3600001",
       60000,
       "",
       1000,
       30000,
       {"JUX_ADMIN_STALE_MS \"zwei\" ungültig, es gilt 60000",
        "JUX_ADMIN_FRAME_TIMEOUT_MS \"3600001\" ungültig, es gilt 30000",
        "JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS \"0\" ungültig, es gilt 1000"},
       "JUX_ADMIN_LISTEN_ADDRESS \"nirgendwo\" ist weder eine IP-Adresse noch ein bekannter "
       "Rechnername"},
      {nullptr,
       nullptr,
       "viele",
       "lange",
       60000,
       "",
       1000,
       30000,
       {"JUX_ADMIN_FRAME_TIMEOUT_MS \"lange\" ungültig, es gilt 30000",
        "JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS \"viele\" ungültig, es gilt 1000"},
       ""},
  };
  // Unsets a variable for nullptr, so each case starts from exactly its own values.
  const auto setOrUnset = [](const char* Name, const char* Value) {
    if (Value)
      ::setenv(Name, Value, 1);
    else
      ::unsetenv(Name);
  };
  for (const Case& c : cases) {
    svctest::TLogReader log;
    log.Mark();
    setOrUnset("JUX_ADMIN_STALE_MS", c.stale);
    setOrUnset("JUX_ADMIN_LISTEN_ADDRESS", c.address);
    setOrUnset("JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS", c.perAddress);
    setOrUnset("JUX_ADMIN_FRAME_TIMEOUT_MS", c.frame);
    // Reads all four variables at once and records fallbacks and the refusal in the options.
    TjuxAOptions options = juxAOptionsFromEnvironment();
    EXPECT_EQ(options.FrameTimeout.count(), c.frameMs) << (c.frame ? c.frame : "(unset)");
    EXPECT_EQ(options.StaleAfter.count(), c.staleMs) << (c.stale ? c.stale : "(unset)");
    EXPECT_EQ(options.ListenAddress, c.listen);
    EXPECT_EQ(options.MaxConnectionsPerAddress, c.maxPerAddress)
        << (c.perAddress ? c.perAddress : "(unset)");
    EXPECT_EQ(options.Fallbacks, c.fallbacks);
    EXPECT_EQ(options.Refusal, c.refusal);
    // the log's lines as they always were: under the reading's name
    std::vector<std::string> reports;
    // Each fallback is also logged, prefixed with the reading function's name. The refusal is not
    // logged here.
    for (const std::string& fallback : c.fallbacks)
      reports.push_back("juxAOptionsFromEnvironment: " + fallback);
    EXPECT_EQ(log.Take(), reports);
  }
  ::unsetenv("JUX_ADMIN_STALE_MS");
  ::unsetenv("JUX_ADMIN_LISTEN_ADDRESS");
  ::unsetenv("JUX_ADMIN_MAX_CONNECTIONS_PER_ADDRESS");
  ::unsetenv("JUX_ADMIN_FRAME_TIMEOUT_MS");
}

TEST(ServiceOptions, ShorterStaleTimeAndOneListenAddress) {
  TFakeClock clock;
  TjuxAOptions options;
  options.StaleAfter = 2s;
  options.ListenAddress = "127.0.0.1";
  svctest::TLogReader log;
  const auto started = svctest::StartedService(clock, options, log);
  ASSERT_TRUE(started);
  TjuxA& service = *started;

  QTcpSocket other;
  other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), *options.Port);
  EXPECT_FALSE(other.waitForConnected(2000)) << "nothing listens on another address";

  TRawClient client(*options.Port);
  EXPECT_EQ(client.Request(TMeldeModulAnRequest{"A", 1, M, V, true}).iError, seOK);
  // One millisecond past the shorter limit makes A's entry stale, far sooner than the one-minute
  // default.
  clock.Advance(2s + 1ms);
  EXPECT_EQ(client.Request(TMeldeModulAnRequest{"B", 2, M, V, true}).iError, seOK);
  const auto reg = service.LockRegister();
  // There is still only one running entry; B took over A's entry instead of adding a second one.
  ASSERT_EQ(reg->RMC->LaufendeModule().size(), 1u);
  EXPECT_EQ(reg->RMC->LaufendeModule()[0].FRechnerName, "B") << "taken over after 2 s";
}
