// The dialog colours kept in the registry: the defaults a fresh profile gets, stored colours
// recolouring the default-coloured controls of the next form, values that are no integers,
// unknown system colours, filtered grids.

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include <string>

#include "base/ui/DialogColors.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/base/ui/form/InputTestForm.h"

namespace {

using FormColors = FormTest;

// Creating the form on a fresh profile is what writes the defaults; DialogColorNames must list the
// twelve names in exactly the order of this table.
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
  // Checking the count first keeps the index loop from reading past the end of the names.
  ASSERT_EQ(DialogColorNames().size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_STREQ(DialogColorNames()[i], expected[i].name);
    EXPECT_EQ(StoredInt(kAppKey, expected[i].name), expected[i].value) << expected[i].name;
  }
}

// The colours are stored before the form is created, because creation is when they are read and
// applied.
TEST_F(FormColors, StoredColoursRecolourDefaultColouredControlsOfTheNextForm) {
  const std::string app = kAppKey;
  StoreInt(app, "cl_PanelBG", clCream);
  StoreInt(app, "cl_EditsBG", clYellow);
  StoreInt(app, "cl_TextFarbe", clNavy);
  StoreInt(app, "cl_MemoBG", clMoneyGreen);
  StoreInt(app, "cl_ListBoxBG", clAqua);
  StoreInt(app, "cl_GridBG", clLime);
  StoreInt(app, "cl_RxCalcEditBG", clFuchsia);
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  // After creation the shared DialogColors() holds the stored values.
  EXPECT_EQ(DialogColors().EditsBG, clYellow);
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
      {"colour combo edit (left alone: its colour, its contrasting text)", form->ColorEdit,
       clWindow, ComplementColor(clWindow)},
  };
  // Controls given a colour at design time keep it, yet still take the stored text colour (RedEdit
  // stays clRed with navy text). List boxes and grids keep clWindowText. The colour edit is left
  // as it is and draws its text in the complement of its own colour.
  for (const auto& c : cases) {
    EXPECT_EQ(Color(c.control), c.colour) << c.what;
    EXPECT_EQ(FontColor(c.control), c.text) << c.what;
  }
  // The form itself is no panel.
  EXPECT_EQ(Color(form.get()), clBtnFace);
  // What the registry held stays.
  EXPECT_EQ(StoredInt(app, "cl_EditsBG"), clYellow);
}

// "blau" cannot be read as an integer, so the text colour keeps its default and the stored string
// is not overwritten by it.
TEST_F(FormColors, AStoredTextColourThatIsNoIntegerLeavesTheColour) {
  StoreText(kAppKey, "cl_TextFarbe", "blau");
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  EXPECT_EQ(DialogColors().TextFarbe, clWindowText);
  EXPECT_EQ(FontColor(form->Edit), clWindowText);
  EXPECT_EQ(StoredRaw(kAppKey, "cl_TextFarbe")->second, "blau");  // not overwritten
}

TEST_F(FormColors, AnUnknownSystemColourIndexPaintsBlack) {
  // The premise here is that SystemColor(0xFE) names a system colour with no known value.
  const TColor unknown = SystemColor(0xFE);
  StoreInt(kAppKey, "cl_EditsBG", unknown);
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  EXPECT_EQ(Color(form->Edit), unknown);
  // Both the palette and the painted widget show black.
  EXPECT_EQ(form->Edit->palette().color(QPalette::Base), QColor(Qt::black));
  const QImage img = form->Edit->grab().toImage();
  // The sample is taken 6 pixels inside the right edge at half height, away from any text at the
  // left.
  EXPECT_EQ(PixelAt(img, form->Edit->width() - 6, form->Edit->height() / 2), QColor(Qt::black));
}

// The colours are set after the form exists, so the filtered switch reads DialogColors() when it
// is called. Switching off returns the grid to ListsBG, not GridBG. The null call only has to pass
// without crashing.
TEST_F(FormColors, FilteredGrids) {
  TFormPtr<TInputForm> form(CreateForm<TInputForm>(nullptr));
  DialogColors().ListsBG = clMoneyGreen;
  DialogColors().FilteredBG = clCream;
  form->SetControlColorFiltered(form->Grid, true);
  EXPECT_EQ(Color(form->Grid), clCream);
  form->SetControlColorFiltered(form->Grid, false);
  EXPECT_EQ(Color(form->Grid), clMoneyGreen);
  form->SetControlColorFiltered(nullptr, true);
}

}  // namespace
