// The selection button exports. Linked as objects into each deliverable, since nothing inside
// the deliverable calls them and an archive member would be left out.

#include "base/selbuttons/SelectionButtons.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <stdexcept>
#include <string>

#include "platform/sink/ErrorSink.h"

namespace {

constexpr char kDown[] = "down";
constexpr char kEnabled[] = "enabled";
constexpr char kCheckable[] = "checkable";
constexpr char kChecked[] = "checked";
constexpr char kAutoExclusive[] = "autoExclusive";

[[noreturn]] void ThrowNoProperty(const QObject& Button, const char* Name) {
  throw std::runtime_error(std::string(Button.metaObject()->className()) +
                           " hat keine Eigenschaft \"" + Name + "\"");
}

[[noreturn]] void ThrowNotWritten(const QObject& Button, const char* Name) {
  throw std::runtime_error(std::string(Button.metaObject()->className()) + ": Eigenschaft \"" +
                           Name + "\" lässt sich nicht setzen");
}

bool HasProperty(const QObject& Button, const char* Name) {
  // invalid only when the object has the property neither declared nor dynamic
  return Button.property(Name).isValid();
}

bool ReadFlag(const QObject& Button, const char* Name) {
  const QVariant value = Button.property(Name);
  if (!value.isValid()) ThrowNoProperty(Button, Name);
  return value.toBool();
}

void WriteFlag(QObject& Button, const char* Name, bool Value) {
  const QMetaObject& meta = *Button.metaObject();
  if (const int index = meta.indexOfProperty(Name); index >= 0) {
    if (!meta.property(index).write(&Button, Value)) ThrowNotWritten(Button, Name);
    return;
  }
  // setProperty would quietly add a dynamic property the object never had
  if (!Button.dynamicPropertyNames().contains(QByteArray(Name))) ThrowNoProperty(Button, Name);
  Button.setProperty(Name, Value);
}

// Qt's "down" is a press in progress: the next mouse release clears it. Objects that have
// "checkable" and "checked" (every Qt button) keep a pressed state that lasts in "checked";
// the others are driven through "down".
bool HasLastingState(const QObject& Button) {
  return HasProperty(Button, kCheckable) && HasProperty(Button, kChecked);
}

bool ReadPressed(const QObject& Button) {
  if (HasLastingState(Button) && ReadFlag(Button, kCheckable)) return ReadFlag(Button, kChecked);
  return ReadFlag(Button, kDown);
}

void WritePressed(QObject& Button, bool Value) {
  if (!HasLastingState(Button)) return WriteFlag(Button, kDown, Value);
  if (!ReadFlag(Button, kCheckable)) {
    // from now on the lasting state shows it; a press set through "down" would linger
    if (HasProperty(Button, kDown) && ReadFlag(Button, kDown)) WriteFlag(Button, kDown, false);
    WriteFlag(Button, kCheckable, true);
  }
  WriteFlag(Button, kChecked, Value);
  if (ReadFlag(Button, kChecked) == Value) return;
  // the checked button of an exclusive set refuses to be released on its own
  if (HasProperty(Button, kAutoExclusive) && ReadFlag(Button, kAutoExclusive)) {
    WriteFlag(Button, kAutoExclusive, false);
    WriteFlag(Button, kChecked, Value);
    WriteFlag(Button, kAutoExclusive, true);
  }
  if (ReadFlag(Button, kChecked) != Value) ThrowNotWritten(Button, kChecked);
}

QObject* Deref(QObject** Ref) {
  return Ref ? *Ref : nullptr;
}

}  // namespace

#define JUX_SELBUTTON_EXPORT __attribute__((visibility("default")))

// Every guard takes any raised object, not only exceptions: nothing may cross the C boundary.

extern "C" {

JUX_SELBUTTON_EXPORT void SetAuswahlButton(QObject** First, QObject** Second, QObject** Third,
                                           uint8_t Kind) {
  RunReported(
      "SetAuswahlButton",
      [=] {
        QObject* button = Deref(Kind == 1 ? First : Kind == 2 ? Second : Third);
        if (button) WritePressed(*button, true);
      },
      true);
}

// Its failures once passed on to the caller; a C export cannot let them out, so it reports them
// like the other two.
JUX_SELBUTTON_EXPORT void SetAuswahlButtonFalse(QObject** First, QObject** Second, QObject** Third,
                                                uint8_t Kind) {
  RunReported(
      "SetAuswahlButtonFalse",
      [=] {
        QObject* const order[] = {Deref(Third), Deref(First), Deref(Second)};
        for (QObject* button : order)
          if (button) WritePressed(*button, false);
        const bool enabled = Kind != 3;
        for (QObject* button : order)
          if (button) WriteFlag(*button, kEnabled, enabled);
      },
      true);
}

JUX_SELBUTTON_EXPORT uint8_t GetAuswahlButton(QObject* First, QObject* Second, QObject* Third) {
  uint8_t result = 0;
  RunReported(
      "GetAuswahlButton",
      [&] {
        auto disabled = [](QObject* Button) { return Button && !ReadFlag(*Button, kEnabled); };
        if (disabled(Third) && disabled(First) && disabled(Second)) {
          result = 3;
          return;
        }
        auto down = [](QObject* Button) { return Button && ReadPressed(*Button); };
        if (down(Third))
          result = 0;
        else if (down(First))
          result = 1;
        else if (down(Second))
          result = 2;
      },
      true);
  return result;
}

}  // extern "C"
