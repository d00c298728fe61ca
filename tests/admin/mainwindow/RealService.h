#pragma once
// The real service for the main window's test, started in a unit of its own: the library's public
// header (through the integration harness) and the binding's routines bear the same names and never
// meet in one file.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/AdminProcess.h"

// The real juxAdmin on a free loopback port, JUX_ADMIN_PORT set for the library, Extra added to its
// environment; null when it did not start.
std::unique_ptr<testkit::TAdminProcess> StartRealService(std::vector<std::string> Extra = {});
