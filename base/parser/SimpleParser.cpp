/*
 * Evaluates one statement by recursive descent over a 1-based read position. ReadNextToken cuts
 * the trimmed source into operator and number tokens. EvalExpression, EvalTerm, EvalPower,
 * EvalUnary, EvalPrimary and EvalOperand call one another from lowest to highest precedence, each
 * leaving the next token in FToken. Execute rewinds the source and reads the first token before
 * evaluating. Every operation's result passes through Checked, and every failure goes through
 * Error, which throws TParserError with its text and the token's position. Two guards bound a run:
 * one checks depth against ParserMaxNesting, the other counts evaluations a running parent's
 * children start against ParserMaxCalls.
 */
#include "base/parser/SimpleParser.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/FormatSettings.h"
#include "base/core/TBConvert.h"
#include "base/parser/ParserInternal.h"

using parser_detail::Trim;

namespace {

// A program-wide separator as the byte it matches; -1 for one outside ASCII (it matches none).
int SeparatorByte(char16_t Separator) {
  // A separator outside ASCII gives -1, which no byte read as unsigned char can equal, so
  // ReadNumber then matches no such separator.
  return Separator < 0x80 ? static_cast<int>(Separator) : -1;
}

bool IsSeparator(char C, int Separator) {
  return static_cast<unsigned char>(C) == Separator;
}

bool IsDigitChar(char C) {
  return C >= '0' && C <= '9';
}

// The decimal exponent of the leading digit of a number in the strict form [+|-] digits
// [Decimal digits] [(e|E) [+|-] digits]; 0 for the number 0. Sums saturate far beyond any double.
int64_t LeadingExponent(std::string_view S, char Decimal) {
  constexpr int64_t kFar = int64_t{1} << 40;
  size_t i = S.empty() || (S[0] != '+' && S[0] != '-') ? 0 : 1;
  // lead is the power of ten of the first nonzero digit. In "00123.4e5" the 1 gives 0, the two
  // later integer digits raise it to 2, and the exponent adds 5, giving 7, as for 1.234e7.
  int64_t lead = 0;
  bool found = false;
  for (; i < S.size() && IsDigitChar(S[i]); ++i) {
    if (found) {
      lead = std::min(lead + 1, kFar);
    } else if (S[i] != '0') {
      found = true;
    }
  }
  if (i < S.size() && S[i] == Decimal) {
    // In the fraction each digit lowers place by one, and a first nonzero digit there fixes lead:
    // "0.005" gives -3.
    int64_t place = 0;
    for (++i; i < S.size() && IsDigitChar(S[i]); ++i) {
      place = std::max(place - 1, -kFar);
      if (!found && S[i] != '0') {
        found = true;
        lead = place;
      }
    }
  }
  // Only zeros were found: the number 0, whose exponent does not matter.
  if (!found) return 0;
  int64_t exponent = 0;
  if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    const bool negative = i < S.size() && S[i] == '-';
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
    for (; i < S.size() && IsDigitChar(S[i]); ++i)
      exponent = std::min(exponent * 10 + (S[i] - '0'), kFar);
    if (negative) exponent = -exponent;
  }
  return lead + exponent;
}

// Whether a text ParseFloatRobust refused is a number it refused for its size alone, and that
// size is past the largest double rather than below the smallest. Its tries are followed: the
// user's separators, then the other of "," and "."; a try fits when the text with every digit
// made "0" (a number in range) converts.
bool PastDoubleRange(std::string_view Text) {
  const TFormatSettings fs = UserFormatSettings();
  struct TTry {
    char Decimal, Thousands;
  };
  TTry tries[2] = {{fs.DecimalSeparator, fs.ThousandSeparator}, {}};
  int count = 1;
  if (fs.DecimalSeparator == ',') tries[count++] = {'.', ','};
  if (fs.DecimalSeparator == '.') tries[count++] = {',', '.'};
  // The first try whose shape converts decides; a text that no try fits is no oversized number.
  for (int k = 0; k < count; ++k) {
    std::string plain(Text);
    // thousands separators count only when the first comes before the decimal separator
    const size_t t = plain.find(tries[k].Thousands);
    const size_t d = plain.find(tries[k].Decimal);
    if (t != std::string::npos && d != std::string::npos && t < d)
      plain.erase(std::remove(plain.begin(), plain.end(), tries[k].Thousands), plain.end());
    // Making every digit 0 keeps the shape but gives the value 0, so a conversion that still fails
    // fails for the form, not the size.
    std::string zeros = plain;
    std::replace_if(zeros.begin(), zeros.end(), IsDigitChar, '0');
    double ignored = 0;
    if (!TextToFloatStrict(zeros, tries[k].Decimal, ignored)) continue;
    // refused only for its size: 10^308 and more, or below 10^-323
    return LeadingExponent(plain, tries[k].Decimal) > 0;
  }
  // No try accepted the shape: the text is no number, and NumberOf reads it as 0 without TooLarge.
  return false;
}

}  // namespace

