#include "tests/ui/UiTestApp.h"

namespace {
::testing::Environment* const gUiApp = ::testing::AddGlobalTestEnvironment(new TUiAppEnvironment);
}  // namespace
