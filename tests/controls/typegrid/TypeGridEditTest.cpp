// Editing the typed grid in place, driven with mouse and keys as a user would: each column kind
// opens its editor or runs its action, a value goes back into the cell and to the owner's
// callbacks on commit and nowhere on cancel, moving on commits, structure changes cancel.

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "base/ui/ComboEdit.h"
#include "base/ui/DialogProvider.h"
#include "controls/attrtype/AttributTypeControl.h"
#include "controls/attrwindow/AttributComboEdit.h"
#include "controls/checkcombo/CheckCombo.h"
#include "controls/datedlg/DlgGetDate.h"
#include "controls/mydropdown/MyDropDown.h"
#include "controls/rxedit/RxSpinEdit.h"
#include "controls/wertelist/DlgWertVorschlag.h"
#include "tests/controls/support/ModalScript.h"
#include "tests/controls/typegrid/TypeGridFixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The columns of the editor layout.
enum TEditCol : int { ecText, ecCombo, ecInt, ecDouble, ecList, ecChecked, ecCount };

// Adds an editor-column layout and mouse helpers to the TypeGrid fixture. Grid() and Host come
// from that base.
class TypeGridEdit : public TypeGrid {
 protected:
  // One column per in-place editor, one glyph slot each, so that a click in the text opens it.
  void DeclareEditors(int iMin = 0, int iMax = 10, double dMin = 1, double dMax = 100) {
    // Columns are added in TEditCol order, so the enum values are the column indices. iMin/iMax go
    // to the integer column and dMin/dMax to the number column, so cases can pass reversed limits.
    // The checked and disabled lambdas read the host row on every call.
    TTypeGridHost& h = *Host;
    const auto checked = [&h](int, int r) { return h.Row(r).Checked; };
    const auto disabled = [&h](int, int r) { return h.Row(r).Disabled; };
    Grid()->Init(nullptr, "", 1, 0, THostModel::kModel, nullptr, "", nullptr);
    // The text column holds at most 10 characters (the maxLength checked below). The combo column
    // passes -1 and has no limit, as ChangeHandlerMarksATextOverTheColumnsLimit shows.
    Grid()->AddColEdit("Text", 90, h.TextChanged(), true, nullptr, disabled, nullptr, 10, "", "",
                       nullptr, sbbShow, "");
    // The work callback logs "work c,r" and writes its own text into the cell, which the open
    // combo edit then shows.
    Grid()->AddColEdit(
        "Combo", 90, h.TextChanged(), false,
        [this](int c, int r) {
          Host->Log("work", c, r);
          Grid()->SetCells(c, r, QStringLiteral("vom Besitzer"));
        },
        nullptr, nullptr, -1, "", "", nullptr, sbbShow, "");
    // The integer column's change callback logs "int v c,r" and its check callback logs "check
    // c,r".
    Grid()->AddColInteger(
        "Int", 80, [&h](int c, int r, int v) { h.Log("int " + std::to_string(v), c, r); }, checked,
        [&h](int c, int r) { h.Log("check", c, r); }, disabled, false, nullptr, iMin, iMax, "",
        nullptr, "", "");
    // The number column shows 2 decimals in the cell, while the callback gets the unrounded value:
    // typing "12,345" leaves "12,35" in the cell and reports 12.345.
    Grid()->AddColDouble(
        "Zahl", 80, [&h](int c, int r, double v) { h.Log("double " + std::to_string(v), c, r); },
        nullptr, nullptr, nullptr, false, nullptr, dMin, dMax, 2, "", nullptr, "", "");
    // Both list columns take their entries from the host's fill callback.
    Grid()->AddColList("Liste", 90, h.TextChanged(), h.Fill(), nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, true, sbbShow, false, "", "", "");
    Grid()->AddColCheckedList("Haken", 110, h.TextChanged(), h.Fill(), nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, true, sbbShow, false, "", "", "");
    Grid()->BeginUpdate();
    Grid()->SetRowcount(4);
    // Row 0 is the header, and rows 1 to 3 get the same data.
    for (int r = 1; r < 4; ++r) {
      Grid()->SetCells(ecText, r, QStringLiteral("alt%1").arg(r));
      Grid()->SetCells(ecCombo, r, QStringLiteral("c%1").arg(r));
      Grid()->SetCells(ecInt, r, QStringLiteral("5"));
      Grid()->SetCells(ecDouble, r, QStringLiteral("2,5"));
      Grid()->SetCells(ecList, r, QStringLiteral("Beton"));
      Grid()->SetCells(ecChecked, r, QStringLiteral("Beton;PVC"));
    }
    // Data has to be marked present, or clicks open no editor (see
    // FixedColumnAndNoDataOnlyPassTheClickOn).
    Grid()->SetNoDataYet(false);
    Grid()->EndUpdate();
    Shown();
    // Clearing here keeps the calls made while building and showing out of each case's
    // expectations.
    Host->Calls.clear();
  }

  // The owner's callbacks that report a value or an action (not the questions of painting).
  std::vector<std::string> Reported() const {
    std::vector<std::string> out;
    for (const std::string& c : Host->Calls)
      for (const char* p : {"text ", "int ", "double ", "colour ", "click ", "check ", "work "})
        if (c.rfind(p, 0) == 0) out.push_back(c);
    return out;
  }

  QPoint Mid(int c, int r) const { return CellRectOf(c, r).center(); }
  QRect CellRectOf(int c, int r) const { return Grid()->CellRect(c, r); }
  // A point in slot k of the cell, upper or lower half.
  QPoint InSlot(int c, int r, int k, bool Upper = true) const {
    const QRect cell = CellRectOf(c, r);
    const int slots = Grid()->Cols()[size_t(c)].iAnzBmpRechts;
    return {TrhTypeGrid::SlotLeft(cell, slots, k) + 8,
            Upper ? cell.y() + 2 : cell.y() + cell.height() - 2};
  }
  void Click(const QPoint& At, Qt::MouseButton Button = Qt::LeftButton) {
    QTest::mouseClick(Grid()->viewport(), Button, {}, At);
    // Processing events lets deferred work from the click finish before the checks.
    QApplication::processEvents();
  }
  QString Cell(int c, int r) const { return Grid()->Cells(c, r); }
};

// --- text editors ---

