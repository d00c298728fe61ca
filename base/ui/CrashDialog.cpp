/*
 * Builds the crash reporter's two boxes in code, with sizes scaled by DpiScale. TCrashDialog puts
 * the icon, the message and a column of four buttons in its first row, a checkable Details button
 * in the second and the hidden report view in the third. Send and Save call the caller's handlers,
 * while Continue and Close end the dialog with their result codes. TCrashWaitBox shows and paints
 * itself inside its constructor, so the caller can start blocking work right after creating it.
 * Both boxes are placed by PlaceBoxWhenShown.
 */
#include "base/ui/CrashDialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/ui/BoxPlacement.h"
#include "base/ui/CrashReporter.h"
#include "base/ui/DpiSkalierung.h"

namespace {
// The captions are UTF-8 byte strings, so umlauts need fromUtf8.
QString Text(const char* Utf8) {
  return QString::fromUtf8(Utf8);
}
}  // namespace

TCrashDialog::TCrashDialog(const QString& Message, const QString& Report, QWidget* Parent)
    : QDialog(Parent) {
  setObjectName(QStringLiteral("CrashDialog"));
  setWindowTitle(QApplication::applicationDisplayName());

  auto* icon = new QLabel(this);
  const int iconSize = DpiScale(32);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(iconSize, iconSize));
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  MessageLabel = new QLabel(Message, this);
  MessageLabel->setWordWrap(true);
  MessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  MessageLabel->setMinimumWidth(DpiScale(280));

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(DpiScale(6));
  // Buttons join the column in the order of the calls, which puts Send at the top.
  auto button = [this, buttons](const char* Caption, const char* Name) {
    auto* b = new QPushButton(Text(Caption), this);
    b->setObjectName(QLatin1String(Name));
    buttons->addWidget(b);
    return b;
  };
  SendButton = button(CrashTexts::Send, "SendButton");
  SaveButton = button(CrashTexts::Save, "SaveButton");
  ContinueButton = button(CrashTexts::Continue, "ContinueButton");
  CloseButton = button(CrashTexts::Close, "CloseButton");
  buttons->addStretch(1);
  // Enter triggers Send.
  SendButton->setDefault(true);

  DetailsButton = new QPushButton(Text(CrashTexts::Details), this);
  DetailsButton->setObjectName(QStringLiteral("DetailsButton"));
  DetailsButton->setCheckable(true);
  // Without auto-default, giving focus to Details does not take Enter away from Send.
  DetailsButton->setAutoDefault(false);

  DetailsView = new QPlainTextEdit(Report, this);
  DetailsView->setObjectName(QStringLiteral("DetailsView"));
  DetailsView->setReadOnly(true);
  // No wrapping and a fixed-width font keep the report's lines in their columns.
  DetailsView->setLineWrapMode(QPlainTextEdit::NoWrap);
  DetailsView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  DetailsView->setMinimumSize(DpiScale(520), DpiScale(220));
  // Stays hidden until the Details button is checked, through the toggled connection below.
  DetailsView->hide();

  auto* grid = new QGridLayout(this);
  const int margin = DpiScale(10);
  grid->setContentsMargins(margin, margin, margin, margin);
  grid->setHorizontalSpacing(DpiScale(10));
  grid->setVerticalSpacing(DpiScale(8));
  grid->addWidget(icon, 0, 0);
  grid->addWidget(MessageLabel, 0, 1);
  grid->addLayout(buttons, 0, 2);
  auto* detailsRow = new QHBoxLayout;
  detailsRow->addWidget(DetailsButton);
  detailsRow->addStretch(1);
  grid->addLayout(detailsRow, 1, 0, 1, 3);
  grid->addWidget(DetailsView, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  // The window follows the layout's size hint, growing when the details are shown and shrinking
  // when they are hidden.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(SendButton, &QPushButton::clicked, this, [this] {
    if (OnSend) OnSend();
  });
  connect(SaveButton, &QPushButton::clicked, this, [this] {
    if (OnSave) OnSave();
  });
  // done ends the modal loop and returns crContinue or crClose to the code that ran the dialog.
  connect(ContinueButton, &QPushButton::clicked, this, [this] { done(crContinue); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { done(crClose); });
  // The checked state goes straight to setVisible.
  connect(DetailsButton, &QPushButton::toggled, DetailsView, &QWidget::setVisible);
}

void TCrashDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  PlaceBoxWhenShown(this, Event);
  SendButton->setFocus();  // the first button, whatever the window system chose
}

void TCrashDialog::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // Centred once, when it opened; growing (the details, the user's frame) keeps its place, short
  // of reaching past the screen's edge.
  if (isVisible()) KeepBoxInsideScreen(this);
}

TCrashWaitBox::TCrashWaitBox(QWidget* Parent, const char* Title) : QDialog(Parent) {
  setObjectName(QStringLiteral("CrashWaitBox"));
  // A null Title falls back to the waiting text.
  setWindowTitle(Text(Title ? Title : CrashTexts::PleaseWait));
  auto* label = new QLabel(Text(CrashTexts::PleaseWait), this);
  label->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  const int margin = DpiScale(20);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->addWidget(label);
  setMinimumWidth(DpiScale(200));
  // The box is shown and painted before the constructor returns. The event pass below holds back
  // user input and socket notifiers, so no clicks or network callbacks run while the box comes up.
  show();
  repaint();
  // the window system shows it only once its events are handled
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers);
}

void TCrashWaitBox::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Placed the same way as the crash dialog.
  PlaceBoxWhenShown(this, Event);
}
