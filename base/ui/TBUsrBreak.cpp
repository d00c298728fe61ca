/*
 * Lets a long operation on the GUI thread poll for a cancel by the user. UsrBreakStart pushes a
 * frame onto a static stack: it clears the caller's flag, gives the button the break caption,
 * silences its own signals, watches its clicks with an event filter and hooks ESC on a
 * TZolm_Allgemein form. IsUsrBreak processes pending events through a filter that lets through
 * only input for that button, ESC keys and window-level input, then reads the top frame's flag. A
 * click or ESC sets that flag only while the button still shows the break caption. UsrBreakEnd
 * pops the top frame, restores the button and hands ESC back to the frame below.
 */
#include "base/ui/TBUsrBreak.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/VclControl.h"
#include "platform/sink/ErrorSink.h"

namespace {

// Sees the clicks of a cancel button while its own click connections are silenced.
class TBreakClickFilter final : public QObject {
 public:
  // Signals are blocked, so clicked never arrives; this filter recognises a click from the raw
  // events and lets every event through.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* button = qobject_cast<QAbstractButton*>(Watched);
    if (!button || !button->isEnabled()) return false;
    bool click = false;
    switch (Event->type()) {
      case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(Event);
        // A release counts only for the left button, inside the button, while the button is
        // pressed.
        click = e->button() == Qt::LeftButton && button->isDown() &&
                button->rect().contains(e->position().toPoint());
        break;
      }
      case QEvent::KeyPress: {
        const auto* e = static_cast<QKeyEvent*>(Event);
        const auto* push = qobject_cast<QPushButton*>(button);
        // Return or Enter clicks only a push button that is default or auto-default.
        click = push && (push->autoDefault() || push->isDefault()) &&
                (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
        break;
      }
      case QEvent::KeyRelease: {
        const auto* e = static_cast<QKeyEvent*>(Event);
        // Space clicks on its release, ignoring auto-repeat, while the button is down.
        click = e->key() == Qt::Key_Space && !e->isAutoRepeat() && button->isDown();
        break;
      }
      case QEvent::Shortcut:  // its mnemonic
        click = true;
        break;
      default:
        break;
    }
    if (click) TDummyKlasse::tttButtonOnClick(button);
    return false;
  }
};

// The event types the pump filter judges; everything else, such as paint or timer events, always
// passes.
bool IsUserInput(QEvent::Type Type) {
  switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// ESC as a key press, a key release or a shortcut override.
bool IsEscapeKey(const QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return static_cast<const QKeyEvent*>(Event)->key() == Qt::Key_Escape;
    default:
      return false;
  }
}

// While IsUsrBreak lets the GUI run: user input reaches the cancel button and ESC reaches the
// forms; all other input is dropped, so no other command starts in the middle of the operation.
class TBreakPumpFilter final : public QObject {
 public:
  explicit TBreakPumpFilter(QWidget* Button) : FButton(Button) {}

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (!IsUserInput(Event->type())) return false;
    // A window hands its input on to its widgets, where it is judged.
    if (Watched->isWindowType()) return false;
    if (IsEscapeKey(Event)) return false;
    if (Watched->isWidgetType() && FButton) {
      auto* widget = static_cast<QWidget*>(Watched);
      // The button and its children receive input; returning true drops it for every other widget.
      if (widget == FButton || FButton->isAncestorOf(widget)) return false;
    }
    return true;
  }

 private:
  // Once the button is deleted this is null, and all widget input except ESC is dropped.
  QPointer<QWidget> FButton;
};

// One cancel frame: the flag to set, the button and the state to restore on it, and the form whose
// ESC handler it sets.
struct TUsrBreakData {
  QString FsBreakButtonCaption;
  QPointer<QWidget> tttButton_;
  QString OrgButtonCaption;
  // The button's own click connections stay; they are silenced while the frame is active.
  bool OrgSignalsBlocked = false;
  // Held through unique_ptr so the filter's address stays fixed when the frames vector grows.
  std::unique_ptr<TBreakClickFilter> ClickFilter;
  bool* pUsrBreak_ = nullptr;
  bool bEnabledState_ = true;
  bool bVisibleState_ = true;
  QPointer<QWidget> Form_;
};

// The frames, innermost last.
std::vector<TUsrBreakData>& Frames() {
  // One stack for the whole program.
  static std::vector<TUsrBreakData> frames;
  return frames;
}

// Bit buttons, buttons, speed buttons and tool buttons take the break caption and click.
bool IsClickButton(const QWidget* Control) {
  return qobject_cast<const QPushButton*>(Control) || qobject_cast<const QToolButton*>(Control);
}

void SetBreakHandler(QWidget* Form, bool On) {
  // Forms not derived from TZolm_Allgemein get no ESC handler.
  if (auto* base = qobject_cast<TZolm_Allgemein*>(Form))
    base->SetESCusrBreak(On ? TOnESCusrBreak(&TDummyKlasse::OnESCusrBreak) : nullptr);
}

