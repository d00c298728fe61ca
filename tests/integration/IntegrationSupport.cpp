#include "tests/integration/IntegrationSupport.h"

#include <cstdlib>

#include "tests/support/TestFiles.h"

namespace integ {

std::unique_ptr<testkit::TAdminProcess> StartedService(std::vector<std::string> Extra,
                                                       const std::string& LogDir) {
  auto service = std::make_unique<testkit::TAdminProcess>(
      JUX_ADMIN_BINARY, LogDir.empty() ? testkit::TestDir() / "log" : testkit::TestDir(LogDir),
      std::move(Extra));
  if (!service->StartOnFreePort()) return nullptr;
  ::setenv("JUX_ADMIN_PORT", std::to_string(service->Port()).c_str(), 1);
  return service;
}

namespace {
template <typename T>
void Resolve(QLibrary& lib, T& fn, const char* name) {
  fn = reinterpret_cast<T>(lib.resolve(name));
}
}  // namespace

TClientLibrary::TClientLibrary() : Lib(QStringLiteral(JUX_CLIENT_LIBRARY)) {
  if (!Lib.load()) return;
  Resolve(Lib, MeldeFuncsAn, "MeldeFuncsAn");
  Resolve(Lib, MeldeRechnerAn, "MeldeRechnerAn");
  Resolve(Lib, MeldeRechnerAb, "MeldeRechnerAb");
  Resolve(Lib, MeldeModulAn, "MeldeModulAn");
  Resolve(Lib, MeldeModulAb, "MeldeModulAb");
  Resolve(Lib, GetModulOK, "GetModulOK");
  Resolve(Lib, ConnectToHost, "ConnectToHost");
  Resolve(Lib, DisConnectFromHost, "DisConnectFromHost");
  Resolve(Lib, StopTimerPing, "StopTimerPing");
  Resolve(Lib, GetPingBase, "GetPingBase");
  Resolve(Lib, GetAdminVers, "GetAdminVers");
  Resolve(Lib, GetStandardHost, "GetStandardHost");
  Resolve(Lib, GetAktHost, "GetAktHost");
  Resolve(Lib, SelectByDienst, "SelectByDienst");
  Resolve(Lib, GetListeAngemeldeteteRechner, "GetListeAngemeldeteteRechner");
  Resolve(Lib, GetDataFromRechner, "GetDataFromRechner");
  Resolve(Lib, GetDataFromModul, "GetDataFromModul");
}

void TCallbacks::Register(TClientLibrary& Lib) {
  Lib.MeldeFuncsAn(
      [](void* self, const char* text, uint8_t error) {
        static_cast<TCallbacks*>(self)->Reports.push_back((error ? "E:" : "I:") +
                                                          std::string(text ? text : ""));
      },
      this, [](void* self, void*) { ++static_cast<TCallbacks*>(self)->Starts; }, this,
      [](void* self, void*) { ++static_cast<TCallbacks*>(self)->Stops; }, this);
}

bool TCallbacks::HasReport(const std::string& Text) const {
  for (const auto& r : Reports)
    if (r == Text) return true;
  return false;
}

}  // namespace integ
