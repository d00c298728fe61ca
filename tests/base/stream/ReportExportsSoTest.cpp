// The exports of the built deliverables: the library's and the programs' dynamic symbols, and
// lines sent through the loaded library into outputs of this host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>
#include <QStringListModel>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/stream/ReportExports.h"
#include "tests/support/ElfSymbols.h"
#include "tests/support/TestFiles.h"

namespace {

// What all three deliverables export beside the library's own functions: the report stream and
// the selection buttons.
const char* const kSharedExports[] = {
    "ReportAddStream",  "ReportRemoveStream",    "ReportSendMessage", "ReportRepaint",
    "SetAuswahlButton", "SetAuswahlButtonFalse", "GetAuswahlButton"};

TEST(ReportExportsSoTest, TheProgramsExportTheSharedFunctionsAndNothingElse) {
  // beside them the admin program tells the library it loads which thread its crash reporter
  // watches for freezes; the service has no crash reporter
  struct TCase {
    const char* Program;
    std::vector<std::string> Exports;
  };
  std::vector<std::string> shared(std::begin(kSharedExports), std::end(kSharedExports));
  std::vector<std::string> admin = shared;
  admin.push_back("JuxCrashReporterWatchedThread");
  const TCase cases[] = {{JUX_SERVICE_PATH, shared}, {JUX_ADMIN_GUI_PATH, admin}};
  for (const TCase& c : cases)
    EXPECT_THAT(testkit::DefinedDynamicSymbols(c.Program),
                ::testing::UnorderedElementsAreArray(c.Exports))
        << c.Program;
}

TEST(ReportExportsSoTest, TheLibraryExportsTheSharedFunctions) {
  const std::set<std::string> symbols = testkit::DefinedDynamicSymbols(JUX_CLIENT_LIBRARY_PATH);
  for (const char* name : kSharedExports)
    EXPECT_EQ(symbols.count(name), 1u) << name;
}

template <typename F>
F Resolve(void* Library, const char* Name) {
  auto f = reinterpret_cast<F>(dlsym(Library, Name));
  EXPECT_NE(f, nullptr) << Name;
  return f;
}

TEST(ReportExportsSoTest, LinesSentThroughTheLibraryReachTheHostsOutputs) {
  void* lib = dlopen(JUX_CLIENT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto add = Resolve<TReportAddStreamFn>(lib, "ReportAddStream");
  auto remove = Resolve<TReportRemoveStreamFn>(lib, "ReportRemoveStream");
  auto send = Resolve<TReportSendMessageFn>(lib, "ReportSendMessage");
  auto repaint = Resolve<TReportRepaintFn>(lib, "ReportRepaint");
  ASSERT_TRUE(add && remove && send && repaint);

  const auto path = testkit::TestDir() / "report.txt";
  QFile file(QString::fromStdString(path.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QStringListModel list;
  add(&list);
  add(&file);
  send("aus der Bibliothek", 2);
  send(nullptr, 9);
  repaint();
  remove(&list);
  remove(&file);
  send("nicht mehr", 0);
  file.close();

  EXPECT_EQ(list.stringList(), (QStringList{QStringLiteral("aus der Bibliothek"), QString()}));
  EXPECT_EQ(testkit::ReadFile(path), "aus der Bibliothek\r\n\r\n");
  // left loaded, as a host keeps it
}

}  // namespace
