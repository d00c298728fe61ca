#pragma once
// Fixture and forms of the base-form tests: a registry sandbox per test with the program's
// settings object for "juxAdminGUI", captured message boxes, no skin file, fresh dialog colours.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/core/SelfRegistry.h"
#include "base/ui/BaseFormList.h"
#include "base/ui/DialogColors.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/SelfRegistryForms.h"
#include "base/ui/SkinSettings.h"
#include "base/ui/VclPanels.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/RegistryFixture.h"

// What a test form records of its own life cycle.
inline std::vector<std::string>& LifeLog() {
  static std::vector<std::string> log;
  return log;
}

// A form that logs its creation and destruction handlers; "Edit" is its child.
class TLifeForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TLifeForm(QWidget* Main) : TZolm_Allgemein(Main) {
    Edit = new QLineEdit(Panel);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setText(QStringLiteral("lebt"));
  }

  void FormCreate() override {
    TZolm_Allgemein::FormCreate();
    // The base part ran first: the collapsible object exists and scaling is under way.
    LifeLog().push_back("create " + objectName().toStdString() + (ReduceControl() ? " rco" : " -") +
                        (ScaleState() == ssScaling ? " scaling" : " ?"));
  }
  void FormDestroy() override {
    // The child still lives here; the base part comes last.
    LifeLog().push_back("destroy " + objectName().toStdString() + " " + Edit->text().toStdString() +
                        (ReduceControl() ? " rco" : " -"));
    TZolm_Allgemein::FormDestroy();
  }

  QLineEdit* Edit = nullptr;
};

// The application's main form in the classic naming.
class TMainForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* Main) : TZolm_Allgemein(Main) {}
};

class FormTest : public RegistryTest {
 protected:
  static constexpr const char* kAppKey = "\\Software\\Zolm\\juxAdminGUI\\";

  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_TRUE(ApplicationBaseForms().empty()) << "a form of an earlier test is still alive";
    LifeLog().clear();
    FBoxes.emplace();
    SetSkinFileFolder(Dir().string());  // no skin file there
    ResetDialogColors();
    SetApplicationMainForm(nullptr);
    SelfRegInit("juxAdminGUI");
  }

  void TearDown() override {
    EXPECT_TRUE(ApplicationBaseForms().empty()) << "the test left a form alive";
    SelfRegDone();
    SetApplicationMainForm(nullptr);
    SetSkinFileFolder("");
    FBoxes.reset();
    SetScreenPpi(0);
    ResetDialogColors();
    RegistryTest::TearDown();
  }

  static std::string FormKey(const QWidget* Form) {
    return std::string(kAppKey) + SelfRegFormKey(Form) + "\\";
  }
  // Values as stored, read past the settings object.
  static std::optional<int32_t> StoredInt(const std::string& Key, const std::string& Name) {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(Key)) return std::nullopt;
    return reg.ReadInteger(Name);
  }
  static std::optional<std::pair<uint32_t, std::string>> StoredRaw(const std::string& Key,
                                                                   const std::string& Name) {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(Key)) return std::nullopt;
    return reg.ReadRaw(Name);
  }
  static void StoreRaw(const std::string& Key, const std::string& Name, uint32_t Type,
                       const std::string& Data) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    ASSERT_TRUE(reg.WriteRaw(Name, Type, Data));
  }
  static void StoreInt(const std::string& Key, const std::string& Name, int32_t Value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    ASSERT_TRUE(reg.WriteInteger(Name, Value));
  }
  static void StoreText(const std::string& Key, const std::string& Name, const std::string& Value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    ASSERT_TRUE(reg.WriteString(Name, Value));
  }
  static bool KeyExists(const std::string& Key) {
    TRegistry reg(KEY_READ);
    return reg.KeyExists(Key);
  }

 private:
  std::optional<TBoxCapture> FBoxes;
};

// Shows Form and makes it the active window (keys, focus and shortcuts as for a user).
inline void ShowActive(QWidget* Form) {
  Form->show();
  QApplication::setActiveWindow(Form);
}

// The colour at the logical point x, y of a grab (the centre of that logical pixel).
inline QColor PixelAt(const QImage& Img, int x, int y) {
  const qreal dpr = Img.devicePixelRatio();
  return QColor(Img.pixel(int((x + 0.5) * dpr), int((y + 0.5) * dpr)));
}
