// The combo edit: its button runs the click (by mouse and by Alt+Down) unless the edit is
// read-only, typing follows ReadOnly and DirectInput, the button sits at the right inside the frame
// with the text stopping before it, the glyph kinds, and the change event.

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "base/ui/ComboEdit.h"
#include "base/ui/ControlKinds.h"
#include "base/ui/CustomControlFuncs.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/ZolmFileDialogs.h"
#include "tests/base/ui/form/FormTestSupport.h"

namespace {

using ComboEdit = FormTest;

// Pixels of a grab that are much darker than the button face around them.
int DarkPixels(const QImage& Image) {
  int dark = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (qGray(Image.pixel(x, y)) < 90) ++dark;
  return dark;
}

TEST_F(ComboEdit, ButtonClickAndTypingFollowReadOnlyAndDirectInput) {
  const struct {
    const char* what;
    bool readOnly;
    bool directInput;
    bool clicks;
    bool types;
  } cases[] = {{"normal", false, true, true, true},
               {"no direct input", false, false, true, false},
               {"read-only", true, true, false, false},
               {"read-only without direct input", true, false, false, false}};
  for (const auto& c : cases) {
    QWidget host;
    auto* edit = new TComboEdit(&host);
    edit->setGeometry(5, 5, 150, 22);
    std::vector<QObject*> senders;
    edit->OnButtonClick = [&](QObject* Sender) { senders.push_back(Sender); };
    edit->SetReadOnly(c.readOnly);
    edit->SetDirectInput(c.directInput);
    host.show();
    QApplication::setActiveWindow(&host);
    edit->setFocus();

    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(senders.size(), c.clicks ? 2u : 0u) << c.what;
    for (QObject* s : senders)
      EXPECT_EQ(s, edit) << c.what;
    EXPECT_EQ(edit->Button()->isEnabled(), !c.readOnly) << c.what;

    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(edit->text(), c.types ? QStringLiteral("abc") : QString()) << c.what;
    EXPECT_EQ(edit->property("ReadOnly").toBool(), c.readOnly) << c.what;
  }
}

TEST_F(ComboEdit, ButtonSitsAtTheRightAndTheTextStopsBeforeIt) {
  for (int width : {21, 16, 40}) {
    QWidget host;
    auto* edit = new TComboEdit(&host);
    edit->setGeometry(10, 10, 200, 24);
    if (width != 21) edit->SetButtonWidth(DpiScale(width));
    host.show();
    QApplication::processEvents();
    const QRect button = edit->Button()->geometry();
    EXPECT_EQ(edit->ButtonWidth(), DpiScale(width));
    EXPECT_EQ(GetComboEditButtonWidth(edit), DpiScale(width)) << "through the combo-edit access";
    EXPECT_EQ(button.width(), DpiScale(width));
    EXPECT_LE(edit->width() - 1 - button.right(), 3) << width << ": at the right, inside the frame";
    EXPECT_GE(button.top(), 0);
    EXPECT_LE(button.bottom(), edit->height() - 1);
    EXPECT_EQ(edit->textMargins().right(), DpiScale(width)) << width;
    // A resize keeps it there.
    edit->resize(120, 24);
    EXPECT_EQ(edit->Button()->geometry().right(), button.right() - 80);
  }
}

TEST_F(ComboEdit, IsAComboEditToTheBaseForm) {
  TComboEdit edit;
  EXPECT_TRUE(IsComboEditControl(&edit));
  EXPECT_TRUE(IsEditControl(&edit));
  EXPECT_FALSE(IsFilenameEdit(&edit));
  EXPECT_EQ(GetComboEditFont(&edit), edit.font());

  // The base form makes it read-only through its ReadOnly: the button stops too.
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  auto* onForm = new TComboEdit(form->Panel);
  form->SetControlReadOnly(onForm, true);
  EXPECT_TRUE(onForm->ReadOnly());
  EXPECT_FALSE(onForm->Button()->isEnabled());
  form->SetControlReadOnly(onForm, false);
  EXPECT_FALSE(onForm->ReadOnly());
  EXPECT_FALSE(onForm->isReadOnly());
}

TEST_F(ComboEdit, GlyphKinds) {
  QImage picture(12, 12, QImage::Format_ARGB32);
  picture.fill(Qt::darkRed);
  const struct {
    const char* what;
    TGlyphKind kind;
    bool withPicture;
    bool icon;
    bool drawn;  // dark marks painted on the button
  } cases[] = {{"custom without a picture", gkCustom, false, false, false},
               {"custom picture", gkCustom, true, true, true},
               {"default (none for the plain edit)", gkDefault, false, false, false},
               {"ellipsis", gkEllipsis, false, false, true},
               {"drop-down arrow", gkDropDown, false, false, true}};
  for (const auto& c : cases) {
    QWidget host;
    auto* edit = new TComboEdit(&host);
    edit->setGeometry(0, 0, 120, 22);
    if (c.withPicture) edit->SetGlyph(picture);
    edit->SetGlyphKind(c.kind);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(!edit->Button()->icon().isNull(), c.icon) << c.what;
    const int dark = DarkPixels(edit->Button()->grab().toImage());
    // The button's frame has a few dark pixels of its own; marks add clearly more.
    if (c.drawn)
      EXPECT_GT(dark, 8) << c.what;
    else
      EXPECT_LT(dark, 8) << c.what;
  }
  // The file-name edit's default picture is its folder.
  TZolmFilenameEdit file;
  EXPECT_EQ(file.GlyphKind(), gkDefault);
  EXPECT_FALSE(file.Button()->icon().isNull());
}

TEST_F(ComboEdit, EveryTextChangeRunsTheChangeEvent) {
  TComboEdit edit;
  std::vector<std::string> seen;
  edit.OnChange = [&](QObject* Sender) {
    EXPECT_EQ(Sender, &edit);
    seen.push_back(edit.text().toStdString());
  };
  edit.setText(QStringLiteral("eins"));
  edit.setText(QStringLiteral("eins"));  // no change
  edit.clear();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "eins");
  EXPECT_EQ(seen[1], "");
}

TEST_F(ComboEdit, ButtonHintIsTheButtonsOwn) {
  TComboEdit edit;
  edit.SetButtonHint(QStringLiteral("Wählen"));
  EXPECT_EQ(edit.ButtonHint(), QStringLiteral("Wählen"));
  EXPECT_EQ(Hint(edit.Button()), QStringLiteral("Wählen"));
  EXPECT_TRUE(ShowHint(edit.Button()));
  EXPECT_EQ(Hint(&edit), QString());
}

}  // namespace