namespace parser_detail {

const char* SimpleErrorText(int Code) {
  switch (Code) {
    case peSyntax:
      return "Syntaxfehler";
    case peBracket:
      return "Klammerfehler";
    case peNoExpression:
      return "Kein Ausdruck vorhanden";
    case peDivByZero:
      return "Division durch 0";
    case peComplex:
      return "Funktion ist Complex";
    case peNotFinite:
      return "Ergebnis ist keine endliche Zahl";
    case peIntRange:
      return "Wert außerhalb des ganzzahligen Bereichs";
    case peNesting:
      return "Verschachtelung zu tief";
    case peTooManyCalls:
      return "Zu viele Funktionsaufrufe";
    default:
      return "Unbekannter Fehler";
  }
}

long double NumberOf(const std::string& Text, bool& TooLarge) {
  TooLarge = false;
  double value = 0;
  // A text the conversion accepts is returned as its double; only a refused one is examined for
  // size.
  if (ParseFloatRobust(Text.c_str(), value)) return value;
  // what the conversion read: the C string (up to a NUL byte), trimmed
  TooLarge = PastDoubleRange(Trim(std::string_view(Text.c_str())));
  return 0;
}

}  // namespace parser_detail

using parser_detail::SimpleErrorText;

// FNestBase starts a child one past the nesting its parent uses when the child is made.
TSimpleParser::TSimpleParser(TSimpleParser* Parser)
    : FParent(Parser), FNestBase(Parser ? Parser->NestingUsed() + 1 : 0) {}

TSimpleParser::~TSimpleParser() = default;

TSimpleParser::TNestGuard::TNestGuard(TSimpleParser& Parser) : FParser(Parser) {
  // The limit is tested on the raised count, so a count of ParserMaxNesting still passes and one
  // more fails.
  ++FParser.FNestDepth;
  if (FParser.NestingUsed() > ParserMaxNesting) {
    --FParser.FNestDepth;  // the destructor of a guard whose constructor throws does not run
    FParser.Error(peNesting);
  }
}

TSimpleParser::TRunGuard::TRunGuard(TSimpleParser& Parser) : FParser(Parser) {
  // Three cases: a re-entered run keeps its counter; a parser started while its parent runs shares
  // the parent's counter, adds one call and fails through the parent past ParserMaxCalls; a
  // top-level run starts its own counter at 0.
  if (FParser.FRunning > 0) {
    // an evaluation started again from inside itself keeps its count
  } else if (FParser.FParent && FParser.FParent->FRunning > 0) {
    FParser.FCalls = FParser.FParent->FCalls;
    if (++*FParser.FCalls > ParserMaxCalls) FParser.FParent->Error(peTooManyCalls);
  } else {
    FParser.FOwnCalls = 0;
    FParser.FCalls = &FParser.FOwnCalls;
  }
  // FRunning marks the run, both for re-entry and for child parsers that start during it.
  ++FParser.FRunning;
}

void TSimpleParser::SetSource(const std::string& Value) {
  FValidResult = false;
  FResult = 0;
  // Codes 0 to 32 are cut from both ends, so the positions in error texts count from the first
  // non-blank character.
  FSource = Trim(Value);
  Flen = static_cast<int32_t>(FSource.size());
  FReadPos = FSource.empty() ? -1 : 1;
}

long double TSimpleParser::Execute() {
  FResult = 0;
  // An empty source fails before the run guard is made, so it counts no call.
  if (FSource.empty()) Error(peNoExpression);
  FValidResult = false;
  const TRunGuard run(*this);
  // Setting the source again rewinds the read position to 1, so a repeated Execute evaluates the
  // same text anew.
  SetSource(std::string(FSource));
  ReadNextToken();
  const long double result = EvalStatement();
  // FAfterCalc runs only after a successful evaluation; a thrown error skips it.
  if (FAfterCalc) FAfterCalc(this);
  return result;
}

