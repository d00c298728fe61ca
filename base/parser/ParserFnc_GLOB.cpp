/*
 * Holds the table of built-in functions, their descriptions and insert texts, and the computations
 * behind their codes. CalcPsrFnc switches on a code. The integer codes go to CalcIntFnc, which
 * first truncates its arguments into 64 bits. IfThenElse and int are handled inline, and all other
 * codes go to CalcRealFnc. A fault set on the way, or a result that is not finite, gives 0 along
 * with the fault code; truth values come out as 1 and 0, and on input only exactly 1 counts as
 * true.
 */
#include "base/parser/ParserFnc_GLOB.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "base/core/cadinterface.h"

// Each entry's last number is the code that CalcPsrFnc switches on, for example 0 for Abs and 17
// for IfThenElse.
const std::array<TRecPsrFnc, PsrFncCount> PsrFncTable = {{
    {"Abs", 1, 0},
    {"And", 2, 1},
    {"ArcCos", 1, 2},
    {"ArcSin", 1, 3},
    {"ArcTan", 1, 4},
    {"Ceil", 1, 5},
    {"Cos", 1, 6},
    {"Div", 2, 7},
    {"Exp", 1, 8},
    {"Floor", 1, 9},
    {"Frac", 1, 10},
    {"Gleich", 2, 11},
    {"GonToGrad", 1, 12},
    {"Grad", 1, 13},
    {"GradToGon", 1, 14},
    {"GroesserAls", 2, 15},
    {"GroesserGleich", 2, 16},
    {"IfThenElse", 3, 17},
    {"int", 1, 18},
    {"KleinerAls", 2, 19},
    {"KleinerGleich", 2, 20},
    {"Ln", 1, 21},
    {"Log2", 1, 22},
    {"Log10", 1, 23},
    {"LogN", 2, 24},
    {"MinInt", 2, 25},
    {"MaxInt", 2, 26},
    {"MinReal", 2, 27},
    {"MaxReal", 2, 28},
    {"Modulo", 2, 29},
    {"NormAngle", 1, 30},
    {"Not", 1, 31},
    {"Or", 2, 32},
    {"Power", 2, 33},
    {"rad", 1, 34},
    {"random", 1, 35},
    {"Round", 1, 36},
    {"Sign", 1, 37},
    {"sin", 1, 38},
    {"sqr", 1, 39},
    {"Sqrt", 1, 40},
    {"Ungleich", 2, 41},
    {"Xor", 2, 42},
}};

// One text per entry of PsrFncTable, in the same order.
const std::array<std::string_view, PsrFncCount> PsrFncDescriptions = {
    "<absoluter Wert> .... Abs(x : double) : double",
    "<Und> .... And(a : integer[0;1]; b : integer[0;1]) : integer[0;1]",
    "<arc cos> .... ArcCos(x : double) : double",
    "<arc sin> .... ArcSin(x : double) : double",
    "<arc tan> .... ArcTan(x : double) : double",
    "<Wert aufrunden> .... Ceil(x : double) : double",
    "<cos> .... Cos(x : double) : double",
    "<div> .... Div(x : integer; y : integer) : integer",
    "<Potenz von e> .... Exp(x : double) : double",
    "<Wert abrunden> .... Floor(x : double) : double",
    "<Nachkomma-Anteil> .... Frac(x : double) : double",
    "<Gleichheit> .... Gleich(x : double; y : double) : integer[0;1]",
    "<Gon zu Grad> .... GonToGrad(x : double) : double",
    "<rad zu Grad> .... Grad(x : double) : double",
    "<Grad zu Gon> .... GradToGon(x : double) : double",
    "<Größer als> .... Groesser(x : double; y : double) : integer[0;1]",
    "<Größer gleich> .... GroesserGleich(x : double; y : double) : integer[0;1]",
    "<Entscheidung> .... IfThenElse(b : integer[0;1]; x : double; y : double) : double",
    "<ganzzahliger Anteil> .... Int(x : double) : double",
    "<Kleiner als> .... Kleiner(x : double; y : double) : integer[0;1]",
    "<Kleiner gleich> .... KleinerGleich(x : double; y : double) : integer[0;1]",
    "<natürlicher Logarithmus> .... Ln(x : double) : double",
    "<Logarithmus zur Basis 2> .... Log2(x : double) : double",
    "<Logarithmus zur Basis 10> .... Log10(x : double) : double",
    "<Logarithmus> .... LogN(x : double; y : double) : double",
    "<Min ganzzahlig> .... MinInt(a : integer; b : integer) : integer",
    "<Max ganzzahlig> .... MaxInt(a : integer; b : integer) : integer",
    "<Min ratioanl> .... MinReal(a : double; b : double) : double",
    "<Max rational> .... MaxReal(a : double; b : double) : double",
    "<Modulo> .... mod(x : integer; y : integer) : integer",
    "<Winkel normieren> .... NormAngle(x : double) : double",
    "<Negierung> .... Not(b : integer[0;1]) : integer[0;1]",
    "<Oder> .... Or(a : integer[0;1]; b : integer[0;1]) : integer[0;1]",
    "<Potenz> .... Power(x : double; y : double) : double",
    "<Radiant> .... Rad(x : double) : double",
    "<Random> .... Random(x : integer) : integer",
    "<Runden> .... Round(x : double) : double",
    "<Vorzeichen> .... Sign(x : double) : double",
    "<sin> .... Sin(x : double) : double",
    "<Quadrat> .... Sqr(x : double) : double",
    "<Quadratwurzel> .... Sqrt(x : double) : double",
    "<Ungleichheit> .... Ungleich(x : double; y : double) : integer[0;1]",
    "<Exklusiv-Oder> .... Xor(a : integer[0;1]; b : integer[0;1]) : integer[0;1]",
};

