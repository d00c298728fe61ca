// The typed grid's column model on a host form with every column kind: declaration and the
// column count, the update bracket, rows and row heights, the warning column, searching,
// clearing, column properties, and ending an edit.

#include <QComboBox>
#include <QPainter>

#include <string>
#include <vector>

#include "controls/checkcombo/CheckCombo.h"
#include "controls/mydropdown/MyDropDown.h"
#include "tests/controls/typegrid/TypeGridFixture.h"

namespace {

using ::testing::ElementsAre;

// --- declaration ---

TEST_F(TypeGrid, InitAndOneColumnLeaveExactlyThatColumn) {
  // Init with a warning count of 0 discards the fixture's declared state, so the grid has no
  // column at all until AddColEdit adds the first one.
  Grid()->Init(nullptr, "", 1, 0, 0, nullptr, "", nullptr);
  EXPECT_EQ(Grid()->ColCount(), 0);
  Grid()->AddColEdit("Name", -1, nullptr, false, nullptr, nullptr, nullptr, -1, "", "", nullptr,
                     sbbShow, "");
  EXPECT_EQ(Grid()->ColCount(), 1);
  ASSERT_EQ(Grid()->Cols().size(), 1u);
  EXPECT_EQ(Grid()->Cols()[0].ColType, ctEdit);
  // FillGrid never ran, so nothing has called SetNoDataYet(false) and the grid still waits for
  // data.
  EXPECT_TRUE(Grid()->NoDataYet());
}

TEST_F(TypeGrid, EveryKindDeclaresTypeSlotsAndWidths) {
  Declared();
  // Slots is iAnzBmpRechts, the glyph count SlotLeft uses to place a cell's glyphs; ColWidth is
  // the width argument DeclareAll passed, -1 for columns given -1 and 17 for the warning column.
  // Negative widths such as -60 still come out with bFest set.
  const struct {
    THostCol Col;
    TrhColType Type;
    int Slots;
    int MinWidth;
    bool Fest;
    int ColWidth;
  } cases[] = {
      {hcWarn, ctWarning, 0, 16, true, 17},    {hcName, ctEdit, 2, 32, false, -1},
      {hcAnzahl, ctInteger, 1, 32, false, -1}, {hcLaenge, ctDouble, 1, 16, true, 70},
      {hcArt, ctList, 3, 48, false, -1},       {hcMerkmal, ctCheckedList, 1, 32, true, -60},
      {hcAttribut, ctWork, 1, 32, true, -90},  {hcFarbe, ctColor, 1, 16, true, 48},
      {hcDatum, ctDate, 1, 16, true, 84},      {hcWert, ctAttrTypeControl, 1, 16, true, -56},
  };
  // With the warning column declared, the grid order matches THostCol exactly, so each enum value
  // indexes both Cols() and ColWidthEntries().
  ASSERT_EQ(Grid()->ColCount(), int(hcCount));
  ASSERT_EQ(Grid()->Cols().size(), size_t(hcCount));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Col);
    const TColDef& d = Grid()->Cols()[size_t(c.Col)];
    const TColWidths& w = Grid()->ColWidthEntries()[size_t(c.Col)];
    EXPECT_EQ(d.ColType, c.Type);
    EXPECT_EQ(d.iAnzBmpRechts, c.Slots);
    EXPECT_EQ(w.minWidth, c.MinWidth);
    EXPECT_EQ(w.bFest, c.Fest);
    EXPECT_EQ(w.colwidth, c.ColWidth);
  }
  // The real column width agrees with the stored colwidth for fixed positive widths: 17 for the
  // warning column and 48 for the colour column.
  EXPECT_EQ(Grid()->ColWidths(hcWarn), 17);
  EXPECT_EQ(Grid()->ColWidths(hcFarbe), 48);
  // The check box of the integer column follows its disabled callback; none given elsewhere.
  EXPECT_TRUE(Grid()->Cols()[hcAnzahl].CallBackCheckIsDisabled);
  EXPECT_FALSE(Grid()->Cols()[hcLaenge].CallBackCheckIsDisabled);
  EXPECT_FALSE(Grid()->Cols()[hcMerkmal].CallBackCheckIsDisabled);
  // Colour and date columns open the grid's own dialogs.
  EXPECT_TRUE(Grid()->Cols()[hcFarbe].CallBackWorkClick);
  EXPECT_TRUE(Grid()->Cols()[hcDatum].CallBackWorkClick);
  // The date column gets the work glyph kind even though AddColDate takes no glyph-kind argument.
  EXPECT_EQ(Grid()->Cols()[hcDatum].BMPkind, bkWORK);
  EXPECT_EQ(Grid()->Cols()[hcLaenge].Caption, "Länge");
}

