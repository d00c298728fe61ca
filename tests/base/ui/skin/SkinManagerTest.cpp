// The skin chooser and its dialog: a chosen skin goes into the skin file and onto the open
// forms, slider moves are written once after the debounce, the spin button and the on/off box,
// the only-value mode as a colour picker that writes nothing, and a dialog closed untouched.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "base/core/SysInfo.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/SkinManager.h"
#include "base/ui/SkinSettings.h"
#include "base/ui/VclActions.h"
#include "platform/system/LinuxSystemApi.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/platform/system/TestUtil.h"

namespace {

constexpr const char* kSkins =
    "[MainSetting--anna]\r\nChangeColor=1\r\nSKIN_R=100\r\nSKIN_G=110\r\nSKIN_B=120\r\n"
    "SKIN_Name=Ocean\r\n"
    "[Ocean]\r\nSKIN_R=10\r\nSKIN_G=20\r\nSKIN_B=30\r\n"
    "[Sand]\r\nSKIN_R=200\r\nSKIN_G=190\r\nSKIN_B=150\r\n";

class SkinManagerTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InitMachineIdentity();
    FSavedUser = sWinUserName;
    sWinUserName = "anna";
  }
  void TearDown() override {
    SetShowModalHook(nullptr);
    CloseIni(false);
    sWinUserName = FSavedUser;
    FormTest::TearDown();
  }

  fs::path SkinFile() const { return Dir() / "Skins.smc"; }
  void WriteSkins(const std::string& Text) {
    WriteFile(SkinFile(), Text);
    CloseIni(false);
  }
  std::string SkinText() const { return fs::exists(SkinFile()) ? ReadFile(SkinFile()) : ""; }
  // The value of Key in Section as the file holds it ("" when absent).
  static std::string Value(const std::string& Text, const std::string& Section,
                           const std::string& Key) {
    const size_t start = Text.find("[" + Section + "]");
    if (start == std::string::npos) return "";
    const size_t end = Text.find("\n[", start + 1);
    const std::string body = Text.substr(start, end == std::string::npos ? end : end - start);
    const size_t at = body.find("\n" + Key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + Key.size() + 2;
    return body.substr(from, body.find_first_of("\r\n", from) - from);
  }

  // Runs Dlg with Body acting on the shown chooser in place of a user; returns Dlg's colour.
  TColor RunDlg(QWidget* Owner, bool bOnlyValue, TColor Preset,
                const std::function<void(TMySkinDlg&, TSkinManager&)>& Body) {
    SetShowModalHook([&](QDialog* Dialog) {
      auto* dlg = qobject_cast<TMySkinDlg*>(Dialog);
      EXPECT_NE(dlg, nullptr);
      if (!dlg || !dlg->Chooser) return int(QDialog::Rejected);
      dlg->show();
      QApplication::processEvents();
      Body(*dlg, *dlg->Chooser);
      dlg->hide();
      return int(QDialog::Rejected);
    });
    return TSkinManager::Dlg(Owner, bOnlyValue, Preset);
  }

  static void Choose(TSkinManager& Chooser, const char* Name) {
    const int index = Chooser.ComboBoxSkins->findText(QString::fromUtf8(Name));
    ASSERT_GE(index, 0) << Name;
    Chooser.ComboBoxSkins->setCurrentIndex(index);
    Q_EMIT Chooser.ComboBoxSkins->activated(index);
  }
  static void WaitTimer(TSkinManager& Chooser) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Chooser.FTimer1->isActive(); }, 3000));
  }

 private:
  std::string FSavedUser;
};

