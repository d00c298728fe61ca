// Control utilities: edit heights and text widths from the fonts, the collectors' order, action
// images onto buttons, disabled tool bar images, the Windows version table, the classic grid
// style, loading marks, borderless panels, combo edits.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <cmath>
#include <string>

#include "base/ui/CustomControlFuncs.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclImageList.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclStringGrid.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/base/ui/dpi/DpiTestSupport.h"

// Grids of later units, known to the utilities by their class names.
class TrhTypeGrid : public TStringGrid {
  Q_OBJECT
};

// TDBGrid is a QTableView, not a TStringGrid, yet the classic grid style test expects
// SetClassicGridStyle to take it while a plain QTableView stays unstyled.
class TDBGrid : public QTableView {
  Q_OBJECT
};

namespace {

// A line edit that also implements IComboEdit, so GetComboEditButtonWidth and GetComboEditFont
// report 21 and the DejaVu Serif font from the interface, while a plain QLineEdit gives 0 and its
// own font.
class TFakeComboEdit : public QLineEdit, public IComboEdit {
  Q_OBJECT

 public:
  int ButtonWidth() const override { return 21; }
  QFont EditFont() const override { return QFont(QStringLiteral("DejaVu Serif"), 11); }
};

// Stands in as a tool bar's image source; the disabled list built from it must copy its 16 by 12
// size and its two images, with every alpha scaled by DisabledOpacity.
class TFakeVirtualList : public QObject, public IVirtualImageList {
  Q_OBJECT

 public:
  int ImageWidth() const override { return 16; }
  int ImageHeight() const override { return 12; }
  int ImageCount() const override { return 2; }
  // Image 0 is opaque red and image 1 is blue at alpha 200, each with a fully transparent corner
  // pixel, so the test can check scaled alpha, an alpha that stays 0, and an unchanged colour
  // channel.
  QImage ImageBitmap(int Index) const override {
    QImage img(16, 12, QImage::Format_ARGB32);
    img.fill(Index == 0 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 200));
    img.setPixel(0, 0, qRgba(0, 255, 0, 0));
    return img;
  }
  int DisabledOpacity() const override { return 125; }
};

// Its public fields let a test pick the image source and read back whatever disabled list the
// utilities store through SetToolBarDisabledImages.
class TFakeToolBar : public QWidget, public IToolBarImages {
  Q_OBJECT

 public:
  explicit TFakeToolBar(QWidget* Parent) : QWidget(Parent) {}
  QObject* ToolBarImages() const override { return FImages; }
  TImageList* ToolBarDisabledImages() const override { return FDisabled; }
  void SetToolBarDisabledImages(TImageList* List) override { FDisabled = List; }
  QObject* FImages = nullptr;
  TImageList* FDisabled = nullptr;
};

// --- fonts and sizes ---

class FontSizes : public ::testing::TestWithParam<QFont> {};

TEST_P(FontSizes, EditHeightIsTheFontHeightPlusEightBorders) {
  const QFont font = GetParam();
  const int height = QFontMetrics(font).height();
  // The edit height is the font's line height plus 8; a font whose line height is 13 gives an edit
  // 21 high.
  EXPECT_EQ(CalcEditHeight(font), height + 8);
  QWidget form;
  auto* edit = new QLineEdit(&form);
  // Starting at height 50 makes the adjustment visible, since the edit has to shrink to the
  // computed height.
  SetBounds(edit, 4, 4, 100, 50);
  AdjustEditHeight(edit, &font);
  EXPECT_EQ(Height(edit), height + 8);
  // Without a font: the edit's own.
  SetFont(edit, font);
  // Reset to 50 so the second adjustment, which measures the edit's own font, again has to change
  // the height.
  SetHeight(edit, 50);
  AdjustEditHeight(edit);
  EXPECT_EQ(Height(edit), QFontMetrics(edit->font()).height() + 8);
}

