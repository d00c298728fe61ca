// The run-time binding against a stand-in library (FakeClientLibrary.cpp) that lacks GetPingBase:
// what each wrapper passes and turns back, the buffers with zero bytes, the callbacks, the one
// missing export, failures inside an export, unloading.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QLibrary>

#include <cstring>

#include "admin/binding/JUXClientLibrary.h"
#include "tests/admin/binding/BindingTestSupport.h"
#include "tests/support/CaptureSink.h"

namespace {

// The path the binding loads the fake library from; the unloading test asks the system loader
// whether exactly this path is still mapped.
const std::string kFakeFile = std::string(FAKE_CLIENT_DIR) + "/" + JUXClientLibraryFile;
// The same file under another name: Qt shares one load count per name, and the test's own
// handle must not take part in the binding's loading and unloading.
const std::string kControlFile = std::string(FAKE_CLIENT_DIR) + "/./" + JUXClientLibraryFile;

// Each test gets a fresh binding over the fake library's folder, plus a control handle used to
// reset and read the library's call record.
class BindingFakeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCapturedReports();
    // The control handle must load before anything else, or the reset and the call record are
    // unreachable; on failure the loader's error text is printed and the test stops.
    ASSERT_TRUE(FControl.load()) << FControl.errorString().toStdString();
    // Runs before the test touches the binding, so the call record that Calls() reads belongs to
    // this test.
    Control<void (*)()>("FakeJux_Reset")();
  }
  void TearDown() override {
    // Both handles are dropped, so no load of the fake library outlives the test; any box or
    // report still captured after that counts as a failure.
    Lib.FreeLibraryClientK();
    FControl.unload();
    EXPECT_TRUE(TDlgCapture::Take().empty()) << "boxes the test did not expect";
    EXPECT_TRUE(CapturedTexts().empty()) << "reports the test did not expect";
  }

  template <typename TFn>
  TFn Control(const char* Name) {
    // Resolves through the control handle, not the binding; a missing name records a failed
    // expectation and yields null.
    auto fn = reinterpret_cast<TFn>(FControl.resolve(Name));
    EXPECT_NE(fn, nullptr) << Name;
    return fn;
  }
  // The fake library's record of calls, one "Name(args);" entry per call, e.g.
  // "GetAdminVers;GetAdminVers;" after two version calls.
  std::string Calls() { return Control<const char* (*)()>("FakeJux_Calls")(); }

  TDlgCapture FDlgs;
  QLibrary FControl{QString::fromStdString(kControlFile)};
  // Pointed at the fake library's folder; the binding loads the library on its first wrapper call.
  TJUXClientLibrary Lib{JUXClientLibraryFile, FAKE_CLIENT_DIR};
};

class BindingFakeWrapper : public BindingFakeLibrary,
                           public ::testing::WithParamInterface<TWrapperCase> {};

TEST_P(BindingFakeWrapper, PassesItsArgumentsAndTurnsTheAnswerBack) {
  const TWrapperCase& c = GetParam();
  EXPECT_EQ(c.Call(Lib), c.Fake);
  EXPECT_EQ(Calls(), c.FakeCall);
  EXPECT_TRUE(Lib.Loaded());
}

INSTANTIATE_TEST_SUITE_P(Each, BindingFakeWrapper, ::testing::ValuesIn(WrapperCases()),
                         WrapperCaseName);

// Each of two rounds must show exactly one error box naming GetPingBase and carrying the loader's
// reason. GetAdminVers must still succeed without a box, so a missing export neither unloads the
// library nor is silenced after its first failure.
TEST_F(BindingFakeLibrary, OnlyTheMissingExportFailsEachTimeItIsCalled) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_FALSE(Lib.GetPingBase());
    const auto& shown = TDlgCapture::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Type, mtError);
    EXPECT_EQ(shown[0].Buttons, mbOK);
    const std::string head = ExportBoxHead("GetPingBase");
    EXPECT_EQ(shown[0].Text.substr(0, head.size()), head);
    EXPECT_GT(shown[0].Text.size(), head.size()) << "the loader's reason follows";
    // Takes the box so that the next round and TearDown see only new ones.
    TDlgCapture::Take();

    uint32_t v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    EXPECT_TRUE(Lib.GetAdminVers(v1, v2, v3, v4)) << "the library stays usable";
    EXPECT_TRUE(TDlgCapture::Shown().empty());
  }
  // GetPingBase never reached the library, so only the two version calls are recorded.
  EXPECT_EQ(Calls(), "GetAdminVers;GetAdminVers;");
}

TEST_F(BindingFakeLibrary, RunningModulRecordsKeepTheirZeroBytes) {
  double logOn = 0, timeOut = 0;
  std::string records;
  ASSERT_TRUE(Lib.GetDataFromRechner("WS1", 1, logOn, timeOut, records));
  std::string expected;
  // Expected bytes of three 18-byte records: a module byte 1 to 3, a double time 46000.5 + i, a
  // zero double and a final byte 14. The zero double puts eight zero bytes inside each record, so
  // a copy that stopped at a zero byte would fail the comparison.
  for (int i = 0; i < 3; ++i) {
    char r[18] = {};
    r[0] = static_cast<char>(i + 1);
    const double t = 46000.5 + i, zero = 0.0;
    std::memcpy(r + 1, &t, 8);
    std::memcpy(r + 9, &zero, 8);
    r[17] = 14;
    expected.append(r, sizeof r);
  }
  EXPECT_EQ(Hex(records), Hex(expected));
}

