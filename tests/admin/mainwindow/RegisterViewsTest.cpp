// The register views of the main window against a fake library: the workstation tree and its
// detail, the module tree and its detail, "Modul entfernen ..." and the refresh; and the rules
// they stand on (item names, handles, buffers read only as far as they reach, time texts).

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

#include "admin/mainwindow/RegisterViewsFuncs.h"
#include "base/core/juxDBGlob.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclSplitter.h"
#include "base/ui/VclStringGrid.h"
#include "base/ui/rhZolmGraphicHintWindow.h"
#include "controls/objtree/VSTObjTree.h"
#include "tests/admin/mainwindow/MainFormTestSupport.h"

namespace {

constexpr TDateTime kAn = 45356.5878125;  // 05.03.2024 14:06:27
// One second as a fraction of a day, since TDateTime counts days: 30 * kSecond is what TimeText
// turns into "00:00:30", and m * kSecond gives the remaining time of m seconds in the detail rows.
constexpr TDateTime kSecond = 1.0 / 86400.0;
constexpr const char* kAnText = "14:06:27 - 05.03.2024";
// Stands for a value the views cannot show: TimeText gives an empty text for it, and a remaining
// time of kNaN shows as "(---)" in the grid.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Packs records into the byte buffer the fake hands out as a workstation's data, in the same
// layout WholeModulRecords reads back, so every buffer below is built, cut or extended from real
// encoded records.
std::string Records(const std::vector<TRunningModulRecord>& R) {
  return EncodeRunningModulRecords(R);
}

// The grid's rows from row 1 on, cells joined by "|".
std::vector<std::string> GridRows(const TStringGrid* Grid) {
  // Starting at row 1 skips the heading; an empty row reads "||||" in the five-column workstation
  // grid and "||" in the three-column module grid, which is how the tests recognise an emptied
  // detail.
  std::vector<std::string> rows;
  for (int r = 1; r < Grid->RowCount(); ++r)
    rows.push_back(Str(Grid->Rows(r).join(QLatin1Char('|'))));
  return rows;
}

std::vector<std::string> TreeNames(TVSTObjTree* Tree) {
  std::vector<std::string> names;
  // Only the top-level items, in the order the tree shows them, so the tests can check both which
  // names are listed and where a kept item ended up.
  for (int i = 0; i < Tree->CountKat(); ++i)
    names.push_back(Tree->Kats(i)->GetName());
  return names;
}

// --- the rules without a window ---

TEST(RegisterViewsFuncs, HandlesAreUnsigned32Bit) {
  struct TCase {
    const char* Text;
    bool Ok;
    uint32_t Handle;
  };
  const TCase cases[] = {
      {"0", true, 0},           {"12", true, 12},  {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, {"-1", false, 0},  {"+5", false, 0},
      {"", false, 0},           {" 12", false, 0}, {"12 ", false, 0},
      {"12x", false, 0},        {"abc", false, 0}, {"99999999999999999999", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Preset to 77 so that every failing case proves TryParseHandle writes 0 on failure rather
    // than leaving the old value; "4294967295" is the largest 32-bit value and "4294967296" one
    // past it.
    uint32_t handle = 77;
    // Signs, surrounding blanks, trailing letters, empty text and a value too large for any
    // integer all fail, so only plain digits within 32 bits are a handle.
    EXPECT_EQ(TryParseHandle(c.Text, handle), c.Ok);
    EXPECT_EQ(handle, c.Handle);
  }
}

TEST(RegisterViewsFuncs, ItemNamesAndTheirWayBack) {
  // the list line without its first "\\"; split at the first "@@"
  EXPECT_EQ(RechnerItemName("\\\\WS1@@12"), "WS1@@12");
  EXPECT_EQ(RechnerItemName("WS1@@12"), "WS1@@12");
  // Only the first double backslash is removed, even in the middle of the name; the later one
  // stays, so "A\\B\\C@@1" becomes "AB\\C@@1".
  EXPECT_EQ(RechnerItemName("A\\\\B\\\\C@@1"), "AB\\\\C@@1");
  struct TSplit {
    const char* Item;
    const char* Name;
    const char* Handle;
  };
  // The split is at the first "@@": everything after it, further "@@" included, is the handle
  // text, and a line without "@@" gives the whole line as name and an empty handle.
  for (const TSplit& c : {TSplit{"WS1@@12", "WS1", "12"}, TSplit{"A@@B@@3", "A", "B@@3"},
                          TSplit{"WS1", "WS1", ""}, TSplit{"@@5", "", "5"}}) {
    std::string name, handle;
    SplitRechnerItem(c.Item, name, handle);
    EXPECT_EQ(name, c.Name) << c.Item;
    EXPECT_EQ(handle, c.Handle) << c.Item;
  }

  // An item of the module tree is the display name with the version text in brackets; the same
  // form is split again when a module item is clicked.
  EXPECT_EQ(ModulItemName(cmlTragwerk, cmv2025), "Tragwerk (2025)");
  // The count constants lie one past the catalogues, and both lookups answer with an empty text
  // instead of reading past the end.
  EXPECT_EQ(ModulDisplayName(cjuxModulCount), "");
  EXPECT_EQ(VersionTextOf(cjuxVersionCount), "");
  // display name back to the short name: exact, first row; unknown names unchanged
  struct TShort {
    const char* Display;
    const char* Short;
  };
  // The lookup is exact and case-sensitive: "tragwerk" is not found and comes back unchanged, as
  // do unknown and empty names.
  for (const TShort& c :
       {TShort{"Tragwerk", "TRAGWERK"}, TShort{"Haustechnik Sanitär", "HT_SANITAER"},
        TShort{"(leer)", "(leer)"}, TShort{"tragwerk", "tragwerk"},
        TShort{"Unbekannt", "Unbekannt"}, TShort{"", ""}})
    EXPECT_EQ(ModulShortName(c.Display), c.Short) << c.Display;
}

TEST(RegisterViewsFuncs, BuffersAreReadOnlyAsFarAsTheyReach) {
  // One encoded record; the cases cut it or append to it to show that only whole records are
  // decoded.
  const std::string one = Records({{cmlDach, kAn, 0, cmv2020}});
  // The first 17 bytes of a record give no record at all, and a record followed by such a piece
  // still gives one, so a partial tail is dropped, never half-read.
  for (const auto& [bytes, count] :
       std::vector<std::pair<std::string, std::size_t>>{{"", 0},
                                                        {one.substr(0, 17), 0},
                                                        {one, 1},
                                                        {one + one.substr(0, 17), 1},
                                                        {one + one, 2}}) {
    EXPECT_EQ(WholeModulRecords(bytes).size(), count) << bytes.size();
  }
  // A single stray byte after a whole record is ignored, and the decoded record equals the one
  // encoded, field for field.
  const std::vector<TRunningModulRecord> decoded = WholeModulRecords(one + "x");
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded.front(), (TRunningModulRecord{cmlDach, kAn, 0, cmv2020}));

  // Two date-times followed by three stray bytes: index 2 would start in those three bytes, which
  // are too short for a date-time.
  const std::string times = EncodeDateTimeList({kAn, kAn + 1}) + "abc";
  TDateTime t = -1;
  EXPECT_TRUE(DateTimeAt(times, 0, t));
  EXPECT_EQ(t, kAn);
  EXPECT_TRUE(DateTimeAt(times, 1, t));
  EXPECT_EQ(t, kAn + 1);
  EXPECT_FALSE(DateTimeAt(times, 2, t)) << "three bytes are no date-time";
  // The largest index must be refused even though 8 times it wraps around to a small offset inside
  // the buffer.
  EXPECT_FALSE(DateTimeAt(times, std::size_t(-1), t)) << "no overflow of 8 * index";
  EXPECT_FALSE(DateTimeAt("", 0, t));
}

TEST(RegisterViewsFuncs, TimeTexts) {
  SetFormatSettingsProvider(&GermanFormatSettings);
  struct TCase {
    TDateTime Dt;
    const char* Text;
  };
  // Out-of-range values, NaN, both huge magnitudes and infinity, all give an empty text instead of
  // a clock time; a whole day number such as kAn shows only its time of day.
  for (const TCase& c : {TCase{0, "00:00:00"}, TCase{30 * kSecond, "00:00:30"},
                         TCase{kAn, "14:06:27"}, TCase{kNaN, ""}, TCase{1e300, ""},
                         TCase{-1e300, ""}, TCase{std::numeric_limits<double>::infinity(), ""}})
    EXPECT_EQ(TimeText(c.Dt), c.Text) << c.Dt;
  // These four values, NaN among them, give an empty text from the date-time formatter as well.
  for (double dt : {kNaN, 1e300, 2958466.0, -693594.0})
    EXPECT_EQ(datetimetostr(dt), "") << dt;

  struct TZero {
    const char* Text;
    bool Zero;
  };
  // Both "00:00:00" and "00:00" count as zero remaining time; the placeholder "(---)", an empty
  // cell, a bare "0" and "24:00:00" do not, so the menu item is enabled only for a real zero.
  for (const TZero& c : {TZero{"00:00:00", true}, TZero{"00:00", true}, TZero{"00:00:01", false},
                         TZero{"12:00:00", false}, TZero{"(---)", false}, TZero{"", false},
                         TZero{"0", false}, TZero{"24:00:00", false}})
    EXPECT_EQ(IsZeroTimeText(c.Text), c.Zero) << c.Text;
  SetFormatSettingsProvider(nullptr);
}

TEST(RegisterViewsFuncs, ModulePairsAreDistinctAndValid) {
  TModulVersionPairs pairs;
  // The first call already holds a duplicate: the two Tragwerk records with version 2025 differ
  // only in log-on time and give one pair.
  AddModulVersionPairs({{cmlTragwerk, kAn, 0, cmv2025},
                        {cmlGrundriss, kAn, 0, cmv2024},
                        {cmlTragwerk, kAn + 1, 0, cmv2025}},
                       pairs);
  // Pairs already collected in the first call are not added again, while a new version of the same
  // module is; the none entries, module 60 and the version outside the catalogue are dropped.
  AddModulVersionPairs({{cmlTragwerk, kAn, 0, cmv2025},
                        {cmlTragwerk, kAn, 0, cmv2024},
                        {cmlNone, kAn, 0, cmv2024},
                        {60, kAn, 0, cmv2024},
                        {cmlDach, kAn, 0, cmvNone},
                        {cmlDach, kAn, 0, cmv2027}},
                       pairs);
  // Each valid module and version pair appears exactly once, in the order the pair container
  // keeps.
  const TModulVersionPairs expected = {
      {cmlGrundriss, cmv2024}, {cmlTragwerk, cmv2024}, {cmlTragwerk, cmv2025}};
  EXPECT_EQ(pairs, expected);
}

// --- the window ---

class RegisterViewsTest : public TMainFormTest {
 protected:
  // The window with the register page in front (Modul: the module view).
  void MakeOnDetails(bool Modul = false) {
    // Make already clears the fake's calls; CB_Start and the page switches below make their own
    // calls, which are forgotten again so each test sees only the calls it causes.
    Make();
    // The same call that makes the details tab visible, without which the register pages could not
    // be brought to the front.
    Form->CB_Start();
    Form->PageControl1->SetActivePage(Modul ? Form->TabSheetModul : Form->TabSheetRechner);
    Form->PageControlMain->SetActivePage(Form->TabSheetDetails);
    Fake.Calls.clear();
  }
  void ShowAndLayOut() {
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
  }
  TStringGrid* Grid() const { return Form->StringGridAngemeldetetModule; }
  TStringGrid* ModulGrid() const { return Form->StringGridModuleDetail; }
  // Calls the timer's handler directly instead of waiting for the timer, so every refresh happens
  // exactly where the test asks for it.
  void Refresh() { Form->TimerRefreshTimer(); }
  // Whether the fake was asked with exactly this call text at any point since the calls were last
  // cleared.
  bool Called(const std::string& Call) const {
    return std::find(Fake.Calls.begin(), Fake.Calls.end(), Call) != Fake.Calls.end();
  }
  // The last protocol line as "kind:text", or an empty text when the protocol has none yet.
  std::string LastLine() const {
    const std::vector<std::string> lines = ProtocolLines(*Form->ReportPanel1);
    return lines.empty() ? std::string() : lines.back();
  }
};

TEST_F(RegisterViewsTest, TheGridsHaveTheirColumns) {
  Make();
  struct TCase {
    TStringGrid* Grid;
    std::vector<int> Widths;
    std::vector<const char*> Headings;
  };
  // Widths are given unscaled and checked after DpiScale; the first column of both grids is a
  // narrow, empty one, so every row text begins with "|".
  const TCase cases[] = {
      {Grid(),
       {10, 200, 150, 150, 50},
       {"", " Modul", " Anmeldezeit", " Timeout-Restzeit", " Version"}},
      {ModulGrid(), {10, 300, 150}, {"", " Computer", " Anmeldezeit Modul"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Str(c.Grid->objectName()));
    ASSERT_EQ(c.Grid->ColCount(), static_cast<int>(c.Widths.size()));
    for (int col = 0; col < c.Grid->ColCount(); ++col) {
      EXPECT_EQ(c.Grid->ColWidths(col), DpiScale(c.Widths[size_t(col)])) << col;
      EXPECT_EQ(Str(c.Grid->Cells(col, 0)), c.Headings[size_t(col)]) << col;
    }
    // A new grid has its heading plus one empty row, the same state the views return to whenever
    // there is nothing to show.
    EXPECT_EQ(c.Grid->RowCount(), 2);
    EXPECT_EQ(c.Grid->FixedRows(), 1);
    EXPECT_EQ(c.Grid->RowHeights(1), DpiScale(18));
    EXPECT_EQ(c.Grid->BorderStyle(), bsNone);
    EXPECT_EQ(c.Grid->Options(), TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine |
                                              goHorzLine | goColSizing | goRowSelect));
  }
  EXPECT_EQ(Str(Form->ModulmitTimeoutentfernen1->text()), "Modul entfernen ...");
  EXPECT_EQ(Str(Form->TabSheetRechner->Caption()), "Rechner");
  EXPECT_EQ(Str(Form->TabSheetModul->Caption()), "Modul");
  EXPECT_TRUE(Form->TabSheetDetails->isAncestorOf(Form->PageControl1));
}

TEST_F(RegisterViewsTest, TheTreeWidthsAreKeptInTheSettings) {
  Make();
  EXPECT_EQ(Width(Form->VSTObjTreeRechner), DpiScale(200));
  // The widths are set unscaled, and the second window must read back exactly these numbers from
  // the first one after it was freed.
  SetWidth(Form->VSTObjTreeRechner, 260);
  SetWidth(Form->VSTObjTreeModule, 240);
  FreeForm(Form);
  Make();
  EXPECT_EQ(Width(Form->VSTObjTreeRechner), 260);
  EXPECT_EQ(Width(Form->VSTObjTreeModule), 240);
}

TEST_F(RegisterViewsTest, TheWorkstationTreeHoldsTheServiceLinesAndFocusesTheFirst) {
  MakeOnDetails();
  // An empty line is skipped, and only the first double backslash of a line is removed, so the
  // third item keeps the later one in its name.
  Fake.ListeRechner = "\\\\WS1@@12\r\nWS2@@4294967295\r\n\r\n\\\\W\\\\S3@@7";
  Form->FillRechnerTree();
  EXPECT_EQ(TreeNames(Form->VSTObjTreeRechner),
            (std::vector<std::string>{"WS1@@12", "WS2@@4294967295", "W\\\\S3@@7"}));
  ASSERT_NE(Form->VSTObjTreeRechner->FocusedItem(), nullptr);
  EXPECT_EQ(Form->VSTObjTreeRechner->FocusedItem()->GetName(), "WS1@@12");

  // the selected workstation stays selected while it is listed
  TVSTobjTreedataCls* second = Form->VSTObjTreeRechner->Kats(1);
  Form->VSTObjTreeRechner->FocusItem(second);
  // The first workstation is gone and a new one has come: the kept item stays at the top, the new
  // one follows it.
  Fake.ListeRechner = "WS0@@1\r\nWS2@@4294967295";
  Form->FillRechnerTree();
  EXPECT_EQ(TreeNames(Form->VSTObjTreeRechner),
            (std::vector<std::string>{"WS2@@4294967295", "WS0@@1"}));
  // The very same item object is still focused, so the tree was updated in place rather than
  // rebuilt.
  EXPECT_EQ(Form->VSTObjTreeRechner->FocusedItem(), second);
  EXPECT_TRUE(second->IsSelected());
}

struct TDetailCase {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Rows;
};

TEST_F(RegisterViewsTest, TheWorkstationDetailShowsOneRowPerWholeRecord) {
  SetFormatSettingsProvider(&GermanFormatSettings);
  std::vector<TRunningModulRecord> seventeen;
  std::vector<std::string> seventeenRows;
  for (uint8_t m = 1; m <= 17; ++m) {
    // Module m has m seconds left, so the rows show "00:00:01" to "00:00:17", padded with a
    // leading zero below ten.
    seventeen.push_back({m, kAn, m * kSecond, cmv2024});
    seventeenRows.push_back("|" + std::string(cjuxModule[m].sDisplayName) + "|" + kAnText +
                            "|00:00:" + (m < 10 ? "0" : "") + std::to_string(m) + "|2024");
  }
  // Each case's buffer goes through ShowDataFromRechner; a partial record after whole ones adds no
  // row, and an empty buffer leaves the heading with one empty row.
  const TDetailCase cases[] = {
      {"seventeen", Records(seventeen), seventeenRows},
      {"seventeen and a broken one", Records(seventeen) + std::string(17, '\x01'), seventeenRows},
      {"none", "", {"||||"}},
      {"less than one", std::string(10, '\x01'), {"||||"}},
      {"odd values",
       Records({{cmlTragwerk, kAn, 0, cmv2025},
                {60, kNaN, kNaN, 40},
                {cmlDach, 1e300, -1e300, cmv2011}}),
       {"|Tragwerk|" + std::string(kAnText) + "|00:00:00|2025", "|||(---)|",
        "|Dachkonstruktion||(---)|2011"}},
  };
  MakeOnDetails();
  // The labels come from the fake's log-on time and time-out, the latter 45 seconds, so they read
  // the same for every case.
  Fake.AnmeldeZeit = kAn;
  Fake.TimeOut = 45 * kSecond;
  for (const TDetailCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Fake.Records = c.Bytes;
    // The largest handle must reach the service unchanged, as the expected call text shows.
    Form->ShowDataFromRechner("WS1", 4294967295u);
    EXPECT_EQ(Fake.Calls.back(), "GetDataFromRechner(WS1,4294967295)");
    EXPECT_EQ(GridRows(Grid()), c.Rows);
    EXPECT_EQ(Str(Form->LabelAnmeldeZeit->text()), kAnText);
    EXPECT_EQ(Str(Form->LabelTimeOutRestZeit->text()), "00:00:45");
  }

  // a failed call, and no name: labels and grid emptied
  Fake.Answer = false;
  // A failed call empties both labels and leaves just the heading and one empty row.
  Form->ShowDataFromRechner("WS1", 1);
  EXPECT_EQ(GridRows(Grid()), std::vector<std::string>{"||||"});
  EXPECT_EQ(Str(Form->LabelAnmeldeZeit->text()), "");
  EXPECT_EQ(Str(Form->LabelTimeOutRestZeit->text()), "");
  Fake.Answer = true;
  Form->ShowDataFromRechner("WS1", 1);
  ASSERT_EQ(Grid()->RowCount(), 4);
  Fake.Calls.clear();
  // An empty workstation name asks the service nothing and still empties the grid.
  Form->ShowDataFromRechner("", 1);
  EXPECT_TRUE(Fake.Calls.empty());
  EXPECT_EQ(GridRows(Grid()), std::vector<std::string>{"||||"});
  SetFormatSettingsProvider(nullptr);
}

TEST_F(RegisterViewsTest, AClickOnAWorkstationShowsItsDetail) {
  MakeOnDetails();
  Fake.ListeRechner = "WS1@@12\r\nWS2@@4294967295\r\nWS3@@abc";
  Form->FillRechnerTree();
  TVSTObjTree* tree = Form->VSTObjTreeRechner;
  struct TCase {
    int Item;
    const char* Call;
  };
  for (const TCase& c :
       {TCase{0, "GetDataFromRechner(WS1,12)"}, TCase{1, "GetDataFromRechner(WS2,4294967295)"}}) {
    tree->FocusItem(tree->Kats(c.Item));
    Fake.Calls.clear();
    Form->VSTObjTreeRechnerClick();
    EXPECT_EQ(Fake.Calls, std::vector<std::string>{c.Call});
  }
  // a handle that is no number: the error line, the detail emptied
  Fake.Records = Records({{cmlDach, kAn, 0, cmv2020}});
  Form->VSTObjTreeRechnerClick();
  ASSERT_EQ(GridRows(Grid()).size(), 1u);
  EXPECT_NE(GridRows(Grid())[0], "||||");
  tree->FocusItem(tree->Kats(2));
  Fake.Calls.clear();
  Form->VSTObjTreeRechnerClick();
  EXPECT_TRUE(Fake.Calls.empty());
  EXPECT_EQ(GridRows(Grid()), std::vector<std::string>{"||||"});
  // Starts-with check: the protocol line has kind 3 and names the handler and the text that is no
  // number.
  EXPECT_EQ(LastLine().rfind("3:TMainForm.VSTObjTreeRechnerClick: 'abc' ist kein gültiger", 0), 0u)
      << LastLine();
}

TEST_F(RegisterViewsTest, TheMenuItemIsEnabledOnlyOnARowWithZeroRemainingTime) {
  SetFormatSettingsProvider(&GermanFormatSettings);
  MakeOnDetails();
  ShowAndLayOut();
  // One row with zero remaining time, one with 30 seconds left and one whose NaN time shows as
  // "(---)".
  Fake.Records = Records({{cmlTragwerk, kAn, 0, cmv2025},
                          {cmlDach, kAn, 30 * kSecond, cmv2020},
                          {cmlGrundriss, kAn, kNaN, cmv2024}});
  Form->ShowDataFromRechner("WS1", 12);
  ASSERT_EQ(Grid()->RowCount(), 4);
  QAction* item = Form->ModulmitTimeoutentfernen1;
  // the centre of a cell in the grid's coordinates; row 0 is the heading
  auto centre = [&](int Row) {
    if (Row == 0) {
      QHeaderView* h = Grid()->horizontalHeader();
      return h->mapTo(Grid(), QPoint(h->sectionViewportPosition(3) + 5, h->height() / 2));
    }
    const QRect r = Grid()->visualRect(Grid()->CellIndex(3, Row));
    return Grid()->viewport()->mapTo(Grid(), r.center());
  };
  struct TCase {
    const char* What;
    int Row;
    bool Enabled;
  };
  const TCase cases[] = {
      {"zero", 1, true},   {"30 seconds", 2, false}, {"zero again", 1, true},
      {"(---)", 3, false}, {"heading", 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Set to the opposite of the expected state, so each press must actively enable or disable the
    // item.
    item->setEnabled(!c.Enabled);
    const QPoint at = centre(c.Row);
    Form->StringGridAngemeldetetModuleMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    EXPECT_EQ(item->isEnabled(), c.Enabled);
    if (c.Row > 0) {
      EXPECT_EQ(Grid()->Row(), c.Row) << "the row under the mouse becomes current";
    }
  }
  // below the last row
  item->setEnabled(true);
  // Two row heights below the last row hits no row: the item is disabled and the current row stays
  // 3.
  const QPoint below = centre(3) + QPoint(0, DpiScale(18) * 2);
  Form->StringGridAngemeldetetModuleMouseDown(Qt::LeftButton, Qt::NoModifier, below.x(), below.y());
  EXPECT_FALSE(item->isEnabled());
  EXPECT_EQ(Grid()->Row(), 3);

  // an empty row: a workstation without modules
  Fake.Records.clear();
  Form->ShowDataFromRechner("WS1", 12);
  item->setEnabled(true);
  // The empty row left by a workstation without modules has no remaining time, so the item stays
  // disabled.
  const QPoint empty = centre(1);
  Form->StringGridAngemeldetetModuleMouseDown(Qt::LeftButton, Qt::NoModifier, empty.x(), empty.y());
  EXPECT_FALSE(item->isEnabled());

  // the right button on the grid and on its heading goes through the same handler, then the menu
  Fake.Records = Records({{cmlTragwerk, kAn, 0, cmv2025}});
  Form->ShowDataFromRechner("WS1", 12);
  item->setEnabled(false);
  // The press reaches the grid's mouse-down handler first and only then the context menu event;
  // the popup is hidden again so the next click starts without a menu.
  auto rightClick = [&](QWidget* Viewport, QPoint At) {
    QTest::mouseClick(Viewport, Qt::RightButton, Qt::NoModifier, At);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, At, Viewport->mapToGlobal(At));
    QCoreApplication::sendEvent(Viewport, &menu);
    const bool shown = Form->PopupMenu1Module->isVisible();
    Form->PopupMenu1Module->hide();
    return shown;
  };
  EXPECT_TRUE(rightClick(Grid()->viewport(), Grid()->viewport()->mapFrom(Grid(), centre(1))));
  EXPECT_TRUE(item->isEnabled());
  QWidget* heading = Grid()->horizontalHeader()->viewport();
  // The right button on the heading also passes through the handler and still opens the menu, but
  // leaves the item disabled because no row lies under the point.
  EXPECT_TRUE(rightClick(heading, heading->mapFrom(Grid(), centre(0))));
  EXPECT_FALSE(item->isEnabled());
  SetFormatSettingsProvider(nullptr);
}

// A press anywhere on the register pages: only the workstation page's grid (its cells and its
// heading) goes through the grid's mouse-down handler, with the point in the grid's coordinates;
// presses elsewhere, on the module page above all, leave the grid and its menu alone.
TEST_F(RegisterViewsTest, OnlyPressesOnTheWorkstationGridReachItsMouseDownHandler) {
  SetFormatSettingsProvider(&GermanFormatSettings);
  MakeOnDetails();
  ShowAndLayOut();
  Fake.Records = Records({{cmlTragwerk, kAn, 0, cmv2025},
                          {cmlDach, kAn, 30 * kSecond, cmv2020},
                          {cmlGrundriss, kAn, 0, cmv2024}});
  Form->ShowDataFromRechner("WS1", 12);
  ASSERT_EQ(Grid()->RowCount(), 4);
  Fake.ListeRechner = "WS1@@12";
  // The fake's key joins the module's short name and the version number as the service is asked
  // for them.
  Fake.ListeOfModul["TRAGWERK,15"] = "WS1@@12";
  Form->FillModulTree();
  // Fills the module grid with one row, so the module page's grid has content of its own to be
  // pressed on.
  Form->VSTObjTreeModuleClick();
  ASSERT_EQ(GridRows(ModulGrid()).size(), 1u);
  QAction* item = Form->ModulmitTimeoutentfernen1;

  // The centre of a grid cell in its viewport; the heading's point in the heading's viewport.
  auto cell = [](TStringGrid* G, int Col, int Row) {
    return G->visualRect(G->CellIndex(Col, Row)).center();
  };
  auto heading = [](TStringGrid* G, int Col) {
    const QHeaderView* h = G->horizontalHeader();
    return QPoint(h->sectionViewportPosition(Col) + 5, h->height() / 2);
  };
  struct TCase {
    const char* Where;
    bool Modul;  // the module page in front
    QWidget* Target;
    std::function<QPoint()> At;
    int RowAfter;       // the grid's current row afterwards (it stands on row 2 before)
    bool EnabledAfter;  // the menu item afterwards (enabled before)
  };
  TVSTObjTree* modulTree = Form->VSTObjTreeModule;
  const TCase cases[] = {
      // the module page: on it, on its tree's frame and list, on its grid and just above its
      // first row (the heading)
      {"module page", true, Form->TabSheetModul, [] { return QPoint(2, 2); }, 2, true},
      {"module tree frame", true, modulTree, [&] { return QPoint(1, modulTree->height() - 2); }, 2,
       true},
      {"module tree", true, modulTree->VST()->viewport(), [&] { return QPoint(5, 5); }, 2, true},
      {"module grid", true, ModulGrid()->viewport(), [&] { return cell(ModulGrid(), 1, 1); }, 2,
       true},
      {"module grid heading", true, ModulGrid()->horizontalHeader()->viewport(),
       [&] {
         // Half a heading height below the heading's middle, the last pixel of the heading just
         // above the module grid's first row.
         return heading(ModulGrid(), 1) +
                QPoint(0, ModulGrid()->horizontalHeader()->height() / 2 - 1);
       },
       2, true},
      {"splitter of the module page", true, Form->SplitterModul, [] { return QPoint(1, 10); }, 2,
       true},
      // the workstation page beside its grid
      {"workstation tree frame", false, Form->VSTObjTreeRechner,
       [&] { return QPoint(1, Form->VSTObjTreeRechner->height() - 2); }, 2, true},
      {"workstation splitter", false, Form->SplitterRechner, [] { return QPoint(1, 10); }, 2, true},
      {"workstation labels", false, Form->LabelAnmeldeZeit->parentWidget(),
       [] { return QPoint(2, 2); }, 2, true},
      // the grid: a row with zero remaining time, one with time left, the heading, below the
      // last row
      {"grid row 1", false, Grid()->viewport(), [&] { return cell(Grid(), 3, 1); }, 1, true},
      {"grid row 3", false, Grid()->viewport(), [&] { return cell(Grid(), 1, 3); }, 3, true},
      {"grid row 2, its first column", false, Grid()->viewport(),
       [&] { return cell(Grid(), 0, 2); }, 2, false},
      {"grid heading", false, Grid()->horizontalHeader()->viewport(),
       [&] { return heading(Grid(), 3); }, 2, false},
      {"grid below its rows", false, Grid()->viewport(),
       [&] { return cell(Grid(), 1, 3) + QPoint(0, DpiScale(18) * 2); }, 2, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    Form->PageControl1->SetActivePage(c.Modul ? Form->TabSheetModul : Form->TabSheetRechner);
    QWidget* target = c.Target;
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->isVisible(); }));
    // Every case starts on row 2 with the item enabled, so any change afterwards comes from this
    // case's presses alone.
    Grid()->SetRow(2);
    item->setEnabled(true);
    // Both buttons are pressed at the same point; the popup is hidden after each so it cannot
    // swallow the next press.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
      QTest::mousePress(target, button, Qt::NoModifier, c.At());
      QTest::mouseRelease(target, button, Qt::NoModifier, c.At());
      Form->PopupMenu1Module->hide();
    }
    EXPECT_EQ(Grid()->Row(), c.RowAfter);
    EXPECT_EQ(item->isEnabled(), c.EnabledAfter);
  }
  SetFormatSettingsProvider(nullptr);
}

