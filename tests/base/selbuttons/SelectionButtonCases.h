#pragma once
// The selection buttons' table of cases, shared by the tests in this process, against the loaded
// client library and inside the two programs (through the probe), so every deliverable is held
// to the same table.
//
// A case gives the three buttons (first, second, third) as one character each:
//   'd' down and enabled, 'u' up and enabled, 'D' down and disabled, 'U' up and disabled,
//   '-' a reference to no button, '0' no reference at all (by value both are no button).

#include <stdint.h>

#include <array>
#include <span>
#include <string>

#include "base/selbuttons/SelectionButtons.h"

namespace selcases {

struct TGetCase {
  const char* Buttons;
  uint8_t Expected;
};

struct TSetCase {
  const char* Before;
  uint8_t Kind;
  const char* After;
};

std::span<const TGetCase> GetCases();
std::span<const TSetCase> SetCases();       // SetAuswahlButton
std::span<const TSetCase> SetFalseCases();  // SetAuswahlButtonFalse

// Three objects that have "down" and "enabled"; the cases are laid onto them. Pressed is
// "checked" on a Qt button that is checkable, "down" otherwise.
using TButtons = std::array<QObject*, 3>;

// Lays the states of Pattern onto the buttons (those at '-' and '0' are left alone).
void Lay(const char* Pattern, const TButtons& Buttons);
// The buttons' states in the form of Pattern ('-' and '0' kept from it).
std::string Read(const char* Pattern, const TButtons& Buttons);

uint8_t RunGet(TGetAuswahlButtonFn Get, const TGetCase& Case, const TButtons& Buttons);
// Lays Case.Before, calls Set with Case.Kind and returns the states after.
std::string RunSet(TSetAuswahlButtonFn Set, const TSetCase& Case, const TButtons& Buttons);

}  // namespace selcases