TEST_F(TypeGrid, ColumnCountAlwaysEqualsTheDefinitions) {
  Declared();
  // The warning column is the single fixed column.
  EXPECT_EQ(Grid()->FixedCols(), 1);
  // A column added behind a fixed one is the next column, not one further.
  Grid()->AddColWork("Mehr", -1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, bkNONE, "", "");
  // hcCount is 10, so the extra work column makes 11 columns and 11 definitions.
  EXPECT_EQ(Grid()->ColCount(), int(hcCount) + 1);
  EXPECT_EQ(Grid()->Cols().size(), size_t(hcCount) + 1);
  // ClearStructure keeps exactly one definition and one width entry, and the column count follows
  // them.
  Grid()->ClearStructure();
  EXPECT_EQ(Grid()->Cols().size(), 1u);
  EXPECT_EQ(Grid()->ColWidthEntries().size(), 1u);
  EXPECT_EQ(Grid()->ColCount(), 1);
  // Number and work columns take the next column, never one behind the fixed columns.
  Grid()->AddColDouble("Länge", -1, nullptr, nullptr, nullptr, nullptr, false, nullptr, 0, 0, 2, "",
                       nullptr, "", "");
  EXPECT_EQ(Grid()->ColCount(), 2);
  Grid()->AddColWork("Attribut", -1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, bkNONE, "", "");
  EXPECT_EQ(Grid()->ColCount(), 3);
  EXPECT_EQ(Grid()->Cols()[2].ColType, ctWork);
  // Init starts over: the warning column alone, or nothing.
  Grid()->Init(nullptr, "", 1, 1, 0, nullptr, "", nullptr);
  EXPECT_EQ(Grid()->ColCount(), 1);
  Grid()->Set_CheckWarningMark(nullptr);
  Grid()->Init(nullptr, "", 1, 0, 0, nullptr, "", nullptr);
  EXPECT_EQ(Grid()->ColCount(), 0);
  EXPECT_TRUE(Grid()->Cols().empty());
}

// --- data ---

TEST_F(TypeGrid, UpdateBracketCountsAndSuppressesDrawing) {
  Declared();
  // This counts OnDrawCell calls, which reach the owner only when DrawCell is not suppressed.
  int drawn = 0;
  Grid()->OnDrawCell = [&](QObject*, QPainter*, int, int, const QRect&, TGridDrawState) {
    ++drawn;
  };
  // The green fill is a sentinel: if pixel (5, 5) is still green, DrawCell painted nothing there.
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::green);
  const auto draw = [&] {
    QPainter p(&img);
    Grid()->DrawCell(&p, hcName, 1, QRect(0, 0, 40, 17), 0);
  };
  // An unmatched EndUpdate produces a report and clamps the counter at 0 instead of letting it go
  // negative.
  Grid()->EndUpdate();
  EXPECT_THAT(TakeReports(), ElementsAre("rhTypegrid: ein EndUpdate zuviel."));
  EXPECT_EQ(Grid()->UpdateCounter(), 0);
  Grid()->BeginUpdate();
  Grid()->BeginUpdate();
  // Brackets nest: updates stay off from the first BeginUpdate until the counter returns to zero.
  EXPECT_FALSE(Grid()->updatesEnabled());
  draw();
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::green));
  // The counter drops from 2 to 1, and drawing stays disabled.
  Grid()->EndUpdate();
  EXPECT_EQ(Grid()->UpdateCounter(), 1);
  EXPECT_FALSE(Grid()->updatesEnabled());
  Grid()->EndUpdate();
  EXPECT_EQ(Grid()->UpdateCounter(), 0);
  EXPECT_TRUE(Grid()->updatesEnabled());
  draw();
  EXPECT_EQ(drawn, 1);
  EXPECT_NE(img.pixelColor(5, 5), QColor(Qt::green));
  // A balanced bracket produces no report.
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(TypeGrid, RowCountResetsTheSingleDataRowOnlyOnChange) {
  Declared();
  Grid()->SetRowcount(2);
  Grid()->SetCells(hcName, 1, QStringLiteral("bleibt"));
  // Setting the same count again is not a change, so the text in row 1 survives.
  Grid()->SetRowcount(2);
  EXPECT_EQ(Grid()->Cells(hcName, 1), QStringLiteral("bleibt"));
  Grid()->SetRowcount(5);
  // CustRowHeights holds one entry per row, including the header row.
  EXPECT_EQ(Grid()->CustRowHeights().size(), 5u);
  // Going from 5 rows back to 2 is a change, so the single data row is reset to empty.
  Grid()->SetRowcount(2);
  EXPECT_EQ(Grid()->Cells(hcName, 1), QString());
  EXPECT_EQ(Grid()->FixedRows(), 1);
  EXPECT_EQ(Grid()->CustRowHeights().size(), 2u);
}

