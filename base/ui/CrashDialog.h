#pragma once
// The crash reporter's windows: the dialog that shows a report with its four buttons and the
// details, and the box that asks to wait while the reporter works.

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QString;

class TCrashDialog : public QDialog {
  Q_OBJECT
 public:
  // Message above, the report's text behind "Details". Send and save run their handlers and leave
  // the dialog open; continue and close end it with crContinue and crClose.
  TCrashDialog(const QString& Message, const QString& Report, QWidget* Parent = nullptr);

  std::function<void()> OnSend;
  std::function<void()> OnSave;

  QLabel* MessageLabel;
  QPushButton* SendButton;
  QPushButton* SaveButton;
  QPushButton* ContinueButton;
  QPushButton* CloseButton;
  QPushButton* DetailsButton;
  QPlainTextEdit* DetailsView;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
};

// "Bitte warten." as text (and, unless Title says otherwise, as title), shown at once and painted
// before the caller goes on.
class TCrashWaitBox : public QDialog {
  Q_OBJECT
 public:
  explicit TCrashWaitBox(QWidget* Parent = nullptr, const char* Title = nullptr);

 protected:
  void showEvent(QShowEvent* Event) override;
};
