// The selection button exports as a program links them: the table of cases against real tool
// buttons and against plain objects with the two properties, the order in which the buttons are
// read and written, and failures of objects that lack a property.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/selbuttons/SelectionButtons.h"
#include "tests/base/selbuttons/SelectionButtonCases.h"
#include "tests/support/CaptureSink.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// An object that has the two properties only as dynamic ones.
std::unique_ptr<QObject> PlainButton() {
  auto button = std::make_unique<QObject>();
  button->setProperty("down", false);
  button->setProperty("enabled", true);
  return button;
}

struct TButtonKind {
  const char* Name;
  std::function<std::unique_ptr<QObject>()> Make;
};

void PrintTo(const TButtonKind& Kind, std::ostream* Out) {
  *Out << Kind.Name;
}

class SelectionButtonsTest : public ::testing::TestWithParam<TButtonKind> {
 protected:
  void SetUp() override {
    for (auto& b : FOwned)
      b = GetParam().Make();
    for (size_t i = 0; i < FOwned.size(); ++i)
      FButtons[i] = FOwned[i].get();
    ClearCapturedReports();
  }
  void TearDown() override { EXPECT_THAT(CapturedTexts(), IsEmpty()); }

  std::array<std::unique_ptr<QObject>, 3> FOwned;
  selcases::TButtons FButtons{};
};

TEST_P(SelectionButtonsTest, GetAuswahlButtonReadsTheKindTheButtonsShow) {
  for (const auto& c : selcases::GetCases()) {
    SCOPED_TRACE(c.Buttons);
    EXPECT_EQ(selcases::RunGet(&GetAuswahlButton, c, FButtons), c.Expected);
  }
}

TEST_P(SelectionButtonsTest, SetAuswahlButtonPressesTheButtonOfTheKindAndNothingElse) {
  for (const auto& c : selcases::SetCases()) {
    SCOPED_TRACE(std::string(c.Before) + " kind " + std::to_string(c.Kind));
    EXPECT_EQ(selcases::RunSet(&SetAuswahlButton, c, FButtons), c.After);
  }
}

