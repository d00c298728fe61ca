// The built libJUXkClient_32.so as a host sees it: its dynamic symbol table and a call through
// dlsym.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>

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

// What the process writes to its standard error while Body runs.
template <typename F>
std::string StandardErrorOf(F&& Body) {
  std::fflush(stderr);
  FILE* file = std::tmpfile();
  if (!file) return "(no temporary file)";
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(file), STDERR_FILENO);
  Body();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::rewind(file);
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    text.append(chunk, n);
  std::fclose(file);
  return text;
}

// A thread of the host that calls again and again from the wrong thread: every call refused, one
// line on standard error (the library's message box without a QApplication).
TEST(LibrarySoTest, RefusedCallsOfAnotherThreadWriteOneLine) {
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto getPingBase = reinterpret_cast<TGetPingBaseFn>(dlsym(lib, "GetPingBase"));
  ASSERT_NE(getPingBase, nullptr);
  EXPECT_EQ(getPingBase(), 0);  // this thread owns the library from here on (if none did before)

  int accepted = 0;
  const std::string err = StandardErrorOf([&] {
    std::thread other([&] {
      for (int i = 0; i < 2000; ++i)
        accepted += getPingBase();
    });
    other.join();
  });
  EXPECT_EQ(accepted, 0);
  std::istringstream lines(err);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    ++count;
    EXPECT_EQ(line.rfind("GetPingBase: ", 0), 0u) << line;
    EXPECT_THAT(line, ::testing::HasSubstr("anderen Thread"));
  }
  EXPECT_EQ(count, 1) << err.substr(0, 2000);
}

}  // namespace
