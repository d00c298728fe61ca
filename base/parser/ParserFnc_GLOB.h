#pragma once
// The formula parser's built-in functions: the table the program-wide parser registers, its
// description and insert texts for function pickers, the nine entries every parser starts with,
// and the computation behind each function code.

#include <array>
#include <cstdint>
#include <string_view>

// One built-in function: name as registered, number of arguments, function code.
struct TRecPsrFnc {
  std::string_view Fnc;
  int8_t ParCnt;
  uint16_t FncCode;
};

inline constexpr int PsrFncCount = 43;
// Arguments a built-in function reads at most; a definition asking for more gets these.
inline constexpr int PsrFncMaxArgs = 32;

// Registered by the program-wide parser, alphabetical; row i has code i.
extern const std::array<TRecPsrFnc, PsrFncCount> PsrFncTable;
// "<what> .... Signature" per row of PsrFncTable.
extern const std::array<std::string_view, PsrFncCount> PsrFncDescriptions;
// The text a picker inserts per row: the name and "()".
extern const std::array<std::string_view, PsrFncCount> PsrFncInserts;
// The names a picker offers beside the functions (the program-wide parser's variables).
extern const std::array<std::string_view, 3> PsrFncNames;

// The entries of a new parser's function list. Each carries the code of the computation its name
// says (SQRN is the n-th root).
extern const std::array<TRecPsrFnc, 9> PsrDefaultFncs;

// Parser error codes of a built-in computation; 0 when it succeeded.
enum TPsrFncFault : int {
  pfNone = 0,
  pfDivByZero = 3,  // Div or Modulo by 0, Power with root 0
  pfNotFinite = 5,  // infinite or not a number
  pfIntRange = 6,   // an integer argument outside the 64-bit range
};

// The computation of Code on Args (PsrFncMaxArgs values, missing ones 0). A code without a
// computation gives 0. Fault is set when the result is an error instead; the value is then 0.
long double CalcPsrFnc(uint16_t Code, const long double* Args, TPsrFncFault& Fault);