TEST_F(SkinManagerTest, ChoosingASkinWritesTheFileAndRecoloursTheOpenForms) {
  WriteSkins(kSkins);
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  form->show();
  QApplication::processEvents();
  ASSERT_EQ(Color(form.get()), RGB(100, 110, 120));

  RunDlg(form.get(), false, 0, [&](TMySkinDlg& dlg, TSkinManager& chooser) {
    // Filled from the file: the list, the main setting's colour and name, the box on.
    ASSERT_EQ(chooser.ComboBoxSkins->count(), 4);
    EXPECT_EQ(chooser.ComboBoxSkins->itemText(0).toStdString(), kSkinCustom);
    EXPECT_EQ(chooser.ComboBoxSkins->itemText(1).toStdString(), kSkinNeutral);
    EXPECT_EQ(chooser.ComboBoxSkins->currentText(), QStringLiteral("Ocean"));
    EXPECT_EQ(chooser.SliderColor(), RGB(100, 110, 120));
    EXPECT_EQ(chooser.LabelSkinG->text(), QStringLiteral("110"));
    ASSERT_NE(chooser.CheckBoxAktiv, nullptr);
    EXPECT_TRUE(chooser.CheckBoxAktiv->isChecked());
    EXPECT_FALSE(Visible(chooser.BitBtn1));

    Choose(chooser, "Sand");
    EXPECT_EQ(chooser.SliderColor(), RGB(200, 190, 150));
    EXPECT_EQ(chooser.LabelSkinB->text(), QStringLiteral("150"));
    // The program's own slider moves do not start the debounce.
    EXPECT_FALSE(chooser.FTimer1->isActive());
    const std::string text = SkinText();
    EXPECT_EQ(Value(text, "MainSetting--anna", "SKIN_R"), "200");
    EXPECT_EQ(Value(text, "MainSetting--anna", "SKIN_Name"), "Sand");
    // Every open form, the dialog and the chooser in it.
    EXPECT_EQ(Color(form.get()), RGB(200, 190, 150));
    EXPECT_EQ(Color(form->Panel), RGB(200, 190, 150));
    EXPECT_EQ(Color(&dlg), RGB(200, 190, 150));
    EXPECT_EQ(Color(&chooser), RGB(200, 190, 150));
  });
  // A form opened later takes the chosen skin, as after a restart.
  CloseIni(false);
  TFormPtr<TLifeForm> later(CreateForm<TLifeForm>(nullptr));
  later->show();
  EXPECT_EQ(Color(later.get()), RGB(200, 190, 150));
}

TEST_F(SkinManagerTest, NamedColoursAndTheNeutralSkinMoveTheSliders) {
  WriteSkins(std::string(kSkins) + "[- aliceblue]\r\n");
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  RunDlg(form.get(), false, 0, [&](TMySkinDlg&, TSkinManager& chooser) {
    Choose(chooser, kSkinNeutral);
    EXPECT_EQ(chooser.SliderColor(), ColorToRGB(clBtnFace));
    EXPECT_EQ(Value(SkinText(), "MainSetting--anna", "SKIN_Name"), kSkinNeutral);
    // A section without colour keys gives 128 each.
    Choose(chooser, "- aliceblue");
    EXPECT_EQ(chooser.SliderColor(), RGB(128, 128, 128));
    // Without the file the name is looked up in the named colours.
    fs::remove(SkinFile());
    CloseIni(false);
    Choose(chooser, "- aliceblue");
    EXPECT_EQ(chooser.SliderColor(), RGB(240, 248, 255));
  });
}

TEST_F(SkinManagerTest, SliderMovesAreWrittenOnceAfterTheLastOne) {
  WriteSkins(kSkins);
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  form->show();
  RunDlg(form.get(), false, 0, [&](TMySkinDlg&, TSkinManager& chooser) {
    const std::string before = SkinText();
    for (int v : {1, 2, 3, 4, 5})
      chooser.ScrollBar1->setValue(v);
    EXPECT_EQ(chooser.LabelSkinR->text(), QStringLiteral("5"));
    EXPECT_TRUE(chooser.FTimer1->isActive());
    EXPECT_EQ(SkinText(), before) << "written before the debounce ran out";
    WaitTimer(chooser);
    const std::string text = SkinText();
    EXPECT_EQ(Value(text, "MainSetting--anna", "SKIN_R"), "5");
    EXPECT_EQ(Value(text, "MainSetting--anna", "SKIN_Name"), kSkinCustom);
    EXPECT_EQ(Value(text, "<Benutzerdefiniert>--anna", "SKIN_R"), "5");
    EXPECT_EQ(Value(text, "<Benutzerdefiniert>--anna", "SKIN_G"), "110");
    EXPECT_EQ(chooser.ComboBoxSkins->currentIndex(), 0);
    EXPECT_EQ(Color(form.get()), RGB(5, 110, 120));
  });
}

TEST_F(SkinManagerTest, TheSpinButtonMovesAllSlidersWithinTheirRange) {
  const struct {
    TColor start;
    bool up;
    TColor expected;
  } cases[] = {
      {RGB(0, 128, 255), false, RGB(0, 127, 254)},
      {RGB(0, 128, 255), true, RGB(1, 129, 255)},
      {RGB(10, 0, 20), false, RGB(9, 0, 19)},
  };
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  for (const auto& c : cases) {
    const TColor got = RunDlg(form.get(), true, c.start, [&](TMySkinDlg&, TSkinManager& chooser) {
      EXPECT_EQ(chooser.SliderColor(), c.start);
      chooser.SpinButton1->stepBy(c.up ? 1 : -1);
      EXPECT_TRUE(chooser.FTimer1->isActive());
      WaitTimer(chooser);
    });
    EXPECT_EQ(got, c.expected) << (c.up ? "up" : "down");
  }
}

