// Input controls of the base form: state, read-only, emptying, enabling subtrees, the editable
// test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <string>
#include <vector>

#include "base/ui/DialogColors.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/base/ui/form/InputTestForm.h"

using ::testing::ElementsAre;

// A viewer: every field is read-only.
class TViewerForm : public TInputForm {
  Q_OBJECT

 public:
  using TInputForm::TInputForm;
  // With this returning true, SetControlReadOnly treats every control as read-only, whatever it is
  // asked for.
  bool IsApplViewer() override { return true; }
};

// Records the order in which widgets change their enabled state.
class TEnabledRecorder : public QObject {
 public:
  // One entry per change: the object name, then "+" or "-" for the state the widget is in after
  // the change.
  std::vector<std::string> Order;
  void Watch(QWidget* w) { w->installEventFilter(this); }
  // EnabledChange arrives once the state has changed, so isEnabled() already gives the new value.
  // Returning false lets the event carry on to the widget.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::EnabledChange)
      Order.push_back(Watched->objectName().toStdString() +
                      (static_cast<QWidget*>(Watched)->isEnabled() ? "+" : "-"));
    return false;
  }
};

namespace {

using FormInput = FormTest;

// A null root means the whole form; the nested Sub widgets in the list show that it reaches every
// depth.
TEST_F(FormInput, InputControlStateOfTheWholeForm) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  form->SetInputControlState(nullptr, false);
  for (QWidget* w :
       std::vector<QWidget*>{form->Edit, form->Spin, form->DSpin, form->Check, form->Combo,
                             form->Calc, form->SubEdit, form->SubCheck, form->SubSubEdit})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // Memos become read-only with the read-only colours, and stay enabled.
  for (QWidget* w : std::vector<QWidget*>{form->Memo, form->Rich}) {
    // Memos are made read-only rather than disabled, and are painted clWindow with clGrayText.
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(w->property("readOnly").toBool()) << w->objectName().toStdString();
    EXPECT_EQ(Color(w), clWindow) << w->objectName().toStdString();
    EXPECT_EQ(FontColor(w), clGrayText) << w->objectName().toStdString();
  }
  // Labels, buttons, lists and grids are no input controls.
  for (QWidget* w : std::vector<QWidget*>{form->Label, form->Button, form->List, form->Grid})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

  // The colours are changed before re-enabling, so the memo that becomes writable takes the
  // current EditsBG and TextFarbe.
  DialogColors().EditsBG = clCream;
  DialogColors().TextFarbe = clNavy;
  form->SetInputControlState(nullptr, true);
  EXPECT_TRUE(form->Edit->isEnabled());
  EXPECT_TRUE(form->SubSubEdit->isEnabled());
  EXPECT_FALSE(form->Memo->isReadOnly());
  EXPECT_EQ(Color(form->Memo), clCream);
  EXPECT_EQ(FontColor(form->Memo), clNavy);

  // DisableInputControls has the same effect here as disabling the whole form: the check box is
  // disabled and the memo made read-only.
  form->DisableInputControls();
  EXPECT_FALSE(form->Check->isEnabled());
  EXPECT_TRUE(form->Memo->isReadOnly());
}

// Only controls under Sub are touched, and only input controls among them: the SubSub panel stays
// enabled while the edit inside it is disabled.
TEST_F(FormInput, InputControlStateOfASubtree) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  form->SetInputControlState(form->Sub, false);
  EXPECT_FALSE(form->SubEdit->isEnabled());
  EXPECT_FALSE(form->SubCheck->isEnabled());
  EXPECT_FALSE(form->SubSubEdit->isEnabled());
  EXPECT_TRUE(form->SubSub->isEnabled());  // a panel is no input control
  EXPECT_TRUE(form->Edit->isEnabled());
  EXPECT_TRUE(form->Check->isEnabled());
}

