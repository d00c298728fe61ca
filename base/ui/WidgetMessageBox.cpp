/*
 * Supplies the message-box hooks for programs with widgets. InstallWidgetMessageBox registers
 * WidgetMessageBox and WidgetMessageDlg with the core message-box module, so later message calls
 * there reach these functions. Each function first checks whether the running application is a
 * QApplication. If it is, the function shows a modal TPlacedMessageBox. Otherwise it writes the
 * text to stderr. WidgetMessageDlg uses one table both to turn the request's button flags into
 * standard buttons and to map the clicked button back to a modal result.
 */
#include "base/ui/WidgetMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

#include "base/core/MessageBox.h"
#include "base/ui/BoxPlacement.h"

namespace {

// Opens centred over the window that raised it and inside the screen. Placed in its show step,
// after QMessageBox has settled its size there.
class TPlacedMessageBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* Event) override {
    QMessageBox::showEvent(Event);
    PlaceBoxWhenShown(this, Event);
  }
};

}  // namespace

void WidgetMessageBox(const QString& Text) {
  // qobject_cast yields null both for a plain QCoreApplication and when no application exists, so
  // widgets are created only under a widget application.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    TPlacedMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), Text,
                          QMessageBox::Ok);
    box.exec();
    return;
  }
  std::fprintf(stderr, "%s\n", Text.toUtf8().constData());
  std::fflush(stderr);
}

TModalResult WidgetMessageDlg(const TMessageDlgRequest& Request) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // A null Text prints an empty line, and the caller gets Request.Default as if the user had
    // chosen it.
    std::fprintf(stderr, "%s\n", Request.Text ? Request.Text->toUtf8().constData() : "");
    std::fflush(stderr);
    return Request.Default;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (Request.Type) {
    case mtWarning:
      icon = QMessageBox::Warning;
      break;
    case mtError:
      icon = QMessageBox::Critical;
      break;
    case mtInformation:
      icon = QMessageBox::Information;
      break;
    case mtConfirmation:
      icon = QMessageBox::Question;
      break;
    case mtCustom:
      break;
  }
  // A null or empty caption falls back to the application display name.
  const QString caption = Request.Caption && !Request.Caption->isEmpty()
                              ? *Request.Caption
                              : QApplication::applicationDisplayName();
  TPlacedMessageBox box(icon, caption, Request.Text ? *Request.Text : QString(),
                        QMessageBox::NoButton);
  struct TButton {
    TMsgDlgBtn Flag;
    QMessageBox::StandardButton Button;
    TModalResult Result;
  };
  static constexpr TButton kButtons[] = {{mbYes, QMessageBox::Yes, mrYes},
                                         {mbNo, QMessageBox::No, mrNo},
                                         {mbOK, QMessageBox::Ok, mrOk},
                                         {mbCancel, QMessageBox::Cancel, mrCancel},
                                         {mbAbort, QMessageBox::Abort, mrAbort},
                                         {mbRetry, QMessageBox::Retry, mrRetry},
                                         {mbIgnore, QMessageBox::Ignore, mrIgnore}};
  for (const TButton& b : kButtons) {
    if (!(Request.Buttons & b.Flag)) continue;
    box.addButton(b.Button);
    // The default button is the listed button whose result equals Request.Default; when none
    // matches, no default is set here.
    if (b.Result == Request.Default) box.setDefaultButton(b.Button);
  }
  // Flags that match no table entry still produce an Ok button, so the box can always be closed by
  // a button.
  if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok);
  const int chosen = box.exec();
  // exec returns the clicked standard button's value, so the same table maps it back; for example,
  // clicking Retry returns QMessageBox::Retry, which yields mrRetry.
  for (const TButton& b : kButtons)
    if (chosen == b.Button) return b.Result;
  return mrCancel;  // closed without a button
}

void InstallWidgetMessageBox() {
  SetMessageBoxHook(&WidgetMessageBox);
  SetMessageDlgHook(&WidgetMessageDlg);
}