TEST_F(SkinManagerTest, TheOnOffBoxSwitchesRecolouringAndSliderWrites) {
  WriteSkins(kSkins);
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  form->show();
  RunDlg(form.get(), false, 0, [&](TMySkinDlg&, TSkinManager& chooser) {
    chooser.CheckBoxAktiv->click();
    EXPECT_FALSE(chooser.CheckBoxAktiv->isChecked());
    EXPECT_EQ(Value(SkinText(), "MainSetting--anna", "ChangeColor"), "0");
    const std::string before = SkinText();
    chooser.ScrollBar2->setValue(3);
    WaitTimer(chooser);
    EXPECT_EQ(SkinText(), before) << "written with the box off";
    EXPECT_EQ(Color(form.get()), RGB(100, 110, 120));

    chooser.CheckBoxAktiv->click();
    EXPECT_EQ(Value(SkinText(), "MainSetting--anna", "ChangeColor"), "1");
  });
}

TEST_F(SkinManagerTest, OnlyValueModeReturnsTheColourAndWritesNothing) {
  WriteSkins(kSkins);
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  form->show();
  const std::string before = SkinText();
  const TColor got = RunDlg(form.get(), true, RGB(1, 2, 3), [&](TMySkinDlg&, TSkinManager& c) {
    EXPECT_EQ(c.CheckBoxAktiv, nullptr);
    EXPECT_EQ(c.SliderColor(), RGB(1, 2, 3));
    EXPECT_EQ(c.ComboBoxSkins->currentIndex(), -1);
    EXPECT_EQ(Color(c.ComboBoxSkins), RGB(1, 2, 3));
    c.ScrollBar3->setValue(250);
    c.ScrollBar1->setValue(40);
    WaitTimer(c);
    EXPECT_EQ(Color(c.ComboBoxSkins), RGB(40, 2, 250));
    // A skin chosen from the list is only a colour here.
    Choose(c, "Sand");
    EXPECT_EQ(c.SliderColor(), RGB(200, 190, 150));
  });
  EXPECT_EQ(got, RGB(200, 190, 150));
  EXPECT_EQ(SkinText(), before);
  EXPECT_EQ(Color(form.get()), RGB(100, 110, 120));

  // A chooser made after the dialog is a skin chooser again.
  auto* later = new TSkinManager(form->Panel);
  EXPECT_NE(later->CheckBoxAktiv, nullptr);
}

TEST_F(SkinManagerTest, ADialogClosedUntouchedChangesNothing) {
  const struct {
    bool onlyValue;
    const char* file;
  } cases[] = {
      {false, kSkins},
      // ChangeColor only in the shared section: not copied into the user's own.
      {false, "[MainSetting]\r\nChangeColor=1\r\nSKIN_R=7\r\nSKIN_G=8\r\nSKIN_B=9\r\n"},
      {true, kSkins},
  };
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  for (const auto& c : cases) {
    WriteSkins(c.file);
    const std::string before = SkinText();
    const TColor got = RunDlg(
        form.get(), c.onlyValue, RGB(4, 5, 6),
        [](TMySkinDlg&, TSkinManager& chooser) { EXPECT_FALSE(chooser.FTimer1->isActive()); });
    EXPECT_EQ(SkinText(), before) << c.file;
    if (c.onlyValue) {
      EXPECT_EQ(got, RGB(4, 5, 6));
    }
  }
}

TEST_F(SkinManagerTest, ASkinManipulatorWritesTheSharedSetting) {
  WriteSkins("[Ocean]\r\nSKIN_R=10\r\nSKIN_G=20\r\nSKIN_B=30\r\n");
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  form->show();
  auto* chooser = new TSkinManager(form->Panel);
  chooser->SetbIsSkinManipulator(true);
  chooser->CreateWnd();
  // Forced on, and that is written.
  EXPECT_TRUE(chooser->CheckBoxAktiv->isChecked());
  EXPECT_EQ(Value(SkinText(), "MainSetting--anna", "ChangeColor"), "1");
  Choose(*chooser, "Ocean");
  std::string text = SkinText();
  EXPECT_EQ(Value(text, "MainSetting", "SKIN_R"), "10");
  EXPECT_EQ(Value(text, "MainSetting", "SKIN_Name"), "");
  chooser->ScrollBar1->setValue(77);
  WaitTimer(*chooser);
  text = SkinText();
  EXPECT_EQ(Value(text, "MainSetting", "SKIN_R"), "77");
  EXPECT_EQ(text.find("[<Benutzerdefiniert>"), std::string::npos);
}

