#pragma once
// A temporary cancel button for long operations that run in the GUI thread.
//
//   bool stop = false;
//   UsrBreakStart(form, &stop, ButtonStart, nullptr);   // the button now reads "&Abbrechen"
//   for (...) { work(); if (IsUsrBreak()) break; }
//   UsrBreakEnd();                                     // the button as it was
//
// Frames nest (each start needs its end); the innermost frame's button and flag count. While a
// frame is active the button's own click connections are silenced (its signals blocked) and a
// click sets the flag instead; ESC in a base form does the same through the form's ESC handler.
// IsUsrBreak lets the GUI run for a moment with all user input dropped except what goes to the
// cancel button and the ESC key, so no other command of the program can start meanwhile.
// Buttons and forms are held by guarded pointers: one destroyed meanwhile is left alone.
// GUI thread only.

class QObject;
class QWidget;

// Pushes a frame: *pUsrBreak becomes false; the base form Form gets the ESC handler; Button (may be
// null) is enabled and shown, and a push or tool button takes Caption (null or empty:
// "&Abbrechen", UTF-8) and the break click.
void UsrBreakStart(QWidget* Form, bool* pUsrBreak, QWidget* Button, const char* Caption);
// Pops the top frame and gives its button back caption, click, Enabled and Visible; the form's
// ESC handler goes to the frame below, if any. Nothing with no frame.
void UsrBreakEnd();
// Handles the pending input of the cancel button (and ESC), then returns the caller's flag; false
// without a frame or without a button.
bool IsUsrBreak();

// The number of active frames.
int UsrBreakDepth();

// The handlers installed while a frame is active.
class TDummyKlasse {
 public:
  // A click of the cancel button: with a top frame that has a button whose caption is the break
  // caption, the caller's flag becomes true.
  static void tttButtonOnClick(QObject* Sender);
  // ESC in the form: the same for the top frame's button.
  static void OnESCusrBreak();
};
