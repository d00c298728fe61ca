// The attribute type control on a host form, against the host model: the editor of every kind,
// writing and reading the value of every kind (the no-value text in and out), the no-value and
// default operations, the choose button's paths (value suggestions, the host's object, material
// and symbol choosers) with the form's data state, the date periods around the date dialog,
// enabling, the drop-downs, the four ways to initialise, the host's faults, and pictures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/core/TBConvert.h"
#include "base/ui/ColorComboEdit.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "base/ui/ZolmFileDialogs.h"
#include "controls/attrtype/AttributTypeControl.h"
#include "controls/datedlg/CalendarComboEdit.h"
#include "controls/datedlg/DlgGetDate.h"
#include "controls/filterpanel/FilterPanel.h"
#include "controls/multiwl/SelectMultiWerteListBox.h"
#include "controls/rxedit/RxSpinEdit.h"
#include "controls/wertelist/DlgWertVorschlag.h"
#include "controls/wertelist/WerteListBox.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/controls/support/HostModel.h"
#include "tests/controls/support/ModalScript.h"
#include "tests/support/CaptureSink.h"

// A host's data-entry form with one attribute field; it records the field's change events.
class TAttrTypeHost : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Places the label and the control at fixed bounds on the form's Panel, so every editor of the
  // control is 21 high and starts from a known layout. The change handler counts into Changes;
  // tests set Changes to 0 before an action, so a count above zero means that action fired at
  // least one change.
  explicit TAttrTypeHost(QWidget* Main) : TZolm_Allgemein(Main) {
    SetBounds(this, 80, 80, 320, 70);
    Label = new QLabel(QStringLiteral("Wert:"), Panel);
    SetBounds(Label, 10, 20, 80, 21);
    Ctrl = new TAttributTypeControl(Panel);
    Ctrl->setObjectName(QStringLiteral("AttrWert"));
    SetBounds(Ctrl, 100, 20, 200, 21);
    Ctrl->OnTextChange = [this](QObject* Sender) {
      // Every change event must name this control as its sender; a change raised from an inner
      // editor under its own name fails here.
      EXPECT_EQ(Sender, Ctrl);
      ++Changes;
    };
  }
  QLabel* Label = nullptr;
  TAttributTypeControl* Ctrl = nullptr;
  // Only ever compared with 0 or tested for being above 0, since some paths fire one event and
  // others two.
  int Changes = 0;
};

namespace {

// What the host's plain-function choosers saw and answer.
struct TChooserLog {
  // Counts calls of either chooser, so a test can tell whether the button reached a host chooser
  // at all.
  int Calls = 0;
  TModelHandle Model = 0;
  QWidget* MainForm = nullptr;
  QWidget* ParentForm = nullptr;
  std::string Classes;
  std::string NoValue;
  std::string Incoming;
  // True only when both button flags are set and the selection is tsAll; with tsMarked it stays
  // false.
  bool ShowFlags = false;
  // Sampled while the chooser runs, so it shows the data state the control set on the form during
  // the call, not after it.
  bool FormOutside = false;
  std::string Answer;
  // When false, the chooser refuses: the incoming name is left as it was and false is returned.
  bool Result = true;
  // Throws before the name is written, so a failing chooser can never hand back a value.
  bool Throw = false;
};
// Choosers are plain function pointers with no context, so they report through this one global;
// SetUp and several tests reset it to a default log before use.
TChooserLog gChooser;

// Records everything it is handed, then throws, refuses or answers from gChooser; on success the
// answer replaces sObjName in place.
bool ObjectChooser(TModelHandle hModel, QWidget* MainForm, QWidget* Parentform,
                   const std::string& sLstClsName, const std::string& sNoValue,
                   TsSelect& datenSelect, std::string& sObjName, bool bShowLinkDel,
                   bool bShowTippbutton) {
  ++gChooser.Calls;
  gChooser.Model = hModel;
  gChooser.MainForm = MainForm;
  gChooser.ParentForm = Parentform;
  gChooser.Classes = sLstClsName;
  gChooser.NoValue = sNoValue;
  gChooser.Incoming = sObjName;
  gChooser.ShowFlags = bShowLinkDel && bShowTippbutton && datenSelect == tsAll;
  // Parentform is a plain QWidget; the cast yields null for anything that is not a
  // TZolm_Allgemein, and FormOutside then stays false.
  auto* form = qobject_cast<TZolm_Allgemein*>(Parentform);
  gChooser.FormOutside = form && form->IsInDataState(dsOutside);
  if (gChooser.Throw) throw std::runtime_error("Auswahl kaputt");
  if (gChooser.Result) sObjName = gChooser.Answer;
  return gChooser.Result;
}

// Same pattern as ObjectChooser for symbols: it records the model, parent and incoming name, then
// throws, refuses or writes the answer into sSybName.
bool SymbolChooser(TModelHandle hModel, QWidget* ParentForm, std::string& sSybName) {
  ++gChooser.Calls;
  gChooser.Model = hModel;
  gChooser.ParentForm = ParentForm;
  gChooser.Incoming = sSybName;
  if (gChooser.Throw) throw std::runtime_error("Symbole kaputt");
  if (gChooser.Result) sSybName = gChooser.Answer;
  return gChooser.Result;
}

using TVorschlagScript = TModalScript<TWertVorschlag>;
using TDateScript = TModalScript<T_GetDate>;

// Each test gets a fresh shown host form, German number formats, an empty report capture and a
// reset chooser log.
class AttributTypeControl : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // The expected texts, such as "1234,5" and "1.234.567,250000", depend on the German decimal
    // comma and grouping dot set here.
    SetFormatSettingsProvider(&GermanFormatSettings);
    ClearCapturedReports();
    gChooser = TChooserLog();
    // The form is created without a main widget and owned by Form, so each test tears down its own
    // form.
    Form.reset(CreateForm<TAttrTypeHost>(nullptr));
    Form->show();
    // Lets the form and control get their windows before a test runs; the loading test relies on
    // the fixture's control already having left loading.
    QApplication::processEvents();
  }
  void TearDown() override {
    // The form goes before the format provider is cleared, the reverse of SetUp.
    Form.reset();
    SetFormatSettingsProvider(nullptr);
    FormTest::TearDown();
  }
  TAttributTypeControl* C() { return Form->Ctrl; }

  // The control set up for attribute FullName on every class of the model.
  void Init(const std::string& FullName, TReadWriteCompo Work = rwcRead) {
    // The work type is set before initialising because the chosen kind depends on it: "Symbol"
    // becomes acSymbol read/write but a plain string when read only.
    C()->SetA_WorkType(Work);
    // Passes the form as main form, all classes that carry the attribute, tsAll, and both host
    // choosers.
    C()->Set_InitValues(THostModel::kModel, Form.get(), nullptr, Host.Attr(FullName),
                        Host.ClassList(FullName), tsAll, &SymbolChooser, &ObjectChooser);
    // Initialisation itself may fire changes; resetting here makes later counts reflect only the
    // test's own action.
    Form->Changes = 0;
  }
  // The names of the visible editors.
  std::vector<std::string> VisibleEditors() {
    // Only direct children count, and the choose button is left out, so the list holds exactly the
    // editors a user would see.
    std::vector<std::string> names;
    for (QWidget* w : C()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w != C()->ABtnWaehlen && w->isVisible()) names.push_back(w->objectName().toStdString());
    return names;
  }

  // Supplies attribute properties, class lists and per-class procedures by attribute name.
  THostModel Host;
  TFormPtr<TAttrTypeHost> Form;
};

