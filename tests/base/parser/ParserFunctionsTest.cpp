// Built-in functions (the program-wide parser's 43 and the nine every parser starts with), their
// definitions and failures, and user functions.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "base/core/TBStrings.h"
#include "base/parser/FncParser.h"
#include "base/parser/ParserError.h"
#include "base/parser/ParserFnc_GLOB.h"
#include "tests/base/parser/ParserTestSupport.h"

namespace {

using parsertest::At;
using parsertest::ErrorOf;
using parsertest::ExpectValues;
using parsertest::TOpenParser;
using parsertest::TParserTest;
using parsertest::TValueCase;

using FunctionsTest = TParserTest;

constexpr long double kPi = std::numbers::pi_v<long double>;

std::unique_ptr<TukParser> ProgramParser() {
  return std::unique_ptr<TukParser>(CreateUkParser());
}

struct TFncRow {
  const char* Name;
  int Args;
  int Code;
  const char* Call;
  long double Value;
};

// Every built-in function: as registered, and one call with its value.
const TFncRow kFunctions[] = {
    {"Abs", 1, 0, "Abs(-2,5)", 2.5L},
    {"And", 2, 1, "And(1;1)", 1},
    {"ArcCos", 1, 2, "ArcCos(0)", kPi / 2},
    {"ArcSin", 1, 3, "ArcSin(1)", kPi / 2},
    {"ArcTan", 1, 4, "ArcTan(1)", kPi / 4},
    {"Ceil", 1, 5, "Ceil(1,2)", 2},
    {"Cos", 1, 6, "Cos(0)", 1},
    {"Div", 2, 7, "Div(-7;2)", -3},
    {"Exp", 1, 8, "Exp(1)", std::numbers::e_v<long double>},
    {"Floor", 1, 9, "Floor(-1,5)", -2},
    {"Frac", 1, 10, "Frac(-2,75)", -0.75L},
    {"Gleich", 2, 11, "Gleich(1;1,00000000005)", 1},
    {"GonToGrad", 1, 12, "GonToGrad(100)", 90},
    {"Grad", 1, 13, "Grad(1)", 180 / kPi},
    {"GradToGon", 1, 14, "GradToGon(90)", 100},
    {"GroesserAls", 2, 15, "GroesserAls(3;2)", 1},
    {"GroesserGleich", 2, 16, "GroesserGleich(2;2)", 1},
    {"IfThenElse", 3, 17, "IfThenElse(1;5;6)", 5},
    {"int", 1, 18, "int(-2,7)", -2},
    {"KleinerAls", 2, 19, "KleinerAls(2;3)", 1},
    {"KleinerGleich", 2, 20, "KleinerGleich(2;2)", 1},
    {"Ln", 1, 21, "Ln(Exp(2))", 2},
    {"Log2", 1, 22, "Log2(8)", 3},
    {"Log10", 1, 23, "Log10(1000)", 3},
    {"LogN", 2, 24, "LogN(2;8)", 3},
    {"MinInt", 2, 25, "MinInt(-3,7;2)", -3},
    {"MaxInt", 2, 26, "MaxInt(2,9;1)", 2},
    {"MinReal", 2, 27, "MinReal(1,5;2)", 1.5L},
    {"MaxReal", 2, 28, "MaxReal(1;2)", 2},
    {"Modulo", 2, 29, "Modulo(-7;3)", -1},
    {"NormAngle", 1, 30, "NormAngle(-90)", 270},
    {"Not", 1, 31, "Not(0)", 1},
    {"Or", 2, 32, "Or(0;1)", 1},
    {"Power", 2, 33, "Power(27;3)", 3},
    {"rad", 1, 34, "rad(180)", kPi},
    {"random", 1, 35, "random(1)", 0},
    {"Round", 1, 36, "Round(2,5)", 2},
    {"Sign", 1, 37, "Sign(-3)", -1},
    {"sin", 1, 38, "sin(rad(90))", 1},
    {"sqr", 1, 39, "sqr(3)", 9},
    {"Sqrt", 1, 40, "Sqrt(16)", 4},
    {"Ungleich", 2, 41, "Ungleich(1;2)", 1},
    {"Xor", 2, 42, "Xor(1;0)", 1},
};

TEST_F(FunctionsTest, EveryBuiltinFunctionIsRegisteredAndComputes) {
  ASSERT_EQ(std::size(kFunctions), PsrFncTable.size());
  auto parser = ProgramParser();
  for (size_t i = 0; i < std::size(kFunctions); ++i) {
    const TFncRow& row = kFunctions[i];
    SCOPED_TRACE(row.Call);
    EXPECT_EQ(PsrFncTable[i].Fnc, row.Name);
    EXPECT_EQ(PsrFncTable[i].ParCnt, row.Args);
    EXPECT_EQ(PsrFncTable[i].FncCode, row.Code);
    // name, "=", name, "=", count, ";", code
    const std::string name = row.Name;
    EXPECT_EQ(parser->FncList().Values(name),
              name + "=" + std::to_string(row.Args) + ";" + std::to_string(row.Code));
    EXPECT_NEAR(static_cast<double>(parser->Execute(row.Call)), static_cast<double>(row.Value),
                1e-12);
  }
}

TEST_F(FunctionsTest, FunctionsFollowTheirRulesAtTheEdges) {
  const TValueCase cases[] = {
      {"And(1;2)", 0},
      {"And(1,9;1)", 1},
      {"Or(0;0)", 0},
      {"Or(2;0)", 0},
      {"Xor(1;1)", 0},
      {"Xor(0;1)", 1},
      {"Xor(2;0)", 0},
      {"Not(1)", 0},
      {"Not(2)", 1},
      {"IfThenElse(2;5;6)", 6},
      {"IfThenElse(1,5;5;6)", 5},
      {"KleinerAls(3;2)", 0},
      {"GroesserAls(2;3)", 0},
      {"KleinerGleich(2;1,99999999995)", 1},
      {"GroesserGleich(1;1,0000001)", 0},
      {"Gleich(1;1,0000000002)", 0},
      {"Ungleich(1;1,00000000005)", 0},
      {"Round(3,5)", 4},
      {"Round(-2,5)", -2},
      {"Round(2,6)", 3},
      {"Sign(0)", 0},
      {"Sign(0,1)", 1},
      {"Frac(2,75)", 0.75L},
      {"Div(7;-2)", -3},
      {"Modulo(7;-3)", 1},
      {"MinInt(-922337203685477;0)", -922337203685477},
      {"NormAngle(720)", 0},
      {"NormAngle(370,5)", 10.5L},
      {"Abs()", 0},
      {"MaxReal(1;)", 1},
      {"MaxInt(1;2;3)", 2},
      {"MaxReal(-1;-2)*2", -2},
      {"Sqrt(16) + sqr(2)", 8},
      {"Abs(-(1+2)*2)", 6},
      // the root, not the power
      {"Power(2;2)", std::sqrt(2.0L)},
  };
  auto parser = ProgramParser();
  ExpectValues(*parser, cases);
}

TEST_F(FunctionsTest, RandomStaysBelowItsArgument) {
  auto parser = ProgramParser();
  std::set<long double> seen;
  for (int i = 0; i < 300; ++i) {
    const long double v = parser->Execute("random(10)");
    ASSERT_EQ(v, std::trunc(v));
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    seen.insert(v);
  }
  EXPECT_GT(seen.size(), 5u);
}

// A count below 1 leaves no number from 0 to count - 1: the answer is 0, not an error.
TEST_F(FunctionsTest, RandomOfNoNumbersIsZero) {
  const TValueCase cases[] = {
      {"random(1)", 0},  {"random(0)", 0},     {"random(0,9)", 0},
      {"random(-5)", 0}, {"random(-1e15)", 0},
  };
  auto parser = ProgramParser();
  for (int i = 0; i < 20; ++i)
    ExpectValues(*parser, cases);
  EXPECT_EQ(EvalBuiltinFunction("1;35", "0"), 0);
  EXPECT_EQ(EvalBuiltinFunction("1;35", "-3"), 0);
}

// Arguments and bodies see the caller's constants: their parsers have none of their own that
// could hide them.
TEST_F(FunctionsTest, ArgumentsAndBodiesUseTheCallersConstants) {
  TOpenParser parser;
  parser.SetFnc("Abs", "1;0");
  parser.SetConst("$E", 0.5L);
  parser.Execute("@f(x) = x*$E");
  parser.Execute("@g() = Abs($E) + $NULL");
  const TValueCase cases[] = {
      {"$E*2", 1},      {"Abs($E)*2", 1}, {"Abs(Abs(-$E))", 0.5},     {"@f(4)", 2},
      {"@f($E)", 0.25}, {"@g()", 0.5},    {"Abs(@f(Abs($E)))", 0.25},
  };
  ExpectValues(parser, cases);

  // Without constants the caller's error, inside an argument or a body as well.
  parser.ClearConsts();
  parser.Execute("@p() = $PI");
  const struct {
    const char* Call;
    int Position;
  } missing[] = {{"$PI", 1}, {"Abs($PI)", 1}, {"@p()", 1}, {"@f($PI)", 1}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.Call);
    EXPECT_EQ(ErrorOf(parser, m.Call), At("Konstante: $PI nicht vorhanden", m.Position));
  }
  // A sub-parser of a parser below another finds the constants further up.
  TOpenParser top;
  top.SetConst("$K", 7);
  TOpenParser child(&top);
  child.ClearConsts();
  child.SetFnc("Abs", "1;0");
  EXPECT_EQ(child.Execute("Abs($K)"), 7);
}