TEST_F(RegisterViewsTest, ModulEntfernenLogsTheRowsModuleOffTheFocusedWorkstation) {
  MakeOnDetails();
  Fake.ListeRechner = "WS1@@12\r\nWS2@@0\r\nWS3@@x";
  Form->FillRechnerTree();
  Fake.Records = Records({{cmlTragwerk, kAn, 0, cmv2025}, {60, kAn, 0, cmv2011}});
  Form->ShowDataFromRechner("WS1", 12);
  TVSTObjTree* tree = Form->VSTObjTreeRechner;
  struct TCase {
    int Item;
    int Row;
    std::vector<std::string> Calls;
  };
  // Only the first case logs a module off: the row's display name turned back into a module, the
  // workstation's name and handle, and the version from the row.
  const TCase cases[] = {
      {0, 1, {"MeldeModulAb(WS1,12,7,15)"}},
      // no display name: nothing to log off
      {0, 2, {}},
      // handle 0, and a handle that is no number
      {1, 1, {}},
      {2, 1, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Item) + "/" + std::to_string(c.Row));
    tree->FocusItem(tree->Kats(c.Item));
    Grid()->SetRow(c.Row);
    Fake.Calls.clear();
    Form->ModulmitTimeoutentfernen1->setEnabled(true);
    Form->ModulmitTimeoutentfernen1->trigger();
    EXPECT_EQ(Fake.Calls, c.Calls);
  }
  // a display name the catalogue does not know goes to the service unchanged
  Grid()->SetCells(1, 1, QStringLiteral("Unbekannt"));
  tree->FocusItem(tree->Kats(0));
  Grid()->SetRow(1);
  Fake.Calls.clear();
  Form->ModulmitTimeoutentfernen1Click();
  // An unknown display name is not found in the catalogue, and the module argument then comes out
  // as 0.
  EXPECT_EQ(Fake.Calls, std::vector<std::string>{"MeldeModulAb(WS1,12,0,15)"});
}

