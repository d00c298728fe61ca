// The value suggestions against the host model: the values of one or two classes each listed once
// with the class they came from, truth values without asking the host, the no-value text, taking a
// value over, OK without a value, cancel, the caption, the filter kind, the progress in the status
// bar, and the host's faults (missing callbacks, no status bar, over-long texts, NUL bytes, a
// callback that throws).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/ui/StatusBarProgress.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclStatusBar.h"
#include "controls/filterpanel/FilterPanel.h"
#include "controls/wertelist/DlgWertVorschlag.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/controls/support/HostModel.h"
#include "tests/controls/support/ModalScript.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/DlgCapture.h"

namespace {

using TTexts = std::vector<std::string>;
using TScript = TModalScript<TWertVorschlag>;

// The entries the dialog lists, in their order.
TTexts Entries(TWertVorschlag& D) {
  TTexts out;
  // Indices run from 0 to ListBoxCount()-1, so the texts keep the list's order.
  for (int i = 0; i < D.FilterPanel->ListBoxCount(); ++i)
    out.push_back(D.FilterPanel->ListBoxItem(i));
  return out;
}

// Selects the entry Text as a click of the user does.
void Choose(TWertVorschlag& D, const std::string& Text) {
  D.FilterPanel->SetSelectedString(Text);
  // The click handler is called directly so the dialog updates its choice as it would after a
  // mouse click.
  D.FilterPanelListBoxClick(D.FilterPanel);
}

class WertVorschlag : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // German format settings give decimal commas, as in the "1,75" and "12,5" cases. The reports
    // are cleared so each test sees only its own.
    SetFormatSettingsProvider(&GermanFormatSettings);
    ClearCapturedReports();
    // Two classes carrying a small integer: 3, 5, 3 on the pipes and 5, 7 on the manholes.
    for (const auto& [obj, value] : std::vector<std::pair<TObjectHandle, const char*>>{
             {1, "3"}, {2, "5"}, {3, "3"}, {11, "5"}, {12, "7"}})
      Host.SetValue(obj, "Anzahl", value);
    Host.SetValue(12, "Länge", "40");
  }
  void TearDown() override {
    SetFormatSettingsProvider(nullptr);
    FormTest::TearDown();
  }

  // Runs the dialog for FullName on the classes Classes with Act in place of the user.
  int Run(const TArrObjProc& Classes, TScript::TAct Act, TsSelect Select = tsAll,
          TStatusBar* Bar = nullptr) {
    // The script runs Act once the dialog is shown and records the show count and caption. Dlg
    // changes Value and ClassIndex only on a choice, so their starting values "unverändert" and 99
    // show an untouched result.
    TScript script(std::move(Act));
    const int result = TWertVorschlag::Dlg(Value, ClassIndex, Bar, Classes, Select);
    Shown = script.Shown;
    Caption = script.Caption;
    return result;
  }

  THostModel Host;
  std::string Value = "unverändert";
  int32_t ClassIndex = 99;
  int Shown = 0;
  std::string Caption;
};

TEST_F(WertVorschlag, ListsEachValueOnceWithItsClass) {
  const struct {
    const char* Attr;
    bool BothClasses;
    TsSelect Select;
    TTexts Listed;
    const char* Chosen;
    int32_t Class;
  } cases[] = {
      {"Anzahl", true, tsAll, {"3", "5", "7"}, "7", 1},
      {"Anzahl", true, tsAll, {"3", "5", "7"}, "5", 0},
      {"Anzahl", true, tsMarked, {"5"}, "5", 0},
      // Objects without a value contribute the no-value text with their class.
      {"Bezeichnung", false, tsAll, {"<kein Wert>", "H 100", "H 200"}, "<kein Wert>", 0},
      {"Länge", true, tsAll, {"1,75", "12,5", "40"}, "1,75", 1},
      // Truth values: ja and nein of the first class.
      {"Saniert", true, tsAll, {"ja", "nein"}, "nein", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + " " + c.Chosen);
    // A single-class case reads only the pipes, so the no-value text comes from pipes without a
    // Bezeichnung.
    const TArrObjProc classes = c.BothClasses
                                    ? Host.ClassList(c.Attr)
                                    : TArrObjProc{Host.ObjProc(THostModel::kPipe, c.Attr)};
    TTexts listed;
    const int result = Run(
        classes,
        [&](TWertVorschlag& d) {
          listed = Entries(d);
          Choose(d, c.Chosen);
          d.BtnUebernahme->click();
        },
        c.Select);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(listed, c.Listed);
    EXPECT_EQ(Value, c.Chosen);
    EXPECT_EQ(ClassIndex, c.Class);
  }
  // None of the cases may leave a report behind.
  EXPECT_THAT(CapturedTexts(), testing::IsEmpty());
}