// Division by zero, integers out of range, bad arguments and results that are no finite number
// are the parser's errors.
TEST_F(FunctionsTest, FailingComputationsAreParserErrors) {
  const std::string divByZero = "Division durch 0";
  const std::string range = "Wert außerhalb des ganzzahligen Bereichs";
  const std::string notFinite = "Ergebnis ist keine endliche Zahl";
  const struct {
    std::string Call, Message;
  } cases[] = {
      {"Div(1;0)", At(divByZero, 6)},
      {"Modulo(1;0,5)", At(divByZero, 8)},
      {"Power(8;0)", At(divByZero, 6)},
      {"Div(1e300;1)", At(range, 10)},
      {"Not(1e19)", At(range, 7)},
      {"IfThenElse(-1e19;1;2)", At(range, 12)},
      {"MinInt(9223372036854775807;0)", At(range, 24)},
      {"Div(-9223372036854775808;-1)", At(range, 26)},
      {"Ln(0)", At(notFinite, 4)},
      {"ArcCos(2)", At(notFinite, 4)},
      {"LogN(1;8)", At(notFinite, 6)},
      {"Exp(100000)", At(notFinite, 9)},
      {"Power(-8;2)", At(notFinite, 7)},
      // errors of an argument carry the position inside it
      {"MaxReal(;2)", At("Kein Ausdruck vorhanden", -1)},
      {"Abs(1/0)", At(divByZero, 3)},
      {"Max(1;2)", At("Funktion: Max(1;2) nicht implementiert", 6)},
  };
  auto parser = ProgramParser();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Call);
    EXPECT_EQ(ErrorOf(*parser, c.Call), c.Message);
  }
  EXPECT_EQ(parser->Execute("Div(7;2)"), 3);  // still whole
}