TEST_F(RegisterViewsTest, TheModuleTreeHoldsTheDistinctPairsOfAllWorkstations) {
  MakeOnDetails(true);
  // WS3 has no numeric handle and is skipped; WS4 answers with an empty buffer and adds no pair.
  Fake.ListeRechner = "\\\\WS1@@1\r\nWS2@@2\r\nWS3@@x\r\nWS4@@4";
  Fake.RecordsOf["WS1@@1"] =
      Records({{cmlTragwerk, kAn, 0, cmv2025}, {cmlGrundriss, kAn, 0, cmv2024}});
  Fake.RecordsOf["WS2@@2"] =
      Records({{cmlTragwerk, kAn, 0, cmv2025}, {cmlDach, kAn, 0, cmv2020}}) + "tail";
  Fake.RecordsOf["WS4@@4"] = "";
  Form->FillModulTree();
  EXPECT_EQ(
      TreeNames(Form->VSTObjTreeModule),
      (std::vector<std::string>{"Grundriss (2024)", "Dachkonstruktion (2020)", "Tragwerk (2025)"}));
  EXPECT_TRUE(Called("GetDataFromRechner(WS1,1)"));
  EXPECT_FALSE(Called("GetDataFromRechner(WS3,0)")) << "no handle, no question";
  ASSERT_NE(Form->VSTObjTreeModule->FocusedItem(), nullptr);
  EXPECT_EQ(Form->VSTObjTreeModule->FocusedItem()->GetName(), "Grundriss (2024)");

  // the focused module stays focused while it is listed
  TVSTobjTreedataCls* tragwerk = Form->VSTObjTreeModule->Kats(2);
  Form->VSTObjTreeModule->FocusItem(tragwerk);
  // Without WS1 the Grundriss pair disappears on the next fill, while the focused Tragwerk item is
  // kept as the same object.
  Fake.RecordsOf.erase("WS1@@1");
  Fake.Records.clear();
  Form->FillModulTree();
  EXPECT_EQ(TreeNames(Form->VSTObjTreeModule),
            (std::vector<std::string>{"Dachkonstruktion (2020)", "Tragwerk (2025)"}));
  EXPECT_EQ(Form->VSTObjTreeModule->FocusedItem(), tragwerk);
}

