// A stand-in for the client library, built under the real file name into a folder of the tests':
// every export but GetPingBase, each writing what it was given into a call log and answering
// with fixed data (zero bytes inside the binary answers); a name or host "throw" makes three of
// them throw. FakeJux_* are for the test alone.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/include/JUXkClient_32.h"

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

std::string gCalls;
TCB_ReportFn gReport = nullptr;
void* gReportSelf = nullptr;
TNotifyEventFn gStart = nullptr;
void* gStartSelf = nullptr;
TNotifyEventFn gStop = nullptr;
void* gStopSelf = nullptr;

void Log(const std::string& Call) {
  gCalls += Call + ";";
}

std::string Str(const char* S) {
  return S ? S : "(null)";
}

// The fake's way to fail inside an export: the name "throw".
void ThrowFor(const char* S) {
  if (S && std::strcmp(S, "throw") == 0) throw std::runtime_error("kaputt");
}

std::string Num(int64_t N) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(N));
  return text;
}

char* HostAnswer(char* Buffer, const char* Host) {
  const auto n = static_cast<uint8_t>(std::strlen(Host));
  Buffer[0] = static_cast<char>(n);
  std::memcpy(Buffer + 1, Host, n);
  return Buffer;
}

void PutDouble(char* At, double Value) {
  std::memcpy(At, &Value, sizeof Value);
}

}  // namespace

// The calls so far, "Name(arg,arg);" each; valid until the next call.
FAKE_API const char* FakeJux_Calls() {
  return gCalls.c_str();
}

FAKE_API void FakeJux_Reset() {
  gCalls.clear();
}

// Calls the callbacks kept by MeldeFuncsAn: a report line, start and stop with Sender.
FAKE_API void FakeJux_Fire(const char* Text, uint8_t bError, void* Sender) {
  if (gReport) gReport(gReportSelf, Text, bError);
  if (gStart) gStart(gStartSelf, Sender);
  if (gStop) gStop(gStopSelf, Sender);
}

void MeldeFuncsAn(TCB_ReportFn Report, void* ReportSelf, TNotifyEventFn Start, void* StartSelf,
                  TNotifyEventFn Stop, void* StopSelf) {
  Log("MeldeFuncsAn");
  gReport = Report;
  gReportSelf = ReportSelf;
  gStart = Start;
  gStartSelf = StartSelf;
  gStop = Stop;
  gStopSelf = StopSelf;
}

uint8_t MeldeRechnerAn(const char* sRechnerName, uint32_t ApplHandle) {
  ThrowFor(sRechnerName);
  Log("MeldeRechnerAn(" + Str(sRechnerName) + "," + Num(ApplHandle) + ")");
  return 1;
}

uint8_t MeldeRechnerAb(const char* sRechnerName, uint32_t ApplHandle) {
  Log("MeldeRechnerAb(" + Str(sRechnerName) + "," + Num(ApplHandle) + ")");
  return 1;
}

uint8_t MeldeModulAn(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                     uint8_t iVersion, uint8_t bDoStartAndRegister) {
  Log("MeldeModulAn(" + Str(sRechnerName) + "," + Num(ApplHandle) + "," + Num(iModul) + "," +
      Num(iVersion) + "," + Num(bDoStartAndRegister) + ")");
  return 1;
}

uint8_t MeldeModulAb(const char* sRechnerName, uint32_t ApplHandle, uint8_t iModul,
                     uint8_t iVersion) {
  Log("MeldeModulAb(" + Str(sRechnerName) + "," + Num(ApplHandle) + "," + Num(iModul) + "," +
      Num(iVersion) + ")");
  return 1;
}

uint8_t GetModulOK(const char*, uint32_t, uint8_t, uint8_t) {
  Log("GetModulOK");
  return 1;
}

uint8_t ConnectToHost(const char* Host) {
  ThrowFor(Host);
  Log("ConnectToHost(" + Str(Host) + ")");
  return 1;
}

