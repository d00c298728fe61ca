// Each kind of target offscreen, searched through a bar on a base form: list view, list box,
// string grid, memo, tree, general control (its child controls) and data grid.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>

#include <stdexcept>

#include "base/ui/VclStringGrid.h"
#include "controls/search/DataSet.h"
#include "controls/search/SearchTargets.h"
#include "tests/controls/search/SearchTestSupport.h"
#include "tests/support/CaptureSink.h"

namespace {

using ::testing::ElementsAre;

using SearchTargets = SearchFormTest;

// Gives each menu entry's text, with " *" appended when it is checked, so that one list shows both
// the hits and which one the results menu marks as current.
QStringList Captions(QMenu* Menu) {
  QStringList captions;
  for (QAction* item : Menu->actions())
    captions.push_back(item->text() + (item->isChecked() ? QStringLiteral(" *") : QString()));
  return captions;
}

// A list view's lines are its items; the selection is the found item alone; going to a hit from
// the results menu leaves the focus where it is.
TEST_F(SearchTargets, ListView) {
  auto form = MakeForm();
  // This edit takes the focus later, to show that choosing a hit from a list view's results menu
  // leaves the focus where it was.
  auto* focus = new QLineEdit(form->Panel);
  auto* list = form->Target(new QListView);
  QStringListModel model({"alpha", "beta", "alphabet"});
  list->setModel(&model);
  // With extended selection and row 1 selected beforehand, the test can check that a hit replaces
  // the whole selection instead of adding to it.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->selectionModel()->select(model.index(1), QItemSelectionModel::Select);
  Show(form.get());
  const auto selectedRows = [&] {
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
      rows.push_back(index.row());
    return rows;
  };

  // "alpha" hits rows 0 and 2 ("alpha", "alphabet"), so the first step lands on row 0 with a count
  // of 2, and the next Stop moves on to row 2.
  Search(form->Bar, QStringLiteral("alpha"));
  EXPECT_EQ(list->currentIndex().row(), 0);
  EXPECT_THAT(selectedRows(), ElementsAre(0));
  EXPECT_EQ(Color(list), clInfoBk);
  EXPECT_EQ(form->Bar->Anz(), 2);
  form->Bar->Stop();
  EXPECT_EQ(list->currentIndex().row(), 2);
  EXPECT_THAT(selectedRows(), ElementsAre(2));

  // GetResults lists the texts of the hits in line order, and GetAktPath gives the text of the
  // current line, here the hit reached last.
  QStringList sl;
  form->Bar->GetResults(sl);
  EXPECT_THAT(sl, ElementsAre("alpha", "alphabet"));
  EXPECT_EQ(form->Bar->GetAktPath(), QStringLiteral("alphabet"));
  // The entries are built when aboutToShow is emitted, so the test emits it by hand before it
  // reads the captions.
  Q_EMIT form->Bar->ResultsMenu()->aboutToShow();
  ASSERT_THAT(Captions(form->Bar->ResultsMenu()), ElementsAre("alpha", "alphabet *"));
  focus->setFocus();
  ASSERT_TRUE(focus->hasFocus());
  // Choosing the first entry goes back to row 0, and the Stop that follows continues from there to
  // row 2.
  form->Bar->ResultsMenu()->actions().front()->trigger();
  EXPECT_EQ(list->currentIndex().row(), 0);
  EXPECT_THAT(selectedRows(), ElementsAre(0));
  EXPECT_TRUE(focus->hasFocus());
  form->Bar->Stop();
  EXPECT_EQ(list->currentIndex().row(), 2);

  // The current line is the first selected item, whichever is current.
  list->selectionModel()->select(model.index(0), QItemSelectionModel::Select);
  form->Bar->GetResults(sl);
  EXPECT_EQ(form->Bar->GetAktPath(), QStringLiteral("alpha"));

  // An empty text ends the search, and the list gets its normal colour back.
  Search(form->Bar, QString());
  EXPECT_EQ(Color(list), clWindow);
  // The model lives on the stack and is destroyed before the form, so the view lets go of it
  // first.
  list->setModel(nullptr);
}

// The caption is the column a list shows, column 0 of a table; other columns are not searched.
// Only the rows under the view's root are lines.
TEST_F(SearchTargets, ListViewCaptions) {
  // There is one top-level row, with "Zinkblech" in column 0. The group under it has two children
  // whose columns hold ("Beton", "Zink") and ("Zink", "Beton").
  QStandardItemModel model;
  auto* group = new QStandardItem(QStringLiteral("Gruppe"));
  group->appendRow({new QStandardItem(QStringLiteral("Beton")), new QStandardItem("Zink")});
  group->appendRow({new QStandardItem(QStringLiteral("Zink")), new QStandardItem("Beton")});
  model.appendRow({new QStandardItem(QStringLiteral("Zinkblech")), new QStandardItem("PVC")});
  model.appendRow(group);

  auto form = MakeForm();
  auto* list = form->Target(new QListView);
  list->setModel(&model);
  // With the root at the group and column 1 shown, the lines are "Zink" and "Beton". Only position
  // 1 (row 0) hits: neither the row outside the root nor the second child's column 0 counts.
  list->setRootIndex(group->index());
  list->setModelColumn(1);
  Show(form.get());
  Search(form->Bar, QStringLiteral("Zink"));
  EXPECT_THAT(form->Bar->Engine().Results().Positions(), ElementsAre(1));
  EXPECT_EQ(list->currentIndex(), model.index(0, 1, group->index()));
  QStringList sl;
  form->Bar->GetResults(sl);
  EXPECT_THAT(sl, ElementsAre("Zink"));
  list->setModel(nullptr);

  auto* table = new QTableWidget(3, 2);
  const char* rows[][2] = {{"Beton", "Zink"}, {"Zink", "Beton"}, {"zinkgrau", "PVC"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      table->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
  form->Target(table);
  // Clearing first makes the bar's text differ from "Zink", so Search really sets the text again
  // for the new target instead of skipping SetText.
  Search(form->Bar, QString());
  Search(form->Bar, QStringLiteral("Zink"));
  // Only column 0 is searched, case-insensitively, so "Zink" and "zinkgrau" hit rows 1 and 2. As
  // positions count from 1, these are positions 2 and 3. Row 0's "Zink" in column 1 is not a hit.
  EXPECT_THAT(form->Bar->Engine().Results().Positions(), ElementsAre(2, 3));
  EXPECT_EQ(table->currentRow(), 1);
  EXPECT_EQ(Color(table), clInfoBk);
  form->Bar->GetResults(sl);
  EXPECT_THAT(sl, ElementsAre("Zink", "zinkgrau"));
}

// A list whose item cannot be read ends the walk there: reported under the list view's prefix,
// the hits before it stand.
class TFailingList final : public QStringListModel {
 public:
  using QStringListModel::QStringListModel;
  // The model throws once, on the first read of row 1 after it is armed, and then disarms itself,
  // so later reads succeed.
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Armed && Index.row() == 1) {
      Armed = false;
      throw std::runtime_error("Eintrag nicht lesbar");
    }
    return QStringListModel::data(Index, Role);
  }
  // It is mutable because data() is const but must disarm itself.
  mutable bool Armed = false;  // the next read of row 1 fails
};

TEST_F(SearchTargets, ListViewItemThatFailsEndsTheWalk) {
  auto form = MakeForm();
  auto* list = form->Target(new QListView);
  TFailingList model({"alpha", "alpine", "alphabet"});
  list->setModel(&model);
  // Reports are cleared before the search so that the assertion sees only the one raised by this
  // walk.
  ClearCapturedReports();
  model.Armed = true;
  Search(form->Bar, QStringLiteral("alp"));
  // "alp" would match all three rows. The walk ends at row 1, so only position 1 (row 0, found
  // before the failure) remains a hit.
  EXPECT_THAT(form->Bar->Engine().Results().Positions(), ElementsAre(1));
  EXPECT_THAT(CapturedTexts(),
              ElementsAre("TrhSearchBox.SearchStringInLines_ListView: Eintrag nicht lesbar"));
  ClearCapturedReports();
  list->setModel(nullptr);
}

// The flow is the same as for the list view, except that choosing a hit from the menu moves the
// focus into the list.
TEST_F(SearchTargets, ListBox) {
  auto form = MakeForm();
  auto* list = form->Target(new QListWidget);
  list->addItems({"alpha", "beta", "alphabet"});
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->item(1)->setSelected(true);
  Show(form.get());

  Search(form->Bar, QStringLiteral("alpha"));
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
  EXPECT_EQ(Color(list), clInfoBk);
  EXPECT_EQ(form->Bar->Anz(), 2);
  form->Bar->Stop();
  EXPECT_EQ(list->currentRow(), 2);

  QStringList sl;
  form->Bar->GetResults(sl);
  EXPECT_THAT(sl, ElementsAre("alpha", "alphabet"));
  EXPECT_EQ(form->Bar->GetAktPath(), QStringLiteral("alphabet"));
  Q_EMIT form->Bar->ResultsMenu()->aboutToShow();
  EXPECT_THAT(Captions(form->Bar->ResultsMenu()), ElementsAre("alpha", "alphabet *"));
  // Choosing a hit goes there and gives the list the focus; the next step starts behind it.
  form->Bar->ResultsMenu()->actions().front()->trigger();
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(list->hasFocus());
  form->Bar->Stop();
  EXPECT_EQ(list->currentRow(), 2);

  Search(form->Bar, QString());
  EXPECT_EQ(Color(list), clWindow);
}

// Row 0 is the grid's header row. It stays visible, while rows without a hit get height 0.
TEST_F(SearchTargets, StringGridShowsFixedRowsAndHitRows) {
  auto form = MakeForm();
  auto* grid = form->Target(new TStringGrid);
  grid->SetColCount(2);
  grid->SetRowCount(5);
  const char* rows[][2] = {{"Name", "Ort"},
                           {"Müller", "Berlin"},
                           {"Meier", "Hamburg"},
                           {"Schulz", "Berlin"},
                           {"Berliner", "Köln"}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 2; ++c)
      grid->SetCells(c, r, QString::fromUtf8(rows[r][c]));
  Show(form.get());
  const int h = grid->DefaultRowHeight();
  auto heights = [&] {
    std::vector<int> v;
    for (int r = 0; r < grid->RowCount(); ++r)
      v.push_back(grid->RowHeights(r));
    return v;
  };

  // Not case-sensitive: the rows hit are shown, though none holds "berlin" as it is typed.
  Search(form->Bar, QStringLiteral("berlin"));
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(Color(grid), clInfoBk);
  // "berlin" hits rows 1, 3 and 4. Only row 2 is hidden, and the first hit, row 1, becomes
  // current.
  EXPECT_THAT(heights(), ElementsAre(h, h, 0, h, h));
  form->Bar->Stop();
  EXPECT_EQ(grid->Row(), 3);
  QStringList sl;
  form->Bar->GetResults(sl);
  EXPECT_THAT(sl, ElementsAre(QString::fromUtf8("Müller \\ Berlin"), "Schulz \\ Berlin",
                              QString::fromUtf8("Berliner \\ Köln")));
  EXPECT_EQ(form->Bar->GetAktPath(), QStringLiteral("Schulz \\ Berlin"));

  // The row's text from its name cell.
  form->Bar->Set_iColNameForGrid(0);
  // Each line's text now comes from this callback, which is given the name in column 0. It returns
  // "Hafen" only for row 2's name, so only row 2 stays visible beside the header.
  form->Bar->Set_ProcGetListName([](const QString& Name, QString& Text) {
    Text = Name == QStringLiteral("Meier") ? QStringLiteral("Hafen") : QString();
    return true;
  });
  Search(form->Bar, QStringLiteral("Hafen"));
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_THAT(heights(), ElementsAre(h, 0, h, 0, 0));

  Search(form->Bar, QString());
  // Clearing the search gives every row its default height again.
  EXPECT_THAT(heights(), ElementsAre(h, h, h, h, h));
  EXPECT_EQ(GetPathString_StringGrid(QStringLiteral(" a\r\nb\r\n ")), QStringLiteral("a \\ b"));
}

TEST_F(SearchTargets, MemoSelectsCharacterPositions) {
  auto form = MakeForm();
  auto* memo = form->Target(new QPlainTextEdit);
  memo->setPlainText(QStringLiteral("eins zwei\ndrei zwei\nvier"));
  Show(form.get());

  Search(form->Bar, QStringLiteral("zwei"));
  // Positions are character offsets. "zwei" starts at 5 in "eins zwei", and the second one starts
  // at 15 (10 for "drei zwei" plus 5).
  EXPECT_EQ(memo->textCursor().selectionStart(), 5);
  EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("zwei"));
  EXPECT_EQ(Color(memo), clInfoBk);
  EXPECT_EQ(form->Bar->Anz(), 2);
  form->Bar->Stop();
  EXPECT_EQ(memo->textCursor().selectionStart(), 15);