TEST_F(RegisterViewsTest, AClickOnAModuleShowsItsWorkstationsWithTheirLogOnTimes) {
  SetFormatSettingsProvider(&GermanFormatSettings);
  MakeOnDetails(true);
  Fake.ListeRechner = "WS1@@1";
  Fake.Records = Records({{cmlTragwerk, kAn, 0, cmv2025}});
  Form->FillModulTree();
  Fake.Calls.clear();
  // three lines, but the time buffer holds one whole time and a part of one
  Fake.ListeOfModul["TRAGWERK,15"] = "WS1@@1\r\nWS2@@4294967295\r\nWS3@@3";
  // One whole 8-byte date-time and five bytes more: only the first workstation gets a log-on time,
  // the others an empty cell.
  Fake.Zeiten = EncodeDateTimeList({kAn}) + std::string(5, '\0');
  Form->VSTObjTreeModuleClick();
  EXPECT_EQ(Fake.Calls, std::vector<std::string>{"GetDataFromModul(TRAGWERK,15)"});
  EXPECT_EQ(GridRows(ModulGrid()), (std::vector<std::string>{"|WS1@@1|" + std::string(kAnText),
                                                             "|WS2@@4294967295|", "|WS3@@3|"}));

  // fewer lines: the rows go with them; none: the heading and one empty row
  Fake.ListeOfModul["TRAGWERK,15"] = "WS2@@4294967295";
  // Fewer lines than rows before: the surplus rows are removed, and the single remaining row takes
  // the first time from the buffer.
  Form->VSTObjTreeModuleClick();
  EXPECT_EQ(GridRows(ModulGrid()),
            (std::vector<std::string>{"|WS2@@4294967295|" + std::string(kAnText)}));
  Fake.ListeOfModul["TRAGWERK,15"] = "";
  Form->VSTObjTreeModuleClick();
  EXPECT_EQ(GridRows(ModulGrid()), std::vector<std::string>{"||"});

  // a display name the catalogue does not know is asked for unchanged; versions 2026 on are
  // not in the catalogue's list of versions (0)
  struct TCase {
    const char* Item;
    const char* Call;
  };
  // A name without brackets or with a version outside the catalogue's list is asked with version
  // 0; an unknown module name goes unchanged.
  for (const TCase& c : {TCase{"Unbekannt (2025)", "GetDataFromModul(Unbekannt,15)"},
                         TCase{"Dachkonstruktion (2026)", "GetDataFromModul(DACH,0)"},
                         TCase{"Grundriss", "GetDataFromModul(GRUNDRISS,0)"}}) {
    Form->VSTObjTreeModule->BeginUpdate();
    Form->VSTObjTreeModule->Clear();
    Form->VSTObjTreeModule->AddKat(QString::fromUtf8(c.Item), uintptr_t(0), -1);
    Form->VSTObjTreeModule->EndUpdate();
    Form->VSTObjTreeModule->FocusFirstVisibleItem();
    Fake.Calls.clear();
    Form->VSTObjTreeModuleClick();
    EXPECT_EQ(Fake.Calls, std::vector<std::string>{c.Call});
  }
  SetFormatSettingsProvider(nullptr);
}

