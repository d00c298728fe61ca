#pragma once
// Fixture of the path, network-drive and INI file tests: a folder and registry files of its own
// per test (RegistryTest), German format settings pinned, and every message box captured. Boxes
// with buttons are answered from a script; boxes the test did not take fail it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/core/MessageBox.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/RegistryFixture.h"

struct TCapturedDlg {
  std::string Text;
  TMsgDlgType Type;
  uint16_t Buttons;
  TModalResult Default;
};

struct TScriptedAnswer {
  TModalResult Answer;
  std::function<void()> WhileAsking;  // what happens while the box is open
};

inline std::vector<TCapturedDlg>& CapturedDlgs() {
  static std::vector<TCapturedDlg> dlgs;
  return dlgs;
}
inline std::deque<TScriptedAnswer>& ScriptedAnswers() {
  static std::deque<TScriptedAnswer> answers;
  return answers;
}

inline TModalResult AnswerDlg(const TMessageDlgRequest& R) {
  CapturedDlgs().push_back({R.Text->toStdString(), R.Type, R.Buttons, R.Default});
  if (ScriptedAnswers().empty()) return R.Default;
  TScriptedAnswer next = ScriptedAnswers().front();
  ScriptedAnswers().pop_front();
  if (next.WhileAsking) next.WhileAsking();
  return next.Answer;
}

inline TFormatSettings EnglishSettings() {
  return FormatSettingsForLocale("en_US");
}
inline TFormatSettings GermanSettings() {
  return GermanFormatSettings();
}

inline mode_t ModeOf(const fs::path& Path) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Names in a folder, sorted.
inline std::vector<std::string> Listing(const fs::path& Dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class IniTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    FBoxes.emplace();
    FPrevDlg = SetMessageDlgHook(&AnswerDlg);
    CapturedDlgs().clear();
    ScriptedAnswers().clear();
    SetFormatSettingsProvider(&GermanSettings);
  }

  void TearDown() override {
    EXPECT_THAT(TBoxCapture::Texts(), ::testing::IsEmpty()) << "boxes the test did not expect";
    EXPECT_TRUE(CapturedDlgs().empty()) << "questions the test did not expect";
    EXPECT_TRUE(ScriptedAnswers().empty()) << "answers nobody asked for";
    FBoxes.reset();
    SetMessageDlgHook(FPrevDlg);
    SetFormatSettingsProvider(nullptr);
    RegistryTest::TearDown();
  }

  static std::vector<std::string> TakeBoxes() {
    auto boxes = TBoxCapture::Texts();
    TBoxCapture::Shown().clear();
    return boxes;
  }
  static std::vector<TCapturedDlg> TakeDlgs() {
    auto dlgs = CapturedDlgs();
    CapturedDlgs().clear();
    return dlgs;
  }

  std::string PathIn(const std::string& Name) const { return (Dir() / Name).string(); }
  std::string DirSlash() const { return Dir().string() + "/"; }

 private:
  std::optional<TBoxCapture> FBoxes;
  TMessageDlgHook FPrevDlg = nullptr;
};

// The template folder beside a test binary is shared with nothing else, but it may be left from an
// earlier run: what a test creates there is removed again, the folder itself only when the test
// created it.
class TTemplateFolderGuard {
 public:
  explicit TTemplateFolderGuard(fs::path Folder)
      : FFolder(std::move(Folder)), FExisted(fs::exists(FFolder)) {}
  ~TTemplateFolderGuard() {
    std::error_code ec;
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
      fs::remove(*it, ec);
    if (!FExisted) fs::remove(FFolder, ec);  // only when empty again
  }
  TTemplateFolderGuard(const TTemplateFolderGuard&) = delete;
  TTemplateFolderGuard& operator=(const TTemplateFolderGuard&) = delete;

  bool Existed() const { return FExisted; }
  // Something the test makes inside the folder; removed (if empty, for folders) at the end.
  void WillCreate(const fs::path& Path) { FCreated.push_back(Path); }

 private:
  fs::path FFolder;
  bool FExisted;
  std::vector<fs::path> FCreated;
};
