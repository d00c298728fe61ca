// The attribute edit and its drop-down window, driven with the host model's descriptors: the tree
// under the value type filter, groups filled on expansion, the preselected attribute, choosing by
// click, by selection and by search, the edit's text and unit, the data state of the form while
// the window is open, the close-up event, and pictures of both at the run's scale.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "base/ui/DialogProvider.h"
#include "base/ui/ReduceControl.h"
#include "base/ui/VclActions.h"
#include "controls/attrwindow/AttributComboEdit.h"
#include "controls/attrwindow/DlgAttributWindow.h"
#include "controls/search/rhSearchBox.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/controls/support/HostModel.h"
#include "tests/support/CaptureSink.h"

// A form of the host application with one attribute edit.
class TAttrHostForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TAttrHostForm(QWidget* Main) : TZolm_Allgemein(Main) {
    Edit = new TAttributComboEdit(Panel);
    Edit->setObjectName(QStringLiteral("Edit"));
    SetBounds(Edit, 20, 20, 220, 21);
  }
  TAttributComboEdit* Edit = nullptr;
};

namespace {

// The path of a node from the root, "\"-separated.
std::string PathOf(const QTreeWidgetItem* Node) {
  // PathOf walks from the node up to the root, putting each text in front, so "Material" under
  // "Deckel" under "Schacht" under "Attribut" gives "Attribut\Schacht\Deckel\Material"; a null
  // node gives "".
  std::string path;
  for (; Node; Node = Node->parent())
    path = Node->text(0).toStdString() + (path.empty() ? "" : "\\" + path);
  return path;
}

// Only the direct children, in tree order, so a test can compare a whole level against an expected
// list.
std::vector<std::string> ChildTexts(const QTreeWidgetItem* Node) {
  std::vector<std::string> texts;
  for (int i = 0; i < Node->childCount(); ++i)
    texts.push_back(Node->child(i)->text(0).toStdString());
  return texts;
}

// Child returns the first direct child whose text matches exactly, or nullptr, so callers that
// dereference it rely on that child being there.
QTreeWidgetItem* Child(QTreeWidgetItem* Node, const std::string& Text) {
  for (int i = 0; i < Node->childCount(); ++i)
    if (Node->child(i)->text(0).toStdString() == Text) return Node->child(i);
  return nullptr;
}

// Whether any node below Node is still a placeholder.
bool HasPlaceholder(const QTreeWidgetItem* Node) {
  // HasPlaceholder recurses through every level and counts both markers seen before expansion, the
  // blank " " of a plain group and "@@RefClass@@" of a reference group, as still unfilled.
  for (int i = 0; i < Node->childCount(); ++i) {
    const QTreeWidgetItem* c = Node->child(i);
    const std::string t = c->text(0).toStdString();
    if (t == " " || t == "@@RefClass@@" || HasPlaceholder(c)) return true;
  }
  return false;
}

// Each test gets a shown host form whose edit holds the host model's whole attribute list under a
// filter that takes every value type; tests narrow the filter themselves before opening a window.
class AttributWindow : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Cleared here so CapturedTexts in a test sees only the reports that test raised.
    ClearCapturedReports();
    Form.reset(CreateForm<TAttrHostForm>(nullptr));
    SetBounds(Form.get(), 60, 60, 300, 120);
    Form->show();
    // Pumping events lets the form show and lay out before any window is built for its edit.
    QApplication::processEvents();
    Edit()->PropList = Host.Attributes();
    Edit()->SetAttributTyp(TAttributTyp::All());
  }
  void TearDown() override {
    // The hook is reset so a lambda that captured a finished test's locals is not called by a
    // later test.
    Form.reset();
    SetShowModalHook({});
    FormTest::TearDown();
  }

  TAttributComboEdit* Edit() { return Form->Edit; }

  // A window for the edit, shown (not modally), as the button makes it.
  TFormPtr<TAttributWindow> Open(TCloseUpEvent OnCloseUp = nullptr) {
    TFormPtr<TAttributWindow> w(
        CreateForm<TAttributWindow>(Edit(), Edit()->AWidthPopup(), std::move(OnCloseUp)));
    w->show();
    QApplication::processEvents();
    return w;
  }

  // A click on the row of Node at X (the tree's coordinates).
  static void ClickNode(TAttributWindow* W, QTreeWidgetItem* Node, int X) {
    // Scrolling first keeps the row inside the viewport, so the click at the centre of its
    // rectangle lands on it.
    W->TreeView->scrollToItem(Node);
    QApplication::processEvents();
    const QRect r = W->TreeView->visualItemRect(Node);
    // X counts from the viewport's left edge; the window closes only for clicks right of the first
    // indentation, so leaf clicks use 60 or 80.
    QTest::mouseClick(W->TreeView->viewport(), Qt::LeftButton, {}, QPoint(X, r.center().y()));
    QApplication::processEvents();
  }

  THostModel Host;
  TFormPtr<TAttrHostForm> Form;
};

