// The run-time binding where the library cannot be loaded: every wrapper shows the load box and
// gives its neutral result, every time; the library found later is loaded then; a broken file in
// the program's folder is named with its path.

#include <gtest/gtest.h>

#include <QLibrary>

#include <filesystem>

#include "admin/binding/DllFuncs.h"
#include "admin/binding/JUXClientLibrary.h"
#include "tests/admin/binding/BindingTestSupport.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

class BindingMissingLibrary : public ::testing::Test {
 protected:
  void SetUp() override { ClearCapturedReports(); }
  void TearDown() override {
    EXPECT_TRUE(TDlgCapture::Take().empty()) << "boxes the test did not expect";
    EXPECT_TRUE(CapturedTexts().empty()) << "reports the test did not expect";
  }

  // The one box shown since the last look: an error box with one OK button, its text up to the
  // loader's reason.
  static std::string TakeOneBox(const std::string& Head) {
    const auto shown = TDlgCapture::Shown();
    TDlgCapture::Take();
    if (shown.size() != 1) return "boxes: " + std::to_string(shown.size());
    if (shown[0].Type != mtError || shown[0].Buttons != mbOK) return "not an error box with OK";
    if (shown[0].Text.size() <= Head.size()) return "no reason: " + shown[0].Text;
    return shown[0].Text.substr(0, Head.size());
  }

  fs::path FDir = testkit::TestDir();
  TDlgCapture FDlgs;
};

class BindingMissingWrapper : public BindingMissingLibrary,
                              public ::testing::WithParamInterface<TWrapperCase> {};

TEST_P(BindingMissingWrapper, ShowsTheLoadBoxOnEveryCall) {
  const TWrapperCase& c = GetParam();
  TJUXClientLibrary lib(JUXClientLibraryFile, FDir.string());
  const std::string head = LoadBoxHead(JUXClientLibraryFile);
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    EXPECT_EQ(c.Call(lib), c.Missing);
    EXPECT_EQ(TakeOneBox(head), head);
    EXPECT_FALSE(lib.Loaded());
  }
}

INSTANTIATE_TEST_SUITE_P(Each, BindingMissingWrapper, ::testing::ValuesIn(WrapperCases()),
                         WrapperCaseName);

TEST_F(BindingMissingLibrary, ALibraryThatAppearsLaterIsLoadedByTheNextCall) {
  TJUXClientLibrary lib(JUXClientLibraryFile, FDir.string());
  EXPECT_EQ(lib.GetStandardHost(), "");
  TDlgCapture::Take();

  fs::copy_file(fs::path(FAKE_CLIENT_DIR) / JUXClientLibraryFile, FDir / JUXClientLibraryFile);
  EXPECT_EQ(lib.GetStandardHost(), "\\\\FAKE-STD");
  EXPECT_TRUE(lib.Loaded());
  lib.FreeLibraryClientK();
}

TEST_F(BindingMissingLibrary, ABrokenFileInTheProgramFolderIsNamedWithItsPath) {
  testkit::WriteFile(FDir / JUXClientLibraryFile, "no library");
  TJUXClientLibrary lib(JUXClientLibraryFile, FDir.string());
  EXPECT_FALSE(lib.ConnectToHost("\\\\H"));
  const std::string head = LoadBoxHead((FDir / JUXClientLibraryFile).string());
  EXPECT_EQ(TakeOneBox(head), head);
}

TEST_F(BindingMissingLibrary, LoaderRoutinesRefuseWhatIsMissingQuietly) {
  EXPECT_EQ(LoadDllWithMessage("", true), nullptr);
  EXPECT_EQ(GetProcWithMessage(nullptr, "GetPingBase", true), nullptr);
  EXPECT_EQ(LoadDllWithMessage("libNoSuchJuxLibrary.so", false, FDir.string()), nullptr);
  EXPECT_TRUE(TDlgCapture::Shown().empty());
}

}  // namespace
