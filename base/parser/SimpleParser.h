#pragma once
// The parser of numbers and operators, base of the parser classes. Number literals, as the values
// of the name lists, are read as doubles in the user's number format: one past the largest double
// is the error "Ergebnis ist keine endliche Zahl" a result past it gives, never 0; one below the
// smallest reads as 0 or a denormal, as the conversion rounds it.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "base/parser/ParserError.h"

class TSimpleParser;
using TParserNotifyEvent = std::function<void(TSimpleParser* Sender)>;

class TSimpleParser {
 public:
  explicit TSimpleParser(TSimpleParser* Parser = nullptr);
  virtual ~TSimpleParser();
  TSimpleParser(const TSimpleParser&) = delete;
  TSimpleParser& operator=(const TSimpleParser&) = delete;

  long double Execute();
  long double Execute(const std::string& Value);
  std::string ResultStr() const;
  void ClrResults();
  virtual void Clear();

  std::string GetSource() const { return FSource; }
  void SetSource(const std::string& Value);
  long double Result() const { return FResult; }
  bool ValidResult() const { return FValidResult; }
  const TParserNotifyEvent& AfterCalc() const { return FAfterCalc; }
  void SetAfterCalc(TParserNotifyEvent Event) { FAfterCalc = std::move(Event); }
  TSimpleParser* Parent() const { return FParent; }

 protected:
  // Raises TParserError with the code's text and the token's position.
  virtual void DoError(int Code);
  virtual bool IsDelimChar(char C) const;
  virtual void ReadNextToken();
  virtual long double EvalOperand();
  virtual long double EvalStatement();

  // DoError, never returning (a class that finds no text for a code still fails).
  [[noreturn]] void Error(int Code);
  // The message, CR LF and "Position: " with the start of the current token; nothing for a
  // message that is empty after trimming.
  void RaiseError(const std::string& Message);
  // The character at the reading position; 0 at the end of the text.
  char CurChar() const;
  void SkipBlanks();
  static bool IsBlank(char C);
  static bool IsDigit(char C) { return C >= '0' && C <= '9'; }
  static bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
  // V, or the error "not finite" when it is inf or NaN.
  long double Checked(long double V);
  // A number literal or a list value as a number, 0 for a text that is no number; a number past
  // the range of a double is the error "not finite" (never read as 0), one below it reads as 0 or
  // a denormal.
  long double NumberValue(const std::string& Text);
  // V as a list value: 15 significant digits in the user's number format; the error "not finite"
  // for a value whose text would not read back (beyond the largest double).
  std::string ValueText(long double V);
  // Levels of nesting in use: those of the parent chain when this parser was made and its own.
  int NestingUsed() const { return FNestBase + FNestDepth; }

  // One level deeper for the guard's life; beyond ParserMaxNesting the nesting error.
  class TNestGuard {
   public:
    explicit TNestGuard(TSimpleParser& Parser);
    ~TNestGuard() { --FParser.FNestDepth; }
    TNestGuard(const TNestGuard&) = delete;
    TNestGuard& operator=(const TNestGuard&) = delete;

   private:
    TSimpleParser& FParser;
  };

  std::string FSource;
  std::string FToken;
  TTokType FTokTyp = tTNone;
  int32_t FReadPos = -1;
  long double FResult = 0;
  TSimpleParser* FParent = nullptr;
  int32_t Flen = 0;
  bool FValidResult = false;
  TParserNotifyEvent FAfterCalc;

 private:
  long double EvalExpression();
  long double EvalTerm();
  long double EvalPower();
  long double EvalUnary();
  long double EvalPrimary();
  void ReadNumber();

  // Marks the parser running for its life; a parser started while its parent runs shares the
  // parent's call count and uses one call of it, any other starts a count of its own.
  class TRunGuard {
   public:
    explicit TRunGuard(TSimpleParser& Parser);
    ~TRunGuard() { --FParser.FRunning; }
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;

   private:
    TSimpleParser& FParser;
  };

  int FNestBase = 0;  // nesting of the parent chain when this parser was made
  int FNestDepth = 0;
  int FRunning = 0;          // Execute calls in progress on this parser
  int FOwnCalls = 0;         // the count of an evaluation started here
  int* FCalls = &FOwnCalls;  // the count of the top-level evaluation this one belongs to
};
