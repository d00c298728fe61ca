// The search bar over an object tree: stepping through the hits in display order, hidden
// categories, the restricted result set of each scope and what it shows again when the search
// ends, the tree's colour, the scroll to the left edge, and a tree that changes between and
// during steps. The bar with a restricted tree is rendered to a PNG.

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>

#include <functional>
#include <string>
#include <vector>

#include "controls/objtree/VSTObjTree.h"
#include "controls/search/SearchUsrBreak.h"
#include "tests/controls/search/SearchTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Names = std::vector<std::string>;

// Display order (the positions the bar counts):
//   1 Arbeitsplatz alpha         2 Modul alpha     3 Modul beta     4 Gruppe
//   5 Modul alpha gamma          6 Arbeitsplatz beta               7 Modul alphabet
//   8 Modul delta                9 Arbeitsplatz gamma              10 Modul epsilon
// The items are added in another order, so the tree's item list is not the display order.
void Fill(TVSTObjTree* Tree) {
  auto s = [](const char* Text) { return QString::fromUtf8(Text); };
  TVSTobjTreedataCls_Kat* a = Tree->AddKat(s("Arbeitsplatz alpha"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* b = Tree->AddKat(s("Arbeitsplatz beta"), uintptr_t(0), -1);
  TVSTobjTreedataCls_Kat* c = Tree->AddKat(s("Arbeitsplatz gamma"), uintptr_t(0), -1);
  b->AddObj(s("Modul alphabet"), uintptr_t(0), -1);
  b->AddObj(s("Modul delta"), uintptr_t(0), -1);
  c->AddObj(s("Modul epsilon"), uintptr_t(0), -1);
  a->AddObj(s("Modul alpha"), uintptr_t(0), -1);
  a->AddObj(s("Modul beta"), uintptr_t(0), -1);
  a->AddChildKat(s("Gruppe"), uintptr_t(0), -1)->AddObj(s("Modul alpha gamma"), uintptr_t(0), -1);
}

class ObjTreeSearch : public SearchFormTest {
 protected:
  // A form whose bar searches a filled object tree in the tree's own colour clCream.
  TFormPtr<TSuchForm> TreeForm(bool KatVisible = true) {
    auto form = MakeForm();
    Tree = form->Target(new TVSTObjTree);
    Tree->Set_KatVisible(KatVisible);
    Tree->SetColor(clCream);
    Fill(Tree);
    Tree->FullExpand();
    return form;
  }
  std::string Focused() const {
    const TVSTobjTreedataCls* item = Tree->FocusedItem();
    return item ? item->GetName() : std::string("<none>");
  }
  // The items the user sees: visible, under visible parents.
  Names Shown() const {
    Names names;
    Tree->VisitItems([&](TVSTobjTreedataCls* Item) {
      names.push_back(Item->GetName());
      return true;
    });
    return names;
  }
  Names AllNames() const {
    Names names;
    Tree->VisitItems(
        [&](TVSTobjTreedataCls* Item) {
          names.push_back(Item->GetName());
          return true;
        },
        false);
    return names;
  }
  static QStringList Results(TrhSearchBox* Bar) {
    QStringList sl;
    Bar->GetResults(sl);
    return sl;
  }
  static QStringList MenuCaptions(TrhSearchBox* Bar) {
    Q_EMIT Bar->ResultsMenu()->aboutToShow();
    QStringList captions;
    for (QAction* item : Bar->ResultsMenu()->actions())
      captions.push_back(item->text() + (item->isChecked() ? QStringLiteral(" *") : QString()));
    return captions;
  }

  TVSTObjTree* Tree = nullptr;
};

TEST_F(ObjTreeSearch, StepsThroughHitsInDisplayOrderAndWraps) {
  struct TCase {
    bool Backward;
    Names Focus;  // after each step
  };
  const TCase cases[] = {
      {false,
       {"Arbeitsplatz alpha", "Modul alpha", "Modul alpha gamma", "Modul alphabet",
        "Arbeitsplatz alpha"}},
      {true,
       {"Modul alphabet", "Modul alpha gamma", "Modul alpha", "Arbeitsplatz alpha",
        "Modul alphabet"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Backward ? "backward" : "forward");
    auto form = TreeForm();
    Show(form.get());  // reads the stored options
    form->Bar->MenuItemRueckwaerts()->setChecked(c.Backward);
    Names focus;
    Search(form->Bar, QStringLiteral("alpha"));
    focus.push_back(Focused());
    EXPECT_EQ(form->Bar->Anz(), 4);
    EXPECT_EQ(Tree->Color(), clInfoBk);
    for (size_t k = 1; k < c.Focus.size(); ++k) {
      form->Bar->Stop();
      focus.push_back(Focused());
    }
    EXPECT_EQ(focus, c.Focus);
    EXPECT_EQ(Tree->Color(), clInfoBk);

    // The hits as paths; the focused one is the current line.
    EXPECT_THAT(Results(form->Bar),
                ElementsAre("Arbeitsplatz alpha", "Arbeitsplatz alpha\\Modul alpha",
                            "Arbeitsplatz alpha\\Gruppe\\Modul alpha gamma",
                            "Arbeitsplatz beta\\Modul alphabet"));
    const QString current = QString::fromStdString(Tree->FocusedItem()->GetPath());
    EXPECT_EQ(form->Bar->GetAktPath(), current);
    QStringList sl;
    EXPECT_TRUE(form->Bar->IsInSearchSet(QStringLiteral("Arbeitsplatz alpha\\Modul alpha"), sl));
    EXPECT_FALSE(form->Bar->IsInSearchSet(QStringLiteral("Arbeitsplatz alpha\\Modul beta"), sl));

    // Ending the search gives the tree its own colour back.
    Search(form->Bar, QString());
    EXPECT_EQ(Tree->Color(), clCream);
    EXPECT_EQ(form->Bar->Anz(), 0);
  }
}

// A hit chosen from the results menu is focused; the next step starts behind it. The colour the
// tree gets back is the one it has at the first step, also when its owner set it after the bar
// was shown.
TEST_F(ObjTreeSearch, ResultsMenuGoesToTheHit) {
  auto form = TreeForm();
  Show(form.get());
  Tree->SetColor(clMoneyGreen);
  Search(form->Bar, QStringLiteral("alpha"));
  EXPECT_THAT(MenuCaptions(form->Bar),
              ElementsAre("Arbeitsplatz alpha *", "Arbeitsplatz alpha\\Modul alpha",
                          "Arbeitsplatz alpha\\Gruppe\\Modul alpha gamma",
                          "Arbeitsplatz beta\\Modul alphabet"));
  form->Bar->ResultsMenu()->actions()[2]->trigger();
  EXPECT_EQ(Focused(), "Modul alpha gamma");
  form->Bar->Stop();
  EXPECT_EQ(Focused(), "Modul alphabet");
  EXPECT_EQ(Tree->Color(), clInfoBk);
  Search(form->Bar, QString());
  EXPECT_EQ(Tree->Color(), clMoneyGreen);
}

// With the categories hidden a category never matches; the menu shows the paths without their
// first segment. The leaves of main categories then stand on the top level, behind the
// categories' hidden nodes, so the first hit is the first leaf added.
TEST_F(ObjTreeSearch, HiddenCategoriesAreNoHits) {
  auto form = TreeForm(false);
  Show(form.get());
  Search(form->Bar, QStringLiteral("alpha"));
  EXPECT_EQ(form->Bar->Anz(), 3);
  EXPECT_EQ(Focused(), "Modul alphabet");
  EXPECT_THAT(Results(form->Bar),
              ElementsAre("Arbeitsplatz beta\\Modul alphabet", "Arbeitsplatz alpha\\Modul alpha",
                          "Arbeitsplatz alpha\\Gruppe\\Modul alpha gamma"));
  EXPECT_THAT(MenuCaptions(form->Bar),
              ElementsAre("Modul alphabet *", "Modul alpha", "Gruppe\\Modul alpha gamma"));
  // A word only categories hold finds nothing.
  Search(form->Bar, QStringLiteral("Arbeitsplatz"));
  EXPECT_EQ(form->Bar->Anz(), 0);

  // Another target of the bar shows its texts whole.
  auto* list = form->Target(new QListWidget);
  list->addItem(QStringLiteral("Ordner\\Datei"));
  Search(form->Bar, QStringLiteral("Datei"));
  EXPECT_THAT(MenuCaptions(form->Bar), ElementsAre("Ordner\\Datei *"));
}

// Which items the restricted set leaves shown for the word alpha, and that all come back when
// the edit is emptied.
TEST_F(ObjTreeSearch, RestrictedSetPerScope) {
  struct TCase {
    const char* Name;
    bool KatVisible;
    TEingeschrSuchmengeTyp Scope;
    bool NurErsteKat;
    Names Shown;
  };
  const Names allLeaves = {"Modul alphabet", "Modul delta", "Modul epsilon", "Modul alpha",
                           "Modul beta"};
  const TCase cases[] = {
      // Everything tested; a hit shows its categories again.
      {"all",
       true,
       estAll,
       false,
       {"Arbeitsplatz alpha", "Modul alpha", "Gruppe", "Modul alpha gamma", "Arbeitsplatz beta",
        "Modul alphabet"}},
      // Categories stay; leaves are tested.
      {"sub levels",
       true,
       estOnlySubLevels,
       false,
       {"Arbeitsplatz alpha", "Modul alpha", "Gruppe", "Modul alpha gamma", "Arbeitsplatz beta",
        "Modul alphabet", "Arbeitsplatz gamma"}},
      // Leaves stay; categories are tested (a hidden category hides its leaves).
      {"first level",
       true,
       estOnlyFirstLevel,
       false,
       {"Arbeitsplatz alpha", "Modul alpha", "Modul beta"}},
      // Only top-level items are searched and tested.
      {"first categories only",
       true,
       estAll,
       true,
       {"Arbeitsplatz alpha", "Modul alpha", "Modul beta", "Gruppe", "Modul alpha gamma"}},
      // Categories hidden: leaves are tested (the leaf under the hidden group stays unseen).
      {"hidden categories", false, estAll, false, {"Modul alphabet", "Modul alpha"}},
      {"hidden categories, sub levels",
       false,
       estOnlySubLevels,
       false,
       {"Modul alphabet", "Modul alpha"}},
      // Categories hidden and the first level only: nothing is hidden.
      {"hidden categories, first level", false, estOnlyFirstLevel, false, allLeaves},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto form = TreeForm(c.KatVisible);
    form->Bar->Set_EingeschrSuchmenge(true);
    form->Bar->Set_EingeschrSuchmTyp(c.Scope);
    form->Bar->Set_NurErsteKat(c.NurErsteKat);
    Show(form.get());
    const Names before = Shown();
    Search(form->Bar, QStringLiteral("alpha"));
    EXPECT_EQ(Shown(), c.Shown);
    EXPECT_EQ(Tree->Color(), clInfoBk);
    // Stepping on keeps the set.
    form->Bar->Stop();
    EXPECT_EQ(Shown(), c.Shown);
    Search(form->Bar, QString());
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Tree->Color(), clCream);
  }
}

// Switching the option off shows everything again at once; a hit the last word's set had hidden
// is focused on the first step of a new word.
TEST_F(ObjTreeSearch, RestrictedSetOptionAndNewWord) {
  auto form = TreeForm();
  form->Bar->Set_EingeschrSuchmenge(true);
  Show(form.get());
  const Names all = AllNames();
  Search(form->Bar, QStringLiteral("alphabet"));
  EXPECT_EQ(Shown(), (Names{"Arbeitsplatz beta", "Modul alphabet"}));
  Search(form->Bar, QStringLiteral("delta"));
  EXPECT_EQ(Shown(), (Names{"Arbeitsplatz beta", "Modul delta"}));
  EXPECT_EQ(Focused(), "Modul delta");
  Search(form->Bar, QStringLiteral("epsilon"));
  EXPECT_EQ(Focused(), "Modul epsilon");

  ASSERT_NE(form->Bar->MenuItemEingeschraenkt(), nullptr);  // offered for an object tree
  form->Bar->MenuItemEingeschraenkt()->trigger();
  EXPECT_FALSE(form->Bar->_EingeschrSuchmenge());
  EXPECT_EQ(Shown(), all);
  EXPECT_EQ(Focused(), "Modul epsilon");
}

// The engine's word evaluation and wildcards reach the tree's names (matching itself is tested
// with the engine).
TEST_F(ObjTreeSearch, AndOrAndWildcards) {
  struct TCase {
    const char* Word;
    bool NurErsteKat;
    std::vector<int32_t> Hits;
  };
  const TCase cases[] = {
      {"Modul AND alpha", false, {2, 5, 7}},
      {"delta OR beta", false, {3, 6, 8}},
      // Wildcards ignore the first-category restriction; names begin with the word.
      {"Modul al*", true, {2, 5, 7}},
      {"beta", true, {6}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Word);
    auto form = TreeForm();
    form->Bar->Set_NurErsteKat(c.NurErsteKat);
    Show(form.get());
    Search(form->Bar, QString::fromUtf8(c.Word));
    EXPECT_EQ(form->Bar->Engine().Results().Positions(), c.Hits);
  }
}

// After each step the tree shows its left edge, also when the step moves no focus (the same
// single hit again, a word without hits).
TEST_F(ObjTreeSearch, StepScrollsToTheLeftEdge) {
  auto form = TreeForm();
  Tree->AddKat(QStringLiteral("Arbeitsplatz mit einem sehr langen Namen, der nicht in den Baum "
                              "passt, alpha"),
               uintptr_t(0), -1);
  Show(form.get());
  Tree->Header()->resizeSection(0, 2000);
  QApplication::processEvents();
  QScrollBar* bar = Tree->VST()->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  for (const char* word : {"alpha", "epsilon", "epsilon", "zeta"}) {
    bar->setValue(bar->maximum());
    Search(form->Bar, QString::fromUtf8(word));
    EXPECT_EQ(bar->value(), bar->minimum()) << word;
  }
}

// The tree changes under the bar: between steps (deleted categories, a refill with fewer items,
// the tree itself gone), in the hook before the search, and during the walk. Nothing may reach a
// freed item.
TEST_F(ObjTreeSearch, TreeChangedBetweenAndDuringStepsNeverCrashes) {
  auto form = TreeForm();
  form->Bar->Set_EingeschrSuchmenge(true);
  Show(form.get());
  Search(form->Bar, QStringLiteral("alpha"));
  form->Bar->Stop();
  EXPECT_EQ(Focused(), "Modul alpha");
  Q_EMIT form->Bar->ResultsMenu()->aboutToShow();
  QAction* last = form->Bar->ResultsMenu()->actions().back();

  EXPECT_TRUE(Tree->DelKat(QStringLiteral("Arbeitsplatz alpha")));
  // The hits no longer all exist: no texts, and going to a stale one or stepping on does no harm.
  EXPECT_TRUE(Results(form->Bar).isEmpty());
  last->trigger();
  form->Bar->Stop();
  form->Bar->Stop();
  Search(form->Bar, QStringLiteral("alphabet"));
  EXPECT_EQ(Focused(), "Modul alphabet");
  EXPECT_EQ(Shown(), (Names{"Arbeitsplatz beta", "Modul alphabet"}));

  // A refill with fewer items in a batch.
  Tree->BeginUpdate();
  Tree->Clear();
  Tree->AddKat(QStringLiteral("Arbeitsplatz beta"), uintptr_t(0), -1)
      ->AddObj(QStringLiteral("Modul alpha"), uintptr_t(0), -1);
  Tree->EndUpdate();
  form->Bar->Stop();
  form->Bar->Stop();
  Search(form->Bar, QStringLiteral("Modul alpha"));
  EXPECT_EQ(Focused(), "Modul alpha");

  // The hook before the search takes a category away.
  TVSTObjTree* tree = Tree;
  Fill(tree);
  form->Bar->Set_ProcDoBeforeSearchStringInLines([tree] {
    if (tree->FindKatItem(QStringLiteral("Arbeitsplatz gamma")))
      tree->DelKat(QStringLiteral("Arbeitsplatz gamma"));
  });
  Search(form->Bar, QStringLiteral("epsilon"));
  EXPECT_EQ(form->Bar->Anz(), 0);
  form->Bar->Set_ProcDoBeforeSearchStringInLines(nullptr);

  // A timer that refills the tree while the walk lets the GUI run (the cancel test).
  static TVSTObjTree* refilled = nullptr;
  static int refills = 0;
  refilled = Tree;
  refills = 0;
  TSearchUsrBreakHooks hooks;
  hooks.Start = [](QWidget*, bool*, QWidget*, const char*) {};
  hooks.End = [] {};
  hooks.IsBreak = [] {
    if (refilled && refilled->CountKat() > 0) {
      ++refills;
      refilled->Clear();
      Fill(refilled);
      refilled->DelKat(QStringLiteral("Arbeitsplatz alpha"));
    }
    return false;
  };
  const TSearchUsrBreakHooks previous = SetSearchUsrBreakHooks(hooks);
  Search(form->Bar, QStringLiteral("Modul"));
  EXPECT_GT(refills, 0);
  SetSearchUsrBreakHooks(previous);
  refilled = nullptr;

  // The tree goes: a step does nothing.
  delete Tree;
  Tree = nullptr;
  form->Bar->Stop();
  Search(form->Bar, QString());
  EXPECT_TRUE(Results(form->Bar).isEmpty());
}

// The bar over a restricted tree, rendered offscreen; the picture is kept in the sandbox to be
// looked at.
TEST_F(ObjTreeSearch, RenderRestrictedTreeToPng) {
  auto form = TreeForm();
  SetBounds(form.get(), 100, 100, 360, 220);
  form->Bar->MenuItemAltesSuchWort()->setChecked(false);
  form->Bar->Set_EingeschrSuchmenge(true);
  Show(form.get());
  Search(form->Bar, QStringLiteral("alpha"));
  QApplication::processEvents();
  const qreal dpr = form->devicePixelRatioF();
  const QImage img = form->grab().toImage();
  ASSERT_TRUE(
      img.save(SandboxFile(dpr > 1 ? "objtree_search_125.png" : "objtree_search_100.png"), "PNG"));
  // The tree below the bar, in the colour of a search with hits, with no row hidden under the
  // bar.
  EXPECT_GE(Tree->geometry().top(), form->Bar->geometry().bottom());
  const QPoint inTree = Tree->VST()->viewport()->mapTo(
      form.get(),
      QPoint(Tree->VST()->viewport()->width() - 4, Tree->VST()->viewport()->height() - 4));
  EXPECT_EQ(QColor(img.pixel(int((inTree.x() + 0.5) * dpr), int((inTree.y() + 0.5) * dpr))),
            ColorToQColor(clInfoBk));
}

}  // namespace
