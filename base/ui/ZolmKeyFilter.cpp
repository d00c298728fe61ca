/*
 * Routes each key press, key release and shortcut check of a widget inside a base form to that
 * form's key preview, and maps Qt keys to classic virtual-key codes. Install creates one filter
 * owned by the application object. eventFilter records the identity of every key event it sees.
 * When Qt hands an ignored event on to the receiver's parent, the filter recognises that step and
 * lets it pass, so the form previews each event once. While Probing is set, every key passes
 * unrouted.
 */
#include "base/ui/ZolmKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "base/ui/Dlg_Zolm_Allgemein.h"

bool TZolmKeyFilter::Probing = false;

namespace {

// A function-local static; the QPointer becomes null once the application object deletes the
// filter.
QPointer<TZolmKeyFilter>& KeyFilterRef() {
  static QPointer<TZolmKeyFilter> filter;
  return filter;
}

// The base form whose keys a widget's are: the nearest one up to the widget's window.
TZolm_Allgemein* KeyFormOf(QWidget* Widget) {
  for (QWidget* w = Widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
    if (auto* form = qobject_cast<TZolm_Allgemein*>(w)) return form;
  return nullptr;
}

}  // namespace

void TZolmKeyFilter::Install() {
  if (KeyFilterRef() || !qApp) return;
  // Owned by the application object: it goes with it.
  KeyFilterRef() = new TZolmKeyFilter(qApp);
  qApp->installEventFilter(KeyFilterRef());
}

bool TZolmKeyFilter::IsPropagation(const QKeyEvent* Event, const QWidget* Receiver) const {
  // True only for the same event object, with unchanged type, key and modifiers, arriving at the
  // direct parent of the last receiver. The last receiver must not be a window, because Qt stops
  // propagating there.
  return Event == FEvent && Event->type() == FType && Event->key() == FKey &&
         Event->modifiers() == FModifiers && FReceiver && !FReceiver->isWindow() &&
         FReceiver->parentWidget() == Receiver;
}

bool TZolmKeyFilter::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return false;
  if (Probing || !Watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(Event);
  auto* receiver = static_cast<QWidget*>(Watched);
  const bool propagation = IsPropagation(key, receiver);
  // Recorded before the propagation test returns, so each step of the chain (edit, group box,
  // form) matches the step just before it.
  FEvent = Event;
  FType = type;
  FKey = key->key();
  FModifiers = key->modifiers();
  FReceiver = receiver;
  if (propagation) return false;
  TZolm_Allgemein* form = KeyFormOf(receiver);
  if (!form || !form->KeyPreview()) return false;
  // The form's answer decides whether Qt consumes the event.
  return form->PreviewKey(receiver, key);
}

uint16_t VclKeyFromQt(int Key) {
  if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return uint16_t(Key);  // same codes
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return uint16_t(Key);
  // F-keys keep their order, so Qt::Key_F3 becomes VK_F1 + 2.
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return uint16_t(VK_F1 + (Key - Qt::Key_F1));
  switch (Key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Pause:
      return 0x13;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Meta:
      return 0x5B;
    case Qt::Key_Menu:
      return 0x5D;
    case Qt::Key_NumLock:
      return 0x90;
    case Qt::Key_ScrollLock:
      return 0x91;
    default:
      return 0;
  }
}
