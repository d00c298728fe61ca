#pragma once
// Routines the parser classes share, for the files of base/parser only.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/parser/ParserFnc_GLOB.h"
#include "base/parser/ParserNameList.h"
#include "base/parser/SimpleParser.h"

namespace parser_detail {

// Stream block tags, one per name list.
inline constexpr uint16_t kTagConsts = 1;
inline constexpr uint16_t kTagVars = 2;
inline constexpr uint16_t kTagFncs = 3;
inline constexpr uint16_t kTagUsrs = 4;

// Delphi's Trim: everything up to the blank (codes 0 to 32) off both ends.
inline std::string Trim(std::string_view S) {
  size_t b = 0;
  size_t e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ')
    --e;
  return std::string(S.substr(b, e - b));
}

// The texts of the codes TSimpleParser knows; "Unbekannter Fehler" for any other.
const char* SimpleErrorText(int Code);

// The entry Name of the list of the first parser of class TParser along the chain: From, then
// its parents.
template <class TParser>
bool FindInChain(const TSimpleParser* From, TParserNameList TParser::*List, std::string_view Name,
                 std::string& Value) {
  for (const TSimpleParser* p = From; p; p = p->Parent()) {
    const auto* parser = dynamic_cast<const TParser*>(p);
    if (!parser) continue;
    if ((parser->*List).FindValue(Name, Value)) return true;
  }
  return false;
}

// A number of a token or a list value, read as the program reads numbers (ParseFloatRobust): 0
// for a text that is no number. A number below the smallest double reads as 0 or a denormal, as
// the conversion rounds it. One past the largest double sets TooLarge and reads as 0: the parser
// then refuses it ("Ergebnis ist keine endliche Zahl"), as it refuses such a result.
long double NumberOf(const std::string& Text, bool& TooLarge);

// A built-in function's definition as the function list keeps it: count ";" code.
inline std::string FncDefText(const TRecPsrFnc& Fnc) {
  return std::to_string(Fnc.ParCnt) + ";" + std::to_string(Fnc.FncCode);
}

}  // namespace parser_detail
