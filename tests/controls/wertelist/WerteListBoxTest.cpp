// The value list box on a host form: writing short and long texts (items selected, other texts
// shown with a change event), numbers in and out, the allowed values, sorting, the settings it
// keeps, when the list counts as filled (and that nothing is loaded then), items that survive a
// new window, typing, read-only, and a picture of it dropped down.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "controls/wertelist/WerteListBox.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/controls/support/HostModel.h"
#include "tests/support/CaptureSink.h"

// A host's form with one value list box for the construction type.
class TWlHostForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Puts the form at fixed bounds with one box on Panel. Its change handler checks the sender and
  // records the box's text at that moment, so tests compare Changes against the texts expected for
  // each step.
  explicit TWlHostForm(QWidget* Main) : TZolm_Allgemein(Main) {
    SetBounds(this, 40, 40, 260, 160);
    Box = new TWerteListBox(Panel);
    Box->setObjectName(QStringLiteral("WLBauart"));
    SetBounds(Box, 20, 20, 200, 21);
    // The lambda reads the member Box when it fires, and Box is already assigned by then.
    Box->OnChange = [this](QObject* Sender) {
      EXPECT_EQ(Sender, Box);
      Changes.push_back(Box->Text());
    };
  }
  TWerteListBox* Box = nullptr;
  // Texts recorded by OnChange in the order they fired; tests clear it before the step they check.
  std::vector<std::string> Changes;
};

namespace {

using TTexts = std::vector<std::string>;

class WerteListBox : public FormTest {
 protected:
  // German format settings are installed before the form exists, so the box reads and writes
  // numbers with a decimal comma ("2,5" is 2.5). Reports are cleared so CapturedTexts holds only
  // this test's reports.
  void SetUp() override {
    FormTest::SetUp();
    SetFormatSettingsProvider(&GermanFormatSettings);
    ClearCapturedReports();
    Form.reset(CreateForm<TWlHostForm>(nullptr));
  }
  // The form goes first, while the format provider it was built with is still installed.
  void TearDown() override {
    Form.reset();
    SetFormatSettingsProvider(nullptr);
    FormTest::TearDown();
  }
  TWerteListBox* Box() { return Form->Box; }
  // Clearing first leaves only the given items; AddItem honours the Sorted setting.
  void Fill(const TTexts& Items) {
    Box()->clear();
    for (const std::string& item : Items)
      Box()->AddItem(item);
  }
  // Item texts in display order, so sorting and removal can be compared as vectors.
  TTexts Items() {
    TTexts out;
    for (int i = 0; i < Box()->count(); ++i)
      out.push_back(Box()->itemText(i).toStdString());
    return out;
  }

  // Supplies the attribute descriptors passed to SetProperty.
  THostModel Host;
  TFormPtr<TWlHostForm> Form;
};

// Each case writes Before, clears Changes, then writes Written. Index -1 means the shown text is
// not an item. "B" on items a, b selects "b" at index 1 and records nothing, so the match ignores
// case and takes the item's spelling. A text that is no item is shown and recorded, except when it
// equals what is already shown ("c" to "c").
TEST_F(WerteListBox, WritingAShortOrLongText) {
  const struct {
    const char* Before;  // written first, no change expected from the test's view
    const char* Written;
    bool Long;
    const char* Shown;
    int Index;
    TTexts Changes;
  } cases[] = {
      {"a", "c", false, "c", -1, {"c"}}, {"a", "b", false, "b", 1, {}},
      {"a", "B", false, "b", 1, {}},     {"c", "c", false, "c", -1, {}},
      {"a", "", false, "", -1, {""}},    {"a", "c", true, "c", -1, {"c"}},
      {"c", "a", true, "a", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Before) + " -> " + c.Written + (c.Long ? " long" : " short"));
    // Items are refilled each round because an earlier case may have moved the selection.
    Fill({"a", "b"});
    Box()->SetKurzText(c.Before);
    Form->Changes.clear();
    if (c.Long)
      Box()->SetLangText(c.Written);
    else
      Box()->SetKurzText(c.Written);
    EXPECT_EQ(Box()->Text(), c.Shown);
    EXPECT_EQ(Box()->currentIndex(), c.Index);
    EXPECT_EQ(Form->Changes, c.Changes);
    EXPECT_EQ(Box()->GetKurzText(), c.Shown);
    // Both read-outs must agree with the shown text for every case.
    EXPECT_EQ(Box()->GetLangText(true), Box()->GetKurzText(false));
  }
}

