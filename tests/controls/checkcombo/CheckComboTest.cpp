// The check-list combo box: the text list (add, remove, sort, quoting), checks by click and by
// code with their texts and counts, the placeholder, the bounds of GetChecked, the drop-down
// (lines, place, closing by Esc, by a click outside and on its own button), the item click, the
// context menu, and the program-wide hint painter.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ui/SysInfoUi.h"
#include "base/ui/VclActions.h"
#include "base/ui/rhZolmGraphicHintWindow.h"
#include "controls/checkcombo/CheckCombo.h"
#include "tests/base/ui/form/FormTestSupport.h"

namespace {

using ::testing::ElementsAre;
namespace cct = CheckComboText;

// --- the text list ---

TEST(CheckComboTextList, AddKeepsLinesUniqueAndBelowTheLimit) {
  // big leaves 12 characters below kMaxLength: a new line costs its text plus 2 for "\r\n", so
  // "1234567890" reaches exactly kMaxLength and is added, while "12345678901" would be one over
  // and gives arNoRoom with the list left as it was.
  const std::string big(cct::kMaxLength - 12, 'x');
  const struct {
    std::string l;
    std::string e;
    cct::TAddResult result;
    std::string after;
  } cases[] = {
      {"", "a", cct::arAdded, "a"},
      {"a", "a", cct::arPresent, "a"},
      {"a\r\nb", "b", cct::arPresent, "a\r\nb"},
      // Whole lines only: "ab" does not contain the line "b".
      {"ab", "b", cct::arAdded, "ab\r\nb"},
      {"a,b", "b", cct::arAdded, "a,b\r\nb"},
      {big, "12345678901", cct::arNoRoom, big},
      {big, "1234567890", cct::arAdded, big + "\r\n1234567890"},
  };
  for (const auto& c : cases) {
    std::string l = c.l;
    EXPECT_EQ(cct::Add(l, c.e), c.result) << c.l.size() << " + " << c.e;
    // EXPECT_TRUE keeps a failure from printing the long strings.
    EXPECT_TRUE(l == c.after) << c.l.size() << " + " << c.e;
  }
}

// Remove takes out only whole matching lines, with their separator: "ab\r\nc" minus "b" stays
// unchanged, "a\r\nab" minus "a" leaves "ab".
TEST(CheckComboTextList, RemoveCutsTheWholeLine) {
  const struct {
    std::string l;
    std::string e;
    bool changed;
    std::string after;
  } cases[] = {
      {"", "a", false, ""},
      {"a", "a", true, ""},
      {"a\r\nb\r\nc", "a", true, "b\r\nc"},
      {"a\r\nb\r\nc", "b", true, "a\r\nc"},
      {"a\r\nb\r\nc", "c", true, "a\r\nb"},
      {"ab\r\nb", "b", true, "ab"},
      {"ab\r\nc", "b", false, "ab\r\nc"},
      {"a\r\nab", "a", true, "ab"},
  };
  for (const auto& c : cases) {
    std::string l = c.l;
    EXPECT_EQ(cct::Remove(l, c.e), c.changed) << c.l << " - " << c.e;
    EXPECT_EQ(l, c.after) << c.l << " - " << c.e;
  }
}

TEST(CheckComboTextList, SortedIgnoresCaseAndDropsEmptyLines) {
  // Case is ignored in the order, a before B before c, and the empty line is dropped.
  EXPECT_EQ(cct::Sorted("c\r\nB\r\n\r\na"), "a\r\nB\r\nc");
  EXPECT_EQ(cct::Sorted(""), "");
}

TEST(CheckComboTextList, QuotingDoublesTheQuoteInsideEntries) {
  // The entries hold a comma, a single quote and a double quote. qsNone joins them unchanged, so
  // commas in entries become ambiguous. qsSingle doubles only the single quote and qsDouble only
  // the double quote.
  const std::string l = "a,b\r\nO'Neil\r\n5\" Disk";
  const struct {
    TCHBQuoteStyle style;
    std::string expected;
  } cases[] = {
      {qsNone, "a,b,O'Neil,5\" Disk"},
      {qsSingle, "'a,b','O''Neil','5\" Disk'"},
      {qsDouble, "\"a,b\",\"O'Neil\",\"5\"\" Disk\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cct::Quoted(l, c.style), c.expected) << int(c.style);
    EXPECT_EQ(cct::Quoted("", c.style), "") << int(c.style);
  }
}

// --- the control ---

class CheckCombo : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Host = std::make_unique<QWidget>();
    Host->setGeometry(100, 100, 300, 200);
    Combo = new TCheckedComboBox(Host.get());
    SetBounds(Combo, 10, 10, 150, Height(Combo));
    Host->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Host.reset();
    FormTest::TearDown();
  }

