// Which kind of input control each control of the input form is.

#include <gtest/gtest.h>

#include <string>

#include "base/ui/ControlKinds.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/base/ui/form/InputTestForm.h"

namespace {

using ControlKinds = FormTest;

// One row per control of the input form, giving the expected answer of all six predicates; memos
// and rich edits also count as edits, a list box is no input control, and labels and grids match
// none of them.
TEST_F(ControlKinds, KindsOfInputControls) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  struct {
    QWidget* control;
    bool edit, memo, check, combo, list, input;
  } const cases[] = {
      {form->Edit, true, false, false, false, false, true},
      {form->Spin, true, false, false, false, false, true},
      {form->Memo, true, true, false, false, false, true},
      {form->Rich, true, true, false, false, false, true},
      {form->Calc, true, false, false, false, false, true},
      {form->Check, false, false, true, false, false, true},
      {form->Combo, false, false, false, true, false, true},
      {form->List, false, false, false, false, true, false},
      {form->Label, false, false, false, false, false, false},
      {form->Grid, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // The object name marks which row failed.
    const std::string what = c.control->objectName().toStdString();
    EXPECT_EQ(IsEditControl(c.control), c.edit) << what;
    EXPECT_EQ(IsMemoControl(c.control), c.memo) << what;
    EXPECT_EQ(IsCheckBoxControl(c.control), c.check) << what;
    EXPECT_EQ(IsComboBoxControl(c.control), c.combo) << what;
    EXPECT_EQ(IsListBoxControl(c.control), c.list) << what;
    EXPECT_EQ(IsInputControl(c.control), c.input) << what;
  }
}

}  // namespace