// A control counts as read-only if it is asked to be or if its form is a viewer. Widgets with a
// readOnly property get it set; a check box or combo box is disabled instead. Colours follow this
// outcome for every kind: read-only gets ReadOnlyBG and TextROFarbe, otherwise EditsBG and
// TextFarbe. For example, viewer->Edit asked for false still ends up read-only, silver with maroon
// text.
TEST_F(FormInput, ReadOnlyFieldsTakeTheirColours) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  TFormPtr<TViewerForm> viewer(CreateForm<TViewerForm>(nullptr));
  DialogColors().EditsBG = clCream;
  DialogColors().TextFarbe = clNavy;
  DialogColors().TextROFarbe = clMaroon;
  DialogColors().ReadOnlyBG = clSilver;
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
  // Rows are applied in order on the same controls, so each "false" row has to undo the "true" row
  // before it.
  for (const auto& c : cases) {
    const std::string what = c.control->objectName().toStdString() + (c.readOnly ? " ro" : " rw");
    c.form->SetControlReadOnly(c.control, c.readOnly);
    const bool effective = c.readOnly || c.form == viewer.get();
    // Only checked where the widget class has such a property; a check box has none.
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
  // The nested edit is filled first, so the test shows that emptying reaches every depth.
  form->SubSubEdit->setText(QStringLiteral("tief"));
  form->EmptyInputControls();
  EXPECT_TRUE(form->Edit->text().isEmpty());
  // An emptied spin box shows no text at all, not a value.
  EXPECT_TRUE(form->Spin->cleanText().isEmpty());
  EXPECT_TRUE(form->DSpin->cleanText().isEmpty());
  EXPECT_TRUE(form->Memo->toPlainText().isEmpty());
  EXPECT_TRUE(form->Rich->toPlainText().isEmpty());
  EXPECT_TRUE(form->Calc->text().isEmpty());  // the calculator's text, not a value of 0
  EXPECT_TRUE(form->SubSubEdit->text().isEmpty());
  EXPECT_EQ(form->List->count(), 0);
  EXPECT_EQ(form->Check->checkState(), Qt::Unchecked);
  EXPECT_EQ(form->Combo->currentIndex(), -1);
  // Labels and buttons are not input controls and keep their texts.
  EXPECT_EQ(form->Label->text(), QStringLiteral("Beschriftung"));
  EXPECT_EQ(form->Button->text(), QStringLiteral("OK"));
}

// Editable here means the control can take input right now: it is present, shown, enabled along
// with its parents, and not read-only. The colour edit is the exception: it counts as editable
// even though it is read-only. Null gives false.
TEST_F(FormInput, EditableInputTable) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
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
  // The edit's own enabled flag is never touched; only its panel is disabled.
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

// Disabling goes children first, in creation order, with each container after its contents and Sub
// last. Enabling goes the other way: a container first, then what it holds. Each watched widget is
// recorded exactly once in each direction.
TEST_F(FormInput, DisablingGoesBottomUpEnablingTopDown) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  TEnabledRecorder recorder;
  for (QWidget* w : std::vector<QWidget*>{form->Sub, form->SubEdit, form->SubCheck, form->SubSub,
                                          form->SubSubEdit})
    recorder.Watch(w);
  form->DisabledControls(form->Sub);
  EXPECT_THAT(recorder.Order,
              ElementsAre("SubEdit-", "SubCheck-", "SubSubEdit-", "SubSub-", "Sub-"));
  recorder.Order.clear();
  form->EnabledControls(form->Sub);
  EXPECT_THAT(recorder.Order,
              ElementsAre("Sub+", "SubEdit+", "SubCheck+", "SubSub+", "SubSubEdit+"));
  // After enabling, the deepest edit is usable again, and controls outside Sub were never
  // affected.
  EXPECT_TRUE(form->SubSubEdit->isEnabled());
  EXPECT_TRUE(form->Edit->isEnabled());
}

}  // namespace

#include "FormInputTest.moc"