TEST_F(AttributWindow, TreeOfTheAttributesThatPassTheFilter) {
  auto w = Open();
  QTreeWidgetItem* root = w->HauptKnoten;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(w->TreeView->topLevelItemCount(), 1);
  EXPECT_EQ(root->text(0).toStdString(), "Attribut");
  EXPECT_TRUE(root->isExpanded());
  // List order; one group per component and per reference attribute.
  EXPECT_THAT(ChildTexts(root),
              testing::ElementsAre(
                  "Länge [m]", "Durchmesser [mm]", "Anzahl", "Stufe", "Versatz", "Nennweite [mm]",
                  "Kennzahl", "Gewicht [kg/m]", "Volumen [m³]", "Saniert", "Kennung", "Bezeichnung",
                  "Bauart", "Bauart (Langtext)", "Zustandsklasse (Langtext)", "Schäden",
                  "Prüfdatum", "Frist", "Baujahr (Jahr)", "Inspektion (Woche.Jahr)", "Bemerkung",
                  "Foto", "Eigentümer", "Dokument", "Teile", "Farbe", "aus Material-Datenbank",
                  "Symbol", "Rohr", "Schacht", "Haltung"));
  // Groups wait with a placeholder until they are expanded.
  EXPECT_EQ(ChildTexts(Child(root, "Rohr")), std::vector<std::string>{" "});
  EXPECT_EQ(ChildTexts(Child(root, "Schacht")), std::vector<std::string>{"@@RefClass@@"});
  // Leaves refer to their descriptor by its index in the list; groups to none.
  for (int i = 0; i < root->childCount(); ++i) {
    const QTreeWidgetItem* node = root->child(i);
    // PropIndexOf is the link from a node to the window's _PropList; groups and the root answer
    // -1.
    const int32_t index = TAttributWindow::PropIndexOf(node);
    if (node->childCount() > 0) {
      EXPECT_EQ(index, -1) << node->text(0).toStdString();
      continue;
    }
    ASSERT_GE(index, 0);
    // A leaf's text equals Get_PropText of the descriptor it points to, unit included, such as
    // "Länge [m]".
    EXPECT_EQ(Get_PropText(w->_PropList[size_t(index)]), node->text(0).toStdString());
  }
  EXPECT_EQ(TAttributWindow::PropIndexOf(root), -1);
}

TEST_F(AttributWindow, FilterDecidesWhatIsOffered) {
  // One case per filter: texts that must appear on the first level and texts that must not.
  const struct {
    TAttributTyp filter;
    std::vector<std::string> offered;
    std::vector<std::string> absent;
  } cases[] = {
      {{udInteger},
       {"Durchmesser [mm]", "Zustandsklasse (Langtext)"},
       {"Farbe", "Bauart (Langtext)", "Anzahl", "Bezeichnung", "Schacht"}},
      // The colour and a value list's long-text side count as text.
      {{udString},
       {"Farbe", "Bauart (Langtext)", "Bauart", "Bezeichnung", "Rohr", "Schacht"},
       {"Zustandsklasse (Langtext)", "Durchmesser [mm]", "Haltung"}},
      {{udDouble}, {"Länge [m]", "Schacht", "Haltung", "Rohr"}, {"Gewicht [kg/m]", "Farbe"}},
  };
  for (const auto& c : cases) {
    // Each case sets the filter and then opens a fresh window, because the filter only reaches the
    // tree when the window is built.
    Edit()->SetAttributTyp(c.filter);
    auto w = Open();
    const std::vector<std::string> texts = ChildTexts(w->HauptKnoten);
    for (const std::string& t : c.offered)
      EXPECT_THAT(texts, testing::Contains(t)) << "filter " << c.filter.Bits();
    for (const std::string& t : c.absent)
      EXPECT_THAT(texts, testing::Not(testing::Contains(t))) << "filter " << c.filter.Bits();
    // Each window is closed before the next case, so the cases never share a tree.
    w->close();
  }

  // An empty filter leaves nothing to offer: the root turns into the message and gets no children.
  Edit()->SetAttributTyp({});
  auto w = Open();
  EXPECT_EQ(w->HauptKnoten->text(0).toStdString(), "Kein passendes Attribut verfügbar!");
  EXPECT_EQ(w->HauptKnoten->childCount(), 0);
  w->close();
}

