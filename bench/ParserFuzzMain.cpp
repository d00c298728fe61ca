// The long run of the formula parser's random-mutation harness (the test runs a short one).
//
//   parser_fuzz [seconds] [cases] [seed]     (defaults: 60 s, no case limit (also 0), seed 1)
//
// Prints the cases run, the parser's refusals, the slowest case and every finding; exits 1 when
// there was a finding.

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/core/FormatSettings.h"
#include "tests/base/parser/ParserFuzz.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 60.0;
  const uint64_t cases =
      argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::numeric_limits<uint64_t>::max();
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  SetFormatSettingsProvider(&GermanFormatSettings);

  parserfuzz::TFuzzer fuzzer(seed);
  const parserfuzz::TFuzzResult r =
      fuzzer.Run(cases == 0 ? std::numeric_limits<uint64_t>::max() : cases, seconds);
  std::printf(
      "seed %llu: %llu formula cases, %llu stream cases; %llu values, %llu parser errors; "
      "slowest case %.3f s; %zu findings\n",
      static_cast<unsigned long long>(seed), static_cast<unsigned long long>(r.FormulaCases),
      static_cast<unsigned long long>(r.StreamCases), static_cast<unsigned long long>(r.Values),
      static_cast<unsigned long long>(r.ParserErrors), r.SlowestCaseSeconds, r.Findings.size());
  for (const std::string& f : r.Findings)
    std::printf("finding: %s\n", f.c_str());
  return r.Findings.empty() ? 0 : 1;
}
