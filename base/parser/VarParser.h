#pragma once
// The parser with variables and assignment.

#include <string>

#include "base/parser/ConstParser.h"

class TVarParser : public TConstParser {
 public:
  explicit TVarParser(TSimpleParser* Parser = nullptr);
  ~TVarParser() override;

  void Clear() override;
  void ClearVars();
  void DelVar(const std::string& VName);
  void SaveToStream(QIODevice& Stream) override;
  void LoadFromStream(QIODevice& Stream) override;

  TParserNameList& VarList() { return FVarList; }
  const TParserNotifyEvent& OnVar() const { return FonVar; }
  void SetOnVar(TParserNotifyEvent Event) { FonVar = std::move(Event); }

 protected:
  void DoError(int Code) override;
  bool IsDelimChar(char C) const override;
  void ReadNextToken() override;
  long double EvalOperand() override;
  long double EvalStatement() override;
  virtual void ReadIdentToken();

  // The variable's value, 0 when there is none; the error "not finite" for one past a double
  // (a value loaded from a stream may be).
  long double GetVar(const std::string& VName);
  void SetVar(const std::string& Vname, long double Value);
  // The variable through this parser and its parents; the error "not finite" as GetVar.
  bool FindVar(const std::string& Name, long double& Value);

  TParserNameList FVarList;
  TParserNotifyEvent FonVar;
};
