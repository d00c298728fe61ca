/*
 * Implements IJUXClient over the client library's C exports. Each method runs inside RunReported
 * under the export's name and gets the export through Proc. Proc loads the library when it is not
 * loaded yet and resolves the symbol on every call. The methods turn the C outputs (zero-filled
 * buffers sized by the library header, a length-prefixed host text, integer results) into
 * std::string and bool. FLib is the only state: it is set by a load in Proc, stays null after a
 * failed load, and is cleared only by FreeLibraryClientK.
 */
#include "admin/binding/JUXClientLibrary.h"

#include <QLibrary>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "admin/binding/DllFuncs.h"
#include "base/core/TBStrings.h"
#include "client/include/JUXkClient_32.h"
#include "platform/sink/ErrorSink.h"

// The status bar callback types and the library's C callback types must be identical, so that
// Init.Code and the others pass without conversion. If they drift apart, compilation fails here.
static_assert(std::is_same_v<TStBarInitFn, TStBarInitCFn> &&
                  std::is_same_v<TStBarProgressFn, TStBarProgressCFn> &&
                  std::is_same_v<TStBarDoneFn, TStBarDoneCFn>,
              "the progress callbacks cross the library boundary as they are");

namespace {

// A zero-filled output buffer of the size the library's header fixes; it never writes the last
// byte, so the text in it stays terminated.
class TOutBuffer {
 public:
  explicit TOutBuffer(std::size_t Size = JUX_CLIENT_BUFFER_SIZE) : FBytes(Size, '\0') {}
  char* Data() { return FBytes.data(); }
  // The text up to the first zero byte.
  std::string Text() const {
    // strnlen is bounded by the buffer size, so a buffer filled to the end is never read past.
    return std::string(FBytes.data(), ::strnlen(FBytes.data(), FBytes.size()));
  }
  // The first Length bytes, zero bytes included (Length clamped to the buffer).
  std::string Bytes(int64_t Length) const {
    // Guards a negative or oversized length from the library. Bytes(-3) is empty, and Bytes(Size()
    // + 10) is the whole buffer.
    const auto n = std::clamp<int64_t>(Length, 0, static_cast<int64_t>(FBytes.size()));
    return std::string(FBytes.data(), static_cast<std::size_t>(n));
  }
  std::size_t Size() const { return FBytes.size(); }

 private:
  std::vector<char> FBytes;
};

}  // namespace

TJUXClientLibrary::TJUXClientLibrary(std::string FileName, std::string Folder)
    : FFileName(std::move(FileName)), FFolder(std::move(Folder)) {}

TJUXClientLibrary::~TJUXClientLibrary() = default;

// False before the first call, after a failed load and after FreeLibraryClientK.
bool TJUXClientLibrary::Loaded() const {
  return FLib && FLib->isLoaded();
}

template <typename TFn>
TFn TJUXClientLibrary::Proc(const char* Name) {
  // A failed load leaves FLib null, so every later call tries again and shows its box again.
  if (!FLib) FLib = LoadDllWithMessage(FFileName, true, FFolder);
  // The generic TDllProc is cast to the export's declared type, which must match the library's
  // signature for the call to be valid.
  return FLib ? reinterpret_cast<TFn>(GetProcWithMessage(FLib.get(), Name, true)) : nullptr;
}

std::string TJUXClientLibrary::HostText(const char* Export) {
  return RunReported(Export, [&] {
    // The library writes a length byte followed by the text: {3,'a','b','c'} gives "abc". Without
    // the export the buffer stays zero and gives "".
    char buffer[JUX_CLIENT_HOST_BUFFER_SIZE] = {};  // length byte 0: empty
    if (auto fn = Proc<TGetStandardHostFn>(Export)) fn(buffer);
    // The uint8_t cast reads lengths 128 to 255 correctly where a signed char would turn them
    // negative.
    return std::string(buffer + 1, static_cast<uint8_t>(buffer[0]));
  });
}