TEST_F(FunctionsTest, DefinitionsAreReadAsCountAndCode) {
  const struct {
    const char* Def;
    const char* Name;
    int Count, Code;
  } cases[] = {
      {" Abs = 1 ; 0 ", "Abs", 1, 0},
      {"1;39", "", 1, 39},
      {"=3;4", "", 3, 4},
      {"2", "", 2, 0},
      {"x;y", "", 0, 0},
      {"Abs=Abs=1;0", "Abs", 0, 0},
      {"F=300;1", "F", 0, 1},
      {"F=-1;7", "F", -1, 7},
      {"F=+2;1x", "F", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Def);
    const TPsrFncDef def = ParseFncDef(c.Def);
    EXPECT_EQ(def.Name, c.Name);
    EXPECT_EQ(def.ParCnt, c.Count);
    EXPECT_EQ(def.FncCode, c.Code);
  }

  const struct {
    const char* Def;
    const char* Args;
    long double Value;
  } evals[] = {
      {"Abs=1;0", "-3", 3},
      {"1;0", "-3", 3},
      {"MaxReal=2;28", "1;5;9", 5},
      {"2;28", "", 0},
      {"x;y", "-5", 0},
      {"Xor=40;42", "1;0", 1},
      {"1;99", "5", 0},
      {"1;12", "200", 180},
      {"2;24", " 2 ; 8 ", 3},
      // the one quotient beyond 64 bits has no remainder
      {"2;29", "-9223372036854775808;-1", 0},
  };
  for (const auto& e : evals) {
    SCOPED_TRACE(e.Def);
    EXPECT_NEAR(static_cast<double>(EvalBuiltinFunction(e.Def, e.Args)),
                static_cast<double>(e.Value), 1e-12);
  }
  const struct {
    const char* Def;
    const char* Args;
    const char* Message;
  } failures[] = {
      {"Div=2;7", "1;0", "Division durch 0"},
      {"Div=2;7", "-9223372036854775808;-1", "Wert außerhalb des ganzzahligen Bereichs"},
      {"1;21", "-1", "Ergebnis ist keine endliche Zahl"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.Def);
    try {
      EvalBuiltinFunction(f.Def, f.Args);
      ADD_FAILURE() << "no error";
    } catch (const TParserError& e) {
      EXPECT_STREQ(e.what(), f.Message);
    }
  }
}