long double TSimpleParser::Execute(const std::string& Value) {
  SetSource(Value);
  return Execute();
}

std::string TSimpleParser::ResultStr() const {
  if (!FValidResult) return {};
  // The long double result is shown as a double, with the user's decimal separator.
  return FloatToTextGeneral(static_cast<double>(FResult), UserFormatSettings().DecimalSeparator);
}

void TSimpleParser::ClrResults() {
  // An empty source invalidates the result; FAfterCalc is told as after a calculation.
  SetSource({});
  if (FAfterCalc) FAfterCalc(this);
}

void TSimpleParser::Clear() {
  ClrResults();
}

void TSimpleParser::DoError(int Code) {
  RaiseError(SimpleErrorText(Code));
}

void TSimpleParser::Error(int Code) {
  // DoError(Code) lets the object supply the text; the qualified call and the last throw make
  // Error leave only by an exception.
  DoError(Code);
  // a class that found no text for the code still fails
  TSimpleParser::DoError(-1);
  throw TParserError(SimpleErrorText(-1));
}

void TSimpleParser::RaiseError(const std::string& Message) {
  // A blank message raises nothing and returns, leaving the result as it was.
  if (Trim(Message).empty()) return;
  FValidResult = false;
  const int32_t position = FReadPos - static_cast<int32_t>(FToken.size());
  throw TParserError(Message + "\r\nPosition: " + std::to_string(position));
}

bool TSimpleParser::IsBlank(char C) {
  // NUL, tab, LF, CR, space and DEL are skipped between tokens; other control codes stop
  // SkipBlanks.
  return C == 0 || C == 9 || C == 10 || C == 13 || C == 32 || C == 127;
}

bool TSimpleParser::IsDelimChar(char C) const {
  // Single-character operator and bracket tokens; a digit or the decimal separator starts a number
  // instead.
  switch (C) {
    case '%':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '^':
      return true;
    default:
      return false;
  }
}

char TSimpleParser::CurChar() const {
  // FReadPos counts from 1; outside 1..Flen the character is NUL.
  return FReadPos >= 1 && FReadPos <= Flen ? FSource[static_cast<size_t>(FReadPos - 1)] : '\0';
}

void TSimpleParser::SkipBlanks() {
  while (FReadPos >= 1 && FReadPos <= Flen && IsBlank(CurChar()))
    ++FReadPos;
}

long double TSimpleParser::Checked(long double V) {
  // Infinity and NaN both fail here, so an overflow is reported at the operation that made it.
  if (!std::isfinite(V)) Error(peNotFinite);
  return V;
}

long double TSimpleParser::NumberValue(const std::string& Text) {
  bool tooLarge = false;
  const long double value = parser_detail::NumberOf(Text, tooLarge);
  // A number past the largest double fails as a non-finite result would; a text that is no number
  // reads as 0.
  if (tooLarge) Error(peNotFinite);
  return value;
}

std::string TSimpleParser::ValueText(long double V) {
  // lists hold doubles as text: a value beyond them could not be read back
  if (!(std::fabs(V) <= DBL_MAX)) Error(peNotFinite);
  std::string text =
      FloatToTextGeneral(static_cast<double>(V), UserFormatSettings().DecimalSeparator);
  // nor could the largest ones, whose 15 digits round up past DBL_MAX
  if (std::fabs(V) > DBL_MAX / 2) NumberValue(text);
  return text;
}

void TSimpleParser::ReadNextToken() {
  FToken.clear();
  FTokTyp = tTNone;
  SkipBlanks();
  if (FReadPos < 1 || FReadPos > Flen) {
    FToken.assign(1, '\0');  // matches no operator
    return;
  }
  const char c = CurChar();
  if (IsDelimChar(c)) {
    FToken.assign(1, c);
    FTokTyp = tTDelim;
    ++FReadPos;
  } else if (IsDigit(c) || IsSeparator(c, SeparatorByte(GetDecimalSeparator()))) {
    ReadNumber();
  }
}

