#pragma once
// The texts of the message boxes shown while an object of this class lives: it sets the
// message-box hook to collect them and sets the earlier hook back at its end.

#include <QString>

#include <string>
#include <vector>

#include "base/core/MessageBox.h"

class TBoxCapture {
 public:
  TBoxCapture() : FPrevious(SetMessageBoxHook(&Capture)) { Shown().clear(); }
  ~TBoxCapture() { SetMessageBoxHook(FPrevious); }
  TBoxCapture(const TBoxCapture&) = delete;
  TBoxCapture& operator=(const TBoxCapture&) = delete;

  // The texts shown, in order.
  static std::vector<QString>& Shown() {
    static std::vector<QString> shown;
    return shown;
  }
  // The same as UTF-8.
  static std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const QString& text : Shown())
      texts.push_back(text.toUtf8().toStdString());
    return texts;
  }

 private:
  static void Capture(const QString& Text) { Shown().push_back(Text); }
  TMessageBoxHook FPrevious;
};