TEST_F(RegisterViewsTest, TheRefreshShowsTheActiveViewOnly) {
  Make();
  Fake.ListeRechner = "WS1@@1";
  // another page in front: nothing but the service buttons
  Refresh();
  EXPECT_FALSE(Called("GetListeAngemeldeteteRechner"));
  EXPECT_TRUE(Form->TimerRefresh->isActive()) << "the timer runs again after the refresh";
  FreeForm(Form);

  MakeOnDetails();
  Fake.Records = Records({{cmlDach, kAn, 0, cmv2020}});
  Refresh();
  // The listing comes first, then the focused workstation's data; the module view is not asked
  // while the workstation page is in front.
  EXPECT_EQ(Fake.Calls.at(0), "GetListeAngemeldeteteRechner");
  EXPECT_TRUE(Called("GetDataFromRechner(WS1,1)"));
  EXPECT_FALSE(Called("GetDataFromModul(DACH,10)"));
  EXPECT_EQ(GridRows(Grid()).size(), 1u);
  EXPECT_NE(GridRows(Grid())[0], "||||");

  // the module view in front
  Form->PageControl1->SetActivePage(Form->TabSheetModul);
  Fake.Calls.clear();
  Fake.ListeOfModul["DACH,10"] = "WS1@@1";
  // With the module page in front the refresh asks for the focused module's workstations instead.
  Refresh();
  EXPECT_TRUE(Called("GetDataFromModul(DACH,10)"));
  EXPECT_EQ(GridRows(ModulGrid()).size(), 1u);
  EXPECT_NE(GridRows(ModulGrid())[0], "||");
}