TEST_F(TypeGridEdit, TextEditorEndsByEnterEscapeFinishOrMoving) {
  // Each case ends the same edit a different way. Reports read "text old>new col,row".
  struct {
    const char* Name;
    std::function<void()> End;
    bool Commits;
  } cases[] = {
      {"Enter", [this] { QTest::keyClick(Grid()->FEdit, Qt::Key_Return); }, true},
      {"Escape", [this] { QTest::keyClick(Grid()->FEdit, Qt::Key_Escape); }, false},
      {"Finish", [this] { Grid()->Finish(); }, true},
      {"another cell", [this] { Click(Mid(ecText, 3)); }, true},
  };
  DeclareEditors();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // An earlier case may have committed "neu", so each case starts from "alt2" with an empty log.
    Grid()->SetCells(ecText, 2, QStringLiteral("alt2"));
    Host->Calls.clear();
    Click(Mid(ecText, 2));
    ASSERT_EQ(Grid()->OpenEditor(), Grid()->FEdit);
    EXPECT_TRUE(Grid()->FEdit->isVisible());
    EXPECT_EQ(Grid()->FEdit->text(), QStringLiteral("alt2"));
    EXPECT_EQ(Grid()->FEdit->geometry().left(), CellRectOf(ecText, 2).left());
    EXPECT_EQ(Grid()->FEdit->maxLength(), 10);
    Grid()->FEdit->selectAll();
    QTest::keyClicks(Grid()->FEdit, "neu");
    c.End();
    // A click on another cell may leave the line edit open, moved to row 3.
    EXPECT_TRUE(Grid()->FEdit->isHidden() || Grid()->iGridRowGlob == 3);
    if (c.Commits) {
      EXPECT_EQ(Cell(ecText, 2), QStringLiteral("neu"));
      EXPECT_THAT(Reported(), ElementsAre("text alt2>neu 0,2"));
    } else {
      EXPECT_EQ(Cell(ecText, 2), QStringLiteral("alt2"));
      EXPECT_THAT(Reported(), IsEmpty());
    }
    // Closes any editor left open before the next case.
    Grid()->DeActivate();
  }
}

TEST_F(TypeGridEdit, EmptyTextInAColumnThatNeedsOneKeepsTheOldText) {
  DeclareEditors();
  // Enter on an emptied text closes the editor, keeps "alt1" and reports nothing.
  Click(Mid(ecText, 1));
  Grid()->FEdit->clear();
  QTest::keyClick(Grid()->FEdit, Qt::Key_Return);
  EXPECT_TRUE(Grid()->FEdit->isHidden());
  EXPECT_EQ(Cell(ecText, 1), QStringLiteral("alt1"));
  EXPECT_THAT(Reported(), IsEmpty());
  // Unchanged text is reported all the same.
  Click(Mid(ecText, 1));
  QTest::keyClick(Grid()->FEdit, Qt::Key_Return);
  EXPECT_THAT(Reported(), ElementsAre("text alt1>alt1 0,1"));
}

TEST_F(TypeGridEdit, DisabledTextCellOpensNoEditor) {
  DeclareEditors();
  // Rows is indexed from 0 for grid row 1, so Rows[1] is grid row 2.
  Host->Rows[1].Disabled = true;
  Click(Mid(ecText, 2));
  EXPECT_EQ(Grid()->OpenEditor(), nullptr);
  EXPECT_TRUE(Grid()->FEdit->isHidden());
}

// The owner may bind the change handler to an edit of its own: red marks a text over the edit
// column's limit.
TEST_F(TypeGridEdit, ChangeHandlerMarksATextOverTheColumnsLimit) {
  // The colour checks go to an edit owned by the test rather than to the grid's editor.
  DeclareEditors();
  QLineEdit own(Host.get());
  own.setText(QStringLiteral("12345678901"));
  SetColor(&own, clYellow);
  // With no cell edited yet, the colour stays as set.
  Grid()->OnEditChange(&own);  // no cell edited yet
  EXPECT_EQ(Color(&own), clYellow);
  struct {
    int Col;
    const char* Text;
    TColor Expected;
  } cases[] = {
      {ecText, "1234567890", clWindow},  // at the limit of 10
      {ecText, "12345678901", clRed},
      {ecText, "", clWindow},
      {ecCombo, "12345678901234567890", clWindow},  // no limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A click opens a cell's editor, which sets the column whose limit applies. The limit is 10
    // for the text column and none for the combo column.
    Click(Mid(c.Col, 2));
    ASSERT_NE(Grid()->OpenEditor(), nullptr);
    own.setText(QString::fromUtf8(c.Text));
    Grid()->OnEditChange(&own);
    EXPECT_EQ(Color(&own), c.Expected);
    Grid()->DeActivate();
  }
  // A sender that is no edit changes nothing.
  SetColor(&own, clYellow);
  QWidget other;
  Grid()->OnEditChange(&other);
  Grid()->OnEditChange(nullptr);
  EXPECT_EQ(Color(&own), clYellow);
  // Neither the odd senders nor the cases raised an error report.
  EXPECT_THAT(TakeReports(), IsEmpty());
  EXPECT_THAT(Reported(), IsEmpty());
}

TEST_F(TypeGridEdit, ComboEditButtonRunsTheWorkCallbackAndShowsTheOwnersText) {
  DeclareEditors();
  Click(Mid(ecCombo, 2));
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FComboEdit);
  EXPECT_EQ(Grid()->FComboEdit->text(), QStringLiteral("c2"));
  // The combo edit is 4 px wider than its cell.
  EXPECT_EQ(Grid()->FComboEdit->width(), CellRectOf(ecCombo, 2).width() + 4);
  Grid()->FComboEdit->DoButtonClick();
  EXPECT_EQ(Grid()->FComboEdit->text(), QStringLiteral("vom Besitzer"));
  QTest::keyClick(Grid()->FComboEdit, Qt::Key_Return);
  // The work call comes first, then the commit of the text the owner wrote.
  EXPECT_THAT(Reported(), ElementsAre("work 1,2", "text vom Besitzer>vom Besitzer 1,2"));
}

TEST_F(TypeGridEdit, TwoSlotTextColumnOpensNoEditorFromItsText) {
  // Declared() sets up the full host form, whose name column has two glyph slots.
  Declared();
  Shown();
  Click(CellRectOf(hcName, 1).topLeft() + QPoint(4, 4));
  EXPECT_EQ(Grid()->OpenEditor(), nullptr);
  EXPECT_TRUE(Grid()->FEdit->isHidden());
  EXPECT_TRUE(Grid()->FComboEdit->isHidden());
}

// --- numbers ---