TEST_F(WertVorschlag, TruthValuesAreNotAskedFromTheHost) {
  // For a truth-valued attribute the dialog must list ja and nein without iterating or calling the
  // host at all.
  Run(Host.ClassList("Saniert"), [](TWertVorschlag& d) { d.BtnAbbrechen->click(); });
  EXPECT_EQ(Host.IterateCalls, 0);
  EXPECT_THAT(Host.Calls, testing::IsEmpty());
}

TEST_F(WertVorschlag, NoObjectsListOnlyTheNoValueText) {
  TTexts listed;
  const int result = Run(
      {Host.ObjProc(THostModel::kManhole, "Bezeichnung")},
      [&](TWertVorschlag& d) {
        listed = Entries(d);
        d.BtnUebernahme->click();  // the one entry is selected at the start
      },
      tsMarked);
  // With tsMarked the manholes yield no object, so the no-value text stands alone. It is selected
  // at the start, so OK alone accepts it with class index -1.
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(listed, TTexts{"<kein Wert>"});
  EXPECT_EQ(Value, "<kein Wert>");
  EXPECT_EQ(ClassIndex, -1);
}

TEST_F(WertVorschlag, OkWithoutValueAsksAndStaysOpenCancelKeepsTheValue) {
  TDlgCapture boxes;
  bool openAfterOk = false;
  int resultAfterOk = -1;
  const int result = Run(Host.ClassList("Anzahl"), [&](TWertVorschlag& d) {
    // The selection is cleared and the click handler run, so the dialog records that no value is
    // chosen.
    d.FilterPanel->FListBox->clearSelection();
    d.FilterPanelListBoxClick(d.FilterPanel);
    // With no value chosen, OK shows one information box and leaves the dialog open and not
    // accepted. Cancel then rejects it, and the in-out values stay as they were.
    d.BtnUebernahme->click();
    openAfterOk = d.isVisible();
    resultAfterOk = d.result();
    d.BtnAbbrechen->click();
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].Text, "Kein Wert ausgewählt!");
  EXPECT_EQ(boxes.Shown()[0].Type, mtInformation);
  EXPECT_EQ(boxes.Shown()[0].Buttons, mbOK);
  EXPECT_TRUE(openAfterOk);
  EXPECT_NE(resultAfterOk, QDialog::Accepted);
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(Value, "unverändert");
  EXPECT_EQ(ClassIndex, 99);
}

