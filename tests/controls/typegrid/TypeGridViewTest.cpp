// The typed grid on screen: drawing (check boxes, colours, glyph slots, the disabled text),
// hints, the width menu, automatic and manual widths, stored widths across restarts and screen
// densities, the settings store's walk over the real grid, and pictures at the run's scale.

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "base/core/SelfRegistry.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/FormRegistryAccess.h"
#include "tests/controls/typegrid/TypeGridFixture.h"

namespace {

// --- drawing ---

TEST_F(TypeGrid, CheckBoxesShowTickAndState) {
  // Rows[i] is drawn in grid row i+1, because grid row 0 is the header. The third and fourth
  // members set the tick and the disabled state, as the cases table reads them: Rows[0] ticked and
  // enabled, Rows[1] neither, Rows[2] unticked and disabled, Rows[3] ticked and disabled.
  Declared();
  Host->Rows[0] = {Host->Rows[0].Attr, acString, true, false};
  Host->Rows[1] = {Host->Rows[1].Attr, acString, false, false};
  Host->Rows[2] = {Host->Rows[2].Attr, acString, false, true};
  Host->Rows[3] = {Host->Rows[3].Attr, acString, true, true};
  const QImage img = Shot();
  const QColor silver(192, 192, 192);
  const struct {
    int Row;
    bool Ticked;
    // Each probe is an offset from the cell's top-left plus one pixel. (4,8) lies on the tick,
    // (1,4) on the box frame and (6,6) inside the box.
    bool Clickable;  // black frame; a disabled box has a grey one
  } cases[] = {{1, true, true}, {2, false, true}, {3, false, false}, {4, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row);
    const QRect cell = Grid()->CellRect(hcAnzahl, c.Row);
    const int top = cell.y() + 1;
    EXPECT_EQ(Near(img, cell.x() + 4, top + 8, kBlack), c.Ticked);
    EXPECT_EQ(Near(img, cell.x() + 1, top + 4, kBlack), c.Clickable);
    EXPECT_EQ(Near(img, cell.x() + 1, top + 4, kGrey), !c.Clickable);
    // Only an unticked box has a free inside to probe. It is white while clickable and silver
    // while disabled, so the fill shows the state on its own.
    if (!c.Ticked) {
      EXPECT_TRUE(Near(img, cell.x() + 6, top + 6, c.Clickable ? kWhite : silver));
    }
  }
  // Without data there is no box.
  Grid()->SetNoDataYet(true);
  const QImage empty = Shot();
  const QRect cell = Grid()->CellRect(hcAnzahl, 2);
  EXPECT_FALSE(Near(empty, cell.x() + 1, cell.y() + 1 + 4, kBlack));
}

TEST_F(TypeGrid, CellColoursFollowCallbackStateAndRow) {
  Declared();
  // The callback colour of Rows[1] is expected in grid row 2 of the hcFarbe column. Disabled
  // Rows[2] and Rows[4] appear in grid rows 3 and 5, one outside and one inside the current row.
  Host->Rows[1].Color = RGB(10, 200, 30);
  Host->Rows[2].Disabled = true;
  Host->Rows[4].Disabled = true;
  // Making row 5 current is what turns its disabled name cell grey (235). Disabled row 3 keeps
  // white, so grey marks a disabled cell only in the current row.
  Grid()->SetRow(5);
  const QImage img = Shot();
  const auto at = [&](int c, int r) {
    const QRect cell = Grid()->CellRect(c, r);
    return PixelAt(img, cell.x() + 1, cell.y() + 1);
  };
  EXPECT_EQ(at(hcFarbe, 2), QColor(10, 200, 30));
  EXPECT_EQ(at(hcName, 3), kWhite);                 // disabled, another row
  EXPECT_EQ(at(hcName, 5), QColor(235, 235, 235));  // disabled in the current row
  EXPECT_EQ(at(hcName, 2), kWhite);
  EXPECT_EQ(at(hcWarn, 2), ColorToQColor(Color(Host->Panel)));  // fixed column on a panel
  // Moving the current row to 2 must switch that enabled name cell to the highlight colour.
  Grid()->SetRow(2);
  const QImage selected = Shot();
  const QRect cell = Grid()->CellRect(hcName, 2);
  EXPECT_EQ(PixelAt(selected, cell.x() + 1, cell.y() + 1), ColorToQColor(clHighlight));
  const QImage header = HeaderShot();
  // The header probe sits 4 pixels in from the right edge and 4 from the top of the hcArt header
  // cell. It must match the host panel's colour, as the fixed hcWarn column does.
  const QRect head = Grid()->CellRect(hcArt, 0);
  EXPECT_EQ(PixelAt(header, head.x() + head.width() - 4, 4), ColorToQColor(Color(Host->Panel)));
}

TEST_F(TypeGrid, GlyphsStandInTheirSlots) {
  Declared();
  // Grid row 3 is disabled so its glyphs can be checked against row 2. Rows[0] carries the warning
  // mark and Rows[1] the marking flag.
  Host->Rows[2].Disabled = true;
  Host->Rows[0].Mark = wmWarn;
  Host->Rows[1].Mark = wmMark;
  const QImage img = Shot();
  const QColor face = ColorToQColor(clBtnFace);
  const struct {
    const char* What;
    int Col, Row, Slot, X, Y;
    QColor Expected;
  } cases[] = {
      {"list glyph", hcArt, 2, 0, 7, 5, kBlack},
      {"list glyph in button mode", hcArt, 2, 0, 0, 14, face},
      {"show glyph", hcArt, 2, 1, 7, 7, kBlack},
      {"tip glyph", hcArt, 2, 2, 3, 6, kBlack},
      {"list glyph disabled", hcArt, 3, 0, 7, 5, kGrey},
      {"integer glyph", hcAnzahl, 2, 0, 7, 4, kBlack},
      {"integer glyph disabled", hcAnzahl, 3, 0, 7, 4, face},
      {"edit button", hcName, 2, 0, 7, 8, kBlack},
      {"edit button disabled", hcName, 3, 0, 7, 8, kGrey},
      {"work button", hcAttribut, 2, 0, 3, 9, kBlack},
      {"date button", hcDatum, 2, 0, 3, 9, kBlack},
      {"colour button", hcFarbe, 2, 0, 3, 9, kBlack},
      {"edit glyph of an attribute", hcWert, 2, 0, 7, 8, kBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // SlotPixel turns column, row, glyph slot and an offset inside the glyph into an image point.
    // Each case names the colour expected there: black when enabled, grey or the button face when
    // disabled.
    const QPoint p = SlotPixel(c.Col, c.Row, c.Slot, c.X, c.Y);
    EXPECT_TRUE(Near(img, p.x(), p.y(), c.Expected))
        << PixelAt(img, p.x(), p.y()).name().toStdString();
  }
  // Warning marks at the cell's left: warning "!", marking flag pole, nothing for OK.
  const auto mark = [&](int r, int gx, int gy) {
    const QRect cell = Grid()->CellRect(hcWarn, r);
    return QPoint(cell.x() + 1 + gx, cell.y() + (cell.height() - 16) / 2 + 1 + gy);
  };
  // Grid row 1 carries wmWarn, row 2 wmMark and row 3 no mark, so the third probe must find no
  // black.
  QPoint p = mark(1, 7, 7);
  EXPECT_TRUE(Near(img, p.x(), p.y(), kBlack));
  p = mark(2, 3, 8);
  EXPECT_TRUE(Near(img, p.x(), p.y(), kBlack));
  p = mark(3, 7, 7);
  EXPECT_FALSE(Near(img, p.x(), p.y(), kBlack));
  // The top-left cell shows the width mode.
  const QColor yellow(255, 255, 0);
  const QRect corner = Grid()->CellRect(0, 0);
  // The corner glyph uses the same centring inside the header. Yellow at (7,9) appears only after
  // WriteOwnResize(false), which is how manual width mode is told apart from automatic.
  const int top = (corner.height() - 16) / 2;
  QImage header = HeaderShot();
  EXPECT_TRUE(Near(header, corner.x() + 1 + 7, top + 8, kBlack));
  EXPECT_FALSE(Near(header, corner.x() + 1 + 7, top + 9, yellow));
  Grid()->WriteOwnResize(false);
  header = HeaderShot();
  EXPECT_TRUE(Near(header, corner.x() + 1 + 7, top + 9, yellow));
}

TEST_F(TypeGrid, NumberCellShowsDisabledTextOnlyWhileTheGridIsDisabled) {
  Declared();
  Shown();
  // The crop scales the cell rectangle by the image's device pixel ratio. At 1.5 a 60x20 cell
  // becomes 90x30 image pixels, so the comparison covers exactly that cell.
  const auto cellShot = [&] {
    const QImage s = Shot();
    const QRect cell = Grid()->CellRect(hcLaenge, 2);
    const qreal d = s.devicePixelRatio();
    return s.copy(QRect(QPointF(QPointF(cell.topLeft()) * d).toPoint(),
                        QSizeF(QSizeF(cell.size()) * d).toSize()));
  };
  // While the grid is disabled a new value must leave the cell's pixels unchanged, since only the
  // disabled text is drawn.
  Grid()->WriteEnabled(false);
  const QImage value = cellShot();
  Grid()->SetCells(hcLaenge, 2, QStringLiteral("gesperrt"));
  EXPECT_EQ(cellShot(), value);  // the value is not drawn, the disabled text is
  // Enabled again, a changed value must change the pixels. Together the two comparisons show the
  // value is hidden only while the grid is disabled.
  Grid()->WriteEnabled(true);
  const QImage text = cellShot();
  Grid()->SetCells(hcLaenge, 2, QStringLiteral("1,50"));
  EXPECT_NE(cellShot(), text);  // enabled, the value shows
}

// --- hints ---

TEST_F(TypeGrid, HintOfTheCellUnderTheMouse) {
  Declared();
  // The external callback supplies the hint for cells without a hint of their own. It is what the
  // "Zeile 2 Spalte 1" case expects.
  Grid()->Set_HintTextVonAussen([](int c, int r, std::string& s) {
    s = "Zeile " + std::to_string(r) + " Spalte " + std::to_string(c);
  });
  Shown();
  Grid()->WriteOwnResize(false);  // no refit moves the columns under the mouse
  const auto hover = [&](int c, int r, int x) {
    const QRect cell = Grid()->CellRect(c, r);
    // A negative x counts from the cell's right edge: -8 in a cell 100 wide lands at x 92.
    const QPoint p(x < 0 ? cell.x() + cell.width() + x : cell.x() + x,
                   cell.y() + cell.height() / 2);
    // Row 0 lives in the horizontal header, so the move goes to the header's viewport, with the
    // header height added to y.
    if (r == 0) {
      QTest::mouseMove(Grid()->horizontalHeader()->viewport(),
                       QPoint(p.x(), p.y() + Grid()->horizontalHeader()->height()));
    } else {
      QTest::mouseMove(Grid()->viewport(), p);
    }
    // The mouse move must start the hint timer. Calling OnHinttimer directly fires it without
    // waiting, and the shown hint is read back.
    EXPECT_TRUE(Grid()->HintTimerObj()->isActive());
    Grid()->OnHinttimer();
    return Hint(Grid()).toStdString();
  };
  const struct {
    int Col, Row, X;  // X from the cell's left, or (negative) from its right edge
    const char* Hint;
  } cases[] = {
      {0, 0, 5, "Spaltenbreite automatisch: an/aus"},
      {hcArt, 2, -40, "Liste"},
      {hcArt, 2, -24, "Zeigen"},
      {hcArt, 2, -8, "Tippen"},
      {hcName, 2, -8, "Bearbeiten"},
      {hcName, 2, 4, "Zeile 2 Spalte 1"},
      {hcAnzahl, 2, 5, "Zählen"},
      {hcAnzahl, 2, -8, "Ändern"},
      {hcAttribut, 2, 5, "Auswählen"},
      {hcAttribut, 2, -8, "Bearbeiten"},
      {hcMerkmal, 2, -8, "Liste"},
      {hcFarbe, 2, 5, "Werte der Attribute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hint);
    EXPECT_EQ(hover(c.Col, c.Row, c.X), c.Hint);
  }
  EXPECT_TRUE(ShowHint(Grid()));
  // Without data, the corner cell no longer gives the width-mode hint; the test expects "Werte der
  // Attribute" there.
  Grid()->SetNoDataYet(true);
  EXPECT_EQ(hover(0, 0, 6), "Werte der Attribute");
}

// --- the width menu and widths ---

TEST_F(TypeGrid, WidthMenuOnTheHeaderOnly) {
  Declared();
  Shown();
  QMenu* menu = Grid()->PopUpMenu();
  // The menu must hold exactly the two width modes, automatic first.
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Spaltenbreite automatisch"));
  EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Spaltenbreite manuell"));
  const QRect data = Grid()->CellRect(hcName, 2);
  QContextMenuEvent onData(QContextMenuEvent::Mouse, data.center(),
                           Grid()->viewport()->mapToGlobal(data.center()));
  // A right-click in the data area must not open the menu; only the header viewport does.
  QApplication::sendEvent(Grid()->viewport(), &onData);
  EXPECT_FALSE(menu->isVisible());
  const QPoint head(Grid()->CellRect(hcName, 0).center().x(), 5);
  QContextMenuEvent onHeader(QContextMenuEvent::Mouse, head,
                             Grid()->horizontalHeader()->viewport()->mapToGlobal(head));
  QApplication::sendEvent(Grid()->horizontalHeader()->viewport(), &onHeader);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  EXPECT_FALSE(menu->actions()[1]->isChecked());
  // The menu is hidden before the actions are triggered directly. ModeCalls must record the host
  // being told false, then true, in that order.
  menu->hide();
  menu->actions()[1]->trigger();
  EXPECT_FALSE(Grid()->_OwnResize());
  menu->actions()[0]->trigger();
  EXPECT_TRUE(Grid()->_OwnResize());
  EXPECT_EQ(Host->ModeCalls, (std::vector<bool>{false, true}));
  // Reopening the menu must show the check following the mode that was restored last.
  QApplication::sendEvent(Grid()->horizontalHeader()->viewport(), &onHeader);
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  menu->hide();
}

// A grid without a form: n flexible text columns on a grid 600 pixels wide.
struct TLooseGrid {
  // Init gets no form or callbacks, so this grid stores and reads no widths. A Width of -1 makes
  // each column flexible.
  explicit TLooseGrid(int n, int Width = -1) {
    grid.resize(600, 200);
    grid.Init(nullptr, "", 1, 0, 0, nullptr, "", nullptr);
    for (int i = 0; i < n; ++i)
      grid.AddColEdit("Spalte", Width, nullptr, false, nullptr, nullptr, nullptr, -1, "", "",
                      nullptr, sbbShow, "");
  }
  int Total() const {
    // Each column counts one more pixel than its width, for the grid line beside it.
    int total = 0;
    for (int c = 0; c < grid.ColCount(); ++c)
      total += grid.ColWidths(c) + 1;
    return total;
  }
  TrhTypeGrid grid;
};

TEST_F(TypeGrid, AutomaticWidthsFillTheGridLessTheScrollBarReserve) {
  // The expected total is 600+8-4-28 = 576 for four columns and 600+8-5-21 = 582 for five. The
  // lower bound lets the total fall short by up to n-1 pixels, less than one pixel per column.
  for (const auto& [n, reserve] : {std::pair{4, 28}, std::pair{5, 21}}) {
    SCOPED_TRACE(n);
    TLooseGrid g(n);
    g.grid.MainFitCols(1, -1);
    const int expected = 600 + 8 - n - reserve;
    EXPECT_LE(g.Total(), expected);
    EXPECT_GT(g.Total(), expected - n);
  }
  // With every width fixed nothing stretches.
  TLooseGrid fixed(3, 80);
  fixed.grid.MainFitCols(1, -1);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(fixed.grid.ColWidths(c), 80);
}

TEST_F(TypeGrid, ResizableColumnKeepsTheUsersWidthAndFixedOneIgnoresTheRegistry) {
  // The keys' numbers are column indices. Column 1 gets a stored width, yet it is fixed at 80 and
  // must ignore it.
  StoreInt(FormKey(Host.get()), "Grid1-width1", 200);
  StoreInt(FormKey(Host.get()), "Grid1-width2", 210);
  // Manual mode is set before the columns are added, so flexible column 2 takes its stored 210.
  Grid()->WriteOwnResize(false);
  Grid()->Init(nullptr, "", 1, 0, 0, nullptr, "", nullptr);
  // -100 gives a resizable column of 100, 80 a fixed column, and -1 a flexible one.
  for (const int width : {-100, 80, -1})
    Grid()->AddColEdit("A", width, nullptr, false, nullptr, nullptr, nullptr, -1, "", "", nullptr,
                       sbbShow, "");
  EXPECT_EQ(Grid()->ColWidths(0), 100);
  EXPECT_EQ(Grid()->ColWidths(1), 80);
  EXPECT_EQ(Grid()->ColWidths(2), 210);
  // Back in automatic mode, only flexible column 2 grows. The resizable and fixed columns keep 100
  // and 80.
  Grid()->PopUpMenuItemOnClick(0);  // automatic again, as through the menu
  EXPECT_EQ(Grid()->ColWidths(0), 100);
  EXPECT_EQ(Grid()->ColWidths(1), 80);
  EXPECT_GT(Grid()->ColWidths(2), 210);  // the only flexible column takes the rest
  // A drag of the resizable column sets its width without moving the fixed column.
  Grid()->SetColWidths(0, 150);          // as the user drags it
  EXPECT_EQ(Grid()->ColWidths(0), 150);
  EXPECT_EQ(Grid()->ColWidths(1), 80);
}

TEST_F(TypeGrid, StoredWidthsAreClampedWhenReadBack) {
  const struct {
    int Stored;
    int Width;
  } cases[] = {{-50, 32}, {0, 32}, {3, 32}, {100000, 4000}, {250, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    StoreInt(FormKey(Host.get()), "Grid1-width1", c.Stored);
    // Manual mode comes before each DeclareAll, since the stored width of hcName (key index 1) is
    // read back only then.
    Grid()->WriteOwnResize(false);
    Host->DeclareAll(true);
    EXPECT_EQ(Grid()->ColWidths(hcName), c.Width);
  }
}

TEST_F(TypeGrid, SettingsWalkReachesTheRealGrid) {
  Declared();
  EXPECT_FALSE(ClassicGridStyle(Grid()));
  Grid()->WriteOwnResize(false);
  Grid()->SetColWidths(hcArt, 77);
  // Saving the form must store the hcArt width under index 4. It must not store the fixed warning
  // column 0, any Grid1_SB_4 entry, or an automatic-mode flag of true.
  ASSERT_TRUE(SelfRegSetForm(Host.get()));
  const std::string key = FormKey(Host.get());
  EXPECT_EQ(StoredInt(key, "Grid1-width4"), 77);
  EXPECT_FALSE(StoredInt(key, "Grid1-width0"));  // the fixed warning column
  EXPECT_FALSE(StoredInt(key, "Grid1_SB_4"));
  EXPECT_FALSE(TFormRegistryAccess(Host.get()).Get<bool>("Grid1Key_OWNRESIZE", true, true));
  // Setting automatic mode and then loading the form must bring back the stored manual mode.
  Grid()->WriteOwnResize(true);
  ASSERT_TRUE(SelfRegGetForm(Host.get()));
  EXPECT_FALSE(Grid()->_OwnResize());
}

class TypeGridRestart : public FormTest, public ::testing::WithParamInterface<int> {};

TEST_P(TypeGridRestart, StoredWidthsSurviveARestartAtTheirDensity) {
  const int other = GetParam();
  // One run of the form at Ppi: declare, check the name column, give it Width, close.
  const auto run = [&](int Ppi, int Width, const char* Zusatz) {
    SetScreenPpi(Ppi);
    TFormPtr<TTypeGridHost> host(CreateForm<TTypeGridHost>(nullptr));
    host->LoadRows(3);
    host->DeclareAll(true, Zusatz);
    host->FillGrid();
    const int found = host->Grid->ColWidths(hcName);
    const bool mode = host->Grid->_OwnResize();
    host->Grid->WriteOwnResize(false);
    if (Width > 0) host->Grid->SetColWidths(hcName, Width);
    return std::pair{found, mode};
  };
  run(96, 123, "X");
  EXPECT_EQ(StoredInt(std::string(kAppKey) + "TypeGridHost\\", "Grid1X-width1"), 123);
  // At 96 dpi the second run must find 123 in manual mode.
  EXPECT_EQ(run(96, 0, "X"), std::pair(123, false));
  // At the other density the first run finds a width other than 123. After 150 is stored there,
  // each density must read back its own width.
  const int fresh = run(other, 150, "X").first;
  EXPECT_NE(fresh, 123);
  EXPECT_EQ(run(other, 0, "X"), std::pair(150, false));
  EXPECT_EQ(run(96, 0, "X"), std::pair(123, false));
  // Another name suffix keeps widths of its own.
  EXPECT_NE(run(96, 0, "Y").first, 123);
}

// Each value runs the restart test once, against the base density of 96.
INSTANTIATE_TEST_SUITE_P(Densities, TypeGridRestart, ::testing::Values(120, 144));

// --- pictures ---

TEST_F(TypeGrid, PicturesOfEveryKind) {
  Declared();
  Host->Rows[1].Checked = true;
  Host->Rows[2].Disabled = true;
  Host->Rows[3].Color = RGB(255, 220, 120);
  Host->Rows[0].Mark = wmWarn;
  Host->Rows[4].Mark = wmMark;
  Grid()->SetRow(4);
  // The scale goes into the file name with two decimals, e.g. "1.50" for 1.5, so runs at different
  // scales don't overwrite each other's pictures.
  const QString scale = QString::number(Host->devicePixelRatioF(), 'f', 2);
  // As wide as a host form would be, so the fit leaves the texts room.
  SetBounds(Host.get(), 10, 10, 860, 250);
  Shown();
  QImage shot = Host->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(SandboxFile(qPrintable(QStringLiteral("typegrid_%1.png").arg(scale)))));
  // The second picture shows the same grid disabled.
  Grid()->WriteEnabled(false);
  shot = Host->grab().toImage();
  EXPECT_TRUE(
      shot.save(SandboxFile(qPrintable(QStringLiteral("typegrid_disabled_%1.png").arg(scale)))));
}

}  // namespace