  void Items(const std::vector<std::string>& Items) { Combo->SetItems(Items); }
  TCheckListBox* List() const { return Combo->ListBox(); }
  // A user's click into the check box of Row (the list dropped down).
  void ClickBox(int Row) {
    if (!Combo->IsDroppedDown()) Combo->ShowCheckList();
    ASSERT_TRUE(Combo->IsDroppedDown());
    const QRect r = List()->visualItemRect(List()->item(Row));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 5, r.center().y()));
  }
  // EditText is the text the edit shows, with entries joined by commas.
  std::string Edit() const { return Combo->EditText(); }

  std::unique_ptr<QWidget> Host;
  TCheckedComboBox* Combo = nullptr;
};

TEST_F(CheckCombo, ChecksShowTheSortedTextAndCount) {
  int changes = 0;
  Combo->OnChange = [&](QObject* Sender) {
    EXPECT_EQ(Sender, Combo);
    ++changes;
  };
  Items({"b", "a", "c"});
  EXPECT_EQ(changes, 0) << "replacing the entries fires no change";
  // Index 2 is "c"; the click then checks index 1, "a". The sorted text is "a,c", and each of the
  // two changes fires OnChange once.
  Combo->SetChecked(2, true);
  ClickBox(1);
  EXPECT_EQ(Edit(), "a,c");
  EXPECT_EQ(Combo->Text(), "a\r\nc");
  EXPECT_EQ(Combo->CheckedCount(), 2);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Combo->GetCheckedList(), "a\r\nc");

  // Unsorted, the entries appear in the order they were checked: "c" first, then "a".
  Combo->SetTextSorted(false);
  Items({"b", "a", "c"});
  Combo->SetChecked(2, true);
  Combo->SetChecked(1, true);
  EXPECT_EQ(Edit(), "c,a");
  // A request for the state the box has changes nothing.
  Combo->SetChecked(1, true);
  EXPECT_EQ(Combo->CheckedCount(), 2);
  Combo->SetChecked(0, false);
  EXPECT_EQ(Combo->CheckedCount(), 2);
}

TEST_F(CheckCombo, CheckAllNoneAndInverse) {
  Items({"a", "b", "c"});
  Combo->SetCheckedAll();
  EXPECT_EQ(Edit(), "a,b,c");
  EXPECT_EQ(Combo->CheckedCount(), 3);
  ClickBox(1);
  EXPECT_FALSE(Combo->IsChecked(1));
  EXPECT_EQ(Edit(), "a,c");
  EXPECT_EQ(Combo->CheckedCount(), 2);

  Combo->SetUnCheckedAll();
  EXPECT_EQ(Edit(), "");
  EXPECT_EQ(Combo->CheckedCount(), 0);
  Combo->SetChecked(1, true);
  // With only "b" checked, inverting checks "a" and "c" and unchecks "b".
  Combo->SetCheckedContrary();
  EXPECT_EQ(Edit(), "a,c");
  EXPECT_EQ(Combo->CheckedCount(), 2);
  EXPECT_TRUE(Combo->IsChecked(0));
  EXPECT_FALSE(Combo->IsChecked(1));

  // The same through the list's context menu, with its captions.
  EXPECT_EQ(Combo->SelectAllItem()->text(), QString::fromUtf8("&alle auswählen"));
  EXPECT_EQ(Combo->DeSelectAllItem()->text(), QString::fromUtf8("&alle abwählen"));
  EXPECT_EQ(Combo->SelectContraryItem()->text(), QString::fromUtf8("Auswahl &umkehren"));
  Combo->DeSelectAllItem()->trigger();
  EXPECT_EQ(Combo->CheckedCount(), 0);
  Combo->SelectContraryItem()->trigger();
  EXPECT_EQ(Combo->CheckedCount(), 3);
  Combo->DeSelectAllItem()->trigger();
  Combo->SelectAllItem()->trigger();
  EXPECT_EQ(Edit(), "a,b,c");
}