TEST_F(SkinManagerTest, WithoutASkinFileTheListIsEmpty) {
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  RunDlg(form.get(), false, 0, [&](TMySkinDlg&, TSkinManager& chooser) {
    EXPECT_EQ(chooser.ComboBoxSkins->count(), 0);
    EXPECT_FALSE(chooser.CheckBoxAktiv->isChecked());
  });
  EXPECT_FALSE(fs::exists(SkinFile()));
}

// The system layer with starting a process recorded in place of running it.
class TRecordingLinuxApi : public TLinuxSystemApi {
 public:
  struct TStart {
    std::string Program;
    std::vector<std::string> Args;
    bool operator==(const TStart&) const = default;
  };
  std::vector<TStart> Started;

 protected:
  bool StartDetached(const std::string& Program, const std::vector<std::string>& Args,
                     const std::string&) override {
    Started.push_back({Program, Args});
    return true;
  }
};

// Ctrl, Alt and Shift held, a double click on "Skins:" hands the skin file to the desktop's
// opener as its one argument; without all three nothing is opened.
TEST_F(SkinManagerTest, TheHiddenDoubleClickOpensTheSkinFileWithTheDesktopsOpener) {
  WriteSkins(kSkins);
  const std::string opener =
      QStandardPaths::findExecutable(QStringLiteral("xdg-open")).toStdString();
  ASSERT_FALSE(opener.empty());
  TRecordingLinuxApi api;
  systest::TScopedSystemApi scoped(api);
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  struct {
    const char* Name;
    Qt::KeyboardModifiers Held;
    bool Opens;
  } cases[] = {
      {"all three", all, true},
      {"without Alt", Qt::ControlModifier | Qt::ShiftModifier, false},
      {"none", Qt::NoModifier, false},
  };
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  RunDlg(form.get(), false, 0, [&](TMySkinDlg& dlg, TSkinManager& chooser) {
    QWindow* window = dlg.windowHandle();
    ASSERT_NE(window, nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      api.Started.clear();
      QTest::keyPress(window, Qt::Key_Shift, c.Held);
      QTest::mouseDClick(chooser.labelSKINS, Qt::LeftButton, c.Held);
      QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
      if (c.Opens) {
        EXPECT_EQ(
            api.Started,
            (std::vector<TRecordingLinuxApi::TStart>{{opener, {fs::path(SkinFile()).string()}}}));
      } else {
        EXPECT_TRUE(api.Started.empty());
      }
    }
  });
  EXPECT_EQ(GetIniNameSkin(), fs::path(SkinFile()).string());
  EXPECT_TRUE(TakeReports().empty());
}

// The dialog as the user sees it, in a PNG of the sandbox; the marker of the main setting's skin.
TEST_F(SkinManagerTest, TheDialogRendered) {
  WriteSkins(kSkins);
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  RunDlg(form.get(), false, 0, [&](TMySkinDlg& dlg, TSkinManager& chooser) {
    EXPECT_EQ(Width(&dlg), DpiScale(230));
    EXPECT_EQ(Bounds(&chooser), (TBounds{0, 0, DpiScale(230), DpiScale(85)}));
    // Every visible control inside the chooser.
    for (QWidget* w :
         {static_cast<QWidget*>(chooser.ComboBoxSkins), static_cast<QWidget*>(chooser.ScrollBar1),
          static_cast<QWidget*>(chooser.SpinButton1),
          static_cast<QWidget*>(chooser.CheckBoxAktiv)}) {
      EXPECT_TRUE(chooser.rect().contains(w->geometry())) << w->objectName().toStdString();
    }
    const QImage shot = dlg.grab().toImage();
    EXPECT_TRUE(shot.save(SandboxFile("skin_dialog.png")));
    // The entry "Ocean" drawn in its colour, the closed box too.
    const QRect field = chooser.ComboBoxSkins->geometry();
    EXPECT_EQ(PixelAt(shot, field.left() + 6, field.bottom() - 4), QColor(10, 20, 30));
    QImage list(200, 17, QImage::Format_RGB32);
    {
      QPainter p(&list);
      chooser.ComboBox1DrawItem(p, chooser.ComboBoxSkins->currentIndex(), list.rect(), true);
    }
    // The marker at the right end of the main setting's entry, only in the dropped list.
    EXPECT_EQ(QColor(list.pixel(150, 1)), QColor(10, 20, 30));
    EXPECT_EQ(QColor(list.pixel(199 - 9, 8)), QColor(Qt::white));
    {
      QPainter p(&list);
      chooser.ComboBox1DrawItem(p, chooser.ComboBoxSkins->currentIndex(), list.rect(), false);
    }
    EXPECT_EQ(QColor(list.pixel(199 - 9, 8)), QColor(10, 20, 30));
  });
}

}  // namespace