  // The line of a hit is the line of its first character.
  QStringList sl;
  form->Bar->GetResults(sl);
  EXPECT_THAT(sl, ElementsAre("eins zwei", "drei zwei"));
  EXPECT_EQ(form->Bar->GetAktPath(), QStringLiteral("drei zwei"));
  // From the results menu: the hit's character position, the word selected.
  form->Bar->Engine().GotoLine(5);
  EXPECT_EQ(memo->textCursor().selectionStart(), 5);
  EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("zwei"));

  // " AND " keeps the positions where every term starts.
  Search(form->Bar, QStringLiteral("zwei AND zw"));
  EXPECT_EQ(form->Bar->Anz(), 2);
  Search(form->Bar, QStringLiteral("zwei AND drei"));
  EXPECT_EQ(form->Bar->Anz(), 0);
}

// In absolute order the nodes are Kat A=1, alpha=2, beta=3, Kat B=4 and alphabet=5, with every
// node counted whether or not it is expanded.
TEST_F(SearchTargets, TreeWalksAllNodesInAbsoluteOrder) {
  auto form = MakeForm();
  auto* tree = form->Target(new QTreeView);
  QStandardItemModel model;
  auto* a = new QStandardItem(QStringLiteral("Kat A"));
  a->appendRow(new QStandardItem(QStringLiteral("alpha")));
  a->appendRow(new QStandardItem(QStringLiteral("beta")));
  auto* b = new QStandardItem(QStringLiteral("Kat B"));
  b->appendRow(new QStandardItem(QStringLiteral("alphabet")));
  model.appendRow(a);
  model.appendRow(b);
  tree->setModel(&model);
  tree->setAutoScroll(false);  // the search itself opens the way to a hit
  Show(form.get());
  ASSERT_FALSE(tree->isExpanded(b->index()));

  Search(form->Bar, QStringLiteral("alpha"));
  EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("alpha"));
  EXPECT_EQ(Color(tree), clInfoBk);
  EXPECT_THAT(form->Bar->Engine().Results().Positions(), ElementsAre(2, 5));
  form->Bar->Stop();
  EXPECT_EQ(tree->currentIndex(), b->child(0)->index());
  EXPECT_TRUE(tree->isExpanded(b->index()));

  QStringList sl;
  form->Bar->GetResults(sl);
  // A tree line's path joins the texts from the top node down with "\".
  EXPECT_THAT(sl, ElementsAre("Kat A\\alpha", "Kat B\\alphabet"));
  EXPECT_EQ(form->Bar->GetAktPath(), QStringLiteral("Kat B\\alphabet"));
  form->Bar->Engine().GotoLine(1);
  EXPECT_EQ(tree->currentIndex(), a->child(0)->index());

  // "Kat" hits only the two top nodes, 1 and 4.
  Search(form->Bar, QStringLiteral("Kat"));
  EXPECT_THAT(form->Bar->Engine().Results().Positions(), ElementsAre(1, 4));
  Search(form->Bar, QString());
  EXPECT_EQ(Color(tree), clWindow);
  tree->setModel(nullptr);
}

