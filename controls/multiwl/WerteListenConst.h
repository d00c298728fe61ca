#pragma once
// Constants shared by the value-list controls.

#include <cstdint>

// Which texts of a value list (lines short=long) a control offers.
enum TOperationKind : uint8_t { okLong, okShort, okBoth };
