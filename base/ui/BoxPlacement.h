#pragma once
// Where the program's boxes open (the message boxes of the message-box hooks, the crash
// reporter's windows): centred over the window that raised them, and wholly inside the work area
// of that window's screen. Neither the window system nor Qt's own placement does that here: a
// window without a window manager is never active, so a box without a parent centres on the
// screen, and a dialog that grows after it was shown grows past the screen's edge.

class QShowEvent;
class QWidget;

// The window a box that is about to open belongs to: the window of its parent, else the active
// modal dialog, the active window, the window with the focus, else the program's topmost visible
// base form (where no window is active); nullptr when the program shows no window.
QWidget* BoxOwnerWindow(const QWidget* Box = nullptr);

// Moves Box (a window, its frame included; a frame the window system does not tell yet is taken
// to be as wide as the owner's) centred over Owner's window,
// over the centre of the screen without an owner, then into the work area of that screen; a box
// larger than the work area keeps its top-left corner inside it.
void PlaceBoxOverOwner(QWidget* Box, const QWidget* Owner);

// For a box's showEvent, after the base class's (which settles its size): places the box over its
// owner when the program shows it; a show the window system sends (a restore) leaves it where it
// is.
void PlaceBoxWhenShown(QWidget* Box, const QShowEvent* Event);

// Moves Window (its frame included) as little as needed to lie wholly inside the work area of its
// screen, as PlaceBoxOverOwner does; for a box that grew while shown.
void KeepBoxInsideScreen(QWidget* Window);