TEST_F(AttributWindow, GroupsAreFilledWhenExpanded) {
  auto w = Open();
  QTreeWidgetItem* root = w->HauptKnoten;
  // Three attributes reached through "Schacht": one group; its first child replaces the
  // placeholder.
  QTreeWidgetItem* schacht = Child(root, "Schacht");
  ASSERT_NE(schacht, nullptr);
  // Expanding a group replaces its placeholder with the real entries, one level at a time:
  // "Deckel" again shows " " until it is expanded too.
  schacht->setExpanded(true);
  EXPECT_EQ(ChildTexts(schacht), (std::vector<std::string>{"Tiefe [m]", "Deckel"}));
  QTreeWidgetItem* deckel = Child(schacht, "Deckel");
  EXPECT_EQ(ChildTexts(deckel), std::vector<std::string>{" "});
  deckel->setExpanded(true);
  EXPECT_EQ(ChildTexts(deckel), (std::vector<std::string>{"Material", "Klasse"}));
  // Index 1 is "Klasse", second in the expected list just above.
  const int32_t klasse = TAttributWindow::PropIndexOf(deckel->child(1));
  ASSERT_GE(klasse, 0);
  // The full name joins only the reference group and the attribute: Schacht, Deckel, Klasse gives
  // "Schacht : Klasse", without the intermediate "Deckel".
  EXPECT_EQ(Get_FullAttrName(w->_PropList[size_t(klasse)], " : "), "Schacht : Klasse");

  QTreeWidgetItem* rohr = Child(root, "Rohr");
  rohr->setExpanded(true);
  EXPECT_EQ(ChildTexts(rohr), (std::vector<std::string>{"Werkstoff", "Wandstärke [mm]"}));
  QTreeWidgetItem* haltung = Child(root, "Haltung");
  haltung->setExpanded(true);
  EXPECT_EQ(ChildTexts(haltung), std::vector<std::string>{"Länge [m]"});

  // Expanding again adds nothing.
  schacht->setExpanded(false);
  schacht->setExpanded(true);
  EXPECT_EQ(schacht->childCount(), 2);
  EXPECT_FALSE(HasPlaceholder(root));
}

