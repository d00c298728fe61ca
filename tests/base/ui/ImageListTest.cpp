// The image list: adding, strips, masks, drawing, images at a device pixel ratio.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <limits>

#include "base/ui/VclControl.h"
#include "base/ui/VclImageList.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// Fills every pixel with one colour and then sets the ratio, so the image's logical size is its
// pixel size divided by dpr.
QImage Solid(int w, int h, QColor c, qreal dpr = 1.0) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  img.setDevicePixelRatio(dpr);
  return img;
}

// fromRgba keeps the alpha, so the tests can check for transparent pixels.
QColor Pixel(const QImage& img, int x, int y) {
  return QColor::fromRgba(img.pixel(x, y));
}

// A new list starts empty with 16 x 16 cells.
TEST(ImageList, StartsEmptyAt16) {
  TImageList list;
  EXPECT_EQ(list.Width(), 16);
  EXPECT_EQ(list.Height(), 16);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Scaled());
  // The output image starts as a non-null 1 x 1 image, to show that a failed GetBitmap clears it.
  QImage out = Solid(1, 1, Qt::red);
  EXPECT_FALSE(list.GetBitmap(0, out));
  EXPECT_TRUE(out.isNull());
}

struct TAddCase {
  const char* Name;
  int Width, Height;  // pixels of the added image
  int Added;          // images it becomes in a 16 x 16 list
};

class ImageListAdd : public ::testing::TestWithParam<TAddCase> {};

// The black image comes first, so the image under test starts at index 1, and Add returns that
// first index. The cell at i gets red i * 40: pixel x = 35 lies in cell 35 / 16 = 2, so its red is
// 80.
TEST_P(ImageListAdd, CutsStripsAndPadsOddSizes) {
  TImageList list;
  list.Add(Solid(16, 16, Qt::black));
  // A strip with a different colour per cell.
  QImage img(GetParam().Width, GetParam().Height, QImage::Format_ARGB32);
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      img.setPixelColor(x, y, QColor(x / 16 * 40, 100, 0));
  EXPECT_EQ(list.Add(img), 1);
  EXPECT_EQ(list.Count(), 1 + GetParam().Added);
  for (int i = 0; i < GetParam().Added; ++i) {
    const QImage cell = list.Image(1 + i);
    ASSERT_EQ(cell.size(), QSize(16, 16));
    EXPECT_EQ(Pixel(cell, 0, 0), QColor(i * 40, 100, 0));
    // What the image does not cover stays transparent.
    const bool coversCorner = GetParam().Width >= 16 && GetParam().Height >= 16;
    EXPECT_EQ(Pixel(cell, 15, 15).alpha(), coversCorner ? 255 : 0);
  }
}

// 48 x 16 splits into three cells. 40 x 16 is no multiple of 16, so it stays one image, cut down
// to 16 x 16.
INSTANTIATE_TEST_SUITE_P(Cases, ImageListAdd,
                         ::testing::Values(TAddCase{"One", 16, 16, 1},
                                           TAddCase{"StripOfThree", 48, 16, 3},
                                           TAddCase{"SmallerIsPadded", 10, 12, 1},
                                           TAddCase{"LargerIsCut", 20, 20, 1},
                                           TAddCase{"NotAMultiple", 40, 16, 1}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(ImageList, MaskWhiteIsTransparent) {
  TImageList list;
  QImage mask(16, 16, QImage::Format_RGB32);
  mask.fill(Qt::black);
  for (int y = 0; y < 16; ++y)
    mask.setPixelColor(3, y, Qt::white);
  list.Add(Solid(16, 16, Qt::red), mask);
  const QImage cell = list.Image(0);
  EXPECT_EQ(Pixel(cell, 3, 5).alpha(), 0);
  EXPECT_EQ(Pixel(cell, 4, 5), QColor(Qt::red));
}

TEST(ImageList, ChangingTheSizeEmptiesIt) {
  TImageList list;
  list.Add(Solid(16, 16, Qt::red));
  // Setting the same size keeps the images; a different size empties the list.
  list.SetSize(16, 16);
  EXPECT_EQ(list.Count(), 1);
  list.SetSize(24, 24);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Width(), 24);
  // Sizes below 1 become 1, and a width of INT_MAX is cut down to kMaxImageSize.
  list.SetSize(0, -3);
  EXPECT_EQ(list.Width(), 1);
  EXPECT_EQ(list.Height(), 1);
  // A null image is not added, and Add returns -1.
  EXPECT_EQ(list.Add(QImage()), -1);
  list.SetSize(std::numeric_limits<int>::max(), 16);
  EXPECT_EQ(list.Width(), kMaxImageSize);
  // A ratio no screen has counts as 1.
  list.SetSize(16, 16);
  EXPECT_EQ(list.Add(Solid(16, 16, Qt::red, 1000.0)), 0);
  EXPECT_EQ(list.Image(0).size(), QSize(16, 16));
  EXPECT_EQ(list.Image(0).devicePixelRatio(), 1.0);
}

TEST(ImageList, ReplaceDeleteClearAndChangeSignals) {
  TImageList list;
  int changes = 0;
  QObject::connect(&list, &TImageList::Change, [&changes] { ++changes; });
  // Between BeginUpdate and EndUpdate the three Adds emit no Change. EndUpdate then emits exactly
  // one.
  list.BeginUpdate();
  list.Add(Solid(16, 16, Qt::red));
  list.Add(Solid(16, 16, Qt::green));
  list.Add(Solid(16, 16, Qt::blue));
  EXPECT_EQ(changes, 0);
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(list.Replace(1, Solid(16, 16, Qt::yellow)));
  // A Replace at index 3, out of range, returns false, and Delete(7) does nothing. The total of 4
  // is one for the batch plus one each for the Replace, Delete(0) and Clear that did something, so
  // the calls that failed emit nothing.
  EXPECT_FALSE(list.Replace(3, Solid(16, 16, Qt::yellow)));
  list.Delete(0);
  list.Delete(7);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Pixel(list.Image(0), 0, 0), QColor(Qt::yellow));
  EXPECT_EQ(Pixel(list.Image(1), 0, 0), QColor(Qt::blue));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(changes, 4);
}

