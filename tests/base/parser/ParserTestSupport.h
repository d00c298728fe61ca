#pragma once
// Shared pieces of the parser tests: German number settings pinned (decimal comma, thousands
// point), a parser class that opens the protected operations, and the error text of a statement.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "base/core/FormatSettings.h"
#include "base/parser/ParserError.h"
#include "base/parser/ParserModule.h"

namespace parsertest {

// The program-wide parser's class with its protected operations and token state opened.
class TOpenParser : public TukParser {
 public:
  using TConstParser::GetConst;
  using TConstParser::SetConst;
  using TFncParser::GetFnc;
  using TFncParser::SetFnc;
  using TukParser::TukParser;
  using TUsrFncParser::GetUsr;
  using TUsrFncParser::ReadNextToken;
  using TUsrFncParser::SetUsr;
  using TVarParser::GetVar;
  using TVarParser::SetVar;

  const std::string& Token() const { return FToken; }
  TTokType Kind() const { return FTokTyp; }
  const std::string& FncName() const { return FFncName; }
  const std::string& FncParams() const { return FFncParams; }
  // The source set and its first token read, as Execute begins.
  void Start(const std::string& Text) {
    SetSource(Text);
    ReadNextToken();
  }
};

// German separators for the user's locale and the program alike.
class TParserTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFormatSettingsProvider(&GermanFormatSettings); }
  void TearDown() override { SetFormatSettingsProvider(nullptr); }
};

// The message of the TParserError the statement raises; "<kein Fehler>" when it raises none.
inline std::string ErrorOf(TSimpleParser& Parser, const std::string& Statement) {
  try {
    Parser.Execute(Statement);
  } catch (const TParserError& e) {
    return e.what();
  }
  return "<kein Fehler>";
}

struct TValueCase {
  const char* Statement;
  long double Value;
};

// Each statement evaluated by Parser gives its value (to 1e-12).
inline void ExpectValues(TSimpleParser& Parser, std::span<const TValueCase> Cases) {
  for (const TValueCase& c : Cases) {
    SCOPED_TRACE(c.Statement);
    EXPECT_NEAR(static_cast<double>(Parser.Execute(c.Statement)), static_cast<double>(c.Value),
                1e-12);
  }
}

// The message followed by the position line the parser adds.
inline std::string At(const std::string& Message, int Position) {
  return Message + "\r\nPosition: " + std::to_string(Position);
}

}  // namespace parsertest