TEST_F(SearchTargets, GeneralControlFramesTheChildFound) {
  auto form = MakeForm();
  auto* panel = form->Target(new TPanel);
  auto* label = new QLabel(QStringLiteral("Name:"), panel);
  SetBounds(label, 8, 8, 60, 16);
  auto* edit = new QLineEdit(QString::fromUtf8("Müller"), panel);
  SetBounds(edit, 80, 6, 120, 22);
  auto* check = new QCheckBox(QStringLiteral("Aktiv"), panel);
  SetBounds(check, 80, 34, 100, 20);
  auto* button = new QPushButton(QStringLiteral("OK"), panel);
  SetHint(button, QStringLiteral("  Daten sichern "));
  SetBounds(button, 80, 60, 80, 24);
  std::vector<QObject*> selected;
  // Each child found is reported to OnSelect, with the bar as sender.
  form->Bar->Set_OnSelect([&](QObject* Sender, QObject* Control) {
    EXPECT_EQ(Sender, form->Bar);
    selected.push_back(Control);
  });
  Show(form.get());

  // The search is not case-sensitive, so the lowercase text finds the edit's text.
  Search(form->Bar, QString::fromUtf8("müller"));
  ASSERT_THAT(selected, ElementsAre(edit));
  // The found child is framed by a widget added to the target, made 1 scaled pixel larger than the
  // child on each side.
  auto* frame = panel->findChild<QWidget*>(QStringLiteral("qt_search_frame"));
  ASSERT_NE(frame, nullptr);
  const int d = DpiScale(1);
  EXPECT_EQ(frame->geometry(), edit->geometry().adjusted(-d, -d, d, d));
  EXPECT_TRUE(frame->isVisible());

  // The button's caption does not hold the word, so it is found through its hint. Its results line
  // is still its caption, "OK".
  Search(form->Bar, QStringLiteral("sichern"));  // by its hint
  EXPECT_THAT(selected, ElementsAre(edit, button));
  EXPECT_EQ(frame->geometry(), button->geometry().adjusted(-d, -d, d, d));
  QStringList sl;
  form->Bar->GetResults(sl);
  EXPECT_THAT(sl, ElementsAre("OK"));

  // A control gone is passed over; the rest is still searched.
  delete label;
  Search(form->Bar, QStringLiteral("Aktiv"));
  EXPECT_THAT(selected, ElementsAre(edit, button, check));

  Search(form->Bar, QString());
  // Clearing the search shrinks the frame to nothing but leaves it in place.
  EXPECT_EQ(frame->size(), QSize(0, 0));

  // Another target: its own controls, and the old frame goes.
  auto* other = new TPanel(form->Panel);
  auto* otherEdit = new QLineEdit(QStringLiteral("Aktiv"), other);
  // Setting a new target takes the frame away from the old panel.
  form->Bar->Set_SearchInObj(other);
  Search(form->Bar, QStringLiteral("Aktiv"));
  EXPECT_THAT(selected, ElementsAre(edit, button, check, otherEdit));
  EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("qt_search_frame")), nullptr);
}

