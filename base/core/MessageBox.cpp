#include "base/core/MessageBox.h"

#include <QString>

#include <atomic>
#include <cstdio>

namespace {

void StderrMessageBox(const QString& Text) {
  QByteArray bytes = Text.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
  std::fflush(stderr);
}

std::atomic<TMessageBoxHook> gHook{nullptr};

}  // namespace

void ShowMessageBox(const QString& Text) noexcept {
  try {
    TMessageBoxHook hook = gHook.load();
    (hook ? hook : StderrMessageBox)(Text);
  } catch (...) {
  }
}

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook Hook) noexcept {
  return gHook.exchange(Hook);
}