// Reads: "2,5" gives integer 2 and float 2.5. Text that is no number, and empty text, give 0.
// Spaces around " -7 " are accepted.
TEST_F(WerteListBox, NumbersInAndOut) {
  const struct {
    const char* Text;
    int32_t AsInteger;
    double AsFloat;
  } reads[] = {
      {"12", 12, 12.0}, {"2,5", 2, 2.5}, {"abc", 0, 0.0}, {"", 0, 0.0}, {" -7 ", -7, -7.0},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.Text);
    Box()->SetKurzText(r.Text);
    EXPECT_EQ(Box()->GetAsInteger(), r.AsInteger);
    EXPECT_DOUBLE_EQ(Box()->GetAsFloat(), r.AsFloat);
  }
  const struct {
    double Value;
    int32_t Digits;
    const char* Shown;
  } floats[] = {{2.567, 2, "2,57"}, {2.567, 0, "3"}, {-1.5, 3, "-1,500"}, {1234.5, 1, "1234,5"}};
  for (const auto& f : floats) {
    SCOPED_TRACE(f.Shown);
    Box()->SetDigits(f.Digits);
    Box()->SetAsFloat(f.Value);
    EXPECT_EQ(Box()->Text(), f.Shown);
  }
  // Digits keeps the last value set (1 from the last case). A fresh box starts at 2. SetAsInteger
  // shows no decimals.
  EXPECT_EQ(Box()->Digits(), 1);
  Box()->SetAsInteger(-42);
  EXPECT_EQ(Box()->Text(), "-42");
  EXPECT_EQ(TWerteListBox().Digits(), 2);
}