bool TJUXClientLibrary::GetAdminVers(uint32_t& V1, uint32_t& V2, uint32_t& V3, uint32_t& V4) {
  return RunReported("GetAdminVers", [&] {
    auto fn = Proc<TGetAdminVersFn>("GetAdminVers");
    // A missing export short-circuits to false without a call. A nonzero result means success.
    return fn && fn(&V1, &V2, &V3, &V4) != 0;
  });
}

std::string TJUXClientLibrary::GetStandardHost() {
  return HostText("GetStandardHost");
}

std::string TJUXClientLibrary::GetAktHost() {
  // GetStandardHost and GetAktHost share HostText and its TGetStandardHostFn cast, which this
  // assertion allows.
  static_assert(std::is_same_v<TGetAktHostFn, TGetStandardHostFn>);
  return HostText("GetAktHost");
}

bool TJUXClientLibrary::ConnectToHost(const std::string& Host) {
  return RunReported("ConnectToHost", [&] {
    auto fn = Proc<TConnectToHostFn>("ConnectToHost");
    return fn && fn(Host.c_str()) != 0;
  });
}

void TJUXClientLibrary::DisConnectFromHost() {
  RunReported("DisConnectFromHost", [&] {
    if (auto fn = Proc<TDisConnectFromHostFn>("DisConnectFromHost")) fn();
  });
}

void TJUXClientLibrary::StopTimerPing() {
  RunReported("StopTimerPing", [&] {
    if (auto fn = Proc<TStopTimerPingFn>("StopTimerPing")) fn();
  });
}

bool TJUXClientLibrary::GetPingBase() {
  return RunReported("GetPingBase", [&] {
    auto fn = Proc<TGetPingBaseFn>("GetPingBase");
    return fn && fn() != 0;
  });
}

bool TJUXClientLibrary::GetDataFromModul(const std::string& sModulName, uint8_t iVersion,
                                         int32_t& iAnzahlVerwendet, std::string& sListeRechner,
                                         std::string& sListeAnmeldezeiten) {
  // Reset before anything can fail, so a missing export or an exception leaves count 0 and both
  // strings empty, as the interface states.
  iAnzahlVerwendet = 0;
  sListeRechner.clear();
  sListeAnmeldezeiten.clear();
  return RunReported("GetDataFromModul", [&] {
    auto fn = Proc<TGetDataFromModulFn>("GetDataFromModul");
    if (!fn) return false;
    TOutBuffer liste, zeiten;
    const bool ok =
        fn(sModulName.c_str(), iVersion, &iAnzahlVerwendet, liste.Data(), zeiten.Data()) != 0;
    sListeRechner = liste.Text();
    // raw 8-byte date-times: zero bytes are data here, so the buffer goes back whole
    sListeAnmeldezeiten = zeiten.Bytes(static_cast<int64_t>(zeiten.Size()));
    return ok;
  });
}

bool TJUXClientLibrary::GetDataFromRechner(const std::string& sRechnerName, uint32_t ApplHandle,
                                           double& dtAnmeldeZeit, double& dtTimeOut,
                                           std::string& sModulListe) {
  // Only the list is cleared: without the export the two date-times keep the caller's values.
  sModulListe.clear();
  return RunReported("GetDataFromRechner", [&] {
    auto fn = Proc<TGetDataFromRechnerFn>("GetDataFromRechner");
    if (!fn) return false;
    TOutBuffer records;
    // Starts at 0, so a library that leaves the length unset yields an empty list.
    int32_t iLen = 0;
    const bool ok = fn(sRechnerName.c_str(), ApplHandle, &dtAnmeldeZeit, &dtTimeOut, records.Data(),
                       &iLen) != 0;
    // 18-byte records hold zero bytes: the length the library gives is the only end
    sModulListe = records.Bytes(iLen);
    return ok;
  });
}

