// A small form built on the base form, rendered offscreen to a PNG in the test's sandbox: the
// form's background, the edits in the edit colour, the panel in its design colour, where they
// were placed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "tests/base/ui/form/FormTestSupport.h"

// An address dialog: two labelled edits, a check box and an information panel.
class TAdresseForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TAdresseForm(QWidget* Main) : TZolm_Allgemein(Main) {
    setWindowTitle(QStringLiteral("Adresse"));
    SetBounds(this, 0, 0, 320, 170);
    LabelName = Label("Name:", 12, 16);
    EditName = Edit("EditName", "Müller", 16);
    LabelOrt = Label("Ort:", 12, 46);
    EditOrt = Edit("EditOrt", "Berlin", 46);
    Aktiv = new QCheckBox(QStringLiteral("Aktiv"), Panel);
    Aktiv->setObjectName(QStringLiteral("Aktiv"));
    Aktiv->setChecked(true);
    SetBounds(Aktiv, 80, 78, 100, 20);
    Hinweis = new TPanel(Panel);
    Hinweis->setObjectName(QStringLiteral("Hinweis"));
    Hinweis->SetCaption(QStringLiteral("Hinweis"));
    SetColor(Hinweis, clSkyBlue);
    SetBounds(Hinweis, 12, 110, 296, 44);
  }

  QLabel *LabelName, *LabelOrt;
  QLineEdit *EditName, *EditOrt;
  QCheckBox* Aktiv;
  TPanel* Hinweis;

 private:
  QLabel* Label(const char* Text, int Left, int Top) {
    auto* l = new QLabel(QString::fromUtf8(Text), Panel);
    SetBounds(l, Left, Top + 3, 60, 16);
    return l;
  }
  QLineEdit* Edit(const char* Name, const char* Text, int Top) {
    auto* e = new QLineEdit(QString::fromUtf8(Text), Panel);
    e->setObjectName(QString::fromLatin1(Name));
    SetBounds(e, 80, Top, 228, 22);
    return e;
  }
};

namespace {

using FormRender = FormTest;

TEST_F(FormRender, SmallFormToPng) {
  TFormPtr<TAdresseForm> form(CreateForm<TAdresseForm>(nullptr));
  form->show();
  QApplication::processEvents();
  ASSERT_EQ(Bounds(form->EditName), (TBounds{80, 16, 228, 22}));
  ASSERT_EQ(form->Panel->geometry(), form->rect());

  const qreal dpr = form->devicePixelRatioF();
  const QString file = SandboxFile("adresse_form.png");
  ASSERT_TRUE(form->grab().save(file, "PNG"));
  QImage img(file);
  ASSERT_EQ(img.size(), QSize(qRound(form->width() * dpr), qRound(form->height() * dpr)));
  img.setDevicePixelRatio(dpr);

  // The background of the form's panel (the dialog colour of panels, clBtnFace here).
  EXPECT_EQ(PixelAt(img, 4, 4), ColorToQColor(clBtnFace));
  EXPECT_EQ(PixelAt(img, 300, 96), ColorToQColor(clBtnFace));
  // The edits in the edit colour, right of their texts.
  EXPECT_EQ(PixelAt(img, 80 + 200, 16 + 11), ColorToQColor(clWindow));
  EXPECT_EQ(PixelAt(img, 80 + 200, 46 + 11), ColorToQColor(clWindow));
  // Between the edits the background shows again.
  EXPECT_EQ(PixelAt(img, 200, 41), ColorToQColor(clBtnFace));
  // The information panel in its design colour, away from its caption and bevel.
  EXPECT_EQ(PixelAt(img, 20, 120), ColorToQColor(clSkyBlue));
  EXPECT_EQ(PixelAt(img, 290, 145), ColorToQColor(clSkyBlue));
  // Left of the edits the labels wrote dark text.
  bool labelInk = false;
  for (int x = 12; x < 72 && !labelInk; ++x)
    for (int y = 19; y < 35 && !labelInk; ++y)
      labelInk = PixelAt(img, x, y).lightness() < 100;
  EXPECT_TRUE(labelInk);
  form->hide();
}

}  // namespace

#include "FormRenderTest.moc"