TEST_F(BindingFakeLibrary, EveryLogOnTimeSurvivesZeroBytes) {
  int32_t count = 0;
  std::string list, times;
  ASSERT_TRUE(Lib.GetDataFromModul("GRUNDRISS", 14, count, list, times));
  ASSERT_GE(times.size(), 16u);
  // The times are raw doubles and the first begins with a zero byte, so a wrapper copying only up
  // to a zero byte would return an empty string.
  ASSERT_EQ(times[0], '\0') << "the first time starts with a zero byte";
  double first = 0, second = 0;
  std::memcpy(&first, times.data(), 8);
  std::memcpy(&second, times.data() + 8, 8);
  EXPECT_EQ(first, 46000.5);
  EXPECT_EQ(second, 46001.75);
}

struct TProgressLog {
  std::vector<std::string> Calls;
};

TEST_F(BindingFakeLibrary, SearchReportsItsProgressToTheCallbackObjects) {
  TProgressLog log;
  const TStBarInit init{
      [](void* self, int32_t n, const char* mess, int32_t panel, uint8_t, double) {
        // Each callback receives the object stored beside it as its first argument; init records
        // the count, text and panel, and the other two arguments are ignored.
        static_cast<TProgressLog*>(self)->Calls.push_back("init " + std::to_string(n) + " " + mess +
                                                          " " + std::to_string(panel));
      },
      &log};
  const TStBarProgress progress{
      [](void* self, int32_t i, const char* mess, int32_t) {
        static_cast<TProgressLog*>(self)->Calls.push_back("step " + std::to_string(i) + " " + mess);
      },
      &log};
  const TStBarDone done{
      [](void* self) { static_cast<TProgressLog*>(self)->Calls.push_back("done"); }, &log};
  std::vector<std::string> hosts{"\\\\A", "-B"};
  Lib.SelectByDienst(hosts, init, progress, done);
  // The fake library drops "-B"; the progress log shows init with 2 hosts, one step per host in
  // order, then done.
  EXPECT_EQ(hosts, std::vector<std::string>{"\\\\A"});
  EXPECT_EQ(log.Calls,
            (std::vector<std::string>{"init 2 Suche 1", "step 1 \\\\A", "step 2 -B", "done"}));
}

struct TCallbackLog {
  std::vector<std::string> Calls;
};

TEST_F(BindingFakeLibrary, KeptCallbacksReachTheirObjects) {
  TCallbackLog report, start, stop;
  // The binding keeps these three function and object pairs; firing them later from the fake
  // library shows that each function reaches its own object, with the text, the error flag and a
  // non-null sender passed through.
  Lib.MeldeFuncsAn(
      {[](void* self, const char* text, uint8_t error) {
         static_cast<TCallbackLog*>(self)->Calls.push_back(std::string(text) + "/" +
                                                           std::to_string(error));
       },
       &report},
      {[](void* self, void* sender) {
         static_cast<TCallbackLog*>(self)->Calls.push_back(sender ? "start" : "start?");
       },
       &start},
      {[](void* self, void* sender) {
         static_cast<TCallbackLog*>(self)->Calls.push_back(sender ? "stop" : "stop?");
       },
       &stop});
  int sender = 0;
  Control<void (*)(const char*, uint8_t, void*)>("FakeJux_Fire")("Zeile", 1, &sender);
  EXPECT_EQ(report.Calls, std::vector<std::string>{"Zeile/1"});
  EXPECT_EQ(start.Calls, std::vector<std::string>{"start"});
  EXPECT_EQ(stop.Calls, std::vector<std::string>{"stop"});
}

TEST_F(BindingFakeLibrary, AFailureInsideAnExportIsReportedUnderTheWrappersName) {
  struct TCase {
    std::function<bool()> Call;
    std::string Report;
  };
  double d1 = 0, d2 = 0;
  std::string records;
  // The name "throw" makes the fake library's export fail; each wrapper must return false and
  // leave exactly one report, prefixed with the wrapper's name.
  const std::vector<TCase> cases = {
      {[&] { return Lib.ConnectToHost("throw"); }, "ConnectToHost: kaputt"},
      {[&] { return Lib.MeldeRechner("throw", 1, true); }, "MeldeRechner: kaputt"},
      {[&] { return Lib.GetDataFromRechner("throw", 1, d1, d2, records); },
       "GetDataFromRechner: kaputt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Report);
    EXPECT_FALSE(c.Call());
    EXPECT_EQ(CapturedTexts(), std::vector<std::string>{c.Report});
    // Cleared per case, so each case sees only its own report and TearDown sees none.
    ClearCapturedReports();
  }
}

TEST_F(BindingFakeLibrary, FreeLibraryUnloadsAndTheNextCallLoadsAfresh) {
  ASSERT_TRUE(Lib.ConnectToHost("\\\\H"));
  // The control handle goes first, so that after FreeLibraryClientK nothing keeps the library
  // mapped and the RTLD_NOLOAD probe finds it gone; the probe's own handle is closed before the
  // failure is recorded.
  FControl.unload();
  Lib.FreeLibraryClientK();
  EXPECT_FALSE(Lib.Loaded());
  if (void* still = ::dlopen(kFakeFile.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    ::dlclose(still);
    ADD_FAILURE() << "the library is still loaded";
  }

  // This connect loads the library anew; the control handle is reloaded only afterwards, so the
  // recorded calls come from the new copy.
  ASSERT_TRUE(Lib.ConnectToHost("\\\\H2"));
  ASSERT_TRUE(FControl.load());
  EXPECT_EQ(Calls(), "ConnectToHost(\\\\H2);") << "a fresh copy keeps no earlier call";
}

}  // namespace