TEST_F(CheckCombo, GetTextQuotesEveryEntry) {
  Items({"O'Neil", "a,b", "x"});
  // With no entry checked GetText is empty in every style.
  EXPECT_EQ(Combo->GetText(), "");
  Combo->SetChecked(0, true);
  Combo->SetChecked(1, true);
  const struct {
    TCHBQuoteStyle style;
    std::string expected;
  } cases[] = {
      {qsNone, "a,b,O'Neil"},
      {qsSingle, "'a,b','O''Neil'"},
      {qsDouble, "\"a,b\",\"O'Neil\""},
  };
  for (const auto& c : cases) {
    Combo->SetQuoteStyle(c.style);
    // GetText quotes in the sorted order, and "a,b" comes before "O'Neil" because case is ignored.
    EXPECT_EQ(Combo->GetText(), c.expected) << int(c.style);
  }
}

TEST_F(CheckCombo, ThePlaceholderIsKnownByItsFlag) {
  // With the flag set and nothing checked, the edit shows the placeholder, here "a; b; " for these
  // entries, and it goes as soon as one entry is checked.
  Combo->SetbShowDefLeerText(true);
  Items({"a", "b"});
  EXPECT_EQ(Edit(), "a; b; ");
  EXPECT_TRUE(Combo->ShowsLeerText());
  Combo->SetChecked(0, true);
  EXPECT_EQ(Edit(), "a");
  Combo->SetChecked(0, false);
  EXPECT_EQ(Edit(), "a; b; ");

  // An entry that begins like the placeholder is an entry all the same.
  Combo->SetDefaultLEERtext("a");
  Items({"ab", "a"});
  EXPECT_EQ(Edit(), "a");
  Combo->SetChecked(0, true);
  EXPECT_FALSE(Combo->ShowsLeerText());
  ClickBox(1);
  EXPECT_EQ(Edit(), "a,ab");
  EXPECT_EQ(Combo->CheckedCount(), 2);

  // Switched off: the placeholder goes.
  Combo->SetUnCheckedAll();
  EXPECT_EQ(Edit(), "a");
  Combo->SetbShowDefLeerText(false);
  EXPECT_EQ(Edit(), "");
  EXPECT_FALSE(Combo->ShowsLeerText());
}

TEST_F(CheckCombo, ARefusedEntryLeavesBoxTextAndCount) {
  // big plus "\r\n" plus the 11 characters of "long entry!" is one over kMaxLength, so the click
  // is refused, a box is shown and the check is taken back.
  const std::string big(cct::kMaxLength - 12, 'x');
  Items({big, "long entry!", "other entry"});
  Combo->SetChecked(0, true);
  ASSERT_EQ(Combo->CheckedCount(), 1);
  TBoxCapture::Shown().clear();
  ClickBox(1);
  EXPECT_THAT(TBoxCapture::Texts(), ElementsAre("There is no room for Selected"));
  EXPECT_FALSE(Combo->IsChecked(1));
  EXPECT_EQ(Combo->CheckedCount(), 1);
  EXPECT_TRUE(Combo->Text() == big);
  // "other entry" is 11 long too, so SetChecked is refused the same way and shows a second box.
  Combo->SetChecked(2, true);
  EXPECT_FALSE(Combo->IsChecked(2));
  EXPECT_EQ(Combo->CheckedCount(), 1);
  EXPECT_EQ(TBoxCapture::Shown().size(), 2u);
}

TEST_F(CheckCombo, GetCheckedIsFalseOutsideTheList) {
  Items({"a", "b"});
  Combo->SetCheckedAll();
  // GetChecked answers false for any index outside the list, INT32_MIN included, while IsChecked
  // throws std::out_of_range.
  for (int index : {-1, 2, 100, INT32_MIN})
    EXPECT_FALSE(Combo->GetChecked(index)) << index;
  EXPECT_TRUE(Combo->GetChecked(1));
  EXPECT_THROW(Combo->IsChecked(-1), std::out_of_range);
  EXPECT_THROW(Combo->IsChecked(2), std::out_of_range);
  // Setting outside the list does nothing.
  Combo->SetChecked(5, false);
  Combo->SetChecked(-1, false);
  EXPECT_EQ(Combo->CheckedCount(), 2);
}

