// A short seeded run of the random-mutation harness; bench/parser_fuzz runs it for longer.

#include <gtest/gtest.h>

#include <limits>

#include "tests/base/parser/ParserFuzz.h"
#include "tests/base/parser/ParserTestSupport.h"

namespace {

using FuzzTest = parsertest::TParserTest;

TEST_F(FuzzTest, MutatedFormulasAndStreamsEndInValuesOrParserErrors) {
  // A fixed number of cases, not a time budget: the same cases on a slow or busy machine.
  parserfuzz::TFuzzer fuzzer(20261214);
  const parserfuzz::TFuzzResult result = fuzzer.Run(1200, std::numeric_limits<double>::infinity());
  for (const std::string& finding : result.Findings)
    ADD_FAILURE() << finding;
  // both kinds of input were tried, and the formulas met both outcomes
  EXPECT_GT(result.FormulaCases, 500u);
  EXPECT_GT(result.StreamCases, 500u);
  EXPECT_GT(result.Values, 100u);
  EXPECT_GT(result.ParserErrors, 100u);
}

}  // namespace
