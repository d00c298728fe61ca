#pragma once
// The parser with "$" constants, their list, the stream of the lists and its files.

#include <cstdint>
#include <string>

#include "base/parser/ParserNameList.h"
#include "base/parser/SimpleParser.h"

class QIODevice;

class TConstParser : public TSimpleParser {
 public:
  explicit TConstParser(TSimpleParser* Parser = nullptr);
  ~TConstParser() override;

  void ClearConsts();
  void DelConst(const std::string& VName);
  // The stream is emptied first; each class then appends the block of its list.
  virtual void SaveToStream(QIODevice& Stream);
  virtual void LoadFromStream(QIODevice& Stream);
  void SaveToFile(const std::string& FileName);
  void LoadFrimFile(const std::string& FileName);

  TParserNameList& ConstList() { return FConstList; }
  const TParserNotifyEvent& OnConst() const { return FonConst; }
  void SetOnConst(TParserNotifyEvent Event) { FonConst = std::move(Event); }

 protected:
  void DoError(int Code) override;
  void ReadNextToken() override;
  long double EvalOperand() override;
  virtual void ReadConstToken();

  // The constant's value, 0 when there is none; the error "not finite" for one past a double.
  long double GetConst(const std::string& VName);
  void SetConst(const std::string& Vname, long double Value);
  // The constant through this parser and its parents; the error "not finite" for a value past
  // the range of a double.
  bool FindConst(const std::string& Name, long double& Value);

  // Stream blocks: tag, 32-bit length, the list's text.
  static void AppendBlock(QIODevice& Stream, uint16_t Tag, const TParserNameList& List);
  static void LoadBlock(QIODevice& Stream, uint16_t Tag, TParserNameList& List);

  TParserNameList FConstList;
  std::string FFileName;
  TParserNotifyEvent FonConst;
};
