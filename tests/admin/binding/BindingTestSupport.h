/*
 * Shared helpers for the binding tests: the heads of the load and export error boxes, and a table
 * that calls every wrapper once. Each row gives the export the wrapper resolves, its result as
 * text with no library and with the fake library, and the call the fake library records. The
 * missing-library and fake-library suites are both parameterized over WrapperCases and named by
 * WrapperCaseName, so one table drives both. Bool and the joined output texts fold the return
 * value and every output parameter into one string, so a single comparison covers them all.
 */
#pragma once
// What the binding's tests share: the boxes it shows, and one call of every wrapper with the
// result it gives with the library missing and with the fake library (FakeClientLibrary.cpp).

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "admin/binding/IJUXClient.h"
#include "base/core/MessageBox.h"
#include "tests/support/DlgCapture.h"

// The texts of the two boxes up to the loader's text (which follows the last line break).
inline std::string LoadBoxHead(const std::string& File) {
  // Head of the load error box, with CR LF line ends and an error code fixed at 0; tests compare
  // this prefix and then require more text after it, the loader's reason.
  return "Fehler beim Laden der DLL <" + File + "> !\r\nFehlercode: 0\r\n";
}
inline std::string ExportBoxHead(const std::string& Export) {
  return "Funktion <" + Export + "> nicht gefunden !\r\nFehlercode: 0\r\n";
}

// One row per wrapper call: Missing and Fake are compared with the text Call returns, and FakeCall
// with the fake library's call record.
struct TWrapperCase {
  const char* Name;
  const char* Export;  // the export the wrapper resolves
  std::function<std::string(IJUXClient&)> Call;
  std::string Missing;   // result with no library
  std::string Fake;      // result with the fake library
  std::string FakeCall;  // what the fake library was given
};

inline std::string Bool(bool B) {
  return B ? "true" : "false";
}

// Two lowercase hex digits per byte, so buffers holding zero bytes compare and print in full;
// bytes 0x01 0x00 give "0100". The buffer holds two digits and the terminator.
inline std::string Hex(const std::string& Bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : Bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    s += b;
  }
  return s;
}