TEST_P(FontSizes, TextWidthsAreMeasuredInTheFont) {
  const QFont font = GetParam();
  const QString text = QStringLiteral("Größe ändern");
  EXPECT_EQ(GetFontTextWidth(text, &font), QFontMetrics(font).horizontalAdvance(text));
  // At another density the pixel height of the font stays.
  QFont pixels = font;
  // A point-sized font is turned into pixels at 96 dpi: 8 pt gives lround(10.67) = 11 px, 12 pt
  // gives 16 px and 20 pt gives lround(26.67) = 27 px; a width asked for at 144 dpi must equal the
  // width at that pixel size.
  if (pixels.pixelSize() <= 0) pixels.setPixelSize(int(std::lround(font.pointSizeF() * 96 / 72.0)));
  EXPECT_EQ(GetFontTextWidth(text, &font, 144), QFontMetrics(pixels).horizontalAdvance(text));
  // Empty text and a null font both measure 0.
  EXPECT_EQ(GetFontTextWidth(QString(), &font), 0);
  EXPECT_EQ(GetFontTextWidth(text, nullptr), 0);
}

// Both sides of each expectation measure the same QFont, so the tests hold for whichever font the
// system resolves for these families.
INSTANTIATE_TEST_SUITE_P(Fonts, FontSizes,
                         ::testing::Values(QFont(QStringLiteral("Microsoft Sans Serif"), 8),
                                           QFont(QStringLiteral("DejaVu Sans"), 12),
                                           QFont(QStringLiteral("Liberation Serif"), 20)));

TEST(ControlFuncs, DefaultFont) {
  const QFont font = CreateDefaultFont();
  EXPECT_EQ(font.family(), QStringLiteral("Microsoft Sans Serif"));
  EXPECT_EQ(font.pointSize(), 8);
  // The classic form font: its edits are 8 borders higher than its lines.
  EXPECT_EQ(CalcEditHeight(font), QFontMetrics(font).height() + 8);
}

// --- collectors ---

TEST(ControlFuncs, CollectorsWalkDepthFirst) {
  QWidget form;
  auto* lists1 = new TActionList(&form);
  auto* panel = new TPanel(&form);
  auto* b1 = new TBitBtn(panel);
  auto* s1 = new TSpeedButton(panel);
  auto* inner = new TPanel(panel);
  auto* b2 = new QPushButton(inner);
  auto* s2 = new TSpeedButton(inner);
  auto* lists2 = new TActionList(&form);
  auto* b3 = new TBitBtn(&form);
  auto* s3 = new TSpeedButton(&form);
  auto* box = new TScrollBox(&form);
  // The button sits on the scroll box's Client() rather than on the box, so the walk has to
  // descend through the client widget.
  auto* b4 = new QPushButton(box->Client());
  new QLineEdit(&form);

  // The walk is depth first in creation order: b1 in the panel, b2 in the inner panel, b3 on the
  // form, then b4 in the scroll box's client; speed buttons are listed on their own, and the line
  // edit is never collected.
  EXPECT_EQ(TGenClassFuncs::GetButtons(&form), (std::vector<QPushButton*>{b1, b2, b3, b4}));
  EXPECT_EQ(TGenClassFuncs::GetSpeedButtons(&form), (std::vector<TSpeedButton*>{s1, s2, s3}));
  EXPECT_EQ(TGenClassFuncs::GetActionLists(&form), (std::vector<TActionList*>{lists1, lists2}));
  // Starting from the inner panel collects only its own subtree; a null root gives an empty list.
  EXPECT_EQ(TGenClassFuncs::GetButtons(inner), (std::vector<QPushButton*>{b2}));
  EXPECT_TRUE(TGenClassFuncs::GetButtons(nullptr).empty());
}

// --- action images ---

struct TActionForm {
  // Form must stay the first member: the other members are created as its children in their
  // initializers, and deleting Form deletes them all.
  QWidget Form;
  TImageList* Images = new TImageList(&Form);
  TActionList* Actions = new TActionList(&Form);
  TAction* Indexed = new TAction(Actions);
  TAction* Unindexed = new TAction(Actions);
  TActionList* Bare = new TActionList(&Form);  // without an image list
  TAction* BareAction = new TAction(Bare);
  TActionForm() {
    Actions->SetImages(Images);
    Indexed->SetImageIndex(2);
    BareAction->SetImageIndex(4);
  }
};

