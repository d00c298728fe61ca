#pragma once
// The parser with "@" user functions.

#include <string>

#include "base/parser/FncParser.h"

class TUsrFncParser : public TFncParser {
 public:
  explicit TUsrFncParser(TSimpleParser* Parser = nullptr);
  ~TUsrFncParser() override;

  void ClearUsrs();
  void DelUsr(const std::string& VName);
  void SaveToStream(QIODevice& Stream) override;
  void LoadFromStream(QIODevice& Stream) override;

  TParserNameList& UsrList() { return FOwnFncs; }
  const TParserNotifyEvent& OnUsr() const { return FonUsr; }
  void SetOnUsr(TParserNotifyEvent Event) { FonUsr = std::move(Event); }

 protected:
  void DoError(int Code) override;
  void ReadNextToken() override;
  long double EvalOperand() override;
  long double EvalStatement() override;

  std::string GetUsr(const std::string& VName);
  void SetUsr(const std::string& Vname, const std::string& Value);
  // The definition text of the user function through this parser and its parents.
  bool FindUsr(const std::string& Name, std::string& Value) const;

  TParserNameList FOwnFncs;
  TParserNotifyEvent FonUsr;

 private:
  long double CallUser();
};

// One user function of the user-function list ("@name=FormPars|FncCode").
struct TUsrFncDef {
  std::string FormPars;  // formal parameter names separated by ";"
  std::string FncCode;   // the body
};
