// The filter panel on a host form: filtering with and without case and wildcards, the delay
// after typing, enabling, entries and objects, selection by text and by number, numeric filters
// (keys, pasted and written garbage, NUL characters), clearing, updates, clicks, rendering.

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/ui/VclActions.h"
#include "controls/filterpanel/FilterPanel.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/support/CaptureSink.h"

// A host's form: a panel to choose an article from, with the host's article records as objects.
class TFilterHost : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // The panel fills the form's Panel through alClient, and each handler only counts, so a test can
  // read how often the panel called back into the host. The edit-change handler also checks that
  // the panel passes itself as Sender.
  explicit TFilterHost(QWidget* Main) : TZolm_Allgemein(Main) {
    SetBounds(this, 50, 50, 300, 220);
    Filter = new TFilterPanel(Panel);
    Filter->setObjectName(QStringLiteral("FilterArtikel"));
    SetAlign(Filter, alClient);
    Filter->OnEditChange = [this](QObject* Sender) {
      EXPECT_EQ(Sender, Filter);
      ++EditChanges;
    };
    Filter->OnListBoxClick = [this](QObject*) { ++Clicks; };
    Filter->OnListBoxDblClick = [this](QObject*) { ++DblClicks; };
  }
  TFilterPanel* Filter = nullptr;
  // These counters are reset by a test just before the step it measures. EditChanges counts the
  // filter passes the panel reports to the host.
  int EditChanges = 0;
  int Clicks = 0;
  int DblClicks = 0;
};

namespace {

// This record stands for a host's article that a list entry carries as its object; the tests
// compare only its address.
struct TArticle {
  std::string Name;
  int Number;
};

class FilterPanel : public FormTest {
 protected:
  // German format settings are set before the form exists, so the numeric cases read with a
  // decimal comma. Reports captured while the form is created are dropped so that each test checks
  // only its own.
  void SetUp() override {
    FormTest::SetUp();
    SetFormatSettingsProvider(&GermanFormatSettings);
    Host.reset(CreateForm<TFilterHost>(nullptr));
    ClearCapturedReports();
  }
  // The form is destroyed while the German settings are still in place; only then is the provider
  // reset.
  void TearDown() override {
    Host.reset();
    SetFormatSettingsProvider(nullptr);
    FormTest::TearDown();
  }
  TFilterPanel* P() const { return Host->Filter; }

  // Each text goes through the panel's own add, so sorting and duplicate handling follow the
  // panel's rules.
  void Fill(const std::vector<std::string>& Texts) {
    P()->ListBoxClear();
    for (const std::string& t : Texts)
      P()->ListBoxAdd(t);
  }
  // Returns only the entries the panel currently shows, in the order it shows them.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (int i = 0; i < P()->ListBoxCount(); ++i)
      out.push_back(P()->ListBoxItem(i));
    return out;
  }
  // The filter as a program writes it, with the pass that follows.
  void Filter(const char* Text, bool MatchCase = false) {
    P()->FCheckBox->setChecked(MatchCase);
    // Writing the empty text first makes the second write a change even when Text equals the
    // current filter, so a pass runs each time. The check box is set before it, so that pass uses
    // the chosen case.
    P()->SetEditText("");
    P()->SetEditText(Text);
  }
  // Sends real key events to the focused edit, so the panel's key filtering and its delay timer
  // treat them as user input. Nothing here waits for the timer.
  void Type(const QString& Keys) {
    P()->FEdit->setFocus();
    QTest::keyClicks(P()->FEdit, Keys);
  }

  TFormPtr<TFilterHost> Host;
};

using TTexts = std::vector<std::string>;