TEST_F(RegisterViewsTest, ShowingTheModulePageFillsTheModuleTree) {
  MakeOnDetails();
  Fake.ListeRechner = "WS1@@1";
  Fake.Records = Records({{cmlDach, kAn, 0, cmv2020}});
  ShowAndLayOut();
  // The module tree stays empty until its page is shown; switching to that page fills it.
  EXPECT_EQ(Form->VSTObjTreeModule->CountKat(), 0);
  Form->PageControl1->SetActivePage(Form->TabSheetModul);
  EXPECT_EQ(TreeNames(Form->VSTObjTreeModule), std::vector<std::string>{"Dachkonstruktion (2020)"});
}

TEST_F(RegisterViewsTest, NothingSelectedAndARefreshLeavesHeadingAndOneEmptyRow) {
  for (bool modul : {false, true}) {
    SCOPED_TRACE(modul ? "Modul" : "Rechner");
    MakeOnDetails(modul);
    // data first, then the register empties
    Fake.ListeRechner = "WS1@@1";
    Fake.Records = Records({{cmlDach, kAn, 0, cmv2020}});
    Fake.ListeOfModul["DACH,10"] = "WS1@@1";
    Refresh();
    TStringGrid* grid = modul ? ModulGrid() : Grid();
    ASSERT_NE(GridRows(grid)[0], modul ? "||" : "||||");
    // With an empty listing nothing is focused, and the refresh empties the grid and the labels
    // while the heading stays.
    Fake.ListeRechner.clear();
    Refresh();
    EXPECT_EQ(GridRows(grid), std::vector<std::string>{modul ? "||" : "||||"});
    EXPECT_EQ(Str(grid->Cells(1, 0)), modul ? " Computer" : " Modul");
    EXPECT_EQ(Str(Form->LabelAnmeldeZeit->text()), "");
    FreeForm(Form);
  }
}

