// The built libJUXkClient_32.so as a host sees it: its dynamic symbol table and a call through
// dlsym.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QCoreApplication>

#include <cstring>
#include <set>
#include <string>

#include "client/include/JUXkClient_32.h"
#include "tests/support/ElfSymbols.h"

namespace {

const char* const kLibrary = JUX_CLIENT_LIBRARY_PATH;

TEST(LibrarySoTest, ExportsExactlyItsFunctionsTheReportStreamAndTheSelectionButtons) {
  EXPECT_THAT(
      testkit::DefinedDynamicSymbols(kLibrary),
      ::testing::UnorderedElementsAre(
          "MeldeFuncsAn", "MeldeRechnerAn", "MeldeRechnerAb", "MeldeModulAn", "MeldeModulAb",
          "GetModulOK", "ConnectToHost", "DisConnectFromHost", "StopTimerPing", "GetPingBase",
          "GetAdminVers", "GetStandardHost", "GetAktHost", "SelectByDienst",
          "GetListeAngemeldeteteRechner", "GetDataFromRechner", "GetDataFromModul",
          "ReportAddStream", "ReportRemoveStream", "ReportSendMessage", "ReportRepaint",
          "SetAuswahlButton", "SetAuswahlButtonFalse", "GetAuswahlButton"));
}

// Loaded into a host without a Qt application object: the library makes one and answers.
TEST(LibrarySoTest, GetStandardHostThroughDlsym) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto getStandardHost = reinterpret_cast<TGetStandardHostFn>(dlsym(lib, "GetStandardHost"));
  auto getPingBase = reinterpret_cast<TGetPingBaseFn>(dlsym(lib, "GetPingBase"));
  ASSERT_NE(getStandardHost, nullptr);
  ASSERT_NE(getPingBase, nullptr);

  char buffer[JUX_CLIENT_HOST_BUFFER_SIZE];
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(getStandardHost(buffer), buffer);
  // JUX_ADMIN_HOST is set for this test by CTest
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), std::strlen("\\\\so-test-host"));
  EXPECT_EQ(std::string(buffer + 1, static_cast<unsigned char>(buffer[0])), "\\\\so-test-host");
  EXPECT_NE(QCoreApplication::instance(), nullptr);
  EXPECT_EQ(getPingBase(), 0);  // nothing connected
  // Left loaded: its state is freed by its exit hook when this process ends. (After a dlclose
  // the registry emulation's never-freed SQLite connection would show up as a leak.)
}

}  // namespace
