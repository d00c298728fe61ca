#pragma once
// TDlgChangeValue: a small modal dialog that shows the current value and takes a new one (the
// manual connect: the current host, and a host name or IP address typed by the user).

#include <string>

#include "base/ui/Dlg_Zolm_Allgemein.h"

class QFrame;
class QLabel;
class QLineEdit;
class TBitBtn;

class TDlgChangeValue : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Use CreateForm, or Dlg.
  explicit TDlgChangeValue(QWidget* AMainForm = nullptr);

  // Shows sOldValue and asks for a new value, the application's main form as owner. True when
  // the user confirmed ("Ändern" or Enter in the edit): sNewValue is then the edit's text; false
  // leaves sNewValue as it was.
  static bool Dlg(const std::string& sOldValue, std::string& sNewValue);

  // The client area's fixed height.
  static constexpr int kClientHeight = 100;

  // Centred on the window that owns it.
  void FormShow() override;
  // Both close the dialog with the result OK.
  void BitBtnChangeClick();
  void EditNewValueKeyPress(char& Key);  // Enter (13)

  QLabel* Label2 = nullptr;
  QLabel* LabelLastValue = nullptr;
  QFrame* Bevel1 = nullptr;
  QLineEdit* EditNewValue = nullptr;
  TBitBtn* BitBtnChange = nullptr;
};