TEST_F(AttributWindow, ShowingPreselectsTheEditsAttribute) {
  const struct {
    const char* text;
    // "Attribut" means the root is selected and "" means nothing is selected.
    const char* path;  // "" : nothing selected
  } cases[] = {
      {"Schacht : Material", "Attribut\\Schacht\\Deckel\\Material"},
      {"Schacht : Tiefe [m]", "Attribut\\Schacht\\Tiefe [m]"},
      {"Haltung : Länge [m]", "Attribut\\Haltung\\Länge [m]"},
      {"Länge [m]", "Attribut\\Länge [m]"},
      {"Länge [km]", "Attribut\\Länge [m]"},
      {"Wandstärke [mm]", "Attribut\\Rohr\\Wandstärke [mm]"},
      {"Unbekannt", "Attribut"},
      {"", "Attribut"},
      // Found in the list, but not offered under the filter: no node.
      {"Durchmesser [mm]", ""},
  };
  // Under this filter "Durchmesser [mm]", an integer attribute, is not offered, so its case
  // selects nothing. Unknown or empty text selects the root. "Länge [km]" still finds "Länge [m]",
  // so the match ignores the bracketed unit.
  Edit()->SetAttributTyp({udDouble, udString, udSmall});
  for (const auto& c : cases) {
    Edit()->setText(QString::fromUtf8(c.text));
    auto w = Open();
    const QList<QTreeWidgetItem*> selected = w->TreeView->selectedItems();
    const QTreeWidgetItem* current = selected.isEmpty() ? nullptr : selected.front();
    // The selected node is compared by its path, so one check also covers the group it lies in.
    EXPECT_EQ(current ? PathOf(current) : "", c.path) << c.text;
    if (current && current != w->HauptKnoten) {
      // Every ancestor of a preselected node is expanded, so the selection can be seen without
      // opening groups by hand.
      for (const QTreeWidgetItem* up = current->parent(); up; up = up->parent())
        EXPECT_TRUE(up->isExpanded()) << c.text;
    }
    // Preselecting is no choice.
    EXPECT_EQ(w->_sText, c.text);
    w->close();
    // Closing the window without a choice keeps the edit's text as written.
    EXPECT_EQ(Edit()->text().toStdString(), c.text);
  }
}

TEST_F(AttributWindow, ClickingALeafChoosesAndCloses) {
  Edit()->setText(QStringLiteral("Anzahl"));
  auto w = Open();
  QTreeWidgetItem* schacht = Child(w->HauptKnoten, "Schacht");
  // A group: expanded by the user, the window stays.
  ClickNode(w.get(), schacht, 60);
  EXPECT_TRUE(w->isVisible());
  schacht->setExpanded(true);
  QTreeWidgetItem* deckel = Child(schacht, "Deckel");
  deckel->setExpanded(true);
  // The newly filled rows need a layout pass before visualItemRect gives their place.
  QApplication::processEvents();
  QTreeWidgetItem* material = Child(deckel, "Material");
  ClickNode(w.get(), material, 80);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->_sText, "Schacht : Material");
  EXPECT_EQ(Edit()->text().toStdString(), "Schacht : Material");
  // Attribut keeps the reference part of a chosen name, "Schacht : Material", not just "Material".
  EXPECT_EQ(Edit()->Attribut(), "Schacht : Material");
}

TEST_F(AttributWindow, ClickLeftOfTheFirstIndentationDoesNotClose) {
  Edit()->setText(QStringLiteral("Anzahl"));
  auto w = Open();
  QTreeWidgetItem* leaf = Child(w->HauptKnoten, "Durchmesser [mm]");
  // The boundary is 19 pixels scaled to the run's DPI; at 100 % the tried positions are 14 and 18,
  // and 19 closes.
  const int x = DpiScale(19);
  for (const int at : {x - 5, x - 1}) {
    // TreeViewClick takes only the x position and acts on the current item, first with none set,
    // then with the leaf current.
    w->TreeViewClick(at);
    w->TreeView->setCurrentItem(leaf);
    w->TreeViewClick(at);
    EXPECT_TRUE(w->isVisible()) << at;
  }
  // The selection alone chose it already.
  EXPECT_EQ(w->_sText, "Durchmesser [mm]");
  w->TreeViewClick(x);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(Edit()->text().toStdString(), "Durchmesser [mm]");
}

TEST_F(AttributWindow, LeavingTheWindowKeepsTheLastLeafOrTheOldText) {
  const struct {
    const char* select;  // nullptr: nothing, "Schacht": a group
    const char* text;
  } cases[] = {{"Gewicht [kg/m]", "Gewicht [kg/m]"}, {nullptr, "Anzahl"}, {"Schacht", "Anzahl"}};
  for (const auto& c : cases) {
    for (const bool byEscape : {false, true}) {
      Edit()->setText(QStringLiteral("Anzahl"));
      auto w = Open();
      // nullptr leaves no current item, "Schacht" makes a group current, and both must leave the
      // old text "Anzahl".
      if (c.select) w->TreeView->setCurrentItem(Child(w->HauptKnoten, c.select));
      if (byEscape) {
        // The window is made active and the tree focused so the Escape key reaches the tree.
        QApplication::setActiveWindow(w.get());
        w->TreeView->setFocus();
        QTest::keyClick(w->TreeView, Qt::Key_Escape);
      } else {
        // A synthetic WindowDeactivate stands for the user switching to another window.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(w.get(), &deactivate);
      }
      QApplication::processEvents();
      EXPECT_FALSE(w->isVisible()) << (c.select ? c.select : "-") << " " << byEscape;
      // A current leaf is written into the edit either way; no current item or a group leaves the
      // old text.
      EXPECT_EQ(Edit()->text().toStdString(), c.text) << (c.select ? c.select : "-");
    }
  }
}