// Allowed texts are split at LF or CR LF, and items not named are removed. Sorted boxes keep
// sorted order. Unsorted ones follow the order of Allowed ("c\na" gives c, a). An empty list keeps
// everything. Matching ignores case ("rohr" keeps "Rohr"). No match leaves no items.
TEST_F(WerteListBox, OnlyAllowedValues) {
  const struct {
    bool Sorted;
    TTexts Items;
    const char* Allowed;
    TTexts Result;
  } cases[] = {
      {true, {"a", "b"}, "b\r\nx", {"b"}},
      {true, {"a", "b", "c"}, "c\na", {"a", "c"}},
      {false, {"a", "b", "c"}, "c\na", {"c", "a"}},
      {false, {"a", "b"}, "", {"a", "b"}},
      {false, {}, "a", {}},
      {false, {"a", "b"}, "x\ny", {}},
      {false, {"Rohr", "Schacht"}, "rohr", {"Rohr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Allowed);
    Box()->SetSorted(c.Sorted);
    Fill(c.Items);
    Box()->SetOnlyAllowedValues(c.Allowed, false);
    EXPECT_EQ(Items(), c.Result);
  }
  // No case, not even an empty box or one with no match, produces a report.
  EXPECT_THAT(CapturedTexts(), testing::IsEmpty());
}

// Sorted is on by default and ignores case ("steinzeug" follows "PVC"). GetIndexOf also ignores
// case and gives -1 for an absent text.
TEST_F(WerteListBox, SortedAddsAndIndexLookUp) {
  EXPECT_TRUE(Box()->Sorted());
  Fill({"Beton", "Asbestzement", "steinzeug", "PVC"});
  EXPECT_EQ(Items(), (TTexts{"Asbestzement", "Beton", "PVC", "steinzeug"}));
  EXPECT_EQ(Box()->GetIndexOf("pvc"), 2);
  EXPECT_EQ(Box()->GetIndexOf("Guss"), -1);
  // Inserting at an index keeps that place, as the classic control does.
  Box()->insertItem(0, QStringLiteral("<kein Wert>"));
  EXPECT_EQ(Box()->GetIndexOf("<kein Wert>"), 0);
  // With sorting off, items stay in the order added.
  Box()->SetSorted(false);
  Fill({"Beton", "Asbestzement"});
  EXPECT_EQ(Items(), (TTexts{"Beton", "Asbestzement"}));
}

// Longtext follows the attribute: "Bauart (Langtext)" gives true, "Bauart" gives false. The
// value-list name "Bauarten" comes from the host's attribute. ParentForm is found through the
// panel to the host form.
TEST_F(WerteListBox, KeepsTheSettingsItIsGiven) {
  TProps longText = Host.Attr("Bauart (Langtext)");
  Box()->SetProperty(THostModel::kModel, longText, false, "Beton", "A=B");
  EXPECT_EQ(Box()->hModel(), THostModel::kModel);
  EXPECT_EQ(Box()->Property().sAttrName.str(), "Bauart (Langtext)");
  EXPECT_EQ(Box()->Property().sWLL.str(), "Bauarten");
  EXPECT_TRUE(Box()->Longtext());
  EXPECT_EQ(Box()->ValNotAllowed(), "Beton");
  EXPECT_EQ(Box()->Filter(), "A=B");
  EXPECT_EQ(Box()->ParentForm(), Form.get());

  Box()->SetProperty(1, Host.Attr("Bauart"), true, "", "");
  EXPECT_FALSE(Box()->Longtext());
  EXPECT_TRUE(Box()->bSetValue());

  // The value-list name is cut to what a descriptor holds; the value flag stays as it was.
  Box()->SetPropertyValue(2, std::string(300, 'W'), true, false, "x", "f");
  // 300 characters are cut to 255.
  EXPECT_EQ(Box()->Property().sWLL.str(), std::string(255, 'W'));
  // SetPropertyValue leaves the attribute name alone but takes Longtext from its own argument.
  EXPECT_EQ(Box()->Property().sAttrName.str(), "Bauart");
  EXPECT_TRUE(Box()->Longtext());
  EXPECT_TRUE(Box()->bSetValue());
  EXPECT_EQ(Box()->hModel(), 2u);
  EXPECT_EQ(Box()->ValNotAllowed(), "x");
  EXPECT_EQ(Box()->Filter(), "f");
}

// The list counts as filled once a value is given or the style is csDropDownList, by either
// setting call. A plain drop-down with no value does not count.
TEST_F(WerteListBox, WhenTheListCountsAsFilledNothingIsLoaded) {
  const struct {
    const char* Step;
    TWerteListBox::TComboBoxStyle Style;
    bool SetValue;
    bool ViaValueCall;
    bool FilledBySetting;
  } cases[] = {
      {"value given", TWerteListBox::csDropDown, true, false, true},
      {"drop-down list", TWerteListBox::csDropDownList, false, false, true},
      {"plain", TWerteListBox::csDropDown, false, false, false},
      {"value call, value given", TWerteListBox::csDropDown, true, true, true},
      {"value call, plain", TWerteListBox::csDropDown, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step);
    Form.reset(CreateForm<TWlHostForm>(nullptr));
    Box()->SetStyle(c.Style);
    EXPECT_FALSE(Box()->ItemsSet());
    if (c.ViaValueCall)
      Box()->SetPropertyValue(1, "Bauarten", false, c.SetValue, "", "");
    else
      Box()->SetProperty(1, Host.Attr("Bauart"), c.SetValue, "", "");
    EXPECT_EQ(Box()->ItemsSet(), c.FilledBySetting);
  }
  // A drop-down without a given value, and the first key, mark it filled; neither adds an item.
  Form.reset(CreateForm<TWlHostForm>(nullptr));
  // The form must be shown and active for the popup and the key clicks to reach the box.
  ShowActive(Form.get());
  Box()->SetProperty(1, Host.Attr("Bauart"), false, "", "");
  Box()->showPopup();
  EXPECT_TRUE(Box()->ItemsSet());
  EXPECT_EQ(Box()->count(), 0);
  Box()->hidePopup();

  Form.reset(CreateForm<TWlHostForm>(nullptr));
  ShowActive(Form.get());
  Box()->setFocus();
  // Each key fires OnChange, giving one recorded text per character.
  QTest::keyClicks(Box(), QStringLiteral("Ton"));
  EXPECT_TRUE(Box()->ItemsSet());
  EXPECT_EQ(Box()->count(), 0);
  EXPECT_EQ(Box()->Text(), "Ton");
  // The user's typing is a change.
  EXPECT_EQ(Form->Changes, (TTexts{"T", "To", "Ton"}));
}

// Hiding and showing, and moving the box to another top-level widget, keep its items and text.
TEST_F(WerteListBox, ItemsAndTextSurviveANewWindow) {
  Fill({"Beton", "PVC"});
  Box()->SetKurzText("PVC");
  Form->show();
  QApplication::processEvents();
  Form->hide();
  Form->show();
  QWidget other;
  Box()->setParent(&other);
  other.show();
  QApplication::processEvents();
  EXPECT_EQ(Items(), (TTexts{"Beton", "PVC"}));
  EXPECT_EQ(Box()->Text(), "PVC");
  // The box is moved back before `other` leaves scope; otherwise Qt would delete it with `other`
  // while Form still points to it.
  Box()->setParent(Form->Panel);
  Box()->show();
  QApplication::processEvents();
  EXPECT_EQ(Items(), (TTexts{"Beton", "PVC"}));
  EXPECT_EQ(Box()->ParentForm(), Form.get());
}

// SetReadOnly(true) disables the box and sets the dynamic "ReadOnly" property. setEnabled(true)
// clears ReadOnly again, so both describe one state.
TEST_F(WerteListBox, ReadOnlyIsTheOppositeOfEnabled) {
  Box()->SetReadOnly(true);
  EXPECT_FALSE(Box()->isEnabled());
  EXPECT_TRUE(Box()->ReadOnly());
  EXPECT_TRUE(Box()->property("ReadOnly").toBool());
  Box()->setEnabled(true);
  EXPECT_FALSE(Box()->ReadOnly());
  // The base form makes a control read-only through that property.
  Form->SetControlReadOnly(Box(), true);
  EXPECT_FALSE(Box()->isEnabled());
}

TEST_F(WerteListBox, RenderedDroppedDown) {
  Fill({"Beton", "Mauerwerk", "PVC", "Steinzeug"});
  Box()->SetKurzText("PVC");
  ShowActive(Form.get());
  QApplication::processEvents();
  Box()->showPopup();
  QApplication::processEvents();
  // The popup's top-level window, whose geometry is in screen coordinates like the form's.
  QWidget* popup = Box()->view()->window();
  ASSERT_TRUE(popup->isVisible());
  // The form with the open list drawn where it stands on the screen.
  const QRect area = Form->geometry().united(popup->geometry());
  // The image is sized in device pixels to match grab(). At ratio 2 it has twice the logical width
  // and height.
  const qreal dpr = qApp->devicePixelRatio();
  QImage shot(area.size() * dpr, QImage::Format_ARGB32);
  shot.setDevicePixelRatio(dpr);
  // White fills the parts of the union covered by neither widget.
  shot.fill(Qt::white);
  {
    // The painter's scope ends before save, so the drawing is finished first.
    QPainter p(&shot);
    p.drawPixmap(Form->geometry().topLeft() - area.topLeft(), Form->grab());
    p.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
  }
  // The ratio in percent, for example 1.5 giving "_150", keeps shots at different scales apart.
  const QString suffix = QStringLiteral("_%1").arg(qRound(dpr * 100));
  EXPECT_TRUE(shot.save(SandboxFile("wertelistbox_dropped") + suffix + ".png", "PNG"));
  // The open list is tall enough to show all four rows at once.
  EXPECT_GE(popup->height(), 4 * Box()->view()->sizeHintForRow(0));
  Box()->hidePopup();
}

}  // namespace

#include "WerteListBoxTest.moc"
