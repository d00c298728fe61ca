// The report panel: writing lines (leading blank line, repeats, blank lines), enabling of its
// buttons, the protocol file byte by byte, kinds read back, host actions, the comment and the
// font, the report stream feeding it, and the tree view's model growing row by row.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFontComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/stream/TBReport.h"
#include "base/ui/VclActions.h"
#include "controls/search/rhSearchBox.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/PaintCounter.h"
#include "views/reportpanel/ReportLineModel.h"
#include "views/reportpanel/ReportPanel.h"

namespace {

// Shown and exposed: only an exposed window paints at once.
void Show(QWidget& Widget) {
  Widget.show();
  // ASSERT_TRUE in a void helper ends only the helper on failure; the calling test goes on with a
  // window that may not paint yet.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Widget));
}

// Collects every line of the panel in row order through Get_LineCount and Get_Line, so a whole
// panel compares against one vector in a single EXPECT_EQ.
std::vector<std::string> Lines(const TReportPanel& Panel) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < Panel.Get_LineCount(); ++i)
    lines.push_back(Panel.Get_Line(i));
  return lines;
}

QByteArray ReadAll(const QString& File) {
  // Opened without QIODevice::Text, so the bytes come back with no newline conversion. A file that
  // cannot be opened gives an empty array, so the byte comparison fails instead of the test
  // stopping.
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test starts with no captured reports and must end with none, so a test that expects a
// report clears it itself before TearDown runs.
class ReportPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearCapturedReports(); }
  // gtest evaluates the text after << only when the expectation fails, so front() is read only
  // from a list that has an entry.
  void TearDown() override { EXPECT_TRUE(CapturedTexts().empty()) << CapturedTexts().front(); }

  // The buttons the first line enables, and whether each is enabled now.
  static std::vector<bool> ReportButtons(const TReportPanel& Panel) {
    // The order is delete, print setup, print, save, then the search box; All builds the matching
    // five-entry vector.
    return {Panel.DeleteBtn()->isEnabled(), Panel.PrintSetupBtn()->isEnabled(),
            Panel.PrintBtn()->isEnabled(), Panel.SaveBtn()->isEnabled(),
            Panel.SearchBox()->isEnabled()};
  }
  static std::vector<bool> All(bool Value) { return std::vector<bool>(5, Value); }
};

TEST_F(ReportPanelTest, FirstLineComesAfterOneBlankLineAgainAfterClearing) {
  TReportPanel panel;
  // The first write puts a " " line ahead of its text, so one write makes two lines and the second
  // write makes three.
  panel.Write_Text("erste", rpInfo);
  EXPECT_EQ(Lines(panel), (std::vector<std::string>{" ", "erste"}));
  panel.Write_Text("zweite", rpInfo);
  EXPECT_EQ(panel.Get_LineCount(), 3);

  panel.Clear_Report();
  EXPECT_EQ(panel.Get_LineCount(), 0);
  // After Clear_Report the next write counts as a first line again and brings the blank line back.
  panel.Write_Text("neu", rpWarning);
  EXPECT_EQ(Lines(panel), (std::vector<std::string>{" ", "neu"}));

  TReportPanel without;
  // With SetbFirstLine(false) no blank line is written, so the text is row 0.
  without.SetbFirstLine(false);
  without.Write_Text("nur", rpText);
  EXPECT_EQ(Lines(without), (std::vector<std::string>{"nur"}));
}