TEST_F(AttributWindow, ButtonOpensTheWindowModallyAndMarksTheForm) {
  std::vector<QObject*> closeUps;
  // Senders are recorded to check that the window, not the edit, is the sender after a real
  // drop-down.
  Edit()->OnCloseUp = [&](QObject* Sender) { closeUps.push_back(Sender); };
  int buttonEvents = 0;
  Edit()->OnButtonClick = [&](QObject* Sender) {
    EXPECT_EQ(Sender, Edit());
    ++buttonEvents;
  };
  // The popup width is checked inside the hook: the window must come up 400 wide and parented to
  // the form.
  Edit()->SetAWidthPopup(400);
  Edit()->setText(QStringLiteral("Anzahl"));
  QObject* shown = nullptr;
  bool outsideWhileOpen = false;
  // The hook takes the place of the modal loop: it shows the window, records the form's data state
  // while open, chooses "Bezeichnung" by a click at 40 (right of the boundary) and returns 0 as
  // the dialog result.
  SetShowModalHook([&](QDialog* Dialog) {
    auto* w = qobject_cast<TAttributWindow*>(Dialog);
    EXPECT_NE(w, nullptr);
    if (!w) return 0;
    shown = w;
    w->show();
    QApplication::processEvents();
    outsideWhileOpen = Form->IsInDataState(dsOutside);
    EXPECT_EQ(w->width(), 400);
    EXPECT_EQ(w->parentWidget(), Form.get());
    w->TreeView->setCurrentItem(Child(w->HauptKnoten, "Bezeichnung"));
    w->TreeViewClick(40);
    return 0;
  });
  Edit()->Button()->click();
  EXPECT_EQ(buttonEvents, 1);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(outsideWhileOpen);
  // dsOutside is set only for the time the window is open and is taken back when it has gone.
  EXPECT_FALSE(Form->IsInDataState(dsOutside)) << "given back when the window went";
  ASSERT_EQ(closeUps.size(), 1u);
  EXPECT_EQ(closeUps[0], shown) << "the window is the sender";
  EXPECT_EQ(Edit()->text().toStdString(), "Bezeichnung");

  // A form that was outside already stays so.
  Form->IncludeDataState(dsOutside);
  // Calling AttrWindowDropDown directly counts as a button event too: after the button, this call
  // and Alt+Down the count is 3.
  Edit()->AttrWindowDropDown();
  EXPECT_TRUE(Form->IsInDataState(dsOutside));
  EXPECT_EQ(closeUps.size(), 2u);
  Form->ExcludeDataState(dsOutside);

  // Alt+Down drops it as well.
  QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
  QApplication::sendEvent(Edit(), &altDown);
  EXPECT_EQ(closeUps.size(), 3u);
  EXPECT_EQ(buttonEvents, 3);
  // None of the three drop-downs raised a report.
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST_F(AttributWindow, NothingToChooseFrom) {
  std::vector<QObject*> closeUps;
  Edit()->OnCloseUp = [&](QObject* Sender) { closeUps.push_back(Sender); };
  // An empty list makes the button report "Keine Attribute vorhanden" instead of opening a window,
  // and the close-up still fires, with the edit as sender.
  Edit()->PropList.clear();
  int windows = 0;
  SetShowModalHook([&](QDialog*) { return ++windows, 0; });
  Edit()->Button()->click();
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{"Keine Attribute vorhanden"});
  EXPECT_EQ(closeUps, std::vector<QObject*>{Edit()});
  // Cleared so the expected report does not count against later checks.
  ClearCapturedReports();
}

