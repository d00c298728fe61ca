#pragma once
// The one message-box hook of a program. The default writes to stderr (a daemon, a library in a
// host without a GUI); the widget layer installs a real message box, tests a capturing one.

class QString;

using TMessageBoxHook = void (*)(const QString& Text);

// Shows Text in a box with one OK button, the application's title as caption.
void ShowMessageBox(const QString& Text) noexcept;

// Installs Hook (nullptr restores the default) and returns the previous one.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook Hook) noexcept;
