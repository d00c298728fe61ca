// Input controls of the base form (state, read-only, emptying, enabling subtrees, the editable
// test) and the dialog colours kept in the registry.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include <string>
#include <vector>

#include "base/ui/VclControl.h"
#include "base/ui/VclStringGrid.h"
#include "tests/support/CaptureSink.h"
#include "tests/ui/form/FormTestSupport.h"
#include "tests/ui/form/InputTestForm.h"

using ::testing::ElementsAre;

// A viewer: every field is read-only.
class TViewerForm : public TInputForm {
  Q_OBJECT

 public:
  using TInputForm::TInputForm;
  // With this override SetControlReadOnly treats every control as read-only, whatever it is asked;
  // ReadOnlyFieldsTakeTheirColours checks this.
  bool IsApplViewer() override { return true; }
};

// Records the order in which widgets change their enabled state.
class TEnabledRecorder : public QObject {
 public:
  std::vector<std::string> Order;
  void Watch(QWidget* w) { w->installEventFilter(this); }
  // Returns false so the widget still handles the event; when EnabledChange arrives, isEnabled
  // already gives the new state, recorded as + or -.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::EnabledChange)
      Order.push_back(Watched->objectName().toStdString() +
                      (static_cast<QWidget*>(Watched)->isEnabled() ? "+" : "-"));
    return false;
  }
};

namespace {

using FormInput = FormTest;
using FormColors = FormTest;

TEST_F(FormInput, InputControlStateOfTheWholeForm) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  // nullptr stands for the whole form, so controls nested in Sub and SubSub are reached too.
  form->SetInputControlState(nullptr, false);
  for (QWidget* w :
       std::vector<QWidget*>{form->Edit, form->Spin, form->DSpin, form->Check, form->Combo,
                             form->Calc, form->SubEdit, form->SubCheck, form->SubSubEdit})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // Memos become read-only with the read-only colours, and stay enabled.
  for (QWidget* w : std::vector<QWidget*>{form->Memo, form->Rich}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(w->property("readOnly").toBool()) << w->objectName().toStdString();
    EXPECT_EQ(Color(w), clWindow) << w->objectName().toStdString();
    EXPECT_EQ(FontColor(w), clGrayText) << w->objectName().toStdString();
  }
  // Labels, buttons, lists and grids are no input controls.
  for (QWidget* w : std::vector<QWidget*>{form->Label, form->Button, form->List, form->Grid})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

  // Changed before enabling, so the memo colours checked below come from DialogColors as it is at
  // the time of the call.
  DialogColors().EditsBG = clCream;
  DialogColors().TextFarbe = clNavy;
  form->SetInputControlState(nullptr, true);
  EXPECT_TRUE(form->Edit->isEnabled());
  EXPECT_TRUE(form->SubSubEdit->isEnabled());
  EXPECT_FALSE(form->Memo->isReadOnly());
  EXPECT_EQ(Color(form->Memo), clCream);
  EXPECT_EQ(FontColor(form->Memo), clNavy);

  // DisableInputControls has the same effect here as SetInputControlState(nullptr, false): the
  // check box is disabled and the memo read-only.
  form->DisableInputControls();
  EXPECT_FALSE(form->Check->isEnabled());
  EXPECT_TRUE(form->Memo->isReadOnly());
}

TEST_F(FormInput, InputControlStateOfASubtree) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  // Only the Sub subtree is touched; Edit and Check lie outside it and stay enabled.
  form->SetInputControlState(form->Sub, false);
  EXPECT_FALSE(form->SubEdit->isEnabled());
  EXPECT_FALSE(form->SubCheck->isEnabled());
  EXPECT_FALSE(form->SubSubEdit->isEnabled());
  EXPECT_TRUE(form->SubSub->isEnabled());  // a panel is no input control
  EXPECT_TRUE(form->Edit->isEnabled());
  EXPECT_TRUE(form->Check->isEnabled());
}