// SetAttribut adds the descriptor's unit when the text has none: "Durchmesser" becomes
// "Durchmesser [mm]", Attribut gives "Durchmesser", GetUnit(false) "[mm]" and GetUnit(true) "mm".
// A text that already has a unit, "Länge [km]", keeps it.
TEST_F(AttributWindow, AttributTextAndUnit) {
  const struct {
    const char* written;
    const char* text;
    const char* attribut;
    const char* unit;
    const char* bareUnit;
  } cases[] = {
      {"Durchmesser", "Durchmesser [mm]", "Durchmesser", "[mm]", "mm"},
      // The reference part stays, as after a choice in the window.
      {"Haltung : Länge", "Haltung : Länge [m]", "Haltung : Länge", "[m]", "m"},
      {"Schacht : Material", "Schacht : Material", "Schacht : Material", "", ""},
      {"Länge [km]", "Länge [km]", "Länge", "[km]", "km"},  // has a unit: as written
      {"Anzahl", "Anzahl", "Anzahl", "", ""},
      {"Unbekannt", "Unbekannt", "Unbekannt", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    Edit()->SetAttribut(c.written);
    EXPECT_EQ(Edit()->text().toStdString(), c.text) << c.written;
    EXPECT_EQ(Edit()->Attribut(), c.attribut) << c.written;
    EXPECT_EQ(Edit()->GetUnit(false), c.unit) << c.written;
    EXPECT_EQ(Edit()->GetUnit(true), c.bareUnit) << c.written;
  }
  // No change event when the text stays.
  int changes = 0;
  // textChanged is counted to show that setting the same attribute twice changes the text only
  // once.
  QObject::connect(Edit(), &QLineEdit::textChanged, [&] { ++changes; });
  Edit()->SetAttribut("Durchmesser");
  Edit()->SetAttribut("Durchmesser");
  EXPECT_EQ(changes, 1);
}

TEST_F(AttributWindow, EditTakesNoTypingAndKeepsItsHeight) {
  // The edit is read-only, so typed keys leave it empty.
  EXPECT_TRUE(Edit()->isReadOnly());
  QTest::keyClicks(Edit(), "abc");
  EXPECT_EQ(Edit()->text(), QString());
  // The minimum and maximum heights are both the scaled 21, so a request for 40 is held to 21.
  EXPECT_EQ(Constraints(Edit()), (TSizeConstraints{0, DpiScale(21), 0, DpiScale(21)}));
  SetHeight(Edit(), 40);
  EXPECT_EQ(Edit()->height(), DpiScale(21));
  // The reference font defaults to red in the default font's family;
  // ReferenceGroupsInTheReferenceColour relies on the red.
  EXPECT_EQ(Edit()->ARefNameFontColor, clRed);
  EXPECT_EQ(Edit()->ARefNameFont.family(), CreateDefaultFont().family());
  // The button sits inside the edit's frame at the right end.
  const QRect button = Edit()->Button()->geometry();
  EXPECT_LE(button.right(), Edit()->width() - 1);
  // The button may start at most 2 pixels further left than its width from the right edge, leaving
  // room for the edit's frame.
  EXPECT_GE(button.left(), Edit()->width() - Edit()->ButtonWidth() - 2) << "at most a frame away";
  EXPECT_EQ(Edit()->ButtonWidth(), button.width());
  EXPECT_FALSE(Edit()->Glyph().isNull());
}

TEST_F(AttributWindow, SearchBarFindsLeavesInGroupsNotYetOpened) {
  Edit()->setText(QStringLiteral("Anzahl"));
  {
    auto w = Open();
    ASSERT_TRUE(w->rhSearchBox1->isVisible());
    // The search bar searches the window's tree.
    EXPECT_EQ(w->rhSearchBox1->_SearchInObj(), w->TreeView);
    ASSERT_TRUE(HasPlaceholder(w->HauptKnoten));
    // "Tiefe" waits in the unopened group "Schacht": the bar has the groups filled first.
    w->rhSearchBox1->SetText(QStringLiteral("Tiefe"));
    w->rhSearchBox1->Stop();
    QApplication::processEvents();
    ASSERT_NE(w->TreeView->currentItem(), nullptr);
    EXPECT_EQ(PathOf(w->TreeView->currentItem()), "Attribut\\Schacht\\Tiefe [m]");
    EXPECT_EQ(w->_sText, "Schacht : Tiefe [m]");
    w->close();
    EXPECT_EQ(Edit()->text().toStdString(), "Schacht : Tiefe [m]");
  }
  // What runs before a search: every group filled, the tree folded to its first level.
  auto w = Open();
  Child(w->HauptKnoten, "Rohr")->setExpanded(true);
  // The step that runs before a search is called directly: it fills every group and folds the tree
  // back to its first level, "Rohr" included, though the test expanded it.
  w->rhSearchBox1_ProcDoBeforeSearchStringInLines();
  EXPECT_FALSE(HasPlaceholder(w->HauptKnoten));
  EXPECT_TRUE(w->HauptKnoten->isExpanded());
  EXPECT_FALSE(Child(w->HauptKnoten, "Schacht")->isExpanded());
  EXPECT_FALSE(Child(w->HauptKnoten, "Rohr")->isExpanded());
  // After that step the tree is visible again and repaints are switched back on.
  EXPECT_TRUE(w->TreeView->isVisible());
  EXPECT_TRUE(w->TreeView->updatesEnabled());
  w->close();
}

// Counts pixels of the reference colour in the row of Node.
int RedPixelsInRow(TAttributWindow* W, QTreeWidgetItem* Node) {
  // The viewport is grabbed and every pixel in the row's rectangle counted whose red is above 180
  // and green and blue below 90, which lets shades near pure red count.
  const QImage img = W->TreeView->viewport()->grab().toImage();
  const QRect r = W->TreeView->visualItemRect(Node);
  int red = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = PixelAt(img, x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
    }
  return red;
}

TEST_F(AttributWindow, ReferenceGroupsInTheReferenceColour) {
  Edit()->setText(QStringLiteral("Anzahl"));
  auto w = Open();
  QTreeWidgetItem* schacht = Child(w->HauptKnoten, "Schacht");
  QTreeWidgetItem* rohr = Child(w->HauptKnoten, "Rohr");
  w->TreeView->scrollToItem(schacht);
  QApplication::processEvents();
  // Only "Schacht" is a reference group; "Rohr" is a plain group and "Anzahl" a leaf.
  EXPECT_TRUE(w->IsRefGroupNode(schacht));
  EXPECT_FALSE(w->IsRefGroupNode(rohr));
  EXPECT_FALSE(w->IsRefGroupNode(Child(w->HauptKnoten, "Anzahl")));
  // The reference group's text is drawn in the edit's ARefNameFontColor, so more than 5 red pixels
  // show in its row and none in "Rohr".
  EXPECT_GT(RedPixelsInRow(w.get(), schacht), 5);
  EXPECT_EQ(RedPixelsInRow(w.get(), rohr), 0);
  // Another colour of the edit's reference font.
  Edit()->ARefNameFontColor = clBlue;
  w->TreeView->viewport()->update();
  QApplication::processEvents();
  EXPECT_EQ(RedPixelsInRow(w.get(), schacht), 0);
  w->close();
}

// Pictures of the edit with its window open, at the run's scale.
TEST_F(AttributWindow, Renders) {
  Edit()->setText(QStringLiteral("Schacht : Material"));
  auto w = Open();
  // The "_125" suffix marks pictures taken with a device pixel ratio above 1, so pictures at both
  // scales can be kept side by side.
  const QString suffix = w->devicePixelRatioF() > 1 ? QStringLiteral("_125") : QString();
  EXPECT_TRUE(w->grab().save(SandboxFile("attribut_window") + suffix + ".png", "PNG"));
  EXPECT_TRUE(Form->grab().save(SandboxFile("attribut_edit") + suffix + ".png", "PNG"));
  // Nothing of the window lies outside it: the tree and the search bar share the client area.
  const QRect tree = w->TreeView->geometry();
  const QRect bar = w->rhSearchBox1->geometry();
  EXPECT_LE(tree.bottom(), bar.top());
  EXPECT_GT(tree.height(), 200);
  EXPECT_EQ(bar.height(), 24);
  w->close();
}

}  // namespace

#include "AttributWindowTest.moc"
