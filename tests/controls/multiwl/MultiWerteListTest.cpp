// The multi-value selection list on a small host form: selection in both directions with the
// check marks following it, the boxes' contents (not-allowed value, filter, allowed values), the
// ratio and the layout of the operation kinds, which box's change reaches the host, the ratio in
// the form's settings, bad value lists, and a picture with one box dropped down.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "base/ui/VclSplitter.h"
#include "controls/multiwl/SelectMultiWerteListBox.h"
#include "tests/base/ui/form/FormTestSupport.h"

// A host's form with the control in it, as a host places it (no alignment).
class TMultiHost : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // The control is placed by SetBounds at 200×21, with no alignment. OnChange checks Sender and
  // counts, so tests see how many user changes reached the host.
  explicit TMultiHost(QWidget* Main) : TZolm_Allgemein(Main) {
    SetBounds(this, 50, 50, 300, 160);
    Multi = new TSelectMultiWerteListBox(Panel);
    Multi->setObjectName(QStringLiteral("MultiWL"));
    SetBounds(Multi, 10, 10, 200, 21);
    Multi->OnChange = [this](QObject* Sender) {
      EXPECT_EQ(Sender, Multi);
      ++Changes;
    };
  }
  TSelectMultiWerteListBox* Multi = nullptr;
  int Changes = 0;
};

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TTexts = std::vector<std::string>;

// Three 'short=long' lines separated by CR LF. The short text of each line goes into CBoxKurz and
// its long partner into CBoxLang.
const std::string kWerte = "a=Alpha\r\nb=Beta\r\nc=Gamma";

class MultiWerteList : public FormTest {
 protected:
  // The form is shown and its events processed before the values are set, so the control already
  // has its real geometry. SetProperty receives model 7, the values, no not-allowed value, no
  // filter and both boxes.
  void SetUp() override {
    FormTest::SetUp();
    Host.reset(CreateForm<TMultiHost>(nullptr));
    Host->show();
    QApplication::processEvents();
    M()->SetProperty(7, kWerte, "", "", okBoth);
  }
  void TearDown() override {
    Host.reset();
    FormTest::TearDown();
  }
  TSelectMultiWerteListBox* M() const { return Host->Multi; }

  // Collects the checked entries in the box's item order.
  static TTexts Checked(const TCheckedComboBox* Box) {
    TTexts out;
    for (size_t i = 0; i < Box->Items().size(); ++i)
      if (Box->GetChecked(int(i))) out.push_back(Box->Items()[i]);
    return out;
  }
  // A user's click into the check box of Row of Box (its list dropped down).
  static void ClickBox(TCheckedComboBox* Box, int Row) {
    if (!Box->IsDroppedDown()) Box->ShowCheckList();
    ASSERT_TRUE(Box->IsDroppedDown());
    const QRect r = Box->ListBox()->visualItemRect(Box->ListBox()->item(Row));
    // The list is opened only if it is closed, so the click lands on a visible row five pixels in
    // from its left edge. The list is closed afterwards, so every call starts from the same state.
    QTest::mouseClick(Box->ListBox()->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() + 5, r.center().y()));
    Box->HideCheckList();
  }
  // A box is a tab stop when its edit's focus policy includes TabFocus.
  static bool TabStop(const TCheckedComboBox* Box) {
    return (Box->Edit()->focusPolicy() & Qt::TabFocus) != 0;
  }

  TFormPtr<TMultiHost> Host;
};

// --- the selection ---