TEST_F(FormInput, ReadOnlyFieldsTakeTheirColours) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  TFormPtr<TViewerForm> viewer(CreateForm<TViewerForm>(nullptr));
  DialogColors().EditsBG = clCream;
  DialogColors().TextFarbe = clNavy;
  DialogColors().TextROFarbe = clMaroon;
  DialogColors().ReadOnlyBG = clSilver;
  // readOnly is what is asked; expectReadOnly and expectEnabled are the outcome, which differs for
  // controls without a ReadOnly property and for the viewer.
  struct {
    TZolm_Allgemein* form;
    QWidget* control;
    bool readOnly;
    bool expectReadOnly;  // through its ReadOnly property
    bool expectEnabled;
  } const cases[] = {
      {form.get(), form->Edit, true, true, true},
      {form.get(), form->Edit, false, false, true},
      {form.get(), form->Spin, true, true, true},
      {form.get(), form->Memo, true, true, true},
      {form.get(), form->Check, true, false, false},  // no ReadOnly: disabled instead
      {form.get(), form->Check, false, false, true},
      {form.get(), form->Combo, true, false, false},
      {viewer.get(), viewer->Edit, false, true, true},  // a viewer makes everything read-only
      {viewer.get(), viewer->Check, false, false, false},
  };
  for (const auto& c : cases) {
    // The label names the control and the request, e.g. "Edit ro".
    const std::string what = c.control->objectName().toStdString() + (c.readOnly ? " ro" : " rw");
    c.form->SetControlReadOnly(c.control, c.readOnly);
    // The colours follow the request or the viewer even where the control is disabled instead.
    // Check asked read-only gets clSilver and clMaroon, and the viewer's Edit asked read-write
    // counts as read-only and gets them too.
    const bool effective = c.readOnly || c.form == viewer.get();
    // For controls without a readOnly property only the enabled state and the colours are checked.
    if (c.control->metaObject()->indexOfProperty("readOnly") >= 0) {
      EXPECT_EQ(c.control->property("readOnly").toBool(), c.expectReadOnly) << what;
    }
    EXPECT_EQ(c.control->isEnabled(), c.expectEnabled) << what;
    EXPECT_EQ(Color(c.control), effective ? clSilver : clCream) << what;
    EXPECT_EQ(FontColor(c.control), effective ? clMaroon : clNavy) << what;
  }
}

TEST_F(FormInput, EmptyInputControlsEmptiesEveryKind) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  // Text is set two levels down, so the check below shows that emptying reaches grandchildren of
  // the form.
  form->SubSubEdit->setText(QStringLiteral("tief"));
  form->EmptyInputControls();
  EXPECT_TRUE(form->Edit->text().isEmpty());
  EXPECT_TRUE(form->Spin->cleanText().isEmpty());
  EXPECT_TRUE(form->DSpin->cleanText().isEmpty());
  EXPECT_TRUE(form->Memo->toPlainText().isEmpty());
  EXPECT_TRUE(form->Rich->toPlainText().isEmpty());
  EXPECT_TRUE(form->Calc->text().isEmpty());  // the calculator's text, not a value of 0
  EXPECT_TRUE(form->SubSubEdit->text().isEmpty());
  EXPECT_EQ(form->List->count(), 0);
  EXPECT_EQ(form->Check->checkState(), Qt::Unchecked);
  // -1 is no current item.
  EXPECT_EQ(form->Combo->currentIndex(), -1);
  // Labels and buttons keep their text: they are no input controls.
  EXPECT_EQ(form->Label->text(), QStringLiteral("Beschriftung"));
  EXPECT_EQ(form->Button->text(), QStringLiteral("OK"));
}