TEST(ActionImages, ButtonsWithoutGlyphTakeTheActionsImage) {
  TActionForm f;
  auto* panel = new TPanel(&f.Form);
  auto* bit = new TBitBtn(panel);
  bit->SetAction(f.Indexed);
  auto* speed = new TSpeedButton(&f.Form);
  speed->SetAction(f.Indexed);
  auto* glyphed = new TBitBtn(panel);
  glyphed->SetAction(f.Indexed);
  glyphed->SetGlyph(SolidImage(16, 16, Qt::red));
  auto* unindexed = new TSpeedButton(panel);
  unindexed->SetAction(f.Unindexed);
  auto* bare = new TBitBtn(panel);
  bare->SetAction(f.BareAction);
  auto* noAction = new TBitBtn(panel);

  // Reaches bit through the panel and speed directly on the form; both take the action's list and
  // its image index 2.
  SetActionImagesOfForm(&f.Form);
  EXPECT_EQ(bit->Images(), f.Images);
  EXPECT_EQ(bit->ImageIndex(), 2);
  EXPECT_EQ(speed->Images(), f.Images);
  EXPECT_EQ(speed->ImageIndex(), 2);
  // A glyph stays what the button shows.
  EXPECT_EQ(glyphed->Images(), nullptr);
  EXPECT_EQ(glyphed->Glyph().size(), QSize(16, 16));
  // An action without an image index, an action whose list has no images, and a button without an
  // action each leave the button with no list; the button without an action keeps index -1.
  EXPECT_EQ(unindexed->Images(), nullptr);
  EXPECT_EQ(bare->Images(), nullptr);
  EXPECT_EQ(noAction->Images(), nullptr);
  EXPECT_EQ(noAction->ImageIndex(), -1);
}

TEST(ActionImages, TheOperationDoesNothingWithoutListsOrComponents) {
  TActionForm f;
  auto* bit = new TBitBtn(&f.Form);
  bit->SetAction(f.Indexed);
  // SetActionImageToButton takes the action lists and returns an operation on components; an empty
  // set of lists or of components changes nothing.
  SetActionImageToButton({})({bit});
  EXPECT_EQ(bit->Images(), nullptr);
  SetActionImageToButton({f.Actions})({});
  EXPECT_EQ(bit->Images(), nullptr);
  // The list without images is skipped and a null entry among the components is tolerated; bit
  // still takes its image from f.Actions.
  SetActionImageToButton({f.Bare, f.Actions})({nullptr, &f.Form, bit});
  EXPECT_EQ(bit->Images(), f.Images);
}

TEST(ActionImages, ButtonsShowTheImage) {
  TActionForm f;
  f.Images->Add(SolidImage(16, 16, Qt::red));
  auto* bit = new TBitBtn(&f.Form);
  EXPECT_TRUE(bit->icon().isNull());
  bit->SetImages(f.Images);
  bit->SetImageIndex(0);
  EXPECT_FALSE(bit->icon().isNull());
  // The icon size follows the list's images; a glyph overrides it with its own 20 by 10, and
  // clearing the glyph returns to the list's 16 by 16.
  EXPECT_EQ(bit->iconSize(), QSize(16, 16));
  EXPECT_FALSE(HasGlyphImage(bit));
  bit->SetGlyph(SolidImage(20, 10, Qt::blue));
  EXPECT_TRUE(HasGlyphImage(bit));
  EXPECT_EQ(bit->iconSize(), QSize(20, 10));
  bit->SetGlyph(QImage());
  EXPECT_EQ(bit->iconSize(), QSize(16, 16));
  // The image goes with its list.
  delete f.Images;
  EXPECT_EQ(bit->Images(), nullptr);
  EXPECT_TRUE(bit->icon().isNull());
  QPushButton plain;
  // A plain QPushButton and a null control both report no glyph.
  EXPECT_FALSE(HasGlyphImage(&plain));
  EXPECT_FALSE(HasGlyphImage(nullptr));
}

// --- disabled tool bar images ---

