// The classic properties on widgets: colour and font with their parent flags, texts, tag, hints,
// constraints.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

#include "base/ui/VclControl.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStringGrid.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// Reads one palette colour of a widget, from the Active group unless another group is given. This
// is what the widget will actually paint with.
QColor Role(const QWidget* w, QPalette::ColorRole r, QPalette::ColorGroup g = QPalette::Active) {
  return w->palette().color(g, r);
}

// The form is held by unique_ptr. Destroying it when the fixture ends deletes the panel, the label
// and the edit through Qt's parent ownership.
class ColorProps : public ::testing::Test {
 protected:
  void SetUp() override {
    FForm = std::make_unique<QWidget>();
    FPanel = new TPanel(FForm.get());
    FLabel = new QLabel(FPanel);
    FEdit = new QLineEdit(FPanel);
  }
  std::unique_ptr<QWidget> FForm;
  TPanel* FPanel = nullptr;
  QLabel* FLabel = nullptr;
  QLineEdit* FEdit = nullptr;
};

TEST_F(ColorProps, DefaultsFollowTheKindOfControl) {
  // A panel owns its colour and fills its background with it. A label follows its parent, and an
  // edit has clWindow as its own colour.
  EXPECT_EQ(Color(FPanel), clBtnFace);
  EXPECT_FALSE(ParentColor(FPanel));
  EXPECT_TRUE(FPanel->autoFillBackground());
  EXPECT_EQ(Role(FPanel, QPalette::Window), ColorToQColor(clBtnFace));

  EXPECT_TRUE(ParentColor(FLabel));
  EXPECT_EQ(Color(FLabel), clBtnFace);  // the panel's

  EXPECT_FALSE(ParentColor(FEdit));
  EXPECT_EQ(Color(FEdit), clWindow);
}

