/*
 * Builds the manual-connect dialog in code: a fixed-height window with a heading, the current
 * value, a separator line, an edit and a button. Dlg creates it under the main form, puts the old
 * value in both the label and the edit, and runs it modally. The edit's text is read only when the
 * result is Accepted. The button and Enter in the edit are the two ways to get that result; any
 * other way of closing gives false.
 */
#include "admin/valuedlg/DlgValue.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "base/ui/BaseFormList.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"

namespace {

template <class T>
T* Named(T* Control, const char* Name) {
  Control->setObjectName(QString::fromLatin1(Name));
  return Control;
}

}  // namespace

TDlgChangeValue::TDlgChangeValue(QWidget* AMainForm) : TZolm_Allgemein(AMainForm) {
  SetCaption(this, QStringLiteral("Verbinden"));
  QFont font = Font(this);
  font.setFamily(QStringLiteral("MS Sans Serif"));
  SetFont(this, font);
  // Qt's window size is the client area: 250 outer pixels wide at least are its 234. The classic
  // 96 pixels of height cut the button's last line (77 + 20); it keeps the margin it has above.
  SetBounds(this, x(), y(), 234, kClientHeight);
  // The minimum and maximum heights are both kClientHeight, so the height is fixed, while the
  // width may only grow from 234.
  SetConstraints(this, {234, kClientHeight, 0, kClientHeight});

  Label2 = Named(new QLabel(QStringLiteral("aktuelle Verbindung zu:"), Panel), "Label2");
  QFont bold = Font(Label2);
  bold.setBold(true);
  bold.setUnderline(true);
  SetFont(Label2, bold);
  // The label is sized to its bold, underlined text before it is placed.
  Label2->adjustSize();
  SetBounds(Label2, 7, 7, Label2->width(), Label2->height());

  LabelLastValue = Named(new QLabel(Panel), "LabelLastValue");
  // The value line takes the heading's height and stretches with the window's width.
  SetBounds(LabelLastValue, 9, 27, 220, Label2->height());
  SetAnchors(LabelLastValue, {akLeft, akTop, akRight});

  Bevel1 = Named(new QFrame(Panel), "Bevel1");
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  SetBounds(Bevel1, 3, 39, 229, 2);
  SetAnchors(Bevel1, {akLeft, akTop, akRight});

  EditNewValue = Named(new QLineEdit(Panel), "EditNewValue");
  SetBounds(EditNewValue, 3, 53, 229, 21);
  SetAnchors(EditNewValue, {akLeft, akTop, akRight});
  QObject::connect(EditNewValue, &QLineEdit::returnPressed, this, [this] {
    // 13 is the carriage return. Enter goes through the same handler a key press would.
    char key = 13;
    EditNewValueKeyPress(key);
  });

  BitBtnChange = Named(new TBitBtn(Panel), "BitBtnChange");
  BitBtnChange->SetCaption(QString::fromUtf8("Ändern"));
  SetBounds(BitBtnChange, 132, 77, 99, 20);
  // Anchored at the top right, the button stays at the right edge when the window widens.
  SetAnchors(BitBtnChange, {akTop, akRight});
  QObject::connect(BitBtnChange, &QPushButton::clicked, this, [this] { BitBtnChangeClick(); });
}

void TDlgChangeValue::FormShow() {
  TZolm_Allgemein::FormShow();
  // Opens over the window it was asked from, wherever it stood the last time.
  if (QWidget* owner = parentWidget()) adjustPosition(owner);
}

void TDlgChangeValue::BitBtnChangeClick() {
  done(QDialog::Accepted);
}

void TDlgChangeValue::EditNewValueKeyPress(char& Key) {
  if (Key == 13) done(QDialog::Accepted);
}

bool TDlgChangeValue::Dlg(const std::string& sOldValue, std::string& sNewValue) {
  TFormPtr<TDlgChangeValue> dlg(CreateForm<TDlgChangeValue>(ApplicationMainForm()));
  const QString old = QString::fromStdString(sOldValue);
  dlg->LabelLastValue->setText(old);
  dlg->EditNewValue->setText(old);
  // the old value selected, so typing replaces it
  dlg->EditNewValue->selectAll();
  dlg->EditNewValue->setFocus();
  // Any result other than Accepted, such as closing the window, returns false and leaves sNewValue
  // untouched.
  if (ShowModalDialog(dlg.get()) != QDialog::Accepted) return false;
  // The text is read after the modal loop has ended but while dlg still holds the form.
  sNewValue = dlg->EditNewValue->text().toStdString();
  return true;
}