TEST_F(TypeGrid, MultiLineTextRaisesItsRowAndNeverLowersIt) {
  Declared();
  // The height before any change, used later to show that a single line leaves the row untouched.
  const int normal = Grid()->RowHeights(2);
  Host->LineHeight = 30;
  Grid()->SetCells(hcName, 2, QStringLiteral("erste\r\nzweite"));
  // Row 0 is the header and is never recalculated.
  EXPECT_FALSE(Grid()->RecalcRowHeight(0));
  EXPECT_TRUE(Grid()->RecalcRowHeight(2));
  // With two lines, the height callback's value of 30 gives a row of 37, which is the callback
  // value plus 7.
  EXPECT_EQ(Grid()->RowHeights(2), 30 + 7);
  Host->LineHeight = 10;
  // A smaller line height returns false and keeps the taller row of 37.
  EXPECT_FALSE(Grid()->RecalcRowHeight(2));
  EXPECT_EQ(Grid()->RowHeights(2), 37);
  // A single line (surrounding line breaks do not count) leaves the row alone.
  Host->LineHeight = 60;
  Grid()->SetCells(hcName, 3, QStringLiteral("\r\neine\r\n"));
  EXPECT_FALSE(Grid()->RecalcRowHeight(3));
  EXPECT_EQ(Grid()->RowHeights(3), normal);
}

TEST_F(TypeGrid, WarningColumnTakesTheMarkOfTheChangedRow) {
  Declared();
  int buttons = 0;
  // The button callback runs once per accepted check, with the grid as sender.
  Grid()->Set_DoSetButtons([&](QObject* Sender) {
    EXPECT_EQ(Sender, Grid());
    ++buttons;
  });
  // Row(r) maps grid row r to Rows[r - 1], so these marks belong to grid rows 2 and 3.
  Host->Rows[1].Mark = wmMark;
  Host->Rows[2].Mark = wmWarn;
  Grid()->PerformWarmMarkCheck(hcName, 2);
  Grid()->PerformWarmMarkCheck(hcArt, 3);
  Grid()->PerformWarmMarkCheck(hcArt, 1);
  // The warning cell holds the mark as a number: wmMark on row 2 gives "2", wmWarn on row 3 gives
  // "1", and wmOK on row 1 gives "0".
  EXPECT_EQ(Grid()->Cells(hcWarn, 2), QStringLiteral("2"));
  EXPECT_EQ(Grid()->Cells(hcWarn, 3), QStringLiteral("1"));
  EXPECT_EQ(Grid()->Cells(hcWarn, 1), QStringLiteral("0"));
  EXPECT_EQ(buttons, 3);
  // A column of -1 or the header row is ignored: the buttons are not refreshed and the header
  // warning cell stays empty.
  Grid()->PerformWarmMarkCheck(-1, 2);
  Grid()->PerformWarmMarkCheck(hcName, 0);
  EXPECT_EQ(buttons, 3);
  EXPECT_EQ(Grid()->Cells(hcWarn, 0), QString());
}

TEST_F(TypeGrid, WarningCallbackWithoutWarningColumnLeavesTheFirstColumnAlone) {
  // With no warning column, column 0 is the name column, so a warning callback must not write its
  // mark there.
  Host->DeclareAll(false);
  Host->FillGrid();
  Grid()->Set_CheckWarningMark([](int, int) { return wmWarn; });
  Grid()->SetCells(0, 2, QStringLiteral("Kanal"));
  Grid()->PerformWarmMarkCheck(1, 2);
  EXPECT_EQ(Grid()->Cells(0, 2), QStringLiteral("Kanal"));
}

