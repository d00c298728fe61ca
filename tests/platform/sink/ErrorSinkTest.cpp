/*
 * Checks the reporting guards RunReported, RunCrashReported and RunNamed, together with
 * TReportScope, by reading what the capture sink recorded and what each guard returned. When the
 * guarded callable throws a std::exception, the guard records "name: message" and returns the
 * neutral result: 0, false or an empty string. A TReportScope that is still alive when the
 * exception leaves it puts its own name on the report instead of the guard's. Reports pile up in a
 * shared capture store, so the fixture empties it around every test and some loops empty it per
 * case.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ios>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/sink/ErrorSink.h"
#include "tests/support/CaptureSink.h"

namespace {

class ErrorSink : public ::testing::Test {
 protected:
  // Emptied before and after each test, so reports from one test never reach another's
  // expectations.
  void SetUp() override { ClearCapturedReports(); }
  void TearDown() override { ClearCapturedReports(); }
};

// Declared to return int so that a call fits as one branch of a conditional next to an int value;
// it never returns.
int Throws(const char* Message) {
  throw std::runtime_error(Message);
}

// A routine that names itself and leaves the catching to its caller's guard.
int Inner(bool Fail) {
  // While this scope is alive, an exception leaving Inner is reported under TInner.Work rather
  // than under the guard's name.
  TReportScope scope("TInner.Work");
  return Fail ? Throws("innen kaputt") : 7;
}

int Outer(bool InnerFails, bool OuterFails) {
  // If Inner throws, its own scope is the innermost one the exception left, so the report reads
  // TInner.Work and not TOuter.Work.
  TReportScope scope("TOuter.Work");
  const int v = Inner(InnerFails);
  return OuterFails ? Throws("außen kaputt") : v;
}

}  // namespace

TEST_F(ErrorSink, GuardReportsUnderItsNameAndGivesTheNeutralResult) {
  // On success the callable's value passes through and nothing is recorded.
  EXPECT_EQ(RunReported("TjuxA.GotPing", [] { return 5; }), 5);
  EXPECT_TRUE(CapturedTexts().empty());

  // A thrown std::runtime_error gives 0 and the report "TjuxA.GotPing: kaputt".
  EXPECT_EQ(RunReported("TjuxA.GotPing", [] { return Throws("kaputt"); }), 0);
  // The neutral result follows the return type: false for bool, and an empty string for
  // std::string on the next line.
  EXPECT_FALSE(RunReported("TjuxA.clear", []() -> bool { throw std::logic_error("leer"); }));
  EXPECT_EQ(RunReported("X.Text", []() -> std::string { throw std::runtime_error("weg"); }), "");
  // One report per failure, in call order, each as the guard's name, a colon, a space and what().
  EXPECT_EQ(CapturedTexts(), (std::vector<std::string>{"TjuxA.GotPing: kaputt", "TjuxA.clear: leer",
                                                       "X.Text: weg"}));
}

TEST_F(ErrorSink, OtherRaisedObjectsPassOnUnlessTheGuardIsOutermost) {
  // An object that is not a std::exception passes through a guard that is not the outermost one,
  // and nothing is recorded.
  EXPECT_THROW(RunReported("TInner.Work", []() -> int { throw 42; }), int);
  EXPECT_TRUE(CapturedReports().empty());

  // The third argument makes the guard outermost, so it also catches the thrown int and returns 0.
  EXPECT_EQ(RunReported(
                "TSocketServerJUX.Start", []() -> int { throw 42; }, true),
            0);
  const auto reports = CapturedReports();
  ASSERT_EQ(reports.size(), 1u);
  // With no exception message to give, the text ends right after the name and ": ".
  EXPECT_EQ(reports[0].Text, "TSocketServerJUX.Start: ");
  EXPECT_TRUE(reports[0].ViaReportException);
  // Routed through ReportException, but with no exception object attached.
  EXPECT_FALSE(reports[0].WithException);
}

// The crash reporter's guard: the same names and neutral results, but through ReportException.
TEST_F(ErrorSink, CrashReportedGuardGoesThroughReportException) {
  EXPECT_EQ(RunCrashReported("TReportPanel.Get_Line", [] { return 5; }), 5);
  EXPECT_TRUE(CapturedReports().empty());

  // Two failures are recorded here. This one is reported under the guard's name, and the next one
  // under TInner.Work, because the scopes work under this guard as well.
  EXPECT_EQ(RunCrashReported("TReportPanel.Get_Line", [] { return Throws("kaputt"); }), 0);
  EXPECT_EQ(RunCrashReported("TGuard.Run", [] { return Outer(true, false); }), 0);
  // A thrown int still passes through, leaving exactly the two reports above.
  EXPECT_THROW(RunCrashReported("TInner.Work", []() -> int { throw 42; }), int);
  const auto reports = CapturedReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].Text, "TReportPanel.Get_Line: kaputt");
  EXPECT_EQ(reports[1].Text, "TInner.Work: innen kaputt");
  for (const TCapturedReport& r : reports) {
    EXPECT_TRUE(r.ViaReportException) << r.Text;
    // Unlike the outermost guard's catch of an int, these reports carry the exception itself.
    EXPECT_TRUE(r.WithException) << r.Text;
  }
}

TEST_F(ErrorSink, ScopesNameTheInnermostRoutineTheExceptionLeft) {
  struct Case {
    const char* name;
    bool innerFails, outerFails;
    int result;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"no failure", false, false, 7, {}},
      {"inner routine fails", true, false, 0, {"TInner.Work: innen kaputt"}},
      {"outer routine fails after the inner one returned",
       false,
       true,
       0,
       {"TOuter.Work: außen kaputt"}},
  };
  for (const Case& c : cases) {
    // Cleared per case, because the fixture clears only once per test.
    ClearCapturedReports();
    EXPECT_EQ(RunReported("TGuard.Run", [&] { return Outer(c.innerFails, c.outerFails); }),
              c.result)
        << c.name;
    EXPECT_EQ(CapturedTexts(), c.reports) << c.name;
  }
}

TEST_F(ErrorSink, GuardNamesItselfWhenNoScopeWasLeft) {
  // A scope left normally names nothing; the failure after it is the guard's own.
  EXPECT_EQ(RunReported("TGuard.Run",
                        [] {
                          // Inner's scope is entered and left normally, so the later failure still
                          // belongs to the guard.
                          Inner(false);
                          return Throws("danach");
                        }),
            0);
  // A failure already reported by an inner guard does not name the next one.
  EXPECT_EQ(RunReported("TGuard.Run",
                        [] {
                          // The inner guard handles and reports this exception under TInner.Work.
                          // The outer guard's later failure therefore takes no name from that
                          // scope.
                          RunReported("TInnerGuard.Run", [] { return Inner(true); });
                          return Throws("später");
                        }),
            0);
  EXPECT_EQ(CapturedTexts(),
            (std::vector<std::string>{"TGuard.Run: danach", "TInner.Work: innen kaputt",
                                      "TGuard.Run: später"}));
}

TEST_F(ErrorSink, NamedRoutineIsItsOwnGuardWhereverItIsCalled) {
  // RunNamed acts as a guard under the routine's own name, so the failure never reaches an
  // enclosing guard.
  auto named = [](bool Fail) {
    return RunNamed("TRechnerModulContainer.AddRechner",
                    [Fail] { return Fail ? Throws("voll") : 1; });
  };
  // alone: reported once under its name, with the neutral result
  EXPECT_EQ(named(true), 0);
  EXPECT_EQ(named(false), 1);
  // below a guard, also inside a scope of its caller: the same, and the guarded work goes on
  bool after = false;
  // Inside a caller's scope, the named routine reports under its own name and returns 0, and the
  // caller goes on, so 0 + 10 gives 10.
  EXPECT_EQ(RunReported("TjuxA.MeldeRechnerAn",
                        [&] {
                          TReportScope scope("TjuxA.MeldeRechnerAn");
                          const int r = named(true);
                          after = true;
                          return r + 10;
                        }),
            10);
  // Reaching this line proves that the exception did not escape RunNamed.
  EXPECT_TRUE(after);
  // a failure of the caller after it is still the caller's
  EXPECT_EQ(RunReported("TGuard.Run",
                        [&] {
                          // This call reports under its own name. The following Throws then
                          // reports as TGuard.Run, not as TRechnerModulContainer.AddRechner.
                          named(true);
                          return Throws("danach");
                        }),
            0);
  // Three reports come from the three failing named calls: alone, under TjuxA.MeldeRechnerAn and
  // under TGuard.Run. The fourth is the guard's own.
  EXPECT_EQ(CapturedTexts(), (std::vector<std::string>{"TRechnerModulContainer.AddRechner: voll",
                                                       "TRechnerModulContainer.AddRechner: voll",
                                                       "TRechnerModulContainer.AddRechner: voll",
                                                       "TGuard.Run: danach"}));
}

// A system error reaches the user with the system's text as SystemErrorText gives it, through the
// guard as through ReportException (ExceptionMessage); other messages stay as they are.
TEST_F(ErrorSink, ASystemErrorReadsAsAUserReadsIt) {
  struct TCase {
    const char* What;
    std::function<void()> Throw;
    const char* Message;
  };
  // ENOENT and EACCES take the texts SystemErrorText gives. EISDIR keeps the system's wording, and
  // errors outside the system's categories, like io_errc::stream, are unchanged.
  const TCase cases[] = {
      {"a missing file",
       [] { throw std::system_error(ENOENT, std::generic_category(), "datei.txt"); },
       "datei.txt: Datei oder Ordner nicht gefunden"},
      {"in the system's category",
       [] { throw std::system_error(EACCES, std::system_category(), "ordner"); },
       "ordner: Keine Berechtigung"},
      {"from std::filesystem",
       [] {
         // filesystem_error's what() adds the "filesystem error: " prefix and the bracketed path,
         // and only the error text between them is replaced.
         throw std::filesystem::filesystem_error("cannot create directories", "/x/y",
                                                 std::error_code(ENOSPC, std::generic_category()));
       },
       "filesystem error: cannot create directories: Datenträger voll [/x/y]"},
      {"one the system names",
       [] { throw std::system_error(EISDIR, std::generic_category(), "log"); },
       "log: Is a directory"},
      {"not of the system", [] { throw std::system_error(std::io_errc::stream, "strom"); },
       "strom: iostream error"},
      {"no system error", [] { throw std::runtime_error("weg: No such file or directory"); },
       "weg: No such file or directory"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ClearCapturedReports();
    // Each case goes through both guards and must read the same way in both.
    RunReported("TDatei.Lies", c.Throw);
    RunCrashReported("TDatei.Lies", c.Throw);  // the sink's ReportException: ExceptionMessage
    const std::string text = std::string("TDatei.Lies: ") + c.Message;
    EXPECT_EQ(CapturedTexts(), (std::vector<std::string>{text, text}));
  }
}
