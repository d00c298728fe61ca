/*
 * Two editors that hide themselves on Enter, Return or Escape: in the shortcut-override phase
 * those keys are accepted, so they arrive as key presses, and after the base editor has handled
 * the press the widget is hidden.
 */
#include "controls/mydropdown/MyDropDown.h"

#include <QKeyEvent>

namespace {

// The cast assumes a key event; KeepsKey checks the event type first.
bool IsHidingKey(const QEvent* Event) {
  const auto* key = static_cast<const QKeyEvent*>(Event);
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
         key->key() == Qt::Key_Escape;
}

// The editor keeps Enter and Escape for itself (see ZolmKeyFilter: an accepted override).
bool KeepsKey(QEvent* Event) {
  if (Event->type() != QEvent::ShortcutOverride || !IsHidingKey(Event)) return false;
  Event->accept();
  return true;
}

}  // namespace

bool TRxCalcEditForHiding::event(QEvent* Event) {
  return KeepsKey(Event) || TRxCalcEdit::event(Event);
}

void TRxCalcEditForHiding::keyPressEvent(QKeyEvent* Event) {
  TRxCalcEdit::keyPressEvent(Event);
  if (IsHidingKey(Event)) setVisible(false);
}

bool TRxSpinEditForHiding::event(QEvent* Event) {
  return KeepsKey(Event) || TRxSpinEdit::event(Event);
}

void TRxSpinEditForHiding::keyPressEvent(QKeyEvent* Event) {
  TRxSpinEdit::keyPressEvent(Event);
  if (IsHidingKey(Event)) setVisible(false);
}
