#pragma once
// The boxes with a kind and buttons (MessageDlg) shown while an object of this class lives: it
// sets the hook to collect them, answering each with its default button, and sets the earlier
// hook back at its end.

#include <QString>

#include <string>
#include <vector>

#include "base/core/MessageBox.h"

class TDlgCapture {
 public:
  struct TDlg {
    std::string Text;
    TMsgDlgType Type;
    uint16_t Buttons;
    std::string Caption;  // "" for the application's title
  };
  TDlgCapture() : FPrevious(SetMessageDlgHook(&Capture)) { Shown().clear(); }
  ~TDlgCapture() { SetMessageDlgHook(FPrevious); }
  TDlgCapture(const TDlgCapture&) = delete;
  TDlgCapture& operator=(const TDlgCapture&) = delete;

  static std::vector<TDlg>& Shown() {
    static std::vector<TDlg> shown;
    return shown;
  }
  // The texts shown so far; forgets them.
  static std::vector<std::string> Take() {
    std::vector<std::string> texts;
    for (const TDlg& d : Shown())
      texts.push_back(d.Text);
    Shown().clear();
    return texts;
  }

 private:
  static TModalResult Capture(const TMessageDlgRequest& R) {
    Shown().push_back({R.Text->toUtf8().toStdString(), R.Type, R.Buttons,
                       R.Caption ? R.Caption->toUtf8().toStdString() : std::string()});
    return R.Default;
  }
  TMessageDlgHook FPrevious;
};