TEST(DisabledToolbarImages, MadeFromTheVirtualListWithItsOpacity) {
  // Runs once with the marker and once without; only the list's Tag differs, 999 with the marker
  // and 0 without.
  for (bool marker : {true, false}) {
    QWidget form;
    auto* source = new TFakeVirtualList;
    source->setParent(&form);
    auto* bar = new TFakeToolBar(&form);
    bar->FImages = source;
    // The disabled list is created as a child of the tool bar and handed over through
    // SetToolBarDisabledImages.
    PrepareFormImages(&form, marker);

    TImageList* list = bar->FDisabled;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parent(), bar);
    EXPECT_EQ(list->Tag(), marker ? 999 : 0);
    EXPECT_EQ(list->DrawingStyle(), dsTransparent);
    EXPECT_EQ(list->ColorDepth(), cd32Bit);
    EXPECT_EQ(list->Width(), 16);
    EXPECT_EQ(list->Height(), 12);
    ASSERT_EQ(list->Count(), 2);
    const QImage first = list->Image(0).convertToFormat(QImage::Format_ARGB32);
    const QImage second = list->Image(1).convertToFormat(QImage::Format_ARGB32);
    // 255 x 125 / 255 = 125; 200 x 125 / 255 = 98.04 -> 98.
    EXPECT_EQ(qAlpha(first.pixel(5, 5)), 125);
    EXPECT_EQ(qAlpha(second.pixel(5, 5)), 98);
    // The transparent corner stays at alpha 0 and red stays 255, so only alpha is scaled and
    // colours are not greyed.
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(first.pixel(5, 5)), 255);
  }
}

// Three tool bars keep what they have: one already holding a disabled list, one whose images are a
// plain TImageList instead of a virtual list, and one with no images.
TEST(DisabledToolbarImages, LeftAlone) {
  QWidget form;
  auto* source = new TFakeVirtualList;
  source->setParent(&form);
  auto* plainImages = new TImageList(&form);
  auto* existing = new TImageList(&form);
  auto* hasDisabled = new TFakeToolBar(&form);
  hasDisabled->FImages = source;
  hasDisabled->FDisabled = existing;
  auto* notVirtual = new TFakeToolBar(&form);
  notVirtual->FImages = plainImages;
  auto* noImages = new TFakeToolBar(&form);
  CreateDisabledToolbarImages(&form, true);
  EXPECT_EQ(hasDisabled->FDisabled, existing);
  EXPECT_EQ(notVirtual->FDisabled, nullptr);
  EXPECT_EQ(noImages->FDisabled, nullptr);
}

// --- platform ---

struct TVersionCase {
  int Major, Minor, Build;
  int Kind;  // the one kind that matches; -1 none
};

constexpr int kNoKind = -1;