TEST_F(TypeGrid, FindRowAndColByStringTakesTheLastMatchingRow) {
  Declared();
  // The search ignores case and keeps the last matching row. "gesucht" finds row 5 rather than row
  // 3, and the date found in every data row gives row 6.
  Grid()->SetCells(hcArt, 3, QStringLiteral("Gesucht"));
  Grid()->SetCells(hcDatum, 5, QStringLiteral("GESUCHT"));
  const struct {
    const char* Text;
    bool Found;
    int Row;
    int Col;
  } cases[] = {{"gesucht", true, 5, hcDatum},
               {"Merkmale", false, -1, -1},  // a header text
               {"nirgends", false, -1, -1},
               {"05.03.2024", true, 6, hcDatum}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // The value 99 shows that a miss writes -1 to both outputs instead of leaving them as they
    // were.
    int r = 99;
    int col = 99;
    EXPECT_EQ(Grid()->FindRowAndColByString(c.Text, r, col), c.Found);
    EXPECT_EQ(r, c.Row);
    EXPECT_EQ(col, c.Col);
  }
}

TEST_F(TypeGrid, ClearEmptiesTheRowsAndWaitsForData) {
  Declared();
  // Clear keeps every column definition and leaves the header plus one empty data row, so RowCount
  // is 2.
  Grid()->Clear();
  EXPECT_TRUE(Grid()->NoDataYet());
  EXPECT_EQ(Grid()->RowCount(), 2);
  EXPECT_EQ(Grid()->Cells(hcName, 1), QString());
  EXPECT_EQ(Grid()->Cols().size(), size_t(hcCount));
}

TEST_F(TypeGrid, ColumnPropertiesOutOfRangeChangeNothing) {
  Declared();
  // hcCount is one past the last column and -1 is below the first. Each call reports and changes
  // nothing.
  Grid()->SetDoubleProps(hcCount, 1, 2, 3);
  Grid()->SetCaptionOfTopic(-1, "x");
  EXPECT_THAT(TakeReports(), ElementsAre("TrhTypeGrid.SetDoubleProps: iCol out of range",
                                         "TrhTypeGrid.SetCaptionOfTopic: iCol out of range"));
  Grid()->SetDoubleProps(hcLaenge, 1, 50, 3);
  EXPECT_EQ(Grid()->Cols()[hcLaenge].iNachkomma, 3);
  EXPECT_TRUE(TakeReports().empty());
  // A column that is not a double column still takes the decimals and only gets a developer
  // report.
  Grid()->SetDoubleProps(hcAnzahl, 1, 2, 4);
  EXPECT_THAT(TakeReports(), ElementsAre("developer: This column is not double"));
  EXPECT_EQ(Grid()->Cols()[hcAnzahl].iNachkomma, 4);
  Grid()->SetCaptionOfTopic(hcArt, "Sorte");
  EXPECT_EQ(Grid()->Cols()[hcArt].Caption, "Sorte");
}

TEST_F(TypeGrid, DeActivateHidesEveryEditor) {
  Declared();
  // Before anything is shown, every editor starts hidden under the grid's editor parent.
  for (QWidget* e : Grid()->Editors()) {
    EXPECT_TRUE(e->isHidden());
    EXPECT_EQ(e->parentWidget(), Grid()->EditorParent());
  }
  ShowActive(Host.get());
  // FEdit is moved onto the panel so the check can show that DeActivate moves it back to
  // EditorParent.
  Grid()->FEdit->setParent(Host->Panel);
  Grid()->FEdit->show();
  Grid()->FCombobox->show();
  Grid()->DeActivate();
  for (QWidget* e : Grid()->Editors()) {
    EXPECT_TRUE(e->isHidden());
    EXPECT_EQ(e->parentWidget(), Grid()->EditorParent());
  }
  // A change of the data state, or of the grid's enabled state, ends editing the same way.
  Grid()->FRxSpinEdit->show();
  // Disabling the grid hides the open spin editor.
  Grid()->WriteEnabled(false);
  EXPECT_TRUE(Grid()->FRxSpinEdit->isHidden());
  Grid()->WriteEnabled(true);
  Grid()->FCheckedComboBox->show();
  // Switching back to the no-data state hides the checked combo box.
  Grid()->SetNoDataYet(true);
  EXPECT_TRUE(Grid()->FCheckedComboBox->isHidden());
}

}  // namespace
