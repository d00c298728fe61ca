// The formula parser over many variable sets: a statement of 50 operators on five variables,
// evaluated once per set. The parser has no compiled form: each evaluation reads the statement's
// text again, and each variable is stored as text (15 digits) and read back. Measured: a set of
// variables stored and the statement evaluated; the statement alone on fixed variables; and the
// same expression compiled as C++ (long double) as the reference of the same run.
//
//   parser_bench [sets]              (default 1,000,000)
//   parser_bench names [counts...]   (default 10,000 and 100,000)
//   parser_bench nesting [depth]     (default 1,000,000)
//
// names: a parser filled with that many variables, each assigned by a statement "v<n> = <n>" in a
// shuffled order, then a statement of ten references spread over the list evaluated again and
// again: the time per assignment and per reference.
// nesting: a statement of nested calls "Sqrt(Sqrt(...1...))" that deep, evaluated once: the time
// to its nesting error and the memory it took (the process's peak resident set above the one
// before; run it on its own).

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <random>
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

std::string VarName(size_t I) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "v%07zu", I);
  return buf;
}

int RunNames(const std::vector<size_t>& Counts) {
  std::printf("%10s %16s %16s\n", "variables", "per assignment", "per reference");
  for (const size_t n : Counts) {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
      order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(4711));
    std::vector<std::string> statements;
    statements.reserve(n);
    for (const size_t i : order)
      statements.push_back(VarName(i) + " = " + std::to_string(i));

    auto parser = std::make_unique<TBenchParser>();
    auto start = std::chrono::steady_clock::now();
    for (const std::string& s : statements)
      parser->Execute(s);
    const double assigned = Seconds(start);
    if (parser->VarList().Count() != static_cast<int>(n)) {
      std::printf("wrong count of variables: %d\n", parser->VarList().Count());
      return 1;
    }

    // ten references spread over the list, evaluated until a quarter second has passed
    std::string statement;
    long double want = 0;
    for (size_t k = 0; k < 10; ++k) {
      const size_t i = (k * n) / 10 + n / 20;
      statement += (k ? "+" : "") + VarName(i);
      want += static_cast<long double>(i);
    }
    parser->SetSource(statement);
    size_t runs = 0;
    start = std::chrono::steady_clock::now();
    do {
      if (parser->Execute() != want) {
        std::printf("wrong sum of the references\n");
        return 1;
      }
      ++runs;
    } while (Seconds(start) < 0.25);
    const double looked = Seconds(start);
    std::printf("%10zu %13.2f us %13.2f us\n", n, assigned / static_cast<double>(n) * 1e6,
                looked / static_cast<double>(runs * 10) * 1e6);
  }
  return 0;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int RunNesting(size_t Depth) {
  std::string text;
  text.reserve(Depth * 6 + 1);
  for (size_t i = 0; i < Depth; ++i)
    text += "Sqrt(";
  text += '1';
  text.append(Depth, ')');
  std::unique_ptr<TukParser> parser(CreateUkParser());
  const long before = PeakKilobytes();
  const auto start = std::chrono::steady_clock::now();
  std::string outcome;
  try {
    parser->Execute(text);
    outcome = "a value";
  } catch (const std::exception& e) {
    outcome = e.what();
    std::replace(outcome.begin(), outcome.end(), '\r', ' ');
    std::replace(outcome.begin(), outcome.end(), '\n', ' ');
  }
  const double seconds = Seconds(start);
  std::printf("%zu nested calls (%zu bytes): %.3f s, peak memory +%.1f MB: %s\n", Depth,
              text.size(), seconds, static_cast<double>(PeakKilobytes() - before) / 1024,
              outcome.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "names") == 0) {
    std::vector<size_t> counts;
    for (int i = 2; i < argc; ++i)
      counts.push_back(std::strtoull(argv[i], nullptr, 10));
    if (counts.empty()) counts = {10000, 100000};
    return RunNames(counts);
  }
  if (argc > 1 && std::strcmp(argv[1], "nesting") == 0)
    return RunNesting(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000);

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