class WindowsVersion : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(WindowsVersion, TableOfKinds) {
  const TVersionCase& c = GetParam();
  // Kinds run from -1 to 5, so each version must match exactly its one kind and fail for -1, for 5
  // and for every other kind.
  for (int kind = -1; kind <= 5; ++kind) {
    EXPECT_EQ(WindowsVersionMatches(kind, c.Major, c.Minor, c.Build),
              c.Kind != kNoKind && kind == c.Kind)
        << "kind " << kind;
    // This system never runs on Windows.
    EXPECT_FALSE(IsWindowsVersion(kind));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, WindowsVersion,
    ::testing::Values(TVersionCase{6, 1, 7601, 0}, TVersionCase{6, 2, 9200, 1},
                      TVersionCase{6, 3, 9600, 2}, TVersionCase{10, 0, 19045, 3},
                      TVersionCase{10, 0, 21999, 3}, TVersionCase{10, 0, 22000, 4},
                      TVersionCase{10, 0, 26100, 4}, TVersionCase{6, 0, 6002, kNoKind},
                      TVersionCase{11, 0, 22000, kNoKind}));

TEST(ControlFuncs, ClassicGridStyleForStringAndDataGridsOnly) {
  TStringGrid grid;
  TrhTypeGrid typed;
  TDBGrid data;
  QTableView table;
  // Null is passed along with the grids and must be ignored; TrhTypeGrid is refused although it
  // derives from TStringGrid.
  for (QObject* o : std::initializer_list<QObject*>{&grid, &typed, &data, &table, nullptr})
    SetClassicGridStyle(o);
  EXPECT_TRUE(ClassicGridStyle(&grid));
  EXPECT_FALSE(ClassicGridStyle(&typed));
  EXPECT_TRUE(ClassicGridStyle(&data));
  EXPECT_FALSE(ClassicGridStyle(&table));
}

// --- components ---

TEST(ControlFuncs, LoadingUpTheParentChain) {
  QWidget form;
  auto* panel = new TPanel(&form);
  auto* edit = new QLineEdit(panel);
  auto* list = new TImageList(&form);
  EXPECT_FALSE(IsLoadingComponent(edit));
  // The loading flag on the form covers every descendant, the non-widget image list included.
  SetComponentLoading(&form, true);
  EXPECT_TRUE(IsLoadingComponent(edit));
  EXPECT_TRUE(IsLoadingComponent(list));
  EXPECT_TRUE(IsLoadingComponent(&form));
  SetComponentLoading(&form, false);
  EXPECT_FALSE(IsLoadingComponent(edit));
  // A flag on the panel covers the panel's children but not the form above it; null is never
  // loading.
  SetComponentLoading(panel, true);
  EXPECT_TRUE(IsLoadingComponent(edit));
  EXPECT_FALSE(IsLoadingComponent(&form));
  EXPECT_FALSE(IsLoadingComponent(nullptr));
}

TEST(ControlFuncs, BorderlessPanel) {
  TPanel host;
  TPanel* panel = CreateBorderlessPanel(&host);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parent(), &host);
  EXPECT_EQ(panel->BevelInner(), bvNone);
  EXPECT_EQ(panel->BevelOuter(), bvNone);
  EXPECT_EQ(panel->BorderStyle(), bsNone);
  TScrollBox box;
  TPanel* inBox = CreateBorderlessPanel(&box);
  // Inside a scroll box the panel is placed on the client widget, yet ParentControl reports the
  // box itself; a null host gives no panel.
  EXPECT_EQ(inBox->parent(), box.Client());
  EXPECT_EQ(ParentControl(inBox), &box);
  EXPECT_EQ(CreateBorderlessPanel(nullptr), nullptr);
}

TEST(ControlFuncs, ComboEditAndMechanicalAccess) {
  TFakeComboEdit combo;
  QLineEdit plain;
  SetFont(&plain, QFont(QStringLiteral("DejaVu Sans"), 9));
  EXPECT_EQ(GetComboEditButtonWidth(&combo), 21);
  EXPECT_EQ(GetComboEditFont(&combo).family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(GetComboEditButtonWidth(&plain), 0);
  EXPECT_EQ(GetComboEditFont(&plain), plain.font());
  EXPECT_EQ(GetControlFontHandle(&plain), plain.font());

  // Each setter must round trip through the matching getter on a plain line edit;
  // SetImageListScaled with a null list is tolerated.
  SetControlColor(&plain, clYellow);
  EXPECT_EQ(Color(&plain), clYellow);
  SetControlFontColor(&plain, clRed);
  EXPECT_EQ(FontColor(&plain), clRed);
  SetControlHeight(&plain, 33);
  EXPECT_EQ(Height(&plain), 33);
  TImageList list;
  SetImageListScaled(&list, true);
  EXPECT_TRUE(list.Scaled());
  SetImageListScaled(nullptr, true);
}

TEST(ControlFuncs, PublishedProperties) {
  TBitBtn bit;
  QPushButton plain;
  TAction action;
  bit.SetAction(&action);
  // A TBitBtn publishes all six names, a plain QPushButton does not publish Glyph, and null
  // publishes nothing.
  for (const char* name : {"Glyph", "Caption", "Images", "ImageIndex", "NumGlyphs", "Action"})
    EXPECT_TRUE(PublishesProperty(&bit, name)) << name;
  EXPECT_FALSE(PublishesProperty(&plain, "Glyph"));
  EXPECT_FALSE(PublishesProperty(nullptr, "Glyph"));
  // ControlAction gives back the action set through SetAction, and null for a button that cannot
  // carry one.
  EXPECT_EQ(ControlAction(&bit), &action);
  EXPECT_EQ(ControlAction(&plain), nullptr);
  EXPECT_STREQ(kGlyphPropertyName, "Glyph");
}

}  // namespace

#include "ControlFuncsTest.moc"