TEST_F(WertVorschlag, DoubleClickTakesTheValueOver) {
  const int result = Run(Host.ClassList("Anzahl"), [&](TWertVorschlag& d) {
    Choose(d, "7");
    // A double-click must accept just as OK does, with the value's class.
    d.FilterPanelListBoxDblClick(d.FilterPanel);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(Value, "7");
  EXPECT_EQ(ClassIndex, 1);
}

TEST_F(WertVorschlag, TheIncomingValueIsSelectedAtTheStart) {
  // An incoming value found in the list is preselected and counts as chosen, so OK alone accepts
  // it.
  Value = "40";
  std::string selected;
  Run(Host.ClassList("Länge"), [&](TWertVorschlag& d) {
    selected = d.FilterPanel->SelectedString();
    EXPECT_TRUE(d.ValueChosen());
    d.BtnUebernahme->click();
  });
  EXPECT_EQ(selected, "40");
  EXPECT_EQ(Value, "40");
  EXPECT_EQ(ClassIndex, 0);
}

TEST_F(WertVorschlag, CaptionAndFilterKindFollowTheClasses) {
  const struct {
    TArrObjProc Classes;
    const char* Caption;
    TFilterTyp Kind;
  } cases[] = {
      {{Host.ObjProc(THostModel::kPipe, "Bezeichnung")},
       "Haltung: verfügbare Werte <Bezeichnung>",
       ftString},
      {Host.ClassList("Länge"), "verfügbare Werte <Länge>", ftDouble},
      {Host.ClassList("Anzahl"), "verfügbare Werte <Anzahl>", ftInteger},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    TFilterTyp kind = ftString;
    Run(c.Classes, [&](TWertVorschlag& d) {
      kind = d.FilterPanel->FilterTyp();
      d.BtnAbbrechen->click();
    });
    EXPECT_EQ(Caption, c.Caption);
    EXPECT_EQ(kind, c.Kind);
  }
}

TEST_F(WertVorschlag, EmptyClassListIsReportedAndShowsNoDialog) {
  // An empty class list is reported once, shows no dialog and returns Rejected without touching
  // Value.
  const int result = Run({}, [](TWertVorschlag& d) { d.BtnUebernahme->click(); });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(Shown, 0);
  EXPECT_THAT(CapturedTexts(),
              testing::ElementsAre("Keine Klassen für das Lesen der verfügbaren Werte angegeben!"));
  EXPECT_EQ(Value, "unverändert");
  ClearCapturedReports();
}

TEST_F(WertVorschlag, ProgressRunsInTheStatusBarWhileReading) {
  QWidget window;
  auto* bar = new TStatusBar(&window);
  bar->AddPanel({}, 100);
  bar->AddPanel({}, 200);
  TArrObjProc classes = Host.ClassList("Anzahl");
  std::vector<std::string> seen;
  // Each class's Obj_Iterate is wrapped to record panel 1's text and the progress maximum at the
  // moment reading starts. The host's own iteration still runs afterwards.
  for (TObjProcedure& cls : classes) {
    cls.Obj_Iterate = [bar, &seen, inner = cls.Obj_Iterate](TsSelect ts, TUsrClassIteratorProc p,
                                                            void* data) {
      const TStatusBarData* progress = StatusBarData(bar);
      seen.push_back(bar->PanelText(1).toStdString() + " / " +
                     std::to_string(progress ? progress->maxAnzahl : -1));
      inner(ts, p, data);
    };
  }
  Run(
      classes, [](TWertVorschlag& d) { d.BtnAbbrechen->click(); }, tsAll, bar);
  // Five objects in all; the text in panel 1, and the progress ended afterwards.
  EXPECT_THAT(seen, testing::Each(std::string(" Einlesen Werte ... / 5")));
  EXPECT_EQ(seen.size(), 2u);
  // After the dialog the progress data is gone and panel 1 holds a single space.
  EXPECT_EQ(StatusBarData(bar), nullptr);
  EXPECT_EQ(bar->PanelText(1).toStdString(), " ");
}

TEST_F(WertVorschlag, ValuesAreCleanedUp) {
  // Leading blanks and tabs are trimmed, a value of only "\r\n" counts as no value, and line
  // breaks inside a value become commas.
  Host.SetValue(1, "Bezeichnung", "  \t Schacht A");
  Host.SetValue(2, "Bezeichnung", "\r\n");
  Host.SetValue(1, "Schäden", "Riss\r\nBruch\r\nWurzel");
  const struct {
    const char* Attr;
    TTexts Listed;
  } cases[] = {
      {"Bezeichnung", {"<kein Wert>", "Schacht A"}},
      {"Schäden", {"<kein Wert>", "Riss,Bruch,Wurzel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attr);
    TTexts listed;
    Run({Host.ObjProc(THostModel::kPipe, c.Attr)}, [&](TWertVorschlag& d) {
      listed = Entries(d);
      d.BtnAbbrechen->click();
    });
    EXPECT_EQ(listed, c.Listed);
  }
}

TEST_F(WertVorschlag, HostFaultsGiveNeutralEntries) {
  const struct {
    THostFault Fault;
    const char* Attr;
    TTexts Listed;
    TTexts Reports;
  } cases[] = {
      // Missing callbacks are skipped: nothing is read, the no-value text stands alone.
      {hfMissing, "Bezeichnung", {"<kein Wert>"}, {}},
      {hfMissing, "Saniert", {"ja", "nein"}, {}},
      {hfNulBytes, "Bezeichnung", {"ab"}, {}},
      {hfNulBytes, "Anzahl", {"ab"}, {}},
      {hfOverLong, "Bezeichnung", {"<kein Wert>"}, {}},
      {hfOverLong, "Anzahl", {std::string(255, '7')}, {}},
      {hfNegative, "Bezeichnung", {"<kein Wert>"}, {}},
      {hfLengthMismatch, "Bezeichnung", {"<kein Wert>", "H 100", "H 200"}, {}},
      // Each object's failure is reported and gives no value; the class is read to its end.
      {hfThrows,
       "Bezeichnung",
       {"<kein Wert>"},
       {"TBGetProp: Host kaputt", "TBGetProp: Host kaputt", "TBGetProp: Host kaputt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + " fault " + std::to_string(c.Fault));
    // Each case uses a fresh host, so a fault set here never reaches the fixture's Host.
    THostModel host;
    host.SetFault(c.Attr, c.Fault);
    ClearCapturedReports();
    TTexts listed;
    Run({host.ObjProc(THostModel::kPipe, c.Attr)}, [&](TWertVorschlag& d) {
      listed = Entries(d);
      d.BtnAbbrechen->click();
    });
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(listed, c.Listed);
    EXPECT_EQ(CapturedTexts(), c.Reports);
  }
  ClearCapturedReports();
}

// The host's reading of one object fails inside the dialog: that object gives no value, the
// objects after it are still read.
TEST_F(WertVorschlag, AFailingObjectKeepsTheObjectsAfterIt) {
  Host.SetValue(3, "Bezeichnung", "H 300");
  TObjProcedure pipes = Host.ObjProc(THostModel::kPipe, "Bezeichnung");
  const TGetPropProc hostGetProp = pipes.Obj_GetProp;
  std::vector<TObjectHandle> asked;
  pipes.Obj_GetProp = [&](TObjectHandle Obj, TProps* o, char* fldValue, int32_t Lae, int32_t Dez,
                          double faktor) -> int32_t {
    asked.push_back(Obj);
    // Object 2 throws while 1 and 3 still read. Its entry becomes the no-value text, and the
    // single report carries the "TBGetProp: " prefix.
    if (Obj == 2) throw std::runtime_error("Objekt 2 gesperrt");
    return hostGetProp(Obj, o, fldValue, Lae, Dez, faktor);
  };
  ASSERT_EQ(Host.Class(THostModel::kPipe).Objects, (std::vector<TObjectHandle>{1, 2, 3}));
  TTexts listed;
  Run({pipes}, [&](TWertVorschlag& d) {
    listed = Entries(d);
    Choose(d, "H 300");
    d.BtnUebernahme->click();
  });
  EXPECT_THAT(listed, testing::UnorderedElementsAre("H 100", "<kein Wert>", "H 300"));
  EXPECT_EQ(Value, "H 300");
  EXPECT_EQ(ClassIndex, 0);
  EXPECT_THAT(asked, testing::Contains(3));
  EXPECT_EQ(TakeReports(), TTexts{"TBGetProp: Objekt 2 gesperrt"});
}

// Reading fails as a whole (the host's iteration throws): what was read is listed, the incoming
// value is still selected and taken as the choice, and the failure is reported once.
TEST_F(WertVorschlag, AfterAFailedReadingTheIncomingValueIsStillSelected) {
  TArrObjProc classes = Host.ClassList("Anzahl");
  const TIterateObjsProc hostIterate = classes[0].Obj_Iterate;
  // The host's whole iteration of the first class runs, then throws. Only the pipes' "3" and "5"
  // are listed, and the manholes' "7" never is.
  classes[0].Obj_Iterate = [&](TsSelect ts, TUsrClassIteratorProc Proc, void* usrData) {
    hostIterate(ts, Proc, usrData);
    throw std::runtime_error("Modell geschlossen");
  };
  // "5" was read before the failure, so it is still preselected and accepted with class index 0.
  // The failure is reported once, with the "TWertVorschlag.FormShow: " prefix.
  Value = "5";
  TTexts listed;
  bool chosen = false;
  const int result = Run(classes, [&](TWertVorschlag& d) {
    listed = Entries(d);
    chosen = d.ValueChosen();
    d.BtnUebernahme->click();
  });
  EXPECT_EQ(listed, (TTexts{"3", "5"}));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(Value, "5");
  EXPECT_EQ(ClassIndex, 0);
  EXPECT_EQ(TakeReports(), TTexts{"TWertVorschlag.FormShow: Modell geschlossen"});
}

TEST_F(WertVorschlag, EachMissingCallbackIsSkippedAlone) {
  const struct {
    const char* Missing;
    TTexts Listed;
  } cases[] = {
      {"Obj_Anz", {"<kein Wert>", "H 100", "H 200", "S 1", "S 2"}},
      {"Obj_Iterate", {"<kein Wert>"}},
      {"Obj_GetProp", {"<kein Wert>"}},
  };
  // The status bar lives across all cases, so each case must also leave no progress data behind.
  QWidget window;
  auto* bar = new TStatusBar(&window);
  bar->AddPanel({}, 100);
  bar->AddPanel({}, 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Missing);
    TArrObjProc classes = Host.ClassList("Bezeichnung");
    for (TObjProcedure& cls : classes) {
      // Only one callback is removed per case. Without Obj_Anz the values of both classes are
      // still read, while without Obj_Iterate or Obj_GetProp only the no-value text is left.
      if (std::string(c.Missing) == "Obj_Anz") cls.Obj_Anz = nullptr;
      if (std::string(c.Missing) == "Obj_Iterate") cls.Obj_Iterate = nullptr;
      if (std::string(c.Missing) == "Obj_GetProp") cls.Obj_GetProp = nullptr;
    }
    TTexts listed;
    Run(
        classes,
        [&](TWertVorschlag& d) {
          listed = Entries(d);
          d.BtnAbbrechen->click();
        },
        tsAll, bar);
    EXPECT_EQ(listed, c.Listed);
    EXPECT_EQ(StatusBarData(bar), nullptr);
  }
  EXPECT_THAT(CapturedTexts(), testing::IsEmpty());
}

TEST_F(WertVorschlag, RenderedWithValues) {
  Host.SetValue(1, "Bezeichnung", "Haltung 100");
  Host.SetValue(2, "Bezeichnung", "Haltung 200 (Entlastung)");
  // The suffix is the device pixel ratio times 100, e.g. "_125" at 1.25, so shots at different
  // scales keep separate files.
  const QString suffix = QStringLiteral("_%1").arg(qRound(qApp->devicePixelRatio() * 100));
  Run(Host.ClassList("Bezeichnung"), [&](TWertVorschlag& d) {
    // Pending events are processed first so the layout is settled before the grab and the geometry
    // checks.
    QApplication::processEvents();
    const QImage shot = d.grab().toImage();
    EXPECT_TRUE(shot.save(SandboxFile("wertvorschlag") + suffix + ".png", "PNG"));
    // The buttons sit inside the client area, side by side, below the list.
    const QRect ok = d.BtnUebernahme->geometry();
    const QRect cancel = d.BtnAbbrechen->geometry();
    // Cancel's right edge lies at or left of OK's left edge, so cancel stands to the left of OK.
    EXPECT_LE(cancel.right(), ok.left());
    const QRect okInDialog(d.BtnUebernahme->mapTo(&d, QPoint(0, 0)), ok.size());
    EXPECT_TRUE(d.rect().contains(okInDialog));
    EXPECT_GE(d.FilterPanel->FListBox->height(), 40);
    d.BtnAbbrechen->click();
  });
}

}  // namespace