using TTexts = std::vector<std::string>;

// The damage catalogue of the multi-value attribute: short=long.
const char* const kSchaeden = "RI=Riss\r\nBR=Bruch\r\nWU=Wurzeleinwuchs\r\nAB=Ablagerung";

// Each row names the kind and the one visible editor an attribute and work type must give, plus
// the choose button's hint; the same control is reinitialised row after row, so a row also checks
// that nothing from the row before is left over.
TEST_F(AttributTypeControl, EveryKindShowsItsEditor) {
  const struct {
    const char* Attr;
    TReadWriteCompo Work;
    TActiveComp Kind;
    const char* Editor;
    bool ReadOnlyEdit;
    const char* Hint;
  } cases[] = {
      {"Bezeichnung", rwcRead, acString, "AEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Bauart", rwcRead, acWLL, "AWListBox", false, "Auswahl aus vorhandenen Werten"},
      {"Eigentümer", rwcRead, acObject, "AEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Eigentümer", rwcReadWrite, acObject, "AEdit", true, "Auswahl aus vorhandenen Werten"},
      {"Durchmesser", rwcRead, acInteger, "ASpinEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Nennweite", rwcRead, acInteger, "ASpinEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Länge", rwcRead, acDouble, "ACalcEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Saniert", rwcRead, acBool, "AComboBox", false, "Auswahl aus vorhandenen Werten"},
      {"Dokument", rwcRead, acFile, "AFilenameEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Foto", rwcRead, acFile, "AFilenameEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Prüfdatum", rwcRead, acDate, "ACalendarEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Symbol", rwcReadWrite, acSymbol, "AComboEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Symbol", rwcRead, acString, "AEdit", false, "Auswahl aus vorhandenen Werten"},
      {"aus Material-Datenbank", rwcRead, acMaterial, "AEdit", true,
       "Auswahl von Eigenschaften aus der\nMaterial-Datenbank"},
      {"Farbe", rwcRead, acColor, "AColorComboEdit", false, "Auswahl aus vorhandenen Werten"},
      {"Schäden", rwcRead, acMultiWL, "ASelMultiWLBox", false, "Auswahl aus vorhandenen Werten"},
  };
  // The material kind first, so the next kinds show that the hint and read-only go again.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + (c.Work == rwcRead ? " read" : " read/write"));
    // Reinitialising the same control is part of the check: the previous kind's editor must be
    // hidden again.
    Init(c.Attr, c.Work);
    EXPECT_EQ(C()->ActiveComp(), c.Kind);
    EXPECT_EQ(VisibleEditors(), TTexts{c.Editor});
    ASSERT_NE(C()->ActiveEditor(), nullptr);
    EXPECT_EQ(C()->ActiveEditor()->objectName().toStdString(), c.Editor);
    EXPECT_TRUE(C()->ActiveEditor()->isEnabled());
    // Read-only is only meaningful for the plain edit; the object kind is read-only under
    // read/write, and the material kind under read.
    if (std::string(c.Editor) == "AEdit") {
      EXPECT_EQ(C()->AEdit->isReadOnly(), c.ReadOnlyEdit);
    }
    EXPECT_EQ(Hint(C()->ABtnWaehlen).toStdString(), c.Hint);
    EXPECT_TRUE(C()->ABtnWaehlen->isVisible());
    // The editor fills the field beside the button.
    EXPECT_EQ(C()->ActiveEditor()->geometry().right() + 1, C()->ABtnWaehlen->geometry().left());
    EXPECT_EQ(C()->ActiveEditor()->height(), 21);
  }
  // After all the switches the control keeps the 21 set in the host, and the button keeps its
  // width of 24.
  EXPECT_EQ(C()->height(), 21);
  EXPECT_EQ(C()->ABtnWaehlen->width(), 24);
  // Switching kinds must not raise any report.
  EXPECT_THAT(CapturedTexts(), testing::IsEmpty());
}

