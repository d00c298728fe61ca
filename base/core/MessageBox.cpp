/*
 * Routes ShowMessageBox and MessageDlg to the installed hook, or else to defaults that write to
 * stderr. The hooks sit in atomics, so they can be set and read without a lock. Both entry points
 * are noexcept and swallow exceptions; MessageDlg then answers with Default.
 */
#include "base/core/MessageBox.h"

#include <QString>

#include <atomic>
#include <cstdio>

namespace {

void StderrMessageBox(const QString& Text) {
  QByteArray bytes = Text.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
  // The flush makes the text appear even if the process ends right after.
  std::fflush(stderr);
}

TModalResult StderrMessageDlg(const TMessageDlgRequest& Request) {
  StderrMessageBox(*Request.Text);
  return Request.Default;
}

std::atomic<TMessageBoxHook> gHook{nullptr};
std::atomic<TMessageDlgHook> gDlgHook{nullptr};

}  // namespace

void ShowMessageBox(const QString& Text) noexcept {
  try {
    // The hook is loaded once, so a concurrent Set cannot change it between the test and the call.
    TMessageBoxHook hook = gHook.load();
    (hook ? hook : StderrMessageBox)(Text);
  } catch (...) {
  }
}

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook Hook) noexcept {
  return gHook.exchange(Hook);
}

TModalResult MessageDlg(const QString& Text, TMsgDlgType Type, uint16_t Buttons,
                        TModalResult Default, const QString* Caption) noexcept {
  try {
    const QString empty;
    // The request holds pointers that are valid only during the call, including the one to the
    // local empty caption.
    TMessageDlgRequest request{Caption ? Caption : &empty, &Text, Type, Buttons, Default};
    TMessageDlgHook hook = gDlgHook.load();
    return (hook ? hook : StderrMessageDlg)(request);
  } catch (...) {
    return Default;
  }
}

TMessageDlgHook SetMessageDlgHook(TMessageDlgHook Hook) noexcept {
  return gDlgHook.exchange(Hook);
}