TEST_F(SearchTargets, DataGridFiltersByRecordNumber) {
  QStandardItemModel model(0, 2);
  model.setHorizontalHeaderLabels({"Nr", "Name"});
  // The records mix positive, zero, non-numeric and negative numbers in "Nr".
  const std::pair<const char*, const char*> records[] = {
      {"1", "Alpha"}, {"2", "Beta"},  {"0", "Alphorn"},         {"7", "alpine"},
      {"3", "Gamma"}, {"x", "Alpen"}, {"2000000000", "Alpaka"}, {"-4", "Alp"}};
  for (auto [nr, name] : records)
    model.appendRow(
        {new QStandardItem(QString::fromUtf8(nr)), new QStandardItem(QString::fromUtf8(name))});
  TDataSet data;
  data.setSourceModel(&model);

  auto form = MakeForm();
  auto* grid = form->Target(new TDBGrid);
  grid->SetDataSet(&data);
  form->Bar->Set_DataSetFieldName(QStringLiteral("Name"));
  Show(form.get());
  EXPECT_TRUE(data.Active());
  EXPECT_EQ(data.rowCount(), 8);

  auto shown = [&] {
    QStringList names;
    for (int r = 0; r < data.rowCount(); ++r)
      names.push_back(data.index(r, 1).data().toString());
    return names;
  };
  // "ALP" matches six names, ignoring case. Only those with a positive record number stay in the
  // data set: 1, 7 and 2000000000. Nr 0, "x" and -4 are dropped.
  Search(form->Bar, QStringLiteral("ALP"));
  EXPECT_THAT(shown(), ElementsAre("Alpha", "alpine", "Alpaka"));
  EXPECT_TRUE(data.Filtered());
  // A data grid is filtered rather than stepped through, so the bar counts no hits and lists no
  // results.
  EXPECT_EQ(form->Bar->Anz(), 0);
  EXPECT_EQ(form->Bar->CountLabel()->text(), QStringLiteral("(0)"));
  QStringList sl;
  form->Bar->GetResults(sl);
  EXPECT_TRUE(sl.isEmpty());

  Search(form->Bar, QStringLiteral("mm"));
  EXPECT_THAT(shown(), ElementsAre("Gamma"));
  Search(form->Bar, QString());
  // Clearing the search brings back all 8 rows.
  EXPECT_EQ(data.rowCount(), 8);
}

}  // namespace
