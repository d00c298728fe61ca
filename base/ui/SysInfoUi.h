#pragma once
// The widget routines of the system information unit (the rest is base/core/SysInfo.h): redrawing
// a control, the state of the modifier keys, re-showing a hint, copying a window or screen area
// into a bitmap, emptying a string grid.

class QImage;
class QPoint;
class QRect;
class QWidget;
class TStringGrid;

// bLock: Control stops updating itself; otherwise it updates again and, with bRedraw, repaints
// itself and all its children at once. Nothing for nullptr. Errors: "LockControl: " + message.
void LockControl(QWidget* Control, bool bLock, bool bRedraw);

// Whether the key is down now (false without a GUI application).
bool IsCtrlDown();
bool IsShiftDown();
bool IsAltDown();

// For a control with a hint text: its ShowHint is switched off and on, and the hint window (when
// one has installed the hook) shows the hint again at once, as for a mouse move to the client
// point (1, 0). Failures are ignored.
using TRefreshHintHook = void (*)(QWidget* Control, const QPoint& ClientPos);
void RefreshControlHint(QWidget* Control);
// Installs Hook (nullptr: none) and returns the previous one. The base form's hint window installs
// it.
TRefreshHintHook SetRefreshHintHook(TRefreshHintHook Hook);

// Bitmap becomes a 24-bit RGB image of Rect's size holding Rect of Window (logical pixels, the
// window's coordinates) / of the screen (global coordinates). What lies outside the window or
// the screens is black; on a scaled screen the device pixels are taken down to Rect's size. No
// bitmap, no window or no GUI application: nothing happens.
void CopyWindowToBitmap(QWidget* Window, QImage* Bitmap, const QRect& Rect);
void CopyScreenToBitmap(QImage* Bitmap, const QRect& Rect);

// Empties every cell of every row from the first non-fixed row on; with bResetRowCount the grid
// then has its fixed rows plus one.
void ClearGridRows(TStringGrid* Grid, bool bResetRowCount);