TEST_F(ReportPanelTest, RepeatsAreDroppedBlankLinesKept) {
  struct TWrite {
    const char* Text;
    TArtOfText Kind;
    int32_t Obj;
  };
  // Each row holds the two flags, the writes as text, kind and object, and the lines expected
  // after the leading blank line. The first three rows show that a repeat needs the same text,
  // kind and object as the line just before it. "a line between" shows that only the previous line
  // counts. Blank " " lines are never repeats but are thinned by ManyBlankLines, while empty ""
  // lines are dropped as repeats.
  const struct {
    const char* Name;
    bool DubLineIgnore;
    bool ManyBlankLines;
    std::vector<TWrite> Writes;
    std::vector<std::string> Expected;  // after the leading blank line
  } cases[] = {
      {"same text, kind and object", true, true, {{"a", rpInfo, 1}, {"a", rpInfo, 1}}, {"a"}},
      {"other kind", true, true, {{"a", rpInfo, 1}, {"a", rpError, 1}}, {"a", "a"}},
      {"other object", true, true, {{"a", rpInfo, 1}, {"a", rpInfo, 2}}, {"a", "a"}},
      {"a line between",
       true,
       true,
       {{"a", rpInfo, 0}, {"b", rpInfo, 0}, {"a", rpInfo, 0}},
       {"a", "b", "a"}},
      {"repeats kept", false, true, {{"a", rpInfo, 0}, {"a", rpInfo, 0}}, {"a", "a"}},
      {"blank lines kept", true, true, {{" ", rpText, 0}, {" ", rpText, 0}}, {" ", " "}},
      {"blank lines dropped",
       true,
       false,
       {{"x", rpText, 0}, {" ", rpText, 0}, {" ", rpText, 0}},
       {"x", " "}},
      {"empty lines are repeats", true, true, {{"", rpText, 0}, {"", rpText, 0}}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportPanel panel;
    panel.SetDubLineIgnore(c.DubLineIgnore);
    panel.SetbManyBlankLines(c.ManyBlankLines);
    for (const TWrite& w : c.Writes)
      panel.Write_Text(w.Text, w.Kind, w.Obj);
    // Every new panel writes the " " line first, so it is prefixed here and the table lists only
    // what the writes add.
    std::vector<std::string> expected{" "};
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    EXPECT_EQ(Lines(panel), expected);
  }
}

TEST_F(ReportPanelTest, FirstLineEnablesTheButtonsUnlessTheHostTookOver) {
  TReportPanel panel;
  // A new panel has all five controls off, and the print action too.
  EXPECT_EQ(ReportButtons(panel), All(false));
  EXPECT_FALSE(panel.ActionPrint()->isEnabled());
  panel.Write_Text("x", rpInfo);
  // The first written line turns all five on; Clear_Report turns them off again.
  EXPECT_EQ(ReportButtons(panel), All(true));
  panel.Clear_Report();
  EXPECT_EQ(ReportButtons(panel), All(false));

  // The host takes over: the first line leaves them alone.
  panel.ButtonEnabled(false);
  panel.Write_Text("y", rpInfo);
  EXPECT_EQ(ReportButtons(panel), All(false));
  panel.ButtonEnabled(true);
  EXPECT_EQ(ReportButtons(panel), All(true));
  // A second call hands the enabling back (and sets the state it is given).
  panel.Clear_Report();
  panel.ButtonEnabled(false);
  panel.ButtonEnabled(false);
  EXPECT_EQ(ReportButtons(panel), All(false));
  // After the hand-back, the next first line enables all five again, as in a panel the host never
  // took over.
  panel.Write_Text("z", rpInfo);
  EXPECT_EQ(ReportButtons(panel), All(true));
}

TEST_F(ReportPanelTest, KindsReadBack) {
  TReportPanel panel;
  panel.SetbFirstLine(false);
  // Read_Strings below expects the texts k0 to k4, which holds only while the five kinds are
  // numbered 0 to 4 in this order.
  for (TArtOfText kind : {rpText, rpInfo, rpWarning, rpError, rpISY})
    panel.Write_Text("k" + std::to_string(kind), kind);
  // From the report stream a kind beyond the table is plain text.
  panel.Write_Text(QByteArray("fremd"), 9, 0);
  // ... and so the same line as a plain one: a repeat.
  panel.Write_Text("fremd", rpText);
  // Six rows: the five kinds, then the stream's line as rpText. The following plain "fremd"
  // matches it as a repeat and adds no row.
  const std::vector<TArtOfText> kinds{rpText, rpInfo, rpWarning, rpError, rpISY, rpText};
  ASSERT_EQ(panel.Get_LineCount(), 6);
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_EQ(panel.Get_ArtOfText(i), kinds[size_t(i)]) << i;
  // Lines are joined by CR LF with none after the last; with SetbFirstLine(false) there is no
  // leading blank.
  EXPECT_EQ(panel.Read_Strings(), "k0\r\nk1\r\nk2\r\nk3\r\nk4\r\nfremd");
}

TEST_F(ReportPanelTest, ProtocolFileBytes) {
  TReportPanel panel;
  panel.Write_Text("Achtung", rpWarning);
  const QString file = SandboxFile("warnung.txt");
  panel.SaveToFile(file.toStdString());
  // The expected bytes are a tab and the title, then two rows before the written line, then each
  // panel row as its label, a tab and its text, with every row ending in CR LF.
  EXPECT_EQ(ReadAll(file), QByteArray("\tProtokoll\r\n \r\n\t \r\n[WARN]\tAchtung\r\n"));

  // Every kind's label; the title does not change the first line; UTF-8 bytes.
  panel.SetProtocolTitle("Lauf 7");
  panel.Write_Text("i", rpInfo);
  // The std::string carries the UTF-8 bytes of ö and ß, which the file must hold unchanged.
  panel.Write_Text(std::string("Fehler: Größe"), rpError);
  panel.Write_Text("t", rpText);
  panel.Write_Text("s", rpISY);
  panel.SaveToFile(file.toStdString());
  // [INFO] and [FEHL] label rpInfo and rpError, while rpText and rpISY rows start with the bare
  // tab. The literal is split after \x9F because a hex escape takes every hex digit that follows,
  // and "e" would join it.
  EXPECT_EQ(ReadAll(file), QByteArray("\tProtokoll\r\n \r\n\t \r\n[WARN]\tAchtung\r\n[INFO]\ti\r\n"
                                      "[FEHL]\tFehler: Gr\xC3\xB6\xC3\x9F"
                                      "e\r\n\tt\r\n\ts\r\n"));
}

TEST_F(ReportPanelTest, ProtocolFileThatCannotBeWritten) {
  TReportPanel panel;
  panel.Write_Text("x", rpInfo);
  // Message boxes shown while this object lives are read back through TBoxCapture::Texts.
  TBoxCapture boxes;
  // An empty name and a path in a missing folder each give one box, in that order, and the panel
  // keeps its two rows either way.
  panel.SaveToFile("");
  // No step here creates the "fehlt" folder in the sandbox, so opening the file there fails.
  const std::string missing = SandboxFile("fehlt/p.txt").toStdString();
  panel.SaveToFile(missing);
  EXPECT_EQ(TBoxCapture::Texts(),
            (std::vector<std::string>{"Kein Dateiname angegeben",
                                      "Datei <" + missing + "> kann nicht geöffnet werden!"}));
  EXPECT_EQ(panel.Get_LineCount(), 2);
}

// The panel's failures reach the crash reporter: through ReportException, not the plain sink.
TEST_F(ReportPanelTest, FailuresAreReportedAsExceptionsUnderTheRoutinesName) {
  // A generic lambda, so the same throwing callback fits both the single-handle setter and the
  // list setter.
  const auto hostFails = [](QObject*, auto&&) { throw std::runtime_error("Host kaputt"); };
  struct Case {
    const char* Name;
    std::function<void(TReportPanel&)> Fail;
    std::string Prefix;
    std::string Message;  // "" where the operating system words it
  };
  // Each case makes the panel fail in one routine, and Prefix is the routine name the report must
  // start with.
  const Case cases[] = {
      {"line beyond the end", [](TReportPanel& p) { p.Get_Line(9); },
       "TReportPanel.Get_Line: ", "Zeile 9 gibt es nicht"},
      {"kind beyond the end", [](TReportPanel& p) { p.Get_ArtOfText(-1); },
       "TReportPanel.Get_ArtOfText: ", "Zeile -1 gibt es nicht"},
      {"protocol file on a full device", [](TReportPanel& p) { p.SaveToFile("/dev/full"); },
       "TReportPanel.SaveTreeView: ", ""},
      {"host event for one line",
       [&](TReportPanel& p) {
         p.SetOnGetObjHandle(hostFails);
         p.ActionChoise()->trigger();
       },
       "TReportPanel.RActionExecute: ", "Host kaputt"},
      {"host event for the selected lines",
       [&](TReportPanel& p) {
         p.SetOnGetMarkedList(hostFails);
         p.ActionMarked()->trigger();
       },
       "TReportPanel.RActionExecute: ", "Host kaputt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportPanel panel;
    panel.Write_Text("x", rpInfo);
    // Row 1 is the x line after the leading blank; selecting it gives both host actions a line to
    // act on.
    panel.TreeView()->selectionModel()->select(panel.Model()->index(1, 0),
                                               QItemSelectionModel::Select);
    // Drops anything the setup reported, so only the failure's report is counted.
    ClearCapturedReports();
    c.Fail(panel);
    const std::vector<TCapturedReport> reports = CapturedReports();
    // Expects exactly one report, sent through ReportException with the exception attached. Where
    // the operating system words the message, only some text after the prefix is required.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].ViaReportException);
    EXPECT_TRUE(reports[0].WithException);
    EXPECT_EQ(reports[0].Text.substr(0, c.Prefix.size()), c.Prefix);
    if (c.Message.empty())
      EXPECT_GT(reports[0].Text.size(), c.Prefix.size());
    else
      EXPECT_EQ(reports[0].Text, c.Prefix + c.Message);
    // The failure leaves the panel's rows as they were.
    EXPECT_EQ(Lines(panel), (std::vector<std::string>{" ", "x"}));
    // Cleared again so TearDown finds nothing left.
    ClearCapturedReports();
  }
}

TEST_F(ReportPanelTest, HostEventsShowTheirActions) {
  // list and single turn a setter into a switch: on sets a callback that does nothing, and off
  // sets an empty one. Each wraps a member-function pointer of the matching callback type.
  const auto list = [](void (TReportPanel::*Set)(TGetObjList)) {
    return [Set](TReportPanel& p, bool On) {
      (p.*Set)(On ? TGetObjList([](QObject*, const DynObjArray&) {}) : TGetObjList());
    };
  };
  const auto single = [](void (TReportPanel::*Set)(TGetObjHandle)) {
    return [Set](TReportPanel& p, bool On) {
      (p.*Set)(On ? TGetObjHandle([](QObject*, int32_t) {}) : TGetObjHandle());
    };
  };
  // Each row names the one popup action its setter shows, and whether Separator3 shows with it;
  // seven of the ten setters show the separator.
  const struct {
    const char* Action;
    std::function<void(TReportPanel&, bool)> Set;
    bool Separator;
  } cases[] = {
      {"RActionChoise", single(&TReportPanel::SetOnGetObjHandle), true},
      {"RActionShow", single(&TReportPanel::SetOnGetObjHandle_show), false},
      {"RActionMarked", list(&TReportPanel::SetOnGetMarkedList), true},
      {"RActionFiltered", list(&TReportPanel::SetOnGetFilteredList), true},
      {"RActionVisible", list(&TReportPanel::SetOnGetVisibleList), true},
      {"RActionNotVisible", list(&TReportPanel::SetOnGetNotVisibleList), true},
      {"RActionMehrere", list(&TReportPanel::SetOnGetMehrereList), true},
      {"RActionFastReport", list(&TReportPanel::SetOnGetFastReport), false},
      {"RActionRechAllgModal", list(&TReportPanel::SetOnGetRechAllgModal), false},
      {"RActionRechTexteModal", list(&TReportPanel::SetOnGetRechTextModal), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Action);
    TReportPanel panel;
    c.Set(panel, true);
    std::vector<std::string> visible;
    // Only visible actions that are not separators are collected, so each setter must show its own
    // action and no other.
    for (QAction* a : panel.PopupMenu()->actions())
      if (a->isVisible() && !a->isSeparator()) visible.push_back(a->objectName().toStdString());
    EXPECT_EQ(visible, std::vector<std::string>{c.Action});
    EXPECT_EQ(!panel.Separator3()->isHidden(), c.Separator);
    c.Set(panel, false);
    // The action is found by its object name; setting an empty callback hides it and the separator
    // again.
    EXPECT_FALSE(panel.findChild<QAction*>(QLatin1String(c.Action))->isVisible());
    EXPECT_TRUE(panel.Separator3()->isHidden());
  }

  // The captions of two of them.
  TReportPanel panel;
  // list(...) builds the switch, and the second pair of parentheses calls it on the panel at once.
  list (&TReportPanel::SetOnGetNotVisibleList)(panel, true);
  EXPECT_TRUE(panel.ActionNotVisible()->isVisible());
  EXPECT_EQ(panel.ActionNotVisible()->text(), QStringLiteral("Nicht-sichtbar machen"));
  // Showing the not-visible action leaves the visible one hidden.
  EXPECT_FALSE(panel.ActionVisible()->isVisible());
}

TEST_F(ReportPanelTest, HostActionsGetTheSelectedLinesHandles) {
  TReportPanel panel;
  // With SetSetObjHandle(true) each line keeps its object handle; the plain panel at the end reads
  // 0.
  panel.SetSetObjHandle(true);
  // There is no leading blank line, so rows 0 to 2 are a, b and c with handles 11, 22 and 33.
  panel.SetbFirstLine(false);
  panel.Write_Text("a", rpInfo, 11);
  panel.Write_Text("b", rpInfo, 22);
  panel.Write_Text("c", rpInfo, 33);
  EXPECT_EQ(panel.Get_ObjHandle(1), 22);
  std::vector<int32_t> single;
  DynObjArray listed;
  panel.SetOnGetObjHandle([&](QObject*, int32_t h) { single.push_back(h); });
  panel.SetOnGetMarkedList([&](QObject*, const DynObjArray& a) { listed = a; });
  // The single-line action stays off while no row is selected.
  EXPECT_FALSE(panel.ActionChoise()->isEnabled()) << "nothing selected";

  QItemSelectionModel* sel = panel.TreeView()->selectionModel();
  const auto select = [&](int Row) {
    sel->select(panel.Model()->index(Row, 0), QItemSelectionModel::Select);
  };
  // With only row 2 selected, the action passes that row's handle, 33.
  select(2);
  EXPECT_TRUE(panel.ActionChoise()->isEnabled());
  panel.ActionChoise()->trigger();
  EXPECT_EQ(single, std::vector<int32_t>{33});

  // Now rows 0 and 2 are selected: the single-line action shows one box and calls nothing, while
  // the marked action passes both handles in row order.
  select(0);
  TBoxCapture boxes;
  panel.ActionChoise()->trigger();
  EXPECT_EQ(single.size(), 1u);
  EXPECT_EQ(TBoxCapture::Texts(),
            std::vector<std::string>{"Es darf nur eine Zeile ausgewählt sein!"});
  panel.ActionMarked()->trigger();
  EXPECT_EQ(listed, (DynObjArray{11, 33}));

  // Without SetObjHandle the lines keep no handle.
  TReportPanel plain;
  plain.Write_Text("a", rpInfo, 11);
  // Row 1 is a, after the leading blank line.
  EXPECT_EQ(plain.Get_ObjHandle(1), 0);
}

TEST_F(ReportPanelTest, CommentAndFont) {
  TReportPanel panel;
  panel.SetBemerkung("Lauf vom Montag");
  EXPECT_EQ(panel.CommentEdit()->text(), QStringLiteral("Lauf vom Montag"));
  // keyClicks types at the cursor, which setText leaves at the end, so "!" is appended and
  // Bemerkung reads the edited text.
  panel.CommentEdit()->setFocus();
  QTest::keyClicks(panel.CommentEdit(), QStringLiteral("!"));
  EXPECT_EQ(panel.Bemerkung(), "Lauf vom Montag!");
  // The comment edit takes at most 65 characters.
  EXPECT_EQ(panel.CommentEdit()->maxLength(), 65);

  // These are the defaults before any setter runs.
  EXPECT_EQ(panel.FontName(), "Courier New");
  EXPECT_EQ(panel.ProtocolTitle(), "Protokoll");
  panel.SetFontName("DejaVu Sans Mono");
  EXPECT_EQ(panel.FontName(), "DejaVu Sans Mono");
  EXPECT_EQ(panel.FontComboBox()->currentFont().family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(panel.TreeView()->font().family(), QStringLiteral("DejaVu Sans Mono"));
  // The combo box fits its text.
  const int text = QFontMetrics(panel.FontComboBox()->font())
                       .horizontalAdvance(QStringLiteral("DejaVu Sans Mono"));
  // The combo box is as wide as the font name drawn in its own font, plus 60 pixels.
  EXPECT_EQ(panel.FontComboBox()->width(), text + 60);

  // A choice in the combo box is the panel's font.
  panel.FontComboBox()->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
  EXPECT_EQ(panel.FontName(), "DejaVu Serif");
  EXPECT_EQ(panel.TreeView()->font().family(), QStringLiteral("DejaVu Serif"));

  // A font the system does not have: the panel's font is the one the combo box shows instead.
  for (const char* name : {"Keine Solche Schrift", "Courier New"}) {
    // Both names are expected to be missing on the test machine, so each falls back to the combo
    // box's own choice, which the panel and the tree view then take.
    panel.SetFontName(name);
    const QString shown = panel.FontComboBox()->currentText();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_NE(shown, QString::fromUtf8(name)) << name << ": not installed here";
    EXPECT_EQ(QString::fromStdString(panel.FontName()), shown) << name;
    EXPECT_EQ(panel.TreeView()->font().family(), shown) << name;
  }
}

TEST_F(ReportPanelTest, WrittenLineIsShownAtOnceAndTheModelGrowsByRows) {
  TReportPanel panel;
  panel.resize(500, 200);
  Show(panel);
  TPaintCounter counter;
  // TPaintCounter counts the paint events of the tree view's viewport.
  panel.TreeView()->viewport()->installEventFilter(&counter);
  // The two spies tell row inserts apart from model resets.
  QSignalSpy resets(panel.Model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(panel.Model(), &QAbstractItemModel::rowsInserted);

  panel.Write_Text("sofort", rpInfo);
  // No event loop runs between the write and this check, so the paint came from Write_Text itself.
  EXPECT_GT(counter.Paints, 0) << "painted without an event loop turning";
  for (int i = 0; i < 50; ++i)
    panel.Write_Text("Zeile " + std::to_string(i), rpInfo);
  EXPECT_EQ(resets.count(), 0);
  // 52 inserts and no reset: the leading blank, "sofort" and the 50 numbered lines, each inserted
  // on its own.
  EXPECT_EQ(inserts.count(), 52);
  // The last line is in view once the event loop turned.
  QTest::qWait(50);
  // The rows run from 0 to 51, so row 51 is the last written line.
  const QModelIndex last = panel.Model()->index(51, 0);
  EXPECT_TRUE(panel.TreeView()->viewport()->rect().intersects(panel.TreeView()->visualRect(last)));

  // Write_Strings: one line per text line, painted once at the end.
  counter.Paints = 0;
  // CR LF and a lone LF both split the text, giving rows 52 to 54, all rpWarning, with one paint
  // for the three.
  panel.Write_Strings(std::string("x\r\ny\nz"), rpWarning);
  EXPECT_EQ(panel.Get_LineCount(), 55);
  EXPECT_EQ(panel.Get_Line(54), "z");
  EXPECT_EQ(panel.Get_ArtOfText(53), rpWarning);
  EXPECT_EQ(counter.Paints, 1);

  counter.Paints = 0;
  // RepaintProtokoll paints the viewport exactly once.
  panel.RepaintProtokoll();
  EXPECT_EQ(counter.Paints, 1);
}

TEST_F(ReportPanelTest, LongLinesScrollAndAWrittenLineScrollsBackLeft) {
  TReportPanel panel;
  panel.resize(400, 150);
  Show(panel);
  QScrollBar* bar = panel.TreeView()->horizontalScrollBar();
  panel.Write_Text("kurz", rpInfo);
  // A short line gives the horizontal bar no range.
  EXPECT_EQ(bar->maximum(), 0);
  const std::string longLine(200, 'w');
  panel.Write_Text(longLine, rpInfo);
  QApplication::processEvents();
  const int textWidth =
      QFontMetrics(panel.TreeView()->font()).horizontalAdvance(QString::fromStdString(longLine));
  // The column grows wider than the 200-character line, which gives the bar a range.
  EXPECT_GT(panel.TreeView()->header()->sectionSize(0), textWidth);
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  QTest::qWait(20);  // a frame after the last line shown
  panel.Write_Text("neu", rpInfo);
  QApplication::processEvents();
  // The newly written line brings the view back to the left edge.
  EXPECT_EQ(bar->value(), 0);

  panel.Clear_Report();
  QApplication::processEvents();
  // Clearing shrinks the column again, leaving no range.
  EXPECT_EQ(bar->maximum(), 0);
}

TEST_F(ReportPanelTest, ReportStreamFeedsThePanel) {
  TReportPanel panel;
  Show(panel);
  // Built for the admin program, whose report accepts a panel as a stream.
  TTBReport report(ReportOutputsAdmin);
  report.AddStream(&panel);
  EXPECT_TRUE(report.IsConnectReportPanel());
  // The std::string carries UTF-8 bytes, and the line reads back with the same characters.
  report.SendMessage(std::string("Verbunden mit Größe"), rpInfo);
  report.SendMessage("Fehler", rpError);
  // SendMessages splits on CR LF into separate lines, which arrive as rpText.
  report.SendMessages("eins\r\nzwei");
  EXPECT_EQ(Lines(panel),
            (std::vector<std::string>{" ", "Verbunden mit Größe", "Fehler", "eins", "zwei"}));
  // Rows: 0 is the blank, 1 the connect message, 2 the rpError line, and 3 and 4 come from
  // SendMessages.
  EXPECT_EQ(panel.Get_ArtOfText(2), rpError);
  EXPECT_EQ(panel.Get_ArtOfText(3), rpText);

  TPaintCounter counter;
  panel.TreeView()->viewport()->installEventFilter(&counter);
  // Repaint on the report paints the panel's viewport.
  report.Repaint();
  EXPECT_GT(counter.Paints, 0);
  // Disconnected before the panel is offered to a second report.
  report.RemoveStream(&panel);

  // Only the admin program's stream takes report panels.
  TTBReport client(ReportOutputsClient);
  client.AddStream(&panel);
  // The refusal arrives as one captured text, cleared here so TearDown passes.
  EXPECT_EQ(CapturedTexts(),
            std::vector<std::string>{"TBReport.AddStream Typ <TReportPanel> nicht erlaubt"});
  ClearCapturedReports();
}

TEST_F(ReportPanelTest, SearchBarFindsLines) {
  TReportPanel panel;
  panel.setObjectName(QStringLiteral("ReportPanel1"));
  panel.resize(700, 200);
  Show(panel);
  // The search box's object name is the panel's name with "_SB" appended.
  EXPECT_EQ(panel.SearchBox()->objectName(), QStringLiteral("ReportPanel1_SB"));
  for (const char* line : {"alpha", "beta", "gamma", "beta zwei"})
    panel.Write_Text(line, rpInfo);
  // Rows: 0 blank, 1 alpha, 2 beta, 3 gamma, 4 beta zwei. After SetText, Stop moves the current
  // row to the first match, and a second Stop moves it to the next one.
  panel.SearchBox()->SetText(QStringLiteral("beta"));
  panel.SearchBox()->Stop();
  EXPECT_EQ(panel.TreeView()->currentIndex().row(), 2);
  panel.SearchBox()->Stop();
  EXPECT_EQ(panel.TreeView()->currentIndex().row(), 4);
}

}  // namespace