// The top frame's flag becomes true when its button shows the break caption.
void BreakTopFrame() {
  if (Frames().empty()) return;
  const TUsrBreakData& top = Frames().back();
  if (!top.tttButton_ || !top.pUsrBreak_) return;
  // A button whose caption changed since the start does not cancel.
  if (Caption(top.tttButton_) == top.FsBreakButtonCaption) *top.pUsrBreak_ = true;
}

}  // namespace

void UsrBreakStart(QWidget* Form, bool* pUsrBreak, QWidget* Button, const char* BreakCaption) {
  RunReported("UsrBreakStart", [&] {
    TUsrBreakData frame;
    frame.pUsrBreak_ = pUsrBreak;
    // The flag is reset at every start.
    if (pUsrBreak) *pUsrBreak = false;
    frame.Form_ = Form;
    frame.tttButton_ = Button;
    // A null or empty caption falls back to the default break caption.
    frame.FsBreakButtonCaption = BreakCaption && *BreakCaption ? QString::fromUtf8(BreakCaption)
                                                               : QStringLiteral("&Abbrechen");
    // The frame is pushed before the button is touched, so a start without a button still counts
    // in the depth and sets the ESC handler.
    Frames().push_back(std::move(frame));
    SetBreakHandler(Form, true);
    if (!Button) return;
    TUsrBreakData& top = Frames().back();
    // WA_ForceDisabled is set only by disabling the button itself, not through a disabled parent,
    // so the end restores the button's own setting.
    top.bEnabledState_ = !Button->testAttribute(Qt::WA_ForceDisabled);
    top.bVisibleState_ = Visible(Button);
    Button->setEnabled(true);
    SetVisible(Button, true);
    if (IsClickButton(Button)) {
      top.OrgButtonCaption = Caption(Button);
      // blockSignals returns the previous state, kept so that UsrBreakEnd restores it instead of
      // simply unblocking.
      top.OrgSignalsBlocked = Button->blockSignals(true);
      SetCaption(Button, top.FsBreakButtonCaption);
      top.ClickFilter = std::make_unique<TBreakClickFilter>();
      // Only push and tool buttons get the caption swap and the click filter; other controls are
      // just enabled and shown.
      Button->installEventFilter(top.ClickFilter.get());
    }
    Button->repaint();
  });
}

void UsrBreakEnd() {
  RunReported("UsrBreakEnd", [] {
    std::vector<TUsrBreakData>& frames = Frames();
    if (frames.empty()) return;
    // Moved out before pop_back so that its filter still exists until it is removed from the
    // button.
    TUsrBreakData frame = std::move(frames.back());
    frames.pop_back();
    frame.pUsrBreak_ = nullptr;
    // A button deleted in the meantime is skipped through its null QPointer.
    if (QWidget* button = frame.tttButton_) {
      if (frame.ClickFilter) {
        button->removeEventFilter(frame.ClickFilter.get());
        SetCaption(button, frame.OrgButtonCaption);
        button->blockSignals(frame.OrgSignalsBlocked);
      }
      button->setEnabled(frame.bEnabledState_);
      SetVisible(button, frame.bVisibleState_);
      button->repaint();
    }
    SetBreakHandler(frame.Form_, false);
    // The frame below still runs: ESC in its form cancels it again.
    if (!frames.empty()) SetBreakHandler(frames.back().Form_, true);
  });
}

bool IsUsrBreak() {
  return RunReported("IsUsrBreak", [] {
    if (Frames().empty()) return false;
    // Only the innermost frame is checked.
    QWidget* button = Frames().back().tttButton_;
    bool* flag = Frames().back().pUsrBreak_;
    // A frame without a button processes no events and reports false.
    if (!button) return false;
    if (QCoreApplication* app = QCoreApplication::instance()) {
      // The filter lives on this stack frame; TRemove uninstalls it on every exit, including when
      // processEvents throws.
      TBreakPumpFilter filter(button);
      app->installEventFilter(&filter);
      struct TRemove {
        QCoreApplication* App;
        QObject* Filter;
        ~TRemove() { App->removeEventFilter(Filter); }
      } const remove{app, &filter};
      // Runs the pending events once without waiting; a click on the cancel button or ESC in this
      // call sets the flag.
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Read after the events, so a cancel made during this very call is seen.
    return flag != nullptr && *flag;
  });
}

int UsrBreakDepth() {
  return int(Frames().size());
}

void TDummyKlasse::tttButtonOnClick(QObject* /*Sender*/) {
  // The sender is ignored: the top frame is the one cancelled.
  BreakTopFrame();
}

void TDummyKlasse::OnESCusrBreak() {
  BreakTopFrame();
}
