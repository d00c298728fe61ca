#include "tests/base/ui/UiTestApp.h"

namespace {
::testing::Environment* const gUiApp = ::testing::AddGlobalTestEnvironment(new TUiAppEnvironment);
}  // namespace