void TSimpleParser::ReadNumber() {
  const int dec = SeparatorByte(GetDecimalSeparator());
  const int thousands = SeparatorByte(GetThousandSeparator());
  FTokTyp = tTNumber;
  // States: 0 start, 1 integer digits, 2 after a thousands separator or a leading decimal
  // separator, 3 fraction, 4 after E, 5 exponent. A next of -1 ends the number before the
  // character, and -2 is a syntax error. With "," as decimal and "." as thousands separator,
  // "1.234,5e-3" runs through 1,2,2,2,2,3,3,4,5,5.
  int state = 0;
  while (FReadPos <= Flen) {
    const char c = CurChar();
    const bool digit = IsDigit(c);
    const bool exponent = c == 'E' || c == 'e';
    int next = -1;
    switch (state) {
      case 0:
        next = digit ? 1 : IsSeparator(c, dec) ? 2 : -2;
        break;
      case 1:
        next = digit                       ? 1
               : IsSeparator(c, thousands) ? 2
               : IsSeparator(c, dec)       ? 3
               : exponent                  ? 4
                                           : -1;
        break;
      case 2:
        next = digit ? 2 : IsSeparator(c, dec) ? 3 : exponent ? 4 : -1;
        break;
      case 3:
        next = digit ? 3 : exponent ? 4 : -1;
        break;
      case 4:
        // After E a digit or a sign must follow; any other character is a syntax error.
        next = digit || c == '+' || c == '-' ? 5 : -2;
        break;
      default:
        next = digit ? 5 : -1;
    }
    // The character that ends a number is left for the next token: in "2+3" the "+" stops the
    // number at state 1.
    if (next == -1) return;
    if (next == -2) Error(peSyntax);
    FToken += c;
    ++FReadPos;
    state = next;
  }
}

long double TSimpleParser::EvalStatement() {
  FResult = EvalExpression();
  // Only a finished evaluation makes the result valid; an error thrown earlier leaves it invalid.
  FValidResult = true;
  return FResult;
}

long double TSimpleParser::EvalExpression() {
  long double result = EvalTerm();
  // Evaluated left to right: "10-2-3" gives 5.
  while (FToken[0] == '+' || FToken[0] == '-') {
    const char op = FToken[0];
    ReadNextToken();
    const long double rhs = EvalTerm();
    result = Checked(op == '+' ? result + rhs : result - rhs);
  }
  return result;
}

long double TSimpleParser::EvalTerm() {
  long double result = EvalPower();
  while (FToken[0] == '*' || FToken[0] == '/' || FToken[0] == '%') {
    const char op = FToken[0];
    ReadNextToken();
    const long double rhs = EvalPower();
    if (op == '*') {
      result = Checked(result * rhs);
    } else if (op == '/') {
      // Tested before dividing, so 0/0 reports division by 0 rather than a non-finite result.
      if (rhs == 0) Error(peDivByZero);
      result = Checked(result / rhs);
    } else {
      // a%b is a percent of b: "50%8" gives 8 * 0.5 = 4.
      result = Checked(rhs * (result / 100));
    }
  }
  return result;
}

long double TSimpleParser::EvalPower() {
  // Brackets and chained powers all pass through here, so the guard bounds the recursion depth.
  TNestGuard guard(*this);
  const long double base = EvalUnary();
  if (FToken[0] != '^') return base;
  ReadNextToken();
  // Recursing for the exponent makes ^ right-associative: 2^3^2 is 2^9 = 512.
  const long double exponent = EvalPower();
  // A base of 0 or below needs a whole exponent: (-8)^2 passes, while (-8)^(1/3) and 0^0.5 fail as
  // complex.
  if (!(base > 0 || exponent == std::trunc(exponent))) Error(peComplex);
  return Checked(std::pow(base, exponent));
}

long double TSimpleParser::EvalUnary() {
  // The sign applies to the primary before any power, so -2^2 is (-2)^2 = 4. A second sign, as in
  // "--2", reaches EvalOperand as an operator and is a syntax error.
  if (FTokTyp == tTDelim && (FToken[0] == '+' || FToken[0] == '-')) {
    const bool negative = FToken[0] == '-';
    ReadNextToken();
    const long double value = EvalPrimary();
    return negative ? -value : value;
  }
  return EvalPrimary();
}

long double TSimpleParser::EvalPrimary() {
  if (FToken[0] != '(') return EvalOperand();
  ReadNextToken();
  const long double value = EvalExpression();
  // A missing closing bracket, including the end of the source, is a bracket error.
  if (FToken[0] != ')') Error(peBracket);
  ReadNextToken();
  return value;
}

long double TSimpleParser::EvalOperand() {
  // Only a number token is an operand here.
  if (FTokTyp != tTNumber) Error(peSyntax);
  const long double value = NumberValue(FToken);
  ReadNextToken();
  return value;
}
