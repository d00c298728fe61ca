// The formula parser over many variable sets: a statement of 50 operators on five variables,
// evaluated once per set. The parser has no compiled form: each evaluation reads the statement's
// text again, and each variable is stored as text (15 digits) and read back. Measured: a set of
// variables stored and the statement evaluated; the statement alone on fixed variables; and the
// same expression compiled as C++ (long double) as the reference of the same run.
//
//   parser_bench [sets]     (default 1,000,000)

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/parser/ParserModule.h"

namespace {

// 50 operators: "+", "-", "*", "/" and two "^", with one pair of groups in brackets.
const char* const kStatement =
    "a*b+c-d/e+(a-b)*(c+d)-e*a+b/c-d*e+a^2-b*c+d-e/a+c*d-c/d+a*e-b+c*a-d/b+e-a*c+b-e+b*d-a/c+"
    "e*b-d+a*c-b/e+d^2";

long double Compiled(long double a, long double b, long double c, long double d, long double e) {
  return a * b + c - d / e + (a - b) * (c + d) - e * a + b / c - d * e + a * a - b * c + d - e / a +
         c * d - c / d + a * e - b + c * a - d / b + e - a * c + b - e + b * d - a / c + e * b - d +
         a * c - b / e + d * d;
}

int CountOperators(const std::string& S) {
  int n = 0;
  for (char c : S)
    if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') ++n;
  return n;
}

// The parser's own operations for storing a variable.
class TBenchParser : public TukParser {
 public:
  using TVarParser::SetVar;
};

struct TSet {
  long double V[5];
};

// Values k/8 in [1, 10): exact in 15 digits, so the text round trip keeps them.
std::vector<TSet> MakeSets(size_t N) {
  std::vector<TSet> sets(N);
  uint64_t x = 88172645463325252ull;
  for (TSet& s : sets)
    for (long double& v : s.V) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      v = 1 + static_cast<long double>(x % 72) / 8;
    }
  return sets;
}

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const std::vector<TSet> sets = MakeSets(count);
  const char* names[5] = {"a", "b", "c", "d", "e"};
  std::printf("statement: %d operators, %zu variable sets\n", CountOperators(kStatement), count);

  auto parser = std::make_unique<TBenchParser>();
  parser->SetSource(kStatement);

  // the parser's value against the compiled one, for the first sets
  for (size_t i = 0; i < std::min<size_t>(count, 1000); ++i) {
    for (int k = 0; k < 5; ++k)
      parser->SetVar(names[k], sets[i].V[k]);
    const long double want =
        Compiled(sets[i].V[0], sets[i].V[1], sets[i].V[2], sets[i].V[3], sets[i].V[4]);
    const long double got = parser->Execute();
    if (std::fabs(got - want) > 1e-9L * std::fmax(1.0L, std::fabs(want))) {
      std::printf("mismatch at set %zu: parser %.17Lg, compiled %.17Lg\n", i, got, want);
      return 1;
    }
  }

  long double sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (const TSet& s : sets) {
    for (int k = 0; k < 5; ++k)
      parser->SetVar(names[k], s.V[k]);
    sink += parser->Execute();
  }
  const double withVars = Seconds(start);

  start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < count; ++i)
    sink += parser->Execute();
  const double evalOnly = Seconds(start);

  // the compiled reference; the volatile read keeps the loop from being folded away
  volatile long double guard = 0;
  start = std::chrono::steady_clock::now();
  for (const TSet& s : sets) {
    const long double a = s.V[0] + guard;
    sink += Compiled(a, s.V[1], s.V[2], s.V[3], s.V[4]);
  }
  const double compiled = Seconds(start);

  const auto rate = [count](double S) { return S > 0 ? static_cast<double>(count) / S : 0.0; };
  std::printf("parser, variables stored + evaluation: %10.0f evaluations/s (%.2f s)\n",
              rate(withVars), withVars);
  std::printf("parser, evaluation only:               %10.0f evaluations/s (%.2f s)\n",
              rate(evalOnly), evalOnly);
  std::printf("compiled C++ (long double):            %10.0f evaluations/s (%.4f s)\n",
              rate(compiled), compiled);
  std::printf("compiled / parser: %.0fx (with variables), %.0fx (evaluation only)\n",
              compiled > 0 ? withVars / compiled : 0.0, compiled > 0 ? evalOnly / compiled : 0.0);
  std::printf("(checksum %.6Lg)\n", sink);
  return 0;
}