// The refresh asks the service while the window paints: the detail keeps what it shows until the
// new values are there, then shows them (an empty label only when the call fails or a value
// cannot be shown).
TEST_F(RegisterViewsTest, TheDetailKeepsItsValuesWhileTheServiceIsAsked) {
  SetFormatSettingsProvider(&GermanFormatSettings);
  MakeOnDetails();
  Fake.ListeRechner = "WS1@@12";
  Fake.AnmeldeZeit = kAn;
  Fake.TimeOut = 45 * kSecond;
  Fake.Records = Records({{cmlDach, kAn, 0, cmv2020}});
  Refresh();
  // Labels, row count and first row of the workstation grid joined into one text, so that a state
  // can be compared as a whole.
  auto shown = [&] {
    return Str(Form->LabelAnmeldeZeit->text()) + "|" + Str(Form->LabelTimeOutRestZeit->text()) +
           "|" + std::to_string(GridRows(Grid()).size()) + ":" + GridRows(Grid()).front();
  };
  const std::string first = shown();
  ASSERT_EQ(first,
            std::string(kAnText) + "|00:00:45|1:|Dachkonstruktion|" + kAnText + "|00:00:00|2020");
  struct TCase {
    const char* What;
    TDateTime TimeOut;
    bool Answer;
    std::string After;
  };
  const TCase cases[] = {
      {"new values", 40 * kSecond, true,
       std::string(kAnText) + "|00:00:40|1:|Dachkonstruktion|" + kAnText + "|00:00:00|2020"},
      {"a value that cannot be shown", kNaN, true,
       std::string(kAnText) + "||1:|Dachkonstruktion|" + kAnText + "|00:00:00|2020"},
      {"a failed call", 40 * kSecond, false, "||1:||||"},
  };
  std::string before = first;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> during;
    // The fake calls this while it answers the data call, so the captured text is what the window
    // shows during the question.
    Fake.OnData = [&] { during.push_back(shown()); };
    Fake.TimeOut = c.TimeOut;
    Fake.Answer = c.Answer;
    Refresh();
    // A failed call never reaches the hook, so no state is captured for it.
    ASSERT_EQ(during.size(), c.Answer ? 1u : 0u) << "asked once per refresh";
    if (c.Answer) {
      // During the call the window still shows the state of the previous refresh, not an emptied
      // one.
      EXPECT_EQ(during.front(), before) << "while the service is asked";
    }
    EXPECT_EQ(shown(), c.After);
    before = shown();
    Fake.Answer = true;
  }

  // the module page's grid likewise
  Form->PageControl1->SetActivePage(Form->TabSheetModul);
  Fake.ListeOfModul["DACH,10"] = "WS1@@12\r\nWS2@@7";
  Fake.Zeiten = EncodeDateTimeList({kAn, kAn});
  Fake.OnData = nullptr;
  Refresh();
  const std::vector<std::string> rows = {"|WS1@@12|" + std::string(kAnText),
                                         "|WS2@@7|" + std::string(kAnText)};
  ASSERT_EQ(GridRows(ModulGrid()), rows);
  std::vector<std::vector<std::string>> during;
  // During the question the module grid still shows both old rows; only afterwards does it shrink
  // to one.
  Fake.OnData = [&] { during.push_back(GridRows(ModulGrid())); };
  Fake.ListeOfModul["DACH,10"] = "WS2@@7";
  Refresh();
  ASSERT_FALSE(during.empty());
  for (const auto& seen : during)
    EXPECT_EQ(seen, rows);
  EXPECT_EQ(GridRows(ModulGrid()), std::vector<std::string>{"|WS2@@7|" + std::string(kAnText)});
  SetFormatSettingsProvider(nullptr);
}

