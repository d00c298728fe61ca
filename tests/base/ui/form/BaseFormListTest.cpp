// The application's base forms: creation order, the main form, leaving with the destruction.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/ui/BaseFormList.h"
#include "base/ui/SkinSettings.h"
#include "tests/base/ui/form/FormTestSupport.h"

using ::testing::ElementsAre;

namespace {

using BaseFormList = FormTest;

TEST_F(BaseFormList, CreationOrderAndTheMainForm) {
  TLifeForm* a = CreateForm<TLifeForm>(nullptr);
  TMainForm* b = CreateForm<TMainForm>(nullptr);
  TLifeForm* c = CreateForm<TLifeForm>(a);
  EXPECT_THAT(ApplicationBaseForms(), ElementsAre(a, b, c));
  EXPECT_EQ(ApplicationMainForm(), a);
  // The skin unit walks the same list.
  EXPECT_THAT(ApplicationForms(), ElementsAre(a, b, c));

  FreeForm(b);
  EXPECT_THAT(ApplicationBaseForms(), ElementsAre(a, c));
  SetApplicationMainForm(c);
  EXPECT_EQ(ApplicationMainForm(), c);
  c->DoDestroy();  // leaving begins with the destruction
  EXPECT_THAT(ApplicationBaseForms(), ElementsAre(a));
  EXPECT_EQ(ApplicationMainForm(), nullptr);
  delete c;

  TLifeForm* d = CreateForm<TLifeForm>(nullptr);
  EXPECT_EQ(ApplicationMainForm(), d);
  FreeForm(d);
  FreeForm(a);
  EXPECT_TRUE(ApplicationForms().empty());
}

}  // namespace