// Each row is written once and read twice, with the no-value output flag on and off. For example,
// an empty text reads "<kein Wert>" on and "" off, but an integer reads "0" either way; "2.25"
// comes back as "2,25"; "NEIN" reads "nein"; a week period "15.03.2024" reads "11.2024"; an empty
// colour reads white.
TEST_F(AttributTypeControl, TextRoundTripsPerKind) {
  const struct {
    const char* Attr;
    TReadWriteCompo Work;
    const char* Written;
    const char* Read;         // A_OutKeinWert on
    const char* ReadWithout;  // A_OutKeinWert off
  } cases[] = {
      {"Bezeichnung", rwcRead, "H 100", "H 100", "H 100"},
      {"Bezeichnung", rwcRead, "", "<kein Wert>", ""},
      {"Bezeichnung", rwcRead, "  <kein Wert> ", "  <kein Wert> ", ""},
      {"Eigentümer", rwcReadWrite, "Schacht 7", "Schacht 7", "Schacht 7"},
      {"aus Material-Datenbank", rwcRead, "Beton", "Beton", "Beton"},
      {"Nennweite", rwcRead, "", "0", "0"},
      {"Nennweite", rwcRead, "42", "42", "42"},
      {"Durchmesser", rwcRead, " 300 ", "300", "300"},
      {"Länge", rwcRead, "", "0", "0"},
      {"Länge", rwcRead, "1234,5", "1234,5", "1234,5"},
      {"Länge", rwcRead, "2.25", "2,25", "2,25"},
      {"Länge", rwcRead, "-1234567,125", "-1234567,125", "-1234567,125"},
      {"Saniert", rwcRead, "ja", "ja", "ja"},
      {"Saniert", rwcRead, "NEIN", "nein", "nein"},
      {"Saniert", rwcRead, "", "nein", "nein"},
      {"Saniert", rwcRead, "vielleicht", "", ""},
      {"Dokument", rwcRead, "/daten/plan.pdf", "/daten/plan.pdf", "/daten/plan.pdf"},
      {"Dokument", rwcRead, "", "<kein Wert>", ""},
      {"Prüfdatum", rwcRead, "24.12.2026", "24.12.2026", "24.12.2026"},
      {"Prüfdatum", rwcReadWrite, "", "<kein Wert>", ""},
      {"Inspektion (Woche.Jahr)", rwcRead, "15.03.2024", "11.2024", "11.2024"},
      {"Baujahr (Jahr)", rwcRead, "15.03.2024", "2024", "2024"},
      {"Symbol", rwcReadWrite, "Schieber", "Schieber", "Schieber"},
      {"Symbol", rwcReadWrite, "", "<kein Wert>", ""},
      {"Farbe", rwcRead, "R=1;G=2;B=3", "R=1;G=2;B=3", "R=1;G=2;B=3"},
      {"Farbe", rwcRead, "", "R=255;G=255;B=255", "R=255;G=255;B=255"},
      {"Bauart", rwcRead, "Beton", "Beton", "Beton"},
      {"Bauart", rwcRead, "", "<kein Wert>", ""},
      {"Bauart (Langtext)", rwcRead, "Betonrohr", "Betonrohr", "Betonrohr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + " '" + c.Written + "'");
    // Each row reinitialises, so the kind and the editor in use can change from one row to the
    // next.
    Init(c.Attr, c.Work);
    // The integer edit must show a written value, not keep an earlier one.
    C()->ASpinEdit->SetValue(99);
    C()->SetA_OutKeinWert(true);
    C()->SetText(c.Written);
    EXPECT_EQ(C()->Text(), c.Read);
    // Only the output changes with this flag; the stored value is the same, so the padded no-value
    // row reads as written when on and empty when off.
    C()->SetA_OutKeinWert(false);
    EXPECT_EQ(C()->Text(), c.ReadWithout);
    // Restored so the next row starts with the flag on, as the table's Read column assumes.
    C()->SetA_OutKeinWert(true);
  }
  EXPECT_THAT(CapturedTexts(), testing::IsEmpty());
}

// Each row first writes 7, then a bad text. "abc" and "1,2,3" leave 7 in place, while "7,5" on an
// integer is taken as a number and rounded, reading "8".
TEST_F(AttributTypeControl, TextsThatDoNotParseLeaveTheNumberAlone) {
  const struct {
    const char* Attr;
    const char* Bad;
    const char* Kept;
  } cases[] = {{"Nennweite", "abc", "7"}, {"Länge", "1,2,3", "7"}, {"Nennweite", "7,5", "8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + " " + c.Bad);
    Init(c.Attr);
    C()->SetText("7");
    C()->SetText(c.Bad);
    EXPECT_EQ(C()->Text(), c.Kept);
  }
}

// The decimal editor shows a confirmed value grouped with six decimals, but the control's text
// must still parse back to the same number.
TEST_F(AttributTypeControl, DecimalsReadBackAsNumbers) {
  Init("Länge");
  C()->SetText("1234567,25");
  // Shown grouped with six decimals, read as the number.
  EXPECT_EQ(C()->ACalcEdit->text().toStdString(), "1.234.567,250000");
  const std::string read = C()->Text();
  double value = 0;
  // Only the parsed value is pinned, not the exact text, so grouping or decimal count in Text()
  // may differ from the editor's display.
  ASSERT_TRUE(ParseFloatRobust(read.c_str(), value)) << read;
  EXPECT_DOUBLE_EQ(value, 1234567.25);
  // A text the user typed and has not confirmed reads as typed.
  C()->ACalcEdit->setText(QStringLiteral("12,5"));
  EXPECT_EQ(C()->Text(), "12,5");
}

TEST_F(AttributTypeControl, WithoutNoValueInAnEmptyTextStaysEmpty) {
  // Set once before the loop; the rows show that Init does not turn it back on.
  C()->SetA_InKeinWert(false);
  const struct {
    const char* Attr;
    const char* Read;
  } cases[] = {{"Bezeichnung", ""}, {"Dokument", ""}, {"Saniert", ""}, {"Nennweite", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attr);
    Init(c.Attr);
    C()->SetText("");
    EXPECT_EQ(C()->Text(), c.Read);
  }
}

// For each kind: the no-value text, whether setting it makes the value count as no-value, and what
// the default reads as. A decimal's no-value text is "0,000000" but its default reads "0".
TEST_F(AttributTypeControl, NoValueAndDefaultOperations) {
  const struct {
    const char* Attr;
    const char* NoValue;
    bool IsNoValueAfterSet;
    const char* Standard;
  } cases[] = {
      {"Bezeichnung", "<kein Wert>", true, "<kein Wert>"},
      {"Nennweite", "0", true, "0"},
      {"Länge", "0,000000", true, "0"},
      {"Saniert", "nein", true, "nein"},
      // A colour has no no-value text: the integer's 0 is black.
      {"Farbe", "0", false, "R=255;G=255;B=255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attr);
    Init(c.Attr);
    EXPECT_EQ(C()->Get_NoValueProp(), c.NoValue);
    // "1" is a value for every kind in the table, so the no-value check must be false before the
    // no-value operation runs.
    C()->SetText("1");
    EXPECT_FALSE(C()->IS_NoValueProp());
    C()->Set_NoValueProp();
    EXPECT_EQ(C()->IS_NoValueProp(), c.IsNoValueAfterSet);
    C()->Set_StdValueProp();
    EXPECT_EQ(C()->Text(), c.Standard);
  }
  // A text attribute on its own: the no-value text appears only with output on, and writing any
  // real text ends the no-value state.
  Init("Bezeichnung");
  C()->Set_NoValueProp();
  EXPECT_TRUE(C()->IS_NoValueProp());
  EXPECT_EQ(C()->Text(), "<kein Wert>");
  C()->SetA_OutKeinWert(false);
  EXPECT_EQ(C()->Text(), "");
  C()->SetText("H 1");
  EXPECT_FALSE(C()->IS_NoValueProp());
}

// After a selection is made and the no-value text is asked for, the list holds exactly one
// no-value entry at the front: an empty first item is replaced, a missing entry is inserted, and
// an existing one is not doubled. An empty selection shows that entry.
TEST_F(AttributTypeControl, NoValueEntryOfAValueList) {
  const struct {
    TTexts Items;
    const char* Selected;
    TTexts After;
    const char* Shown;
  } cases[] = {
      {{"", "Beton", "PVC"}, "PVC", {"<kein Wert>", "Beton", "PVC"}, "PVC"},
      {{"Beton", "PVC"}, "", {"<kein Wert>", "Beton", "PVC"}, "<kein Wert>"},
      {{"<kein Wert>", "Beton"}, "Beton", {"<kein Wert>", "Beton"}, "Beton"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Selected);
    Init("Bauart");
    // Init fills the list from the host; clearing it makes the case's items the only ones present.
    C()->AWListBox->clear();
    for (const std::string& item : c.Items)
      C()->AWListBox->AddItem(item);
    C()->AWListBox->SetKurzText(c.Selected);
    EXPECT_EQ(C()->Get_NoValueProp(), "<kein Wert>");
    TTexts items;
    for (int i = 0; i < C()->AWListBox->count(); ++i)
      items.push_back(C()->AWListBox->itemText(i).toStdString());
    EXPECT_EQ(items, c.After);
    EXPECT_EQ(C()->AWListBox->Text(), c.Shown);
  }
}

// The choose button opens the suggestion dialog for these kinds; the script picks a text and
// accepts. While the dialog is up the form is in dsOutside, and afterwards it is not.
TEST_F(AttributTypeControl, ChooseButtonTakesASuggestedValue) {
  const struct {
    const char* Attr;
    TReadWriteCompo Work;
    const char* Chosen;
    const char* Read;
  } cases[] = {
      {"Bezeichnung", rwcRead, "H 200", "H 200"},
      {"Eigentümer", rwcRead, "<kein Wert>", "<kein Wert>"},
      {"Länge", rwcRead, "40", "40"},
      {"Saniert", rwcRead, "ja", "ja"},
      // A material attribute with more than one class has no one chooser to ask.
      {"aus Material-Datenbank", rwcRead, "<kein Wert>", "<kein Wert>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attr);
    Init(c.Attr, c.Work);
    bool outside = false;
    // The script runs once the modal dialog is shown; Shown counts how often that happened.
    TVorschlagScript script([&](TWertVorschlag& d) {
      outside = Form->IsInDataState(dsOutside);
      d.FilterPanel->SetSelectedString(c.Chosen);
      // The list's click handler is called directly after selecting, as a user's click on the
      // entry would.
      d.FilterPanelListBoxClick(d.FilterPanel);
      d.BtnUebernahme->click();
    });
    C()->ABtnWaehlen->click();
    EXPECT_EQ(script.Shown, 1);
    EXPECT_TRUE(outside);
    EXPECT_FALSE(Form->IsInDataState(dsOutside));
    EXPECT_EQ(C()->Text(), c.Read);
    // The editor's own change (where writing fires one), then the control's.
    EXPECT_GE(Form->Changes, 1);
  }
  // Cancel: nothing changes.
  Init("Bezeichnung");
  C()->SetText("H 100");
  Form->Changes = 0;
  TVorschlagScript cancel([](TWertVorschlag& d) { d.BtnAbbrechen->click(); });
  C()->BtnVorschlagClick();
  EXPECT_EQ(cancel.Shown, 1);
  EXPECT_EQ(C()->Text(), "H 100");
  EXPECT_EQ(Form->Changes, 0);
}

// Whatever the form's dsOutside state before the click, it is set during the dialog and restored
// afterwards, both when a value is taken and when the dialog is cancelled.
TEST_F(AttributTypeControl, ChooseButtonKeepsAStateTheFormHadBefore) {
  Init("Bezeichnung");
  const struct {
    bool Before;
    bool Chosen;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Before) + std::to_string(c.Chosen));
    if (c.Before)
      Form->IncludeDataState(dsOutside);
    else
      Form->ExcludeDataState(dsOutside);
    TVorschlagScript script([&](TWertVorschlag& d) {
      EXPECT_TRUE(Form->IsInDataState(dsOutside));
      (c.Chosen ? d.BtnUebernahme : d.BtnAbbrechen)->click();
    });
    C()->ABtnWaehlen->click();
    EXPECT_EQ(Form->IsInDataState(dsOutside), c.Before);
  }
  // Leaves the form without dsOutside, whatever the last row set.
  Form->ExcludeDataState(dsOutside);
}

// Which path the button takes: an object attribute with a chooser asks it once and shows no
// dialog; without a chooser nothing happens. A material attribute with one class gets its value
// with neither a chooser nor a dialog, while with several classes the suggestion dialog opens.
TEST_F(AttributTypeControl, ChooseButtonAsksTheHostsChoosers) {
  const struct {
    const char* Attr;
    TReadWriteCompo Work;
    bool OneClass;
    bool WithObjectChooser;
    bool ChooserAnswers;
    int ChooserCalls;
    int Suggestions;
    const char* Read;
  } cases[] = {
      {"Eigentümer", rwcReadWrite, false, true, true, 1, 0, "Schacht 7"},
      {"Eigentümer", rwcReadWrite, false, true, false, 1, 0, "<kein Wert>"},
      // Without an object chooser the button does nothing.
      {"Eigentümer", rwcReadWrite, false, false, true, 0, 0, "<kein Wert>"},
      {"aus Material-Datenbank", rwcRead, true, true, true, 0, 0, "Steinzeug"},
      {"aus Material-Datenbank", rwcRead, false, true, true, 0, 1, "<kein Wert>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + " chooser " + std::to_string(c.WithObjectChooser));
    // Each row starts with a fresh log whose answer is "Schacht 7" and whose willingness to answer
    // comes from the row.
    gChooser = TChooserLog();
    gChooser.Answer = "Schacht 7";
    gChooser.Result = c.ChooserAnswers;
    C()->SetA_WorkType(c.Work);
    const TProps props = Host.Attr(c.Attr);
    const TArrObjProc classes =
        c.OneClass ? TArrObjProc{Host.ObjProc(THostModel::kPipe, c.Attr)} : Host.ClassList(c.Attr);
    // tsMarked here, unlike Init's tsAll, so ShowFlags is not checked in this loop.
    C()->Set_InitValues(THostModel::kModel, Form.get(), nullptr, props, classes, tsMarked,
                        &SymbolChooser, c.WithObjectChooser ? &ObjectChooser : nullptr);
    Form->Changes = 0;
    // Cancels any suggestion dialog that appears; Shown tells whether one did.
    TVorschlagScript script([](TWertVorschlag& d) { d.BtnAbbrechen->click(); });
    C()->ABtnWaehlen->click();
    EXPECT_EQ(gChooser.Calls, c.ChooserCalls);
    EXPECT_EQ(script.Shown, c.Suggestions);
    EXPECT_EQ(C()->Text(), c.Read);
    // A change event fires exactly when a value other than the no-value text arrives; a refusal or
    // no chooser leaves the control empty and quiet.
    EXPECT_EQ(Form->Changes > 0, std::string(c.Read) != "<kein Wert>");
    EXPECT_FALSE(Form->IsInDataState(dsOutside));
  }
  // What the object chooser is handed.
  gChooser = TChooserLog();
  gChooser.Answer = "S 2";
  Init("Eigentümer", rwcReadWrite);
  C()->ABtnWaehlen->click();
  EXPECT_EQ(gChooser.Model, THostModel::kModel);
  EXPECT_EQ(gChooser.MainForm, Form.get());
  EXPECT_EQ(gChooser.ParentForm, Form.get());
  // Class names each end in CR LF, the last one included.
  EXPECT_EQ(gChooser.Classes, "Haltung\r\nSchacht\r\n");
  EXPECT_EQ(gChooser.NoValue, "<kein Wert>");
  // The empty control hands its no-value text to the chooser, not an empty string; the symbol
  // chooser below gets "" instead.
  EXPECT_EQ(gChooser.Incoming, "<kein Wert>");
  EXPECT_TRUE(gChooser.ShowFlags);
  // The form was already in dsOutside while the chooser ran, as with the suggestion dialog.
  EXPECT_TRUE(gChooser.FormOutside);
  EXPECT_EQ(C()->Text(), "S 2");
}

// The symbol editor's own button calls the symbol chooser with the current text; an answer
// replaces it and fires a change, a refusal leaves "Hydrant" and fires none.
TEST_F(AttributTypeControl, SymbolChooserBehindTheEditButton) {
  const struct {
    const char* Before;
    bool Answers;
    const char* Incoming;
    const char* Read;
    bool Changed;
  } cases[] = {
      {"", true, "", "Schieber", true},
      {"Hydrant", true, "Hydrant", "Schieber", true},
      {"Hydrant", false, "Hydrant", "Hydrant", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Before);
    Init("Symbol", rwcReadWrite);
    C()->SetText(c.Before);
    Form->Changes = 0;
    gChooser = TChooserLog();
    gChooser.Answer = "Schieber";
    gChooser.Result = c.Answers;
    C()->AComboEdit->DoButtonClick();
    EXPECT_EQ(gChooser.Calls, 1);
    EXPECT_EQ(gChooser.Incoming, c.Incoming);
    EXPECT_EQ(gChooser.ParentForm, Form.get());
    EXPECT_EQ(C()->Text(), c.Read);
    EXPECT_EQ(Form->Changes > 0, c.Changed);
  }
}

// The date drop-down opens the date dialog on the day the stored value stands for: the week period
// "15.03.2024" opens on 11.03.2024, the start of its week; the year opens on 01.01.2024; a plain
// date on itself; empty on today. The picked day comes back in the attribute's period, such as
// 30.09.2024 as "40.2024".
TEST_F(AttributTypeControl, DatePeriodsAroundTheDateDialog) {
  const struct {
    const char* Attr;
    const char* Written;
    const char* DialogStart;  // empty: today
    QDate Picked;
    const char* Read;
  } cases[] = {
      {"Inspektion (Woche.Jahr)", "15.03.2024", "11.03.2024", QDate(2024, 9, 30), "40.2024"},
      {"Baujahr (Jahr)", "15.03.2024", "01.01.2024", QDate(2021, 6, 1), "2021"},
      {"Prüfdatum", "15.03.2024", "15.03.2024", QDate(2025, 1, 2), "02.01.2025"},
      {"Inspektion (Woche.Jahr)", "", "", QDate(2024, 3, 15), "11.2024"},
  };
  // Read once before the loop; the empty row compares the dialog's start with it.
  const QDate today = QDate::currentDate();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + " " + c.Written);
    Init(c.Attr, rwcReadWrite);
    C()->SetText(c.Written);
    QDate start;
    TDateScript script([&](T_GetDate& d) {
      start = d.MonthCalendar->selectedDate();
      d.MonthCalendar->setSelectedDate(c.Picked);
      d.OKBtn->click();
    });
    // TextDropDown opens the dialog directly, without going through the editor's drop-down button.
    C()->TextDropDown();
    EXPECT_EQ(script.Shown, 1);
    // An empty DialogStart means today's date in the dialog's own text form.
    const std::string expected = *c.DialogStart ? c.DialogStart : T_GetDate::DateText(today);
    EXPECT_EQ(T_GetDate::DateText(start), expected);
    EXPECT_EQ(C()->Text(), c.Read);
  }
  EXPECT_THAT(CapturedTexts(), testing::IsEmpty());
}

// Disabling greys the editor and the button but keeps the editor visible and the value unchanged;
// enabling again restores both. "Sonderbauweise" is not in the refilled list and must still
// survive.
TEST_F(AttributTypeControl, EnablingKeepsTheValue) {
  const struct {
    const char* Attr;
    const char* Value;
  } cases[] = {{"Bauart", "Beton"},    {"Bauart", "Sonderbauweise"},
               {"Bezeichnung", "H 1"}, {"Länge", "2,5"},
               {"Saniert", "ja"},      {"Farbe", "R=1;G=2;B=3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + " " + c.Value);
    Init(c.Attr);
    // The value list is refilled for every row, not only the list rows, so the other kinds also
    // run with a known list.
    C()->AWListBox->clear();
    C()->AWListBox->AddItem("Beton");
    C()->AWListBox->AddItem("PVC");
    C()->SetText(c.Value);
    C()->SetEnabled(false);
    EXPECT_FALSE(C()->Enabled());
    EXPECT_FALSE(C()->ActiveEditor()->isEnabled());
    EXPECT_FALSE(C()->ABtnWaehlen->isEnabled());
    EXPECT_TRUE(C()->ActiveEditor()->isVisible());
    EXPECT_EQ(C()->Text(), c.Value);
    C()->SetEnabled(true);
    EXPECT_TRUE(C()->ActiveEditor()->isEnabled());
    EXPECT_TRUE(C()->ABtnWaehlen->isEnabled());
    EXPECT_EQ(C()->Text(), c.Value);
  }
}

// The file and colour hooks stand in for the host's dialogs and answer at once. Each kind's
// drop-down then writes its answer: a path, a colour as "R=10;G=20;B=30", a symbol from the symbol
// chooser, or, for a decimal, a calculator that is closed again.
TEST_F(AttributTypeControl, DropDownsOfTheKinds) {
  int files = 0;
  int colours = 0;
  const TFileDialogHook oldFile = SetFileDialogHook([&](const TFileDialogRequest&) {
    ++files;
    TFileDialogAnswer answer;
    answer.Accepted = true;
    answer.Files = {QStringLiteral("/daten/plan.pdf")};
    answer.FilterIndex = 1;
    return answer;
  });
  const TColorDialogHook oldColor = SetColorDialogHook([&](const TColorDialogRequest&) {
    ++colours;
    return TColorDialogAnswer{true, QColor(10, 20, 30)};
  });
  Init("Dokument");
  C()->TextDropDown();
  EXPECT_EQ(files, 1);
  EXPECT_EQ(C()->Text(), "/daten/plan.pdf");
  Init("Farbe");
  C()->TextDropDown();
  EXPECT_EQ(colours, 1);
  EXPECT_EQ(C()->Text(), "R=10;G=20;B=30");
  Init("Symbol", rwcReadWrite);
  // Init does not reset gChooser, so the answer set here, with Result still true from SetUp, is
  // what the symbol drop-down receives.
  gChooser.Answer = "Schieber";
  C()->TextDropDown();
  EXPECT_EQ(C()->Text(), "Schieber");
  Init("Länge");
  C()->TextDropDown();
  ASSERT_NE(C()->ACalcEdit->Calculator(), nullptr);
  EXPECT_TRUE(C()->ACalcEdit->Calculator()->isVisible());
  // The calculator is closed here so it does not stay open into the next Init.
  C()->ACalcEdit->Calculator()->close();
  Init("Bezeichnung");
  C()->TextDropDown();  // a plain text has none
  // The hooks in place before the test are put back, so later tests see the dialogs they had.
  SetFileDialogHook(oldFile);
  SetColorDialogHook(oldColor);
  EXPECT_THAT(CapturedTexts(), testing::IsEmpty());
}

// Four overloads of Set_InitValues must agree: the two given one class's procedures yield only
// "Haltung", the two given the class list yield "Haltung" and "Schacht". Each yields a decimal
// with the first class's factor 1.0.
TEST_F(AttributTypeControl, TheFourWaysToInitialise) {
  const TProps props = Host.Attr("Länge");
  const TObjProcedure pipe = Host.ObjProc(THostModel::kPipe, "Länge");
  const TAttrControl_InitVal1 one(THostModel::kPipe, props, pipe.Obj_Anz, pipe.Obj_First,
                                  pipe.Obj_Next, pipe.Obj_Iterate, pipe.Obj_GetProp, rwcRead, 0.0,
                                  pipe.Obj_GetMatProp, &SymbolChooser, &ObjectChooser);
  const TAttrControl_InitVal2 two(props, Host.ClassList("Länge"), rwcRead, &SymbolChooser,
                                  &ObjectChooser);
  const std::function<void()> ways[] = {
      [&] {
        C()->Set_InitValues(THostModel::kModel, Form.get(), nullptr, props, pipe.Obj_Anz,
                            pipe.Obj_First, pipe.Obj_Next, pipe.Obj_Iterate, pipe.Obj_GetProp,
                            tsAll, THostModel::kPipe, 0.0, pipe.Obj_GetMatProp, &SymbolChooser,
                            &ObjectChooser);
      },
      [&] { C()->Set_InitValues(THostModel::kModel, Form.get(), nullptr, tsAll, one); },
      [&] {
        C()->Set_InitValues(THostModel::kModel, Form.get(), nullptr, props, Host.ClassList("Länge"),
                            tsAll, &SymbolChooser, &ObjectChooser);
      },
      [&] { C()->Set_InitValues(THostModel::kModel, Form.get(), nullptr, tsAll, two); },
  };
  const TTexts classes[] = {
      {"Haltung"}, {"Haltung"}, {"Haltung", "Schacht"}, {"Haltung", "Schacht"}};
  for (size_t i = 0; i < std::size(ways); ++i) {
    SCOPED_TRACE(i + 1);
    // Written before each way, yet read back as "0": initialising does not keep an earlier value.
    C()->SetText("17");
    // A second initialisation replaces the classes of the first.
    ways[i]();
    ways[i]();
    TTexts names;
    for (const TObjProcedure& cls : C()->ArrObjProc())
      names.push_back(cls.Obj_Class);
    EXPECT_EQ(names, classes[i]);
    EXPECT_DOUBLE_EQ(C()->ArrObjProc().front().dFaktor, 1.0);
    EXPECT_EQ(C()->ActiveComp(), acDouble);
    EXPECT_EQ(C()->Text(), "0");
    EXPECT_EQ(C()->Props().sAttrName.str(), "Länge");
  }
}

// Failures from the host's choosers are caught and reported as "TAttributTypeControl.<operation>:
// <message>", in the order they happened. The value and the form's data state stay as they were.
TEST_F(AttributTypeControl, FailuresAreReportedUnderTheOperation) {
  // A host chooser that throws.
  gChooser.Throw = true;
  Init("Eigentümer", rwcReadWrite);
  C()->SetText("S 1");
  C()->ABtnWaehlen->click();
  // The object chooser threw, so "S 1" remains and dsOutside has been cleared again.
  EXPECT_EQ(C()->Text(), "S 1");
  EXPECT_FALSE(Form->IsInDataState(dsOutside));
  Init("Symbol", rwcReadWrite);
  C()->AComboEdit->DoButtonClick();
  EXPECT_EQ(CapturedTexts(),
            (TTexts{"TAttributTypeControl.Get_SelectVal: Auswahl kaputt",
                    "TAttributTypeControl.AComboEditButtonClick: Symbole kaputt"}));
  // Cleared so each fault row below compares only its own reports.
  ClearCapturedReports();

  // The host's values through the suggestions: missing callbacks, NUL bytes, a throwing callback.
  const struct {
    THostFault Fault;
    const char* Read;
    TTexts Reports;
  } cases[] = {
      {hfMissing, "<kein Wert>", {}},
      {hfNulBytes, "ab", {}},
      {hfOverLong, "<kein Wert>", {}},
      // each object's failure is reported where it happens, and the next object is read
      {hfThrows,
       "<kein Wert>",
       {"TBGetProp: Host kaputt", "TBGetProp: Host kaputt", "TBGetProp: Host kaputt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Fault));
    // A fresh host per row keeps a fault from carrying over into later rows or the fixture's Host.
    THostModel host;
    host.SetFault("Bezeichnung", c.Fault);
    C()->SetA_WorkType(rwcRead);
    C()->Set_InitValues(THostModel::kModel, Form.get(), nullptr, host.Attr("Bezeichnung"),
                        {host.ObjProc(THostModel::kPipe, "Bezeichnung")}, tsAll, nullptr, nullptr);
    // Accepts without picking: whatever the dialog has selected on its own becomes the value.
    TVorschlagScript script([](TWertVorschlag& d) { d.BtnUebernahme->click(); });
    C()->ABtnWaehlen->click();
    EXPECT_EQ(C()->Text(), c.Read);
    EXPECT_EQ(CapturedTexts(), c.Reports);
    ClearCapturedReports();
  }
}

// The shown fixture control is past loading, so switching to another kind clears the value list's
// text; with loading set, "Beton" survives the switch.
TEST_F(AttributTypeControl, LoadingKeepsTheValueListTextUntilTheWindow) {
  // After the window, switching the editor empties the value list's text; while loading not.
  for (const bool loading : {false, true}) {
    SCOPED_TRACE(loading);
    Init("Bauart");
    C()->SetText("Beton");
    if (loading) C()->SetLoading(true);
    Init("Bezeichnung");
    EXPECT_EQ(C()->AWListBox->Text(), loading ? "Beton" : "");
  }
  // A new window ends the loading and finds the containing form again.
  EXPECT_TRUE(C()->Loading());
  QWidget other;
  // Moving the control into another shown window ends loading and makes that window its containing
  // form.
  C()->setParent(&other);
  other.show();
  C()->show();
  QApplication::processEvents();
  EXPECT_FALSE(C()->Loading());
  EXPECT_EQ(C()->ParentForm(), &other);
  // Back on the form's panel, the containing form is the host form again.
  C()->setParent(Form->Panel);
  C()->show();
  QApplication::processEvents();
  EXPECT_EQ(C()->ParentForm(), Form.get());

  // A truth value written before the control's window keeps its entry through it.
  auto* fresh = new TAttributTypeControl(Form->Panel);
  EXPECT_TRUE(fresh->Loading());
  fresh->Set_InitValues(THostModel::kModel, Form.get(), nullptr, Host.Attr("Saniert"),
                        Host.ClassList("Saniert"), tsAll, nullptr, nullptr);
  fresh->SetText("nein");
  fresh->show();
  QApplication::processEvents();
  EXPECT_FALSE(fresh->Loading());
  EXPECT_EQ(fresh->Text(), "nein");
  // Two entries after the window appears: the truth-value list neither lost nor doubled its
  // entries through the loading phase.
  EXPECT_EQ(fresh->AComboBox->count(), 2);
  delete fresh;
}

// Builds one labelled control per kind in rows, checks the layout and saves a picture of the form.
// With ten rows of 27 the form is 20 + 270 = 290 high; the last row starts at 10 + 9 * 27 = 253
// and ends at 274.
TEST_F(AttributTypeControl, RenderedForSeveralKinds) {
  Host.SetValue(1, "Bezeichnung", "H 100");
  const struct {
    const char* Label;
    const char* Attr;
    TReadWriteCompo Work;
    const char* Value;
  } rows[] = {
      {"Text", "Bezeichnung", rwcRead, "Haltung 100"},
      {"Ganzzahl", "Nennweite", rwcRead, "300"},
      {"Dezimalzahl", "Länge", rwcRead, "1234,5"},
      {"Ja/Nein", "Saniert", rwcRead, "ja"},
      {"Datum", "Prüfdatum", rwcReadWrite, "24.12.2026"},
      {"Farbe", "Farbe", rwcReadWrite, "R=0;G=128;B=255"},
      {"Datei", "Foto", rwcRead, "/daten/fotos/h100.jpg"},
      {"Werteliste", "Bauart", rwcRead, "Steinzeug"},
      {"Material", "aus Material-Datenbank", rwcRead, "Beton C30/37"},
      {"Mehrfachwerte", "Schäden", rwcRead, "RI,WU"},
  };
  const int rowHeight = 27;
  SetBounds(Form.get(), 80, 80, 330, 20 + int(std::size(rows)) * rowHeight);
  // The fixture's own field is hidden so only the rows appear in the picture.
  Form->Ctrl->hide();
  Form->Label->hide();
  std::vector<TAttributTypeControl*> controls;
  int top = 10;
  for (const auto& r : rows) {
    auto* label = new QLabel(QString::fromUtf8(r.Label) + QLatin1Char(':'), Form->Panel);
    SetBounds(label, 10, top, 100, 21);
    auto* ctrl = new TAttributTypeControl(Form->Panel);
    // 115 + 205 = 320, inside the form's width of 330.
    SetBounds(ctrl, 115, top, 205, 21);
    ctrl->SetA_WorkType(r.Work);
    ctrl->Set_InitValues(THostModel::kModel, Form.get(), nullptr, Host.Attr(r.Attr),
                         Host.ClassList(r.Attr), tsAll, nullptr, nullptr);
    // The catalogue must be set before SetText so the written codes can be found.
    if (std::string(r.Attr) == "Schäden") ctrl->ASelMultiWLBox->SetPropWLL(kSchaeden);
    // The list entries are added before SetText; "Steinzeug" is then a known entry and reads back
    // below.
    if (std::string(r.Attr) == "Bauart") {
      ctrl->AWListBox->AddItem("Beton");
      ctrl->AWListBox->AddItem("Steinzeug");
    }
    ctrl->SetText(r.Value);
    label->show();
    ctrl->show();
    controls.push_back(ctrl);
    top += rowHeight;
  }
  // The integer row is disabled so the picture also shows a disabled field.
  controls[1]->SetEnabled(false);
  QApplication::processEvents();
  for (TAttributTypeControl* ctrl : controls) {
    // Each field lies inside the form, its editor beside its button.
    const QRect r(ctrl->mapTo(Form.get(), QPoint(0, 0)), ctrl->size());
    EXPECT_TRUE(Form->rect().contains(r));
    EXPECT_EQ(ctrl->ActiveEditor()->geometry().right() + 1, ctrl->ABtnWaehlen->geometry().left());
  }
  // The file name carries the device pixel ratio times 100, "_100" at 1.0 and "_200" at 2.0, so
  // pictures from different screens do not overwrite each other.
  const QString suffix = QStringLiteral("_%1").arg(qRound(qApp->devicePixelRatio() * 100));
  EXPECT_TRUE(Form->grab().save(SandboxFile("attributtypecontrol") + suffix + ".png", "PNG"));
  EXPECT_EQ(controls[7]->Text(), "Steinzeug");
}

// Multi-value texts read back as entries each followed by a comma, with empty entries dropped:
// "RI,,AB," reads "RI,AB,". With the attribute renamed to its "(Langtext)" form, long texts are
// written and read while the selection still holds the short codes.
TEST_F(AttributTypeControl, MultiValueListTexts) {
  const struct {
    bool Long;
    const char* Written;
    const char* Read;
    TTexts Short;
  } cases[] = {
      {false, "RI,WU", "RI,WU,", {"RI", "WU"}},
      {false, "BR", "BR,", {"BR"}},
      {false, "RI,,AB,", "RI,AB,", {"RI", "AB"}},
      {true, "Riss,Bruch", "Riss,Bruch,", {"RI", "BR"}},
      {true, "Ablagerung", "Ablagerung,", {"AB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Written);
    TProps props = Host.Attr("Schäden");
    if (c.Long) props.sAttrName = "Schäden (Langtext)";
    // Each row reinitialises the same control, so the short and long forms alternate on one
    // control.
    C()->Set_InitValues(THostModel::kModel, Form.get(), nullptr, props, Host.ClassList("Schäden"),
                        tsAll, nullptr, nullptr);
    ASSERT_EQ(C()->ActiveComp(), acMultiWL);
    // The catalogue is set after each initialisation and before writing, so the written texts can
    // be found.
    C()->ASelMultiWLBox->SetPropWLL(kSchaeden);
    C()->SetText(c.Written);
    EXPECT_EQ(C()->Text(), c.Read);
    EXPECT_EQ(C()->ASelMultiWLBox->SelecKurzTexts(), c.Short);
    // Enabling keeps the selection.
    C()->SetEnabled(false);
    EXPECT_FALSE(C()->ASelMultiWLBox->isEnabled());
    C()->SetEnabled(true);
    EXPECT_EQ(C()->Text(), c.Read);
  }
  // The drop-down opens the list the operation kind shows.
  C()->TextDropDown();
  EXPECT_TRUE(C()->ASelMultiWLBox->CBoxLang()->IsDroppedDown());
  // Closes the list again so it is not left open at teardown.
  C()->ASelMultiWLBox->DropDown(false);
  EXPECT_THAT(CapturedTexts(), testing::IsEmpty());
}

}  // namespace

#include "AttributTypeControlTest.moc"
