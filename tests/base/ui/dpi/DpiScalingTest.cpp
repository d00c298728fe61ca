// DPI scaling: image lists, pictures and glyphs rendered at the device resolution, the walks'
// failure texts, nothing at 96 ppi, and the geometry routines of the classic walks.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/ui/CustomControlFuncs.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclImageList.h"
#include "base/ui/VclPanels.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/base/ui/dpi/DpiTestSupport.h"
#include "tests/support/CaptureSink.h"

namespace {

// A base form as far as scaling sees it.
class TFakeBaseForm : public QWidget, public IScaleStateForm {
  Q_OBJECT

 public:
  // Returns whatever the test stored in FState, so each case can put the form into any scale
  // state; GlyphEnlargement uses ssScaled here to show that an already scaled window gets no
  // enlarged glyphs.
  TScaleState ScaleState() const override { return FState; }
  // Starts as ssScaling, the state in which the walk enlarges glyphs at 144 ppi.
  TScaleState FState = ssScaling;
};

// An image control of a later unit.
class TFakeImage : public QWidget, public IImageControl {
  Q_OBJECT

 public:
  explicit TFakeImage(QWidget* Parent) : QWidget(Parent) {}
  // Read by the picture rule: a stretched picture is left at its logical pixels, as the Stretched
  // case of ImageControlRule expects.
  bool Stretch() const override { return FStretch; }
  // Read by the picture rule: an auto-sized picture is left alone, as the AutoSized case expects.
  bool AutoSize() const override { return FAutoSize; }
  // Hands out the bitmap itself by reference, so the scaling code replaces it in place and the
  // tests read the result from FBitmap.
  QImage& PictureBitmap() override { return FBitmap; }
  // Counts change notifications, so ImageControlRule can check that a rendered picture is
  // announced once and an untouched one not at all.
  void PictureChanged() override { ++FChanges; }
  bool FStretch = false;
  bool FAutoSize = false;
  QImage FBitmap;
  int FChanges = 0;
};

// An image list of another kind (a list that renders itself).
class TOtherList : public TImageList {
  Q_OBJECT
};

// Builds a list of Count images of w x h with a one-pixel blue frame, red inside for the first and
// green for the rest. The frame lets a test tell a stretched rendering (frame colour in every
// corner of the cell) from a centred one (transparent margin around the frame).
TImageList* FramedList(QObject* Owner, int w, int h, int Count = 2) {
  auto* list = new TImageList(Owner);
  list->SetSize(w, h);
  for (int i = 0; i < Count; ++i)
    list->Add(FramedImage(w, h, Qt::blue, i == 0 ? Qt::red : Qt::green));
  return list;
}

// Compares count, pixel size, device pixel ratio and pixels; both sides go through ARGB32 first so
// a different storage format alone is no difference, while a changed ratio is.
bool SameImages(const TImageList& List, const std::vector<QImage>& Images) {
  if (List.Count() != int(Images.size())) return false;
  for (int i = 0; i < List.Count(); ++i) {
    const QImage a = List.Image(i);
    if (a.size() != Images[i].size() || a.devicePixelRatio() != Images[i].devicePixelRatio() ||
        a.convertToFormat(QImage::Format_ARGB32) !=
            Images[i].convertToFormat(QImage::Format_ARGB32))
      return false;
  }
  return true;
}

// Takes a snapshot of every image before a call, so a test can prove afterwards that nothing
// changed.
std::vector<QImage> ImagesOf(const TImageList& List) {
  std::vector<QImage> out;
  for (int i = 0; i < List.Count(); ++i)
    out.push_back(List.Image(i));
  return out;
}

// --- image lists ---

struct TListCase {
  int Ppi;
  // For example 120 ppi: 16 * 120 / 96 = 20 and 10 * 120 / 96 = 12.5, which rounds to 13; at 72
  // ppi 7.5 rounds to 8.
  int DeviceWidth, DeviceHeight;  // MulDiv(16 / 10, ppi, 96)
  // Whether the expected cell is filled by the stretched image or holds the 16 x 10 pixels centred
  // one to one.
  bool Stretched;
};

class ImageListAtDensity : public ::testing::TestWithParam<TListCase> {};

TEST_P(ImageListAtDensity, RendersAtDeviceResolution) {
  const TListCase& c = GetParam();
  // Pins the density for this test only; the destructor hands the screen's own density back, so
  // later tests are not affected.
  TPinnedPpi ppi(c.Ppi);
  QObject owner;
  TImageList* list = FramedList(&owner, 16, 10);
  ResizeImageListImages(list);

  // Tag 999 together with Scaled marks the list as done, which is what keeps later walks from
  // scaling it a second time.
  EXPECT_EQ(list->Tag(), 999);
  EXPECT_TRUE(list->Scaled());
  // The list keeps its logical cell size; only its images carry the device pixels.
  EXPECT_EQ(list->Width(), 16);
  EXPECT_EQ(list->Height(), 10);
  ASSERT_EQ(list->Count(), 2);
  const QImage img = list->Image(0);
  EXPECT_EQ(img.size(), QSize(c.DeviceWidth, c.DeviceHeight));
  // For example 120 / 96 = 1.25, so a 20 x 13 image is still 16 x 10 logical pixels.
  EXPECT_DOUBLE_EQ(img.devicePixelRatio(), c.Ppi / 96.0);
  EXPECT_EQ(list->Image(1).size(), img.size());
  // The inside keeps its colour.
  EXPECT_EQ(PixelAt(img, c.DeviceWidth / 2, c.DeviceHeight / 2), QColor(Qt::red));
  if (c.Stretched) {
    // Stretched over the whole cell: every corner is covered by the frame.
    for (QPoint p : {QPoint(0, 0), QPoint(c.DeviceWidth - 1, 0), QPoint(0, c.DeviceHeight - 1),
                     QPoint(c.DeviceWidth - 1, c.DeviceHeight - 1)}) {
      const QColor px = PixelAt(img, p.x(), p.y());
      EXPECT_EQ(px.alpha(), 255) << p.x() << "," << p.y();
      EXPECT_GT(px.blue(), px.red()) << p.x() << "," << p.y();
    }
  } else {
    // Centred and unstretched: the 16 x 10 pixels one to one, a transparent margin around them.
    const int dx = (c.DeviceWidth - 16) / 2;
    const int dy = (c.DeviceHeight - 10) / 2;
    EXPECT_EQ(PixelAt(img, dx, dy), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(img, dx + 1, dy + 1), QColor(Qt::red));
    EXPECT_EQ(PixelAt(img, dx + 15, dy + 9), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(img, dx + 14, dy + 8), QColor(Qt::red));
    // The pixel diagonally outside each frame corner must be fully transparent, proving the image
    // was not stretched.
    EXPECT_EQ(PixelAt(img, dx - 1, dy - 1).alpha(), 0);
    EXPECT_EQ(PixelAt(img, dx + 16, dy + 10).alpha(), 0);
  }
}

// 72, 144 and 192 ppi expect a stretched cell, 120 and 132 a centred one; each case is named after
// its density.
INSTANTIATE_TEST_SUITE_P(Densities, ImageListAtDensity,
                         ::testing::Values(TListCase{72, 12, 8, true},  // shrunk, not cut
                                           TListCase{120, 20, 13, false},
                                           TListCase{132, 22, 14, false},
                                           TListCase{144, 24, 15, true},
                                           TListCase{192, 32, 20, true}),
                         [](const auto& p) { return std::to_string(p.param.Ppi); });

TEST(ImageListScaling, NeverTwiceAlsoFromAnotherWindow) {
  TPinnedPpi ppi(144);
  QWidget first;
  TImageList* list = FramedList(&first, 16, 16);
  // Scaling the owning window reaches the list and renders it at 24 x 24 (16 * 144 / 96).
  ScaleComponents(&first);
  ASSERT_EQ(list->Tag(), 999);
  const std::vector<QImage> once = ImagesOf(*list);
  ASSERT_EQ(once.front().size(), QSize(24, 24));
  // A second window (or the report panel) that uses the same list.
  QWidget second;
  // Moving the list to a second window must not scale it again: both the walk of that window and
  // the direct call leave the images of the first scaling.
  list->setParent(&second);
  ScaleComponents(&second);
  ResizeImageListImages(list);
  EXPECT_TRUE(SameImages(*list, once));
}

struct TLeftAloneCase {
  const char* Name;
  int Tag;
  bool Scaled;
};

class ImageListLeftAlone : public ::testing::TestWithParam<TLeftAloneCase> {};

// Either mark alone, Tag 999 or Scaled, keeps both the walk and the direct call at 192 ppi away
// from the images.
TEST_P(ImageListLeftAlone, ByTagOrScaledFlag) {
  TPinnedPpi ppi(192);
  QWidget form;
  TImageList* list = FramedList(&form, 16, 16);
  list->SetTag(GetParam().Tag);
  list->SetScaled(GetParam().Scaled);
  const std::vector<QImage> before = ImagesOf(*list);
  ScaleComponents(&form);
  ResizeImageListImages(list);
  EXPECT_TRUE(SameImages(*list, before));
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageListLeftAlone,
                         ::testing::Values(TLeftAloneCase{"Tag999", 999, false},
                                           TLeftAloneCase{"Scaled", 0, true},
                                           TLeftAloneCase{"Both", 999, true}),
                         [](const auto& p) { return std::string(p.param.Name); });

// A subclass of TImageList, an owner that is no image list and nullptr are all passed; none of
// them is scaled or marked, and none throws.
TEST(ImageListScaling, OnlyPlainImageLists) {
  TPinnedPpi ppi(144);
  QObject owner;
  auto* other = new TOtherList;
  other->setParent(&owner);
  other->Add(SolidImage(16, 16, Qt::red));
  ResizeImageListImages(other);
  // The owner itself is no image list, so nothing happens even though it owns one.
  ResizeImageListImages(&owner);
  ResizeImageListImages(nullptr);
  EXPECT_EQ(other->Image(0).size(), QSize(16, 16));
  EXPECT_EQ(other->Tag(), 0);
}

// Three images of 16 x 16 at nine times the density would be 144 x 144 each; the direct call
// throws, and tag, flag and images stay as before, so nothing of the failed attempt is kept.
TEST(ImageListScaling, FailedResizeKeepsTheOldImages) {
  // Nine times the layout density is beyond what an image list holds.
  TPinnedPpi ppi(96 * 9);
  QWidget form;
  TImageList* list = FramedList(&form, 16, 16, 3);
  const std::vector<QImage> before = ImagesOf(*list);
  EXPECT_THROW(ResizeImageListImages(list), std::runtime_error);
  EXPECT_TRUE(SameImages(*list, before));
  EXPECT_EQ(list->Tag(), 0);
  EXPECT_FALSE(list->Scaled());

  // Inside the walk the failure is swallowed: no report, the list as it was.
  ClearCapturedReports();
  // The same failure inside ScaleComponents is caught there and neither reported nor raised.
  EXPECT_NO_THROW(ScaleComponents(&form));
  EXPECT_TRUE(CapturedTexts().empty());
  EXPECT_TRUE(SameImages(*list, before));
}

// --- at the layout density nothing changes ---

TEST(DpiScaling, At96NothingChanges) {
  // At 96 ppi every routine of the walk is called once and must change nothing: list images and
  // marks, the action image hand-over, the glyph, the picture and the panel that lies over the
  // form's edges.
  TPinnedPpi ppi(96);
  TFakeBaseForm form;
  form.resize(300, 200);
  TImageList* list = FramedList(&form, 16, 16);
  auto* actions = new TActionList(&form);
  actions->SetImages(list);
  auto* action = new TAction(actions);
  action->SetImageIndex(1);
  auto* panel = new TPanel(&form);
  SetBounds(panel, 250, 150, 100, 100);  // beyond the form's edges
  auto* speed = new TSpeedButton(panel);
  speed->SetAction(action);
  auto* glyphed = new TBitBtn(panel);
  glyphed->SetGlyph(SolidImage(16, 16, Qt::red));
  auto* image = new TFakeImage(panel);
  SetAlign(image, alTop);
  // RGB888, the format ScaleImage keeps, as ScaleImageRendersAtDeviceResolution shows.
  image->FBitmap = SolidImage(10, 10, Qt::green, QImage::Format_RGB888);
  const std::vector<QImage> before = ImagesOf(*list);

  ScaleForm(&form);
  ScaleComponents(&form);
  ResizeImageListImages(list);
  ScaleImage(image->FBitmap);
  _ResizeGlyph(glyphed);
  ResizeBtnImages(panel);

  EXPECT_TRUE(SameImages(*list, before));
  EXPECT_EQ(list->Tag(), 0);
  EXPECT_FALSE(list->Scaled());
  // At 120 ppi the speed button would take its action's list (see
  // ButtonsWithoutImagesTakeTheirActions); at 96 even that step is skipped.
  EXPECT_EQ(speed->Images(), nullptr);
  EXPECT_EQ(glyphed->Glyph().size(), QSize(16, 16));
  EXPECT_EQ(image->FBitmap.size(), QSize(10, 10));
  EXPECT_EQ(image->FChanges, 0);
  // The panel reaches 350 x 250 on a 300 x 200 form and still keeps its bounds.
  EXPECT_EQ(Bounds(panel), (TBounds{250, 150, 100, 100}));
}

// --- pictures, glyphs and action images in the walk ---

TEST(DpiScaling, ScaleImageRendersAtDeviceResolution) {
  // 8 x 8 logical pixels at 1.25 become 10 x 10 device pixels with ratio 1.25; the format stays
  // RGB888.
  TPinnedPpi ppi(120);
  QImage bitmap = FramedImage(8, 8, Qt::yellow, Qt::black).convertToFormat(QImage::Format_RGB888);
  ScaleImage(bitmap);
  EXPECT_EQ(bitmap.size(), QSize(10, 10));
  EXPECT_DOUBLE_EQ(bitmap.devicePixelRatio(), 1.25);
  EXPECT_EQ(LogicalSize(bitmap), QSize(8, 8));
  EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
  // The frame is one device pixel wide or more, so (5, 5) lies inside and stays black.
  EXPECT_EQ(PixelAt(bitmap, 5, 5), QColor(Qt::black));
  // Rendered once: a second call leaves it.
  const QImage once = bitmap;
  ScaleImage(bitmap);
  // Compares pixels and ratio with the copy, so a second rendering would show as a change of size.
  EXPECT_EQ(bitmap, once);
  QImage none;
  // A null image stays null rather than throwing.
  ScaleImage(none);
  EXPECT_TRUE(none.isNull());
}

struct TImageControlCase {
  const char* Name;
  TAlign Align;
  bool Stretch, AutoSize;
  bool Rendered;
};

class ImageControlRule : public ::testing::TestWithParam<TImageControlCase> {};

// At 144 ppi a 10 x 6 picture is rendered at 15 x 9; in every case its logical size stays 10 x 6.
TEST_P(ImageControlRule, OnlyAlignedUnstretchedPictures) {
  TPinnedPpi ppi(144);
  QWidget form;
  auto* image = new TFakeImage(&form);
  image->FBitmap = SolidImage(10, 6, Qt::green);
  image->FStretch = GetParam().Stretch;
  image->FAutoSize = GetParam().AutoSize;
  SetAlign(image, GetParam().Align);
  ScaleComponents(&form);
  EXPECT_EQ(image->FBitmap.size(), GetParam().Rendered ? QSize(15, 9) : QSize(10, 6));
  EXPECT_EQ(image->FChanges, GetParam().Rendered ? 1 : 0);
  EXPECT_EQ(LogicalSize(image->FBitmap), QSize(10, 6));
}

// Only the client-aligned, unstretched, not auto-sized picture is rendered; an unaligned one, and
// top-aligned ones that stretch or auto-size, keep 10 x 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageControlRule,
    ::testing::Values(TImageControlCase{"Aligned", alClient, false, false, true},
                      TImageControlCase{"NotAligned", alNone, false, false, false},
                      TImageControlCase{"Stretched", alTop, true, false, false},
                      TImageControlCase{"AutoSized", alTop, false, true, false}),
    [](const auto& p) { return std::string(p.param.Name); });

