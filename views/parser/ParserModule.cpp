/*
 * Evaluates arithmetic text through a chain of derived parsers: TSimpleParser reads numbers, + - *
 * / % ^ and parentheses by recursive descent, TConstParser adds $ constants, TVarParser adds
 * variables and assignment with =, TFncParser adds built-in functions, and TUsrFncParser adds @
 * user functions defined in the text. Each layer overrides token reading, operand evaluation and
 * error texts, and falls back to its base for the rest. Names live in sorted Name=Value lists that
 * compare without case and fire OnChange when they change. Evaluation looks constants, variables
 * and user functions up along the Parent chain. Lists save as tagged, length-prefixed blocks.
 */
#include "views/parser/ParserModule.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>

#include "base/core/FormatSettings.h"
#include "base/core/TBConvert.h"
#include "base/core/TBStrings.h"
#include "views/parser/ParserFnc_GLOB.h"

// Null until InitUkParserGlobal, and null again after DoneUkParserGlobal deletes it.
TukParser* UkParserGlobal = nullptr;

namespace {

// Block tags in a saved stream, one per list; the SaveToStream chain writes them in this order,
// and LoadBlock finds each by its tag wherever it lies.
constexpr uint16_t kTagConsts = 1;
constexpr uint16_t kTagVars = 2;
constexpr uint16_t kTagFncs = 3;
constexpr uint16_t kTagUsrs = 4;

// Delphi's Trim: everything up to the blank (codes 0 to 32) off both ends.
std::string Trim(std::string_view S) {
  // Works on bytes, and UTF-8 bytes of non-ASCII characters are all above 127, so such characters
  // are never cut.
  size_t b = 0;
  size_t e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ')
    --e;
  return std::string(S.substr(b, e - b));
}

unsigned char FoldUpper(char C) {
  // Folds only ASCII a to z; every other byte, UTF-8 ones included, compares as it is.
  const auto u = static_cast<unsigned char>(C);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

int CompareFold(std::string_view A, std::string_view B) {
  // Compares byte by byte after folding, and where one text is a prefix of the other the shorter
  // sorts first: "ab" sorts before "ABC", and "aB" equals "Ab".
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = FoldUpper(A[i]);
    const unsigned char b = FoldUpper(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

// A program-wide separator as the byte it matches; -1 for one outside ASCII (it matches none).
int SeparatorByte(char16_t Separator) {
  return Separator < 0x80 ? static_cast<int>(Separator) : -1;
}

bool IsSeparator(char C, int Separator) {
  // Separator is a byte from 0 to 127 or -1, and a char cast to unsigned char is never negative,
  // so -1 matches nothing.
  return static_cast<unsigned char>(C) == Separator;
}

// The first ";" outside parentheses, or npos.
size_t TopLevelSemicolon(std::string_view S) {
  // Parentheses only move the depth; balance is not checked. For "f(1;2);3" the result is 6, the
  // second ";".
  int depth = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '(') {
      ++depth;
    } else if (S[i] == ')') {
      --depth;
    } else if (S[i] == ';' && depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::vector<std::string> SplitTrimmed(std::string_view S, char Sep) {
  // n separators give n+1 trimmed parts, and an empty text gives one empty part: "a ; b;" gives
  // "a", "b" and "".
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = S.find(Sep, start);
    parts.push_back(Trim(S.substr(start, at == std::string_view::npos ? S.npos : at - start)));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Parameters of a user function: none in an empty text, else one more than it has ";".
int CountParams(std::string_view S) {
  // Counts every ";" at any depth, so for a text that is not empty it matches the number of parts
  // SplitTrimmed returns: "x;y" gives 2.
  return S.empty() ? 0 : static_cast<int>(std::count(S.begin(), S.end(), ';')) + 1;
}

// A decimal integer of the whole (trimmed) text, else 0.
int32_t DecimalOrZero(std::string_view S) {
  // A sign alone or any other character gives 0, and so does a magnitude above INT32_MAX: "+12"
  // gives 12, while "1x" and "3000000000" give 0. The 64-bit accumulator cannot overflow, because
  // the loop leaves as soon as it passes INT32_MAX.
  const std::string t = Trim(S);
  if (t.empty()) return 0;
  size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
  if (i == t.size()) return 0;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    v = v * 10 + (t[i] - '0');
    if (v > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(t[0] == '-' ? -v : v);
}

const char* SimpleErrorText(int Code) {
  // Any code not listed, -1 among them, gets the unknown-error text, which Error relies on to
  // throw something for every code.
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

// The built-in computation of a definition; Fault is the parser error code or 0.
long double EvalBuiltin(const std::string& Def, const std::string& Args, TPsrFncFault& Fault) {
  // The arguments are numbers split at every ";" in order. Only the first ParCnt are read, clamped
  // to 0..PsrFncMaxArgs, and missing ones stay 0. For the definition "1;7" with arguments "2;3;4",
  // only 2 is read and passed with code 7. A code outside 16 bits goes to CalcPsrFnc as 0xFFFF.
  const TPsrFncDef def = ParseFncDef(Def);
  long double values[PsrFncMaxArgs] = {};
  const int count = std::clamp(def.ParCnt, 0, PsrFncMaxArgs);
  std::string_view rest = Args;
  for (int i = 0; i < count && !rest.empty(); ++i) {
    const size_t cut = rest.find(';');
    values[i] = ParseFloatValue(Trim(rest.substr(0, cut)).c_str());
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  const auto code = def.FncCode >= 0 && def.FncCode <= 0xFFFF ? static_cast<uint16_t>(def.FncCode)
                                                              : uint16_t{0xFFFF};
  return CalcPsrFnc(code, values, Fault);
}

// The entry Name of the list of the first parser of class TParser along the chain: From, then
// its parents.
template <class TParser>
bool FindInChain(const TSimpleParser* From, TParserNameList TParser::*List, std::string_view Name,
                 std::string& Value) {
  // The first parser of class TParser that holds the name wins, so a sub parser's entry shadows
  // its parent's. Parsers of other classes in the chain are skipped by the dynamic_cast.
  for (const TSimpleParser* p = From; p; p = p->Parent()) {
    const auto* parser = dynamic_cast<const TParser*>(p);
    if (!parser) continue;
    const TParserNameList& list = parser->*List;
    const int i = list.IndexOfName(Name);
    if (i >= 0) {
      Value = list.ValueFromIndex(i);
      return true;
    }
  }
  return false;
}

// A value of a list as a number: 0 when it is missing or no number.
long double NumberOf(const std::string& Text) {
  return ParseFloatValue(Text.c_str());
}

// A built-in function's definition as the function list keeps it: count ";" code.
std::string FncDefText(const TRecPsrFnc& Fnc) {
  // ParCnt 1 and code 7 give "1;7", the text ParseFncDef reads back.
  return std::to_string(Fnc.ParCnt) + ";" + std::to_string(Fnc.FncCode);
}

// The stream emptied, where the device can be emptied.
void TruncateStream(QIODevice& Stream) {
  // A file is cut to zero length and a buffer is emptied; any other device is only rewound. In
  // every case writing starts at position 0.
  if (auto* file = qobject_cast<QFileDevice*>(&Stream)) {
    file->resize(0);
  } else if (auto* buffer = qobject_cast<QBuffer*>(&Stream)) {
    buffer->buffer().clear();
  }
  Stream.seek(0);
}

}  // namespace

// --- TParserNameList ---

std::string TParserNameList::Names(int Index) const {
  // Splits at the first "=" only, so a value may itself contain "="; an entry without "=" has an
  // empty name and an empty value.
  const std::string& s = Strings(Index);
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TParserNameList::ValueFromIndex(int Index) const {
  const std::string& s = Strings(Index);
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TParserNameList::IndexOfName(std::string_view Name) const {
  // A linear scan that compares names without case; entries without "=" never match, and -1 means
  // no entry did.
  for (size_t i = 0; i < FItems.size(); ++i) {
    const std::string& s = FItems[i];
    const size_t eq = s.find('=');
    if (eq != std::string::npos && CompareFold(std::string_view(s).substr(0, eq), Name) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

std::string TParserNameList::Values(std::string_view Name) const {
  // A missing name and an entry with an empty value both give "".
  const int i = IndexOfName(Name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

int TParserNameList::Add(const std::string& S) {
  // Keeps FItems sorted by the whole "Name=Value" text, compared without case: "A=1" sorts before
  // "AB=1" because "=" is below "B". An entry equal to one already there, up to case, is not
  // added; its index is returned and no event fires.
  auto at = std::lower_bound(
      FItems.begin(), FItems.end(), S,
      [](const std::string& A, const std::string& B) { return CompareFold(A, B) < 0; });
  const auto index = static_cast<int>(at - FItems.begin());
  if (at != FItems.end() && CompareFold(*at, S) == 0) return index;
  FItems.insert(at, S);
  Changed();
  return index;
}

void TParserNameList::DeleteName(std::string_view Name) {
  // A name that is not present is ignored, with no event.
  const int i = IndexOfName(Name);
  if (i >= 0) Delete(i);
}

void TParserNameList::Put(std::string_view Name, const std::string& Value) {
  // Removing the old entry first lets the sorted insert place the new one. An existing name fires
  // two events, one per step.
  const std::string entry = std::string(Name) + "=" + Value;
  DeleteName(Name);
  Add(entry);
}

void TParserNameList::Delete(int Index) {
  // Callers here pass an index found by IndexOfName.
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TParserNameList::Clear() {
  // An empty list stays silent, so clearing twice fires one event.
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

std::string TParserNameList::Text() const {
  // Every entry ends with CR LF, the last one too; AppendBlock trims that final pair off.
  std::string text;
  for (const std::string& s : FItems) {
    text += s;
    text += "\r\n";
  }
  return text;
}

void TParserNameList::SetText(std::string_view Value) {
  {
    // one event for the whole text
    FUpdating = true;
    // The guard resets FUpdating even if an Add throws, so the list does not stay silent
    // afterwards. The lines are sorted and duplicates dropped, just as Add does.
    struct TUpdate {
      bool& Flag;
      ~TUpdate() { Flag = false; }
    } update{FUpdating};
    FItems.clear();
    for (const std::string& line : SplitLines(Value))
      Add(line);
  }
  // Outside the block FUpdating is false again, so this single event is delivered.
  Changed();
}

void TParserNameList::Assign(const TParserNameList& Source) {
  // Copying a list into itself is skipped with no event; otherwise one event fires even when the
  // contents are the same.
  if (&Source == this) return;
  FItems = Source.FItems;
  Changed();
}

void TParserNameList::Changed() {
  // Events are held back while SetText fills the list.
  if (OnChange && !FUpdating) OnChange();
}

// --- TSimpleParser ---

TSimpleParser::TSimpleParser(TSimpleParser* Parser)
    : FParent(Parser), FNestBase(Parser ? Parser->NestingUsed() + 1 : 0) {}

TSimpleParser::~TSimpleParser() = default;

TSimpleParser::TNestGuard::TNestGuard(TSimpleParser& Parser) : FParser(Parser) {
  // FNestDepth grows by one per nested level. A sub parser's base starts one above its parent's
  // NestingUsed, so levels across a parent and its sub parsers add up toward ParserMaxNesting.
  ++FParser.FNestDepth;
  if (FParser.NestingUsed() > ParserMaxNesting) {
    --FParser.FNestDepth;  // the destructor of a guard whose constructor throws does not run
    FParser.Error(peNesting);
  }
}

TSimpleParser::TRunGuard::TRunGuard(TSimpleParser& Parser) : FParser(Parser) {
  // Each sub parser started while its parent runs counts one call on the counter the whole tree
  // shares; a fresh top-level run resets its own counter instead. Going past ParserMaxCalls is
  // raised through the parent, so it carries the parent's error texts.
  if (FParser.FRunning > 0) {
    // an evaluation started again from inside itself keeps its count
  } else if (FParser.FParent && FParser.FParent->FRunning > 0) {
    FParser.FCalls = FParser.FParent->FCalls;
    if (++*FParser.FCalls > ParserMaxCalls) FParser.FParent->Error(peTooManyCalls);
  } else {
    FParser.FOwnCalls = 0;
    FParser.FCalls = &FParser.FOwnCalls;
  }
  // The count rises only after the checks, so a guard whose constructor throws leaves FRunning
  // unchanged.
  ++FParser.FRunning;
}

void TSimpleParser::SetSource(const std::string& Value) {
  // Any new source invalidates the result. Read positions are 1-based, and -1 marks an empty
  // source.
  FValidResult = false;
  FResult = 0;
  FSource = Trim(Value);
  Flen = static_cast<int32_t>(FSource.size());
  FReadPos = FSource.empty() ? -1 : 1;
}

long double TSimpleParser::Execute() {
  // An empty source fails before the run guard counts a call.
  FResult = 0;
  if (FSource.empty()) Error(peNoExpression);
  FValidResult = false;
  const TRunGuard run(*this);
  // Setting the source again rewinds the read position to 1 and clears the result, so Execute()
  // can run the same text again. The copy is taken before FSource is reassigned.
  SetSource(std::string(FSource));
  // Reads the first token ahead, because every Eval routine expects the current token to be read
  // already.
  ReadNextToken();
  const long double result = EvalStatement();
  // FAfterCalc runs only after an evaluation succeeds; an error throws past it.
  if (FAfterCalc) FAfterCalc(this);
  return result;
}

long double TSimpleParser::Execute(const std::string& Value) {
  SetSource(Value);
  return Execute();
}

std::string TSimpleParser::ResultStr() const {
  // Empty unless the last evaluation finished. The number is written at double precision with the
  // user's decimal separator.
  if (!FValidResult) return {};
  return FloatToTextGeneral(static_cast<double>(FResult), UserFormatSettings().DecimalSeparator);
}

void TSimpleParser::ClrResults() {
  // Empties the source, so a later Execute() without text fails with peNoExpression, and then
  // tells FAfterCalc.
  SetSource({});
  if (FAfterCalc) FAfterCalc(this);
}

void TSimpleParser::Clear() {
  ClrResults();
}

void TSimpleParser::DoError(int Code) {
  // Derived classes override DoError for their own codes and call this one for the rest.
  RaiseError(SimpleErrorText(Code));
}

void TSimpleParser::Error(int Code) {
  // Error never returns. If the class's DoError finds no text, RaiseError returns on the empty
  // message, and the base unknown-error text is thrown instead.
  DoError(Code);
  // a class that found no text for the code still fails
  TSimpleParser::DoError(-1);
  throw TParserError(SimpleErrorText(-1));
}

void TSimpleParser::RaiseError(const std::string& Message) {
  // A blank message throws nothing; that is how Error learns that a class had no text for the
  // code.
  if (Trim(Message).empty()) return;
  FValidResult = false;
  // FReadPos points just past the current token, so this is the token's 1-based start. In "2*)",
  // reading ")" after "*" leaves FReadPos at 4, which gives position 3.
  const int32_t position = FReadPos - static_cast<int32_t>(FToken.size());
  throw TParserError(Message + "\r\nPosition: " + std::to_string(position));
}

bool TSimpleParser::IsBlank(char C) {
  // Blanks inside the text are NUL, tab, LF, CR, space and DEL, whereas Trim removes every code up
  // to 32 at the ends.
  return C == 0 || C == 9 || C == 10 || C == 13 || C == 32 || C == 127;
}

bool TSimpleParser::IsDelimChar(char C) const {
  // TVarParser adds "="; "$", "@" and letters are read by derived classes, starting from a
  // character this class does not recognise.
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
  // Positions are 1-based; outside 1..Flen this reads '\0', which no token rule accepts.
  return FReadPos >= 1 && FReadPos <= Flen ? FSource[static_cast<size_t>(FReadPos - 1)] : '\0';
}

void TSimpleParser::SkipBlanks() {
  while (FReadPos >= 1 && FReadPos <= Flen && IsBlank(CurChar()))
    ++FReadPos;
}

long double TSimpleParser::Checked(long double V) {
  // Every arithmetic step checks its own result, so an overflow to infinity or a NaN stops with
  // peNotFinite.
  if (!std::isfinite(V)) Error(peNotFinite);
  return V;
}

// The negated test inside also catches NaN. A long double such as 1e400 is finite but beyond
// double, so it fails too.
std::string TSimpleParser::ValueText(long double V) {
  // lists hold doubles as text: a value beyond them could not be read back
  if (!(std::fabs(V) <= DBL_MAX)) Error(peNotFinite);
  return FloatToTextGeneral(static_cast<double>(V), UserFormatSettings().DecimalSeparator);
}

void TSimpleParser::ReadNextToken() {
  // After this call FToken is one of four things: a one-character delimiter, a number, "\0" at the
  // end, or empty with tTNone for a character this class does not know. The derived ReadNextToken
  // overrides pick up that last case.
  FToken.clear();
  FTokTyp = tTNone;
  SkipBlanks();
  if (FReadPos < 1 || FReadPos > Flen) {
    FToken.assign(1, '\0');  // matches no operator
    return;
  }
  // A number may begin with the decimal separator, as in ".5" where "." is that separator.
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
  // The states are 0 start, 1 integer digits, 2 digits after a thousands separator or a leading
  // decimal separator, 3 fraction, 4 just after E, and 5 exponent. -1 ends the token before the
  // current character, and -2 is a syntax error. With "." as decimal and "," as thousands
  // separator, "1,000.5e3+" reads "1,000.5e3" and stops at "+", while "2ex" fails at "x".
  const int dec = SeparatorByte(GetDecimalSeparator());
  const int thousands = SeparatorByte(GetThousandSeparator());
  FTokTyp = tTNumber;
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
        next = digit || c == '+' || c == '-' ? 5 : -2;
        break;
      default:
        next = digit ? 5 : -1;
    }
    if (next == -1) return;
    if (next == -2) Error(peSyntax);
    FToken += c;
    ++FReadPos;
    state = next;
  }
}

long double TSimpleParser::EvalStatement() {
  // At this level a statement is a bare expression; derived classes add assignment and definitions
  // and fall back to this.
  FResult = EvalExpression();
  FValidResult = true;
  return FResult;
}

long double TSimpleParser::EvalExpression() {
  // Left-associative: "8-3-2" gives 3.
  long double result = EvalTerm();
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
      // Checked before dividing, so "1/0" reports peDivByZero rather than peNotFinite.
      if (rhs == 0) Error(peDivByZero);
      result = Checked(result / rhs);
    } else {
      // "a % b" is a percent of b: "50%8" gives 8 * 0.5 = 4.
      result = Checked(rhs * (result / 100));
    }
  }
  return result;
}

long double TSimpleParser::EvalPower() {
  // Every level of the grammar passes through here, parentheses included, so this guard bounds the
  // recursion depth.
  TNestGuard guard(*this);
  const long double base = EvalUnary();
  if (FToken[0] != '^') return base;
  ReadNextToken();
  // Recursing on the right makes ^ right-associative: "2^3^2" is 2^9 = 512.
  const long double exponent = EvalPower();
  // Only a positive base may take a fractional exponent. "-8^0.5" and even "0^0.5" give peComplex,
  // while "-2^3" gives -8.
  if (!(base > 0 || exponent == std::trunc(exponent))) Error(peComplex);
  return Checked(std::pow(base, exponent));
}

long double TSimpleParser::EvalUnary() {
  // The sign binds to the primary before ^ applies, so "-2^2" is (-2)^2 = 4. A second sign, as in
  // "--2", is not a number and fails with peSyntax.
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
  // A missing ")" fails with peBracket, at the token found in its place.
  if (FToken[0] != ')') Error(peBracket);
  ReadNextToken();
  return value;
}

long double TSimpleParser::EvalOperand() {
  // At this level only a number is an operand; derived classes handle their own token types first
  // and end up here.
  if (FTokTyp != tTNumber) Error(peSyntax);
  const long double value = ParseFloatValue(FToken.c_str());
  ReadNextToken();
  return value;
}

// --- TConstParser ---

TConstParser::TConstParser(TSimpleParser* Parser) : TSimpleParser(Parser) {
  // The list event forwards to FonConst, when it is set, with this parser.
  FConstList.OnChange = [this] {
    if (FonConst) FonConst(this);
  };
  // the default constants
  FConstList.Clear();
  // The defaults are written with ValueText, so they carry the user's decimal separator and double
  // precision.
  FConstList.Add("$PI=" + ValueText(std::numbers::pi_v<long double>));
  FConstList.Add("$E=" + ValueText(std::numbers::e_v<long double>));
  FConstList.Add("$NULL=0");
}

TConstParser::~TConstParser() {
  FConstList.OnChange = nullptr;
}

void TConstParser::ClearConsts() {
  FConstList.Clear();
}

void TConstParser::DelConst(const std::string& VName) {
  FConstList.DeleteName(VName);
}

void TConstParser::DoError(int Code) {
  switch (Code) {
    case peConstant:
      // FToken holds the "$" name that was not found.
      RaiseError("Konstante: " + FToken + " nicht vorhanden");
      break;
    case peFileMissing:
      RaiseError("Datei: " + FFileName + " nicht vorhanden");
      break;
    case peFileWrite:
      RaiseError("Datei: " + FFileName + " kann nicht geschrieben werden");
      break;
    default:
      TSimpleParser::DoError(Code);
  }
}

void TConstParser::ReadNextToken() {
  TSimpleParser::ReadNextToken();
  // Only an unrecognised character, which the base leaves as an empty tTNone token, can start a
  // constant.
  if (FTokTyp == tTNone && FToken.empty() && CurChar() == '$') ReadConstToken();
}

void TConstParser::ReadConstToken() {
  FToken = "$";
  ++FReadPos;
  // "$" must be followed by a letter, then any letters, digits or "_": "$X_1" is one token, while
  // "$1" is a syntax error. The "$" stays in FToken to match the names in the list.
  if (!IsLetter(CurChar())) Error(peSyntax);
  while (IsLetter(CurChar()) || IsDigit(CurChar()) || CurChar() == '_') {
    FToken += CurChar();
    ++FReadPos;
  }
  FTokTyp = tTConst;
}

long double TConstParser::EvalOperand() {
  if (FTokTyp != tTConst) return TSimpleParser::EvalOperand();
  long double value = 0;
  // Looked up along the Parent chain without case, so "$pi" reads the default "$PI".
  if (!FindConst(FToken, value)) Error(peConstant);
  ReadNextToken();
  return value;
}

bool TConstParser::FindConst(const std::string& Name, long double& Value) const {
  std::string text;
  if (!FindInChain(this, &TConstParser::FConstList, Name, text)) return false;
  Value = NumberOf(text);
  return true;
}

long double TConstParser::GetConst(const std::string& VName) {
  // Reads this parser's own list only, adding the "$" when it is missing, so "PI" and "$PI" read
  // the same entry. A blank name fails with peEmptyConstName.
  std::string name = Trim(VName);
  if (name.empty()) Error(peEmptyConstName);
  if (name[0] != '$') name.insert(0, 1, '$');
  return NumberOf(FConstList.Values(name));
}

void TConstParser::SetConst(const std::string& Vname, long double Value) {
  // The name is stored as given, with the value through ValueText, replacing any entry of the same
  // name.
  FConstList.Put(Vname, ValueText(Value));
}

void TConstParser::AppendBlock(QIODevice& Stream, uint16_t Tag, const TParserNameList& List) {
  // The head is 6 bytes, little-endian: 2 tag bytes, then the text length in 4. Tag 1 with 10 text
  // bytes gives 01 00 0A 00 00 00. The text is trimmed, so its final CR LF is not stored, and the
  // block is always appended at the end.
  const std::string text = Trim(List.Text());
  const auto n = static_cast<uint32_t>(text.size());
  const char head[6] = {static_cast<char>(Tag & 0xFF),       static_cast<char>(Tag >> 8),
                        static_cast<char>(n & 0xFF),         static_cast<char>((n >> 8) & 0xFF),
                        static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
  Stream.seek(Stream.size());
  Stream.write(head, sizeof head);
  if (n > 0) Stream.write(text.data(), static_cast<qint64>(n));
}

void TConstParser::LoadBlock(QIODevice& Stream, uint16_t Tag, TParserNameList& List) {
  // The list is emptied first, so a stream without the tag, or with a bad block, leaves it empty.
  List.Clear();
  const qint64 size = Stream.size();
  qint64 pos = 0;
  while (pos < size) {
    // every length is checked against the bytes left before anything is read or allocated
    if (size - pos < 6 || !Stream.seek(pos)) return;
    unsigned char head[6];
    if (Stream.read(reinterpret_cast<char*>(head), sizeof head) != 6) return;
    pos += 6;
    // Blocks with other tags are skipped by their length. A matching block with length 0 also ends
    // the search, leaving the list empty.
    const auto tag = static_cast<uint16_t>(head[0] | head[1] << 8);
    const auto length = static_cast<int32_t>(static_cast<uint32_t>(head[2]) | head[3] << 8 |
                                             head[4] << 16 | static_cast<uint32_t>(head[5]) << 24);
    if (tag == Tag) {
      if (length <= 0 || length > size - pos) return;
      const QByteArray text = Stream.read(length);
      // SetText fills the list with one event; a short read leaves it empty.
      if (text.size() == length) List.SetText(std::string_view(text.constData(), text.size()));
      return;
    }
    if (length < 0) return;
    pos += length;
  }
}

void TConstParser::SaveToStream(QIODevice& Stream) {
  // Derived SaveToStream calls reach here first, so the stream is emptied once. The lists then
  // follow as constants, variables, functions and user functions.
  TruncateStream(Stream);
  AppendBlock(Stream, kTagConsts, FConstList);
}

void TConstParser::LoadFromStream(QIODevice& Stream) {
  LoadBlock(Stream, kTagConsts, FConstList);
}

void TConstParser::SaveToFile(const std::string& FileName) {
  // Set first so the error text names the file.
  FFileName = FileName;
  QBuffer buffer;
  // The whole stream is built in memory and then written through QSaveFile, which replaces the
  // file only on commit. Failing to open, to write every byte or to commit gives peFileWrite.
  buffer.open(QIODevice::ReadWrite);
  SaveToStream(buffer);
  QSaveFile file(QString::fromUtf8(FileName));
  if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() ||
      !file.commit())
    Error(peFileWrite);
}

void TConstParser::LoadFrimFile(const std::string& FileName) {
  // A missing or unreadable file gives peFileMissing; blocks absent from the file leave their
  // lists empty.
  FFileName = FileName;
  QFile file(QString::fromUtf8(FileName));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) Error(peFileMissing);
  LoadFromStream(file);
}

// --- TVarParser ---

TVarParser::TVarParser(TSimpleParser* Parser) : TConstParser(Parser) {
  // The list event forwards to FonVar with this parser.
  FVarList.OnChange = [this] {
    if (FonVar) FonVar(this);
  };
}

TVarParser::~TVarParser() {
  FVarList.OnChange = nullptr;
}

void TVarParser::Clear() {
  // The base clears the result and the source, then the variables are cleared; constants stay.
  TConstParser::Clear();
  FVarList.Clear();
}

void TVarParser::ClearVars() {
  FVarList.Clear();
}

void TVarParser::DelVar(const std::string& VName) {
  FVarList.DeleteName(VName);
}

void TVarParser::DoError(int Code) {
  if (Code == peVariable) {
    RaiseError("Variable (in?): " + FToken + " nicht vorhanden");
  } else {
    TConstParser::DoError(Code);
  }
}

bool TVarParser::IsDelimChar(char C) const {
  // "=" becomes a one-character token, which EvalStatement looks for after a variable.
  return C == '=' || TConstParser::IsDelimChar(C);
}

void TVarParser::ReadNextToken() {
  TConstParser::ReadNextToken();
  // An unrecognised letter starts an identifier; the constant layer has already taken "$".
  if (FTokTyp == tTNone && FToken.empty() && IsLetter(CurChar())) ReadIdentToken();
}

void TVarParser::ReadIdentToken() {
  FToken.clear();
  // Letters, digits and "_" make up the identifier: "abc_2" is one token.
  while (IsLetter(CurChar()) || IsDigit(CurChar()) || CurChar() == '_') {
    FToken += CurChar();
    ++FReadPos;
  }
  FTokTyp = tTVariable;
}

long double TVarParser::EvalOperand() {
  if (FTokTyp != tTVariable) return TConstParser::EvalOperand();
  long double value = 0;
  // Looked up along the Parent chain, without case.
  if (!FindVar(FToken, value)) Error(peVariable);
  ReadNextToken();
  return value;
}

long double TVarParser::EvalStatement() {
  // "name = statement" assigns, and the right side is itself a statement, so "a = b = 3" sets both
  // to 3 and yields 3. Without "=" after the name, the name token and the position after it are
  // restored, and the name is read as an operand.
  if (FTokTyp == tTVariable) {
    const std::string name = FToken;
    const int32_t position = FReadPos;
    ReadNextToken();
    if (FToken == "=") {
      // Each chained assignment counts one nesting level.
      TNestGuard guard(*this);
      ReadNextToken();
      const long double value = EvalStatement();
      // Stored in this parser's own list, even when the name was found in a parent.
      SetVar(name, value);
      return value;
    }
    FToken = name;
    FTokTyp = tTVariable;
    FReadPos = position;
  }
  return TConstParser::EvalStatement();
}

bool TVarParser::FindVar(const std::string& Name, long double& Value) const {
  std::string text;
  if (!FindInChain(this, &TVarParser::FVarList, Name, text)) return false;
  Value = NumberOf(text);
  return true;
}

long double TVarParser::GetVar(const std::string& VName) {
  // Reads the own list only, with no chain.
  return NumberOf(FVarList.Values(VName));
}

void TVarParser::SetVar(const std::string& Vname, long double Value) {
  // Goes through ValueText, so a value beyond double fails with peNotFinite, and the stored text
  // uses the user's decimal separator.
  FVarList.Put(Vname, ValueText(Value));
}

void TVarParser::SaveToStream(QIODevice& Stream) {
  TConstParser::SaveToStream(Stream);
  AppendBlock(Stream, kTagVars, FVarList);
}

void TVarParser::LoadFromStream(QIODevice& Stream) {
  TConstParser::LoadFromStream(Stream);
  LoadBlock(Stream, kTagVars, FVarList);
}

// --- TFncParser ---

TFncParser::TFncParser(TSimpleParser* Parser) : TVarParser(Parser) {
  FFncList.OnChange = [this] {
    if (FonFnc) FonFnc(this);
  };
  // Each default built-in is stored as "Name=ParCnt;FncCode".
  for (const TRecPsrFnc& fnc : PsrDefaultFncs)
    FFncList.Add(std::string(fnc.Fnc) + "=" + FncDefText(fnc));
}

TFncParser::~TFncParser() {
  FFncList.OnChange = nullptr;
}

void TFncParser::ClearFncs() {
  FFncList.Clear();
}

void TFncParser::DelFnc(const std::string& VName) {
  FFncList.DeleteName(VName);
}

void TFncParser::DoError(int Code) {
  if (Code == peFunction) {
    // The message shows the name and its collected argument text.
    RaiseError("Funktion: " + FToken + "(" + FFncParams + ") nicht implementiert");
  } else {
    TVarParser::DoError(Code);
  }
}

void TFncParser::ReadIdentToken() {
  // Cleared first so a plain identifier leaves no function name or arguments behind.
  FFncName.clear();
  FFncParams.clear();
  TVarParser::ReadIdentToken();
  SkipBlanks();
  // Blanks may come between the name and "("; without "(" the identifier stays a variable.
  if (CurChar() != '(') return;
  ++FReadPos;
  int depth = 1;
  // Collects everything up to the matching ")", keeping nested parentheses and dropping blanks: "f
  // ( 1 + (2) )" gives "f" with the arguments "1+(2)". Running off the end is a syntax error.
  for (;;) {
    if (FReadPos > Flen) Error(peSyntax);
    const char c = CurChar();
    ++FReadPos;
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      break;
    }
    if (!IsBlank(c)) FFncParams += c;
  }
  FTokTyp = tTFunc;
  FFncName = FToken;
}

long double TFncParser::EvalOperand() {
  if (FTokTyp != tTFunc) return TVarParser::EvalOperand();
  return CallBuiltin();
}

long double TFncParser::CallBuiltin() {
  // The name is looked up in this parser's own function list, not along the chain.
  const int index = FFncList.IndexOfName(FFncName);
  if (index < 0) Error(peFunction);
  const std::string def = Trim(FFncList.ValueFromIndex(index));
  std::string joined;
  if (!FFncParams.empty()) {
    // Each top-level argument runs in a fresh child parser, so variables and constants resolve
    // from this parser up the chain. The values are joined as text: "f(1;2+3)" passes "1;5" to
    // EvalBuiltin.
    TUsrFncParser sub(this);
    PrepareSubParser(sub);
    std::string_view rest = FFncParams;
    while (!rest.empty()) {
      const size_t cut = TopLevelSemicolon(rest);
      const std::string part = Trim(rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
      // Reset between arguments so each one starts without the previous result.
      sub.Clear();
      const long double value = sub.Execute(part);
      if (!joined.empty()) joined += ';';
      joined += ValueText(value);
    }
  }
  TPsrFncFault fault = pfNone;
  const long double result = EvalBuiltin(def, joined, fault);
  // A fault from the built-in is raised as a parser error with its code.
  if (fault != pfNone) Error(fault);
  // Reads past the function token only after the call has succeeded.
  ReadNextToken();
  return result;
}

void TFncParser::PrepareSubParser(TFncParser& Sub) const {
  // The child receives this parser's functions. Its own default constants are cleared so that "$"
  // names resolve through the chain to this parser's values.
  Sub.FFncList.Assign(FFncList);
  Sub.FConstList.Clear();
}

std::string TFncParser::GetFnc(const std::string& VName) {
  // Returns the trimmed definition, or "" for an unknown name.
  return Trim(FFncList.Values(VName));
}

void TFncParser::SetFnc(const std::string& Vname, const std::string& Value) {
  FFncList.Put(Vname, Value);
}

void TFncParser::SaveToStream(QIODevice& Stream) {
  TVarParser::SaveToStream(Stream);
  AppendBlock(Stream, kTagFncs, FFncList);
}

void TFncParser::LoadFromStream(QIODevice& Stream) {
  TVarParser::LoadFromStream(Stream);
  LoadBlock(Stream, kTagFncs, FFncList);
}

// --- TUsrFncParser ---

TUsrFncParser::TUsrFncParser(TSimpleParser* Parser) : TFncParser(Parser) {
  // The list event forwards to FonUsr with this parser.
  FOwnFncs.OnChange = [this] {
    if (FonUsr) FonUsr(this);
  };
}

TUsrFncParser::~TUsrFncParser() {
  FOwnFncs.OnChange = nullptr;
}

void TUsrFncParser::ClearUsrs() {
  FOwnFncs.Clear();
}

void TUsrFncParser::DoError(int Code) {
  if (Code == peUsrFunction) {
    RaiseError("Benutzerfunction: " + FToken + "(" + FFncParams + ") nicht implementiert");
  } else if (Code == peParamCount) {
    RaiseError("Anzahl der formalen und aktuellen Parameter unterschiedlich : " + FToken);
  } else {
    TFncParser::DoError(Code);
  }
}

void TUsrFncParser::ReadNextToken() {
  TFncParser::ReadNextToken();
  // Only an unrecognised "@" starts a user function, and a letter must follow it.
  if (FTokTyp != tTNone || !FToken.empty() || CurChar() != '@') return;
  FToken = "@";
  ++FReadPos;
  if (!IsLetter(CurChar())) Error(peSyntax);
  // Reading the identifier also collects a following "(...)" into FFncParams. The name is then
  // kept with its "@", and the token type replaces the built-in one.
  ReadIdentToken();
  FFncName = "@" + FToken;
  FToken = FFncName;
  FTokTyp = tTUsrFnc;
}

long double TUsrFncParser::EvalOperand() {
  if (FTokTyp != tTUsrFnc) return TFncParser::EvalOperand();
  return CallUser();
}

long double TUsrFncParser::CallUser() {
  std::string def;
  // Definitions are found along the Parent chain, so a call inside a sub parser sees the caller's
  // definitions.
  if (!FindUsr(FToken, def)) Error(peUsrFunction);
  def = Trim(def);
  // A definition has the form "formal|body": "x|x*x" has the parameter x and the body x*x. Without
  // "|" the whole text is the body and there are no parameters.
  const size_t bar = def.find('|');
  const std::string formal = bar == std::string::npos ? std::string() : Trim(def.substr(0, bar));
  const std::string body = bar == std::string::npos ? def : Trim(def.substr(bar + 1));
  const int count = CountParams(formal);
  // The formal and actual counts must match: "@sq(3;4)" against "x|x*x" fails with peParamCount.
  if (count != CountParams(FFncParams)) Error(peParamCount);

  // Body and arguments see this parser's functions, and through it its names.
  TUsrFncParser bodyParser(this);
  PrepareSubParser(bodyParser);
  if (count > 0) {
    // Arguments run in a child of their own, so no argument sees a parameter already bound in the
    // body parser. Each value is set as a variable in the body parser, shadowing any outer name of
    // the same name.
    TUsrFncParser argParser(this);
    PrepareSubParser(argParser);
    const std::vector<std::string> names = SplitTrimmed(formal, ';');
    const std::vector<std::string> actual = SplitTrimmed(FFncParams, ';');
    for (size_t i = 0; i < names.size(); ++i) {
      argParser.Clear();
      bodyParser.SetVar(names[i], argParser.Execute(actual[i]));
    }
  }
  // "@sq(3)" against "x|x*x" sets x to 3 and gives 9.
  const long double result = bodyParser.Execute(body);
  ReadNextToken();
  return result;
}

long double TUsrFncParser::EvalStatement() {
  if (FTokTyp == tTUsrFnc) {
    const std::string token = FToken;
    const std::string params = FFncParams;
    const int32_t position = FReadPos;
    ReadNextToken();
    if (FToken == "=") {
      // "@sq(x)=x*x" stores "x|x*x" under "@sq". The body is everything after the first "=" in the
      // source, so the rest of the text is taken as the definition.
      SetUsr(token, params + "|" + Trim(std::string_view(FSource).substr(FSource.find('=') + 1)));
      // A definition gives no result: reading jumps past the end, and ResultStr is empty.
      FReadPos = Flen + 1;
      FResult = 0;
      FValidResult = false;
      return 0;
    }
    FToken = token;
    FTokTyp = tTUsrFnc;
    FFncName = token;
    FFncParams = params;
    // Not a definition: the call token, its arguments and the position are restored, and the call
    // is read again as an operand.
    FReadPos = position;
  }
  return TFncParser::EvalStatement();
}

bool TUsrFncParser::FindUsr(const std::string& Name, std::string& Value) const {
  return FindInChain(this, &TUsrFncParser::FOwnFncs, Name, Value);
}

namespace {
// A user-function name as the list keeps it: trimmed, with its "@".
std::string UsrName(const std::string& VName) {
  std::string name = Trim(VName);
  // "sq" and "@sq" name the same entry. A blank name stays empty, and the callers reject it with
  // peUsrFunction.
  if (!name.empty() && name[0] != '@') name.insert(0, 1, '@');
  return name;
}
}  // namespace

void TUsrFncParser::DelUsr(const std::string& VName) {
  const std::string name = UsrName(VName);
  if (name.empty()) Error(peUsrFunction);
  FOwnFncs.DeleteName(name);
}

std::string TUsrFncParser::GetUsr(const std::string& VName) {
  const std::string name = UsrName(VName);
  if (name.empty()) Error(peUsrFunction);
  return FOwnFncs.Values(name);
}

void TUsrFncParser::SetUsr(const std::string& Vname, const std::string& Value) {
  const std::string name = UsrName(Vname);
  if (name.empty()) Error(peUsrFunction);
  FOwnFncs.Put(name, Value);
}

void TUsrFncParser::SaveToStream(QIODevice& Stream) {
  TFncParser::SaveToStream(Stream);
  AppendBlock(Stream, kTagUsrs, FOwnFncs);
}

void TUsrFncParser::LoadFromStream(QIODevice& Stream) {
  TFncParser::LoadFromStream(Stream);
  LoadBlock(Stream, kTagUsrs, FOwnFncs);
}

// --- free routines ---

TPsrFncDef ParseFncDef(std::string_view Def) {
  // Accepts "Name=ParCnt;FncCode" or just "ParCnt;FncCode": "sq=1;7" gives the name sq, count 1
  // and code 7. A count outside -128..127 becomes 0, and text without ";" gives code 0.
  TPsrFncDef def;
  std::string rest = Trim(Def);
  const size_t eq = rest.find('=');
  if (eq != std::string::npos) {
    def.Name = Trim(std::string_view(rest).substr(0, eq));
    rest.erase(0, eq + 1);
  }
  const size_t semi = rest.find(';');
  def.ParCnt = DecimalOrZero(std::string_view(rest).substr(0, semi));
  if (def.ParCnt < INT8_MIN || def.ParCnt > INT8_MAX) def.ParCnt = 0;  // the count is 8-bit
  def.FncCode =
      semi == std::string::npos ? 0 : DecimalOrZero(std::string_view(rest).substr(semi + 1));
  return def;
}

long double EvalBuiltinFunction(const std::string& Def, const std::string& Args) {
  TPsrFncFault fault = pfNone;
  const long double result = EvalBuiltin(Def, Args, fault);
  // The fault is thrown with its text only, without the position that a parser's error adds.
  if (fault != pfNone) throw TParserError(SimpleErrorText(fault));
  return result;
}

TukParser* CreateUkParser() {
  // Held by unique_ptr so an exception during setup frees it; release hands ownership to the
  // caller.
  auto parser = std::make_unique<TukParser>(nullptr);
  for (const TRecPsrFnc& fnc : PsrFncTable) {
    const std::string name(fnc.Fnc);
    // Stored under the bare name, the entry reads "name=name=ParCnt;FncCode". The value after the
    // first "=" keeps the "name=" prefix, which ParseFncDef strips.
    parser->SetFnc(name, name + "=" + FncDefText(fnc));
  }
  // These are variables, not "$" constants, and this PI carries fewer digits than the default
  // "$PI".
  parser->SetVar("PI", 3.14159265L);
  parser->SetVar("TRUE", 1);
  parser->SetVar("FALSE", 0);
  parser->SetVar("ja", 1);
  parser->SetVar("nein", 0);
  return parser.release();
}

void InitUkParserGlobal() {
  // Creates the parser once; after DoneUkParserGlobal, a further call creates a new one.
  if (!UkParserGlobal) UkParserGlobal = CreateUkParser();
}

void DoneUkParserGlobal() {
  delete UkParserGlobal;
  UkParserGlobal = nullptr;
}
