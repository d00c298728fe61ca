// The selection button exports of the built deliverables, resolved by name and driven against
// real tool buttons: the client library loaded into this test, and the two programs through a
// probe preloaded into each of them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QObject>
#include <QProcessEnvironment>
#include <QToolButton>

#include <sstream>
#include <string>
#include <vector>

#include "base/selbuttons/SelectionButtons.h"
#include "tests/base/selbuttons/SelectionButtonCases.h"
#include "tests/support/AdminProcess.h"
#include "tests/support/TestFiles.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

const char* const kFailures[] = {"SetAuswahlButton: QObject hat keine Eigenschaft \"down\"",
                                 "SetAuswahlButtonFalse: QObject hat keine Eigenschaft \"down\"",
                                 "GetAuswahlButton: QObject hat keine Eigenschaft \"enabled\""};

template <typename F>
F ResolveIn(void* Library, const char* Name, const char* File) {
  void* fn = dlsym(Library, Name);
  Dl_info info{};
  EXPECT_TRUE(fn && dladdr(fn, &info) && std::string(info.dli_fname) == File) << Name;
  return reinterpret_cast<F>(fn);
}

TEST(SelectionButtonsSoTest, TheLibrarysExportsDriveRealButtons) {
  void* lib = dlopen(JUX_CLIENT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const char* file = JUX_CLIENT_LIBRARY_PATH;
  auto set = ResolveIn<TSetAuswahlButtonFn>(lib, "SetAuswahlButton", file);
  auto setFalse = ResolveIn<TSetAuswahlButtonFalseFn>(lib, "SetAuswahlButtonFalse", file);
  auto get = ResolveIn<TGetAuswahlButtonFn>(lib, "GetAuswahlButton", file);
  ASSERT_TRUE(set && setFalse && get);

  QToolButton first, second, third;
  const selcases::TButtons buttons{&first, &second, &third};
  for (const auto& c : selcases::GetCases())
    EXPECT_EQ(selcases::RunGet(get, c, buttons), c.Expected) << c.Buttons;
  for (const auto& c : selcases::SetCases())
    EXPECT_EQ(selcases::RunSet(set, c, buttons), c.After) << c.Before << " " << int(c.Kind);
  for (const auto& c : selcases::SetFalseCases())
    EXPECT_EQ(selcases::RunSet(setFalse, c, buttons), c.After) << c.Before << " " << int(c.Kind);

  // the library's own sink, which writes to stderr while the library is not started
  QObject bare;
  QObject* ref = &bare;
  ::testing::internal::CaptureStderr();
  set(&ref, &ref, &ref, 0);
  setFalse(&ref, &ref, &ref, 0);
  const uint8_t result = get(&bare, &bare, &bare);
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(reported, std::string(kFailures[0]) + "\n" + kFailures[1] + "\n" + kFailures[2] + "\n");
  // left loaded, as a host keeps it
}

// What the probe writes when every case of the table holds in the program.
std::string ExpectedProbeReport() {
  std::ostringstream out;
  for (const char* name : {"SetAuswahlButton", "SetAuswahlButtonFalse", "GetAuswahlButton"})
    out << "resolved " << name << " main\n";
  size_t i = 0;
  for (const auto& c : selcases::GetCases())
    out << "get " << i++ << ' ' << int(c.Expected) << '\n';
  i = 0;
  for (const auto& c : selcases::SetCases())
    out << "set " << i++ << ' ' << c.After << '\n';
  i = 0;
  for (const auto& c : selcases::SetFalseCases())
    out << "setfalse " << i++ << ' ' << c.After << '\n';
  out << "failed get 0\ndone\n";
  return out.str();
}

struct TProgram {
  const char* Name;
  const char* Path;
  bool SinkIsLog;  // the service reports to its log, the admin program (no box yet) to stderr
};

class SelectionButtonsProgramTest : public ::testing::TestWithParam<TProgram> {};

TEST_P(SelectionButtonsProgramTest, TheProgramsExportsDriveRealButtons) {
  const auto dir = testkit::TestDir();
  const auto report = dir / "probe.txt";
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + JUX_SELBUTTONS_PROBE_PATH,
                                  "JUX_SELBUTTONS_PROBE_OUT=" + report.string()};
  // a sanitized program wants its runtime first, before the preloaded probe
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0");
  testkit::TAdminProcess program(GetParam().Path, dir / "log", env);
  program.Launch({});
  ASSERT_TRUE(program.Process().waitForFinished(20000)) << "the probe did not end the program";
  const std::string err = program.Process().readAllStandardError().toStdString();
  EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit) << err;
  EXPECT_EQ(program.Process().exitCode(), 0) << err;

  EXPECT_EQ(testkit::ReadFile(report), ExpectedProbeReport());
  for (const char* failure : kFailures) {
    if (GetParam().SinkIsLog)
      EXPECT_THAT(program.LogTexts(), Contains(std::string(failure)));
    else
      EXPECT_THAT(err, HasSubstr(std::string(failure) + "\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SelectionButtonsProgramTest,
                         ::testing::Values(TProgram{"juxAdmin", JUX_SERVICE_PATH, true},
                                           TProgram{"juxAdminGUI", JUX_ADMIN_GUI_PATH, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