TEST_F(MultiWerteList, SelectionTakesThePartnerTextsAndTheMarksFollow) {
  // Writing one side fills the other from the partner texts in the written order: short 'c','a'
  // give long 'Gamma','Alpha'. A text without a partner stays only on the side it was written to,
  // such as 'x' or 'Delta'. Long texts compare exactly, so 'beta' finds no partner.
  const struct {
    bool bLang;
    TTexts written;
    TTexts kurz;
    TTexts lang;
  } cases[] = {
      {false, {"b", "c"}, {"b", "c"}, {"Beta", "Gamma"}},
      {false, {"c", "a"}, {"c", "a"}, {"Gamma", "Alpha"}},
      {false, {}, {}, {}},
      // A short text without a line: no long text.
      {false, {"x", "a"}, {"x", "a"}, {"Alpha"}},
      {true, {"Gamma"}, {"c"}, {"Gamma"}},
      {true, {"Beta", "Alpha"}, {"b", "a"}, {"Beta", "Alpha"}},
      // A long text not in the list: selected on its side only, no short text.
      {true, {"Delta"}, {}, {"Delta"}},
      // Compared exactly.
      {true, {"beta"}, {}, {"beta"}},
  };
  for (const auto& c : cases) {
    const std::string what = (c.bLang ? "lang " : "kurz ") + ::testing::PrintToString(c.written);
    if (c.bLang)
      M()->SetSelecLangTexts(c.written);
    else
      M()->SetSelecKurzTexts(c.written);
    EXPECT_EQ(M()->SelecKurzTexts(), c.kurz) << what;
    EXPECT_EQ(M()->SelecLangTexts(), c.lang) << what;
    // The marks: every entry that is in its side's list, in entry (sorted) order.
    TTexts kurzMarks, langMarks;
    for (const std::string& s : M()->CBoxKurz()->Items())
      if (std::count(c.kurz.begin(), c.kurz.end(), s)) kurzMarks.push_back(s);
    for (const std::string& s : M()->CBoxLang()->Items())
      if (std::count(c.lang.begin(), c.lang.end(), s)) langMarks.push_back(s);
    EXPECT_EQ(Checked(M()->CBoxKurz()), kurzMarks) << what;
    EXPECT_EQ(Checked(M()->CBoxLang()), langMarks) << what;
  }
  EXPECT_EQ(Host->Changes, 0) << "writing the selection is no change by the user";
}

// The getters end each text with the separator, as in 'Beta;Gamma;'. The setters split on the
// separator and skip empty parts, so 'a;;b;' gives a and b. An empty separator keeps the whole
// string as one text. Setting the long texts this way also sets the short ones and their marks.
TEST_F(MultiWerteList, SelectionAsTextsWithSeparators) {
  M()->SetSelecKurzTexts({"b", "c"});
  EXPECT_THAT(Checked(M()->CBoxLang()), ElementsAre("Beta", "Gamma"));
  EXPECT_EQ(M()->GetSelecLangTextsAsString(";"), "Beta;Gamma;");
  EXPECT_EQ(M()->GetSelecKurzTextsAsString(", "), "b, c, ");
  M()->SetSelecKurzTexts({});
  EXPECT_EQ(M()->GetSelecLangTextsAsString(";"), "");

  const struct {
    std::string texts;
    std::string trenner;
    TTexts parts;
  } cases[] = {
      {"a;;b;", ";", {"a", "b"}},   {";;", ";", {}},      {"", ";", {}}, {"c", ";", {"c"}},
      {"a||b||", "||", {"a", "b"}}, {"a;b", "", {"a;b"}},
  };
  for (const auto& c : cases) {
    M()->SetSelecKurzTextsAsString(c.texts, c.trenner);
    EXPECT_EQ(M()->SelecKurzTexts(), c.parts) << c.texts;
    M()->SetSelecLangTextsAsString(c.texts, c.trenner);
    EXPECT_EQ(M()->SelecLangTexts(), c.parts) << c.texts;
  }
  M()->SetSelecLangTextsAsString("Alpha;Gamma;", ";");
  EXPECT_THAT(M()->SelecKurzTexts(), ElementsAre("a", "c"));
  EXPECT_THAT(Checked(M()->CBoxKurz()), ElementsAre("a", "c"));
}

// Writing a list from the control's own list.
TEST_F(MultiWerteList, SelectionWrittenFromItsOwnList) {
  // The control's own list is passed straight back; the selection must come out unchanged, also
  // when the long side is rewritten and sets the short side again.
  M()->SetSelecKurzTexts({"a", "b"});
  M()->SetSelecKurzTexts(M()->SelecKurzTexts());
  EXPECT_THAT(M()->SelecKurzTexts(), ElementsAre("a", "b"));
  M()->SetSelecLangTexts(M()->SelecLangTexts());
  EXPECT_THAT(M()->SelecKurzTexts(), ElementsAre("a", "b"));
}

// --- the boxes' contents ---

