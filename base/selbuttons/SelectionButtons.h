#pragma once
// The selection button exports, the same in all three deliverables: three buttons show a choice
// of one out of three by which of them is pressed. The routines keep no state of their own; each
// button is a QObject* of the caller, driven through its properties only, so a deliverable
// without widgets drives them too. The caller must share the deliverable's Qt.
//
// Pressed is the lasting "checked" where the object has "checkable" and "checked" (every Qt
// button): writing makes the button checkable, so a user's click toggles a state that stays,
// and the checked button of an auto-exclusive set is released too. Qt's "down" is only a press in
// progress, which the next mouse release clears; it stands for pressed on objects without the
// lasting pair and on buttons the routines have not made checkable yet. "enabled" is read and
// written as it is.
//
// By-reference buttons are QObject**: a null pointer, or a pointer to null, is no button. An
// object without the property a routine needs is a failure, reported through the deliverable's
// error sink under the routine's name; nothing is let out.
//
// On Windows the routines used the register calling convention of their tool chain. That has no
// meaning on x86-64 Linux: these are plain C functions with the C calling convention.

#include <stdint.h>

#ifdef __cplusplus
class QObject;
extern "C" {
#else
typedef struct QObject QObject;
#endif

typedef void (*TSetAuswahlButtonFn)(QObject** First, QObject** Second, QObject** Third,
                                    uint8_t Kind);
typedef void (*TSetAuswahlButtonFalseFn)(QObject** First, QObject** Second, QObject** Third,
                                         uint8_t Kind);
typedef uint8_t (*TGetAuswahlButtonFn)(QObject* First, QObject* Second, QObject* Third);

// Presses the button of Kind: 1 the first, 2 the second, any other the third. Touches nothing
// else.
void SetAuswahlButton(QObject** First, QObject** Second, QObject** Third, uint8_t Kind);

// Releases all three (third, first, second), then enables them, or disables them for Kind 3.
void SetAuswahlButtonFalse(QObject** First, QObject** Second, QObject** Third, uint8_t Kind);

// The kind the buttons show: 3 when all three are there and disabled; else 0 for the third down,
// 1 for the first, 2 for the second, in that precedence, and 0 when none is down. 0 on failure.
uint8_t GetAuswahlButton(QObject* First, QObject* Second, QObject* Third);

#ifdef __cplusplus
}
#endif
