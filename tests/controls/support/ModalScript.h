#pragma once
// While it lives, each modal dialog of class TDlg runs Act (in place of the user) instead of
// waiting; dialogs of other classes are cancelled. The dialog is shown first, so its show handler
// has run when Act starts.

#include <QDialog>

#include <functional>
#include <string>
#include <utility>

#include "base/ui/DialogProvider.h"

template <class TDlg>
class TModalScript {
 public:
  using TAct = std::function<void(TDlg& Dialog)>;
  explicit TModalScript(TAct Act) : FAct(std::move(Act)) {
    FPrevious = SetShowModalHook([this](QDialog* Dialog) {
      auto* dlg = qobject_cast<TDlg*>(Dialog);
      if (!dlg) return int(QDialog::Rejected);
      ++Shown;
      dlg->show();
      Caption = dlg->windowTitle().toStdString();
      if (FAct) FAct(*dlg);
      const int result = dlg->result();
      dlg->hide();
      return result;
    });
  }
  ~TModalScript() { SetShowModalHook(FPrevious); }
  TModalScript(const TModalScript&) = delete;
  TModalScript& operator=(const TModalScript&) = delete;

  int Shown = 0;
  std::string Caption;

 private:
  TAct FAct;
  TShowModalHook FPrevious;
};
