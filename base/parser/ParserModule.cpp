/*
 * Builds and owns the program-wide parser. CreateUkParser registers each table function under its
 * own name with the text "name=count;code" and adds five constant variables. Init makes the parser
 * once, and Done frees it.
 */
#include "base/parser/ParserModule.h"

#include <memory>
#include <string>

#include "base/parser/ParserFnc_GLOB.h"
#include "base/parser/ParserInternal.h"

using parser_detail::FncDefText;

TukParser* UkParserGlobal = nullptr;

TukParser* CreateUkParser() {
  auto parser = std::make_unique<TukParser>(nullptr);
  for (const TRecPsrFnc& fnc : PsrFncTable) {
    const std::string name(fnc.Fnc);
    parser->SetFnc(name, name + "=" + FncDefText(fnc));
  }
  parser->SetVar("PI", 3.14159265L);
  parser->SetVar("TRUE", 1);
  parser->SetVar("FALSE", 0);
  parser->SetVar("ja", 1);
  parser->SetVar("nein", 0);
  return parser.release();
}

void InitUkParserGlobal() {
  // Calling it again keeps the parser that exists.
  if (!UkParserGlobal) UkParserGlobal = CreateUkParser();
}

void DoneUkParserGlobal() {
  delete UkParserGlobal;
  UkParserGlobal = nullptr;
}
