#pragma once
// Actions with images, action lists, and the buttons that show a glyph or an image list's image.
//
// A `TAction` is a QAction with an ImageIndex into the image list of the `TActionList` it lies in
// (its parent). Buttons with images are `TSpeedButton` (a flat tool button) and `TBitBtn` (a push
// button). Both publish, as Qt properties, what the generic routines of CustomControlFuncs.h and
// DpiSkalierung.h look for by name:
//   Glyph (QImage), NumGlyphs (cells side by side in the glyph, the first one is shown),
//   Images (TImageList*), ImageIndex (int, -1 = none), Action (TAction*), Caption (QString).
// "A component publishes X" means: its class declares a Qt property named X. Any other class of
// ours may join by declaring the same properties. The glyph wins over the image list's image; a
// glyph with a device pixel ratio above 1 (rendered at device resolution) is shown crisp at its
// logical size.

#include <QAction>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "base/ui/VclImageList.h"

class TActionList;

class TAction : public QAction {
  Q_OBJECT
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

 public:
  // Made with a list it becomes the list's last action.
  explicit TAction(TActionList* List = nullptr);
  ~TAction() override;

  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value < -1 ? -1 : Value; }
  // The list it lies in (its parent); nullptr without one.
  TActionList* ActionList() const;

 private:
  int FImageIndex = -1;
};

// The actions of a form and the image list their ImageIndex points into.
class TActionList : public QObject {
  Q_OBJECT
  Q_PROPERTY(TImageList* Images READ Images WRITE SetImages)

 public:
  explicit TActionList(QObject* Owner = nullptr);
  ~TActionList() override;

  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* Value) { FImages = Value; }

  // The actions in the order they were made.
  int ActionCount() const;
  TAction* Actions(int Index) const;  // nullptr for a bad index

 private:
  QPointer<TImageList> FImages;
};

// What both button classes share: the glyph or image shown, and the action clicked.
class TGlyphButtonData {
 public:
  QImage Glyph;
  int NumGlyphs = 1;
  QPointer<TImageList> Images;
  int ImageIndex = -1;
  QPointer<TAction> Action;
  QMetaObject::Connection ImagesChange;
  QMetaObject::Connection ImagesGone;
  QMetaObject::Connection ActionClick;
};

class TSpeedButton : public QToolButton {
  Q_OBJECT
  Q_PROPERTY(QImage Glyph READ Glyph WRITE SetGlyph)
  Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
  Q_PROPERTY(TImageList* Images READ Images WRITE SetImages)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(TAction* Action READ Action WRITE SetAction)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TSpeedButton(QWidget* Parent = nullptr);
  ~TSpeedButton() override;

  QImage Glyph() const { return FData.Glyph; }
  void SetGlyph(const QImage& Value);
  int NumGlyphs() const { return FData.NumGlyphs; }
  void SetNumGlyphs(int Value);  // 1 .. 4
  TImageList* Images() const { return FData.Images; }
  void SetImages(TImageList* Value);
  int ImageIndex() const { return FData.ImageIndex; }
  void SetImageIndex(int Value);
  TAction* Action() const { return FData.Action; }
  void SetAction(TAction* Value);  // a click triggers it
  QString Caption() const { return text(); }
  void SetCaption(const QString& Value) { setText(Value); }

 private:
  TGlyphButtonData FData;
};

class TBitBtn : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QImage Glyph READ Glyph WRITE SetGlyph)
  Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
  Q_PROPERTY(TImageList* Images READ Images WRITE SetImages)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(TAction* Action READ Action WRITE SetAction)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TBitBtn(QWidget* Parent = nullptr);
  ~TBitBtn() override;

  QImage Glyph() const { return FData.Glyph; }
  void SetGlyph(const QImage& Value);
  int NumGlyphs() const { return FData.NumGlyphs; }
  void SetNumGlyphs(int Value);  // 1 .. 4
  TImageList* Images() const { return FData.Images; }
  void SetImages(TImageList* Value);
  int ImageIndex() const { return FData.ImageIndex; }
  void SetImageIndex(int Value);
  TAction* Action() const { return FData.Action; }
  void SetAction(TAction* Value);  // a click triggers it
  QString Caption() const { return text(); }
  void SetCaption(const QString& Value) { setText(Value); }

 private:
  TGlyphButtonData FData;
};

// The image a glyph button shows: the first of its glyph's cells, else its image list's image,
// else a null image.
QImage ShownButtonImage(const QImage& Glyph, int NumGlyphs, const TImageList* Images,
                        int ImageIndex);