TEST_F(TypeGridEdit, IntegerCellOpensTheSpinEditorAndCommitsClamped) {
  // The value is clamped only when Min <= Max, and a non-integer text counts as 0. For example,
  // "15" with 0..10 commits 10, while "2,5" counts as 0 and a step up commits 1.
  struct {
    const char* Name;
    const char* CellText;
    int At;  // 0: the text area, 1: upper half of the glyph, -1: lower half
    int Min, Max;
    const char* Result;
  } cases[] = {
      {"text area", "5", 0, 0, 10, "int 5 2,1"},
      {"upper glyph half adds one", "5", 1, 0, 10, "int 6 2,1"},
      {"lower glyph half takes one", "5", -1, 0, 10, "int 4 2,1"},
      {"above the maximum", "15", 0, 0, 10, "int 10 2,1"},
      {"not a number", "abc", 0, 0, 10, "int 0 2,1"},
      {"a number with decimals is no integer", "2,5", 0, 0, 10, "int 0 2,1"},
      {"stepped from a number with decimals", "2,5", 1, 0, 10, "int 1 2,1"},
      {"blanks around an integer", " 7 ", 0, 0, 10, "int 7 2,1"},
      {"reversed limits do not clamp", "15", 0, 10, 0, "int 15 2,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Rebuilt each case, because the limits are part of the column.
    DeclareEditors(c.Min, c.Max);
    Grid()->SetCells(ecInt, 1, QString::fromLatin1(c.CellText));
    Click(c.At == 0 ? Mid(ecInt, 1) : InSlot(ecInt, 1, 0, c.At > 0));
    ASSERT_EQ(Grid()->OpenEditor(), Grid()->FRxSpinEdit);
    EXPECT_TRUE(Grid()->FRxSpinEdit->isVisible());
    QTest::keyClick(Grid()->FRxSpinEdit, Qt::Key_Return);
    EXPECT_TRUE(Grid()->FRxSpinEdit->isHidden());
    EXPECT_THAT(Reported(), ElementsAre(c.Result));
    const std::string r = c.Result;
    // Takes the value out of the report: for "int 10 2,1", find(' ', 4) is 6, so substr(4, 2) is
    // "10", which must also be the cell text.
    EXPECT_EQ(Cell(ecInt, 1).toStdString(), r.substr(4, r.find(' ', 4) - 4));
  }
}

TEST_F(TypeGridEdit, IntegerTypedValueCommitsAndEscapeCancels) {
  DeclareEditors();
  Click(Mid(ecInt, 1));
  Grid()->FRxSpinEdit->selectAll();
  QTest::keyClicks(Grid()->FRxSpinEdit, "7");
  // Escape drops the typed 7: the cell stays "5" and nothing is reported.
  QTest::keyClick(Grid()->FRxSpinEdit, Qt::Key_Escape);
  EXPECT_TRUE(Grid()->FRxSpinEdit->isHidden());
  EXPECT_EQ(Cell(ecInt, 1), QStringLiteral("5"));
  EXPECT_THAT(Reported(), IsEmpty());
  Click(Mid(ecInt, 1));
  Grid()->FRxSpinEdit->selectAll();
  QTest::keyClicks(Grid()->FRxSpinEdit, "7");
  QTest::keyClick(Grid()->FRxSpinEdit, Qt::Key_Return);
  EXPECT_EQ(Cell(ecInt, 1), QStringLiteral("7"));
  EXPECT_THAT(Reported(), ElementsAre("int 7 2,1"));
}

TEST_F(TypeGridEdit, CheckBoxClickReportsOnlyWhereTheCellAndTheGridAreEnabled) {
  // MouseUp is called directly, 4 px into the integer cell, where its check box sits. The box
  // reports only while both the row and the grid are enabled, and it never opens an editor.
  struct {
    const char* Name;
    bool CellDisabled;
    bool GridEnabled;
    bool Reported;
  } cases[] = {
      {"enabled", false, true, true},
      {"cell disabled", true, true, false},
      {"grid disabled", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeclareEditors();
    // Rows[0] is grid row 1.
    Host->Rows[0].Disabled = c.CellDisabled;
    Grid()->WriteEnabled(c.GridEnabled);
    const QRect cell = CellRectOf(ecInt, 1);
    Grid()->MouseUp(Qt::LeftButton, {}, cell.x() + 4, cell.center().y());
    EXPECT_EQ(Grid()->OpenEditor(), nullptr);
    if (c.Reported) {
      EXPECT_THAT(Reported(), ElementsAre("check 2,1"));
    } else {
      EXPECT_THAT(Reported(), IsEmpty());
    }
  }
}

TEST_F(TypeGridEdit, NumberCellCommitsFormattedAndReversedLimitsDoNotClamp) {
  // Values below Min are raised to Min, and reversed limits leave the value as typed. The cell is
  // always formatted with 2 decimals and a comma.
  struct {
    const char* Name;
    double Min, Max;
    const char* Typed;
    const char* CellAfter;
    const char* Result;
  } cases[] = {
      {"in range", 1, 100, "12,345", "12,35", "double 12.345000 3,1"},
      {"below both limits", 1, 100, "0,5", "1,00", "double 1.000000 3,1"},
      {"reversed limits do not clamp", 50, 5, "20", "20,00", "double 20.000000 3,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeclareEditors(0, 10, c.Min, c.Max);
    Click(Mid(ecDouble, 1));
    ASSERT_EQ(Grid()->OpenEditor(), Grid()->FRxCalcEdit);
    // The calc edit reads the cell text "2,5" as 2.5.
    EXPECT_EQ(Grid()->FRxCalcEdit->Value(), 2.5);
    Grid()->FRxCalcEdit->selectAll();
    QTest::keyClicks(Grid()->FRxCalcEdit, c.Typed);
    QTest::keyClick(Grid()->FRxCalcEdit, Qt::Key_Return);
    EXPECT_TRUE(Grid()->FRxCalcEdit->isHidden());
    EXPECT_EQ(Cell(ecDouble, 1).toStdString(), c.CellAfter);
    EXPECT_THAT(Reported(), ElementsAre(c.Result));
  }
}

TEST_F(TypeGridEdit, NumberGlyphDropsTheCalculator) {
  DeclareEditors();
  // Slot 0 of the number column is its glyph, which drops the calculator instead of only focusing.
  Click(InSlot(ecDouble, 1, 0));
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FRxCalcEdit);
  ASSERT_NE(Grid()->FRxCalcEdit->Calculator(), nullptr);
  EXPECT_TRUE(Grid()->FRxCalcEdit->Calculator()->isVisible());
  Grid()->DeActivate();
}

// --- lists ---

TEST_F(TypeGridEdit, ListCommitsAChoiceAndAClosedListItsPreselectedEntry) {
  DeclareEditors();
  // Two key-downs from "Beton" reach "PVC" in the host's entry order. Escape commits the entry
  // preselected from the cell text, and it reports even an unchanged one. With no entry for the
  // text ("Holz") nothing is committed or reported.
  struct {
    const char* Name;
    const char* CellBefore;
    int Down;     // key-downs in the open list
    bool Escape;  // then Escape, else Enter
    const char* Result;
    const char* CellAfter;
  } cases[] = {
      {"other entry", "Beton", 2, false, "text Beton>PVC 4,1", "PVC"},
      {"same entry", "PVC", 0, false, "text PVC>PVC 4,1", "PVC"},
      // Closed without a choice: the entry of the cell text, reported all the same.
      {"closed without a choice", "PVC", 0, true, "text PVC>PVC 4,1", "PVC"},
      {"moved, then closed without a choice", "Beton", 2, true, "text Beton>Beton 4,1", "Beton"},
      // No entry for the cell text: nothing to close up with.
      {"closed without a choice or an entry", "Holz", 0, true, nullptr, "Holz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Grid()->SetCells(ecList, 1, QString::fromUtf8(c.CellBefore));
    Host->Calls.clear();
    Click(Mid(ecList, 1));
    ASSERT_EQ(Grid()->OpenEditor(), Grid()->FCombobox);
    QComboBox* list = Grid()->FCombobox;
    // While open, the list sits on the grid's parent widget. After closing it returns to the
    // editor parent.
    EXPECT_EQ(list->parentWidget(), Grid()->parentWidget());
    EXPECT_EQ(list->count(), 3);
    // The preselection is the exact match of the cell text.
    EXPECT_EQ(list->currentIndex(), list->findText(Cell(ecList, 1), Qt::MatchExactly));
    ASSERT_TRUE(list->view()->isVisible());
    for (int i = 0; i < c.Down; ++i)
      QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), c.Escape ? Qt::Key_Escape : Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(list->parentWidget(), Grid()->EditorParent());
    EXPECT_EQ(Grid()->OpenEditor(), nullptr);
    if (c.Result) {
      EXPECT_THAT(Reported(), ElementsAre(c.Result));
    } else {
      EXPECT_THAT(Reported(), IsEmpty());
    }
    EXPECT_EQ(Cell(ecList, 1).toStdString(), c.CellAfter);
  }
}

TEST_F(TypeGridEdit, CheckListReportsOnlyChangedTicks) {
  DeclareEditors();
  Click(Mid(ecChecked, 1));
  TCheckedComboBox* box = Grid()->FCheckedComboBox;
  ASSERT_EQ(Grid()->OpenEditor(), box);
  EXPECT_TRUE(box->IsDroppedDown());
  // The cell's ";"-separated ticks come back as a CRLF-separated list.
  EXPECT_EQ(box->GetCheckedList(), "Beton\r\nPVC");
  box->HideCheckList();
  EXPECT_TRUE(box->isHidden());
  // Closing without a change reports nothing.
  EXPECT_THAT(Reported(), IsEmpty());

  Click(Mid(ecChecked, 1));
  box->SetChecked(1, true);
  box->HideCheckList();
  EXPECT_TRUE(box->isHidden());
  EXPECT_EQ(box->parentWidget(), Grid()->EditorParent());
  // Ticks are written in entry order, not in the order they were set: ticking entry 1 puts
  // "Steinzeug" between "Beton" and "PVC".
  EXPECT_EQ(Cell(ecChecked, 1), QStringLiteral("Beton;Steinzeug;PVC"));
  EXPECT_THAT(Reported(), ElementsAre("text Beton;PVC>Beton;Steinzeug;PVC 5,1"));
}

// --- columns that share an editor ---

// Two plain text columns (the same line edit), two text columns with a work button (the same
// combo edit), a sorted list and a number column without a callback.
enum TTwinCol : int { tcTextA, tcWorkA, tcTextB, tcWorkB, tcList, tcZahl, tcCount };

// Columns of the same kind share one editor, so these cases check that it follows the column being
// edited.
class TypeGridTwins : public TypeGridEdit {
 protected:
  void DeclareTwins() {
    TTypeGridHost& h = *Host;
    // Writes "Besitzer c,r" into the cell, so a report shows which column the work ran on.
    const auto work = [this](int c, int r) {
      Host->Log("work", c, r);
      Grid()->SetCells(c, r, QStringLiteral("Besitzer %1,%2").arg(c).arg(r));
    };
    Grid()->Init(nullptr, "", 1, 0, THostModel::kModel, nullptr, "", nullptr);
    Grid()->AddColEdit("Text A", -1, h.TextChanged(), false, nullptr, nullptr, nullptr, -1, "", "",
                       nullptr, sbbShow, "");
    Grid()->AddColEdit("Werk A", -1, h.TextChanged(), false, work, nullptr, nullptr, -1, "", "",
                       nullptr, sbbShow, "");
    Grid()->AddColEdit("Text B", -1, h.TextChanged(), false, nullptr, nullptr, nullptr, -1, "", "",
                       nullptr, sbbShow, "");
    Grid()->AddColEdit("Werk B", -1, h.TextChanged(), false, work, nullptr, nullptr, -1, "", "",
                       nullptr, sbbShow, "");
    // The true before the last three strings sorts the list.
    // SortedListFollowsTheCheckListOrderAndFindsTheCellInAnyCase redeclares the column with false
    // to get it unsorted.
    Grid()->AddColList(
        "Stoff", -1, h.TextChanged(),
        [this](int c, int r, std::vector<std::string>& sl) {
          Host->Log("fill", c, r);
          sl = FillEntries;
        },
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, sbbShow, true, "", "", "");
    Grid()->AddColDouble("Zahl", -70, nullptr, nullptr, nullptr, nullptr, false, nullptr, 0, 0, 2,
                         "", nullptr, "", "");
    Grid()->BeginUpdate();
    Grid()->SetRowcount(4);
    // Each cell reads "z<row>s<col>", so row 2, column 3 is "z2s3".
    for (int r = 1; r < 4; ++r)
      for (int c = 0; c < tcCount; ++c)
        Grid()->SetCells(c, r, QStringLiteral("z%1s%2").arg(r).arg(c));
    Grid()->SetNoDataYet(false);
    Grid()->EndUpdate();
    Shown();
    Host->Calls.clear();
  }
  // The entries of the list editor as it shows them.
  QStringList ListShown() const {
    QStringList out;
    for (int i = 0; i < Grid()->FCombobox->count(); ++i)
      out << Grid()->FCombobox->itemText(i);
    return out;
  }
  // Where the open editor stands against the cell's column, in the grid viewport's coordinates.
  int EditorLeft(QWidget* Editor) const {
    return Grid()
        ->viewport()
        ->mapFromGlobal(Editor->parentWidget()->mapToGlobal(Editor->pos()))
        .x();
  }
  // A refit after the host grew: the flexible columns widen.
  void Refit() {
    // The timer is stopped so the fit runs once, here, through MainFitCols, and not again later.
    SetBounds(Host.get(), 10, 10, Host->width() + 80, Host->height());
    QApplication::processEvents();
    Grid()->ResizeTimerObj()->stop();
    Grid()->MainFitCols(1, -1);
    QApplication::processEvents();
  }

  // Mixed case and an umlaut, out of order. Sorted, they read aluminium, Ärger, Beton, PVC, zink.
  std::vector<std::string> FillEntries = {"zink", "Beton", "Ärger", "aluminium", "PVC"};
};

TEST_F(TypeGridTwins, ComboButtonWorksOnTheEditedColumn) {
  DeclareTwins();
  // Column A's editor was the combo edit before.
  Click(Mid(tcWorkA, 1));
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FComboEdit);
  QTest::keyClick(Grid()->FComboEdit, Qt::Key_Return);
  Host->Calls.clear();

  Click(Mid(tcWorkB, 2));
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FComboEdit);
  EXPECT_EQ(Grid()->FComboEdit->text(), QStringLiteral("z2s3"));
  // The button's glyph without its key colour.
  const QImage editor = Grid()->FComboEdit->grab().toImage();
  for (int y = 0; y < editor.height(); ++y)
    for (int x = 0; x < editor.width(); ++x)
      ASSERT_NE(QColor(editor.pixel(x, y)), QColor(255, 0, 255)) << x << "," << y;
  Grid()->FComboEdit->DoButtonClick();
  EXPECT_EQ(Grid()->FComboEdit->text(), QStringLiteral("Besitzer 3,2"));
  QTest::keyClick(Grid()->FComboEdit, Qt::Key_Return);
  EXPECT_THAT(Reported(), ElementsAre("work 3,2", "text Besitzer 3,2>Besitzer 3,2 3,2"));
  // The work ran on column 3 only, and column A's cells are untouched.
  EXPECT_EQ(Cell(tcWorkA, 2), QStringLiteral("z2s1"));
  EXPECT_EQ(Cell(tcWorkA, 1), QStringLiteral("z1s1"));
}