TEST_F(MultiWerteList, ValueNotAllowedAndFilter) {
  // A not-allowed value removes its line whether it is given as the short text ('b') or the long
  // one ('Beta'); an unknown 'x' removes nothing. A filter keeps the lines it lists, each side by
  // its own text, so 'c=Other' keeps 'c' but no long text. A repeated filter line gives the entry
  // twice, LF alone also separates lines, and a line without '=' matches nothing.
  const struct {
    std::string notAllowed;
    std::string filter;
    TTexts kurz;
    TTexts lang;
  } cases[] = {
      {"", "", {"a", "b", "c"}, {"Alpha", "Beta", "Gamma"}},
      {"Beta", "", {"a", "c"}, {"Alpha", "Gamma"}},
      {"b", "", {"a", "c"}, {"Alpha", "Gamma"}},
      {"x", "", {"a", "b", "c"}, {"Alpha", "Beta", "Gamma"}},
      {"", "c=Gamma", {"c"}, {"Gamma"}},
      {"", "c=Gamma\r\nc=Gamma", {"c", "c"}, {"Gamma", "Gamma"}},
      // Each side is matched on its own text.
      {"", "c=Other", {"c"}, {}},
      {"", "x=Gamma", {}, {"Gamma"}},
      {"", "a=Alpha\nb=Beta", {"a", "b"}, {"Alpha", "Beta"}},
      {"a", "a=Alpha\nb=Beta", {"b"}, {"Beta"}},
      {"", "c", {}, {}},
  };
  for (const auto& c : cases) {
    M()->SetProperty(1, kWerte, c.notAllowed, c.filter, okBoth);
    EXPECT_EQ(M()->CBoxKurz()->Items(), c.kurz) << c.notAllowed << " / " << c.filter;
    EXPECT_EQ(M()->CBoxLang()->Items(), c.lang) << c.notAllowed << " / " << c.filter;
    EXPECT_TRUE(M()->CBoxKurz()->FbSetItems);
    EXPECT_FALSE(M()->CBoxKurz()->FbSettingItems);
  }
  // The model from the last SetProperty call is kept.
  EXPECT_EQ(M()->Model(), 1u);
}