struct TGlyphCase {
  const char* Name;
  int Ppi;
  TScaleState State;
  bool Enlarged;
};

class GlyphEnlargement : public ::testing::TestWithParam<TGlyphCase> {};

// A glyph of two 16 x 16 cells, red and blue, is scaled by the walk; whether it is enlarged
// depends on density and on the form's scale state.
TEST_P(GlyphEnlargement, From150PercentDuringTheFirstScaling) {
  const TGlyphCase& c = GetParam();
  TPinnedPpi ppi(c.Ppi);
  TFakeBaseForm form;
  form.FState = c.State;
  auto* panel = new TPanel(&form);
  auto* button = new TSpeedButton(panel);
  // Two cells of 16 x 16 side by side.
  QImage glyph = SolidImage(32, 16, Qt::red);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x)
      glyph.setPixelColor(x, y, Qt::blue);
  button->SetGlyph(glyph);
  // Two cells, so each device cell is MulDiv(16, ppi, 96) square and the whole glyph twice that
  // wide.
  button->SetNumGlyphs(2);
  ScaleComponents(&form);

  const QImage now = button->Glyph();
  EXPECT_EQ(LogicalSize(now), QSize(32, 16));
  if (c.Enlarged) {
    // At 144 ppi the cell is 24, the glyph 48 x 24; at 192 it is 32, the glyph 64 x 32.
    const int cell = MulDiv(16, c.Ppi, 96);
    EXPECT_EQ(now.size(), QSize(2 * cell, cell));
    EXPECT_DOUBLE_EQ(now.devicePixelRatio(), c.Ppi / 96.0);
    // The centre of each cell keeps its colour, so the red and blue halves do not bleed into each
    // other.
    EXPECT_EQ(PixelAt(now, cell / 2, cell / 2), QColor(Qt::red));
    EXPECT_EQ(PixelAt(now, cell + cell / 2, cell / 2), QColor(Qt::blue));
  } else {
    // Not enlarged means the very same image, pixels and ratio.
    EXPECT_EQ(now, glyph);
  }
}

