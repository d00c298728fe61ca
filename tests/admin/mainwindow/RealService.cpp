/*
 * Starts the real service through the integration harness, with the caller's environment entries
 * and a loopback listen address added.
 */
#include "tests/admin/mainwindow/RealService.h"

#include "tests/integration/IntegrationSupport.h"

std::unique_ptr<testkit::TAdminProcess> StartRealService(std::vector<std::string> Extra) {
  Extra.push_back("JUX_ADMIN_LISTEN_ADDRESS=127.0.0.1");
  return integ::StartedService(std::move(Extra));
}
