#pragma once
// The parser with built-in functions, and the routines that read a function definition and run
// its computation.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/parser/VarParser.h"

class TFncParser : public TVarParser {
 public:
  explicit TFncParser(TSimpleParser* Parser = nullptr);
  ~TFncParser() override;

  void ClearFncs();
  void DelFnc(const std::string& VName);
  void SaveToStream(QIODevice& Stream) override;
  void LoadFromStream(QIODevice& Stream) override;

  TParserNameList& FncList() { return FFncList; }
  const TParserNotifyEvent& OnFnc() const { return FonFnc; }
  void SetOnFnc(TParserNotifyEvent Event) { FonFnc = std::move(Event); }

 protected:
  void DoError(int Code) override;
  long double EvalOperand() override;
  void ReadIdentToken() override;

  std::string GetFnc(const std::string& VName);
  void SetFnc(const std::string& Vname, const std::string& Value);
  // Each ";"-separated argument evaluated by a sub-parser, then the built-in computation.
  long double CallBuiltin();
  // A sub-parser for an argument or a body: this parser's functions, and no constants of its own,
  // so that it finds the caller's (a new parser's default ones would hide them).
  void PrepareSubParser(TFncParser& Sub) const;

  TParserNameList FFncList;
  std::string FFncName;
  std::string FFncParams;
  TParserNotifyEvent FonFnc;
};

// A definition of the function list: [name "="] argument count ";" code.
struct TPsrFncDef {
  std::string Name;
  int32_t ParCnt = 0;
  int32_t FncCode = 0;
};
TPsrFncDef ParseFncDef(std::string_view Def);

// The built-in computation of the definition on the argument values joined by ";". Raises
// TParserError (without a position) where the computation fails, and for an argument past the
// range of a double.
long double EvalBuiltinFunction(const std::string& Def, const std::string& Args);