TEST_F(FunctionsTest, EveryParserStartsWithNineFunctionsOfTheirNames) {
  TOpenParser parser;
  EXPECT_EQ(parser.FncList().Items(),
            (std::vector<std::string>{"ABS=1;0", "EXP=1;8", "LN=1;21", "LOG10=1;23", "LOG2=1;22",
                                      "LOGN=2;24", "SQR=1;39", "SQRN=2;33", "SQRT=1;40"}));
  const TValueCase cases[] = {
      {"SQR(3)", 9}, {"SQRT(16)", 4},   {"SQRN(27;3)", 3}, {"ABS(-1)", 1},   {"LN(1)", 0},
      {"EXP(0)", 1}, {"LOG10(100)", 2}, {"LOG2(8)", 3},    {"LOGN(2;8)", 3},
  };
  ExpectValues(parser, cases);
}

TEST_F(FunctionsTest, TheProgramParserReplacesTheDefaultsAndKeepsSqrn) {
  auto parser = ProgramParser();
  EXPECT_EQ(parser->FncList().Count(), 44);
  EXPECT_EQ(parser->FncList().Values("SQRN"), "2;33");
  EXPECT_EQ(parser->FncList().Values("SQR"), "sqr=1;39");
  EXPECT_EQ(parser->FncList().Values("abs"), "Abs=1;0");
  EXPECT_EQ(parser->VarList().Items(),
            (std::vector<std::string>{"FALSE=0", "ja=1", "nein=0", "PI=3,14159265", "TRUE=1"}));
  EXPECT_NEAR(static_cast<double>(parser->Execute("PI*TRUE+ja-nein-FALSE")), 4.14159265, 1e-12);
  EXPECT_NEAR(static_cast<double>(parser->Execute("$PI")), 3.14159265358979, 1e-12);
}