TEST_P(SelectionButtonsTest, SetAuswahlButtonFalseReleasesAllAndDisablesOnlyForKind3) {
  for (const auto& c : selcases::SetFalseCases()) {
    SCOPED_TRACE(std::string(c.Before) + " kind " + std::to_string(c.Kind));
    EXPECT_EQ(selcases::RunSet(&SetAuswahlButtonFalse, c, FButtons), c.After);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SelectionButtonsTest,
    ::testing::Values(
        TButtonKind{"QToolButton", [] { return std::unique_ptr<QObject>(new QToolButton); }},
        TButtonKind{"CheckableToolButton",
                    [] {
                      auto button = std::make_unique<QToolButton>();
                      button->setCheckable(true);
                      return std::unique_ptr<QObject>(std::move(button));
                    }},
        TButtonKind{"QPushButton", [] { return std::unique_ptr<QObject>(new QPushButton); }},
        TButtonKind{"PlainObject", &PlainButton}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Three real buttons side by side in a shown window, clicked with the mouse through the event
// loop. A press that Qt clears at the mouse release must not be the state the routines read.
struct TClickKind {
  const char* Name;
  std::function<QAbstractButton*(QWidget*)> Make;
  bool AutoExclusive;
};

void PrintTo(const TClickKind& Kind, std::ostream* Out) {
  *Out << Kind.Name;
}

class SelectionButtonsClickTest : public ::testing::TestWithParam<TClickKind> {
 protected:
  void SetUp() override {
    ClearCapturedReports();
    auto* row = new QHBoxLayout(&FWindow);
    for (QAbstractButton*& b : FButtons) {
      b = GetParam().Make(&FWindow);
      b->setText(QStringLiteral("Auswahl"));
      b->setAutoExclusive(GetParam().AutoExclusive);
      row->addWidget(b);
    }
    FWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FWindow));
  }
  void TearDown() override { EXPECT_THAT(CapturedTexts(), IsEmpty()); }

  uint8_t Get() const { return GetAuswahlButton(FButtons[0], FButtons[1], FButtons[2]); }
  void Set(uint8_t Kind) {
    std::array<QObject*, 3> vars{FButtons[0], FButtons[1], FButtons[2]};
    SetAuswahlButton(&vars[0], &vars[1], &vars[2], Kind);
  }
  void SetFalse(uint8_t Kind) {
    std::array<QObject*, 3> vars{FButtons[0], FButtons[1], FButtons[2]};
    SetAuswahlButtonFalse(&vars[0], &vars[1], &vars[2], Kind);
  }
  void Click(int Index) { QTest::mouseClick(FButtons[size_t(Index)], Qt::LeftButton); }
  // 'p' pressed (checked), 'u' up, per button
  std::string Shown() const {
    std::string s;
    for (QAbstractButton* b : FButtons)
      s += b->isChecked() || b->isDown() ? 'p' : 'u';
    return s;
  }

  QWidget FWindow;
  std::array<QAbstractButton*, 3> FButtons{};
};

TEST_P(SelectionButtonsClickTest, ClickedChoiceLastsAndTheRoutinesStillRule) {
  const bool exclusive = GetParam().AutoExclusive;
  SetFalse(0);
  EXPECT_EQ(Get(), 0);
  // the user chooses the second
  Click(1);
  EXPECT_EQ(Get(), 2);
  EXPECT_EQ(Shown(), "upu");
  // a click on the pressed one: it stays in an exclusive set, else it toggles up
  Click(1);
  EXPECT_EQ(Get(), exclusive ? 2 : 0);
  EXPECT_EQ(Shown(), exclusive ? "upu" : "uuu");
  // the routines press one: a click elsewhere moves the choice in an exclusive set; without
  // one both stay pressed and the first wins
  SetFalse(0);
  Set(1);
  EXPECT_EQ(Get(), 1);
  Click(1);
  EXPECT_EQ(Get(), exclusive ? 2 : 1);
  EXPECT_EQ(Shown(), exclusive ? "upu" : "ppu");
  Click(2);
  EXPECT_EQ(Get(), 0);
  EXPECT_EQ(Shown(), exclusive ? "uup" : "ppp");
  // released all, also the pressed one of an exclusive set
  SetFalse(1);
  EXPECT_EQ(Shown(), "uuu");
  EXPECT_EQ(Get(), 0);
  Click(0);
  EXPECT_EQ(Get(), 1);
  SetFalse(3);
  EXPECT_EQ(Get(), 3);
  EXPECT_EQ(Shown(), "uuu");
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, SelectionButtonsClickTest,
    ::testing::Values(
        TClickKind{"QToolButton", [](QWidget* P) { return new QToolButton(P); }, false},
        TClickKind{"QPushButton", [](QWidget* P) { return new QPushButton(P); }, false},
        TClickKind{"ExclusiveToolButtons", [](QWidget* P) { return new QToolButton(P); }, true},
        TClickKind{"ExclusivePushButtons", [](QWidget* P) { return new QPushButton(P); }, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A button pressed through "down" before the routines touched it: read as pressed; the first
// write hands over to the lasting state and lets the passing press go.
TEST(SelectionButtonsLastingTest, ADownButtonIsReadUntilTheRoutinesMakeItCheckable) {
  ClearCapturedReports();
  QToolButton first, second, third;
  second.setDown(true);
  EXPECT_EQ(GetAuswahlButton(&first, &second, &third), 2);
  QObject* a = &first;
  QObject* b = &second;
  QObject* c = &third;
  SetAuswahlButton(&a, &b, &c, 1);
  EXPECT_TRUE(first.isCheckable());
  EXPECT_TRUE(first.isChecked());
  EXPECT_EQ(GetAuswahlButton(&first, &second, &third), 1);
  SetAuswahlButtonFalse(&a, &b, &c, 0);
  EXPECT_FALSE(second.isDown());
  EXPECT_TRUE(second.isCheckable());
  EXPECT_EQ(GetAuswahlButton(&first, &second, &third), 0);
  EXPECT_THAT(CapturedTexts(), IsEmpty());
}

// The checked button of an exclusive button group cannot be released through its properties:
// reported, not taken for done.
TEST(SelectionButtonsLastingTest, AGroupThatRefusesTheReleaseIsReported) {
  QWidget window;
  QToolButton first(&window), second(&window), third(&window);
  QButtonGroup group;
  for (QToolButton* button : {&first, &second, &third}) {
    button->setCheckable(true);
    group.addButton(button);
  }
  second.setChecked(true);
  ClearCapturedReports();
  QObject* a = &first;
  QObject* b = &second;
  QObject* c = &third;
  SetAuswahlButtonFalse(&a, &b, &c, 0);
  EXPECT_THAT(CapturedTexts(),
              ElementsAreArray(
                  {"SetAuswahlButtonFalse: QToolButton: Eigenschaft \"checked\" lässt sich nicht "
                   "setzen"}));
  EXPECT_EQ(GetAuswahlButton(&first, &second, &third), 2);
}

enum TRoutine { Get, Set, SetFalse };

// Calls Routine on the three buttons, each by reference from a variable of its own; the result
// is GetAuswahlButton's, 0 for the others.
uint8_t Call(TRoutine Routine, const selcases::TButtons& Buttons, uint8_t Kind) {
  std::array<QObject*, 3> vars = Buttons;
  switch (Routine) {
    case Get:
      return GetAuswahlButton(Buttons[0], Buttons[1], Buttons[2]);
    case Set:
      SetAuswahlButton(&vars[0], &vars[1], &vars[2], Kind);
      break;
    case SetFalse:
      SetAuswahlButtonFalse(&vars[0], &vars[1], &vars[2], Kind);
      break;
  }
  return 0;
}

// A button that writes down every read and write of its two properties.
class TRecordingButton : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool down READ Down WRITE SetDown)
  Q_PROPERTY(bool enabled READ Enabled WRITE SetEnabled)

 public:
  TRecordingButton(std::string Name, std::vector<std::string>& Log)
      : FName(std::move(Name)), FLog(Log) {}
  bool Down() const { return Read("down", FDown); }
  void SetDown(bool Value) { Write("down", FDown, Value); }
  bool Enabled() const { return Read("enabled", FEnabled); }
  void SetEnabled(bool Value) { Write("enabled", FEnabled, Value); }

 private:
  bool Read(const char* Property, bool Value) const {
    FLog.push_back(FName + "." + Property + "?");
    return Value;
  }
  void Write(const char* Property, bool& Field, bool Value) {
    FLog.push_back(FName + "." + Property + "=" + (Value ? "1" : "0"));
    Field = Value;
  }

  std::string FName;
  std::vector<std::string>& FLog;
  bool FDown = false;
  bool FEnabled = true;
};

TEST(SelectionButtonsOrderTest, ButtonsAreReadAndWrittenInThePartsOrder) {
  struct Case {
    TRoutine Routine;
    const char* Buttons;
    uint8_t Kind;
    std::vector<std::string> Log;
  };
  const Case cases[] = {
      // the third's Enabled first; an enabled one ends the test for kind 3
      {Get, "uuu", 0, {"3.enabled?", "3.down?", "1.down?", "2.down?"}},
      {Get, "uUU", 0, {"3.enabled?", "1.enabled?", "3.down?", "1.down?", "2.down?"}},
      {Get, "UuU", 0, {"3.enabled?", "1.enabled?", "2.enabled?", "3.down?", "1.down?", "2.down?"}},
      // all disabled: Down is never read
      {Get, "DUU", 0, {"3.enabled?", "1.enabled?", "2.enabled?"}},
      // the first that is down ends the search
      {Get, "dud", 0, {"3.enabled?", "3.down?"}},
      {Get, "ddu", 0, {"3.enabled?", "3.down?", "1.down?"}},
      {Set, "uuu", 2, {"2.down=1"}},
      {Set, "DDD", 5, {"3.down=1"}},
      {SetFalse,
       "ddd",
       3,
       {"3.down=0", "1.down=0", "2.down=0", "3.enabled=0", "1.enabled=0", "2.enabled=0"}},
      {SetFalse,
       "DDD",
       1,
       {"3.down=0", "1.down=0", "2.down=0", "3.enabled=1", "1.enabled=1", "2.enabled=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Buttons) + " routine " + std::to_string(c.Routine));
    std::vector<std::string> log;
    TRecordingButton first("1", log), second("2", log), third("3", log);
    const selcases::TButtons buttons{&first, &second, &third};
    selcases::Lay(c.Buttons, buttons);
    log.clear();
    Call(c.Routine, buttons, c.Kind);
    EXPECT_THAT(log, ElementsAreArray(c.Log));
  }
}

// A "down" that can be read but not written.
class TReadOnlyDown : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool down READ Down)

 public:
  TReadOnlyDown() { setProperty("enabled", true); }
  bool Down() const { return false; }
};

// Objects of a failure case, one character each:
//   'b' both properties, its state from the case's states ('d', 'u', 'D', 'U' as in the table)
//   'n' neither property
//   'e' / 'E' only "enabled", false / true
//   'o' only "down", true
//   'r' a "down" that cannot be written, and "enabled" true
std::unique_ptr<QObject> FailureObject(char Kind) {
  auto only = [](const char* Name, bool Value) {
    auto o = std::make_unique<QObject>();
    o->setProperty(Name, Value);
    return o;
  };
  switch (Kind) {
    case 'b':
      return PlainButton();
    case 'e':
      return only("enabled", false);
    case 'E':
      return only("enabled", true);
    case 'o':
      return only("down", true);
    case 'r':
      return std::make_unique<TReadOnlyDown>();
    default:
      return std::make_unique<QObject>();
  }
}

TEST(SelectionButtonsFailureTest, AnObjectWithoutThePropertyIsReportedUnderTheRoutinesName) {
  const std::string noDown = "QObject hat keine Eigenschaft \"down\"";
  const std::string noEnabled = "QObject hat keine Eigenschaft \"enabled\"";
  struct Case {
    TRoutine Routine;
    const char* Objects;
    const char* Before;  // states of the 'b' objects, '?' for the others
    uint8_t Kind;
    uint8_t Result;      // GetAuswahlButton's
    const char* After;   // states of the 'b' objects after the call
    std::string Report;  // "" for none
  };
  const Case cases[] = {
      {Set, "nbb", "?uu", 1, 0, "?uu", "SetAuswahlButton: " + noDown},
      {Set, "bbe", "uu?", 0, 0, "uu?", "SetAuswahlButton: " + noDown},
      {Set, "bbr", "uu?", 3, 0, "uu?",
       "SetAuswahlButton: TReadOnlyDown: Eigenschaft \"down\" lässt sich nicht setzen"},
      // only the button of the kind is touched
      {Set, "nbn", "?u?", 2, 0, "?d?", ""},
      // nothing is rolled back: the third button, released before the failure, stays released
      {SetFalse, "Ebb", "?Dd", 0, 0, "?Du", "SetAuswahlButtonFalse: " + noDown},
      {SetFalse, "bbo", "DD?", 3, 0, "UU?", "SetAuswahlButtonFalse: " + noEnabled},
      {SetFalse, "bbn", "dd?", 0, 0, "dd?", "SetAuswahlButtonFalse: " + noDown},
      // the result reached so far: 0, whatever is down
      {Get, "bbo", "du?", 0, 0, "du?", "GetAuswahlButton: " + noEnabled},
      {Get, "bnb", "D?U", 0, 0, "D?U", "GetAuswahlButton: " + noEnabled},
      {Get, "nbb", "?du", 0, 0, "?du", "GetAuswahlButton: " + noDown},
      // a property never read is never missed
      {Get, "nbb", "?ud", 0, 0, "?ud", ""},
      {Get, "beb", "U?U", 0, 3, "U?U", ""},
      {Get, "Ebb", "?dU", 0, 0, "?dU", "GetAuswahlButton: " + noDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Objects) + " " + c.Before + " routine " + std::to_string(c.Routine));
    std::array<std::unique_ptr<QObject>, 3> owned;
    selcases::TButtons buttons{};
    std::string both;  // the states pattern with the non-'b' objects absent
    for (size_t i = 0; i < 3; ++i) {
      owned[i] = FailureObject(c.Objects[i]);
      buttons[i] = owned[i].get();
      both += c.Objects[i] == 'b' ? c.Before[i] : '-';
    }
    selcases::Lay(both.c_str(), buttons);
    ClearCapturedReports();
    EXPECT_EQ(Call(c.Routine, buttons, c.Kind), c.Result);
    std::string after = selcases::Read(both.c_str(), buttons);
    for (char& ch : after)
      if (ch == '-') ch = '?';
    EXPECT_EQ(after, c.After);
    if (c.Report.empty())
      EXPECT_THAT(CapturedTexts(), IsEmpty());
    else
      EXPECT_THAT(CapturedTexts(), ElementsAreArray({c.Report}));
  }
}

}  // namespace

#include "SelectionButtonsTest.moc"
