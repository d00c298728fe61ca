#pragma once
// Forms and fixtures of the settings tests: the form classes (their class names name the settings
// keys), a registry fixture with a settings object for "juxAdminGUI", and a capturing message box.

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/core/SelfRegistry.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/SelfRegistryForms.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/RegistryFixture.h"

// A form whose placement is kept.
class TPlacementForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPlacementForm(QWidget* Parent = nullptr) : QDialog(Parent) { MakeAlignContainer(this); }
};

// A form with containers and grids for the walks.
class TWalkForm : public QDialog {
  Q_OBJECT

 public:
  explicit TWalkForm(QWidget* Parent = nullptr) : QDialog(Parent) { MakeAlignContainer(this); }
};

// A form to be recoloured.
class TSkinForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSkinForm(QWidget* Parent = nullptr) : QDialog(Parent) { MakeAlignContainer(this); }
};

class FormRegTest : public RegistryTest {
 protected:
  static constexpr const char* kAppKey = "\\Software\\Zolm\\juxAdminGUI\\";

  void SetUp() override {
    RegistryTest::SetUp();
    FBoxes.emplace();
    SelfRegInit("juxAdminGUI", "", &FReg);
  }
  void TearDown() override {
    FBoxes.reset();
    SetScreenPpi(0);
    RegistryTest::TearDown();
  }

  static std::string FormKey(const QWidget* Form) {
    return std::string(kAppKey) + SelfRegFormKey(Form) + "\\";
  }
  // A value as stored, read past the settings object.
  static std::optional<std::pair<uint32_t, std::string>> Raw(const std::string& Key,
                                                             const std::string& Name) {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(Key)) return std::nullopt;
    return reg.ReadRaw(Name);
  }
  static std::optional<int32_t> StoredInt(const QWidget* Form, const std::string& Name) {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(FormKey(Form))) return std::nullopt;
    return reg.ReadInteger(Name);
  }
  static std::vector<std::string> StoredNames(const QWidget* Form) {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(FormKey(Form))) return {};
    return reg.GetValueNames();
  }
  static void Store(const QWidget* Form, const std::string& Name, int32_t Value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(FormKey(Form), true));
    ASSERT_TRUE(reg.WriteInteger(Name, Value));
  }
  static void StoreText(const QWidget* Form, const std::string& Name, const std::string& Value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(FormKey(Form), true));
    ASSERT_TRUE(reg.WriteString(Name, Value));
  }
  static void StorePlacement(const QWidget* Form, const TBounds& B) {
    Store(Form, "Left", B.Left);
    Store(Form, "Top", B.Top);
    Store(Form, "Width", B.Width);
    Store(Form, "Height", B.Height);
  }

  static QRect PrimaryWorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  TSelfReg FReg;

 private:
  std::optional<TBoxCapture> FBoxes;
};
