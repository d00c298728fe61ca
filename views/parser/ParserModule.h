#pragma once
// The formula parser: one arithmetic statement in 8-bit text evaluated to an extended-precision
// value. Five classes, each adding one kind of operand: numbers and operators (TSimpleParser),
// "$" constants (TConstParser), variables and assignment (TVarParser), built-in functions
// (TFncParser) and "@" user functions (TUsrFncParser). TukParser is the class of the program-wide
// parser. Every failure raises TParserError; the parser catches nothing itself.
//
// Nesting (brackets, "^" chains, assignments, arguments and user-function bodies, user functions
// calling each other) is limited to ParserMaxNesting levels: deeper statements raise
// "Verschachtelung zu tief" instead of running out of stack. Each top-level evaluation may also
// run at most ParserMaxCalls sub-evaluations (function arguments and user-function bodies): user
// functions each calling the next several times would otherwise run for exponential time within
// the nesting limit; beyond it "Zu viele Funktionsaufrufe".

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

enum TTokType : uint8_t {
  tTNone,
  tTOper,  // never produced
  tTDelim,
  tTVariable,
  tTNumber,
  tTFunc,
  tTConst,
  tTUsrFnc
};

class TParserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int ParserMaxNesting = 200;
inline constexpr int ParserMaxCalls = 100000;

// Error codes beside those of the classes' own texts: a result that is no finite number, an
// integer argument beyond 64 bits, nesting too deep, too many calls in one evaluation, and a file
// that cannot be written.
enum TParserErrorCode : int {
  peSyntax = 0,
  peBracket = 1,
  peNoExpression = 2,
  peDivByZero = 3,
  peComplex = 4,
  peNotFinite = 5,
  peIntRange = 6,
  peNesting = 8,
  peTooManyCalls = 9,
  peVariable = 10,
  peFunction = 20,
  peUsrFunction = 30,
  peParamCount = 31,
  peConstant = 40,
  peFileMissing = 41,
  peEmptyConstName = 42,
  peFileWrite = 43
};

class TSimpleParser;
using TParserNotifyEvent = std::function<void(TSimpleParser* Sender)>;

// A string list of "name=value" entries: sorted, case-insensitive, duplicates ignored. The order
// folds ASCII letters and compares bytes otherwise, so it does not depend on the locale.
class TParserNameList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  const std::vector<std::string>& Items() const { return FItems; }
  std::string Names(int Index) const;
  std::string ValueFromIndex(int Index) const;
  // The index of the first entry whose name equals Name without regard to case; -1 when none.
  int IndexOfName(std::string_view Name) const;
  // The value of the entry named Name, empty when there is none.
  std::string Values(std::string_view Name) const;
  // Inserts S at its sorted place; an entry equal to it (case-insensitive) is kept instead.
  int Add(const std::string& S);
  void Delete(int Index);
  // Removes the entry named Name, if there is one.
  void DeleteName(std::string_view Name);
  // Replaces the entry named Name (or adds one) by Name, "=", Value.
  void Put(std::string_view Name, const std::string& Value);
  void Clear();
  // Entries each followed by CR LF.
  std::string Text() const;
  // One entry per line (CR LF, LF or CR), replacing the list; one change event.
  void SetText(std::string_view Value);
  void Assign(const TParserNameList& Source);

  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<std::string> FItems;
  bool FUpdating = false;
};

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
  // V as a list value: 15 significant digits in the user's number format.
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

  long double GetConst(const std::string& VName);
  void SetConst(const std::string& Vname, long double Value);
  // The constant through this parser and its parents.
  bool FindConst(const std::string& Name, long double& Value) const;

  // Stream blocks: tag, 32-bit length, the list's text.
  static void AppendBlock(QIODevice& Stream, uint16_t Tag, const TParserNameList& List);
  static void LoadBlock(QIODevice& Stream, uint16_t Tag, TParserNameList& List);

  TParserNameList FConstList;
  std::string FFileName;
  TParserNotifyEvent FonConst;
};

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

  long double GetVar(const std::string& VName);
  void SetVar(const std::string& Vname, long double Value);
  bool FindVar(const std::string& Name, long double& Value) const;

  TParserNameList FVarList;
  TParserNotifyEvent FonVar;
};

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

class TukParser : public TUsrFncParser {
 public:
  using TUsrFncParser::TUsrFncParser;
  friend TukParser* CreateUkParser();
};

// One user function of the user-function list ("@name=FormPars|FncCode").
struct TUsrFncDef {
  std::string FormPars;  // formal parameter names separated by ";"
  std::string FncCode;   // the body
};

// A definition of the function list: [name "="] argument count ";" code.
struct TPsrFncDef {
  std::string Name;
  int32_t ParCnt = 0;
  int32_t FncCode = 0;
};
TPsrFncDef ParseFncDef(std::string_view Def);

// The built-in computation of the definition on the argument values joined by ";". Raises
// TParserError (without a position) where the computation fails.
long double EvalBuiltinFunction(const std::string& Def, const std::string& Args);

// A top-level parser with the 43 built-in functions and the variables PI, TRUE, FALSE, ja, nein.
TukParser* CreateUkParser();

// The program-wide parser: made by the administration program's main window and by the client
// library's state, freed with them (no static constructor makes it).
extern TukParser* UkParserGlobal;
void InitUkParserGlobal();
void DoneUkParserGlobal();
