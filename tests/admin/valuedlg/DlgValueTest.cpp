// The value input dialog: Enter and "Ändern" confirm with the edit's text, any other close leaves
// the caller's value alone; its layout at the screen's density, rendered to a PNG.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <functional>
#include <string>

#include "admin/valuedlg/DlgValue.h"
#include "base/ui/BaseFormList.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

using TAction = std::function<void(TDlgChangeValue&)>;

// Dlg with Action done to the dialog in place of the user, while it is shown modally.
bool RunDlg(const std::string& Old, std::string& New, const TAction& Action) {
  QWidget main;
  SetApplicationMainForm(&main);
  int shown = 0;
  const TShowModalHook previous = SetShowModalHook([&](QDialog* Dialog) {
    auto* dlg = qobject_cast<TDlgChangeValue*>(Dialog);
    if (!dlg) return int(QDialog::Rejected);
    ++shown;
    EXPECT_EQ(dlg->parentWidget(), &main);
    dlg->show();
    Action(*dlg);
    return dlg->result();
  });
  const bool result = TDlgChangeValue::Dlg(Old, New);
  SetShowModalHook(previous);
  SetApplicationMainForm(nullptr);
  EXPECT_EQ(shown, 1) << "the dialog was not shown modally";
  return result;
}

void Type(QLineEdit* Edit, const QString& Text) {
  Edit->selectAll();
  QTest::keyClick(Edit, Qt::Key_Backspace);
  QTest::keyClicks(Edit, Text);
}