// 120 ppi is below 150 percent and ssScaled means the window was scaled before; ssScaling and
// ssUnScaled at 144 or 192 ppi enlarge.
INSTANTIATE_TEST_SUITE_P(Cases, GlyphEnlargement,
                         ::testing::Values(TGlyphCase{"At120Not", 120, ssScaling, false},
                                           TGlyphCase{"At144", 144, ssScaling, true},
                                           TGlyphCase{"At192Unscaled", 192, ssUnScaled, true},
                                           TGlyphCase{"AlreadyScaledWindow", 144, ssScaled, false}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(DpiScaling, ButtonsWithoutImagesTakeTheirActions) {
  TPinnedPpi ppi(120);
  QWidget form;
  auto* images = new TImageList(&form);
  // Marked as done so the list's own scaling does not interfere with what is checked here.
  images->SetTag(999);  // not the subject here
  auto* actions = new TActionList(&form);
  actions->SetImages(images);
  auto* withIndex = new TAction(actions);
  // The list holds no images; index 3 is still handed over to the speed button unchanged.
  withIndex->SetImageIndex(3);
  auto* noIndex = new TAction(actions);
  auto* panel = new TPanel(&form);
  auto* speed = new TSpeedButton(panel);
  speed->SetAction(withIndex);
  auto* speedNoIndex = new TSpeedButton(panel);
  speedNoIndex->SetAction(noIndex);
  auto* bit = new TBitBtn(panel);
  bit->SetAction(withIndex);
  auto* bitWithGlyph = new TBitBtn(panel);
  bitWithGlyph->SetAction(withIndex);
  bitWithGlyph->SetGlyph(SolidImage(16, 16, Qt::red));

  // One walk at 120 ppi decides all four buttons.
  ScaleComponents(&form);
  EXPECT_EQ(speed->Images(), images);
  EXPECT_EQ(speed->ImageIndex(), 3);
  // An action without an image index gives its button no list.
  EXPECT_EQ(speedNoIndex->Images(), nullptr);
  // A bit button takes the list only; its own index stays.
  EXPECT_EQ(bit->Images(), images);
  EXPECT_EQ(bit->ImageIndex(), -1);
  // A bit button that has a glyph of its own takes nothing from its action.
  EXPECT_EQ(bitWithGlyph->Images(), nullptr);
}

// Expects the measured density to follow QT_SCALE_FACTOR, for example 96 * 1.25 = 120, and the
// walk to scale a 16 x 16 list only when it differs from 96.
TEST(DpiScaling, ScreenDensityOfThisRun) {
  // The second run of this program sets QT_SCALE_FACTOR=1.25.
  const char* factor = std::getenv("QT_SCALE_FACTOR");
  // Without the variable the factor is 1.0, so the expected density is 96.
  const double f = factor ? QString::fromLatin1(factor).toDouble() : 1.0;
  // Drops any pinned density, so ScreenPpi measures the screen.
  SetScreenPpi(0);
  const int ppi = ScreenPpi();
  EXPECT_EQ(ppi, int(std::lround(96 * f)));

  QWidget form;
  TImageList* list = FramedList(&form, 16, 16);
  const std::vector<QImage> before = ImagesOf(*list);
  ScaleComponents(&form);
  if (ppi == 96) {
    EXPECT_TRUE(SameImages(*list, before));
  } else {
    // At 120 ppi this is 20 x 20 device pixels with ratio 1.25.
    EXPECT_EQ(list->Image(0).size(), QSize(MulDiv(16, ppi, 96), MulDiv(16, ppi, 96)));
    EXPECT_DOUBLE_EQ(list->Image(0).devicePixelRatio(), ppi / 96.0);
  }
}

// --- failures of the walk ---

void FailingRule(QWidget*, QObject* Component) {
  if (Component->property("fails").toBool()) {
    LastScaleStep = "<TestRule>";
    // Two CRLF breaks in the text show how each level of the walk treats them.
    throw std::runtime_error("kaputt\r\nweiter\r\nende");
  }
}

struct TFailureCase {
  const char* Name;
  std::vector<const char*> Names;  // form, containers..., the failing component ("" = none)
  std::vector<std::string> Reports;
  std::string Raised;
};

// Registers the failing rule before each case and removes it afterwards, so walks in other tests
// never meet it.
class ScaleComponentsFailure : public ::testing::TestWithParam<TFailureCase> {
 protected:
  void SetUp() override {
    AddScaleRule(&FailingRule);
    ClearCapturedReports();
  }
  void TearDown() override { RemoveScaleRule(&FailingRule); }
};

// Builds a form, one panel per middle name and a failing component in the innermost one, then
// checks the raised text, the reports of every level and the step name left behind.
TEST_P(ScaleComponentsFailure, OneMessagePerLevelAndStackOnce) {
  const TFailureCase& c = GetParam();
  TPinnedPpi ppi(120);
  QWidget form;
  form.setObjectName(QString::fromUtf8(c.Names.front()));
  QWidget* parent = &form;
  // With two names there is no panel and the failing component sits on the form itself.
  for (size_t i = 1; i + 1 < c.Names.size(); ++i) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(QString::fromUtf8(c.Names[i]));
    parent = panel;
  }
  // A plain QObject suffices: the walk visits owned components, not only widgets.
  auto* failing = new QObject(parent);
  failing->setObjectName(QString::fromUtf8(c.Names.back()));
  failing->setProperty("fails", true);

  std::string raised;
  try {
    ScaleComponents(&form);
  } catch (const std::runtime_error& e) {
    raised = e.what();
  }
  EXPECT_EQ(raised, c.Raised);
  EXPECT_EQ(CapturedTexts(), c.Reports);
  // After a failure the walk names itself again in LastScaleStep, not the rule that failed.
  EXPECT_EQ(LastScaleStep, "<ScaleComponents>");
}

// One report per level, innermost first, each as [parent/component]. The innermost turns only the
// first line break into a space and the next level the other one; "(Stack)" is added once, by the
// first enclosing level or, on the form, only to the raised text. Empty names show as "<kein Name
// win>" and "<kein Name comp>"; umlauts pass through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleComponentsFailure,
    ::testing::Values(
        TFailureCase{"OnTheForm",
                     {"Form1", "Comp1"},
                     {"ScaleComponents: [Form1/Comp1] <TestRule> kaputt weiter\r\nende"},
                     "kaputt weiter\r\nende (Stack)"},
        TFailureCase{"TwoLevels",
                     {"Form1", "Panel1", "Comp1"},
                     {"ScaleComponents: [Panel1/Comp1] <TestRule> kaputt weiter\r\nende",
                      "ScaleComponents: [Form1/Panel1] <ScaleComponents> kaputt weiter ende "
                      "(Stack)"},
                     "kaputt weiter ende (Stack)"},
        TFailureCase{"ThreeLevels",
                     {"Form1", "Panel1", "Panel2", "Comp1"},
                     {"ScaleComponents: [Panel2/Comp1] <TestRule> kaputt weiter\r\nende",
                      "ScaleComponents: [Panel1/Panel2] <ScaleComponents> kaputt weiter ende "
                      "(Stack)",
                      "ScaleComponents: [Form1/Panel1] <ScaleComponents> kaputt weiter ende "
                      "(Stack)"},
                     "kaputt weiter ende (Stack)"},
        TFailureCase{"NoNames",
                     {"", "", ""},
                     {"ScaleComponents: [<kein Name win>/<kein Name comp>] <TestRule> kaputt "
                      "weiter\r\nende",
                      "ScaleComponents: [<kein Name win>/<kein Name comp>] <ScaleComponents> "
                      "kaputt weiter ende (Stack)"},
                     "kaputt weiter ende (Stack)"},
        TFailureCase{"Umlauts",
                     {"Maske", "Prüfung", "Größe"},
                     {"ScaleComponents: [Prüfung/Größe] <TestRule> kaputt weiter\r\nende",
                      "ScaleComponents: [Maske/Prüfung] <ScaleComponents> kaputt weiter ende "
                      "(Stack)"},
                     "kaputt weiter ende (Stack)"}),
    [](const auto& p) { return std::string(p.param.Name); });

