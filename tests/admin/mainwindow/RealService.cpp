#include "tests/admin/mainwindow/RealService.h"

#include "tests/integration/IntegrationSupport.h"

std::unique_ptr<testkit::TAdminProcess> StartRealService() {
  return integ::StartedService({"JUX_ADMIN_LISTEN_ADDRESS=127.0.0.1"});
}
