#include "tests/integration/IntegrationSupport.h"

namespace integ {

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