TEST_F(CheckCombo, EntriesDifferingInCase) {
  Items({"Abc", "abc"});
  Combo->SetChecked(0, true);
  Combo->SetChecked(1, true);
  EXPECT_EQ(Combo->Text(), "Abc\r\nabc");
  EXPECT_EQ(Combo->CheckedCount(), 2);
  // The lines match ignoring case and each checks only the first entry equal to it: "abc" and
  // "ABC" both land on "Abc", the entry "abc" stays unchecked and "none" matches nothing.
  Combo->SetCheckedList("abc\r\nABC\r\nnone");
  EXPECT_TRUE(Combo->IsChecked(0));
  EXPECT_FALSE(Combo->IsChecked(1));
  EXPECT_EQ(Combo->CheckedCount(), 1);
  EXPECT_EQ(Combo->GetCheckedList(), "Abc");
}

TEST_F(CheckCombo, ReplacingTheEntriesClearsEveryCheck) {
  Items({"a", "b"});
  Combo->SetCheckedAll();
  int changes = 0;
  Combo->OnChange = [&](QObject*) { ++changes; };
  // New entries drop every check without firing OnChange.
  Items({"x", "y", "z"});
  EXPECT_EQ(Combo->CheckedCount(), 0);
  EXPECT_EQ(Edit(), "");
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Combo->IsChecked(i));
  EXPECT_EQ(changes, 0);
  Combo->SetSorted(true);
  // After SetSorted, AddItem puts the new entry in its sorted place.
  Combo->AddItem("b");
  EXPECT_THAT(Combo->Items(), ElementsAre("b", "x", "y", "z"));
}

TEST_F(CheckCombo, DropDownLinesFollowEntriesAndColumns) {
  const struct {
    int entries;
    int columns;
    int lines;
  } cases[] = {{70, 1, 50}, {9, 2, 5}, {3, 1, 3}, {1, 1, 1}, {9, 3, 4}};
  for (const auto& c : cases) {
    std::vector<std::string> items;
    for (int i = 0; i < c.entries; ++i)
      items.push_back("e" + std::to_string(i));
    Items(items);
    Combo->SetColumns(c.columns);
    Combo->ShowCheckList();
    EXPECT_EQ(Combo->DropDownLines(), c.lines) << c.entries << "/" << c.columns;
    // The drop-down form is the item height times the lines plus 2 high.
    EXPECT_EQ(Height(Combo->DropDownForm()), List()->ItemHeight() * c.lines + 2);
    Combo->HideCheckList();
  }
}

TEST_F(CheckCombo, TheListDropsBelowOrAboveAndCloses) {
  Items({"a", "b", "c"});
  int closeUps = 0;
  Combo->OnCloseUp = [&](QObject*) { ++closeUps; };
  Combo->Button()->click();
  ASSERT_TRUE(Combo->IsDroppedDown());
  const QPoint corner = Combo->mapToGlobal(QPoint(0, Combo->height()));
  TFormListBox* form = Combo->DropDownForm();
  // Dropped below, the list starts at the combo's bottom-left corner on screen and is as wide as
  // the combo.
  EXPECT_EQ(form->geometry().topLeft(), corner);
  EXPECT_EQ(form->width(), Combo->width());
  // Esc in the list closes it, after the combo's key event with the list as sender.
  QObject* keySender = nullptr;
  // OnKeyDown gets the key pressed in the list with the list as sender, before the list closes on
  // Escape.
  Combo->OnKeyDown = [&](QObject* Sender, uint16_t&, Qt::KeyboardModifiers) { keySender = Sender; };
  QTest::keyClick(List(), Qt::Key_Escape);
  EXPECT_FALSE(Combo->IsDroppedDown());
  EXPECT_EQ(keySender, List());
  EXPECT_EQ(closeUps, 1);

  // Near the bottom of the screen it opens above the control.
  const QRect screen = Combo->screen()->geometry();
  // Moved to 60 pixels above the screen's bottom, the list opens above, its bottom row just above
  // the combo's top.
  Host->move(100, screen.bottom() - 60);
  QApplication::processEvents();
  Combo->ShowCheckList();
  ASSERT_TRUE(Combo->IsDroppedDown());
  EXPECT_EQ(form->geometry().bottom() + 1, Combo->mapToGlobal(QPoint(0, 0)).y());
  // A click elsewhere closes it (Qt closes the pop-up).
  QCursor::setPos(Host->mapToGlobal(QPoint(250, 5)));
  form->close();
  EXPECT_FALSE(Combo->IsDroppedDown());
  EXPECT_EQ(closeUps, 2);
}