// Each routine writes its own name into LastScaleStep as it starts, even when given a widget that
// it has nothing to scale on.
TEST(DpiScaling, NamedStepsWriteLastScaleStep) {
  TPinnedPpi ppi(144);
  QWidget parent;
  auto* child = new QWidget(&parent);
  QImage bitmap = SolidImage(4, 4, Qt::red);
  const std::vector<std::pair<std::function<void()>, std::string>> steps = {
      {[&] { SetWidth(child, &parent); }, "<SetWidth>"},
      {[&] { SetHeightPos(child, &parent); }, "<SetHeightPos>"},
      {[&] { AdjustOverlappingControls(child, &parent); }, "<AdjustOverlappingControls>"},
      {[&] { FixSquareButton(child); }, "<FixSquareButton>"},
      {[&] { ResizeBtnImages(&parent); }, "<ResizeBtnImages>"},
      {[&] { _ResizeGlyph(child); }, "<_ResizeGlyph>"},
      {[&] { ScaleImage(bitmap); }, "<ScaleImage>"},
      {[&] { ScaleVirtualTree(child); }, "<ScaleVirtualTree>"},
      {[&] { ResizeImageListImages(child); }, "<ResizeImageListImages>"},
  };
  for (const auto& [run, name] : steps) {
    // Cleared first, so a name left from the previous step cannot pass the check.
    LastScaleStep.clear();
    run();
    EXPECT_EQ(LastScaleStep, name);
  }
}

