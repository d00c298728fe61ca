#pragma once
// TImageList: a list of equally sized images that controls draw from (tool buttons, trees, tabs).
//
// Width and Height are the size of every image in logical pixels. An image is kept at the device
// pixel ratio it was added with, so DPI code can render images at the screen's resolution and
// have them drawn crisp: an image of 32 x 32 pixels with ratio 2 fills a 16 x 16 list. An image
// whose logical width is a multiple of Width (and whose height is Height) is a strip of that many
// images; any other image goes into the top-left corner of an empty cell. A mask (white =
// transparent) makes the masked pixels transparent. Changing the size empties the list.
// Starts 16 x 16; sizes are 1 .. kMaxImageSize.

#include <QImage>
#include <QObject>

#include <cstdint>
#include <vector>

class QPainter;

constexpr int kMaxImageSize = 1024;

enum TDrawingStyle : uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TColorDepth : uint8_t { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };

class TImageList : public QObject {
  Q_OBJECT

 public:
  explicit TImageList(QObject* Owner = nullptr);
  ~TImageList() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int Value) { SetSize(Value, FHeight); }
  void SetHeight(int Value) { SetSize(FWidth, Value); }
  // Sizes are limited to 1 .. kMaxImageSize; a different size empties the list.
  void SetSize(int AWidth, int AHeight);
  int Count() const { return int(FImages.size()); }

  // The component's Tag (the same value as Tag() of VclControl.h).
  int Tag() const;
  void SetTag(int Value);
  // Set by DPI scaling once it has resized the list (the list does not scale itself).
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value) { FScaled = Value; }
  TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle Value) { FDrawingStyle = Value; }
  TColorDepth ColorDepth() const { return FColorDepth; }
  void SetColorDepth(TColorDepth Value) { FColorDepth = Value; }

  // Adds the image (or the strip of images); returns the index of the first one added, -1 for a
  // null image.
  int Add(const QImage& Image, const QImage& Mask = QImage());
  // Replaces the image at Index; false for a bad index or a null image.
  bool Replace(int Index, const QImage& Image, const QImage& Mask = QImage());
  void Delete(int Index);
  void Clear();

  // The image at Index (ARGB32 premultiplied, with its device pixel ratio); false and a null image
  // for a bad index.
  bool GetBitmap(int Index, QImage& Image) const;
  QImage Image(int Index) const;

  // Draws the image at Index with its top-left corner at X, Y (logical pixels), Width x Height
  // large; a disabled image is drawn grey and faint. Nothing for a bad index.
  void Draw(QPainter* Painter, int X, int Y, int Index, bool Enabled = true) const;

  // Change is emitted once at EndUpdate for all changes in between.
  void BeginUpdate();
  void EndUpdate();

 Q_SIGNALS:
  void Change();

 private:
  // Cuts Image into cells of the list's size at its device pixel ratio.
  std::vector<QImage> Cells(const QImage& Image, const QImage& Mask) const;
  void Changed();

  int FWidth = 16;
  int FHeight = 16;
  bool FScaled = false;
  TDrawingStyle FDrawingStyle = dsNormal;
  TColorDepth FColorDepth = cdDeviceDependent;
  std::vector<QImage> FImages;
  int FUpdateCount = 0;
  bool FChangedInUpdate = false;
};