// Every hiding closes up, also of a list that was not dropped down.
TEST_F(CheckCombo, EveryHideFiresTheCloseUp) {
  Items({"a", "b"});
  int closeUps = 0;
  Combo->OnCloseUp = [&](QObject* Sender) {
    EXPECT_EQ(Sender, Combo);
    ++closeUps;
  };
  ASSERT_FALSE(Combo->IsDroppedDown());
  // Hiding fires OnCloseUp with the combo as sender even when the list was not dropped, and
  // DropDown(false) does the same.
  Combo->HideCheckList();
  EXPECT_EQ(closeUps, 1);
  Combo->DropDown(false);
  EXPECT_EQ(closeUps, 2);
  Combo->DropDown(true);
  ASSERT_TRUE(Combo->IsDroppedDown());
  Combo->DropDown(false);
  EXPECT_FALSE(Combo->IsDroppedDown());
  EXPECT_EQ(closeUps, 3);
}

TEST_F(CheckCombo, AClickOnTheButtonWhileOpenOnlyCloses) {
  Items({"a", "b"});
  Combo->Button()->click();
  ASSERT_TRUE(Combo->IsDroppedDown());
  // The press on the button closes the pop-up, then the click reaches the button.
  QCursor::setPos(Combo->Button()->mapToGlobal(Combo->Button()->rect().center()));
  Combo->DropDownForm()->close();
  Combo->Button()->click();
  EXPECT_FALSE(Combo->IsDroppedDown());
  Combo->Button()->click();
  EXPECT_TRUE(Combo->IsDroppedDown());
  // Closed with the mouse elsewhere, the next click opens again.
  QCursor::setPos(Host->mapToGlobal(QPoint(250, 150)));
  Combo->HideCheckList();
  Combo->Button()->click();
  EXPECT_TRUE(Combo->IsDroppedDown());
}

TEST_F(CheckCombo, AClickOnAnEntryTextReportsItAndCloses) {
  Items({"a", "b"});
  std::vector<std::string> clicked;
  Combo->OnItemClick = [&](const std::string& s) { clicked.push_back(s); };
  ClickBox(0);  // in the box: a check, no item click
  EXPECT_TRUE(clicked.empty());
  EXPECT_TRUE(Combo->IsDroppedDown());
  const QRect r = List()->visualItemRect(List()->item(1));
  // A click 40 pixels into the row hits the text: OnItemClick gets "b", the list closes and "b"
  // stays unchecked.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
  EXPECT_THAT(clicked, ElementsAre("b"));
  EXPECT_FALSE(Combo->IsDroppedDown());
  EXPECT_FALSE(Combo->IsChecked(1));
}

TEST_F(CheckCombo, TheHintPainterGetsTheEntryUnderTheMouse) {
  Items({"a", "b", "c"});
  Combo->ShowCheckList();
  const QRect r = List()->visualItemRect(List()->item(2));
  // The cursor is put on row 2, so the painter is given "c".
  QCursor::setPos(List()->viewport()->mapToGlobal(r.center()));
  std::string sHint;
  // Without a painter the list's own hint shows.
  EXPECT_FALSE(Combo->DropDownForm()->PaintHint(nullptr, sHint));

  std::vector<std::pair<TZolmGraphicHintWindow*, std::string>> calls;
  Combo->SetOnPaintHint(
      [&](TZolmGraphicHintWindow* w, const std::string& s) { calls.emplace_back(w, s); });
  TZolmGraphicHintWindow window;
  // With a painter PaintHint answers true and passes on the hint window pointer as given, nullptr
  // included.
  EXPECT_TRUE(Combo->DropDownForm()->PaintHint(nullptr, sHint));
  EXPECT_TRUE(Combo->DropDownForm()->PaintHint(&window, sHint));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0],
            std::make_pair(static_cast<TZolmGraphicHintWindow*>(nullptr), std::string("c")));
  EXPECT_EQ(calls[1], std::make_pair(&window, std::string("c")));

  // One painter for all combos; it goes with the combo it was set through.
  auto* other = new TCheckedComboBox(Host.get());
  EXPECT_TRUE(static_cast<bool>(TCheckedComboBox::OnPaintHint()));
  other->SetOnPaintHint([](TZolmGraphicHintWindow*, const std::string&) {});
  delete other;
  EXPECT_FALSE(static_cast<bool>(TCheckedComboBox::OnPaintHint()));
  EXPECT_FALSE(Combo->DropDownForm()->PaintHint(nullptr, sHint));
}

