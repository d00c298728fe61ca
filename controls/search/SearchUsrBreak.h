#pragma once
// How a search step reaches the user break of its form (the cancel button and ESC while lines are
// walked): the framework's user break (TBUsrBreak.h) unless a test installs hooks of its own.

class QWidget;

struct TSearchUsrBreakHooks {
  // Starts a frame of the user break on Form: Button and ESC set *pUsrBreak.
  void (*Start)(QWidget* Form, bool* pUsrBreak, QWidget* Button, const char* Caption) = nullptr;
  // Ends the frame started last.
  void (*End)() = nullptr;
  // Lets the cancel button's messages through; true when the user broke off.
  bool (*IsBreak)() = nullptr;
};

// Installs Hooks and returns the ones installed before.
TSearchUsrBreakHooks SetSearchUsrBreakHooks(const TSearchUsrBreakHooks& Hooks);
const TSearchUsrBreakHooks& SearchUsrBreakHooks();