const std::array<std::string_view, PsrFncCount> PsrFncInserts = {
    "Abs()",
    "And()",
    "ArcCos()",
    "ArcSin()",
    "ArcTan()",
    "Ceil()",
    "Cos()",
    "Div()",
    "Exp()",
    "Floor()",
    "Frac()",
    "Gleich()",
    "GonToGrad()",
    "Grad()",
    "GradToGon()",
    "GroesserAls()",
    "GroesserGleich()",
    "IfThenElse()",
    "Int()",
    "KleinerAls()",
    "KleinerGleich()",
    "Ln()",
    "Log2()",
    "Log10()",
    "LogN()",
    "MinInt()",
    "MaxInt()",
    "MinReal()",
    "MaxReal()",
    "Modulo()",
    "NormAngle()",
    "Not()",
    "Or()",
    "Power()",
    "Rad()",
    "Random()",
    "Round()",
    "Sign()",
    "Sin()",
    "Sqr()",
    "Sqrt()",
    "Ungleich()",
    "Xor()",
};

const std::array<std::string_view, 3> PsrFncNames = {"PI", "TRUE", "FALSE"};

// Upper-case names that reuse the table's codes, for example SQR with 39 (x * x) and LOGN with 24.
// TFncParser adds them to each new function list.
const std::array<TRecPsrFnc, 9> PsrDefaultFncs = {{
    {"SQR", 1, 39},
    {"SQRT", 1, 40},
    {"SQRN", 2, 33},
    {"ABS", 1, 0},
    {"LN", 1, 21},
    {"EXP", 1, 8},
    {"LOG10", 1, 23},
    {"LOG2", 1, 22},
    {"LOGN", 2, 24},
}};

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Truncation toward zero into the 64-bit range; false outside it (and for NaN).
bool TruncInt(long double Value, int64_t& Out) {
  // NaN fails both comparisons and is refused, and so is 1e19; -9.5 gives -9.
  const long double t = std::trunc(Value);
  // 2^63 is exact in long double; the range is [-2^63, 2^63)
  if (!(t >= -9223372036854775808.0L && t < 9223372036854775808.0L)) return false;
  Out = static_cast<int64_t>(t);
  return true;
}

long double Flag(bool B) {
  return B ? 1.0L : 0.0L;
}

bool Equal(long double A, long double B) {
  // Both values are narrowed to double and compared through FloatEquals, so every equality test
  // here shares that one rule.
  return FloatEquals(static_cast<double>(A), static_cast<double>(B));
}