TEST_F(TypeGridTwins, ARefitMovesTheOpenEditorWithItsOwnColumn) {
  struct {
    const char* Name;
    int Before;  // the column edited and committed first, with the same editor
    int Col;     // the column open during the refit
    bool List;
  } cases[] = {
      {"line edit, other column before", tcTextB, tcTextA, false},
      {"combo edit, other column before", tcWorkB, tcWorkA, false},
      {"list on the grid's parent", tcList, tcList, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeclareTwins();
    // The "Before" column uses the same editor and is committed first, so the refit must place the
    // editor by the open column, not by the earlier one.
    Click(Mid(c.Before, 1));
    ASSERT_NE(Grid()->OpenEditor(), nullptr);
    Grid()->Finish();
    QApplication::processEvents();
    Click(Mid(c.Col, 2));
    QWidget* editor = Grid()->OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Only the list editor sits outside the editor parent.
    EXPECT_EQ(editor->parentWidget() != Grid()->EditorParent(), c.List);
    const int before = Grid()->ColWidths(c.Col);
    Refit();
    ASSERT_NE(Grid()->ColWidths(c.Col), before);
    ASSERT_EQ(Grid()->OpenEditor(), editor);
    EXPECT_EQ(EditorLeft(editor), CellRectOf(c.Col, 2).x());
    EXPECT_EQ(editor->width(), Grid()->ColWidths(c.Col));
    // The file name carries the device pixel ratio, so runs at different scales keep separate
    // pictures.
    const QString scale = QString::number(Host->devicePixelRatioF(), 'f', 2);
    EXPECT_TRUE(Host->grab().toImage().save(
        SandboxFile(qPrintable(QStringLiteral("typeedit_refit_%1_%2.png").arg(c.Col).arg(scale)))));
    Grid()->DeActivate();
  }
}

TEST_F(TypeGridTwins, SortedListFollowsTheCheckListOrderAndFindsTheCellInAnyCase) {
  struct {
    const char* Name;
    bool Sorted;
    const char* CellText;
    QStringList Shown;
    const char* Preselected;  // nullptr: none
  } cases[] = {
      {"sorted, exact", true, "Beton", {"aluminium", "Ärger", "Beton", "PVC", "zink"}, "Beton"},
      {"sorted, other case", true, "pvc", {"aluminium", "Ärger", "Beton", "PVC", "zink"}, "PVC"},
      {"sorted, umlaut in other case",
       true,
       "ärger",
       {"aluminium", "Ärger", "Beton", "PVC", "zink"},
       "Ärger"},
      {"unsorted, other case",
       false,
       "ZINK",
       {"zink", "Beton", "Ärger", "aluminium", "PVC"},
       "zink"},
      {"no entry", true, "Holz", {"aluminium", "Ärger", "Beton", "PVC", "zink"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeclareTwins();
    // The unsorted variant replaces the whole layout with this single list column, so it is column
    // 0.
    if (!c.Sorted) {
      // The same column unsorted.
      Grid()->Init(nullptr, "", 1, 0, THostModel::kModel, nullptr, "", nullptr);
      Grid()->AddColList(
          "Stoff", -90, Host->TextChanged(),
          [this](int, int, std::vector<std::string>& sl) { sl = FillEntries; }, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, true, sbbShow, false, "", "", "");
      Grid()->SetRowcount(4);
      Grid()->SetNoDataYet(false);
      QApplication::processEvents();
    }
    const int col = c.Sorted ? int(tcList) : 0;
    Grid()->SetCells(col, 1, QString::fromUtf8(c.CellText));
    Click(Mid(col, 1));
    ASSERT_EQ(Grid()->OpenEditor(), Grid()->FCombobox);
    EXPECT_EQ(ListShown(), c.Shown);
    // Preselection ignores case, including umlauts ("ärger" finds "Ärger"). Without a match
    // nothing is selected.
    EXPECT_EQ(Grid()->FCombobox->currentText(),
              c.Preselected ? QString::fromUtf8(c.Preselected) : QString());
    // A picture is saved only for the umlaut case.
    if (c.Sorted && c.Preselected && std::string(c.Preselected) == "Ärger") {
      const QString scale = QString::number(Host->devicePixelRatioF(), 'f', 2);
      EXPECT_TRUE(Grid()->FCombobox->view()->window()->grab().toImage().save(
          SandboxFile(qPrintable(QStringLiteral("typeedit_sorted_popup_%1.png").arg(scale)))));
    }
    Grid()->DeActivate();
  }
}

// An exact entry wins over one that differs in case only, wherever it stands.
TEST_F(TypeGridTwins, TheExactEntryIsPreselectedBeforeOneInOtherCase) {
  // Every entry differs from the others only in case.
  FillEntries = {"pvc", "PVC", "Pvc"};
  DeclareTwins();
  for (const char* text : {"PVC", "Pvc", "pvc"}) {
    SCOPED_TRACE(text);
    Grid()->SetCells(tcList, 1, QString::fromUtf8(text));
    Click(Mid(tcList, 1));
    ASSERT_EQ(Grid()->OpenEditor(), Grid()->FCombobox);
    EXPECT_EQ(Grid()->FCombobox->currentText(), QString::fromUtf8(text));
    Grid()->DeActivate();
  }
}

// Finish commits whatever editor is open, also in a column without a callback: the owner reads
// such a column from its cells.
TEST_F(TypeGridTwins, FinishCommitsTheOpenEditor) {
  DeclareTwins();
  Click(Mid(tcZahl, 1));
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FRxCalcEdit);
  Grid()->FRxCalcEdit->selectAll();
  QTest::keyClicks(Grid()->FRxCalcEdit, "7,5");
  // The number column has no callback, so the commit goes only to the cell, as "7,50".
  Grid()->Finish();
  EXPECT_EQ(Grid()->OpenEditor(), nullptr);
  EXPECT_TRUE(Grid()->FRxCalcEdit->isHidden());
  EXPECT_EQ(Cell(tcZahl, 1), QStringLiteral("7,50"));
  EXPECT_THAT(Reported(), IsEmpty());
  // An open list: its preselected entry, reported.
  Grid()->SetCells(tcList, 2, QStringLiteral("pvc"));
  Click(Mid(tcList, 2));
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FCombobox);
  // Finish on an open list commits the entry preselected from "pvc", and the commit is reported.
  Grid()->Finish();
  QApplication::processEvents();
  EXPECT_EQ(Grid()->OpenEditor(), nullptr);
  EXPECT_EQ(Cell(tcList, 2), QStringLiteral("PVC"));
  EXPECT_THAT(Reported(), ElementsAre("text pvc>PVC 4,2"));
}

// --- structure changes ---

TEST_F(TypeGridEdit, StructureChangeCancelsTheOpenEdit) {
  // Each change closes the line edit without committing the typed "xyz". A later Finish then has
  // nothing to commit.
  struct {
    const char* Name;
    std::function<void(TrhTypeGrid*)> Change;
  } cases[] = {
      {"Init", [](TrhTypeGrid* g) { g->Init(nullptr, "", 1, 0, 0, nullptr, "", nullptr); }},
      {"AddCol", [](TrhTypeGrid* g) { g->AddColDate("Neu", 40, nullptr, nullptr, "", ""); }},
      {"ClearStructure", [](TrhTypeGrid* g) { g->ClearStructure(); }},
      {"Clear", [](TrhTypeGrid* g) { g->Clear(); }},
      {"NoDataYet", [](TrhTypeGrid* g) { g->SetNoDataYet(true); }},
      {"disabled", [](TrhTypeGrid* g) { g->WriteEnabled(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeclareEditors();
    Click(Mid(ecText, 1));
    ASSERT_EQ(Grid()->OpenEditor(), Grid()->FEdit);
    QTest::keyClicks(Grid()->FEdit, "xyz");
    c.Change(Grid());
    QApplication::processEvents();
    EXPECT_TRUE(Grid()->FEdit->isHidden());
    EXPECT_EQ(Grid()->OpenEditor(), nullptr);
    EXPECT_THAT(Reported(), IsEmpty());
    Grid()->Finish();
    EXPECT_THAT(Reported(), IsEmpty());
    // Undoes the "disabled" case. DeclareEditors rebuilds everything else.
    Grid()->WriteEnabled(true);
  }
}

TEST_F(TypeGridEdit, FinishWithoutAnEditorChangesNothing) {
  DeclareEditors();
  Grid()->Finish();
  EXPECT_EQ(Cell(ecText, 1), QStringLiteral("alt1"));
  EXPECT_THAT(Reported(), IsEmpty());
}

TEST_F(TypeGridEdit, RightClickSelectsADataRow) {
  DeclareEditors();
  // A right click moves the selection from row 1 to row 3.
  Grid()->SetRow(1);
  Click(Mid(ecText, 3), Qt::RightButton);
  EXPECT_EQ(Grid()->Row(), 3);
}

// --- the header row and the fixed column ---

class TypeGridFixedCells : public TypeGridEdit {
 protected:
  // Column widths in column order, compared whole to tell a fit from manual widths.
  std::vector<int> Widths() const {
    std::vector<int> w;
    for (int c = 0; c < Grid()->ColCount(); ++c)
      w.push_back(Grid()->ColWidths(c));
    return w;
  }
  // Widths set without a refit, whatever the mode.
  void Restore(const std::vector<int>& w) {
    Grid()->BeginUpdate();
    for (int c = 0; c < int(w.size()); ++c)
      Grid()->SetColWidths(c, w[size_t(c)]);
    Grid()->EndUpdate();
  }
  void Widen() { Grid()->SetColWidths(hcArt, Grid()->ColWidths(hcArt) + 50); }
  // A click on the header at a point given in the grid viewport's coordinates.
  void HeaderClick(const QPoint& At) {
    QWidget* head = Grid()->horizontalHeader()->viewport();
    QTest::mouseClick(head, Qt::LeftButton, {},
                      head->mapFromGlobal(Grid()->viewport()->mapToGlobal(At)));
    QApplication::processEvents();
  }
};

TEST_F(TypeGridFixedCells, CornerTogglesTheWidthModeAndAHeaderClickRefits) {
  Declared();
  Shown();
  // Manual mode, so the widening below sticks.
  Grid()->WriteOwnResize(false);
  Widen();
  const std::vector<int> manual = Widths();
  // What a full fit makes of these widths: the menu's two entries.
  Grid()->PopUpMenuItemOnClick(0);
  const std::vector<int> fitted = Widths();
  ASSERT_NE(fitted, manual);
  Restore(manual);
  // Manual again: the widths stay, and no fit is pending.
  Grid()->PopUpMenuItemOnClick(1);
  ASSERT_EQ(Widths(), manual);
  Host->ModeCalls.clear();
  Host->Ups.clear();
  const QPoint corner = CellRectOf(0, 0).center();

  // A corner click switches to automatic widths and fits at once. The second click returns to
  // manual and keeps the fitted widths.
  HeaderClick(corner);
  EXPECT_TRUE(Grid()->_OwnResize());
  EXPECT_EQ(Widths(), fitted);
  HeaderClick(corner);
  EXPECT_FALSE(Grid()->_OwnResize());
  EXPECT_EQ(Widths(), fitted);
  // The width-mode callback hears of neither toggle; the owner gets each click.
  EXPECT_THAT(Host->ModeCalls, IsEmpty());
  // One owner click per corner click, at the point clicked.
  ASSERT_EQ(Host->Ups.size(), 2U);
  EXPECT_EQ(Host->Ups[0], corner);

  // Manual widths stay when the header is clicked.
  Restore(manual);
  const std::vector<int> before = Widths();
  HeaderClick(Mid(hcMerkmal, 0));
  EXPECT_EQ(Widths(), before);
  EXPECT_FALSE(Grid()->_OwnResize());

  // With automatic widths, a header click (as at the end of dragging a border) fits the columns
  // right of the one under the mouse, then all.
  Grid()->WriteOwnResize(true);
  Restore(manual);
  // Computes the expected result of a header click in automatic mode: fit right of hcMerkmal, then
  // all.
  Grid()->MainFitCols(1, hcMerkmal);
  Grid()->WriteOwnResize(true);
  const std::vector<int> refitted = Widths();
  ASSERT_NE(refitted, manual);
  Restore(manual);
  HeaderClick(Mid(hcMerkmal, 0));
  EXPECT_EQ(Widths(), refitted);
  EXPECT_TRUE(Grid()->_OwnResize());
  EXPECT_THAT(Host->ModeCalls, IsEmpty());
  // Four owner clicks: two on the corner, one header click in manual mode and one in automatic
  // mode.
  EXPECT_EQ(Host->Ups.size(), 4U);
  EXPECT_EQ(Grid()->OpenEditor(), nullptr);
}

TEST_F(TypeGridFixedCells, FixedColumnAndNoDataOnlyPassTheClickOn) {
  Declared();
  Shown();
  Grid()->SetRow(1);
  Host->Ups.clear();
  // A click in the fixed column only selects its row and passes the click to the owner.
  Click(Mid(hcWarn, 4));
  EXPECT_EQ(Grid()->Row(), 4);
  EXPECT_EQ(Grid()->OpenEditor(), nullptr);
  EXPECT_EQ(Host->Ups.size(), 1U);

  // A data cell opens its editor, then the owner hears of the click.
  Click(Mid(hcName, 2) + QPoint(-CellRectOf(hcName, 2).width() / 4, 0));
  EXPECT_EQ(Host->Ups.size(), 2U);

  Grid()->DeActivate();
  // With no data yet, a data cell opens no editor and reports nothing, yet the owner still hears
  // of the click.
  Grid()->SetNoDataYet(true);
  Host->Calls.clear();
  Click(Mid(hcArt, 2));
  EXPECT_EQ(Grid()->OpenEditor(), nullptr);
  EXPECT_THAT(Reported(), IsEmpty());
  EXPECT_EQ(Host->Ups.size(), 3U);
}

// --- the kinds of the full host form ---

TEST_F(TypeGridEdit, ColourDialogReportsAChosenColourOnly) {
  Declared();
  Shown();
  struct {
    const char* Name;
    bool Accept;
    std::vector<std::string> Result;
  } cases[] = {
      {"chosen", true, {"colour " + std::to_string(RGB(10, 20, 30)) + " 7,2"}},
      {"cancelled", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Host->Calls.clear();
    QColor started;
    // The hook answers instead of a dialog and records the colour the dialog was started with. The
    // previous hook is restored right after the click.
    const TColorDialogHook previous = SetColorDialogHook([&](const TColorDialogRequest& Request) {
      started = Request.Color;
      return TColorDialogAnswer{c.Accept, QColor(10, 20, 30)};
    });
    // Rows[1] is grid row 2, the row clicked.
    Host->Rows[1].Color = RGB(200, 100, 50);
    Click(InSlot(hcFarbe, 2, 0));
    SetColorDialogHook(previous);
    EXPECT_EQ(started, QColor(200, 100, 50));
    std::vector<std::string> got;
    // Only colour reports count, and the colour is reported only when the dialog is accepted.
    for (const std::string& s : Reported())
      if (s.rfind("colour", 0) == 0) got.push_back(s);
    EXPECT_EQ(got, c.Result);
  }
}

TEST_F(TypeGridEdit, DateDialogWritesThePickedDate) {
  Declared();
  Shown();
  {
    // The script lives only inside this block, so the dialog hook is restored before the checks
    // that follow.
    TModalScript<T_GetDate> script([](T_GetDate& Dlg) {
      Dlg.MonthCalendar->setSelectedDate(QDate(2024, 7, 1));
      Dlg.OKBtnClick();
    });
    Click(InSlot(hcDatum, 1, 0));
    EXPECT_EQ(script.Shown, 1);
  }
  // The picked date is written as dd.MM.yyyy over the host's earlier date.
  EXPECT_EQ(Cell(hcDatum, 1), QStringLiteral("01.07.2024"));
  EXPECT_THAT(Reported(), ElementsAre("text 05.03.2024>01.07.2024 8,1"));
  Host->Calls.clear();
  {
    // A rejected dialog leaves the cell as it was and reports nothing.
    TModalScript<T_GetDate> script([](T_GetDate& Dlg) { Dlg.reject(); });
    Click(InSlot(hcDatum, 1, 0));
  }
  EXPECT_EQ(Cell(hcDatum, 1), QStringLiteral("01.07.2024"));
  EXPECT_THAT(Reported(), IsEmpty());
}

TEST_F(TypeGridEdit, WorkColumnEditorWritesEachChoice) {
  Declared();
  Shown();
  // Opens the work-column editor directly, without a click.
  Grid()->ShowWorkColControl(hcAttribut, 2, false);
  TAttributComboEdit* edit = Grid()->FAttrComboEdit;
  ASSERT_EQ(Grid()->OpenEditor(), edit);
  EXPECT_EQ(edit->text(), Cell(hcAttribut, 2));
  const std::string old = Cell(hcAttribut, 2).toStdString();
  // Setting a choice commits at once: the editor hides, and the cell and the owner get the new
  // text.
  edit->setText(QStringLiteral("Material"));
  EXPECT_TRUE(edit->isHidden());
  EXPECT_EQ(Cell(hcAttribut, 2), QStringLiteral("Material"));
  EXPECT_THAT(Reported(), ElementsAre("text " + old + ">Material 6,2"));
}

// The row of the first attribute of Kind (0 for none).
int RowOfKind(TTypeGridHost& Host, TActiveComp Kind) {
  // Rows index i is grid row i + 1, because row 0 is the header.
  for (size_t i = 0; i < Host.Rows.size(); ++i)
    if (Host.Rows[i].Kind == Kind) return int(i) + 1;
  return 0;
}

TEST_F(TypeGridEdit, AttributeControlOpensInItsCellAndWritesEveryChange) {
  // Loads enough rows that an integer row exists. Its row may lie outside the view, hence the
  // scroll.
  Host->LoadRows(40);
  Declared();
  Shown();
  const int r = RowOfKind(*Host, acInteger);
  ASSERT_GT(r, 0);
  ASSERT_LT(r, Grid()->RowCount());
  Grid()->scrollTo(Grid()->CellIndex(hcWert, r));
  QApplication::processEvents();
  // The upper half of the kind glyph (the slot before the last) steps the value up.
  const QRect cell = CellRectOf(hcWert, r);
  // Slot 0 of 2 in the value column, upper half.
  Click(QPoint(TrhTypeGrid::SlotLeft(cell, 2, 0) + 8, cell.y() + 2));
  TAttributTypeControl* control = Grid()->FAttrTypeControlRead;
  ASSERT_EQ(Grid()->OpenEditor(), control);
  EXPECT_TRUE(control->isVisible());
  EXPECT_EQ(control->ActiveComp(), acInteger);
  EXPECT_EQ(control->geometry().left(), CellRectOf(hcWert, r).left());
  EXPECT_EQ(Cell(hcWert, r), QStringLiteral("13"));
  EXPECT_THAT(Reported(), ElementsAre("text 12>13 9," + std::to_string(r)));
  Host->Calls.clear();
  // Each later change is written and reported too, and the control stays open.
  control->SetText("20");
  EXPECT_TRUE(control->isVisible());
  EXPECT_EQ(Cell(hcWert, r), QStringLiteral("20"));
  EXPECT_THAT(Reported(), ElementsAre("text 13>20 9," + std::to_string(r)));
}

// The kind glyph steps an integer value; a text that is no integer starts from 0.
TEST_F(TypeGridEdit, AttributeControlStepsFromTheIntegerOfTheCell) {
  Host->LoadRows(40);
  Declared();
  Shown();
  const int r = RowOfKind(*Host, acInteger);
  ASSERT_GT(r, 0);
  struct {
    const char* CellText;
    bool Upper;
    const char* After;
  } cases[] = {{"12", true, "13"}, {"12", false, "11"}, {"2,5", true, "1"}, {"abc", false, "-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.CellText) + (c.Upper ? " up" : " down"));
    // Closed first, so each click opens the control anew and steps once.
    Grid()->DeActivate();
    Grid()->SetCells(hcWert, r, QString::fromUtf8(c.CellText));
    Grid()->scrollTo(Grid()->CellIndex(hcWert, r));
    QApplication::processEvents();
    const QRect cell = CellRectOf(hcWert, r);
    Click(QPoint(TrhTypeGrid::SlotLeft(cell, 2, 0) + 8,
                 c.Upper ? cell.y() + 2 : cell.y() + cell.height() - 2));
    ASSERT_EQ(Grid()->OpenEditor(), Grid()->FAttrTypeControlRead);
    EXPECT_EQ(Cell(hcWert, r).toStdString(), c.After);
  }
}

TEST_F(TypeGridEdit, AttributeControlLastSlotAsksForProposalsAndTextFocuses) {
  Declared();
  Shown();
  {
    // A rejected proposal dialog changes neither the cell nor the owner's log, but the control
    // stays open.
    TModalScript<TWertVorschlag> script([](TWertVorschlag& Dlg) { Dlg.reject(); });
    Click(InSlot(hcWert, 1, 0));
    EXPECT_EQ(script.Shown, 1);
  }
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FAttrTypeControlRead);
  EXPECT_EQ(Cell(hcWert, 1), QStringLiteral("12"));
  EXPECT_THAT(Reported(), IsEmpty());
  // Without a kind glyph hit, a click in the text only focuses the control.
  Grid()->DeActivate();
  {
    // No act: Shown stays 0 only if no dialog was opened.
    TModalScript<TWertVorschlag> script(nullptr);
    Click(CellRectOf(hcWert, 1).topLeft() + QPoint(3, 3));
    EXPECT_EQ(script.Shown, 0);
  }
  EXPECT_EQ(Grid()->OpenEditor(), Grid()->FAttrTypeControlRead);
  EXPECT_EQ(Cell(hcWert, 1), QStringLiteral("12"));
}

TEST_F(TypeGridEdit, AttributeControlWithoutSetUpRecordReportsIt) {
  Declared();
  Shown();
  // Without the row's attribute record, the grid files an error report and leaves the cell
  // unchanged.
  Host->Rows[0].Attr.clear();
  Click(Mid(hcWert, 1));
  EXPECT_THAT(TakeReports(),
              ElementsAre("TrhTypeGrid.ShowAttrTypeControl: keine Init-Callback übergeben"));
  EXPECT_EQ(Cell(hcWert, 1), QStringLiteral("12"));
  EXPECT_THAT(Reported(), IsEmpty());
}

// --- pictures ---

TEST_F(TypeGridEdit, PicturesWithAnEditorOpen) {
  Host->LoadRows(40);
  Declared();
  const QString scale = QString::number(Host->devicePixelRatioF(), 'f', 2);
  SetBounds(Host.get(), 10, 10, 860, 250);
  Shown();
  // Wide enough to show the list editor's text beside its glyphs.
  Grid()->WriteOwnResize(false);
  // Widened by 60 so the list editor's text fits beside its glyphs. Taken back below before
  // widening the value column.
  Grid()->SetColWidths(hcArt, Grid()->ColWidths(hcArt) + 60);
  QApplication::processEvents();
  Click(CellRectOf(hcArt, 2).topLeft() + QPoint(10, 4));
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FCombobox);
  // The drop-down is a window of its own, so it is grabbed separately.
  QWidget* popup = Grid()->FCombobox->view()->window();
  QImage shot = Host->grab().toImage();
  EXPECT_TRUE(
      shot.save(SandboxFile(qPrintable(QStringLiteral("typeedit_list_%1.png").arg(scale)))));
  EXPECT_TRUE(popup->grab().toImage().save(
      SandboxFile(qPrintable(QStringLiteral("typeedit_list_popup_%1.png").arg(scale)))));
  Grid()->DeActivate();
  const int r = RowOfKind(*Host, acInteger);
  ASSERT_GT(r, 0);
  Grid()->SetRow(r);
  Grid()->SetColWidths(hcArt, Grid()->ColWidths(hcArt) - 60);
  Grid()->SetColWidths(hcWert, Grid()->ColWidths(hcWert) + 40);
  Grid()->scrollTo(Grid()->CellIndex(hcWert, r));
  QApplication::processEvents();
  Click(Mid(hcWert, r));
  ASSERT_EQ(Grid()->OpenEditor(), Grid()->FAttrTypeControlRead);
  shot = Host->grab().toImage();
  EXPECT_TRUE(
      shot.save(SandboxFile(qPrintable(QStringLiteral("typeedit_attr_%1.png").arg(scale)))));
}

}  // namespace
