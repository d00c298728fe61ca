#pragma once
// A dialog of the dialog provider answered by script: while an object of this class lives, every
// dialog of its kind is answered with Answer (after OnRun, which may look at the program in the
// middle of the dialog) and its request kept in Requests. The earlier hook comes back at its end.
//
//   TScriptedDialog<TFileDialogRequest, TFileDialogAnswer, &SetFileDialogHook> files;

#include <functional>
#include <vector>

template <class TRequest, class TAnswer, auto SetHook>
class TScriptedDialog {
 public:
  TScriptedDialog() {
    FPrevious = SetHook([this](const TRequest& Request) {
      Requests.push_back(Request);
      if (OnRun) OnRun(Request);
      return Answer;
    });
  }
  ~TScriptedDialog() { SetHook(FPrevious); }
  TScriptedDialog(const TScriptedDialog&) = delete;
  TScriptedDialog& operator=(const TScriptedDialog&) = delete;

  std::vector<TRequest> Requests;
  TAnswer Answer;
  std::function<void(const TRequest&)> OnRun;

 private:
  std::function<TAnswer(const TRequest&)> FPrevious;
};
