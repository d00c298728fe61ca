#pragma once
// The application-wide key filter of the base forms, and the classic virtual-key codes the forms'
// key handlers speak.
//
// One filter, installed with the first base form and owned by the application object, gives every
// key press, key release and shortcut check of a widget inside a base form to that form first
// (its key preview). Qt hands a key event the widget ignores on to its parents, each step passing
// the application's filters again; only the first step is routed, so the form sees a key once.
// The form is the nearest base form up to the widget's window: a pop-up of a control is no part
// of it.

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdint>

class QKeyEvent;
class QWidget;

// --- classic virtual-key codes (what FormKeyDown / FormKeyUp / FormShortCut see) ---

inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_F1 = 0x70;

// The virtual-key code of a Qt key (letters, digits, F1..F24, navigation, editing and modifier
// keys); 0 for keys without one.
uint16_t VclKeyFromQt(int Key);

class TZolmKeyFilter final : public QObject {
 public:
  using QObject::QObject;

  // Installs the filter on the application once; nothing without an application object.
  static void Install();

  // While one lives, the filter lets every key pass: a form asking a child whether it keeps a
  // key sends a probe that is no key of the user's.
  class TProbe {
   public:
    TProbe() : FSaved(Probing) { Probing = true; }
    ~TProbe() { Probing = FSaved; }
    TProbe(const TProbe&) = delete;
    TProbe& operator=(const TProbe&) = delete;

   private:
    bool FSaved;
  };

  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  static bool Probing;

  bool IsPropagation(const QKeyEvent* Event, const QWidget* Receiver) const;

  // The last key event seen, to tell its propagation to the parents from a new event.
  const QEvent* FEvent = nullptr;
  QEvent::Type FType = QEvent::None;
  int FKey = 0;
  Qt::KeyboardModifiers FModifiers;
  QPointer<QWidget> FReceiver;
};