TEST_F(FormInput, EditableInputTable) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  // Extra controls on Panel give the table read-only, disabled and hidden cases of the same kinds
  // as the form's own.
  auto* readOnlyEdit = new QLineEdit(form->Panel);
  readOnlyEdit->setReadOnly(true);
  auto* disabledEdit = new QLineEdit(form->Panel);
  disabledEdit->setEnabled(false);
  auto* hiddenEdit = new QLineEdit(form->Panel);
  hiddenEdit->hide();
  auto* readOnlySpin = new QSpinBox(form->Panel);
  readOnlySpin->setReadOnly(true);
  auto* readOnlyMemo = new QPlainTextEdit(form->Panel);
  readOnlyMemo->setReadOnly(true);
  auto* onDisabledPanel = new QLineEdit(form->SubSub);
  // Disabled after the edit was made, so onDisabledPanel reports not enabled only through its
  // parent.
  form->SubSub->setEnabled(false);
  struct {
    const char* what;
    QWidget* control;
    bool editable;
  } const cases[] = {{"edit", form->Edit, true},
                     {"read-only edit", readOnlyEdit, false},
                     {"disabled edit", disabledEdit, false},
                     {"hidden edit", hiddenEdit, false},
                     {"edit on a disabled panel", onDisabledPanel, false},
                     {"spin edit", form->Spin, true},
                     {"read-only spin edit", readOnlySpin, false},
                     {"memo", form->Memo, true},
                     {"read-only memo", readOnlyMemo, false},
                     {"check box", form->Check, true},
                     {"combo box", form->Combo, true},
                     {"read-only colour edit (another kind of edit)", form->ColorEdit, true},
                     {"list box", form->List, false},
                     {"label", form->Label, false},
                     {"button", form->Button, false},
                     {"grid", form->Grid, false},
                     {"nothing", nullptr, false}};
  for (const auto& c : cases)
    EXPECT_EQ(form->IsEditableInput(c.control), c.editable) << c.what;
}

TEST_F(FormInput, DisablingGoesBottomUpEnablingTopDown) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  TEnabledRecorder recorder;
  for (QWidget* w : std::vector<QWidget*>{form->Sub, form->SubEdit, form->SubCheck, form->SubSub,
                                          form->SubSubEdit})
    recorder.Watch(w);
  // Disabling visits children before their parent, and SubSub's child before SubSub, so each
  // widget is disabled while its parent is still enabled. Enabling runs the other way, parent
  // first.
  form->DisabledControls(form->Sub);
  EXPECT_THAT(recorder.Order,
              ElementsAre("SubEdit-", "SubCheck-", "SubSubEdit-", "SubSub-", "Sub-"));
  recorder.Order.clear();
  form->EnabledControls(form->Sub);
  EXPECT_THAT(recorder.Order,
              ElementsAre("Sub+", "SubEdit+", "SubCheck+", "SubSub+", "SubSubEdit+"));
  // SubSubEdit ends enabled, and Edit, outside Sub, is never touched.
  EXPECT_TRUE(form->SubSubEdit->isEnabled());
  EXPECT_TRUE(form->Edit->isEnabled());
}

// --- dialog colours ---

TEST_F(FormColors, AFreshProfileGetsAllTwelveDefaults) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  const struct {
    const char* name;
    TColor value;
  } expected[] = {{"cl_PanelBG", clBtnFace},      {"cl_StatusBarBG", clBtnFace},
                  {"cl_ToolBarBG", clBtnFace},    {"cl_RadiogroupBG", clBtnFace},
                  {"cl_EditsBG", clWindow},       {"cl_RxCalcEditBG", clWindow},
                  {"cl_MemoBG", clWindow},        {"cl_ListBoxBG", clWindow},
                  {"cl_GridBG", clWindow},        {"cl_ListsBG", clWindow},
                  {"cl_TextFarbe", clWindowText}, {"cl_TextROFarbe", clGrayText}};
  // The names come in the table's order, so index i pairs a name with its default.
  ASSERT_EQ(DialogColorNames().size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_STREQ(DialogColorNames()[i], expected[i].name);
    // In a fresh profile, creating the form leaves each default stored under kAppKey, read back
    // here.
    EXPECT_EQ(StoredInt(kAppKey, expected[i].name), expected[i].value) << expected[i].name;
  }
}