TEST(ImageList, DrawsAtThePositionAndGreysWhenDisabled) {
  TImageList list;
  list.Add(Solid(16, 16, QColor(200, 0, 0)));
  QImage canvas = Solid(40, 20, Qt::white);
  QPainter p(&canvas);
  // Drawn at 2, 1, the 16 x 16 image covers x 2..17 and y 1..16. Pixel 17, 16 is its last corner,
  // and 18, 17 is outside it.
  list.Draw(&p, 2, 1, 0, true);
  list.Draw(&p, 20, 1, 0, false);
  list.Draw(&p, 0, 0, 5, true);  // bad index: nothing
  p.end();
  EXPECT_EQ(Pixel(canvas, 1, 1), QColor(Qt::white));
  EXPECT_EQ(Pixel(canvas, 2, 1), QColor(200, 0, 0));
  EXPECT_EQ(Pixel(canvas, 17, 16), QColor(200, 0, 0));
  EXPECT_EQ(Pixel(canvas, 18, 17), QColor(Qt::white));
  // The disabled copy drawn at x 20 comes out as a faint grey: red, green and blue are equal and
  // lie between 128 and 255.
  const QColor disabled = Pixel(canvas, 25, 5);
  EXPECT_EQ(disabled.red(), disabled.green());  // grey
  EXPECT_EQ(disabled.green(), disabled.blue());
  EXPECT_GT(disabled.red(), 128);  // faint on white
  EXPECT_LT(disabled.red(), 255);
}

// An image rendered at ratio 2 fills the 16 x 16 cell with 32 x 32 pixels; drawn on a canvas of
// the same ratio, every device pixel is the image's own.
TEST(ImageList, KeepsImagesAtTheirDevicePixelRatio) {
  TImageList list;
  QImage fine(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      fine.setPixelColor(x, y, (x + y) % 2 ? Qt::black : Qt::white);
  fine.setDevicePixelRatio(2.0);
  // Added at ratio 2, the 32 x 32 image is kept as one image and is not split into four 16 x 16
  // cells.
  EXPECT_EQ(list.Add(fine), 0);
  EXPECT_EQ(list.Count(), 1);
  const QImage kept = list.Image(0);
  EXPECT_EQ(kept.size(), QSize(32, 32));
  EXPECT_EQ(kept.devicePixelRatio(), 2.0);

  QImage canvas = Solid(80, 80, Qt::red, 2.0);  // 40 x 40 logical
  QPainter p(&canvas);
  // On the 80 x 80 canvas of ratio 2, the logical point 4, 4 is device pixel 8, 8. The image then
  // covers device pixels 8..39, so 7 and 40 stay red.
  list.Draw(&p, 4, 4, 0);
  p.end();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(Pixel(canvas, 8 + x, 8 + y), Pixel(fine, x, y)) << x << "," << y;
  EXPECT_EQ(Pixel(canvas, 7, 8), QColor(Qt::red));
  EXPECT_EQ(Pixel(canvas, 40, 8), QColor(Qt::red));

  // Two cells of ratio 2 in one strip.
  EXPECT_EQ(list.Add(Solid(64, 32, Qt::green, 2.0)), 1);
  EXPECT_EQ(list.Count(), 3);
}

TEST(ImageList, TagIsTheComponentsTag) {
  TImageList list;
  // The list's own Tag and the free Tag functions read and write the same value.
  list.SetTag(999);
  EXPECT_EQ(Tag(&list), 999);
  SetTag(&list, 5);
  EXPECT_EQ(list.Tag(), 5);
  list.SetScaled(true);
  EXPECT_TRUE(list.Scaled());
}

}  // namespace
