// A tree of categories, leaves, images and check boxes rendered offscreen to a PNG in the test's
// sandbox (at whatever scale the run has): the images stand where the nodes are, and the focused
// node is drawn darker than the tree.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "base/ui/VclImageList.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/controls/objtree/ObjTreeTestSupport.h"

namespace {

QColor At(const QImage& Image, const QPoint& P) {
  const qreal dpr = Image.devicePixelRatio();
  return QColor(Image.pixel(int((P.x() + 0.5) * dpr), int((P.y() + 0.5) * dpr)));
}

QImage Square(const QColor& Color) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(2, 2, 12, 12, Color);
  return image;
}

TEST_F(ObjTreeTest, RendersCategoriesLeavesImagesAndChecks) {
  TImageList images;
  images.Add(Square(Qt::darkBlue));
  images.Add(Square(Qt::darkGreen));
  Tree->SetImages(&images);
  Tree->Set_WithChecks(true);
  Tree->resize(220, 200);
  Show();
  TVSTobjTreedataCls_Kat* ws = Tree->AddKat(QStringLiteral("Arbeitsplatz-01"), uintptr_t(0), 0);
  TVSTobjTreedataCls_Obj* first =
      ws->AddObj(QStringLiteral("Modul 12 (Version 3)"), uintptr_t(0), 1);
  ws->AddObj(QStringLiteral("Modul 40 (Version 1)"), uintptr_t(0), 1)->SetIsChecked(true);
  TVSTobjTreedataCls_Kat* sub = ws->AddChildKat(QStringLiteral("Unterkategorie"), uintptr_t(0), 0);
  sub->AddObj(QStringLiteral("ohne Bild"), uintptr_t(0), -1);
  Tree->AddKat(QStringLiteral("Arbeitsplatz-02"), uintptr_t(0), 0);
  Tree->FullExpand();
  Tree->FocusItem(first);
  QApplication::processEvents();

  const QImage shot = Tree->grab().toImage();
  ASSERT_TRUE(shot.save(SandboxFile("objtree.png")));

  // The leaf's image follows its check box.
  const QRect box = Vst()->CheckBoxRect(first->GetVSTnode());
  ASSERT_FALSE(box.isEmpty());
  const QPoint offset = Vst()->viewport()->mapTo(Tree.get(), QPoint(0, 0));
  const QPoint image = offset + QPoint(box.right() + 2 + 1 + 8, box.center().y());
  EXPECT_EQ(At(shot, image), QColor(Qt::darkGreen));
  const QRect wsBox = Vst()->CheckBoxRect(ws->GetVSTnode());
  EXPECT_EQ(At(shot, offset + QPoint(wsBox.right() + 2 + 1 + 8, wsBox.center().y())),
            QColor(Qt::darkBlue));
  // The focused leaf's text area is darker than the tree's background; the other is not.
  const QPoint focusedText = offset + QPoint(image.x() - offset.x() + 12, box.top());
  const QColor background = Vst()->palette().color(QPalette::Base);
  EXPECT_LT(At(shot, focusedText).lightness(), background.lightness());
  TVSTobjTreedataCls* second = ws->ReadChildItems(1);
  const QRect secondBox = Vst()->CheckBoxRect(second->GetVSTnode());
  EXPECT_EQ(At(shot, offset + QPoint(focusedText.x() - offset.x(), secondBox.top())), background);
}

}  // namespace