TEST_F(ColorProps, ChildrenWithParentColorFollowTheParent) {
  SetColor(FPanel, clRed);
  EXPECT_EQ(Color(FPanel), clRed);
  EXPECT_EQ(Role(FPanel, QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(Color(FLabel), clRed);
  EXPECT_EQ(Role(FLabel, QPalette::Window), QColor(255, 0, 0));
  // A label that follows its parent does not fill its background. It only takes the parent's
  // palette.
  EXPECT_FALSE(FLabel->autoFillBackground());
  // An edit's colour is its own.
  EXPECT_EQ(Color(FEdit), clWindow);
  // The edit paints with the Base role. The panel's red touches neither its Color nor that role.
  EXPECT_EQ(Role(FEdit, QPalette::Base), ColorToQColor(clWindow));
}

TEST_F(ColorProps, OwnColourStopsFollowingAndParentColorReturnsToIt) {
  // Setting an own colour turns ParentColor off and autofill on, so a later change to the panel no
  // longer reaches the label.
  SetColor(FLabel, clYellow);
  EXPECT_FALSE(ParentColor(FLabel));
  EXPECT_TRUE(FLabel->autoFillBackground());
  SetColor(FPanel, clRed);
  EXPECT_EQ(Color(FLabel), clYellow);
  EXPECT_EQ(Role(FLabel, QPalette::Window), QColor(255, 255, 0));

  // Turning ParentColor back on picks up the panel's present red at once and turns autofill off
  // again.
  SetParentColor(FLabel, true);
  EXPECT_EQ(Color(FLabel), clRed);
  EXPECT_EQ(Role(FLabel, QPalette::Window), QColor(255, 0, 0));
  EXPECT_FALSE(FLabel->autoFillBackground());

  // Leaving ParentColor keeps the present colour as the control's own.
  SetParentColor(FLabel, false);
  // After ParentColor was left while the colour was red, blue on the panel leaves the label red.
  SetColor(FPanel, clBlue);
  EXPECT_EQ(Color(FLabel), clRed);
  EXPECT_EQ(Role(FLabel, QPalette::Window), QColor(255, 0, 0));
}

TEST_F(ColorProps, ClDefaultGivesTheKindsDefault) {
  SetColor(FEdit, clAqua);
  // clDefault is not stored as a colour. It brings back the default for the kind of control, which
  // is clWindow for an edit.
  SetColor(FEdit, clDefault);
  EXPECT_EQ(Color(FEdit), clWindow);
  EXPECT_EQ(Role(FEdit, QPalette::Base), ColorToQColor(clWindow));
}

// Which role each kind of control paints its background with.
struct TRoleCase {
  // Becomes the suffix of the test's name through the name generator at the end of
  // INSTANTIATE_TEST_SUITE_P.
  const char* Name;
  // Builds the widget under the given parent, so the form owns and deletes it.
  std::function<QWidget*(QWidget*)> Make;
  QPalette::ColorRole Background;
  QPalette::ColorRole Text;
};

class ColorRoles : public ::testing::TestWithParam<TRoleCase> {};

// Checks that both colours reach the Active and Inactive groups, that Disabled text is left alone,
// and that nothing changes on the parent form.
TEST_P(ColorRoles, ColourAndFontColourGoToTheRolesTheWidgetPaintsWith) {
  QWidget form;
  QWidget* w = GetParam().Make(&form);
  const QColor formBackground = Role(&form, GetParam().Background);
  SetColor(w, clMoneyGreen);
  SetFontColor(w, clMaroon);
  EXPECT_EQ(Role(w, GetParam().Background), ColorToQColor(clMoneyGreen));
  EXPECT_EQ(Role(w, GetParam().Text), ColorToQColor(clMaroon));
  EXPECT_EQ(Role(w, GetParam().Text, QPalette::Inactive), ColorToQColor(clMaroon));
  // Disabled text keeps the theme's grey.
  EXPECT_NE(Role(w, GetParam().Text, QPalette::Disabled), ColorToQColor(clMaroon));
  EXPECT_EQ(Role(&form, GetParam().Background), formBackground);
}

// Panels, labels and check boxes paint with Window and WindowText. Edits and grids use Base and
// Text, and buttons use Button and ButtonText.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ColorRoles,
    ::testing::Values(TRoleCase{"Panel", [](QWidget* p) -> QWidget* { return new TPanel(p); },
                                QPalette::Window, QPalette::WindowText},
                      TRoleCase{"Label", [](QWidget* p) -> QWidget* { return new QLabel(p); },
                                QPalette::Window, QPalette::WindowText},
                      TRoleCase{"CheckBox", [](QWidget* p) -> QWidget* { return new QCheckBox(p); },
                                QPalette::Window, QPalette::WindowText},
                      TRoleCase{"Edit", [](QWidget* p) -> QWidget* { return new QLineEdit(p); },
                                QPalette::Base, QPalette::Text},
                      TRoleCase{"Grid", [](QWidget* p) -> QWidget* { return new TStringGrid(p); },
                                QPalette::Base, QPalette::Text},
                      TRoleCase{"Button", [](QWidget* p) -> QWidget* { return new QPushButton(p); },
                                QPalette::Button, QPalette::ButtonText}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST_F(ColorProps, FontAndParentFont) {
  // ParentFont works the same way as ParentColor. With an own font, a change to the parent does
  // not reach the child; turning ParentFont on takes the parent's present font; turning it off
  // keeps that font. The sizes go 14, then 6, then 16, and stay at 16.
  EXPECT_TRUE(ParentFont(FLabel));
  QFont big(QStringLiteral("DejaVu Sans"));
  big.setPointSize(14);
  SetFont(FPanel, big);
  EXPECT_FALSE(ParentFont(FPanel));
  EXPECT_EQ(Font(FLabel).pointSize(), 14);

  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPointSize(6);
  SetFont(FLabel, small);
  EXPECT_FALSE(ParentFont(FLabel));
  big.setPointSize(16);
  SetFont(FPanel, big);
  EXPECT_EQ(Font(FLabel).pointSize(), 6);

  SetParentFont(FLabel, true);
  EXPECT_TRUE(ParentFont(FLabel));
  EXPECT_EQ(Font(FLabel).pointSize(), 16);

  // Leaving ParentFont keeps the present font.
  SetParentFont(FLabel, false);
  big.setPointSize(20);
  SetFont(FPanel, big);
  EXPECT_EQ(Font(FLabel).pointSize(), 16);
}

TEST_F(ColorProps, FontColourIsInheritedLikeTheFont) {
  // The font colour is bound to ParentFont, not to ParentColor. Setting the label's font colour
  // turns its ParentFont off, and turning ParentFont back on brings the panel's maroon back.
  EXPECT_EQ(FontColor(FLabel), clWindowText);
  SetFontColor(FPanel, clMaroon);
  EXPECT_EQ(FontColor(FLabel), clMaroon);
  EXPECT_EQ(Role(FLabel, QPalette::WindowText), ColorToQColor(clMaroon));
  EXPECT_TRUE(ParentFont(FLabel));
  EXPECT_FALSE(ParentFont(FPanel));

  SetFontColor(FLabel, clNavy);
  EXPECT_FALSE(ParentFont(FLabel));
  SetParentFont(FLabel, true);
  EXPECT_EQ(FontColor(FLabel), clMaroon);
  EXPECT_EQ(Role(FLabel, QPalette::WindowText), ColorToQColor(clMaroon));
}

// --- texts ---

struct TCaptionCase {
  const char* Name;
  std::function<QWidget*(QWidget*)> Make;
  // Reads the text each kind of widget actually shows, so the test checks more than what Caption()
  // gives back.
  std::function<QString(QWidget*)> Shown;  // what the widget shows
};

class Captions : public ::testing::TestWithParam<TCaptionCase> {};

// SetCaption and SetText go to the same shown text, whichever kind of widget it is.
TEST_P(Captions, ReachWhatTheWidgetShows) {
  QWidget form;
  QWidget* w = GetParam().Make(&form);
  SetCaption(w, QStringLiteral("Übersicht"));
  EXPECT_EQ(Caption(w), QStringLiteral("Übersicht"));
  EXPECT_EQ(GetParam().Shown(w), QStringLiteral("Übersicht"));
  SetText(w, QStringLiteral("Text 2"));
  EXPECT_EQ(Text(w), QStringLiteral("Text 2"));
  EXPECT_EQ(GetParam().Shown(w), QStringLiteral("Text 2"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Captions,
    ::testing::Values(
        TCaptionCase{"Panel", [](QWidget* p) -> QWidget* { return new TPanel(p); },
                     [](QWidget* w) { return static_cast<TPanel*>(w)->Caption(); }},
        TCaptionCase{"GroupBox", [](QWidget* p) -> QWidget* { return new TGroupBox(p); },
                     [](QWidget* w) { return static_cast<QGroupBox*>(w)->title(); }},
        TCaptionCase{"Label", [](QWidget* p) -> QWidget* { return new QLabel(p); },
                     [](QWidget* w) { return static_cast<QLabel*>(w)->text(); }},
        TCaptionCase{"Button", [](QWidget* p) -> QWidget* { return new QPushButton(p); },
                     [](QWidget* w) { return static_cast<QPushButton*>(w)->text(); }},
        TCaptionCase{"CheckBox", [](QWidget* p) -> QWidget* { return new QCheckBox(p); },
                     [](QWidget* w) { return static_cast<QCheckBox*>(w)->text(); }},
        TCaptionCase{"Edit", [](QWidget* p) -> QWidget* { return new QLineEdit(p); },
                     [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }},
        TCaptionCase{"TabSheet",
                     [](QWidget* p) -> QWidget* {
                       // Two sheets are created and the second one is returned, so its PageIndex
                       // is 1. Shown then reads that tab's text, which proves the caption reaches
                       // the right tab.
                       auto* pc = new TPageControl(p);
                       new TTabSheet(pc);
                       return new TTabSheet(pc);
                     },
                     [](QWidget* w) {
                       auto* sheet = static_cast<TTabSheet*>(w);
                       return sheet->PageControl()->tabText(sheet->PageIndex());
                     }},
        TCaptionCase{"Window", [](QWidget* p) -> QWidget* { return new QDialog(p); },
                     [](QWidget* w) { return w->windowTitle(); }}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Texts, WidgetsWithoutACaptionGiveEmpty) {
  QWidget form;
  QWidget* plain = new QWidget(&form);
  // A plain QWidget has nothing that shows a caption, so setting one leaves Caption empty.
  SetCaption(plain, QStringLiteral("x"));
  EXPECT_EQ(Caption(plain), QString());
  EXPECT_EQ(Caption(nullptr), QString());
}

// --- Tag, Name, hints ---

TEST(TagAndName, AnyComponentCarriesThem) {
  // Tag works on any QObject, the timer included. It starts at 0 and takes negative values too.
  QWidget form;
  auto* timer = new QTimer(&form);
  EXPECT_EQ(Tag(timer), 0);
  SetTag(timer, 999);
  SetTag(&form, -5);
  EXPECT_EQ(Tag(timer), 999);
  EXPECT_EQ(Tag(&form), -5);
  // Name is the Qt objectName, read and written directly.
  SetName(timer, QStringLiteral("TimerPingAllg"));
  EXPECT_EQ(Name(timer), QStringLiteral("TimerPingAllg"));
  EXPECT_EQ(timer->objectName(), QStringLiteral("TimerPingAllg"));
}

TEST(Hints, ShowHintComesFromTheParentUntilSet) {
  QWidget form;
  auto* panel = new TPanel(&form);
  auto* label = new QLabel(panel);
  // The hint is stored, but the tooltip stays empty, since the forms show hints themselves.
  SetHint(label, QStringLiteral("Hilfe"));
  EXPECT_EQ(Hint(label), QStringLiteral("Hilfe"));
  EXPECT_TRUE(label->toolTip().isEmpty());  // the forms show hints themselves
  EXPECT_FALSE(ShowHint(label));
  // Setting ShowHint on the form reaches the label through the panel, because the label's
  // ParentShowHint is still on.
  SetShowHint(&form, true);
  EXPECT_TRUE(ShowHint(label));
  EXPECT_TRUE(ParentShowHint(label));
  // An own ShowHint value turns ParentShowHint off; setting ParentShowHint again brings the form's
  // true back.
  SetShowHint(label, false);
  EXPECT_FALSE(ParentShowHint(label));
  EXPECT_FALSE(ShowHint(label));
  SetParentShowHint(label, true);
  EXPECT_TRUE(ShowHint(label));
}

// --- constraints reach Qt's size limits ---

TEST(ConstraintsProps, BecomeTheWidgetsMinimumAndMaximumSize) {
  QWidget form;
  auto* panel = new TPanel(&form);
  // A maximum of 0 means no limit, so the maximum height becomes QWIDGETSIZE_MAX. Asking for 500 x
  // 10 is clamped to 300 x 50.
  SetConstraints(panel, TSizeConstraints{100, 50, 300, 0});
  EXPECT_EQ(Constraints(panel), (TSizeConstraints{100, 50, 300, 0}));
  EXPECT_EQ(panel->minimumSize(), QSize(100, 50));
  EXPECT_EQ(panel->maximumWidth(), 300);
  EXPECT_EQ(panel->maximumHeight(), QWIDGETSIZE_MAX);
  SetBounds(panel, 0, 0, 500, 10);
  EXPECT_EQ(panel->size(), QSize(300, 50));
  // Negative limits count as none.
  SetConstraints(panel, TSizeConstraints{-1, -1, -1, -1});
  EXPECT_EQ(Constraints(panel), TSizeConstraints{});
  EXPECT_EQ(panel->minimumSize(), QSize(0, 0));
}

TEST(AnchorSet, BehavesAsASet) {
  TAnchors a = akLeft | akRight;
  EXPECT_TRUE(a.Contains(akLeft));
  EXPECT_TRUE(a.Contains(akRight));
  EXPECT_FALSE(a.Contains(akTop));
  // Include and Exclude can be chained in one statement. Bits and FromBits round-trip to an equal
  // set.
  a.Include(akBottom).Exclude(akLeft);
  EXPECT_EQ(a, (TAnchors{akRight, akBottom}));
  EXPECT_EQ(TAnchors::FromBits(a.Bits()), a);
  QWidget form;
  auto* w = new QWidget(&form);
  // A widget that was never aligned has kDefaultAnchors and alNone.
  EXPECT_EQ(Anchors(w), kDefaultAnchors);
  EXPECT_EQ(Align(w), alNone);
}

}  // namespace

// Each case uses a fresh form, so the default check at the start is repeated every time.
// WindowType_Mask separates the window type from the hint flags. Only bsNone is frameless, and the
// fixed-size hint is set exactly when the style is not sizeable.
TEST(WindowBorder, StyleChoosesTheWindowsFlags) {
  struct Case {
    TFormBorderStyle style;
    bool sizeable;
    Qt::WindowType type;
    bool frameless;
  };
  const Case cases[] = {
      {bsSizeable, true, Qt::Window, false},  {bsSingle, false, Qt::Window, false},
      {bsDialog, false, Qt::Dialog, false},   {bsToolWindow, false, Qt::Tool, false},
      {bsSizeToolWin, true, Qt::Tool, false}, {bsNone, false, Qt::Window, true}};
  for (const Case& c : cases) {
    QWidget form;
    EXPECT_EQ(FormBorderStyle(&form), bsSizeable) << "the default";
    SetFormBorderStyle(&form, c.style);
    EXPECT_EQ(FormBorderStyle(&form), c.style);
    EXPECT_EQ(IsSizeableBorder(c.style), c.sizeable);
    EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, c.type) << int(c.style);
    EXPECT_EQ(form.windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless) << int(c.style);
    EXPECT_EQ(form.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint), !c.sizeable);
  }
}