// The trees are 200 pixels wide; a name they cut shows whole in the tree's hint where the mouse
// rests, a name that fits has no hint.
TEST_F(RegisterViewsTest, ACutNameShowsWholeInTheTreesHint) {
  // A name of forty letters and more, too long for a tree 200 pixels wide.
  const std::string longName = "WS-" + std::string(40, 'X') + "@@12";
  MakeOnDetails();
  ShowAndLayOut();
  Fake.ListeRechner = "WS1@@1\r\n" + longName;
  Form->FillRechnerTree();
  TVSTObjTree* tree = Form->VSTObjTreeRechner;
  ASSERT_EQ(tree->CountKat(), 2);
  TVSTZolmobjTreeBase* vst = tree->VST();
  struct TCase {
    int Item;  // -1: below the items
    std::string Hint;
  };
  // Back and forth: the hint appears for the cut name, vanishes over the name that fits, appears
  // again and vanishes below the items.
  const TCase cases[] = {{1, longName}, {0, ""}, {1, longName}, {-1, ""}};
  int move = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    const QRect last = vst->visualRect(vst->NodeIndex(tree->Kats(1)->GetVSTnode()));
    QPoint at = c.Item >= 0
                    ? vst->visualRect(vst->NodeIndex(tree->Kats(c.Item)->GetVSTnode())).center()
                    : QPoint(last.center().x(), last.bottom() + 30);
    // Each point is shifted by one more pixel, so every event is a real movement and the hint is
    // worked out afresh.
    at += QPoint(++move, 0);  // a move, not the same point again
    QMouseEvent moved(QEvent::MouseMove, QPointF(at), QPointF(vst->viewport()->mapToGlobal(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vst->viewport(), &moved);
    EXPECT_EQ(Str(Hint(tree)), c.Hint);
    // the hint machinery shows it when the tool tip is asked for there
    QHelpEvent tip(QEvent::ToolTip, at, vst->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(vst->viewport(), &tip);
    TZolmGraphicHintWindow* window = ApplicationHintWindow();
    ASSERT_NE(window, nullptr);
    if (c.Hint.empty()) {
      EXPECT_FALSE(window->isVisible());
    } else {
      EXPECT_TRUE(window->isVisible());
      EXPECT_EQ(window->HintText(), c.Hint);
    }
  }
  // Closes the shared hint window, so it is no longer visible when the module tree is tested.
  CancelHint();

  // the module tree alike; a name that fits has no hint
  Form->PageControl1->SetActivePage(Form->TabSheetModul);
  TVSTObjTree* modul = Form->VSTObjTreeModule;
  modul->BeginUpdate();
  modul->Clear();
  // A module name too long for the tree, next to a short one that fits.
  const std::string cut = "Haustechnik Sanitär, Heizung, Lüftung und Klima (2025)";
  modul->AddKat(QString::fromStdString(cut), uintptr_t(0), -1);
  modul->AddKat(QStringLiteral("Tragwerk (2025)"), uintptr_t(0), -1);
  modul->EndUpdate();
  QApplication::processEvents();
  for (int i = 0; i < 2; ++i) {
    const QPoint at =
        modul->VST()->visualRect(modul->VST()->NodeIndex(modul->Kats(i)->GetVSTnode())).center() +
        QPoint(0, i);
    QMouseEvent moved(QEvent::MouseMove, QPointF(at),
                      QPointF(modul->VST()->viewport()->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(modul->VST()->viewport(), &moved);
    EXPECT_EQ(Str(Hint(modul)), i == 0 ? cut : "") << i;
  }
}

TEST_F(RegisterViewsTest, AFailureBecomesAnErrorLineAndTheTreeWorksOn) {
  MakeOnDetails();
  Fake.FailWith = "Bibliothek weg";
  Form->FillRechnerTree();
  // Starts-with check: a failing call becomes a kind-3 protocol line with the handler's name and
  // the failure text.
  EXPECT_EQ(LastLine().rfind("3:TMainForm.FillRechnerTree: Bibliothek weg   (", 0), 0u)
      << LastLine();
  Form->FillModulTree();
  EXPECT_EQ(LastLine().rfind("3:TMainForm.FillModulTree: Bibliothek weg   (", 0), 0u) << LastLine();
  Refresh();
  // A refresh whose calls fail still starts the timer again, so refreshing goes on.
  EXPECT_TRUE(Form->TimerRefresh->isActive());
  Fake.FailWith.clear();
  Fake.ListeRechner = "WS1@@1";
  // Once the fake answers again, the same tree fills as usual.
  Form->FillRechnerTree();
  EXPECT_EQ(TreeNames(Form->VSTObjTreeRechner), std::vector<std::string>{"WS1@@1"});
}

}  // namespace
