/*
 * Adds user functions written "@name" to the function parser. ReadNextToken turns "@" and an
 * identifier into a tTUsrFnc token. EvalStatement stores "@name = text" as a definition in
 * FOwnFncs, and EvalOperand evaluates a call. A definition is kept as "formal|body": a call runs
 * each actual argument in its own child parser and binds it as a variable of a second child that
 * runs the body. Lookups go up the parent chain, while SetUsr, GetUsr and DelUsr touch only this
 * parser's list, whose OnChange calls FonUsr when one is set.
 */
#include "base/parser/UsrFncParser.h"

#include <QIODevice>

#include <algorithm>
#include <vector>

#include "base/parser/ParserInternal.h"

using parser_detail::FindInChain;
using parser_detail::kTagUsrs;
using parser_detail::Trim;

namespace {

// Splits at each Sep and trims each part, so "a; b" gives "a" and "b" and an empty text gives one
// empty part; for a non-empty text the part count equals CountParams.
std::vector<std::string> SplitTrimmed(std::string_view S, char Sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = S.find(Sep, start);
    parts.push_back(Trim(S.substr(start, at == std::string_view::npos ? S.npos : at - start)));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Parameters of a user function: none in an empty text, else one more than it has ";".
int CountParams(std::string_view S) {
  return S.empty() ? 0 : static_cast<int>(std::count(S.begin(), S.end(), ';')) + 1;
}

}  // namespace

TUsrFncParser::TUsrFncParser(TSimpleParser* Parser) : TFncParser(Parser) {
  FOwnFncs.OnChange = [this] {
    if (FonUsr) FonUsr(this);
  };
}

TUsrFncParser::~TUsrFncParser() {
  // Drops the callback, which captures this, before the members are destroyed.
  FOwnFncs.OnChange = nullptr;
}

void TUsrFncParser::ClearUsrs() {
  FOwnFncs.Clear();
}

void TUsrFncParser::DoError(int Code) {
  if (Code == peUsrFunction) {
    RaiseError("Benutzerfunction: " + FToken + "(" + FFncParams + ") nicht implementiert");
  } else if (Code == peParamCount) {
    RaiseError("Anzahl der formalen und aktuellen Parameter unterschiedlich : " + FToken);
  } else {
    TFncParser::DoError(Code);
  }
}

void TUsrFncParser::ReadNextToken() {
  TFncParser::ReadNextToken();
  // Only a '@' that the base reader left unread starts a user function: "@f" becomes the token
  // "@f", and "@1" raises the syntax error.
  if (FTokTyp != tTNone || !FToken.empty() || CurChar() != '@') return;
  FToken = "@";
  ++FReadPos;
  if (!IsLetter(CurChar())) Error(peSyntax);
  ReadIdentToken();
  FFncName = "@" + FToken;
  FToken = FFncName;
  FTokTyp = tTUsrFnc;
}

long double TUsrFncParser::EvalOperand() {
  if (FTokTyp != tTUsrFnc) return TFncParser::EvalOperand();
  return CallUser();
}

long double TUsrFncParser::CallUser() {
  std::string def;
  if (!FindUsr(FToken, def)) Error(peUsrFunction);
  def = Trim(def);
  // A definition "a;b|a+b" splits into formal "a;b" and body "a+b"; without '|' the whole text is
  // the body and the function takes no parameters.
  const size_t bar = def.find('|');
  const std::string formal = bar == std::string::npos ? std::string() : Trim(def.substr(0, bar));
  const std::string body = bar == std::string::npos ? def : Trim(def.substr(bar + 1));
  const int count = CountParams(formal);
  if (count != CountParams(FFncParams)) Error(peParamCount);

  // Body and arguments see this parser's functions, and through it its names.
  TUsrFncParser bodyParser(this);
  PrepareSubParser(bodyParser);
  if (count > 0) {
    // Arguments run in their own parser under this one, not under the body's, so an argument
    // cannot see a formal parameter; Clear resets it before each argument. Equal counts make names
    // and actual the same size, e.g. definition "x|x*2" called with params "3" sets x to 3 and the
    // body gives 6.
    TUsrFncParser argParser(this);
    PrepareSubParser(argParser);
    const std::vector<std::string> names = SplitTrimmed(formal, ';');
    const std::vector<std::string> actual = SplitTrimmed(FFncParams, ';');
    for (size_t i = 0; i < names.size(); ++i) {
      argParser.Clear();
      bodyParser.SetVar(names[i], argParser.Execute(actual[i]));
    }
  }
  const long double result = bodyParser.Execute(body);
  // Moves past the call so the caller's evaluation continues after it.
  ReadNextToken();
  return result;
}

long double TUsrFncParser::EvalStatement() {
  if (FTokTyp == tTUsrFnc) {
    const std::string token = FToken;
    const std::string params = FFncParams;
    const int32_t position = FReadPos;
    ReadNextToken();
    if (FToken == "=") {
      // A definition stores the parameters, "|" and the source after its first '=', so params "x"
      // and source "@f = x*2" give "x|x*2"; reading then jumps past the end and the result is
      // marked invalid.
      SetUsr(token, params + "|" + Trim(std::string_view(FSource).substr(FSource.find('=') + 1)));
      FReadPos = Flen + 1;
      FResult = 0;
      FValidResult = false;
      return 0;
    }
    // Not a definition: the token and position are restored so the call is evaluated as an
    // expression.
    FToken = token;
    FTokTyp = tTUsrFnc;
    FFncName = token;
    FFncParams = params;
    FReadPos = position;
  }
  return TFncParser::EvalStatement();
}

bool TUsrFncParser::FindUsr(const std::string& Name, std::string& Value) const {
  return FindInChain(this, &TUsrFncParser::FOwnFncs, Name, Value);
}

namespace {
// A user-function name as the list keeps it: trimmed, with its "@".
std::string UsrName(const std::string& VName) {
  // " f " becomes "@f" and "@f" stays; a blank name becomes empty, which the callers reject with
  // peUsrFunction.
  std::string name = Trim(VName);
  if (!name.empty() && name[0] != '@') name.insert(0, 1, '@');
  return name;
}
}  // namespace

void TUsrFncParser::DelUsr(const std::string& VName) {
  const std::string name = UsrName(VName);
  // Only this parser's own list, unlike FindUsr, which searches the parents.
  if (name.empty()) Error(peUsrFunction);
  FOwnFncs.DeleteName(name);
}

std::string TUsrFncParser::GetUsr(const std::string& VName) {
  const std::string name = UsrName(VName);
  if (name.empty()) Error(peUsrFunction);
  return FOwnFncs.Values(name);
}

void TUsrFncParser::SetUsr(const std::string& Vname, const std::string& Value) {
  const std::string name = UsrName(Vname);
  if (name.empty()) Error(peUsrFunction);
  FOwnFncs.Put(name, Value);
}

void TUsrFncParser::SaveToStream(QIODevice& Stream) {
  // The base blocks come first, then the user functions; LoadFromStream reads in the same order.
  TFncParser::SaveToStream(Stream);
  AppendBlock(Stream, kTagUsrs, FOwnFncs);
}

void TUsrFncParser::LoadFromStream(QIODevice& Stream) {
  TFncParser::LoadFromStream(Stream);
  LoadBlock(Stream, kTagUsrs, FOwnFncs);
}
