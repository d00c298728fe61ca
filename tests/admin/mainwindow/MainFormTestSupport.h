#pragma once
// What the main window's tests share: the application object, and a fixture that puts a fake
// library, a fake service manager and a fake system layer in place and makes the window with its
// timers stopped (the tests tick them by hand).

#include <gtest/gtest.h>

#include <QString>
#include <QTimer>

#include <string>
#include <vector>

#include "admin/binding/JUXClientIFC.h"
#include "admin/mainwindow/DlgMain.h"
#include "base/core/FormatSettings.h"
#include "base/ui/VclControl.h"
#include "platform/system/SystemApi.h"
#include "tests/admin/binding/FakeJUXClient.h"
#include "tests/support/FakeServiceControl.h"
#include "tests/support/FakeSystemApi.h"
#include "views/reportpanel/ReportPanel.h"

// "R,G,B" of a colour, for readable failures.
inline std::string Rgb(TColor C) {
  const TColor c = ColorToRGB(C);
  return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
         std::to_string(GetBValue(c));
}

inline std::string Str(const QString& S) {
  return S.toStdString();
}

// The protocol's lines as "kind:text".
inline std::vector<std::string> ProtocolLines(const TReportPanel& Panel) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < Panel.Get_LineCount(); ++i)
    lines.push_back(std::to_string(static_cast<int>(Panel.Get_ArtOfText(i))) + ":" +
                    Panel.Get_Line(i));
  return lines;
}

class TMainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFormatSettingsProvider(&GermanFormatSettings);
    Sys.Host = "PC1";
    Fake.StandardHost = "\\\\OTHER";
    FPrevClient = SetJUXClient(&Fake);
    FPrevControl = SetServiceControl(&Svc);
    FPrevApi = SetSystemApi(&Sys);
  }
  void TearDown() override {
    FreeForm(Form);
    SetSystemApi(FPrevApi);
    SetServiceControl(FPrevControl);
    SetJUXClient(FPrevClient);
    SetFormatSettingsProvider(nullptr);
  }
  // The window, made by the factory, its timers stopped and the fake's calls so far forgotten.
  TMainForm* Make() {
    Form = CreateForm<TMainForm>(nullptr);
    StopTimers();
    Fake.Calls.clear();
    Svc.Calls.clear();
    return Form;
  }
  void StopTimers() {
    Form->TimerPingAllg->stop();
    Form->TimerRefresh->stop();
  }

  TFakeJUXClient Fake;
  systest::TFakeServiceControl Svc;
  systest::TFakeSystemApi Sys;
  TMainForm* Form = nullptr;

 private:
  IJUXClient* FPrevClient = nullptr;
  TServiceControl* FPrevControl = nullptr;
  TSystemApi* FPrevApi = nullptr;
};
