#pragma once
// The formula parser: one arithmetic statement in 8-bit text evaluated to an extended-precision
// value. Five classes, each adding one kind of operand: numbers and operators (TSimpleParser),
// "$" constants (TConstParser), variables and assignment (TVarParser), built-in functions
// (TFncParser) and "@" user functions (TUsrFncParser). TukParser is the class of the program-wide
// parser. Every failure raises TParserError; the parser catches nothing itself.
// Each class has its own file pair (SimpleParser, ConstParser, VarParser, FncParser,
// UsrFncParser; ParserError and ParserNameList hold what they share); this one holds the
// program-wide parser.

#include "base/parser/UsrFncParser.h"

class TukParser : public TUsrFncParser {
 public:
  using TUsrFncParser::TUsrFncParser;
  friend TukParser* CreateUkParser();
};

// A top-level parser with the 43 built-in functions and the variables PI, TRUE, FALSE, ja, nein.
TukParser* CreateUkParser();

// The program-wide parser: made by the administration program's main window and by the client
// library's state, freed with them (no static constructor makes it).
extern TukParser* UkParserGlobal;
void InitUkParserGlobal();
void DoneUkParserGlobal();