TEST_F(FunctionsTest, PickerTablesMatchTheFunctions) {
  for (size_t i = 0; i < PsrFncTable.size(); ++i) {
    SCOPED_TRACE(PsrFncTable[i].Fnc);
    EXPECT_TRUE(SameTextNoCase(PsrFncInserts[i], std::string(PsrFncTable[i].Fnc) + "()"));
    EXPECT_EQ(PsrFncDescriptions[i].substr(0, 1), "<");
    EXPECT_NE(PsrFncDescriptions[i].find("> .... "), std::string_view::npos);
  }
  EXPECT_EQ(PsrFncInserts[18], "Int()");
  EXPECT_EQ(PsrFncInserts[34], "Rad()");
  EXPECT_EQ(PsrFncInserts[35], "Random()");
  EXPECT_EQ(PsrFncInserts[38], "Sin()");
  EXPECT_EQ(PsrFncInserts[39], "Sqr()");
  EXPECT_EQ(PsrFncDescriptions[15],
            "<Größer als> .... Groesser(x : double; y : double) : integer[0;1]");
  EXPECT_EQ(PsrFncDescriptions[21], "<natürlicher Logarithmus> .... Ln(x : double) : double");
  EXPECT_EQ(PsrFncDescriptions[27], "<Min ratioanl> .... MinReal(a : double; b : double) : double");
  EXPECT_EQ(PsrFncDescriptions[29], "<Modulo> .... mod(x : integer; y : integer) : integer");
  EXPECT_EQ(PsrFncNames, (std::array<std::string_view, 3>{"PI", "TRUE", "FALSE"}));
}

TEST_F(FunctionsTest, UserFunctionsAreDefinedAndCalled) {
  auto parser = ProgramParser();
  EXPECT_EQ(parser->Execute("@f(x) = x*2"), 0);
  EXPECT_FALSE(parser->ValidResult());
  EXPECT_EQ(parser->ResultStr(), "");
  EXPECT_EQ(parser->UsrList().Items(), std::vector<std::string>{"@f=x|x*2"});
  EXPECT_EQ(parser->Execute("@f(4)"), 8);
  EXPECT_TRUE(parser->ValidResult());
  EXPECT_EQ(parser->Execute("@F(4) + 1"), 9);

  parser->Execute("@g(a; b) = a - b");
  EXPECT_EQ(parser->UsrList().Values("@g"), "a;b|a - b");
  EXPECT_EQ(parser->Execute("@g(5;3)"), 2);

  // names of the caller: variables, other user functions, and all of its built-in functions
  parser->Execute("k = 10");
  parser->Execute("@a(x) = x + k");
  EXPECT_EQ(parser->Execute("@a(1)"), 11);
  parser->Execute("@b(x) = @a(x) * 2");
  EXPECT_EQ(parser->Execute("@b(1)"), 22);
  parser->Execute("@m(a;b) = MaxReal(a;b) * 2");
  EXPECT_EQ(parser->Execute("@m(1;3)"), 6);
  EXPECT_EQ(parser->Execute("@f(Frac(2,5))"), 1);
  parser->Execute("x = 100");
  EXPECT_EQ(parser->Execute("@f(4)"), 8);  // the parameter hides the variable

  parser->Execute("@c() = 5");
  EXPECT_EQ(parser->Execute("@c()"), 5);
  EXPECT_EQ(parser->Execute("@c"), 5);

  // the actual arguments are split at every ";", brackets or not
  EXPECT_EQ(ErrorOf(*parser, "@f(MaxReal(1;2))"),
            At("Anzahl der formalen und aktuellen Parameter unterschiedlich : @f", 15));
  // an error in the body carries its position in the body
  parser->Execute("@e(x) = x/0");
  EXPECT_EQ(ErrorOf(*parser, "@e(1)"), At("Division durch 0", 3));
}

