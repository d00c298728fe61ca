/*
 * Tests the register of workstations and running module entries against a fake clock, so that
 * time-outs and stale entries come out at exact instants. Table-driven scenarios feed steps
 * through RunStep and compare the whole register, rendered as one line, with an expected string;
 * further tests check case-variant names, caps and their log reports, reply sizes against the
 * encoder, log-on and ping times, binary records, and failures injected through a failing clock. A
 * plain linear reference register is driven alongside the real one with random steps. Each test
 * builds its own clock and register; captured reports are cleared before the steps whose reports
 * are compared.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "base/core/TBStrings.h"
#include "base/core/juxDBGlob.h"
#include "protocol/wire/RegisterLists.h"
#include "service/RechnerModulContainer.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeClock.h"

using namespace std::chrono_literals;

namespace {

// The register in one line: workstations, then running entries with their counters.
std::string Render(const TRechnerModulContainer& reg) {
  std::ostringstream s;
  s << "R[";
  const char* gap = "";
  // Order follows the register's own lists, so the expected strings also check where entries stand
  // after a log-on, a take-over or an erase.
  for (const TRechnerItem& r : reg.Rechner()) {
    s << gap << r.FRechnerName << "#" << r.FApplHandle;
    gap = " ";
  }
  s << "] M[";
  gap = "";
  for (const TItemLaufendesModul& m : reg.LaufendeModule()) {
    // The int casts make the uint8_t module and version print as numbers rather than as
    // characters.
    s << gap << m.FRechnerName << "#" << m.FApplHandle << ":" << int(m.FModul) << "/"
      << int(m.FVersion) << "x" << m.iAppCounter;
    gap = " ";
  }
  s << "]";
  return s.str();
}

// Each value maps to one call in RunStep. Start and KeepAlive both go to CanStartModul and differ
// only in its last flag; Wait advances the fake clock, StepWall steps only its wall time, and
// Check runs the time-out check.
enum class Op { Rechner, RechnerAb, Start, KeepAlive, ModulAb, Wait, StepWall, Check };

struct Step {
  Op op;
  std::string name;
  int64_t handle = 0;
  uint8_t modul = 0;
  uint8_t version = 0;
  bool result = true;  // expected result (for Check: whether anything was removed)
  // Read only by Wait and StepWall; a negative duration steps the wall clock back.
  std::chrono::nanoseconds wait{0};
};

// The builders fill Step in aggregate order (op, name, handle, modul, version, result); result
// defaults to true, the expected outcome of a successful call.
Step Rechner(std::string n, int64_t h, bool r = true) {
  return {Op::Rechner, std::move(n), h, 0, 0, r};
}
Step RechnerAb(std::string n, int64_t h, bool r = true) {
  return {Op::RechnerAb, std::move(n), h, 0, 0, r};
}
Step Start(std::string n, int64_t h, uint8_t m, uint8_t v, bool r = true) {
  return {Op::Start, std::move(n), h, m, v, r};
}
Step KeepAlive(std::string n, int64_t h, uint8_t m, uint8_t v, bool r = true) {
  return {Op::KeepAlive, std::move(n), h, m, v, r};
}
Step ModulAb(std::string n, int64_t h, uint8_t m, uint8_t v, bool r = true) {
  return {Op::ModulAb, std::move(n), h, m, v, r};
}
// Wait and StepWall leave result at true, which RunStep ignores for them.
Step Wait(std::chrono::nanoseconds d) {
  return {Op::Wait, "", 0, 0, 0, true, d};
}
Step StepWall(std::chrono::nanoseconds d) {
  return {Op::StepWall, "", 0, 0, 0, true, d};
}
// Check keeps its expectation in result: true when the check should remove at least one
// workstation.
Step Check(bool removed) {
  return {Op::Check, "", 0, 0, 0, removed};
}

// EXPECT rather than ASSERT, so a wrong result in one step is reported and the scenario still runs
// to the final Render comparison.
void RunStep(TRechnerModulContainer& reg, TFakeClock& clock, const Step& s) {
  switch (s.op) {
    case Op::Rechner:
      EXPECT_EQ(reg.AddRechner(s.name, s.handle), s.result);
      break;
    case Op::RechnerAb:
      EXPECT_EQ(reg.MeldeRechnerAb(s.name, s.handle), s.result);
      break;
    case Op::Start:
      // The flag true is a log-on (a new entry, a count up or a take-over); false is a keep-alive
      // that only refreshes an entry that already exists with the exact name.
      EXPECT_EQ(reg.CanStartModul(s.name, s.handle, s.modul, s.version, true), s.result);
      break;
    case Op::KeepAlive:
      EXPECT_EQ(reg.CanStartModul(s.name, s.handle, s.modul, s.version, false), s.result);
      break;
    case Op::ModulAb:
      EXPECT_EQ(reg.MeldeModulAb(s.name, s.handle, s.modul, s.version), s.result);
      break;
    case Op::Wait:
      clock.Advance(s.wait);
      break;
    case Op::StepWall:
      // The duration is converted to days, the unit the wall clock takes.
      clock.StepWall(DurationToDays(s.wait));
      break;
    case Op::Check:
      // Only whether anything was removed is checked, not how many.
      EXPECT_EQ(reg.RemoveTimedOutRechner() > 0, s.result);
      break;
  }
}

struct Scenario {
  const char* title;
  std::vector<Step> steps;
  std::string expected;
};

// Short names for the module and version used in most scenarios; the expected strings show them as
// 1/14.
const uint8_t M = cmlGrundriss, V = cmv2024;

// Names that would break the workstation list, and the longest name taken.
const std::string kForged = "EVIL\r\nFILESERVER@@4242";
// Built with an explicit length of 6 so the embedded NUL and the byte after it are kept; the
// constructor from a plain literal would stop at the NUL.
const std::string kNul = std::string("EVIL\0X", 6);
// kLongest is exactly at the name limit and must be taken; kTooLong is one byte over and must be
// refused.
const std::string kLongest(RechnerNameMaxBytes, 'N');
const std::string kTooLong(RechnerNameMaxBytes + 1, 'N');

// Each scenario runs on a fresh clock and register. Worked example of a take-over: A logs on twice
// (counter 2), 61 s pass with no keep-alive, so A's entry is stale; B's log-on rewrites that entry
// to B#2 and keeps counter 2, and B is not added to the workstations. Exactly 60 s of silence is
// not stale; 60 s and 1 ns is.
const Scenario kScenarios[] = {
    {"two log-ons count up, log-offs count down and delete",
     {Start("PC1", 1, M, V), Start("PC1", 1, M, V), ModulAb("PC1", 1, M, V)},
     "R[PC1#1] M[PC1#1:1/14x1]"},
    {"second log-off deletes the entry, the workstation stays",
     {Start("PC1", 1, M, V), Start("PC1", 1, M, V), ModulAb("PC1", 1, M, V),
      ModulAb("PC1", 1, M, V), ModulAb("PC1", 1, M, V, false)},
     "R[PC1#1] M[]"},
    // a take-over does not register the new workstation: its client has logged it on already
    {"a stale entry changes hands and keeps its counter",
     {Start("A", 1, M, V), Start("A", 1, M, V), Wait(61s), Start("B", 2, M, V)},
     "R[A#1] M[B#2:1/14x2]"},
    {"of two stale entries the later one is taken over",
     {Start("A", 1, M, V), Start("B", 2, M, V), Wait(61s), Start("C", 3, M, V)},
     "R[A#1 B#2] M[A#1:1/14x1 C#3:1/14x1]"},
    {"a caller whose own entry is stale takes over the last stale one",
     {Start("A", 1, M, V), Start("A", 1, M, V), Start("X", 9, M, V), Wait(61s),
      Start("A", 1, M, V)},
     "R[A#1 X#9] M[A#1:1/14x2 A#1:1/14x1]"},
    {"exactly one minute is not stale",
     {Start("A", 1, M, V), Wait(60s), Start("B", 2, M, V)},
     "R[A#1 B#2] M[A#1:1/14x1 B#2:1/14x1]"},
    {"one minute and a nanosecond is stale",
     {Start("A", 1, M, V), Wait(60s + 1ns), Start("B", 2, M, V)},
     "R[A#1] M[B#2:1/14x1]"},
    {"a keep-alive refreshes the entry, so it is not taken over",
     {Start("A", 1, M, V), Wait(50s), KeepAlive("A", 1, M, V), Wait(50s), Start("B", 2, M, V)},
     "R[A#1 B#2] M[A#1:1/14x1 B#2:1/14x1]"},
    {"a keep-alive for an unknown entry creates nothing",
     {KeepAlive("A", 1, M, V, false), Rechner("A", 1), KeepAlive("A", 1, M, V, false),
      KeepAlive("A", 1, M, V + 1, false)},
     "R[A#1] M[]"},
    {"a module log-on registers its workstation",
     {Start("NEU", 7, M, V)},
     "R[NEU#7] M[NEU#7:1/14x1]"},
    {"PC1 and pc1 are one workstation but two entries",
     {Rechner("PC1", 1), Rechner("pc1", 1), Start("PC1", 1, M, V), Start("pc1", 1, M, V),
      ModulAb("PC1", 1, M, V), ModulAb("PC1", 1, M, V, false)},
     "R[PC1#1] M[pc1#1:1/14x1]"},
    {"the same name with another handle is another workstation",
     {Rechner("PC1", 1), Rechner("PC1", 2), RechnerAb("pc1", 2)},
     "R[PC1#1] M[]"},
    {"log-off of a workstation takes all its entries, whatever the counter",
     {Start("A", 1, M, V), Start("A", 1, M, V), Start("A", 1, M + 1, V), Start("a", 1, M, V),
      Start("B", 2, M, V), RechnerAb("A", 1), RechnerAb("A", 1, false)},
     "R[B#2] M[a#1:1/14x1 B#2:1/14x1]"},
    {"the time-out check removes stale workstations without entries only",
     {Rechner("LEER", 1), Start("MIT", 2, M, V), Rechner("FRISCH", 3), Wait(30s),
      Rechner("FRISCH", 3), Wait(31s), Check(true), Check(false)},
     "R[MIT#2 FRISCH#3] M[MIT#2:1/14x1]"},
    {"a stale entry keeps its workstation until it logs off",
     {Start("MIT", 2, M, V), Wait(10min), Check(false), RechnerAb("MIT", 2)},
     "R[] M[]"},
    {"the time-out check matches entries by the exact name",
     {Rechner("PC1", 1), Start("pc1", 1, M, V), Wait(2min), Check(true)},
     "R[] M[pc1#1:1/14x1]"},
    {"clock steps neither expire nor revive entries",
     {Start("A", 1, M, V), StepWall(2h), Start("B", 2, M, V), StepWall(-5h), Wait(61s),
      Start("C", 3, M, V)},
     "R[A#1 B#2] M[A#1:1/14x1 C#3:1/14x1]"},
    {"the catalogue rejects invalid numbers and empty names",
     {Start("A", 1, 0, V, false), Start("A", 1, 53, V, false), Start("A", 1, M, 0, false),
      Start("A", 1, M, 16, false), Start("", 1, M, V, false), KeepAlive("", 1, M, V, false)},
     "R[] M[]"},
    {"valid bounds are accepted",
     {Start("A", 1, 1, 1), Start("A", 1, 52, 15)},
     "R[A#1] M[A#1:1/1x1 A#1:52/15x1]"},
    {"log-off of an unknown workstation changes nothing",
     {Rechner("A", 1), RechnerAb("B", 1, false), RechnerAb("A", 2, false)},
     "R[A#1] M[]"},
    {"a line break, a NUL, \"@@\", a final \"@\" or more than 255 bytes: no log-on enters the "
     "name",
     {Rechner(kForged, 1, false), Rechner("A\nB", 1, false), Rechner("A\rB", 1, false),
      Rechner(kNul, 1, false), Rechner(kTooLong, 1, false), Rechner("FILESERVER@@4242", 1, false),
      Rechner("PC@", 1, false), Start(kForged, 1, M, V, false), Start("A\nB", 1, M, V, false),
      Start("A\rB", 1, M, V, false), Start(kNul, 1, M, V, false), Start(kTooLong, 1, M, V, false),
      Start("@@", 1, M, V, false), Start("@", 1, M, V, false)},
     "R[] M[]"},
    {"keep-alive and log-off of such a name find nothing",
     {Start("A", 1, M, V), KeepAlive(kForged, 1, M, V, false), ModulAb(kNul, 1, M, V, false),
      RechnerAb(kTooLong, 1, false)},
     "R[A#1] M[A#1:1/14x1]"},
    {"a stale entry never changes hands to such a name",
     {Start("A", 1, M, V), Wait(61s), Start(kForged, 2, M, V, false),
      Start(kTooLong, 2, M, V, false)},
     "R[A#1] M[A#1:1/14x1]"},
    {"255 bytes and a single \"@\" that is not the last byte are taken",
     {Rechner(kLongest, 1), Start(kLongest, 1, M, V), Rechner("user@PC", 7), Start("@PC", 8, M, V)},
     "R[" + kLongest + "#1 user@PC#7 @PC#8] M[" + kLongest + "#1:1/14x1 @PC#8:1/14x1]"},
};

}  // namespace

TEST(RechnerModulContainer, Scenarios) {
  for (const Scenario& sc : kScenarios) {
    // The trace names the scenario in every failure reported inside it.
    SCOPED_TRACE(sc.title);
    // A fresh clock per scenario keeps time from carrying over between scenarios.
    TFakeClock clock;
    TRechnerModulContainer reg(clock);
    for (size_t i = 0; i < sc.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      RunStep(reg, clock, sc.steps[i]);
    }
    EXPECT_EQ(Render(reg), sc.expected);
  }
}

// Two names are one workstation only when they are case variants of each other; a name that is
// not valid UTF-8 compares byte for byte. Running entries always go by the exact name, so the
// log-off of the second name removes only its own entry, and the first workstation too when the
// two are one.
TEST(RechnerModulContainer, WorkstationNamesAreOneOnlyWhenTheyAreCaseVariants) {
  struct Case {
    std::string first, second;
    bool one;
  };
  const Case cases[] = {
      {"PC1", "pc1", true},
      {"PC1", "PC2", false},
      {"BÜRO", "büro", true},
      {"B\xfcro", "B\xe4ro", false},  // Latin-1 bytes: both would decode to U+FFFD
      {"B\xfcro", "B\xdcro", false},  // Latin-1 case variants are still only bytes
      {"B\xfcro", "b\xfcRO", true},
      {"Büro\xff", "bÜRO\xff", true},
      {"Büro\xff", "Büro\xfe", false},
      {"Büro", "B\xfcro", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    TFakeClock clock;
    TRechnerModulContainer reg(clock);
    // ASSERT, since the counts below mean nothing if either log-on was refused.
    ASSERT_TRUE(reg.CanStartModul(c.first, 1, M, V, true));
    ASSERT_TRUE(reg.CanStartModul(c.second, 1, M, V, true));
    EXPECT_EQ(reg.Rechner().size(), c.one ? 1u : 2u);
    EXPECT_EQ(reg.LaufendeModule().size(), 2u) << "entries go by the exact name";
    // The log-off of the second name removes its own entry by exact name and the workstation it
    // matches; when both names are one workstation, that is the first one's.
    EXPECT_TRUE(reg.MeldeRechnerAb(c.second, 1));
    // The first name's entry always survives. Example: "PC1"/"pc1" render as "R[]
    // M[PC1#1:1/14x1]"; "PC1"/"PC2" as "R[PC1#1] M[PC1#1:1/14x1]".
    const std::string entry = " M[" + c.first + "#1:1/14x1]";
    EXPECT_EQ(Render(reg), (c.one ? "R[]" : "R[" + c.first + "#1]") + entry);
  }
}

// With caps of 2 workstations and 3 running entries: a log-on that would go beyond is refused;
// refreshing, counting up and taking over still work at the cap. The first refusal of a spell
// says in the log that the register is full.
TEST(RechnerModulContainer, ALogOnBeyondTheCapsIsRefused) {
  const std::string rechnerFull =
      "TRechnerModulContainer.AddRechner: Register voll (Rechner: 2), weitere Anmeldungen "
      "werden abgewiesen";
  const std::string modulFull =
      "TRechnerModulContainer.DoStartAndRegister: Register voll (laufende Module: 3), weitere "
      "Anmeldungen werden abgewiesen";
  struct Case {
    Step step;
    std::vector<std::string> reports;
  };
  // Trace with caps 2 and 3: A and B fill the workstations, so C is refused and reported, D
  // refused silently. A, A with M+1 and B fill the entries, so B with M+2 is refused and reported.
  // Freeing A's M+1 entry still leaves C without a workstation slot. After 61 s C takes over B's
  // stale entry, the later of the two, keeping its counter 2. Once B logs off, C gets a slot and
  // the register is full again, so D's refusal opens a new spell with a new report.
  const Case cases[] = {
      {Rechner("A", 1), {}},
      {Rechner("B", 2), {}},
      {Rechner("C", 3, false), {rechnerFull}},
      {Rechner("D", 4, false), {}},  // the same spell
      {Rechner("a", 1), {}},         // a refresh needs no room
      {Start("A", 1, M, V), {}},
      {Start("A", 1, M + 1, V), {}},
      {Start("B", 2, M, V), {}},
      {Start("B", 2, M + 2, V, false), {modulFull}},
      {Start("B", 2, M, V), {}},  // counts up
      {Start("C", 3, M + 2, V, false), {}},
      {ModulAb("A", 1, M + 1, V), {}},
      {Start("C", 3, M + 2, V, false), {}},  // room for the entry, none for the workstation
      {Wait(61s), {}},
      {Start("C", 3, M, V), {}},  // takes over B's stale entry
      {RechnerAb("B", 2), {}},
      {Rechner("C", 3), {}},
      {Rechner("D", 4, false), {rechnerFull}},  // a new spell
  };
  TFakeClock clock;
  // The time-out is passed explicitly so the caps, the third argument, can be set to 2
  // workstations and 3 entries.
  TRechnerModulContainer reg(clock, RechnerTimeOut, {2, 3});
  // Clears reports left by earlier tests so only this test's steps are compared.
  ClearCapturedReports();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    RunStep(reg, clock, cases[i].step);
    // Compared after every step, so a report on the wrong step, or a second report within a spell,
    // fails here.
    EXPECT_EQ(CapturedTexts(), cases[i].reports);
    ClearCapturedReports();
  }
  EXPECT_EQ(Render(reg), "R[A#1 C#3] M[A#1:1/14x1 C#3:1/14x2]");
}

// The caps against the real encoder: the replies of a register full of the longest names and
// handles are exactly as long as reckoned, so they fit (and one line more would not, as the
// static_asserts beside the caps say).
TEST(RechnerModulContainer, EveryReplyOfAFullRegisterFitsTheReplyCap) {
  // Builds n list lines with the longest allowed name and INT64_MIN as handle, whose decimal form
  // with its minus sign is the longest an int64 can print.
  auto longestLines = [](std::size_t n) {
    const std::string name(RechnerNameMaxBytes, 'N');
    std::string lines;
    lines.reserve(RechnerListMaxBytes(n));
    for (std::size_t i = 0; i < n; ++i)
      AppendRechnerListLine(lines, name, INT64_MIN);
    return lines;
  };
  // A full workstation list, encoded, must be exactly the size the cap constants reckon.
  const std::size_t rechner =
      EncodeReplyPayload(TGetListeRechnerReply{longestLines(RechnerCap)}).size();
  EXPECT_EQ(rechner, ListeRechnerReplyMaxBytes(RechnerCap));
  // A module reply for a full register: the user lines plus 8 bytes per entry, the size of one
  // double per entry as the times in the DataFromModul test are.
  const std::size_t modul =
      EncodeReplyPayload(TGetDataFromModulReply{0, static_cast<int32_t>(LaufendeModuleCap), 0,
                                                longestLines(LaufendeModuleCap),
                                                std::string(8 * LaufendeModuleCap, '\x7f')})
          .size();
  EXPECT_EQ(modul, DataFromModulReplyMaxBytes(LaufendeModuleCap));
  // Running-module records for a full register, RunningModulRecordSize bytes each.
  const std::size_t records =
      EncodeReplyPayload(TGetDataFromRechnerReply{
                             1, 1, std::string(RunningModulRecordSize * LaufendeModuleCap, '\x7f')})
          .size();
  EXPECT_EQ(records, DataFromRechnerReplyMaxBytes(LaufendeModuleCap));

  // The default caps of a register must equal the constants the sizes above were checked with.
  const TRegisterCaps caps;
  EXPECT_EQ(caps.Rechner, RechnerCap);
  EXPECT_EQ(caps.LaufendeModule, LaufendeModuleCap);
  EXPECT_EQ(caps.NameBytes, RechnerNameMaxBytes);
}

TEST(RechnerModulContainer, TimesOfLogOnTakeOverAndPing) {
  // The fake clock starts at 46000.0, a wall time in days, so times can be checked as exact day
  // fractions.
  TFakeClock clock(46000.0);
  TRechnerModulContainer reg(clock);
  ASSERT_TRUE(reg.CanStartModul("A", 1, M, V, true));
  ASSERT_EQ(reg.LaufendeModule().size(), 1u);
  ASSERT_EQ(reg.Rechner().size(), 1u);
  const TItemLaufendesModul& entry = reg.LaufendeModule()[0];
  const TRechnerItem& ws = reg.Rechner()[0];
  EXPECT_DOUBLE_EQ(entry.dtAnmeldeZeit, 46000.0);
  EXPECT_DOUBLE_EQ(ws.dtAnmeldeZeit, 46000.0);
  EXPECT_DOUBLE_EQ(ws.dtPingZeit, 46000.0);

  // 30 s is 30/86400 of a day; the refresh moves only the ping time.
  clock.Advance(30s);
  reg.AddRechner("a", 1);  // a ping refreshes, the log-on time stays
  EXPECT_DOUBLE_EQ(ws.dtAnmeldeZeit, 46000.0);
  EXPECT_DOUBLE_EQ(ws.dtPingZeit, 46000.0 + 30 / 86400.0);

  // The entry's own ping still stands at 46000.0, as the workstation refresh did not touch it, so
  // after another 61 s it is stale and B takes it over at 46000 + 91/86400.
  clock.Advance(61s);
  ASSERT_TRUE(reg.CanStartModul("B", 2, M, V, true));
  // The reference still names the same slot: a take-over rewrites the entry in place and adds no
  // workstation.
  EXPECT_EQ(entry.FRechnerName, "B");
  EXPECT_DOUBLE_EQ(entry.dtAnmeldeZeit, 46000.0 + 91 / 86400.0);
  EXPECT_DOUBLE_EQ(entry.dtPingZeit, entry.dtAnmeldeZeit);
}

TEST(RechnerModulContainer, ListsAndRecords) {
  TFakeClock clock(46000.0);
  TRechnerModulContainer reg(clock);
  // Pre-filled to show the output is replaced, not appended to, even when the register is empty.
  std::string list = "alt";
  EXPECT_TRUE(reg.GetListeRechner(list));
  EXPECT_EQ(list, "");

  reg.AddRechner("PC1", 1);
  reg.AddRechner("Büro", -5);
  reg.AddRechner("PC3", 4294967295LL);
  EXPECT_TRUE(reg.GetListeRechner(list));
  // Lines are name@@handle joined by CRLF with none after the last; the handle 4294967295 is
  // printed as a 64-bit number.
  EXPECT_EQ(list, "PC1@@1\r\nBüro@@-5\r\nPC3@@4294967295");

  reg.CanStartModul("PC1", 1, cmlDach, cmv2011, true);
  clock.Advance(45s);
  reg.CanStartModul("PC1", 1, cmlAdmin, cmv2025, true);
  reg.CanStartModul("pc1", 1, cmlAdmin, cmv2025, true);  // another name: not PC1's
  clock.Advance(20s);

  std::string records;
  EXPECT_TRUE(reg.GetListeModuleByRechnerName("PC1", 1, records));
  // Two records of 18 bytes for PC1's two entries; pc1's entry has another name and is left out.
  ASSERT_EQ(records.size(), 36u);
  struct Expect {
    uint8_t modul, version;
    double logOn, remaining;
  };
  const Expect expected[] = {{cmlDach, cmv2011, 46000.0, 0.0},
                             {cmlAdmin, cmv2025, 46000.0 + 45 / 86400.0, 40 / 86400.0}};
  // Record layout as read here: byte 0 the module, bytes 1 to 8 the log-on time, bytes 9 to 16 the
  // remaining time-out, byte 17 the version; memcpy avoids unaligned double reads.
  for (int i = 0; i < 2; ++i) {
    const char* r = records.data() + 18 * i;
    double logOn, remaining;
    std::memcpy(&logOn, r + 1, 8);
    std::memcpy(&remaining, r + 9, 8);
    EXPECT_EQ(static_cast<uint8_t>(r[0]), expected[i].modul);
    EXPECT_EQ(static_cast<uint8_t>(r[17]), expected[i].version);
    EXPECT_DOUBLE_EQ(logOn, expected[i].logOn);
    // The first entry has been silent 65 s, so 0 remains; the second was logged on 45 s in and
    // silent 20 s, so 40 s remain.
    EXPECT_NEAR(remaining, expected[i].remaining, 1e-12);
  }
  // An unknown workstation is not an error: true with no records.
  EXPECT_TRUE(reg.GetListeModuleByRechnerName("nobody", 1, records));
  EXPECT_EQ(records, "");
}

TEST(RechnerModulContainer, DataFromModul) {
  TFakeClock clock(46000.0);
  TRechnerModulContainer reg(clock);
  reg.CanStartModul("A", 1, cmlDach, cmv2020, true);
  clock.Advance(1s);
  reg.CanStartModul("B", 2, cmlDach, cmv2020, true);
  reg.CanStartModul("B", 2, cmlDach, cmv2021, true);

  int32_t count = -1;
  std::string ws = "x", times = "y";
  // The module is looked up by its name; B's entry with version 2021 is not counted for 2020.
  EXPECT_TRUE(reg.GetDataFromModul("DACH", cmv2020, count, ws, times));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ws, "A@@1\r\nB@@2");
  // One double of log-on time per user, in list order: A at 46000, B one second later.
  ASSERT_EQ(times.size(), 16u);
  double t0, t1;
  std::memcpy(&t0, times.data(), 8);
  std::memcpy(&t1, times.data() + 8, 8);
  EXPECT_DOUBLE_EQ(t0, 46000.0);
  EXPECT_DOUBLE_EQ(t1, 46000.0 + 1 / 86400.0);

  struct Case {
    const char* name;
    uint8_t version;
    bool result;
  };
  // Every case must clear the outputs and set count to 0. Only a known module and version with no
  // users gives true; an unknown, empty or lower-case name, version 16 or "(leer)" give false.
  const Case empty[] = {{"UNBEKANNT", cmv2020, false}, {"", cmv2020, false},
                        {"dach", cmv2020, false},      {"DACH", 16, false},
                        {"DACH", cmv2011, true},       {"(leer)", cmv2020, false}};
  for (const Case& c : empty) {
    count = -1;
    ws = "x";
    times = "y";
    EXPECT_EQ(reg.GetDataFromModul(c.name, c.version, count, ws, times), c.result) << c.name;
    EXPECT_EQ(count, 0) << c.name;
    EXPECT_EQ(ws, "") << c.name;
    EXPECT_EQ(times, "") << c.name;
  }
}

TEST(RechnerModulContainer, DataFromRechnerAndRemainingTimeOut) {
  TFakeClock clock(46000.0);
  TRechnerModulContainer reg(clock);
  TDateTime logOn = -1, timeOut = -1;
  std::string modules = "x";
  // An unknown workstation gives false and zeroes both times and the records.
  EXPECT_FALSE(reg.GetDataFromRechner("PC1", 1, logOn, timeOut, modules));
  EXPECT_EQ(logOn, 0.0);
  EXPECT_EQ(timeOut, 0.0);
  EXPECT_EQ(modules, "");

  reg.CanStartModul("PC1", 1, cmlDach, cmv2020, true);
  struct Case {
    std::chrono::nanoseconds advance;
    double remainingSeconds;
  };
  // The advances add up: after 0, 15, 60 and 660 s of silence 60, 45, 0 and 0 s remain, never
  // below zero.
  const Case cases[] = {{0s, 60}, {15s, 45}, {45s, 0}, {10min, 0}};
  for (const Case& c : cases) {
    clock.Advance(c.advance);
    EXPECT_TRUE(reg.GetDataFromRechner("PC1", 1, logOn, timeOut, modules));
    EXPECT_DOUBLE_EQ(logOn, 46000.0);
    EXPECT_NEAR(timeOut, c.remainingSeconds / 86400.0, 1e-12);
    EXPECT_LE(timeOut, OneMinute);
    // One 18-byte record for the single entry.
    EXPECT_EQ(modules.size(), 18u);
  }
  // the workstation is found without regard to case, its entries only by the exact name
  EXPECT_TRUE(reg.GetDataFromRechner("pc1", 1, logOn, timeOut, modules));
  EXPECT_DOUBLE_EQ(logOn, 46000.0);
  EXPECT_EQ(modules, "");
  // a wall clock step back does not stretch the time-out past one minute
  reg.AddRechner("PC1", 1);
  clock.StepWall(-1.0);
  EXPECT_TRUE(reg.GetDataFromRechner("PC1", 1, logOn, timeOut, modules));
  // The remaining time-out stays at one minute, so it is not taken from the wall clock.
  EXPECT_NEAR(timeOut, OneMinute, 1e-12);
}

// Silent for exactly the time-out is not stale; one tick more is. The time-out check, the
// remaining time-out of a workstation and of a running entry, and the take-over of an entry all
// stand on that one boundary, so each is looked at on both sides of it.
TEST(RechnerModulContainer, StaleOnlyWhenSilentForMoreThanTheTimeOut) {
  struct Case {
    std::chrono::nanoseconds silent;
    std::chrono::nanoseconds remaining;
    bool stale;
  };
  const Case cases[] = {
      {0s, 60s, false}, {60s - 1ns, 1ns, false}, {60s, 0ns, false}, {60s + 1ns, 0ns, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("silent for " + std::to_string(c.silent.count()) + " ns");
    TFakeClock clock;
    TRechnerModulContainer reg(clock);  // with the register's own time-out
    // STILL has no entries, so only it can be removed by the check; A's workstation is kept by its
    // entry.
    reg.AddRechner("STILL", 1);
    reg.CanStartModul("A", 2, M, V, true);
    clock.Advance(c.silent);

    TDateTime logOn = 0, timeOut = -1;
    std::string modules;
    EXPECT_TRUE(reg.GetDataFromRechner("STILL", 1, logOn, timeOut, modules));
    // Compared exactly, not within a tolerance, so the conversion to days must match
    // DurationToDays.
    EXPECT_EQ(timeOut, DurationToDays(c.remaining));
    EXPECT_TRUE(reg.GetDataFromRechner("A", 2, logOn, timeOut, modules));
    const auto records = DecodeRunningModulRecords(modules);
    ASSERT_TRUE(records);
    ASSERT_EQ(records.Value->size(), 1u);
    EXPECT_EQ(records.Value->at(0).dtTimeOut, DurationToDays(c.remaining));

    // Only when stale does the check remove STILL, and only then does B's log-on take over A's
    // entry instead of adding its own.
    EXPECT_EQ(reg.RemoveTimedOutRechner(), c.stale ? 1 : 0);
    EXPECT_TRUE(reg.CanStartModul("B", 3, M, V, true));
    EXPECT_EQ(Render(reg),
              c.stale ? "R[A#2] M[B#3:1/14x1]" : "R[STILL#1 A#2 B#3] M[A#2:1/14x1 B#3:1/14x1]");
  }
}

// Called from outside any guard of the service (as here, or by a tool), an operation is its own
// guard: a failure is reported once, under the innermost operation it left, and gives false (0).
TEST(RechnerModulContainer, AFailureIsReportedOnceUnderTheOperationItLeft) {
  using TFail = TFailingClock::TFail;
  // Outlives the cases, since one lambda writes to it by reference.
  std::string out;
  struct Case {
    const char* operation;
    TFail fail;
    std::function<int(TRechnerModulContainer&)> run;
  };
  // TFail chooses which clock reading throws: the wall time (Now) or the monotonic time. A new
  // workstation's log-on failing on Now is reported under DoStartAndRegister, the inner operation
  // it left, not CanStartModul.
  const Case cases[] = {
      {"AddRechner", TFail::Now, [](auto& reg) { return int(reg.AddRechner("NEU", 9)); }},
      {"CanStartModul", TFail::Monotonic,
       [](auto& reg) { return int(reg.CanStartModul("PC1", 1, M, V, true)); }},
      {"DoStartAndRegister", TFail::Now,
       [](auto& reg) { return int(reg.CanStartModul("NEU", 9, M, V, true)); }},
      {"GetListeModuleByRechnerName", TFail::Monotonic,
       [&](auto& reg) { return int(reg.GetListeModuleByRechnerName("PC1", 1, out)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    TFailingClock clock;
    TRechnerModulContainer reg(clock);
    // The register is set up before the failure is armed, and the setup's reports are cleared
    // next.
    ASSERT_TRUE(reg.CanStartModul("PC1", 1, M, V, true));
    ClearCapturedReports();
    clock.Fail(c.fail);
    EXPECT_EQ(c.run(reg), 0);
    // Exactly one report, with the operation's name and the clock's message.
    EXPECT_EQ(CapturedTexts(),
              std::vector<std::string>{std::string("TRechnerModulContainer.") + c.operation + ": " +
                                       TFailingClock::Message});
  }
  // Leaves no captured reports behind for later tests.
  ClearCapturedReports();
}

// The workstation data and the time-out check are the service's routines: a failure reaches
// their caller unreported (the service names it), and the check removes nothing then.
TEST(RechnerModulContainer, TheServicesRoutinesLeaveAFailureToTheirCaller) {
  TFailingClock clock;
  TRechnerModulContainer reg(clock);
  ASSERT_TRUE(reg.AddRechner("PC1", 1));
  // 61 s make PC1 stale, so a working check would remove it.
  clock.Advance(61s);
  ClearCapturedReports();
  clock.Fail(TFailingClock::TFail::Monotonic);
  TDateTime logOn = 0, timeOut = 0;
  std::string modules;
  EXPECT_THROW(reg.GetDataFromRechner("PC1", 1, logOn, timeOut, modules), std::runtime_error);
  EXPECT_THROW(reg.RemoveTimedOutRechner(), std::runtime_error);
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{});
  clock.Fail(TFailingClock::TFail::None);
  // After the failure is cleared the register is unchanged and the same check removes PC1.
  EXPECT_EQ(Render(reg), "R[PC1#1] M[]") << "the failed check removed nothing";
  EXPECT_EQ(reg.RemoveTimedOutRechner(), 1);
}

namespace {

// The register as the plain linear searches over its two lists give it, with no index: what the
// indexed register must answer, step for step.
class TLinearRegister {
 public:
  // Holds the clock by reference: the clock must outlive the reference register.
  explicit TLinearRegister(const TFakeClock& Clock) : FClock(Clock) {}

  // Refreshes a case-insensitive match or appends; it has no caps and no name checks, so it always
  // gives true.
  bool Add(const std::string& N, int64_t H) {
    if (auto* r = FindRechner(N, H)) {
      r->ping = Now();
      return true;
    }
    FRechner.push_back({N, H, Now()});
    return true;
  }
  // The workstation is found without regard to case, but its entries are erased only by the
  // caller's exact name and handle.
  bool RechnerAb(const std::string& N, int64_t H) {
    auto* r = FindRechner(N, H);
    if (!r) return false;
    std::erase_if(FEntries, [&](const TEntry& e) { return e.name == N && e.handle == H; });
    FRechner.erase(FRechner.begin() + (r - FRechner.data()));
    return true;
  }
  // Among entries of this module and version, stale ends on the last stale one and own on the
  // first exact match. A stale entry is taken over even when the caller has its own; a take-over
  // keeps the counter and registers no workstation, while a new entry registers its workstation if
  // none matches.
  bool Start(const std::string& N, int64_t H, uint8_t Mo, uint8_t Ve) {
    TEntry* stale = nullptr;
    TEntry* own = nullptr;
    for (TEntry& e : FEntries) {
      if (e.modul != Mo || e.version != Ve) continue;
      if (Stale(e.ping)) stale = &e;
      if (!own && e.name == N && e.handle == H) own = &e;
    }
    if (stale) {
      stale->name = N;
      stale->handle = H;
      stale->ping = Now();
    } else if (own) {
      ++own->count;
    } else {
      FEntries.push_back({N, H, Mo, Ve, 1, Now()});
      if (!FindRechner(N, H)) FRechner.push_back({N, H, Now()});
    }
    return true;
  }
  // Refreshes only the first exact match; it never creates an entry.
  bool KeepAlive(const std::string& N, int64_t H, uint8_t Mo, uint8_t Ve) {
    for (TEntry& e : FEntries)
      if (e.name == N && e.handle == H && e.modul == Mo && e.version == Ve) {
        e.ping = Now();
        return true;
      }
    return false;
  }
  // Counts down the first exact match and erases it at zero.
  bool ModulAb(const std::string& N, int64_t H, uint8_t Mo, uint8_t Ve) {
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
      if (it->name == N && it->handle == H && it->modul == Mo && it->version == Ve) {
        if (--it->count <= 0) FEntries.erase(it);
        return true;
      }
    return false;
  }
  // Removes stale workstations that have no entry of the exact name and handle; gives how many
  // went.
  int Check() {
    const auto before = FRechner.size();
    std::erase_if(FRechner, [&](const TRechner& r) {
      return Stale(r.ping) && std::none_of(FEntries.begin(), FEntries.end(), [&](const TEntry& e) {
               return e.name == r.name && e.handle == r.handle;
             });
    });
    return static_cast<int>(before - FRechner.size());
  }
  std::string Render() const {
    std::ostringstream s;
    s << "R[";
    const char* gap = "";
    for (const TRechner& r : FRechner) {
      s << gap << r.name << "#" << r.handle;
      gap = " ";
    }
    s << "] M[";
    gap = "";
    for (const TEntry& e : FEntries) {
      s << gap << e.name << "#" << e.handle << ":" << int(e.modul) << "/" << int(e.version) << "x"
        << e.count;
      gap = " ";
    }
    s << "]";
    return s.str();
  }
  // The modules of a workstation's entries and the lines of a module's users, in list order.
  std::string ModulesOf(const std::string& N, int64_t H) const {
    std::string out;
    for (const TEntry& e : FEntries)
      if (e.name == N && e.handle == H)
        out += std::to_string(e.modul) + "/" + std::to_string(e.version) + " ";
    return out;
  }
  std::string UsersOf(uint8_t Mo, uint8_t Ve) const {
    std::string lines;
    for (const TEntry& e : FEntries)
      if (e.modul == Mo && e.version == Ve) AppendRechnerListLine(lines, e.name, e.handle);
    return lines;
  }

 private:
  struct TRechner {
    std::string name;
    int64_t handle;
    std::chrono::nanoseconds ping;
  };
  struct TEntry {
    std::string name;
    int64_t handle;
    uint8_t modul, version;
    int count;
    std::chrono::nanoseconds ping;
  };
  std::chrono::nanoseconds Now() const { return FClock.Monotonic(); }
  // Strictly older than the time-out: a ping exactly RechnerTimeOut ago is not stale.
  bool Stale(std::chrono::nanoseconds Ping) const { return Ping < Now() - RechnerTimeOut; }
  TRechner* FindRechner(const std::string& N, int64_t H) {
    for (TRechner& r : FRechner)
      if (r.handle == H && SameTextNoCase(r.name, N)) return &r;
    return nullptr;
  }

  const TFakeClock& FClock;
  std::vector<TRechner> FRechner;
  std::vector<TEntry> FEntries;
};

}  // namespace

// Random log-ons, log-offs, take-overs, keep-alives and checks over a few names (case variants
// among them), handles, modules and versions: after every step the indexed register holds and
// answers what plain searches over its lists give.
TEST(RechnerModulContainer, TheIndexesAnswerAsSearchesOverTheListsWould) {
  // Case variants among the names, so the register's case-insensitive index is exercised.
  const std::string names[] = {"PC1", "pc1", "Pc1", "B", "b", "BÜRO", "büro", "X"};
  // Fixed seeds make every run draw the same steps, so a failure can be replayed.
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    TFakeClock clock;
    TRechnerModulContainer reg(clock);
    TLinearRegister ref(clock);
    for (int step = 0; step < 400; ++step) {
      const std::string& n = names[pick(8)];
      // Two handles, two modules and two versions keep collisions frequent, so take-overs, count
      // ups and refused keep-alives occur often.
      const int64_t h = 1 + pick(2);
      const auto m = static_cast<uint8_t>(M + pick(2));
      const auto v = static_cast<uint8_t>(V - pick(2));
      std::string what;
      // Start has two of the eight cases, so log-ons are drawn twice as often as the other steps.
      switch (pick(8)) {
        case 0:
          what = "Add";
          ASSERT_EQ(reg.AddRechner(n, h), ref.Add(n, h));
          break;
        case 1:
          what = "RechnerAb";
          ASSERT_EQ(reg.MeldeRechnerAb(n, h), ref.RechnerAb(n, h));
          break;
        case 2:
        case 3:
          what = "Start";
          ASSERT_EQ(reg.CanStartModul(n, h, m, v, true), ref.Start(n, h, m, v));
          break;
        case 4:
          what = "KeepAlive";
          ASSERT_EQ(reg.CanStartModul(n, h, m, v, false), ref.KeepAlive(n, h, m, v));
          break;
        case 5:
          what = "ModulAb";
          ASSERT_EQ(reg.MeldeModulAb(n, h, m, v), ref.ModulAb(n, h, m, v));
          break;
        case 6:
          what = "Check";
          ASSERT_EQ(reg.RemoveTimedOutRechner(), ref.Check());
          break;
        case 7:
          what = "Wait";
          // Waits of 5 to 44 s, so entries go stale after two or more waits and take-overs and
          // removals happen.
          clock.Advance(std::chrono::seconds(5 + pick(40)));
          break;
      }
      // ASSERT ends the seed at the first step where the two registers differ.
      ASSERT_EQ(Render(reg), ref.Render())
          << "step " << step << ": " << what << " " << n << "#" << h;
      std::string records;
      ASSERT_TRUE(reg.GetListeModuleByRechnerName(n, h, records));
      std::string modules;
      // The records are decoded back to module/version text in the same form ModulesOf builds.
      const auto decoded = DecodeRunningModulRecords(records);
      ASSERT_TRUE(decoded);
      for (const auto& r : *decoded.Value)
        modules += std::to_string(r.FModul) + "/" + std::to_string(r.FVersion) + " ";
      ASSERT_EQ(modules, ref.ModulesOf(n, h)) << "step " << step;
      int32_t count = 0;
      std::string users, times;
      // Asks by module number, the same m and v of this step, and compares the user lines with the
      // reference's.
      ASSERT_TRUE(reg.GetDataFromModul(m, v, count, users, times));
      ASSERT_EQ(users, ref.UsersOf(m, v)) << "step " << step;
    }
  }
}

// The lists' change counters move whenever a list could read differently, and only then.
TEST(RechnerModulContainer, TheListCountersMoveWithTheListsOnly) {
  TFakeClock clock;
  TRechnerModulContainer reg(clock);
  struct Case {
    const char* what;
    std::function<void()> step;
    bool rechner, modul;  // whether each counter moves
  };
  // The cases run in order on one register, each building on the last. At the take-over B's entry
  // has counter 1 again after counting up and down, so the entry's log-off erases it; after
  // another 61 s both A and B are stale with no entries and the check removes them.
  const Case cases[] = {
      {"a new workstation", [&] { reg.AddRechner("A", 1); }, true, false},
      {"its refresh", [&] { reg.AddRechner("a", 1); }, false, false},
      {"a module log-on of a new workstation", [&] { reg.CanStartModul("B", 2, M, V, true); }, true,
       true},
      {"counting up", [&] { reg.CanStartModul("B", 2, M, V, true); }, false, false},
      {"a keep-alive", [&] { reg.CanStartModul("B", 2, M, V, false); }, false, false},
      {"counting down", [&] { reg.MeldeModulAb("B", 2, M, V); }, false, false},
      {"a take-over",
       [&] {
         clock.Advance(61s);
         reg.CanStartModul("A", 1, M, V, true);
       },
       false, true},
      {"the entry's log-off", [&] { reg.MeldeModulAb("A", 1, M, V); }, false, true},
      {"a check that removes",
       [&] {
         clock.Advance(61s);
         reg.RemoveTimedOutRechner();
       },
       true, false},
      {"a check that removes nothing", [&] { reg.RemoveTimedOutRechner(); }, false, false},
      {"a workstation's log-off with its entries",
       [&] {
         reg.CanStartModul("C", 3, M, V, true);
         reg.AddRechner("D", 4);
         // Counters are read after C and D are added so the log-off alone must move both.
         const auto r = reg.RechnerListGeneration();
         const auto m = reg.ModulListGeneration();
         reg.MeldeRechnerAb("C", 3);
         EXPECT_GT(reg.RechnerListGeneration(), r);
         EXPECT_GT(reg.ModulListGeneration(), m);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t rechner = reg.RechnerListGeneration();
    const uint64_t modul = reg.ModulListGeneration();
    c.step();
    // Only whether a counter changed is compared, not by how much.
    EXPECT_EQ(reg.RechnerListGeneration() != rechner, c.rechner);
    EXPECT_EQ(reg.ModulListGeneration() != modul, c.modul);
  }
}