// Random numbers per thread: a parser is used by one thread at a time, and threads do not share
// a generator.
std::mt19937_64& RandomEngine() {
  // The engine is seeded once per thread from std::random_device, so separate runs give different
  // sequences.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

// The codes that read their arguments as integers.
long double CalcIntFnc(uint16_t Code, const long double* Args, TPsrFncFault& Fault) {
  int64_t a = 0;
  int64_t b = 0;
  // These two read only their first argument, so a second argument is never checked for range.
  const bool unary = Code == 31 || Code == 35;  // Not, random
  if (!TruncInt(Args[0], a) || (!unary && !TruncInt(Args[1], b))) {
    Fault = pfIntRange;
    return 0;
  }
  switch (Code) {
    case 1:  // And
      // Any value other than 1 is false here: And(2;1) gives 0.
      return Flag(a == 1 && b == 1);
    case 7:  // Div
      if (b == 0) {
        Fault = pfDivByZero;
        return 0;
      }
      if (a == std::numeric_limits<int64_t>::min() && b == -1) {
        Fault = pfIntRange;  // the quotient 2^63 does not fit
        return 0;
      }
      // Division truncates toward zero: Div(-7;2) gives -3. Div(7.9;2) first truncates 7.9 to 7
      // and gives 3.
      return static_cast<long double>(a / b);
    case 25:  // MinInt
      return static_cast<long double>(std::min(a, b));
    case 26:  // MaxInt
      return static_cast<long double>(std::max(a, b));
    case 29:  // Modulo
      if (b == 0) {
        Fault = pfDivByZero;
        return 0;
      }
      // Anything modulo -1 is 0, and computing it would overflow for the smallest int64 value.
      // Otherwise the remainder takes a's sign: Modulo(-7;2) gives -1.
      return b == -1 ? 0.0L : static_cast<long double>(a % b);
    case 31:  // Not
      return Flag(a != 1);
    case 32:  // Or
      return Flag(a == 1 || b == 1);
    case 35:  // random: 0 to a - 1; a range of no numbers (a below 1) answers with its start, 0
      if (a <= 0) return 0;
      // random(6) gives 0 to 5; random(0.9) truncates to 0 and gives 0.
      return static_cast<long double>(
          std::uniform_int_distribution<int64_t>(0, a - 1)(RandomEngine()));
    case 42:  // Xor
      // True when exactly one argument is 1: Xor(1;2) gives 1 and Xor(1;1) gives 0.
      return Flag((a == 1 || b == 1) && a != b);
    default:
      return 0;
  }
}

long double CalcRealFnc(uint16_t Code, const long double* Args, TPsrFncFault& Fault) {
  const long double x = Args[0];
  const long double y = Args[1];
  switch (Code) {
    case 0:
      return std::fabs(x);
    case 2:
      return std::acos(x);
    case 3:
      return std::asin(x);
    case 4:
      return std::atan(x);
    case 5:
      return std::ceil(x);
    case 6:
      return std::cos(x);
    case 8:
      return std::exp(x);
    case 9:
      return std::floor(x);
    case 10:
      // The fractional part keeps the sign: Frac(-2.5) gives -0.5.
      return x - std::trunc(x);
    case 11:
      return Flag(Equal(x, y));
    case 12:
      return x * 0.9L;  // 400 gon make 360 degrees
    case 13:
      // Radians to degrees: pi gives 180.
      return x * 180.0L / kPi;
    case 14:
      return x / 0.9L;
    case 15:
      return Flag(x > y);
    case 16:
      // The "or equal" cases also accept values that Equal treats as the same, not only exactly
      // equal ones.
      return Flag(x > y || Equal(x, y));
    case 19:
      return Flag(x < y);
    case 20:
      return Flag(x < y || Equal(x, y));
    case 21:
      return std::log(x);
    case 22:
      return std::log2(x);
    case 23:
      return std::log10(x);
    case 24:
      // The logarithm of y to base x: LogN(2;8) gives 3.
      return std::log(y) / std::log(x);
    case 27:
      return std::min(x, y);
    case 28:
      return std::max(x, y);
    case 30: {  // degrees into [0, 360)
      long double a = std::fmod(x, 360.0L);
      // fmod keeps x's sign, so -30 becomes 330. A tiny negative x can round up to exactly 360
      // here, which the next line maps to 0.
      if (a < 0) a += 360.0L;
      return a >= 360.0L ? 0.0L : a;
    }
    case 33:  // the y-th root
      if (y == 0) {
        Fault = pfDivByZero;
        return 0;
      }
      return std::pow(x, 1.0L / y);
    case 34:
      return x * kPi / 180.0L;
    case 36:
      return std::nearbyint(x);  // ties to even in the default rounding mode
    case 37:
      // Gives -1, 0 or 1 by the sign; NaN gives 0, since both comparisons fail.
      return Flag(x > 0) - Flag(x < 0);
    case 38:
      return std::sin(x);
    case 39:
      return x * x;
    case 40:
      return std::sqrt(x);
    case 41:
      return Flag(!Equal(x, y));
    default:
      return 0;
  }
}

}  // namespace

long double CalcPsrFnc(uint16_t Code, const long double* Args, TPsrFncFault& Fault) {
  // Reset first, so any fault reported comes from this call only.
  Fault = pfNone;
  long double result = 0;
  switch (Code) {
    case 1:
    case 7:
    case 25:
    case 26:
    case 29:
    case 31:
    case 32:
    case 35:
    case 42:
      // A fault from these integer codes returns before the finiteness check below.
      result = CalcIntFnc(Code, Args, Fault);
      break;
    case 17: {  // IfThenElse
      int64_t b = 0;
      if (!TruncInt(Args[0], b)) {
        Fault = pfIntRange;
        return 0;
      }
      // Only exactly 1 after truncation picks the second argument: 1.9 picks it, while 0.7 and 2
      // pick the third.
      result = b == 1 ? Args[1] : Args[2];
      break;
    }
    case 18:  // int
      // Truncates toward zero without the 64-bit check: int(-2.7) gives -2, and values beyond 64
      // bits pass unchanged.
      result = std::trunc(Args[0]);
      break;
    default:
      // Codes that neither this switch nor CalcRealFnc lists give 0 without a fault.
      result = CalcRealFnc(Code, Args, Fault);
  }
  if (Fault != pfNone) return 0;
  // Overflow, NaN and infinities become pfNotFinite; Ln(0) and Sqrt(-1) both end here.
  if (!std::isfinite(result)) {
    Fault = pfNotFinite;
    return 0;
  }
  return result;
}