TEST_F(FormColors, StoredColoursRecolourDefaultColouredControlsOfTheNextForm) {
  const std::string app = kAppKey;
  StoreInt(app, "cl_PanelBG", clCream);
  StoreInt(app, "cl_EditsBG", clYellow);
  StoreInt(app, "cl_TextFarbe", clNavy);
  StoreInt(app, "cl_MemoBG", clMoneyGreen);
  StoreInt(app, "cl_ListBoxBG", clAqua);
  StoreInt(app, "cl_GridBG", clLime);
  StoreInt(app, "cl_RxCalcEditBG", clFuchsia);
  // The form is created after the values are stored, so it reads them at creation.
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  EXPECT_EQ(DialogColors().EditsBG, clYellow);
  // Design-time colours (DesignPanel's clSkyBlue, RedEdit's clRed) stay, as does ColorEdit's. The
  // stored text colour clNavy reaches only edit-like controls, while panels, the list and the grid
  // keep clWindowText.
  const struct {
    const char* what;
    QWidget* control;
    TColor colour;
    TColor text;
  } cases[] = {
      {"panel", form->Sub, clCream, clWindowText},
      {"the form's panel", form->Panel, clCream, clWindowText},
      {"design-time panel colour", form->DesignPanel, clSkyBlue, clWindowText},
      {"edit", form->Edit, clYellow, clNavy},
      {"design-time edit colour", form->RedEdit, clRed, clNavy},
      {"spin edit", form->Spin, clYellow, clNavy},
      {"combo box", form->Combo, clYellow, clNavy},
      {"memo", form->Memo, clMoneyGreen, clNavy},
      {"list box", form->List, clAqua, clWindowText},
      {"string grid", form->Grid, clLime, clWindowText},
      {"calculator edit", form->Calc, clFuchsia, clNavy},
      {"file-name edit", form->FileEdit, clYellow, clNavy},
      {"colour combo edit (left alone)", form->ColorEdit, clWindow, clWindowText},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Color(c.control), c.colour) << c.what;
    EXPECT_EQ(FontColor(c.control), c.text) << c.what;
  }
  // The form itself is no panel.
  EXPECT_EQ(Color(form.get()), clBtnFace);
  // What the registry held stays.
  EXPECT_EQ(StoredInt(app, "cl_EditsBG"), clYellow);
}

TEST_F(FormColors, AStoredTextColourThatIsNoIntegerLeavesTheColour) {
  StoreText(kAppKey, "cl_TextFarbe", "blau");
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  // The stored text is not an integer, so TextFarbe keeps its default and edits use it.
  EXPECT_EQ(DialogColors().TextFarbe, clWindowText);
  EXPECT_EQ(FontColor(form->Edit), clWindowText);
  EXPECT_EQ(StoredRaw(kAppKey, "cl_TextFarbe")->second, "blau");  // not overwritten
}

TEST_F(FormColors, AnUnknownSystemColourIndexPaintsBlack) {
  // The test treats this index as one SystemColor does not know.
  const TColor unknown = SystemColor(0xFE);
  StoreInt(kAppKey, "cl_EditsBG", unknown);
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  // Color gives back the stored value unchanged, while the palette's Base, which the edit paints
  // with, is black.
  EXPECT_EQ(Color(form->Edit), unknown);
  EXPECT_EQ(form->Edit->palette().color(QPalette::Base), QColor(Qt::black));
  const QImage img = form->Edit->grab().toImage();
  // A pixel near the right edge at mid height of the grabbed image shows what is really painted,
  // not only what the palette holds.
  EXPECT_EQ(PixelAt(img, form->Edit->width() - 6, form->Edit->height() / 2), QColor(Qt::black));
}

TEST_F(FormColors, FilteredGrids) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  // ListsBG is the colour an unfiltered grid returns to, FilteredBG the one a filtered grid takes:
  // true gives clCream, false gives clMoneyGreen.
  DialogColors().ListsBG = clMoneyGreen;
  DialogColors().FilteredBG = clCream;
  form->SetControlColorFiltered(form->Grid, true);
  EXPECT_EQ(Color(form->Grid), clCream);
  form->SetControlColorFiltered(form->Grid, false);
  EXPECT_EQ(Color(form->Grid), clMoneyGreen);
  // No expectation follows: a nullptr control must only not fail.
  form->SetControlColorFiltered(nullptr, true);
}

}  // namespace

#include "FormInputTest.moc"
