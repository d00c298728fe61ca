// The long random-mutation run of the object tree stream's loader: the harness of the tests for a
// number of cases or a time. Run it in the sanitizer build to catch overruns:
//
//   build-asan/bench/objtree_stream_fuzz --seconds 300 [--seed N]
//   build/bench/objtree_stream_fuzz --cases 1000000
//
// Prints what it ran; exits 1 with the first finding and its input.

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/MessageBox.h"
#include "tests/controls/objtree/ObjTreeStreamFuzz.h"

namespace {

uint64_t gReports = 0;

// Thousands of refused inputs are expected: they are counted, not shown.
void CountReport(const QString&) {
  ++gReports;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t cases = 0;
  double seconds = 0;
  uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--cases") == 0)
      cases = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::strtod(argv[i + 1], nullptr);
    else if (std::strcmp(argv[i], "--seed") == 0)
      seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  if (cases == 0 && seconds <= 0) {
    std::fprintf(stderr, "usage: %s (--cases N | --seconds S) [--seed N]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetMessageBoxHook(&CountReport);

  const objstream::TFuzzRun run = objstream::FuzzLoader(seed, cases, seconds);
  std::printf(
      "seed %llu: %llu cases, %llu loaded true, %llu false, %llu categories made, %llu reports, "
      "slowest case %llu us\n",
      static_cast<unsigned long long>(seed), static_cast<unsigned long long>(run.Cases),
      static_cast<unsigned long long>(run.LoadedTrue),
      static_cast<unsigned long long>(run.LoadedFalse),
      static_cast<unsigned long long>(run.CategoriesMade),
      static_cast<unsigned long long>(gReports),
      static_cast<unsigned long long>(run.MaxCaseMicroseconds));
  if (!run.Finding.empty()) {
    std::printf("finding: %s\n", run.Finding.c_str());
    return 1;
  }
  std::printf("no findings\n");
  return 0;
}