// --- geometry routines ---

struct TSetWidthCase {
  const char* Name;
  // The test uses a QPushButton for a button and a QLineEdit for any other control.
  bool Button;  // a push button moves, any other control narrows
  TBounds Before;
  TBounds After;
};

class SetWidthRule : public ::testing::TestWithParam<TSetWidthCase> {};

// The parent is 100 wide; a control whose right edge reaches it is pulled back or narrowed to
// leave a 5 pixel margin.
TEST_P(SetWidthRule, PullsBackOrNarrows) {
  const TSetWidthCase& c = GetParam();
  TPanel parent;
  SetBounds(&parent, 0, 0, 100, 60);
  QWidget* control = c.Button ? static_cast<QWidget*>(new QPushButton(&parent))
                              : static_cast<QWidget*>(new QLineEdit(&parent));
  SetBounds(control, c.Before.Left, c.Before.Top, c.Before.Width, c.Before.Height);
  SetWidth(control, &parent);
  EXPECT_EQ(Bounds(control), c.After);
}

// ButtonAtTheEdge ends exactly at 100 and still moves to 100 - 30 - 5 = 65; ButtonNeverNegative
// would reach 100 - 120 - 5 = -25 and stops at 0; EditOver narrows to 100 - 60 - 5 = 35.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetWidthRule,
    ::testing::Values(TSetWidthCase{"ButtonInside", true, {10, 5, 30, 20}, {10, 5, 30, 20}},
                      // right 120: 20 over, 5 more
                      TSetWidthCase{"ButtonOver", true, {90, 5, 30, 20}, {65, 5, 30, 20}},
                      TSetWidthCase{"ButtonNeverNegative", true, {10, 5, 120, 20}, {0, 5, 120, 20}},
                      TSetWidthCase{"ButtonAtTheEdge", true, {70, 5, 30, 20}, {65, 5, 30, 20}},
                      TSetWidthCase{"EditOver", false, {60, 5, 50, 20}, {60, 5, 35, 20}},
                      // |40 - 80 - 5| = 45 is wider: the width stays
                      TSetWidthCase{"EditFarOver", false, {140, 5, 40, 20}, {140, 5, 40, 20}}),
    [](const auto& p) { return std::string(p.param.Name); });