TEST_F(FunctionsTest, RecursiveUserFunctionsEndInTheNestingError) {
  auto parser = ProgramParser();
  parser->Execute("@r(x) = @r(x)");
  parser->Execute("@p(x) = @q(x) + 1");
  parser->Execute("@q(x) = Abs(@p(x))");
  parser->Execute("@n() = (((@n())))");
  for (const char* call : {"@r(1)", "@p(1)", "@n()", "Abs(@q(2))"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(ErrorOf(*parser, call).substr(0, 25), "Verschachtelung zu tief\r\n");
  }
  parser->Execute("@f(x) = x*2");
  EXPECT_EQ(parser->Execute("@f(@f(@f(1)))"), 8);
}

// The shipped count, 100,000 sub-evaluations per evaluation, at its boundary: each call of a
// user function without parameters is one (its body), each argument of a built-in function one.
TEST_F(FunctionsTest, CallCountHoldsAtOneHundredThousand) {
  auto parser = std::make_unique<TOpenParser>();  // the nine default functions: short copies
  std::string hundred = "Abs(1)";
  for (int i = 1; i < 100; ++i)
    hundred += "+Abs(1)";
  parser->Execute("@t() = " + hundred);  // 101 calls
  std::string statement = "@t()";
  for (int i = 1; i < 990; ++i)
    statement += "+@t()";
  for (int i = 0; i < 10; ++i)
    statement += "+Abs(1)";
  EXPECT_EQ(parser->Execute(statement), 990 * 100 + 10);  // 99,990 + 10 calls
  EXPECT_EQ(ErrorOf(*parser, statement + "+Abs(1)").substr(0, 27), "Zu viele Funktionsaufrufe\r\n");
}

// User functions each calling the next more than once run for exponential time within the
// nesting limit; the count of calls per evaluation ends them in an error. Wide and deep formulas
// below the count still evaluate, each evaluation with a count of its own.
TEST_F(FunctionsTest, ExponentialCallTreesEndInAnError) {
  auto parser = ProgramParser();
  for (int i = 1; i < 40; ++i) {
    const std::string next = "@e" + std::to_string(i + 1) + "(x)";
    parser->Execute("@e" + std::to_string(i) + "(x) = " + next + " + Abs(" + next + ")");
  }
  parser->Execute("@e40(x) = x");
  EXPECT_EQ(ErrorOf(*parser, "2 * Abs(@e1(1))").substr(0, 27), "Zu viele Funktionsaufrufe\r\n");
  // recursion still ends at the nesting limit, before the count
  parser->Execute("@f(x) = @f(x) + @f(x)");
  EXPECT_EQ(ErrorOf(*parser, "@f(1)").substr(0, 25), "Verschachtelung zu tief\r\n");
  EXPECT_EQ(parser->Execute("@e35(1)"), 32);

  // a thousand leaves, some 2,200 calls in one evaluation, after one that used up its count
  const char* levels[] = {"@w", "@v", "@u", "@leaf"};
  for (int i = 0; i < 3; ++i) {
    std::string body = std::string(levels[i + 1]) + "(x)";
    for (int k = 1; k < 10; ++k)
      body += std::string("+") + levels[i + 1] + "(x)";
    parser->Execute(std::string(levels[i]) + "(x) = " + body);
  }
  parser->Execute("@leaf(x) = x");
  EXPECT_EQ(parser->Execute("@w(2)"), 2000);

  // a chain of 40 functions, each calling the one below once
  parser->Execute("@c0(x) = x + 1");
  for (int i = 1; i <= 40; ++i)
    parser->Execute("@c" + std::to_string(i) + "(x) = @c" + std::to_string(i - 1) + "(x) + 1");
  EXPECT_EQ(parser->Execute("@c40(0)"), 41);

  // a parser below one that is not evaluating counts for itself
  TukParser child(parser.get());
  EXPECT_EQ(child.Execute("@w(1)"), 1000);
}

}  // namespace
