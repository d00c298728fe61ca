/*
 * Adds variables to the constant parser. Identifiers of letters, digits and '_' that start with a
 * letter become tTVariable tokens. An operand looks its name up through this parser and its
 * parents, and a statement "name = statement" assigns. Values are kept as text in FVarList,
 * written with ValueText and read back with NumberValue; the list's OnChange calls FonVar when one
 * is set.
 */
#include "base/parser/VarParser.h"

#include <QIODevice>

#include "base/parser/ParserInternal.h"

using parser_detail::FindInChain;
using parser_detail::kTagVars;

TVarParser::TVarParser(TSimpleParser* Parser) : TConstParser(Parser) {
  FVarList.OnChange = [this] {
    if (FonVar) FonVar(this);
  };
}

TVarParser::~TVarParser() {
  FVarList.OnChange = nullptr;
}

void TVarParser::Clear() {
  // Resets the base parser as well; ClearVars only empties the list.
  TConstParser::Clear();
  FVarList.Clear();
}

void TVarParser::ClearVars() {
  FVarList.Clear();
}

void TVarParser::DelVar(const std::string& VName) {
  FVarList.DeleteName(VName);
}

void TVarParser::DoError(int Code) {
  if (Code == peVariable) {
    RaiseError("Variable (in?): " + FToken + " nicht vorhanden");
  } else {
    TConstParser::DoError(Code);
  }
}

bool TVarParser::IsDelimChar(char C) const {
  // Makes '=' stand apart from a name, so "a=1" does not read as one token.
  return C == '=' || TConstParser::IsDelimChar(C);
}

void TVarParser::ReadNextToken() {
  TConstParser::ReadNextToken();
  if (FTokTyp == tTNone && FToken.empty() && IsLetter(CurChar())) ReadIdentToken();
}

void TVarParser::ReadIdentToken() {
  FToken.clear();
  while (IsLetter(CurChar()) || IsDigit(CurChar()) || CurChar() == '_') {
    FToken += CurChar();
    ++FReadPos;
  }
  FTokTyp = tTVariable;
}

long double TVarParser::EvalOperand() {
  if (FTokTyp != tTVariable) return TConstParser::EvalOperand();
  long double value = 0;
  // Searches the parent chain; an unknown name raises peVariable.
  if (!FindVar(FToken, value)) Error(peVariable);
  ReadNextToken();
  return value;
}

long double TVarParser::EvalStatement() {
  if (FTokTyp == tTVariable) {
    const std::string name = FToken;
    const int32_t position = FReadPos;
    // Reads one token ahead to tell "a = ..." from "a + ..."; when it is not "=", the name and the
    // position after it are restored.
    ReadNextToken();
    if (FToken == "=") {
      // The right side is a whole statement, so "a = b = 3" sets b and then a to 3; each chained
      // assignment nests one level deeper, bounded by ParserMaxNesting.
      TNestGuard guard(*this);
      ReadNextToken();
      const long double value = EvalStatement();
      SetVar(name, value);
      return value;
    }
    FToken = name;
    FTokTyp = tTVariable;
    FReadPos = position;
  }
  return TConstParser::EvalStatement();
}

bool TVarParser::FindVar(const std::string& Name, long double& Value) {
  std::string text;
  if (!FindInChain(this, &TVarParser::FVarList, Name, text)) return false;
  Value = NumberValue(text);
  return true;
}

long double TVarParser::GetVar(const std::string& VName) {
  // Only this parser's list; FindVar searches the parents too.
  return NumberValue(FVarList.Values(VName));
}

void TVarParser::SetVar(const std::string& Vname, long double Value) {
  // ValueText raises "not finite" before Put, so an infinite value leaves the list unchanged.
  FVarList.Put(Vname, ValueText(Value));
}

void TVarParser::SaveToStream(QIODevice& Stream) {
  TConstParser::SaveToStream(Stream);
  // The base blocks come first, then the variables; LoadFromStream reads in the same order.
  AppendBlock(Stream, kTagVars, FVarList);
}

void TVarParser::LoadFromStream(QIODevice& Stream) {
  TConstParser::LoadFromStream(Stream);
  LoadBlock(Stream, kTagVars, FVarList);
}
