#pragma once
// What the parser classes share: the token kinds, the error every failure raises, the limits and
// the error codes.
//
// Nesting (brackets, "^" chains, assignments, arguments and user-function bodies, user functions
// calling each other) is limited to ParserMaxNesting levels: deeper statements raise
// "Verschachtelung zu tief" instead of running out of stack. A function's arguments are read whole
// before they are evaluated; as they are read, each bracket in them counts one level on top of
// those in use and the argument's own, and the reading stops with that error at the bracket that
// passes the limit (the position names it).
//
// Each top-level evaluation may also run at most ParserMaxCalls sub-evaluations (function
// arguments and user-function bodies): user functions each calling the next several times would
// otherwise run for exponential time within the nesting limit; beyond it "Zu viele
// Funktionsaufrufe".

#include <cstdint>
#include <stdexcept>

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

// Error codes beside those of the classes' own texts: a result that is no finite number (also a
// number literal or list value past the range of a double), an integer argument beyond 64 bits,
// nesting too deep, too many calls in one evaluation, and a file that cannot be written.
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