// The filter is trimmed, so '  ap  ' acts as 'ap'. It matches at the start of an entry and ignores
// case unless MatchCase is set. '?' takes one character, so 'a?f' finds both Apfel entries, while
// a filter of spaces only finds nothing. The count label reads shown/total, so 'ap' gives 2/3.
TEST_F(FilterPanel, ShowsTheEntriesThatBeginWithTheFilter) {
  Fill({"Birne", "apfelsaft", "Apfel"});
  const struct {
    const char* Filter;
    bool MatchCase;
    TTexts Shown;
    const char* Count;
  } cases[] = {
      {"", false, {"Apfel", "apfelsaft", "Birne"}, "3/3"},
      {"ap", false, {"Apfel", "apfelsaft"}, "2/3"},
      {"ap", true, {"apfelsaft"}, "1/3"},
      {"AP", false, {"Apfel", "apfelsaft"}, "2/3"},
      {"  ap  ", false, {"Apfel", "apfelsaft"}, "2/3"},
      {"ap*", false, {"Apfel", "apfelsaft"}, "2/3"},
      {"a?f", false, {"Apfel", "apfelsaft"}, "2/3"},
      {"apfels", false, {"apfelsaft"}, "1/3"},
      {"Apfelsaftschorle", false, {}, "0/3"},
      {"*", false, {"Apfel", "apfelsaft", "Birne"}, "3/3"},
      {"   ", false, {}, "0/3"},
      {"x", false, {}, "0/3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.Filter + "' case " + (c.MatchCase ? "on" : "off"));
    Filter(c.Filter, c.MatchCase);
    EXPECT_EQ(Shown(), c.Shown);
    EXPECT_EQ(P()->FLabelAnz->text().toStdString(), c.Count);
    // The first shown entry is selected.
    EXPECT_EQ(P()->SelectedString(), c.Shown.empty() ? "" : c.Shown.front());
  }
}

// With MatchCase off, 'gro*' still finds both 'Großer …' entries. Yet '*apfel*' and '*Apfel*' each
// find only the tree whose inner word has that case, while both find Apfelsaft.
TEST_F(FilterPanel, WildcardWordsKeepTheirCaseUntilTheLastComparison) {
  Fill({"Großer apfelbaum", "Apfelsaft", "Großer Apfelbaum", "Birnbaum"});
  const struct {
    const char* Filter;
    bool MatchCase;
    TTexts Shown;
  } cases[] = {
      {"*apfel*", false, {"Apfelsaft", "Großer apfelbaum"}},
      {"*Apfel*", false, {"Apfelsaft", "Großer Apfelbaum"}},
      {"*baum", false, {"Birnbaum", "Großer apfelbaum", "Großer Apfelbaum"}},
      {"gro*", false, {"Großer apfelbaum", "Großer Apfelbaum"}},
      {"gro*", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Filter);
    Filter(c.Filter, c.MatchCase);
    TTexts shown = Shown();
    // Both sides are sorted, so only which entries are shown counts, not their order.
    std::sort(shown.begin(), shown.end());
    TTexts expected = c.Shown;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(FilterPanel, TypingFiltersOnce800MsAfterTheLastKey) {
  Fill({"Apfel", "apfelsaft", "Birne"});
  Host->show();
  QApplication::processEvents();
  // The pass that follows the window's creation.
  QTRY_COMPARE_WITH_TIMEOUT(Host->EditChanges, 1, 2000);
  EXPECT_EQ(P()->FTimer->interval(), 800);

  // Reset after the creation pass, so only passes caused by typing are counted.
  Host->EditChanges = 0;
  Type(QStringLiteral("ap"));
  QTest::qWait(300);
  Type(QStringLiteral("f"));
  // 800 ms have passed since 'a', but only 500 ms since 'f'. Because the timer starts over with
  // each key, no pass may have run yet.
  QTest::qWait(500);
  EXPECT_EQ(Host->EditChanges, 0) << "still typing";
  EXPECT_EQ(P()->ListBoxCount(), 3) << "nothing filtered yet";
  QTRY_COMPARE_WITH_TIMEOUT(Host->EditChanges, 1, 2000);
  EXPECT_EQ(Shown(), (TTexts{"Apfel", "apfelsaft"}));
  // Waiting longer than one interval shows that no second pass was queued.
  QTest::qWait(900);
  EXPECT_EQ(Host->EditChanges, 1) << "one pass for all three keys";
  EXPECT_FALSE(P()->FTimer->isActive());
}

TEST_F(FilterPanel, AnEmptyListDisablesThePanel) {
  Host->show();
  // Clearing disables the panel and its edit and shows 0/0. A single added entry enables the edit
  // and the list again.
  P()->ListBoxClear();
  EXPECT_FALSE(P()->isEnabled());
  EXPECT_FALSE(P()->FEdit->isEnabled());
  EXPECT_EQ(P()->FLabelAnz->text(), QStringLiteral("0/0"));
  P()->ListBoxAdd("Apfel");
  EXPECT_TRUE(P()->FEdit->isEnabled());
  EXPECT_TRUE(P()->FListBox->isEnabled());
  P()->ListBoxClear();
  EXPECT_FALSE(P()->FEdit->isEnabled());
  EXPECT_EQ(P()->ListBoxCount(), 0);
}

TEST_F(FilterPanel, EntriesAreSortedOnceEachWithTheirObjects) {
  // other has the same text as apfel; adding it must not replace apfel's object.
  TArticle apfel{"Apfel", 1}, birne{"Birne", 2}, other{"Apfel", 3};
  P()->ListBoxAddObject("Birne", &birne);
  P()->ListBoxAddObject("Apfel", &apfel);
  P()->ListBoxAdd("Zitrone");
  EXPECT_EQ(Shown(), (TTexts{"Apfel", "Birne", "Zitrone"}));

  // A text already there is not added again (its first object stays), but the pass still runs:
  // the filter the program typed without a pass now takes effect.
  P()->FEdit->setText(QStringLiteral("bi"));
  EXPECT_EQ(P()->ListBoxCount(), 3);
  P()->ListBoxAddObject("Apfel", &other);
  EXPECT_EQ(Shown(), (TTexts{"Birne"}));
  // Clearing the filter shows all entries again; 3/3 confirms that the duplicate was not counted.
  P()->SetEditText("");
  EXPECT_EQ(P()->FLabelAnz->text(), QStringLiteral("3/3"));

  const struct {
    const char* Select;
    void* Object;
  } cases[] = {{"Apfel", &apfel}, {"Birne", &birne}, {"Zitrone", nullptr}};
  // Zitrone was added without an object, so its object reads as nullptr.
  for (const auto& c : cases) {
    P()->SetSelectedString(c.Select);
    EXPECT_EQ(P()->SelectedString(), c.Select);
    EXPECT_EQ(P()->SelectedObjects(), c.Object) << c.Select;
  }
  // Nothing selected: no text, no object.
  P()->SetEditText("x");
  EXPECT_EQ(P()->SelectedString(), "");
  EXPECT_EQ(P()->SelectedObjects(), nullptr);
  // Index 0 on a list that shows nothing and index -1 both give an empty text rather than an
  // error.
  EXPECT_EQ(P()->ListBoxItem(0), "");
  EXPECT_EQ(P()->ListBoxItem(-1), "");
}

// ftString compares texts exactly, case included. ftDouble compares as numbers, so '2.50' and
// '2,500' both find '2,5'. ftInteger finds '7' from '007'.
TEST_F(FilterPanel, SelectingByTextOrByNumber) {
  const struct {
    TFilterTyp Typ;
    TTexts Entries;
    const char* Value;
    const char* Selected;
  } cases[] = {
      {ftString, {"2,5", "2.50", "10"}, "2.50", "2.50"},
      {ftString, {"Apfel", "apfel"}, "apfel", "apfel"},
      {ftString, {"Apfel", "Birne"}, "apf", "Birne"},  // absent: the selection stays
      {ftDouble, {"1,25", "2,5", "10"}, "2.50", "2,5"},
      {ftDouble, {"1,25", "2,5", "10"}, "2,500", "2,5"},
      {ftDouble, {"1,25", "10", "2,5"}, "10,0", "10"},
      {ftInteger, {"7", "70", "8"}, "007", "7"},
      {ftInteger, {"7", "70", "8"}, "9", "70"},  // absent: the selection stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    P()->SetFilterTyp(c.Typ);
    Fill(c.Entries);
    // Row 1 is selected first, so the cases with an absent value can show that this row stays
    // selected: 'apf' keeps Birne and '9' keeps 70.
    P()->SetSelectedString(P()->ListBoxItem(1));
    P()->SetSelectedString(c.Value);
    EXPECT_EQ(P()->SelectedString(), c.Selected);
  }
}

// Keys pass through the panel's key handling. ftInteger drops letters and signs but keeps '*' and
// '?'. ftDouble keeps one leading minus, turns a typed '.' into the comma and drops a second
// separator: '-1.5,2' becomes '-1,52'. A second '*' in a row is dropped as well.
TEST_F(FilterPanel, NumericFiltersTakeOnlyNumbersAndWildcards) {
  Fill({"1", "2"});
  Host->show();
  // The window is made active so that the edit really takes the focus that Type gives it.
  QApplication::setActiveWindow(Host.get());
  const struct {
    TFilterTyp Typ;
    const char* Keys;
    const char* Text;
  } cases[] = {
      {ftString, "Ab-+ 1**", "Ab-+ 1*"},
      {ftInteger, "1a2-+3*?", "123*?"},
      {ftInteger, "**1", "*1"},
      {ftDouble, "-1.5,2", "-1,52"},
      {ftDouble, "1-2+3", "123"},
      {ftDouble, "--1", "-1"},
      {ftDouble, ",5", ",5"},
      {ftDouble, "*,?", "*,?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    P()->SetFilterTyp(c.Typ);
    // clear() empties the edit without any key filtering before each case.
    P()->FEdit->clear();
    Type(QString::fromUtf8(c.Keys));
    EXPECT_EQ(P()->EditText(), c.Text);
  }
}

// Written texts are cleaned the same way as typed ones. Every NUL is dropped, in ftString too, and
// ftDouble keeps one comma and one leading minus, so '-1,5e3,2' becomes '-1,532'. Control
// characters and letters leave ftInteger empty.
TEST_F(FilterPanel, NoFilterKeepsNulOrGarbage) {
  Fill({"1", "12", "2"});
  // The string is built with an explicit length so that the NUL stays inside it; a literal alone
  // would end at the NUL.
  const std::string nul("1\0002", 3);
  const struct {
    TFilterTyp Typ;
    std::string Written;
    const char* Text;
  } cases[] = {
      {ftInteger, nul, "12"},
      {ftInteger, "1+2-3", "123"},
      {ftInteger, "\x01\x02xyz", ""},
      {ftDouble, "-1,5e3,2", "-1,532"},
      {ftDouble, std::string("\0-1", 3), "-1"},
      {ftString, nul, "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    P()->SetFilterTyp(c.Typ);
    // Writing '9' first makes the written text a change for each case.
    P()->SetEditText("9");
    P()->SetEditText(c.Written);
    EXPECT_EQ(P()->EditText(), c.Text);
    EXPECT_EQ(P()->EditText().find('\0'), std::string::npos);
  }
  // Pasted by the user.
  Host->show();
  QApplication::setActiveWindow(Host.get());
  P()->SetFilterTyp(ftInteger);
  P()->SetEditText("");
  // The six-byte length keeps the NUL inside the pasted text. The paste is cleaned like typing, so
  // the signs and the NUL go and '456' is left.
  QApplication::clipboard()->setText(QString::fromUtf8("4+5\0006-", 6));
  P()->FEdit->setFocus();
  QTest::keyClick(P()->FEdit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(P()->EditText(), "456");
  // Switching a filter to a numeric kind cleans what it holds.
  P()->SetFilterTyp(ftString);
  P()->SetEditText("a1b2");
  P()->SetFilterTyp(ftInteger);
  EXPECT_EQ(P()->EditText(), "12");
}

// FEditExit, the handler for leaving the edit, is called directly. For ftDouble a bare separator
// gets a 0 on its missing side: ',5' becomes '0,5', '5,' becomes '5,0' and ',' becomes '0,0'. An
// empty text stays empty, and the other kinds are left as they are.
TEST_F(FilterPanel, LeavingADecimalFilterCompletesItsSeparator) {
  const struct {
    TFilterTyp Typ;
    const char* Text;
    const char* Left;
  } cases[] = {{ftDouble, ",5", "0,5"}, {ftDouble, "5,", "5,0"},  {ftDouble, ",", "0,0"},
               {ftDouble, "", ""},      {ftDouble, "2,5", "2,5"}, {ftInteger, "5", "5"},
               {ftString, ",5", ",5"}};
  Fill({"1"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    P()->SetFilterTyp(c.Typ);
    P()->FEdit->setText(QString::fromUtf8(c.Text));
    P()->FEditExit();
    EXPECT_EQ(P()->EditText(), c.Left);
  }
}

// Both the button and FilterDelete empty the filter, show all three entries again and keep
// apfelsaft selected.
TEST_F(FilterPanel, ClearingTheFilterKeepsTheSelection) {
  Fill({"Apfel", "apfelsaft", "Birne"});
  const std::pair<const char*, std::function<void(TFilterPanel&)>> cases[] = {
      {"button", [](TFilterPanel& p) { QTest::mouseClick(p.FBitBtn, Qt::LeftButton); }},
      {"FilterDelete", [](TFilterPanel& p) { p.FilterDelete(); }},
  };
  Host->show();
  for (const auto& [what, clear] : cases) {
    SCOPED_TRACE(what);
    Filter("ap");
    P()->SetSelectedString("apfelsaft");
    clear(*P());
    EXPECT_EQ(P()->EditText(), "");
    EXPECT_EQ(P()->ListBoxCount(), 3);
    EXPECT_EQ(P()->SelectedString(), "apfelsaft");
  }
  // The typed filter's pass keeps the selection too, while the entry is still shown.
  P()->SetSelectedString("apfelsaft");
  P()->FEdit->setText(QStringLiteral("apf"));
  // FTimerTimer is the timer's handler. Calling it directly runs the pass at once instead of
  // waiting 800 ms.
  P()->FTimerTimer();
  EXPECT_EQ(P()->SelectedString(), "apfelsaft");
  P()->FEdit->setText(QStringLiteral("b"));
  P()->FTimerTimer();
  EXPECT_EQ(P()->SelectedString(), "") << "gone with the filter";
  EXPECT_EQ(Hint(P()->FBitBtn), QString::fromUtf8("Suchfilter löschen"));
  EXPECT_TRUE(ShowHint(P()->FBitBtn));
}

TEST_F(FilterPanel, UpdatesFillOnceAtTheEnd) {
  P()->SetEditText("b");
  // Between begin and end, ListBoxCount counts every added entry while the visible list stays
  // empty. ListBoxEndUpdate fills the list once, with the filter 'b' applied, so Banane and Birne
  // of 4 are shown.
  P()->ListBoxBeginUpdate();
  for (const char* t : {"Birne", "Apfel", "Banane", "Kiwi"})
    P()->ListBoxAdd(t);
  EXPECT_EQ(P()->ListBoxCount(), 4) << "all entries while updating";
  EXPECT_EQ(P()->FListBox->count(), 0) << "nothing filled yet";
  P()->ListBoxEndUpdate();
  EXPECT_EQ(Shown(), (TTexts{"Banane", "Birne"}));
  EXPECT_EQ(P()->FLabelAnz->text(), QStringLiteral("2/4"));
}

TEST_F(FilterPanel, ListClicksReachTheHostOnceTheWindowExists) {
  Fill({"Apfel", "Birne", "Kiwi"});
  auto clickRow = [&](int Row, bool Double) {
    const QRect r = P()->FListBox->visualItemRect(P()->FListBox->item(Row));
    // A double click is a click followed by the double click's own press (QTest sends that one
    // alone).
    QTest::mouseClick(P()->FListBox->viewport(), Qt::LeftButton, {}, r.center());
    if (Double) QTest::mouseDClick(P()->FListBox->viewport(), Qt::LeftButton, {}, r.center());
  };
  ShowActive(Host.get());
  // The pass after the window's creation refills the list; the user clicks after it.
  QTRY_COMPARE_WITH_TIMEOUT(Host->EditChanges, 1, 2000);
  clickRow(1, false);
  EXPECT_EQ(Host->Clicks, 1);
  EXPECT_EQ(P()->SelectedString(), "Birne");
  // Apart from the click before, so that the two are no double click together.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  clickRow(2, true);
  EXPECT_EQ(Host->DblClicks, 1);
  P()->FListBox->setFocus();
  // Key_Up from Kiwi, which the double click selected, moves to Birne and counts as a click too,
  // which gives at least three clicks.
  QTest::keyClick(P()->FListBox, Qt::Key_Up);
  EXPECT_EQ(P()->SelectedString(), "Birne");
  EXPECT_GE(Host->Clicks, 3) << "a click, the double click's click, the key";
  // A selection made by the program is no click.
  const int clicks = Host->Clicks;
  P()->SetSelectedString("Apfel");
  EXPECT_EQ(Host->Clicks, clicks);
}

// SetFocus on the panel gives the focus to its edit. The monospaced switch swaps the list's font
// between the two named families.
TEST_F(FilterPanel, FocusMonospacedFontAndFailures) {
  Fill({"Apfel"});
  ShowActive(Host.get());
  P()->SetFocus();
  EXPECT_TRUE(P()->FEdit->hasFocus());
  P()->SetFontMonoSpaced(true);
  EXPECT_EQ(P()->FListBox->font().family(), QStringLiteral("Courier New"));
  P()->SetFontMonoSpaced(false);
  EXPECT_EQ(P()->FListBox->font().family(), QStringLiteral("Microsoft Sans Serif"));

  // A host handler that throws during the pass is caught. The panel reports the exception as
  // 'TFilterPanel.FTimerTimer: ' followed by the message, and the report is then cleared so that
  // the test ends with none captured.
  P()->OnEditChange = [](QObject*) { throw std::runtime_error("Host kaputt"); };
  P()->FTimerTimer();
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{"TFilterPanel.FTimerTimer: Host kaputt"});
  ClearCapturedReports();
}

TEST_F(FilterPanel, LayoutShowsEverythingAndRendersToPng) {
  Fill({"Apfel", "apfelsaft", "Birne", "Großer Apfelbaum", "Kirsche", "Zitrone"});
  Filter("");
  ShowActive(Host.get());
  QApplication::processEvents();
  EXPECT_EQ(P()->FLabel->text(), QStringLiteral("Suchfilter:"));
  EXPECT_EQ(P()->FCheckBox->text(), QString::fromUtf8("Groß-/Kleinschreibung beachten"));
  // Maps each widget's rectangle into the panel's coordinates, so widgets with different parents
  // can be compared on one system.
  auto inPanel = [&](QWidget* w) { return QRect(w->mapTo(P(), QPoint(0, 0)), w->size()); };
  // Label, edit and button in one row, left to right, none over another.
  EXPECT_LT(inPanel(P()->FLabel).right(), inPanel(P()->FEdit).left());
  EXPECT_LT(inPanel(P()->FEdit).right(), inPanel(P()->FBitBtn).left());
  EXPECT_LE(inPanel(P()->FBitBtn).right(), P()->width() - 1);
  EXPECT_EQ(P()->FBitBtn->width(), P()->FBitBtn->height());
  EXPECT_EQ(P()->FEdit->height(), 21);
  EXPECT_LT(inPanel(P()->FLabelAnz).right(), inPanel(P()->FCheckBox).left());
  EXPECT_LT(inPanel(P()->FEdit).bottom(), inPanel(P()->FCheckBox).top());
  EXPECT_LT(inPanel(P()->FCheckBox).bottom(), inPanel(P()->FListBox).top());
  EXPECT_LE(inPanel(P()->FListBox).bottom(), P()->height() - 1);
  for (QLabel* l : {P()->FLabel, P()->FLabelAnz})
    EXPECT_GE(l->width(), QFontMetrics(l->font()).horizontalAdvance(l->text()));
  EXPECT_GE(P()->FCheckBox->width(), P()->FCheckBox->sizeHint().width());
  EXPECT_TRUE(Host->grab().save(SandboxFile("filterpanel.png")));
  Filter("ap");
  EXPECT_TRUE(Host->grab().save(SandboxFile("filterpanel-ap.png")));
}

}  // namespace

#include "FilterPanelTest.moc"