// Each wrapper once, its outputs preset to values the library would not give, so that what it
// touches shows.
inline std::vector<TWrapperCase> WrapperCases() {
  // Static, so the capture-less SelectByDienst lambda below can refer to them.
  static const TStBarInit noInit;
  static const TStBarProgress noProgress;
  static const TStBarDone noDone;
  return {
      {"GetAdminVers", "GetAdminVers",
       [](IJUXClient& c) {
         uint32_t v1 = 7, v2 = 7, v3 = 7, v4 = 7;
         const bool ok = c.GetAdminVers(v1, v2, v3, v4);
         return Bool(ok) + " " + std::to_string(v1) + "." + std::to_string(v2) + "." +
                std::to_string(v3) + "." + std::to_string(v4);
       },
       "false 7.7.7.7", "true 1.2.3.4", "GetAdminVers;"},
      {"GetStandardHost", "GetStandardHost", [](IJUXClient& c) { return c.GetStandardHost(); }, "",
       "\\\\FAKE-STD", "GetStandardHost;"},
      {"GetAktHost", "GetAktHost", [](IJUXClient& c) { return c.GetAktHost(); }, "", "\\\\FAKE-AKT",
       "GetAktHost;"},
      {"ConnectToHost", "ConnectToHost",
       [](IJUXClient& c) { return Bool(c.ConnectToHost("\\\\HOST-9")); }, "false", "true",
       "ConnectToHost(\\\\HOST-9);"},
      {"DisConnectFromHost", "DisConnectFromHost",
       [](IJUXClient& c) {
         c.DisConnectFromHost();
         return std::string("-");
       },
       "-", "-", "DisConnectFromHost;"},
      {"StopTimerPing", "StopTimerPing",
       [](IJUXClient& c) {
         c.StopTimerPing();
         return std::string("-");
       },
       "-", "-", "StopTimerPing;"},
      {"GetDataFromModul", "GetDataFromModul",
       [](IJUXClient& c) {
         // Preset to 5 and "x": with no library the wrapper clears them to 0 and empty. The fake
         // library's times buffer is 100000 bytes, so only its size is printed.
         int32_t count = 5;
         std::string list = "x", times = "x";
         const bool ok = c.GetDataFromModul("GRUNDRISS", 14, count, list, times);
         return Bool(ok) + " " + std::to_string(count) + " [" + list + "] " +
                std::to_string(times.size());
       },
       "false 0 [] 0", "true 2 [WS1@@1\r\nWS2@@2] 100000", "GetDataFromModul(GRUNDRISS,14);"},
      {"GetDataFromRechner", "GetDataFromRechner",
       [](IJUXClient& c) {
         // With no library, logOn and timeOut keep their preset values but the records are
         // emptied; the fake library gives 54 bytes.
         double logOn = 1.5, timeOut = 2.5;
         std::string records = "x";
         const bool ok = c.GetDataFromRechner("WS1", 0x1234, logOn, timeOut, records);
         return Bool(ok) + " " + std::to_string(logOn) + " " + std::to_string(timeOut) + " " +
                std::to_string(records.size());
       },
       "false 1.500000 2.500000 0", "true 46001.250000 0.500000 54",
       "GetDataFromRechner(WS1,4660);"},
      {"GetListeAngemeldeteteRechner", "GetListeAngemeldeteteRechner",
       [](IJUXClient& c) {
         std::string list = "x";
         const bool ok = c.GetListeAngemeldeteteRechner(list);
         return Bool(ok) + " [" + list + "]";
       },
       "false []", "true [WS1@@1\r\nWS2@@2]", "GetListeAngemeldeteteRechner;"},
      {"MeldeModulAn", "MeldeModulAn",
       [](IJUXClient& c) { return Bool(c.MeldeModulAn("WS1", 77, 3, 15, true)); }, "false", "true",
       "MeldeModulAn(WS1,77,3,15,1);"},
      {"MeldeModulAb", "MeldeModulAb",
       [](IJUXClient& c) { return Bool(c.MeldeModulAb("WS1", 77, 3, 15)); }, "false", "true",
       "MeldeModulAb(WS1,77,3,15);"},
      {"MeldeRechner an", "MeldeRechnerAn",
       [](IJUXClient& c) { return Bool(c.MeldeRechner("WS2", 88, true)); }, "false", "true",
       "MeldeRechnerAn(WS2,88);"},
      {"MeldeRechner ab", "MeldeRechnerAb",
       [](IJUXClient& c) { return Bool(c.MeldeRechner("WS2", 88, false)); }, "false", "true",
       "MeldeRechnerAb(WS2,88);"},
      {"MeldeFuncsAn", "MeldeFuncsAn",
       [](IJUXClient& c) {
         c.MeldeFuncsAn({}, {}, {});
         return std::string("-");
       },
       "-", "-", "MeldeFuncsAn;"},
      {"SelectByDienst", "SelectByDienst",
       [](IJUXClient& c) {
         // The fake library drops "-B"; with no library the list comes back as given.
         std::vector<std::string> hosts{"\\\\A", "-B", "\\\\C"};
         c.SelectByDienst(hosts, noInit, noProgress, noDone);
         std::string s;
         for (const auto& h : hosts)
           s += h + "|";
         return s;
       },
       "\\\\A|-B|\\\\C|", "\\\\A|\\\\C|", "SelectByDienst(\\\\A\r\n-B\r\n\\\\C\r\n);"},
  };
}

// The name of a case as a test name.
inline std::string WrapperCaseName(const ::testing::TestParamInfo<TWrapperCase>& Info) {
  // Spaces become underscores so the name is a valid gtest parameter name, e.g. "MeldeRechner an"
  // becomes "MeldeRechner_an".
  std::string name = Info.param.Name;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
}

// Lets gtest print a failing case by its name instead of its raw bytes.
inline void PrintTo(const TWrapperCase& c, std::ostream* os) {
  *os << c.Name;
}
