/*
 * Extends the variable parser with built-in functions called as Name(arguments). When an
 * identifier is followed by "(", the argument text up to the matching ")" is collected, with
 * blanks dropped and the nesting depth checked. Evaluating the call looks up the name's definition
 * and evaluates each top-level ";"-separated argument with a sub-parser that shares the function
 * list. The results then pass as text to the computation that the definition's code picks.
 * Definitions have the form [name "="] count ";" code and are read by ParseFncDef, and the
 * function list is saved as its own block after the variable parser's blocks.
 */
#include "base/parser/FncParser.h"

#include <QIODevice>

#include <algorithm>

#include "base/parser/ParserFnc_GLOB.h"
#include "base/parser/ParserInternal.h"
#include "base/parser/UsrFncParser.h"

using parser_detail::FncDefText;
using parser_detail::kTagFncs;
using parser_detail::NumberOf;
using parser_detail::SimpleErrorText;
using parser_detail::Trim;

namespace {

// The first ";" outside parentheses, or npos.
size_t TopLevelSemicolon(std::string_view S) {
  // "a;b" gives 1, and "f(1;2);3" gives 6, because the ";" inside the brackets is skipped.
  int depth = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '(') {
      ++depth;
    } else if (S[i] == ')') {
      --depth;
    } else if (S[i] == ';' && depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// A decimal integer of the whole (trimmed) text, else 0.
int32_t DecimalOrZero(std::string_view S) {
  const std::string t = Trim(S);
  if (t.empty()) return 0;
  // " -42 " gives -42; "4x", "+" and a magnitude above INT32_MAX all give 0.
  size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
  if (i == t.size()) return 0;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    v = v * 10 + (t[i] - '0');
    if (v > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(t[0] == '-' ? -v : v);
}

// The built-in computation of a definition; Fault is the parser error code or 0.
long double EvalBuiltin(const std::string& Def, const std::string& Args, TPsrFncFault& Fault) {
  const TPsrFncDef def = ParseFncDef(Def);
  long double values[PsrFncMaxArgs] = {};
  // The count is held to the size of the value array. Arguments beyond it are ignored, and missing
  // ones stay 0.
  const int count = std::clamp(def.ParCnt, 0, PsrFncMaxArgs);
  std::string_view rest = Args;
  // Args holds plain number texts here, so a split at each ";" is enough. For "LOGN=2;24" with
  // "2;8" the values are 2 and 8, and code 24 gives log(8)/log(2) = 3.
  for (int i = 0; i < count && !rest.empty(); ++i) {
    const size_t cut = rest.find(';');
    bool tooLarge = false;
    values[i] = NumberOf(std::string(rest.substr(0, cut)), tooLarge);
    if (tooLarge) {
      Fault = pfNotFinite;
      return 0;
    }
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  // A code outside 16 bits becomes 0xFFFF, which no case of CalcPsrFnc lists, so the result is 0.
  const auto code = def.FncCode >= 0 && def.FncCode <= 0xFFFF ? static_cast<uint16_t>(def.FncCode)
                                                              : uint16_t{0xFFFF};
  return CalcPsrFnc(code, values, Fault);
}

}  // namespace

TFncParser::TFncParser(TSimpleParser* Parser) : TVarParser(Parser) {
  FFncList.OnChange = [this] {
    if (FonFnc) FonFnc(this);
  };
  // Each default entry becomes a line of its name, "=" and its definition text.
  for (const TRecPsrFnc& fnc : PsrDefaultFncs)
    FFncList.Add(std::string(fnc.Fnc) + "=" + FncDefText(fnc));
}

TFncParser::~TFncParser() {
  FFncList.OnChange = nullptr;
}

void TFncParser::ClearFncs() {
  FFncList.Clear();
}

void TFncParser::DelFnc(const std::string& VName) {
  FFncList.DeleteName(VName);
}

void TFncParser::DoError(int Code) {
  if (Code == peFunction) {
    RaiseError("Funktion: " + FToken + "(" + FFncParams + ") nicht implementiert");
  } else {
    TVarParser::DoError(Code);
  }
}

void TFncParser::ReadIdentToken() {
  // Both are cleared first, so an identifier without "(" leaves no name or arguments behind from
  // an earlier call.
  FFncName.clear();
  FFncParams.clear();
  TVarParser::ReadIdentToken();
  SkipBlanks();
  if (CurChar() != '(') return;
  ++FReadPos;
  int depth = 1;
  for (;;) {
    // Running past the end of the text before the matching ")" is a syntax error.
    if (FReadPos > Flen) Error(peSyntax);
    const char c = CurChar();
    ++FReadPos;
    if (c == '(') {
      // Each bracket in the arguments is a level more when they are evaluated, on top of the
      // argument's own parser: text nested beyond the limit is refused here, at the bracket that
      // passes it, rather than read whole again at every level of the calls.
      ++depth;
      // With no nesting in use, depth reaches 200 at the 199th bracket inside the arguments. Then
      // 0 + 1 + 200 passes the limit of 200, and the error names that "(" as its token.
      if (NestingUsed() + 1 + depth > ParserMaxNesting) {
        FToken.assign(1, c);
        Error(peNesting);
      }
    } else if (c == ')' && --depth == 0) {
      break;
    }
    // Blanks are dropped, so "f( 1 ; 2 )" keeps "1;2". The closing ")" breaks out of the loop
    // before it would be added.
    if (!IsBlank(c)) FFncParams += c;
  }
  FTokTyp = tTFunc;
  FFncName = FToken;
}

long double TFncParser::EvalOperand() {
  if (FTokTyp != tTFunc) return TVarParser::EvalOperand();
  return CallBuiltin();
}

long double TFncParser::CallBuiltin() {
  std::string def;
  if (!FFncList.FindValue(FFncName, def)) Error(peFunction);
  def = Trim(def);
  std::string joined;
  // Empty parentheses pass no argument texts, so every argument value of the computation is 0.
  if (!FFncParams.empty()) {
    TUsrFncParser sub(this);
    PrepareSubParser(sub);
    std::string_view rest = FFncParams;
    while (!rest.empty()) {
      // Splitting only at top level keeps "g(1;2)" in "f(g(1;2);3)" whole, so it is evaluated as
      // one argument.
      const size_t cut = TopLevelSemicolon(rest);
      const std::string part = Trim(rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
      sub.Clear();
      const long double value = sub.Execute(part);
      if (!joined.empty()) joined += ';';
      // The values travel as text and are read back by NumberOf inside EvalBuiltin.
      joined += ValueText(value);
    }
  }
  TPsrFncFault fault = pfNone;
  const long double result = EvalBuiltin(def, joined, fault);
  // A fault of the computation is raised through Error before the next token is read.
  if (fault != pfNone) Error(fault);
  ReadNextToken();
  return result;
}

void TFncParser::PrepareSubParser(TFncParser& Sub) const {
  Sub.FFncList.Assign(FFncList);
  Sub.FConstList.Clear();
}

std::string TFncParser::GetFnc(const std::string& VName) {
  return Trim(FFncList.Values(VName));
}

void TFncParser::SetFnc(const std::string& Vname, const std::string& Value) {
  FFncList.Put(Vname, Value);
}

void TFncParser::SaveToStream(QIODevice& Stream) {
  // The base call empties the stream and writes the earlier blocks. The function block must come
  // after it, or the truncation would remove it.
  TVarParser::SaveToStream(Stream);
  AppendBlock(Stream, kTagFncs, FFncList);
}

void TFncParser::LoadFromStream(QIODevice& Stream) {
  TVarParser::LoadFromStream(Stream);
  LoadBlock(Stream, kTagFncs, FFncList);
}

TPsrFncDef ParseFncDef(std::string_view Def) {
  TPsrFncDef def;
  std::string rest = Trim(Def);
  const size_t eq = rest.find('=');
  if (eq != std::string::npos) {
    def.Name = Trim(std::string_view(rest).substr(0, eq));
    rest.erase(0, eq + 1);
  }
  const size_t semi = rest.find(';');
  def.ParCnt = DecimalOrZero(std::string_view(rest).substr(0, semi));
  // "SQR=1;39" gives the name SQR, count 1 and code 39. "2;24" has no name, and text without ";"
  // gives code 0. A count outside the 8-bit range becomes 0.
  if (def.ParCnt < INT8_MIN || def.ParCnt > INT8_MAX) def.ParCnt = 0;  // the count is 8-bit
  def.FncCode =
      semi == std::string::npos ? 0 : DecimalOrZero(std::string_view(rest).substr(semi + 1));
  return def;
}

long double EvalBuiltinFunction(const std::string& Def, const std::string& Args) {
  TPsrFncFault fault = pfNone;
  const long double result = EvalBuiltin(Def, Args, fault);
  // Unlike in CallBuiltin, a fault here is thrown directly, so the error carries no position.
  if (fault != pfNone) throw TParserError(SimpleErrorText(fault));
  return result;
}
