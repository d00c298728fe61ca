/*
 * Picks the window a box belongs to and moves the box over that window, inside the work area of
 * the window's screen. BoxOwnerWindow tries its candidates in a fixed order, each filtered through
 * OwnerCandidate. PlaceBoxOverOwner measures the box with its frame, centres it and then pushes it
 * into the work area with MovedInside. KeepBoxInsideScreen uses the same push for a window that
 * grew after it was shown.
 */
#include "base/ui/BoxPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include <vector>

#include "base/ui/BaseFormList.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"

namespace {

// W's window when it can own a box: shown, not the box itself, no pop-up or tool tip.
QWidget* OwnerCandidate(QWidget* W, const QWidget* Box) {
  if (!W) return nullptr;
  W = W->window();
  // A hidden or minimised window gives nothing to centre on, and a box must not become its own
  // owner.
  if (W == Box || !W->isVisible() || W->isMinimized()) return nullptr;
  const Qt::WindowType type = W->windowType();
  // Pop-ups, tool tips and splash screens are passed over as owners.
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return nullptr;
  return W;
}

QWidget* WidgetOfWindow(const QWindow* Window) {
  if (!Window) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == Window) return w;
  return nullptr;
}

QScreen* ScreenOf(const QWidget* W) {
  QScreen* screen = W ? W->screen() : nullptr;
  return screen ? screen : QGuiApplication::primaryScreen();
}

QMargins FrameMargins(const QWidget* W) {
  const QRect frame = W->frameGeometry();
  const QRect client = W->geometry();
  // Each margin is the distance between the frame and client rectangles on that side; a window
  // without a decoration gives four zeros.
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

// What the window system adds around Box: known for a box that has been shown or where the
// window system knows it at once, else taken to be the owner's.
QMargins BoxFrameMargins(const QWidget* Box, const QWidget* Owner) {
  const QWindow* window = Box->windowHandle();
  const QMargins own = window ? window->frameMargins() : QMargins();
  // A null QMargins means all four margins are zero, as for a window the system has not decorated
  // yet; the owner's margins stand in then.
  return own.isNull() && Owner ? FrameMargins(Owner) : own;
}

// Rect moved as little as needed into Work; one larger than Work keeps its top-left corner inside.
QRect MovedInside(QRect Rect, const QRect& Work) {
  // Right and bottom are pushed first, then left and top, so an oversized rectangle ends up with
  // its top-left corner inside: a 1200-wide rectangle at x 100 in a work area spanning 0 to 1023
  // first moves to x -176, then to x 0.
  if (Rect.right() > Work.right()) Rect.moveRight(Work.right());
  if (Rect.bottom() > Work.bottom()) Rect.moveBottom(Work.bottom());
  if (Rect.left() < Work.left()) Rect.moveLeft(Work.left());
  if (Rect.top() < Work.top()) Rect.moveTop(Work.top());
  return Rect;
}

}  // namespace

QWidget* BoxOwnerWindow(const QWidget* Box) {
  if (Box)
    if (QWidget* w = OwnerCandidate(Box->parentWidget(), Box)) return w;
  if (QWidget* w = OwnerCandidate(QApplication::activeModalWidget(), Box)) return w;
  if (QWidget* w = OwnerCandidate(QApplication::activeWindow(), Box)) return w;
  if (QWidget* w = OwnerCandidate(WidgetOfWindow(QGuiApplication::focusWindow()), Box)) return w;
  const std::vector<TZolm_Allgemein*> forms = ApplicationBaseForms();
  // The list is walked backwards, so the most recently made visible base form wins.
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if (QWidget* w = OwnerCandidate(*it, Box)) return w;
  return nullptr;
}

void PlaceBoxOverOwner(QWidget* Box, const QWidget* Owner) {
  if (!Box || !Box->isWindow()) return;
  const QWidget* owner = Owner ? Owner->window() : nullptr;
  const QScreen* screen = ScreenOf(owner ? owner : Box);
  if (!screen) return;
  const QRect work = screen->availableGeometry();
  // The frame size is the client size plus the frame margins, so the whole decorated window is
  // centred.
  QRect frame(QPoint(0, 0), Box->size().grownBy(BoxFrameMargins(Box, owner)));
  // Without an owner the box is centred on the work area of its own screen.
  frame.moveCenter(owner ? owner->frameGeometry().center() : work.center());
  Box->move(MovedInside(frame, work).topLeft());
}

void PlaceBoxWhenShown(QWidget* Box, const QShowEvent* Event) {
  // A spontaneous show comes from the window system, for example a restore, and leaves the box
  // where the user had it.
  if (Event && !Event->spontaneous()) PlaceBoxOverOwner(Box, BoxOwnerWindow(Box));
}

void KeepBoxInsideScreen(QWidget* Window) {
  if (!Window || !Window->isWindow()) return;
  const QScreen* screen = ScreenOf(Window);
  if (!screen) return;
  const QRect frame = Window->frameGeometry();
  const QRect inside = MovedInside(frame, screen->availableGeometry());
  // The window is moved only when it actually lies partly outside the work area.
  if (inside.topLeft() != frame.topLeft()) Window->move(inside.topLeft());
}
