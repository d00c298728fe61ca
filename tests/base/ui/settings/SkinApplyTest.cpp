// Applying a skin to forms: which controls take the colour, which fonts are replaced, and the
// forms of the application that ProcChangeForm reaches.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStringGrid.h"
#include "tests/base/ui/settings/SettingsTestSupport.h"
#include "tests/base/ui/settings/SkinTestSupport.h"

namespace {

// What the search bar will be: a control that takes the skin colour as a whole.
class TSearchBarLike : public QWidget, public TSkinColorHost {
 public:
  // Deriving from TSkinColorHost makes the control itself take the skin colour. The plain
  // container in BuildSkinForm does not, though the labels inside both do.
  explicit TSearchBarLike(QWidget* Parent) : QWidget(Parent) { MakeAlignContainer(this); }
};

// coloured and others drive the colour checks; panel and edit are kept for tests that set or read
// their colour directly.
struct TSkinControls {
  std::vector<QWidget*> coloured;  // take the skin colour
  std::vector<QWidget*> others;    // keep theirs
  TPanel* panel = nullptr;
  QLineEdit* edit = nullptr;
};

// Applies B to the control and returns it, so creating and placing a control fit in one
// expression.
template <typename T>
T* Placed(T* Control, TBounds B) {
  SetBounds(Control, B.Left, B.Top, B.Width, B.Height);
  return Control;
}

// The form, panel, group box, labels, check boxes, wherever they are nested, and the
// search-bar-like host are expected to take the colour. The line edit, button, string grid and
// plain container are not.
TSkinControls BuildSkinForm(QWidget& form) {
  TSkinControls c;
  SetBounds(&form, 0, 0, 400, 300);
  c.panel = Placed(new TPanel(&form), {0, 0, 200, 100});
  auto* box = Placed(new TGroupBox(&form), {0, 110, 200, 100});
  auto* boxLabel = Placed(new QLabel(QStringLiteral("Name"), box), {5, 20, 60, 15});
  auto* boxCheck = Placed(new QCheckBox(box), {5, 40, 60, 15});
  auto* label = Placed(new QLabel(QStringLiteral("Host"), &form), {210, 30, 60, 15});
  auto* check = Placed(new QCheckBox(&form), {210, 50, 60, 15});
  auto* host = Placed(new TSearchBarLike(&form), {210, 110, 150, 40});
  auto* hostLabel = Placed(new QLabel(QStringLiteral("Suchen"), host), {2, 2, 60, 15});
  auto* plain = Placed(new QWidget(&form), {210, 160, 150, 40});
  MakeAlignContainer(plain);
  auto* plainLabel = Placed(new QLabel(QStringLiteral("Text"), plain), {2, 2, 60, 15});
  c.edit = Placed(new QLineEdit(&form), {210, 0, 150, 22});
  auto* button = Placed(new QPushButton(QStringLiteral("OK"), &form), {210, 210, 80, 25});
  auto* grid = Placed(new TStringGrid(&form), {0, 220, 200, 70});
  c.coloured = {&form, c.panel, box, boxLabel, boxCheck, label, check, host, hostLabel, plainLabel};
  c.others = {c.edit, button, grid, plain};
  return c;
}

// Samples the centre of logical pixel X, Y in physical pixels. At ratio 1.25, the point 100, 50
// reads pixel 125, 63 (100.5 * 1.25 and 50.5 * 1.25, truncated).
QColor At(const QImage& Img, int X, int Y) {
  const qreal dpr = Img.devicePixelRatio();
  return QColor(Img.pixel(int((X + 0.5) * dpr), int((Y + 0.5) * dpr)));
}

using SkinApply = SkinTest;

TEST_F(SkinApply, RecolouringTakesFormsPanelsBoxesLabelsAndCheckBoxes) {
  // The main section has ChangeColor=0, yet the expected colour is RGB 10, 20, 30. So the second
  // section's settings are the ones applied here.
  WriteSkinFile(
      "[MainSetting]\r\nChangeColor=0\r\n"
      "[MainSetting--anna]\r\nChangeColor=1\r\nSKIN_R=10\r\nSKIN_G=20\r\nSKIN_B=30\r\n"
      "SKIN_Name=Ocean\r\n");
  TSkinForm form;
  TSkinControls c = BuildSkinForm(form);
  // ParentColor of the others is recorded first, so the check below shows the recolouring left it
  // unchanged.
  std::vector<bool> parentBefore;
  for (QWidget* w : c.others)
    parentBefore.push_back(ParentColor(w));
  const TColor editBefore = Color(c.edit);

  ChangeColorsOfSomeControls(&form);
  const TColor skin = RGB(10, 20, 30);
  for (QWidget* w : c.coloured) {
    EXPECT_EQ(Color(w), skin) << w->metaObject()->className();
    EXPECT_FALSE(ParentColor(w)) << w->metaObject()->className();
  }
  // the others do not take it themselves (those that follow their parent show it)
  for (size_t i = 0; i < c.others.size(); ++i)
    EXPECT_EQ(ParentColor(c.others[i]), parentBefore[i]) << c.others[i]->metaObject()->className();
  EXPECT_EQ(Color(c.edit), editBefore);

  // The grab checks what is painted. 100, 50 lies in the panel and 380, 250 on bare form, and both
  // show the skin colour; the edit's centre does not.
  form.show();
  QApplication::processEvents();
  const QImage img = form.grab().toImage();
  EXPECT_EQ(At(img, 100, 50), ColorToQColor(skin));
  EXPECT_EQ(At(img, 380, 250), ColorToQColor(skin));
  EXPECT_NE(At(img, c.edit->x() + c.edit->width() / 2, c.edit->y() + c.edit->height() / 2),
            ColorToQColor(skin));
}

TEST_F(SkinApply, NeutralSkinOrSwitchedOffOrNoFile) {
  struct Case {
    const char* file;  // nullptr: no skin file
    bool changes;
    TColor color;
  };
  // Only the exact neutral name gives clBtnFace. Any other name uses the RGB, where G and B
  // missing from the file come out as 128. ChangeColor=0, no ChangeColor or no file leaves the
  // panel's clCream.
  const Case cases[] = {
      {"[MainSetting]\nChangeColor=1\nSKIN_R=1\nSKIN_Name=<Neutral  (Windows-Standard)>\n", true,
       clBtnFace},
      // only the exact name means the button face; any other spelling is an ordinary name
      {"[MainSetting]\nChangeColor=1\nSKIN_R=1\nSKIN_Name=<neutral  (windows-standard)>\n", true,
       RGB(1, 128, 128)},
      {"[MainSetting]\nChangeColor=0\nSKIN_R=1\n", false, 0},
      {"[MainSetting]\nSKIN_R=1\n", false, 0},
      {nullptr, false, 0},
  };
  for (const Case& c : cases) {
    if (c.file)
      WriteSkinFile(c.file);
    else
      fs::remove(SkinFile());
    CloseIni(false);
    TSkinForm form;
    TSkinControls controls = BuildSkinForm(form);
    SetColor(controls.panel, clCream);
    ChangeColorsOfSomeControls(&form);
    EXPECT_EQ(Color(controls.panel), c.changes ? c.color : clCream) << (c.file ? c.file : "none");
  }
  CloseIni(false);
}

// A font is replaced only when ChangeFont=1 and NewFont is non-empty. Only MS Sans Serif is
// replaced, in any letter case and keeping its point size; Arial stays.
TEST_F(SkinApply, OnlyMsSansSerifIsReplaced) {
  struct Case {
    const char* section;
    bool replaced;
  };
  const Case cases[] = {
      {"ChangeFont=1\r\nNewFont=Liberation Sans\r\n", true},
      {"ChangeFont=0\r\nNewFont=Liberation Sans\r\n", false},
      {"ChangeFont=1\r\nNewFont=\r\n", false},
      {"NewFont=Liberation Sans\r\n", false},
  };
  for (const Case& c : cases) {
    WriteSkinFile(std::string("[MainSetting]\r\n") + c.section);
    CloseIni(false);
    TSkinForm form;
    SetFont(&form, QFont(QStringLiteral("MS Sans Serif"), 8));
    // This label sets no font of its own, so it follows the form's.
    auto* inherits = new QLabel(&form);
    auto* upper = new QLabel(&form);
    SetFont(upper, QFont(QStringLiteral("MS SANS SERIF"), 10));
    auto* arial = new QLabel(&form);
    SetFont(arial, QFont(QStringLiteral("Arial"), 8));
    auto* panel = new TPanel(&form);
    auto* inPanel = new QLabel(panel);
    SetFont(inPanel, QFont(QStringLiteral("Ms Sans Serif"), 9));

    ChangeFontOfSomeControls(&form);
    const QString expected =
        c.replaced ? QStringLiteral("Liberation Sans") : QStringLiteral("MS Sans Serif");
    EXPECT_EQ(form.font().family(), expected) << c.section;
    EXPECT_EQ(inherits->font().family(), expected) << c.section;
    // The comparison ignores case because an unreplaced font keeps its own spelling, here all
    // capitals.
    EXPECT_EQ(upper->font().family().compare(expected, Qt::CaseInsensitive), 0) << c.section;
    EXPECT_EQ(upper->font().pointSize(), 10);
    EXPECT_EQ(inPanel->font().family().compare(expected, Qt::CaseInsensitive), 0) << c.section;
    EXPECT_EQ(arial->font().family(), QStringLiteral("Arial")) << c.section;
  }
  CloseIni(false);
}

// In auto mode UpdateSkin replaces fonts but leaves colours. Otherwise it does both. Either way,
// updates are enabled on the form afterwards.
TEST_F(SkinApply, UpdateSkinInAutoModeOnlyRefonts) {
  WriteSkinFile(
      "[MainSetting]\r\nChangeColor=1\r\nSKIN_R=10\r\nSKIN_G=20\r\nSKIN_B=30\r\n"
      "ChangeFont=1\r\nNewFont=Liberation Sans\r\n");
  for (bool autoMode : {true, false}) {
    TSkinForm form;
    TSkinControls controls = BuildSkinForm(form);
    SetFont(&form, QFont(QStringLiteral("MS Sans Serif"), 8));
    SetColor(controls.panel, clCream);
    UpdateSkin(&form, autoMode);
    EXPECT_EQ(Color(controls.panel), autoMode ? clCream : RGB(10, 20, 30)) << autoMode;
    EXPECT_EQ(form.font().family(), QStringLiteral("Liberation Sans")) << autoMode;
    EXPECT_TRUE(form.updatesEnabled());
  }
  CloseIni(false);
}

// A function-local static, so the captureless provider lambda below can return a list the test
// fills.
std::vector<QWidget*>& ProvidedForms() {
  static std::vector<QWidget*> forms;
  return forms;
}

// By default the application's forms include both dialogs but not the pop-up menu, and
// ProcChangeForm recolours each form and the panels on it. Once a provider is set, only the forms
// it returns are recoloured, so first keeps clCream.
TEST_F(SkinApply, ProcChangeFormRecoloursTheApplicationsForms) {
  WriteSkinFile("[MainSetting]\r\nChangeColor=1\r\nSKIN_R=10\r\nSKIN_G=20\r\nSKIN_B=30\r\n");
  TSkinForm first;
  TSkinForm second;
  auto* panel = new TPanel(&second);
  QMenu menu;  // a pop-up window, not a form
  const std::vector<QWidget*> forms = ApplicationForms();
  EXPECT_NE(std::find(forms.begin(), forms.end(), &first), forms.end());
  EXPECT_NE(std::find(forms.begin(), forms.end(), &second), forms.end());
  EXPECT_EQ(std::find(forms.begin(), forms.end(), &menu), forms.end());
  ProcChangeForm();
  EXPECT_EQ(Color(&first), RGB(10, 20, 30));
  EXPECT_EQ(Color(panel), RGB(10, 20, 30));

  // the place where the base form's registry of forms comes in
  TSkinForm third;
  ProvidedForms() = {&third};
  SetApplicationFormsProvider([] { return ProvidedForms(); });
  EXPECT_EQ(ApplicationForms(), ProvidedForms());
  SetColor(&first, clCream);
  ProcChangeForm();
  EXPECT_EQ(Color(&third), RGB(10, 20, 30));
  EXPECT_EQ(Color(&first), clCream);
  CloseIni(false);
}

}  // namespace