// A top-aligned edit keeps the bounds the alignment gave it; SetWidth leaves its width alone.
TEST(DpiGeometry, AlignedControlsKeepTheirWidth) {
  TPanel parent;
  SetBounds(&parent, 0, 0, 100, 60);
  auto* edit = new QLineEdit(&parent);
  SetBounds(edit, 60, 5, 50, 20);
  SetAlign(edit, alTop);
  const TBounds aligned = Bounds(edit);
  SetWidth(edit, &parent);
  EXPECT_EQ(Bounds(edit), aligned);
}

// SetHeightPos moves a control up until its bottom meets the parent's height of 60: 50 + 20
// becomes 40; 60 - 90 = -30 is held at 0.
TEST(DpiGeometry, SetHeightPosMovesUpButNotAboveZero) {
  TPanel parent;
  SetBounds(&parent, 0, 0, 100, 60);
  auto* low = new QLineEdit(&parent);
  SetBounds(low, 5, 50, 40, 20);
  auto* tall = new QLineEdit(&parent);
  SetBounds(tall, 50, 10, 40, 90);
  SetHeightPos(low, &parent);
  SetHeightPos(tall, &parent);
  EXPECT_EQ(Top(low), 40);
  EXPECT_EQ(Top(tall), 0);

  // Inside a scroll box's client nothing is moved, since the box can scroll to it.
  TScrollBox box;
  SetBounds(&box, 0, 0, 100, 60);
  auto* inBox = new QLineEdit(box.Client());
  SetBounds(inBox, 5, 50, 40, 20);
  SetHeightPos(inBox, &box);
  EXPECT_EQ(Top(inBox), 50);
}

