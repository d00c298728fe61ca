// Tokens, precedence, statements with assignment, the error texts with their positions, and the
// nesting limit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/parser/ParserError.h"
#include "tests/base/parser/ParserTestSupport.h"

namespace {

using parsertest::At;
using parsertest::ErrorOf;
using parsertest::TOpenParser;
using parsertest::TParserTest;

using GrammarTest = TParserTest;

struct TTok {
  std::string Text;
  TTokType Kind;
};

// German settings: decimal comma, thousands point.
TEST_F(GrammarTest, TokensAreReadAsTheStateMachineSays) {
  const std::string end(1, '\0');
  const struct {
    std::string Source;
    std::vector<TTok> Tokens;  // the first tokens in order
  } cases[] = {
      {"12,5e+3*x", {{"12,5e+3", tTNumber}, {"*", tTDelim}, {"x", tTVariable}, {end, tTNone}}},
      {"1.000,5", {{"1.000,5", tTNumber}, {end, tTNone}}},
      // the second comma starts a number of its own
      {"1,2,3", {{"1,2", tTNumber}, {",3", tTNumber}, {end, tTNone}}},
      {",5e2", {{",5e2", tTNumber}}},
      {"2E5x", {{"2E5", tTNumber}, {"x", tTVariable}}},
      {"1e-", {{"1e-", tTNumber}, {end, tTNone}}},
      {" \t\r\n\x7f 7", {{"7", tTNumber}}},
      {"(%^-)+/*",
       {{"(", tTDelim},
        {"%", tTDelim},
        {"^", tTDelim},
        {"-", tTDelim},
        {")", tTDelim},
        {"+", tTDelim},
        {"/", tTDelim},
        {"*", tTDelim}}},
      {"x=y_1", {{"x", tTVariable}, {"=", tTDelim}, {"y_1", tTVariable}, {end, tTNone}}},
      {"$PI/$E_2", {{"$PI", tTConst}, {"/", tTDelim}, {"$E_2", tTConst}}},
      {"MaxReal (1; 2)-", {{"MaxReal", tTFunc}, {"-", tTDelim}}},
      {"@f( a ; b )", {{"@f", tTUsrFnc}, {end, tTNone}}},
      {"@g", {{"@g", tTUsrFnc}}},
      {"#1", {{"", tTNone}}},
      {"\xc3\xa4", {{"", tTNone}}},
      {"", {{end, tTNone}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    TOpenParser parser;
    parser.Start(c.Source);
    for (const TTok& want : c.Tokens) {
      EXPECT_EQ(parser.Token(), want.Text);
      EXPECT_EQ(parser.Kind(), want.Kind);
      parser.ReadNextToken();
    }
  }
}

TEST_F(GrammarTest, FunctionTokensKeepNameAndArgumentsWithoutBlanks) {
  const struct {
    std::string Source, Name, Params;
  } cases[] = {
      {"MaxReal (1; 2)", "MaxReal", "1;2"},
      {"f((1) ;\t(2 + 3))", "f", "(1);(2+3)"},
      {"g()", "g", ""},
      {"@h( a ; b )", "@h", "a;b"},
      {"@k", "@k", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    TOpenParser parser;
    parser.Start(c.Source);
    EXPECT_EQ(parser.Token(), c.Name);
    EXPECT_EQ(parser.FncName(), c.Name);
    EXPECT_EQ(parser.FncParams(), c.Params);
  }
}

TEST_F(GrammarTest, OtherSeparatorsFollowTheProgramSettings) {
  SetFormatSettingsProvider([] { return FormatSettingsForLocale("en_US"); });
  TOpenParser parser;
  parser.Start("1,000.5");
  EXPECT_EQ(parser.Token(), "1,000.5");
  EXPECT_EQ(parser.Kind(), tTNumber);
  EXPECT_DOUBLE_EQ(static_cast<double>(parser.Execute("1,000.5+1")), 1001.5);
}

TEST_F(GrammarTest, OperatorsBindAndAssociateAsTheGrammarSays) {
  const struct {
    const char* Statement;
    long double Value;
  } cases[] = {
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"10-4-3", 3},
      {"100/10/5", 2},
      {"2^3^2", 512},
      {"-2^2", 4},
      {"2^-1", 0.5L},
      {"2*-3", -6},
      {"-(2+3)", -5},
      {"+5", 5},
      {"50%200", 100},
      {"2*3%50", 3},
      {"2+3*4^2", 50},
      {"(-8)^2", 64},
      {"0^2", 0},
      {"(-2)^3", -8},
      {"1,5*2", 3},
      // one token, read by the program's number conversion: grouping only before a decimal comma
      {"1.000+1", 2},
      {"1.000,5+1", 1001.5L},
      {",5+1", 1.5L},
      {"2,5E-1", 0.25L},
      {"1E+2", 100},
      {"  7  ", 7},
      {"1+2)", 3},
      {"3 4", 3},
      {"1 = 2", 1},
      {"$PI", 3.14159265358979L},
      {"$NULL+$E", 2.71828182845905L},
      {"1e", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    TOpenParser parser;
    EXPECT_NEAR(static_cast<double>(parser.Execute(c.Statement)), static_cast<double>(c.Value),
                1e-12);
    EXPECT_TRUE(parser.ValidResult());
    const long double first = parser.Result();
    EXPECT_EQ(parser.Execute(), first);  // the same source evaluated again
  }
}

TEST_F(GrammarTest, EveryErrorHasItsTextAndTheTokenPosition) {
  const struct {
    std::vector<std::string> Before;  // statements run first
    std::string Statement;
    std::string Message;
  } cases[] = {
      {{}, "", At("Kein Ausdruck vorhanden", -1)},
      {{}, " \t\r\n ", At("Kein Ausdruck vorhanden", -1)},
      {{}, "1+", At("Syntaxfehler", 2)},
      {{}, "--1", At("Syntaxfehler", 2)},
      {{}, "#", At("Syntaxfehler", 1)},
      {{}, "1e*2", At("Syntaxfehler", 1)},
      {{}, "Sqrt(1", At("Syntaxfehler", 3)},
      {{}, "$", At("Syntaxfehler", 1)},
      {{}, "@1", At("Syntaxfehler", 1)},
      {{}, "(1+2", At("Klammerfehler", 4)},
      {{}, "1/0", At("Division durch 0", 3)},
      {{}, "1/(2-2)", At("Division durch 0", 7)},
      {{}, "(-8)^0,5", At("Funktion ist Complex", 8)},
      {{}, "0^0,5", At("Funktion ist Complex", 5)},
      {{}, "10^5000", At("Ergebnis ist keine endliche Zahl", 7)},
      {{}, "0^-1", At("Ergebnis ist keine endliche Zahl", 4)},
      {{}, "Sqrt(-1)", At("Ergebnis ist keine endliche Zahl", 5)},
      {{}, "x = 10^400", At("Ergebnis ist keine endliche Zahl", 10)},
      // the largest double: its 15 digits round up past it and would not read back
      {{}, "x = 1,7976931348623157E308", At("Ergebnis ist keine endliche Zahl", 26)},
      {{}, "y+1", At("Variable (in?): y nicht vorhanden", 1)},
      {{}, "Max(1;2)", At("Funktion: Max(1;2) nicht implementiert", 6)},
      {{}, "@g(1)", At("Benutzerfunction: @g(1) nicht implementiert", 4)},
      {{"@f(x) = x*2"},
       "@f(1;2)",
       At("Anzahl der formalen und aktuellen Parameter unterschiedlich : @f", 6)},
      {{}, "$X", At("Konstante: $X nicht vorhanden", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    TOpenParser parser;
    for (const std::string& s : c.Before)
      parser.Execute(s);
    EXPECT_EQ(ErrorOf(parser, c.Statement), c.Message);
    EXPECT_FALSE(parser.ValidResult());
    EXPECT_EQ(parser.ResultStr(), "");
  }
}

// A literal past the largest double is the error a result past it gives, at the literal: read as
// 0 it gave wrong values ("1e400/1e399" a division by 0). One below the smallest double is 0 or a
// denormal, as the conversion rounds it.
TEST_F(GrammarTest, NumbersPastTheRangeOfADoubleAreAnError) {
  const std::string notFinite = "Ergebnis ist keine endliche Zahl";
  const std::string digits309 = "1" + std::string(309, '0');
  const struct {
    std::string Statement;
    std::string Message;
  } errors[] = {
      {"1e309", At(notFinite, 1)},
      {digits309, At(notFinite, 1)},
      {digits309 + ",5", At(notFinite, 1)},
      {"1e4000*1e4000", At(notFinite, 1)},
      {"1e400/1e399", At(notFinite, 1)},
      {"2*-1,5E+400", At(notFinite, 4)},
      {"1e-400*1e400", At(notFinite, 8)},
      {"1e99999999999999999999999", At(notFinite, 1)},
      // thousands points before the decimal comma: 1.0005e309
      {"1.000,5e306", At(notFinite, 1)},
      // the point as decimal separator, the conversion's second try
      {"1.5e400", At(notFinite, 1)},
      {"x = 1e309", At(notFinite, 5)},
      {"Abs(1e309)", At(notFinite, 1)},  // the argument's position in its own text
  };
  TOpenParser parser;
  for (const auto& c : errors) {
    SCOPED_TRACE(c.Statement.substr(0, 20));
    EXPECT_EQ(ErrorOf(parser, c.Statement), c.Message);
  }
  EXPECT_EQ(parser.VarList().Count(), 0);

  const struct {
    std::string Statement;
    double Value;  // read as a double
  } values[] = {
      {"1e308", 1e308},
      {"1,7976931348623157E308", 1.7976931348623157e308},
      {"1" + std::string(307, '0'), 1e307},
      {"1.000,5e300", 1.0005e303},
      {"0e400", 0},
      {"0,000e99999999999999999999999", 0},
      {"1e-310", 1e-310},  // a denormal
      {"1e-400", 0},
      {"2e-324", 0},
      {"-1e-99999999999999999999999", 0},
  };
  for (const auto& c : values) {
    SCOPED_TRACE(c.Statement.substr(0, 20));
    EXPECT_EQ(ErrorOf(parser, c.Statement), "<kein Fehler>");
    EXPECT_EQ(parser.Result(), static_cast<long double>(c.Value));
  }
}

TEST_F(GrammarTest, ACodeWithoutTextIsAnUnknownError) {
  TOpenParser parser;
  try {
    parser.GetConst(" ");
    ADD_FAILURE() << "no error";
  } catch (const TParserError& e) {
    EXPECT_STREQ(e.what(), At("Unbekannter Fehler", -1).c_str());
  }
}

TEST_F(GrammarTest, AssignmentStoresTheValueWithFifteenDigits) {
  TOpenParser parser;
  EXPECT_EQ(parser.Execute("x = 3*4"), 12);
  EXPECT_TRUE(parser.ValidResult());
  EXPECT_EQ(parser.ResultStr(), "12");
  EXPECT_EQ(parser.VarList().Items(), std::vector<std::string>{"x=12"});
  EXPECT_EQ(parser.Execute("x"), 12);
  EXPECT_EQ(parser.Execute("X+1"), 13);  // names without regard to case

  EXPECT_NEAR(static_cast<double>(parser.Execute("x = 1/3")), 1.0 / 3, 1e-15);
  EXPECT_EQ(parser.VarList().Items(), std::vector<std::string>{"x=0,333333333333333"});

  EXPECT_EQ(parser.Execute("a = b = 2,5"), 2.5L);
  EXPECT_EQ(parser.VarList().Values("a"), "2,5");
  EXPECT_EQ(parser.VarList().Values("b"), "2,5");

  // a variable not followed by "=" is read again from its own position
  EXPECT_EQ(parser.Execute("a * 2"), 5);
  parser.Clear();
  EXPECT_EQ(parser.VarList().Count(), 0);
  EXPECT_EQ(parser.GetSource(), "");
}

TEST_F(GrammarTest, SourceIsTrimmedAndEveryEvaluationStartsAtItsBeginning) {
  TOpenParser parser;
  parser.SetSource("\x01 2+3 \x1f");
  EXPECT_EQ(parser.GetSource(), "2+3");
  EXPECT_EQ(parser.Execute(), 5);
  EXPECT_EQ(parser.Execute(), 5);
  parser.ClrResults();
  EXPECT_FALSE(parser.ValidResult());
  EXPECT_EQ(parser.Result(), 0);
  EXPECT_EQ(ErrorOf(parser, ""), At("Kein Ausdruck vorhanden", -2));  // the end token's length
}

TEST_F(GrammarTest, AfterCalcFollowsEachEvaluationAndClearing) {
  TOpenParser parser;
  std::vector<long double> seen;
  parser.SetAfterCalc([&](TSimpleParser* Sender) {
    EXPECT_EQ(Sender, &parser);
    seen.push_back(Sender->Result());
  });
  parser.Execute("1+1");
  parser.Execute("2*3");
  ErrorOf(parser, "1/0");  // no event after a failure
  parser.ClrResults();
  EXPECT_EQ(seen, (std::vector<long double>{2, 6, 0}));
}

// The shipped limit, 200 levels, at its boundary: the statement itself is one level, each bracket,
// "^", assignment, argument and body one more.
TEST_F(GrammarTest, NestingLimitHoldsAtTwoHundredLevels) {
  const std::string tooDeep = "Verschachtelung zu tief\r\nPosition: ";
  const auto nest = [](const std::string& Open, const std::string& Inner, const std::string& Close,
                       int N) {
    std::string out;
    for (int i = 0; i < N; ++i)
      out += Open;
    out += Inner;
    for (int i = 0; i < N; ++i)
      out += Close;
    return out;
  };
  struct Case {
    std::string Deepest, OneMore;
  };
  const Case cases[] = {
      {nest("(", "7", ")", 199), nest("(", "7", ")", 200)},
      {nest("1^", "1", "", 199), nest("1^", "1", "", 200)},
      {nest("x=", "1", "", 199), nest("x=", "1", "", 200)},
      // an argument is a parser one level below its caller, itself one level
      {nest("Abs(", "1", ")", 99), nest("Abs(", "1", ")", 100)},
      // and each bracket in it one more
      {"Abs(" + nest("(", "1", ")", 197) + ")", "Abs(" + nest("(", "1", ")", 198) + ")"},
  };
  TOpenParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Deepest.substr(0, 8));
    EXPECT_EQ(parser.Execute(c.Deepest), 1 + 6 * (c.Deepest[0] == '('));
    EXPECT_EQ(ErrorOf(parser, c.OneMore).substr(0, tooDeep.size()), tooDeep);
  }
}

// Deep statements end in the parser's error, not in a stack overflow.
TEST_F(GrammarTest, NestingBeyondTheLimitIsAnError) {
  const std::string tooDeep = "Verschachtelung zu tief\r\nPosition: ";
  const auto repeat = [](const std::string& S, int N) {
    std::string out;
    for (int i = 0; i < N; ++i)
      out += S;
    return out;
  };
  const int inside = ParserMaxNesting / 2;
  TOpenParser parser;
  EXPECT_EQ(parser.Execute(repeat("(", inside) + "7" + repeat(")", inside)), 7);
  EXPECT_EQ(parser.Execute(repeat("1^", inside) + "1"), 1);
  EXPECT_EQ(parser.Execute(repeat("Abs(", inside / 4) + "-2" + repeat(")", inside / 4)), 2);

  const int deep = 100000;
  const std::string statements[] = {
      repeat("(", deep) + "7" + repeat(")", deep),
      repeat("(", deep),
      repeat("2^", deep) + "1",
      repeat("-(", deep) + "1",
      repeat("x=", deep) + "1",
      repeat("Abs(", 2000) + "1" + repeat(")", 2000),
  };
  for (const std::string& s : statements) {
    SCOPED_TRACE(s.substr(0, 12));
    EXPECT_EQ(ErrorOf(parser, s).substr(0, tooDeep.size()), tooDeep);
  }
  // the limit is per evaluation: the parser is whole afterwards
  EXPECT_EQ(parser.Execute("(1+(2))"), 3);
}

// A function's arguments are read as a whole before they are evaluated, each level by a parser of
// its own. Their brackets each count one level on top of the levels in use and the argument's own:
// the reading stops at the bracket that passes the limit and names it, instead of reading the
// rest of the text at every level of the calls (a million nested calls took gigabytes).
TEST_F(GrammarTest, ArgumentsNestedBeyondTheLimitAreRefusedWhereTheyPassIt) {
  const auto repeat = [](const std::string& S, int N) {
    std::string out;
    for (int i = 0; i < N; ++i)
      out += S;
    return out;
  };
  // the position of the N-th "(" of Text
  const auto bracket = [](const std::string& Text, int N) {
    size_t at = std::string::npos;
    for (int i = 0; i < N; ++i)
      at = Text.find('(', at + 1);
    return static_cast<int>(at) + 1;
  };
  const struct {
    std::string Statement;
    int Bracket;  // the bracket that passes the limit, counted from the first
  } cases[] = {
      {repeat("Sqrt(", 1000000) + "1" + std::string(1000000, ')'), ParserMaxNesting},
      {repeat("Sqrt(", 1000), ParserMaxNesting},  // never closed
      {"Abs(" + repeat("(", 1000) + "1", ParserMaxNesting},
      {"@f(" + repeat("@f(", 1000) + "1", ParserMaxNesting},
      {"2 + Sqrt(" + repeat("Sqrt (", 1000), ParserMaxNesting},
      // read after the assignment's level
      {"x = " + repeat("Sqrt(", 1000), ParserMaxNesting - 1},
  };
  TOpenParser parser;
  parser.Execute("@f(x) = x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement.substr(0, 12));
    EXPECT_EQ(ErrorOf(parser, c.Statement),
              At("Verschachtelung zu tief", bracket(c.Statement, c.Bracket)));
  }
}

}  // namespace