void DisConnectFromHost(void) {
  Log("DisConnectFromHost");
}

void StopTimerPing(void) {
  Log("StopTimerPing");
}

uint8_t GetAdminVers(uint32_t* V1, uint32_t* V2, uint32_t* V3, uint32_t* V4) {
  Log("GetAdminVers");
  *V1 = 1;
  *V2 = 2;
  *V3 = 3;
  *V4 = 4;
  return 1;
}

char* GetStandardHost(char* Buffer) {
  Log("GetStandardHost");
  return HostAnswer(Buffer, "\\\\FAKE-STD");
}

char* GetAktHost(char* Buffer) {
  Log("GetAktHost");
  return HostAnswer(Buffer, "\\\\FAKE-AKT");
}

// Keeps the hosts that do not start with "-", each followed by CR LF; reports the progress.
void SelectByDienst(char* sRechnerListeVorgabe, TStBarInitCFn Init, void* InitSelf,
                    TStBarProgressCFn Progress, void* ProgressSelf, TStBarDoneCFn Done,
                    void* DoneSelf) {
  const std::string in = sRechnerListeVorgabe;
  Log("SelectByDienst(" + in + ")");
  std::vector<std::string> hosts;
  for (std::size_t pos = 0; pos < in.size();) {
    std::size_t end = in.find("\r\n", pos);
    if (end == std::string::npos) end = in.size();
    hosts.push_back(in.substr(pos, end - pos));
    pos = end + 2;
  }
  if (Init) Init(InitSelf, static_cast<int32_t>(hosts.size()), "Suche", 1, 0, 0.0);
  std::string out;
  int32_t n = 0;
  for (const std::string& host : hosts) {
    if (Progress) Progress(ProgressSelf, ++n, host.c_str(), 1);
    if (!host.empty() && host[0] != '-') out += host + "\r\n";
  }
  if (Done) Done(DoneSelf);
  std::memcpy(sRechnerListeVorgabe, out.c_str(), out.size() + 1);
}

uint8_t GetListeAngemeldeteteRechner(char* sListeRechner) {
  Log("GetListeAngemeldeteteRechner");
  const char* list = "WS1@@1\r\nWS2@@2";
  std::memcpy(sListeRechner, list, std::strlen(list));  // no terminator, as the library writes
  return 1;
}

// Three 18-byte records (module, log-on time, remaining time-out, version): the time-out 0.0 is
// eight zero bytes.
uint8_t GetDataFromRechner(const char* sRechnerName, uint32_t ApplHandle, double* dtAnmeldeZeit,
                           double* dtTimeOut, char* sModulListe, int32_t* iLen) {
  ThrowFor(sRechnerName);
  Log("GetDataFromRechner(" + Str(sRechnerName) + "," + Num(ApplHandle) + ")");
  for (int i = 0; i < 3; ++i) {
    char* r = sModulListe + 18 * i;
    r[0] = static_cast<char>(i + 1);
    PutDouble(r + 1, 46000.5 + i);
    PutDouble(r + 9, 0.0);
    r[17] = 14;
  }
  *iLen = 54;
  *dtAnmeldeZeit = 46001.25;
  *dtTimeOut = 0.5;
  return 1;
}

// Two workstations; the first log-on time, 46000.5, starts with zero bytes.
uint8_t GetDataFromModul(const char* sModulName, uint8_t iVersion, int32_t* iAnzahlVerwendet,
                         char* sListeRechner, char* sListeAnmeldezeiten) {
  Log("GetDataFromModul(" + Str(sModulName) + "," + Num(iVersion) + ")");
  const char* list = "WS1@@1\r\nWS2@@2";
  std::memcpy(sListeRechner, list, std::strlen(list));
  PutDouble(sListeAnmeldezeiten, 46000.5);
  PutDouble(sListeAnmeldezeiten + 8, 46001.75);
  *iAnzahlVerwendet = 2;
  return 1;
}