struct TOverlapCase {
  const char* Name;
  TBounds Control, Other;
  TBounds ControlAfter, OtherAfter;
};

class OverlappingControls : public ::testing::TestWithParam<TOverlapCase> {};

// Only the check box is passed; the routine may move either it or the other control.
TEST_P(OverlappingControls, MakeRoom) {
  const TOverlapCase& c = GetParam();
  TPanel parent;
  SetBounds(&parent, 0, 0, 300, 200);
  auto* control = new QCheckBox(&parent);
  SetBounds(control, c.Control.Left, c.Control.Top, c.Control.Width, c.Control.Height);
  auto* other = new QLineEdit(&parent);
  SetBounds(other, c.Other.Left, c.Other.Top, c.Other.Width, c.Other.Height);
  AdjustOverlappingControls(control, &parent);
  EXPECT_EQ(Bounds(control), c.ControlAfter);
  EXPECT_EQ(Bounds(other), c.OtherAfter);
}

// Beside moves the other control left by the overlap width; ControlAbove and ControlBelow move
// whichever is upper down by the overlap height 5 plus 5; Touching shares only the edge at 150 and
// nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlappingControls,
    ::testing::Values(
        // 30 x 20 in common, all of the other's height: it moves left by 30 + 5.
        TOverlapCase{
            "Beside", {100, 10, 50, 20}, {120, 10, 60, 20}, {100, 10, 50, 20}, {85, 10, 60, 20}},
        // 20 x 5 in common, a quarter of both heights: the upper one moves down by 5 + 5.
        TOverlapCase{"ControlAbove",
                     {100, 10, 50, 20},
                     {60, 25, 60, 20},
                     {100, 20, 50, 20},
                     {60, 25, 60, 20}},
        TOverlapCase{"ControlBelow",
                     {100, 25, 50, 20},
                     {60, 10, 60, 20},
                     {100, 25, 50, 20},
                     {60, 20, 60, 20}},
        TOverlapCase{"Touching",
                     {100, 10, 50, 20},
                     {150, 10, 20, 20},
                     {100, 10, 50, 20},
                     {150, 10, 20, 20}}),
    [](const auto& p) { return std::string(p.param.Name); });

