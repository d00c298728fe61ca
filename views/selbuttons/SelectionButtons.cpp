// The selection button exports. Linked as objects into each deliverable, since nothing inside
// the deliverable calls them and an archive member would be left out.

#include "views/selbuttons/SelectionButtons.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <stdexcept>
#include <string>

#include "base/sink/ErrorSink.h"

namespace {

constexpr char kDown[] = "down";
constexpr char kEnabled[] = "enabled";

[[noreturn]] void ThrowNoProperty(const QObject& Button, const char* Name) {
  throw std::runtime_error(std::string(Button.metaObject()->className()) +
                           " hat keine Eigenschaft \"" + Name + "\"");
}

bool ReadFlag(const QObject& Button, const char* Name) {
  // invalid only when the object has the property neither declared nor dynamic
  const QVariant value = Button.property(Name);
  if (!value.isValid()) ThrowNoProperty(Button, Name);
  return value.toBool();
}

void WriteFlag(QObject& Button, const char* Name, bool Value) {
  const QMetaObject& meta = *Button.metaObject();
  if (const int index = meta.indexOfProperty(Name); index >= 0) {
    if (!meta.property(index).write(&Button, Value))
      throw std::runtime_error(std::string(meta.className()) + ": Eigenschaft \"" + Name +
                               "\" lässt sich nicht setzen");
    return;
  }
  // setProperty would quietly add a dynamic property the object never had
  if (!Button.dynamicPropertyNames().contains(QByteArray(Name))) ThrowNoProperty(Button, Name);
  Button.setProperty(Name, Value);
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
        if (button) WriteFlag(*button, kDown, true);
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
          if (button) WriteFlag(*button, kDown, false);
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
        auto down = [](QObject* Button) { return Button && ReadFlag(*Button, kDown); };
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