// The list sits in a function-local static because RecordRefresh captures nothing and can reach no
// test variable otherwise.
std::vector<QWidget*>& Refreshed() {
  static std::vector<QWidget*> refreshed;
  return refreshed;
}

void RecordRefresh(QWidget* Control, const QPoint&) {
  Refreshed().push_back(Control);
}

TEST_F(CheckCombo, AMouseMoveShowsTheHintAgainAfterAPause) {
  Items({"a", "b", "c"});
  Combo->ShowCheckList();
  // The old hook is kept to put it back at 966, so later tests see the normal refresh.
  const TRefreshHintHook old = SetRefreshHintHook(&RecordRefresh);
  Refreshed().clear();
  const QRect r = List()->visualItemRect(List()->item(1));
  SetShowHint(Combo, true);
  QTest::mouseMove(List()->viewport(), r.center());
  // After the pause the refresh reaches the list; the wait gives up after 2000 ms.
  EXPECT_TRUE(QTest::qWaitFor([] { return !Refreshed().empty(); }, 2000));
  EXPECT_THAT(Refreshed(), ElementsAre(List()));
  // Without ShowHint nothing is shown again.
  SetShowHint(Combo, false);
  Refreshed().clear();
  QTest::mouseMove(List()->viewport(), r.center() + QPoint(3, 0));
  QTest::qWait(200);
  EXPECT_TRUE(Refreshed().empty());
  SetRefreshHintHook(old);

  // The hint machinery reaches the painter with the entry under the mouse.
  InstallGraphicHintWindow();
  std::vector<std::string> items;
  Combo->SetOnPaintHint([&](TZolmGraphicHintWindow*, const std::string& s) { items.push_back(s); });
  const QPoint at = List()->viewport()->mapToGlobal(r.center());
  QCursor::setPos(at);
  SetShowHint(Combo, true);
  SetShowHint(List(), true);
  EXPECT_TRUE(ShowControlHint(List()->viewport(), at));
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front(), "b");
  CancelHint();
}

TEST_F(CheckCombo, FolderGlyphsInPlaceOfTheBoxes) {
  Items({"a", "b"});
  // With the checks hidden a folder glyph is drawn where the box would be; the pixel tested is
  // yellowish, red above 200 and blue below 180.
  Combo->Set_bHideChecks(true);
  Combo->ShowCheckList();
  const QImage shot = List()->viewport()->grab().toImage();
  const QRect r = List()->visualItemRect(List()->item(0));
  // The folder's yellow where the box would be.
  EXPECT_GT(PixelAt(shot, r.left() + 8, r.top() + 10).red(), 200);
  EXPECT_LT(PixelAt(shot, r.left() + 8, r.top() + 10).blue(), 180);
}

// The combo with its list dropped, as the screen shows them, in a PNG of the sandbox.
TEST_F(CheckCombo, RenderedWithTheListDropped) {
  Items({"Alpha", "Beta, Gamma", "Delta's", "Epsilon"});
  Combo->SetChecked(1, true);
  Combo->SetChecked(2, true);
  Combo->ShowCheckList();
  QApplication::processEvents();
  TFormListBox* form = Combo->DropDownForm();
  // Both windows put together where the screen shows them.
  const QRect comboArea(Combo->mapToGlobal(QPoint(0, 0)), Combo->size());
  const QRect area = comboArea.united(form->geometry());
  const qreal dpr = Combo->devicePixelRatioF();
  QImage shot((area.size() * dpr), QImage::Format_RGB32);
  shot.setDevicePixelRatio(dpr);
  shot.fill(Qt::white);
  {
    QPainter p(&shot);
    p.drawPixmap(comboArea.topLeft() - area.topLeft(), Combo->grab());
    p.drawPixmap(form->geometry().topLeft() - area.topLeft(), form->grab());
  }
  EXPECT_TRUE(shot.save(SandboxFile("checkcombo_dropped.png")));
  // The edit and the list's frame.
  EXPECT_EQ(Edit(), "Beta, Gamma,Delta's");
  EXPECT_LE(Combo->Button()->geometry().right(), Combo->width() - 1);
  // The edit fills the combo's whole height, and the button stays inside the combo's right edge.
  EXPECT_EQ(Combo->Edit()->height(), Combo->height());
}

}  // namespace