// With the outer panel named "Liste_VertScroll" only the height rule applies: 50 + 20 over 60
// moves to 40, width stays 50. Named "Liste", the width is narrowed too, to 100 - 60 - 5 = 35.
TEST(DpiGeometry, FixControlSizeSkipsWidthsUnderVertScroll) {
  TPanel outer;
  outer.setObjectName(QStringLiteral("Liste_VertScroll"));
  SetBounds(&outer, 0, 0, 100, 60);
  auto* inner = new TPanel(&outer);
  SetBounds(inner, 0, 0, 100, 60);
  auto* edit = new QLineEdit(inner);
  SetBounds(edit, 60, 50, 50, 20);
  FixControlSize(edit, inner);
  EXPECT_EQ(Bounds(edit), (TBounds{60, 40, 50, 20}));
  outer.setObjectName(QStringLiteral("Liste"));
  FixControlSize(edit, inner);
  EXPECT_EQ(Bounds(edit), (TBounds{60, 40, 35, 20}));
}

struct TSquareCase {
  const char* Name;
  int Width, Height;
  bool Glyph;
  bool CaptionKept;
};

class SquareButton : public ::testing::TestWithParam<TSquareCase> {};

// The caption "Übernehmen" does not fit in 26 pixels; FixSquareButton empties it on square buttons
// that are too narrow.
TEST_P(SquareButton, LosesACaptionThatDoesNotFit) {
  const TSquareCase& c = GetParam();
  TBitBtn button;
  const QString caption = QStringLiteral("Übernehmen");
  button.SetCaption(caption);
  if (c.Glyph) button.SetGlyph(SolidImage(16, 16, Qt::red));
  SetBounds(&button, 0, 0, c.Width, c.Height);
  FixSquareButton(&button);
  EXPECT_EQ(button.Caption(), c.CaptionKept ? caption : QString());
}

// 26 x 26 loses the caption with or without a glyph; 39 x 26 is not square and keeps it; 200 wide
// keeps it.
INSTANTIATE_TEST_SUITE_P(Cases, SquareButton,
                         ::testing::Values(TSquareCase{"NarrowWithGlyph", 26, 26, true, false},
                                           TSquareCase{"NarrowWithoutGlyph", 26, 26, false, false},
                                           TSquareCase{"NotSquare", 39, 26, true, true},
                                           TSquareCase{"Wide", 200, 26, true, true}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(DpiGeometry, SquareButtonCountsTheActionImage) {
  // Wide enough for the caption alone, not for caption and the action's image.
  const QString caption = QStringLiteral("Ok");
  const int text = QFontMetrics(QFont()).horizontalAdvance(caption);
  // Text width plus 15 fits the caption alone but not caption and a 16 pixel image.
  const int width = text + 5 + 10;
  QWidget form;
  auto* images = new TImageList(&form);
  images->SetSize(16, 16);
  auto* actions = new TActionList(&form);
  actions->SetImages(images);
  auto* action = new TAction(actions);
  auto* button = new TBitBtn(&form);
  button->SetCaption(caption);
  button->SetAction(action);
  SetBounds(button, 0, 0, width, width);
  // Image index -1 means no image is counted, so the caption still fits.
  FixSquareButton(button);
  EXPECT_EQ(button->Caption(), caption);  // image index -1: no image
  // The list holds no images; index 0 with its 16 x 16 size is enough for the image to be counted.
  action->SetImageIndex(0);
  FixSquareButton(button);
  EXPECT_EQ(button->Caption(), QString());
}

}  // namespace

#include "DpiScalingTest.moc"