bool TJUXClientLibrary::GetListeAngemeldeteteRechner(std::string& sListeRechner) {
  sListeRechner.clear();
  return RunReported("GetListeAngemeldeteteRechner", [&] {
    auto fn = Proc<TGetListeAngemeldeteteRechnerFn>("GetListeAngemeldeteteRechner");
    if (!fn) return false;
    TOutBuffer liste;
    const bool ok = fn(liste.Data()) != 0;
    sListeRechner = liste.Text();
    return ok;
  });
}

bool TJUXClientLibrary::MeldeModulAn(const std::string& sRechnerName, uint32_t ApplHandle,
                                     uint8_t iModul, uint8_t iVersion, bool bDoStartAndRegister) {
  return RunReported("MeldeModulAn", [&] {
    auto fn = Proc<TMeldeModulAnFn>("MeldeModulAn");
    // The bool is passed to the C side as an explicit 1 or 0.
    return fn &&
           fn(sRechnerName.c_str(), ApplHandle, iModul, iVersion, bDoStartAndRegister ? 1 : 0) != 0;
  });
}

bool TJUXClientLibrary::MeldeModulAb(const std::string& sRechnerName, uint32_t ApplHandle,
                                     uint8_t iModul, uint8_t iVersion) {
  return RunReported("MeldeModulAb", [&] {
    auto fn = Proc<TMeldeModulAbFn>("MeldeModulAb");
    return fn && fn(sRechnerName.c_str(), ApplHandle, iModul, iVersion) != 0;
  });
}

void TJUXClientLibrary::MeldeFuncsAn(TCB_Report Report, TNotifyEvent Start, TNotifyEvent Stop) {
  RunReported("MeldeFuncsAn", [&] {
    // Each method pointer is split into its function and its object, so the C side receives plain
    // pointers.
    if (auto fn = Proc<TMeldeFuncsAnFn>("MeldeFuncsAn"))
      fn(Report.Code, Report.Data, Start.Code, Start.Data, Stop.Code, Stop.Data);
  });
}

void TJUXClientLibrary::SelectByDienst(std::vector<std::string>& Liste, TStBarInit Init,
                                       TStBarProgress Progress, TStBarDone Done) {
  RunReported("SelectByDienst", [&] {
    auto fn = Proc<TSelectByDienstFn>("SelectByDienst");
    if (!fn) return;
    std::string vorgabe;
    // The lines are joined with CRLF after each one: {"a","b"} becomes "a\r\nb\r\n", 6 bytes.
    for (const std::string& line : Liste)
      vorgabe.append(line).append("\r\n");
    // the library leaves at most what it was given, terminated
    TOutBuffer buffer(std::max<std::size_t>(vorgabe.size() + 1, JUX_CLIENT_BUFFER_SIZE));
    // For 6 bytes the buffer is max(7, JUX_CLIENT_BUFFER_SIZE). The extra byte keeps a terminator
    // after a long list, and the zero fill supplies it.
    std::memcpy(buffer.Data(), vorgabe.data(), vorgabe.size());
    fn(buffer.Data(), Init.Code, Init.Data, Progress.Code, Progress.Data, Done.Code, Done.Data);
    // Liste is replaced only after the export ran. A missing export has already returned and left
    // Liste as it was.
    Liste = SplitLines(buffer.Text());
  });
}

bool TJUXClientLibrary::MeldeRechner(const std::string& sRechnerName, uint32_t ApplHandle,
                                     bool bAnmelden) {
  static_assert(std::is_same_v<TMeldeRechnerAnFn, TMeldeRechnerAbFn>);
  return RunReported("MeldeRechner", [&] {
    // The flag picks one of two exports; both have one function type, as checked above.
    auto fn = Proc<TMeldeRechnerAnFn>(bAnmelden ? "MeldeRechnerAn" : "MeldeRechnerAb");
    return fn && fn(sRechnerName.c_str(), ApplHandle) != 0;
  });
}

void TJUXClientLibrary::FreeLibraryClientK() {
  RunReported("FreeLibraryClientK", [&] {
    // Nothing to do when the library was never loaded or its load failed.
    if (!FLib) return;
    FLib->unload();
    // Resetting after the unload lets the next Proc load the library afresh.
    FLib.reset();
  });
}