TEST(DlgValueTest, ConfirmingGivesTheEditsText) {
  struct TCase {
    const char* What;
    const char* Typed;  // nullptr: left as shown
    TAction Confirm;
    const char* Result;
  };
  const TAction enter = [](TDlgChangeValue& d) { QTest::keyClick(d.EditNewValue, Qt::Key_Return); };
  const TAction keypadEnter = [](TDlgChangeValue& d) {
    QTest::keyClick(d.EditNewValue, Qt::Key_Enter);
  };
  const TAction button = [](TDlgChangeValue& d) {
    QTest::mouseClick(d.BitBtnChange, Qt::LeftButton);
  };
  const TCase cases[] = {
      {"Enter after typing", "srv02", enter, "srv02"},
      {"Enter unchanged", nullptr, enter, "\\\\Büro-PC"},
      {"keypad Enter", "10.0.0.7", keypadEnter, "10.0.0.7"},
      {"Ändern after typing", "srv03", button, "srv03"},
      {"emptied and confirmed", "", enter, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string value = "before";
    const bool ok = RunDlg("\\\\Büro-PC", value, [&](TDlgChangeValue& d) {
      EXPECT_EQ(d.LabelLastValue->text(), QString::fromUtf8("\\\\Büro-PC"));
      EXPECT_EQ(d.EditNewValue->text(), QString::fromUtf8("\\\\Büro-PC"));
      if (c.Typed) Type(d.EditNewValue, QString::fromUtf8(c.Typed));
      c.Confirm(d);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, c.Result);
  }
}

TEST(DlgValueTest, ClosingOtherwiseLeavesTheValueAlone) {
  const std::pair<const char*, TAction> cases[] = {
      {"close", [](TDlgChangeValue& d) { d.close(); }},
      {"ESC",
       [](TDlgChangeValue& d) {
         QTest::keyClick(d.EditNewValue, Qt::Key_Escape);  // undoes the typing
         QTest::keyClick(d.EditNewValue, Qt::Key_Escape);  // closes
       }},
      {"reject", [](TDlgChangeValue& d) { d.reject(); }},
  };
  for (const auto& [what, close] : cases) {
    SCOPED_TRACE(what);
    std::string value = "unchanged";
    EXPECT_FALSE(RunDlg("old", value, [&](TDlgChangeValue& d) {
      Type(d.EditNewValue, QStringLiteral("typed"));
      close(d);
    }));
    EXPECT_EQ(value, "unchanged");
  }
}

// The dialog opens centred on the main window (also where a stored placement says otherwise),
// the old value selected in the edit, which has the focus: typing replaces it.
TEST(DlgValueTest, OpensCentredOnTheMainWindowWithTheOldValueSelected) {
  for (const QRect& mainRect : {QRect(40, 30, 700, 500), QRect(300, 200, 400, 300)}) {
    SCOPED_TRACE(mainRect.x());
    QWidget main;
    main.setGeometry(mainRect);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    SetApplicationMainForm(&main);
    QRect shown;
    QString selectedBefore, selected;
    bool editFocused = false;
    const TShowModalHook previous = SetShowModalHook([&](QDialog* Dialog) {
      auto* dlg = qobject_cast<TDlgChangeValue*>(Dialog);
      if (!dlg) return int(QDialog::Rejected);
      // as it comes to be shown (showing may select by itself, depending on the platform)
      selectedBefore = dlg->EditNewValue->selectedText();
      editFocused = dlg->focusWidget() == dlg->EditNewValue;
      dlg->move(0, 0);  // where it stood the last time
      dlg->show();
      shown = dlg->frameGeometry();
      selected = dlg->EditNewValue->selectedText();
      QTest::keyClicks(dlg->EditNewValue, QStringLiteral("srv9"));
      QTest::keyClick(dlg->EditNewValue, Qt::Key_Return);
      return dlg->result();
    });
    std::string value;
    EXPECT_TRUE(TDlgChangeValue::Dlg("\\\\Büro-PC", value));
    SetShowModalHook(previous);
    SetApplicationMainForm(nullptr);
    const QPoint offset = shown.center() - main.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    EXPECT_EQ(selectedBefore, QString::fromUtf8("\\\\Büro-PC"));
    EXPECT_EQ(selected, QString::fromUtf8("\\\\Büro-PC"));
    EXPECT_TRUE(editFocused);
    EXPECT_EQ(value, "srv9") << "typing replaced the old value";
  }
}

TEST(DlgValueTest, LayoutHoldsItsTextsAndFollowsTheWidth) {
  TFormPtr<TDlgChangeValue> d(CreateForm<TDlgChangeValue>(nullptr));
  d->LabelLastValue->setText(QStringLiteral("\\\\srv-buchhaltung-01"));
  d->show();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Verbinden"));
  EXPECT_EQ(d->width(), 234);
  EXPECT_EQ(d->height(), 100);
  EXPECT_EQ(d->minimumWidth(), 234);
  EXPECT_EQ(d->minimumHeight(), 100);
  EXPECT_EQ(d->maximumHeight(), 100);
  EXPECT_EQ(d->Label2->text(), QStringLiteral("aktuelle Verbindung zu:"));
  EXPECT_TRUE(d->Label2->font().bold());
  EXPECT_TRUE(d->Label2->font().underline());
  EXPECT_EQ(d->BitBtnChange->text(), QString::fromUtf8("Ändern"));

  struct TPlace {
    QWidget* Control;
    TBounds Bounds;
  } const places[] = {
      {d->Label2, {7, 7, d->Label2->width(), d->Label2->height()}},
      {d->LabelLastValue, {9, 27, 220, d->LabelLastValue->height()}},
      {d->Bevel1, {3, 39, 229, 2}},
      {d->EditNewValue, {3, 53, 229, 21}},
      {d->BitBtnChange, {132, 77, 99, 20}},
  };
  for (const auto& p : places)
    EXPECT_EQ(Bounds(p.Control), p.Bounds) << p.Control->objectName().toStdString();

  // the texts fit: none is cut
  for (QLabel* label : {d->Label2, d->LabelLastValue})
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()))
        << label->objectName().toStdString();
  EXPECT_GE(d->Label2->height(), QFontMetrics(d->Label2->font()).height());
  EXPECT_GE(d->BitBtnChange->width(),
            QFontMetrics(d->BitBtnChange->font()).horizontalAdvance(d->BitBtnChange->text()) + 8);
  // the label line and the bevel do not overlap
  EXPECT_LE(d->LabelLastValue->geometry().bottom(), d->Bevel1->geometry().top());
  // "Ändern" lies whole in the client area, with the margin it has to the edit above, and its
  // text fits its face
  const QRect button = d->BitBtnChange->geometry();
  const int above = button.top() - d->EditNewValue->geometry().bottom() - 1;
  EXPECT_GT(above, 0);
  EXPECT_GE(d->height() - 1 - button.bottom(), above);
  EXPECT_GE(d->BitBtnChange->height(), QFontMetrics(d->BitBtnChange->font()).height() + 4);

  const QPixmap shot = d->grab();
  EXPECT_TRUE(shot.save(SandboxFile("valuedlg.png")));

  // wider: edit and bevel grow, the button keeps its right margin
  d->resize(334, 100);
  QApplication::processEvents();
  EXPECT_EQ(Bounds(d->EditNewValue), (TBounds{3, 53, 329, 21}));
  EXPECT_EQ(Width(d->Bevel1), 329);
  EXPECT_EQ(Bounds(d->BitBtnChange), (TBounds{232, 77, 99, 20}));
  EXPECT_TRUE(d->grab().save(SandboxFile("valuedlg-wide.png")));
}

}  // namespace