// Each box sorts its own side, so partners can sit in different rows: 'a' is row 0 on the short
// side, but its partner Omega is row 1 on the long side. GetIndexOf finds the row of a text in
// whichever box holds it, case-sensitively, so 'Z' gives -1.
TEST_F(MultiWerteList, EntriesSortedAndFoundByIndex) {
  M()->SetPropWLL(TTexts{"z=Zeta", "a=Omega", "m=Alpha"});
  EXPECT_THAT(M()->CBoxKurz()->Items(), ElementsAre("a", "m", "z"));
  EXPECT_THAT(M()->CBoxLang()->Items(), ElementsAre("Alpha", "Omega", "Zeta"));
  EXPECT_TRUE(M()->Sorted());
  EXPECT_EQ(M()->Model(), 0u);
  EXPECT_EQ(M()->OperationKind(), okBoth);
  const struct {
    std::string text;
    int32_t index;
  } cases[] = {{"z", 2}, {"m", 1}, {"Omega", 1}, {"Zeta", 2}, {"Z", -1}, {"", -1}, {"q", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(M()->GetIndexOf(c.text, true), c.index) << c.text;
  M()->SetSorted(false);
  EXPECT_FALSE(M()->Sorted());
  // With sorting off the given order stays, and the trailing CR LF adds no empty entry.
  M()->SetPropWLL("z=Zeta\r\na=Omega\r\n");
  EXPECT_THAT(M()->CBoxKurz()->Items(), ElementsAre("z", "a"));
  EXPECT_EQ(M()->GetIndexOf("a", false), 1);
}

// A refill, a new order and a reduction of the entries keep the marks the lists say.
TEST_F(MultiWerteList, MarksFollowTheListsAfterEveryRefill) {
  M()->SetSelecKurzTexts({"b", "c"});
  const auto expectMarks = [&](const TTexts& kurz, const TTexts& lang, const char* what) {
    EXPECT_EQ(Checked(M()->CBoxKurz()), kurz) << what;
    EXPECT_EQ(Checked(M()->CBoxLang()), lang) << what;
    EXPECT_EQ(M()->CBoxKurz()->CheckedCount(), int(kurz.size())) << what;
  };
  // Refilling either box, or passing nullptr, leaves the marks of b and c in place.
  M()->SetItemsWL(M()->CBoxKurz(), true);
  M()->SetItemsWL(M()->CBoxLang(), false);
  M()->SetItemsWL(nullptr, false);
  expectMarks({"b", "c"}, {"Beta", "Gamma"}, "SetItemsWL");
  // The new list has a different order, yet b and c are still marked, because the marks follow the
  // selection texts and not rows.
  M()->SetProperty(0, "c=Gamma\r\nb=Beta\r\na=Alpha", "", "", okBoth);
  expectMarks({"b", "c"}, {"Beta", "Gamma"}, "SetProperty");
  // Sorting entries that are out of order fills the boxes anew.
  M()->SetSorted(false);
  M()->SetPropWLL("c=Gamma\r\nb=Beta\r\na=Alpha");
  ASSERT_THAT(M()->CBoxKurz()->Items(), ElementsAre("c", "b", "a"));
  M()->SetSorted(true);
  ASSERT_THAT(M()->CBoxKurz()->Items(), ElementsAre("a", "b", "c"));
  expectMarks({"b", "c"}, {"Beta", "Gamma"}, "SetSorted");
  // The allowed values reduce the boxes to b and c; 'x' is not in the list and adds nothing.
  M()->SetOnlyAllowedValues("c\r\nb\r\nx", false);
  EXPECT_THAT(M()->CBoxKurz()->Items(), ElementsAre("b", "c"));
  EXPECT_THAT(M()->CBoxLang()->Items(), ElementsAre("Beta", "Gamma"));
  expectMarks({"b", "c"}, {"Beta", "Gamma"}, "SetOnlyAllowedValues");
  // With true only c stays marked. The selection lists still hold b, and the marks show only those
  // entries the boxes contain.
  M()->SetOnlyAllowedValues("c", true);
  expectMarks({"c"}, {"Gamma"}, "SetOnlyAllowedValues c");
  EXPECT_THAT(M()->SelecKurzTexts(), ElementsAre("b", "c")) << "the lists stay as they are";
  EXPECT_EQ(Host->Changes, 0);
}

// An empty allowed list keeps every entry. 'x' is not in the list and empties both boxes, and with
// no value list there are no entries to allow.
TEST_F(MultiWerteList, OnlyAllowedValuesNeedsAListAndEntries) {
  const struct {
    std::string wll;
    std::string allowed;
    TTexts kurz;
    TTexts lang;
  } cases[] = {
      {kWerte, "", {"a", "b", "c"}, {"Alpha", "Beta", "Gamma"}},
      {kWerte, "a\r\nc", {"a", "c"}, {"Alpha", "Gamma"}},
      {kWerte, "x", {}, {}},
      {"", "a", {}, {}},
  };
  for (const auto& c : cases) {
    M()->SetPropWLL(c.wll);
    M()->SetOnlyAllowedValues(c.allowed, false);
    EXPECT_EQ(M()->CBoxKurz()->Items(), c.kurz) << c.allowed;
    EXPECT_EQ(M()->CBoxLang()->Items(), c.lang) << c.allowed;
  }
}

// --- ratio and layout ---

TEST_F(MultiWerteList, RatioLimitedToTenToNinety) {
  // The ratio starts at 30. Written values are clamped to 10..90, so 5 becomes 10 and 1000 becomes
  // 90.
  EXPECT_EQ(M()->Ratio(), 30);
  const struct {
    int32_t written;
    int32_t read;
  } cases[] = {{5, 10}, {95, 90}, {50, 50}, {10, 10}, {90, 90}, {-100, 10}, {1000, 90}, {33, 33}};
  for (const auto& c : cases) {
    M()->SetRatio(c.written);
    EXPECT_EQ(M()->Ratio(), c.read) << c.written;
  }
}

// At ratio 50 and width 200, okBoth gives the short panel 100 px, puts the 4 px splitter at 100
// and starts the long panel at 104 with 96 px. okShort gives the short panel all 200 px, and
// okLong does the reverse. Only a shown box is a tab stop, and the panels never take focus.
TEST_F(MultiWerteList, OperationKindsShowTheirBoxes) {
  const struct {
    TOperationKind kind;
    int kurzWidth;
    bool splitter;
    int langLeft;
    bool kurzTab;
    bool langTab;
  } cases[] = {
      {okLong, 0, false, 0, false, true},
      {okShort, 200, false, 200, true, false},
      {okBoth, 100, true, 104, true, true},
  };
  M()->SetRatio(50);
  for (const auto& c : cases) {
    M()->SetOperationKind(c.kind);
    EXPECT_EQ(M()->OperationKind(), c.kind);
    EXPECT_EQ(Width(M()->PanelKurz()), c.kurzWidth) << int(c.kind);
    EXPECT_EQ(Visible(M()->Splitter()), c.splitter) << int(c.kind);
    EXPECT_EQ(Left(M()->PanelLang()), c.langLeft) << int(c.kind);
    EXPECT_EQ(Width(M()->PanelLang()), 200 - c.langLeft) << int(c.kind);
    if (c.splitter) {
      EXPECT_EQ(Left(M()->Splitter()), c.kurzWidth) << int(c.kind);
    }
    EXPECT_EQ(TabStop(M()->CBoxKurz()), c.kurzTab) << int(c.kind);
    EXPECT_EQ(TabStop(M()->CBoxLang()), c.langTab) << int(c.kind);
    EXPECT_EQ(M()->PanelKurz()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(M()->PanelLang()->focusPolicy(), Qt::NoFocus);
    // Each box fills its panel.
    EXPECT_EQ(Bounds(M()->CBoxKurz()), (TBounds{0, 0, c.kurzWidth, 21})) << int(c.kind);
    EXPECT_EQ(Bounds(M()->CBoxLang()), (TBounds{0, 0, 200 - c.langLeft, 21})) << int(c.kind);
  }
  // A resize lays the boxes out again by the ratio.
  SetWidth(M(), 300);
  EXPECT_EQ(Width(M()->PanelKurz()), 150);
  EXPECT_EQ(Width(M()->CBoxLang()), 146);
  M()->SetRatio(33);
  EXPECT_EQ(Width(M()->PanelKurz()), 99);
}

TEST_F(MultiWerteList, SplitterSetsTheRatioHalvesToEven) {
  // At 400 px and ratio 50 the splitter sits at 200. MoveBy returns the new position, 200−150 =
  // 50, which is 12.5 % of 400; +100 gives 150, which is 37.5 %.
  SetWidth(M(), 400);
  M()->SetRatio(50);
  EXPECT_EQ(M()->Splitter()->MoveBy(-150), 50);
  EXPECT_EQ(M()->Ratio(), 12) << "12.5 to the even neighbour";
  EXPECT_EQ(M()->Splitter()->MoveBy(100), 150);
  EXPECT_EQ(M()->Ratio(), 38) << "37.5 to the even neighbour";
  // Only with both boxes shown: the full-width short panel of okShort is no ratio.
  M()->SetOperationKind(okShort);
  // Moved is emitted by hand, as a real move would emit it, while the short panel spans the full
  // width; the ratio is not recalculated from that.
  Q_EMIT M()->Splitter()->Moved();
  EXPECT_EQ(M()->Ratio(), 38);
  M()->SetOperationKind(okBoth);
  EXPECT_EQ(Width(M()->PanelKurz()), 150);
}

TEST_F(MultiWerteList, NamesAndLookOfTheParts) {
  // Each part is named from the control's name plus its own suffix.
  EXPECT_EQ(M()->PanelKurz()->objectName(), "MultiWL_PanelKurz");
  EXPECT_EQ(M()->PanelLang()->objectName(), "MultiWL_PanelLang");
  EXPECT_EQ(M()->Splitter()->objectName(), "MultiWL_Splitter");
  EXPECT_EQ(M()->CBoxKurz()->objectName(), "MultiWL_CBoxKurz");
  EXPECT_EQ(M()->CBoxLang()->objectName(), "MultiWL_CBoxLang");
  EXPECT_EQ(M()->BevelOuter(), bvNone);
  EXPECT_EQ(M()->Caption(), "");
  EXPECT_EQ(Width(M()->Splitter()), 4);
  EXPECT_TRUE(M()->Splitter()->Beveled());
  EXPECT_FALSE(M()->Splitter()->AutoSnap());
  EXPECT_EQ(Color(M()->Splitter()), clSilver);
  EXPECT_EQ(M()->Digits(), 2);
  M()->SetDigits(4);
  EXPECT_EQ(M()->Digits(), 4);
  for (TCheckedComboBox* box : {M()->CBoxKurz(), M()->CBoxLang()}) {
    // Both boxes show five spaces as their text while nothing is checked.
    EXPECT_EQ(box->DefaultLEERtext(), "     ");
    EXPECT_EQ(box->EditText(), "     ");
    EXPECT_TRUE(box->TextSorted());
  }
  M()->SetEnabled(false);
  EXPECT_FALSE(M()->isEnabled());
  EXPECT_FALSE(M()->CBoxKurz()->isEnabled());
  EXPECT_FALSE(M()->CBoxLang()->isEnabled());
  M()->SetEnabled(true);
  EXPECT_TRUE(M()->CBoxKurz()->isEnabled());
  EXPECT_TRUE(M()->CBoxLang()->isEnabled());

  // A control that is never shown has its geometry and its height all the same.
  TSelectMultiWerteListBox hidden(nullptr);
  EXPECT_EQ(Height(&hidden), 21);
  EXPECT_EQ(Height(hidden.CBoxLang()), 21);
}

// --- changes by the user ---

TEST_F(MultiWerteList, ChangeReachesTheHostOnlyFromTheOfferedBox) {
  // SetChecked in either box always updates the other side. OnChange reaches the host only when
  // the changed box is offered by the operation kind: under okLong a change in the short box is
  // silent. Row 1 of the short box is b, and row 2 of the long box is Gamma.
  const struct {
    TOperationKind kind;
    int kurzChanges;
    int langChanges;
  } cases[] = {{okLong, 0, 1}, {okShort, 1, 0}, {okBoth, 1, 1}};
  for (const auto& c : cases) {
    M()->SetOperationKind(c.kind);
    M()->SetSelecKurzTexts({});
    Host->Changes = 0;
    M()->CBoxKurz()->SetChecked(1, true);  // b
    EXPECT_EQ(Host->Changes, c.kurzChanges) << int(c.kind);
    EXPECT_THAT(M()->SelecLangTexts(), ElementsAre("Beta")) << int(c.kind);
    EXPECT_THAT(Checked(M()->CBoxLang()), ElementsAre("Beta")) << int(c.kind);
    Host->Changes = 0;
    M()->CBoxLang()->SetChecked(2, true);  // Gamma
    EXPECT_EQ(Host->Changes, c.langChanges) << int(c.kind);
    EXPECT_THAT(M()->SelecKurzTexts(), ElementsAre("b", "c")) << int(c.kind);
    EXPECT_THAT(Checked(M()->CBoxKurz()), ElementsAre("b", "c")) << int(c.kind);
  }
}

// ClickBox is real mouse input, and each click counts as one change. The short box's edit joins
// the checked texts with a comma and no space, as in 'a,c'. With nothing checked, a box shows its
// five-space empty text.
TEST_F(MultiWerteList, UserClicksInOneBoxCheckTheOther) {
  ClickBox(M()->CBoxLang(), 0);  // Alpha
  ClickBox(M()->CBoxLang(), 2);  // Gamma
  EXPECT_THAT(M()->SelecKurzTexts(), ElementsAre("a", "c"));
  EXPECT_THAT(Checked(M()->CBoxKurz()), ElementsAre("a", "c"));
  EXPECT_EQ(M()->CBoxKurz()->EditText(), "a,c");
  EXPECT_EQ(Host->Changes, 2);
  ClickBox(M()->CBoxKurz(), 0);  // a off
  EXPECT_THAT(M()->SelecLangTexts(), ElementsAre("Gamma"));
  EXPECT_EQ(M()->CBoxLang()->EditText(), "Gamma");
  ClickBox(M()->CBoxKurz(), 2);  // c off: nothing left
  EXPECT_THAT(M()->SelecLangTexts(), IsEmpty());
  EXPECT_EQ(M()->CBoxLang()->EditText(), "     ");
  EXPECT_EQ(Host->Changes, 4);
}

// DropDown(true) opens only the boxes that the operation kind shows, and DropDown(false) closes
// both.
TEST_F(MultiWerteList, DropDownByOperationKind) {
  const struct {
    TOperationKind kind;
    bool kurz;
    bool lang;
  } cases[] = {{okLong, false, true}, {okShort, true, false}, {okBoth, true, true}};
  for (const auto& c : cases) {
    M()->SetOperationKind(c.kind);
    M()->DropDown(true);
    EXPECT_EQ(M()->CBoxKurz()->IsDroppedDown(), c.kurz) << int(c.kind);
    EXPECT_EQ(M()->CBoxLang()->IsDroppedDown(), c.lang) << int(c.kind);
    M()->DropDown(false);
    EXPECT_FALSE(M()->CBoxKurz()->IsDroppedDown());
    EXPECT_FALSE(M()->CBoxLang()->IsDroppedDown());
  }
}

// Updates stay off until each BeginUpdate has its EndUpdate. The extra EndUpdate does not push the
// count below zero, since the next BeginUpdate turns updates off again.
TEST_F(MultiWerteList, UpdatesOfBothListsNest) {
  M()->BeginUpdate();
  M()->BeginUpdate();
  M()->EndUpdate();
  EXPECT_FALSE(M()->CBoxKurz()->ListBox()->updatesEnabled());
  EXPECT_FALSE(M()->CBoxLang()->ListBox()->updatesEnabled());
  M()->EndUpdate();
  EXPECT_TRUE(M()->CBoxKurz()->ListBox()->updatesEnabled());
  EXPECT_TRUE(M()->CBoxLang()->ListBox()->updatesEnabled());
  M()->EndUpdate();  // one too many changes nothing
  M()->BeginUpdate();
  EXPECT_FALSE(M()->CBoxLang()->ListBox()->updatesEnabled());
  M()->EndUpdate();
}

// --- settings ---

TEST_F(MultiWerteList, RatioKeptUnderTheFormKey) {
  // The ratio is stored under the form's key with the control's name plus 'Ratio' as the value
  // name, so 'MultiWL' gives 'MultiWLRatio'.
  const std::string formKey = FormKey(Host.get());
  // Whatever key is current, the form's own key holds the value.
  const std::string other = std::string(kAppKey) + "Anders\\";
  // Another key is made current so the test can show that storing and reading use the form's key
  // and leave the current key as it was.
  ASSERT_TRUE(SelfRegGlobal->SetCurrent(other, true));
  M()->SetRatio(40);
  M()->SetRegSplitterRatio();
  EXPECT_EQ(StoredInt(formKey, "MultiWLRatio"), 40);
  EXPECT_EQ(StoredInt(other, "MultiWLRatio"), std::nullopt);
  EXPECT_EQ(SelfRegGlobal->Get_Current(), other) << "the current key stays";

  M()->SetRatio(70);
  M()->GetRegSplitterRatio();
  EXPECT_EQ(M()->Ratio(), 40);
  EXPECT_EQ(SelfRegGlobal->Get_Current(), other);

  const struct {
    int32_t stored;
    int32_t read;
  } cases[] = {{5, 10}, {95, 90}, {55, 55}};
  // Stored values are clamped like written ones: 5 is read as 10 and 95 as 90.
  for (const auto& c : cases) {
    StoreInt(formKey, "MultiWLRatio", c.stored);
    M()->GetRegSplitterRatio();
    EXPECT_EQ(M()->Ratio(), c.read) << c.stored;
  }
  // A missing value keeps the ratio; one of another type too.
  SetName(M(), QStringLiteral("Neu"));
  M()->SetRatio(20);
  M()->GetRegSplitterRatio();
  EXPECT_EQ(M()->Ratio(), 20);
  // The value is stored as text, not as an integer, so it is ignored and the ratio stays 20.
  StoreText(formKey, "NeuRatio", "60");
  M()->GetRegSplitterRatio();
  EXPECT_EQ(M()->Ratio(), 20);
}

// --- bad value lists ---

TEST_F(MultiWerteList, BadValueListsGiveEntriesOfTheGoodLinesOnly) {
  // Empty lines and lines without '=' are skipped. The first '=' splits a line, so 'a=x=y' gives
  // the long text 'x=y', and '=' alone gives two empty texts. A NUL and a 100000-character text
  // stay whole.
  const std::string longText(100000, 'L');
  const struct {
    std::string wll;
    TTexts kurz;
    TTexts lang;
  } cases[] = {
      {"", {}, {}},
      {"\r\n\r\n", {}, {}},
      {"a=Alpha\r\n\r\nohne Gleich\r\nb=Beta\n", {"a", "b"}, {"Alpha", "Beta"}},
      {"=\r\n=Leer", {"", ""}, {"", "Leer"}},
      {"a=x=y", {"a"}, {"x=y"}},
      {"k=" + longText, {"k"}, {longText}},
      {std::string("n=mit\0nul", 9), {"n"}, {std::string("mit\0nul", 7)}},
  };
  for (const auto& c : cases) {
    M()->SetProperty(0, c.wll, "", "", okBoth);
    EXPECT_EQ(M()->CBoxKurz()->Items(), c.kurz) << c.wll.substr(0, 40);
    EXPECT_EQ(M()->CBoxLang()->Items(), c.lang) << c.wll.substr(0, 40);
    M()->SetSelecKurzTexts(M()->CBoxKurz()->Items());
    EXPECT_EQ(M()->SelecKurzTexts(), c.kurz);
    // Two very long texts: the selection keeps both, even though the box's edit cannot show them.
    M()->SetSelecLangTextsAsString(longText + ";" + longText, ";");
    EXPECT_EQ(M()->SelecLangTexts().size(), 2u);
  }
  // The long text checked: the box says that its text has no room, nothing else happens.
  EXPECT_THAT(TBoxCapture::Texts(), Contains("There is no room for Selected"));
}

// --- the picture ---

TEST_F(MultiWerteList, RenderedWithBothBoxesAndOneDropped) {
  // The dropped list is a separate window, so the picture paints the form and the list onto one
  // white image the size of their union.
  M()->SetProperty(0, "a=Alpha\r\nb=Beta\r\nc=Gamma\r\nd=Delta\r\ne=Epsilon", "", "", okBoth);
  SetWidth(M(), 260);
  M()->SetRatio(30);
  M()->SetSelecKurzTexts({"b", "d"});
  M()->CBoxLang()->ShowCheckList();
  QApplication::processEvents();
  TFormListBox* list = M()->CBoxLang()->DropDownForm();
  const QRect formArea = Host->frameGeometry();
  const QRect area = formArea.united(list->geometry());
  const qreal dpr = Host->devicePixelRatioF();
  // The image is sized in device pixels and given the same ratio, so the painter works in logical
  // coordinates.
  QImage shot(area.size() * dpr, QImage::Format_RGB32);
  shot.setDevicePixelRatio(dpr);
  shot.fill(Qt::white);
  {
    QPainter p(&shot);
    p.drawPixmap(Host->geometry().topLeft() - area.topLeft(), Host->grab());
    p.drawPixmap(list->geometry().topLeft() - area.topLeft(), list->grab());
  }
  // '_125' marks a picture taken with a device pixel ratio above 1.
  const std::string suffix = dpr > 1.0 ? "_125" : "";
  EXPECT_TRUE(shot.save(SandboxFile(("multiwl_dropped" + suffix + ".png").c_str())));
  // The boxes side by side, the list under the long box, as wide as it.
  const QRect kurz(M()->CBoxKurz()->mapToGlobal(QPoint(0, 0)), M()->CBoxKurz()->size());
  const QRect lang(M()->CBoxLang()->mapToGlobal(QPoint(0, 0)), M()->CBoxLang()->size());
  EXPECT_LT(kurz.right(), lang.left());
  EXPECT_EQ(list->geometry().left(), lang.left());
  // QRect::bottom is the last row inside the box, so the list starts on the row directly below the
  // long box.
  EXPECT_EQ(list->geometry().top(), lang.bottom() + 1);
  EXPECT_EQ(M()->CBoxKurz()->EditText(), "b,d");
  EXPECT_EQ(M()->CBoxLang()->EditText(), "Beta,Delta");
  M()->CBoxLang()->HideCheckList();
}

}  // namespace

#include "MultiWerteListTest.moc"
